"""What every payload of the installer is made of, shared by the generator of the stand-ins (make_payload.py), the
packer of a built plug-in or a vendor's own payload (pack_payload.py) and the build's check of what it embeds.

A payload is four files the installer embeds: pluginBundle.zip (the bundle Korvid.vst3, its entries relative to the
bundle folder), device.zip (the Max for Live device), userManual.pdf and manifest.json (every file an install puts
down, with its size, mode and SHA-256, so that the installer hashes nothing). Archives are reproducible: entries
sorted, one fixed time, Unix modes recorded."""
import hashlib
import io
import json
import re
import struct
import zipfile

ENTRY_TIME = (2024, 5, 14, 9, 30, 0)
FOLDER_MODE = 0o040755
FILE_MODE = 0o100644
EXEC_MODE = 0o100755

BUNDLE_NAME = "Korvid.vst3"
DEVICE_NAME = "=(Korvid)=.amxd"
MANUAL_NAME = "Korvid_User_Manual_en.pdf"
PRODUCT = "Korvid"
VENDOR = "Tollbergworks"

# Where each platform's bundle keeps its code, and how it describes itself.
PLATFORMS = {
    "linux": {"binary": "Contents/x86_64-linux/Korvid.so", "description": "Contents/Resources/moduleinfo.json"},
    "windows": {"binary": "Contents/x86_64-win/Korvid.vst3", "description": "Contents/Resources/moduleinfo.json"},
    "macos": {"binary": "Contents/MacOS/Korvid", "description": "Contents/Info.plist"},
}


class PayloadError(Exception):
    """A payload that must not become an installer; the message names the problem."""


def project_version(cmake_lists):
    with open(cmake_lists, encoding="utf-8") as f:
        return re.search(r"project\(\S+\s+VERSION\s+([0-9.]+)", f.read()).group(1)


# ----------------------------------------------------------------------------------------------------
# Archives


def zip_info(name, mode):
    info = zipfile.ZipInfo(name, date_time=ENTRY_TIME)
    info.create_system = 3  # Unix, so that the recorded modes count
    info.external_attr = (mode << 16) | (0x10 if name.endswith("/") else 0)
    info.compress_type = zipfile.ZIP_STORED if name.endswith("/") else zipfile.ZIP_DEFLATED
    return info


def write_zip(path, entries):
    """entries: (name, mode, bytes); folders end in "/". Written in the order given."""
    with zipfile.ZipFile(path, "w", allowZip64=False) as archive:
        for name, mode, data in entries:
            archive.writestr(zip_info(name, mode), data, compresslevel=9)


def folder_entries(files):
    """Entries for files given as {path: (mode, bytes)}, with an entry for every folder above them, sorted."""
    entries = {}
    for path, (mode, data) in files.items():
        parts = path.split("/")
        for i in range(1, len(parts)):
            entries["/".join(parts[:i]) + "/"] = (FOLDER_MODE, b"")
        entries[path] = (mode, data)
    return [(name, mode, data) for name, (mode, data) in sorted(entries.items())]


def installed_mode(zip_mode):
    """The permission bits the installer gives a file: only the executable bits of the archive's mode count, the
    rest is the usual file mode (install/engine/ArchiveUnpacker.cpp)."""
    return 0o755 if zip_mode & 0o111 else 0o644


def manifest(version, bundle_zip, device_zip, manual):
    """Every file an install puts down, read back from the written archives and manual. Paths are relative to their
    item: inside the bundle folder "Contents/..."; the device and the manual are single files, the item itself,
    whose path is the empty text. The mode is the number of the permission bits (0644 is 420)."""
    files = []

    def add(item, path, data, mode):
        files.append({"item": item, "path": path, "size": len(data), "mode": mode,
                      "sha256": hashlib.sha256(data).hexdigest()})

    with zipfile.ZipFile(bundle_zip) as archive:
        for info in archive.infolist():
            if not info.is_dir():
                add("bundle", info.filename, archive.read(info), installed_mode(info.external_attr >> 16))
    with zipfile.ZipFile(device_zip) as archive:
        first = archive.infolist()[0]
        add("device", "", archive.read(first), 0o644)
    with open(manual, "rb") as f:
        add("manual", "", f.read(), 0o644)
    text = json.dumps({"version": version, "files": files}, indent=1, sort_keys=True) + "\n"
    return text.encode("utf-8")


