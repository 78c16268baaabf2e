#!/usr/bin/env python3
"""A vendor's own payload (cmake -DKORVID_VENDOR_PAYLOAD=FOLDER): what the build accepts and packs, and what it
refuses with a message that names the problem; and the project's own payload as the build checks it.

Usage: pack_payload_test.py SOURCE_DIR [CMAKE]. With CMAKE, also configures the installer once with a wrong
vendor payload and once with a good one, as a vendor would."""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

SOURCE = os.path.abspath(sys.argv[1])
CMAKE = sys.argv[2] if len(sys.argv) > 2 else None
PACK = os.path.join(SOURCE, "resources", "source", "pack_payload.py")
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
sys.path.insert(0, os.path.join(SOURCE, "resources", "source"))
from checks import fail  # noqa: E402
import checks  # noqa: E402
import payload  # noqa: E402

RELEASE = payload.project_version(os.path.join(SOURCE, "CMakeLists.txt"))
SHIPPED = os.path.join(SOURCE, "resources", "payload", "linux", "pluginBundle.zip")


def pack(*args):
    return subprocess.run([sys.executable, "-B", PACK] + list(args), capture_output=True, text=True, timeout=120)


def good_folder(base):
    """A vendor's folder for Linux: the project's own bundle unpacked, with the stand-in device and manual."""
    folder = os.path.join(base, "vendor")
    bundle = os.path.join(folder, payload.BUNDLE_NAME)
    with zipfile.ZipFile(SHIPPED) as archive:
        for info in archive.infolist():
            archive.extract(info, bundle)
            if not info.is_dir():
                os.chmod(os.path.join(bundle, info.filename), (info.external_attr >> 16) & 0o777)
    with zipfile.ZipFile(os.path.join(SOURCE, "resources", "embed", "device.zip")) as archive:
        archive.extract(payload.DEVICE_NAME, folder)
    shutil.copy(os.path.join(SOURCE, "resources", "embed", "userManual.pdf"),
                os.path.join(folder, payload.MANUAL_NAME))
    return folder


def description(folder):
    return os.path.join(folder, payload.BUNDLE_NAME, "Contents", "Resources", "moduleinfo.json")


def rewrite_description(folder, change):
    with open(description(folder)) as f:
        info = json.load(f)
    change(info)
    with open(description(folder), "w") as f:
        json.dump(info, f)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# Each case spoils a good folder one way; the packer must refuse it with a message holding the given words.
CASES = [
    ("no bundle", lambda f: shutil.rmtree(os.path.join(f, payload.BUNDLE_NAME)), ["has no Korvid.vst3"]),
    ("no device", lambda f: os.remove(os.path.join(f, payload.DEVICE_NAME)), ["has no =(Korvid)=.amxd"]),
    ("the manual under another name",
     lambda f: os.rename(os.path.join(f, payload.MANUAL_NAME), os.path.join(f, "Manual.pdf")),
     ["Manual.pdf is not part of a payload"]),
    ("the macOS layout", lambda f: shutil.rmtree(os.path.join(f, payload.BUNDLE_NAME, "Contents", "x86_64-linux")),
     ["no Contents/x86_64-linux/Korvid.so", "not a linux VST3 bundle"]),
    ("a Windows binary in the Linux place",
     lambda f: write(os.path.join(f, payload.BUNDLE_NAME, "Contents", "x86_64-linux", "Korvid.so"),
                     b"MZ" + bytes(200)),
     ["Korvid.so is not a 64-bit ELF file"]),
    ("no description", lambda f: os.remove(description(f)), ["no Contents/Resources/moduleinfo.json"]),
    ("another release", lambda f: rewrite_description(f, lambda i: i.update(Version="1.0.0")),
     ["names release 1.0.0, the installer is release " + RELEASE]),
    ("another maker", lambda f: rewrite_description(f, lambda i: i["Factory Info"].update(Vendor="Someone")),
     ["no vendor 'Tollbergworks'"]),
    ("an effect class of another release",
     lambda f: rewrite_description(f, lambda i: i["Classes"][0].update(Version="2.0.0")),
     ["names release 2.0.0 by Tollbergworks"]),
    ("a description that is not UTF-8", lambda f: write(description(f), b'{"Version": "\xff"}'), ["not valid UTF-8"]),
    ("a link in the bundle",
     lambda f: (os.remove(description(f)), os.symlink("/etc/hostname", description(f))), ["is a link"]),
    ("a file outside Contents", lambda f: write(os.path.join(f, payload.BUNDLE_NAME, "README"), b"x"),
     ["README lies outside the bundle's Contents folder"]),
    ("a device that is no device", lambda f: write(os.path.join(f, payload.DEVICE_NAME), b"MZ not a device"),
     ["is not a Max for Live device"]),
    ("a manual that is no PDF", lambda f: write(os.path.join(f, payload.MANUAL_NAME), b"<html>"), ["not a PDF"]),
]


