# Cross-builds the installer for 64-bit Windows with Debian's mingw-w64 and runs what it builds under wine.
#
#     cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# JUCE's CMake files and its juceaide are the host's (juceaide runs at build time on Linux): packages are looked for
# below the target's root first, then in the host's own package folders.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVID_MINGW_TRIPLET x86_64-w64-mingw32)

# The -posix thread variant: the default -win32 one has no std::mutex or std::thread, which JUCE needs. Named here
# rather than through the system's alternatives, which stay as they are.
set(CMAKE_C_COMPILER ${KORVID_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVID_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVID_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${KORVID_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KORVID_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${KORVID_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# The host's multiarch folder of package configs (/usr/lib/x86_64-linux-gnu/cmake on Debian), which a cross build
# does not search by itself.
list(APPEND CMAKE_PREFIX_PATH "/usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake")

# One self-contained program: a dynamically linked one needs libstdc++-6.dll, libgcc_s_seh-1.dll and
# libwinpthread-1.dll beside it (under wine it exits with 53 without them).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The static zlib, not its import library.
set(ZLIB_LIBRARY /usr/${KORVID_MINGW_TRIPLET}/lib/libz.a CACHE FILEPATH "")
set(ZLIB_INCLUDE_DIR /usr/${KORVID_MINGW_TRIPLET}/include CACHE PATH "")

# What is built runs under wine: CTest and gtest_discover_tests go through it, inside the wine prefix and HOME that
# scripts/test-windows makes for the run (the runner refuses any other).
set(CMAKE_CROSSCOMPILING_EMULATOR bash "${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine_run.sh")