# ----------------------------------------------------------------------------------------------------
# moduleinfo.json


def class_id(l1, l2, manufacturer_code, plugin_code):
    """A class id as JUCE's VST3 wrapper declares it (DECLARE_CLASS_IID with the two four-letter codes), written
    the way FUID::toString writes it: the four 32-bit words in hexadecimal."""
    words = (l1, l2, struct.unpack(">I", manufacturer_code.encode("ascii"))[0],
             struct.unpack(">I", plugin_code.encode("ascii"))[0])
    return "".join("%08X" % w for w in words)


def module_info(version, manufacturer_code="Tlbg", plugin_code="Korv", sdk_version="VST 3.7.2"):
    """The bundle's own description in Contents/Resources/moduleinfo.json: the module, its maker and the classes
    JUCE's wrapper registers (the processor and its controller), with the same ids, names and flags."""

    def entry(cid, category):
        return {"CID": cid, "Category": category, "Name": PRODUCT, "Vendor": VENDOR, "Version": version,
                "SDKVersion": sdk_version, "Sub Categories": ["Fx"], "Class Flags": 0,
                "Cardinality": 2147483647, "Snapshots": []}

    info = {
        "Name": PRODUCT,
        "Version": version,
        "Factory Info": {"Vendor": VENDOR, "URL": "", "E-Mail": "",
                         "Flags": {"Unicode": True, "Classes Discardable": False,
                                   "Component Non Discardable": False}},
        "Compatibility": [],
        "Classes": [
            entry(class_id(0xABCDEF01, 0x9182FAEB, manufacturer_code, plugin_code), "Audio Module Class"),
            entry(class_id(0xABCDEF01, 0x1234ABCD, manufacturer_code, plugin_code), "Component Controller Class"),
        ],
    }
    return (json.dumps(info, indent=2) + "\n").encode("utf-8")


# ----------------------------------------------------------------------------------------------------
# Checks


def _strict_json(data, where):
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        raise PayloadError("%s is not valid UTF-8" % where)

    def refuse_constant(name):
        raise ValueError("not JSON: " + name)

    try:
        return json.loads(text, parse_constant=refuse_constant)
    except ValueError as e:
        raise PayloadError("%s is not valid JSON (%s)" % (where, e))


def check_binary(platform, data, where):
    if platform == "linux":
        # 64-bit little-endian ELF, a shared object, for x86-64.
        if len(data) < 20 or data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
            raise PayloadError("%s is not a 64-bit ELF file" % where)
        if struct.unpack_from("<HH", data, 16) != (3, 62):
            raise PayloadError("%s is not an x86-64 shared object" % where)
    elif platform == "windows":
        if len(data) < 64 or data[:2] != b"MZ":
            raise PayloadError("%s is not a Windows DLL (no MZ header)" % where)
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise PayloadError("%s is not a Windows DLL (no PE header)" % where)
        machine, characteristics = struct.unpack_from("<H", data, pe + 4)[0], struct.unpack_from("<H", data, pe + 22)[0]
        if machine != 0x8664 or not characteristics & 0x2000:
            raise PayloadError("%s is not an x86-64 Windows DLL" % where)
    elif platform == "macos":
        if data[:4] not in (b"\xca\xfe\xba\xbe", b"\xcf\xfa\xed\xfe"):
            raise PayloadError("%s is not a Mach-O image" % where)


