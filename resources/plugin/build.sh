#!/usr/bin/env bash
# Builds the Korvid plug-in for one platform and packs its bundle into resources/payload/<platform>/
# (pluginBundle.zip and manifest.json), which the installer's build embeds. Run it after a change of the plug-in's
# sources or of the release in the top CMakeLists.txt, and commit what it writes; the installer's build refuses a
# payload of another release.
#
#     bash resources/plugin/build.sh linux|windows
#
# The same sources and the same Debian toolchain give the same bytes: fixed source paths in the code, no build id,
# no link time stamp, no symbols, a fixed __DATE__, archives with sorted entries and one fixed time.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/scripts/lib.sh"
platform="${1:-linux}"
build="${KORVID_PLUGIN_BUILD_DIR:-$root/build-plugin-$platform}"

case "$platform" in
    linux)
        bash "$root/scripts/setup"
        toolchain=()
        ;;
    windows)
        bash "$root/scripts/setup-windows"
        toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake")
        ;;
    *)
        echo "usage: build.sh linux|windows" >&2
        exit 2
        ;;
esac

# JUCE's Time::getCompilationDate and anything else that reads __DATE__ and __TIME__ see this moment instead of now.
export SOURCE_DATE_EPOCH=1715679000

(
    korvid_lock_builds
    if [ ! -f "$build/CMakeCache.txt" ]; then
        nice -n 10 cmake -S "$root/resources/plugin" -B "$build" -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" >/dev/null
    fi
    nice -n 10 cmake --build "$build" -j"$(nproc)"
)

python3 "$root/resources/source/pack_payload.py" bundle --platform "$platform" \
    --from "$build/Korvid_artefacts/Release/VST3/Korvid.vst3" --out "$root/resources/payload/$platform"
ls -l "$root/resources/payload/$platform"