def refusals(base):
    for name, spoil, words in CASES:
        folder = good_folder(os.path.join(base, name.replace(" ", "-")))
        spoil(folder)
        out = os.path.join(base, "out-" + name.replace(" ", "-"))
        done = pack("vendor", "--platform", "linux", "--version", RELEASE, "--from", folder, "--out", out)
        if done.returncode != 1 or not all(w in done.stderr for w in words):
            fail("%s: exit %d, %r; expected the words %r" % (name, done.returncode, done.stderr, words))
        if os.path.exists(os.path.join(out, "manifest.json")):
            fail("%s: a manifest was written for a refused payload" % name)


def accepted(base):
    """A good folder packs into the four files, with a manifest that describes them; twice, the same bytes."""
    folder = good_folder(os.path.join(base, "good"))
    digests = []
    for run in ("one", "two"):
        out = os.path.join(base, "packed-" + run)
        done = pack("vendor", "--platform", "linux", "--version", RELEASE, "--from", folder, "--out", out)
        if done.returncode != 0:
            fail("good: exit %d, %r" % (done.returncode, done.stderr))
            return
        names = sorted(os.listdir(out))
        if names != ["device.zip", "manifest.json", "pluginBundle.zip", "userManual.pdf"]:
            fail("good: packed %r" % names)
        digests.append({n: hashlib.sha256(open(os.path.join(out, n), "rb").read()).hexdigest() for n in names})
        # The bundle's archive is the project's own again, byte for byte: same entries, times, modes and order.
        if digests[-1]["pluginBundle.zip"] != hashlib.sha256(open(SHIPPED, "rb").read()).hexdigest():
            fail("good: the repacked bundle differs from the archive it was unpacked from")
        checked = pack("check", "--platform", "linux", "--version", RELEASE, "--payload", out)
        if checked.returncode != 0:
            fail("good: the build's check refuses what the packer wrote: %r" % checked.stderr)
        with open(os.path.join(out, "manifest.json")) as f:
            listed = json.load(f)
        files = {(e["item"], e["path"]): e for e in listed["files"]}
        so = files.get(("bundle", "Contents/x86_64-linux/Korvid.so"))
        if listed["version"] != RELEASE or so is None or so["mode"] != 0o755 \
                or files[("manual", "")]["size"] != os.path.getsize(os.path.join(folder, payload.MANUAL_NAME)):
            fail("good: the manifest does not describe the files: %r" % listed)
    if len(digests) == 2 and digests[0] != digests[1]:
        fail("good: packing the same folder twice gave other bytes")


def shipped_payload(_base):
    """What the build embeds by default passes its check; a manifest that does not follow the bundle does not."""
    shipped = os.path.dirname(SHIPPED)
    done = pack("check", "--platform", "linux", "--version", RELEASE, "--payload", shipped,
                "--shared", os.path.join(SOURCE, "resources", "embed"))
    if done.returncode != 0:
        fail("shipped: the committed payload fails its check: %r" % done.stderr)
    done = pack("check", "--platform", "linux", "--version", "9.9.9", "--payload", shipped,
                "--shared", os.path.join(SOURCE, "resources", "embed"))
    if done.returncode != 1 or "names release %s, the installer is release 9.9.9" % RELEASE not in done.stderr:
        fail("shipped: a release bump without a new plug-in is not refused: %r" % done.stderr)


def configured(base):
    """The installer's configure step refuses a wrong vendor payload with the packer's words, and embeds a good
    one in place of the project's own."""
    folder = good_folder(os.path.join(base, "cmake-vendor"))
    rewrite_description(folder, lambda i: i.update(Version="0.9.0"))
    tree = os.path.join(base, "cmake-tree")
    done = subprocess.run([CMAKE, "-S", SOURCE, "-B", tree, "-DKORVID_FUZZ=OFF", "-DKORVID_VENDOR_PAYLOAD=" + folder],
                          capture_output=True, text=True, timeout=300)
    # CMake wraps its messages' lines.
    said = " ".join(done.stderr.split())
    if done.returncode == 0 or "names release 0.9.0, the installer is release %s" % RELEASE not in said:
        fail("cmake: a vendor payload of another release was not refused: %r" % done.stderr[-3000:])
    rewrite_description(folder, lambda i: i.update(Version=RELEASE))
    done = subprocess.run([CMAKE, "-S", SOURCE, "-B", tree], capture_output=True, text=True, timeout=300)
    embedded = os.path.join(tree, "payload", "manifest.json")
    if done.returncode != 0 or not os.path.isfile(embedded):
        fail("cmake: a good vendor payload was not taken: %r" % done.stderr[-3000:])


def main():
    base = tempfile.mkdtemp(prefix="korvid-pack-")
    try:
        for scenario in (refusals, accepted, shipped_payload) + ((configured,) if CMAKE else ()):
            print("--", scenario.__name__, flush=True)
            scenario(base)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    checks.verdict()


main()