def check_description(platform, data, version, where):
    if platform == "macos":
        text = data.decode("utf-8", errors="strict")
        found = re.search(r"<key>CFBundleShortVersionString</key>\s*<string>([^<]*)</string>", text)
        named = found.group(1).strip() if found else None
        if named != version:
            raise PayloadError("%s names release %s, the installer is release %s" % (where, named, version))
        return
    info = _strict_json(data, where)
    if not isinstance(info, dict):
        raise PayloadError("%s is not a JSON object" % where)
    if info.get("Name") != PRODUCT:
        raise PayloadError("%s names the module %r, not %r" % (where, info.get("Name"), PRODUCT))
    if info.get("Version") != version:
        raise PayloadError("%s names release %s, the installer is release %s" % (where, info.get("Version"), version))
    factory = info.get("Factory Info")
    if not isinstance(factory, dict) or factory.get("Vendor") != VENDOR:
        raise PayloadError("%s names no vendor %r in its \"Factory Info\"" % (where, VENDOR))
    classes = info.get("Classes")
    effects = [c for c in classes if isinstance(c, dict) and c.get("Category") == "Audio Module Class"] \
        if isinstance(classes, list) else []
    if not effects:
        raise PayloadError("%s lists no \"Audio Module Class\" in its \"Classes\"" % where)
    for c in effects:
        if c.get("Version") != version or c.get("Vendor") != VENDOR:
            raise PayloadError("%s: the class %r names release %s by %s, not %s by %s"
                               % (where, c.get("Name"), c.get("Version"), c.get("Vendor"), version, VENDOR))


def check_bundle_files(platform, files, version, origin):
    """files: {path inside the bundle: bytes}. Raises PayloadError naming the first problem."""
    layout = PLATFORMS[platform]
    for path in files:
        if not path.startswith("Contents/"):
            raise PayloadError("%s/%s lies outside the bundle's Contents folder" % (origin, path))
    for key in ("binary", "description"):
        if layout[key] not in files:
            raise PayloadError("%s has no %s: not a %s VST3 bundle (%s)"
                               % (origin, layout[key], platform, ", ".join(sorted(files)) or "it is empty"))
    check_binary(platform, files[layout["binary"]], "%s/%s" % (origin, layout["binary"]))
    check_description(platform, files[layout["description"]], version, "%s/%s" % (origin, layout["description"]))


def check_device(data, where):
    if data[:4] != b"ampf":
        raise PayloadError("%s is not a Max for Live device (it does not begin with \"ampf\")" % where)


def check_manual(data, where):
    if data[:5] != b"%PDF-":
        raise PayloadError("%s is not a PDF document" % where)


def check_archives(platform, version, bundle_zip, device_zip, manual, manifest_json=None):
    """The build's check of the payload it embeds: the platform's layout, the release, the device and the manual;
    and, when given, that the manifest describes exactly these files."""
    with open(bundle_zip, "rb") as f:
        raw = f.read()
    with zipfile.ZipFile(io.BytesIO(raw)) as archive:
        files = {i.filename: archive.read(i) for i in archive.infolist() if not i.is_dir()}
    check_bundle_files(platform, files, version, bundle_zip)
    with zipfile.ZipFile(device_zip) as archive:
        names = archive.namelist()
        if names != [DEVICE_NAME]:
            raise PayloadError("%s must hold the one file %s, not %s" % (device_zip, DEVICE_NAME, ", ".join(names)))
        check_device(archive.read(DEVICE_NAME), "%s/%s" % (device_zip, DEVICE_NAME))
    with open(manual, "rb") as f:
        check_manual(f.read(), manual)
    if manifest_json is not None:
        with open(manifest_json, "rb") as f:
            listed = f.read()
        if listed != manifest(version, bundle_zip, device_zip, manual):
            raise PayloadError("%s does not describe the files of %s, %s and %s as they are"
                               % (manifest_json, bundle_zip, device_zip, manual))
