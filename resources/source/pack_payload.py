#!/usr/bin/env python3
"""Packs and checks the payload the installer embeds (payload.py says what a payload is).

    pack_payload.py bundle --platform P --from Korvid.vst3 --out DIR
        A plug-in bundle just built (resources/plugin/build.sh): its moduleinfo.json is written when it has none,
        then DIR/pluginBundle.zip and DIR/manifest.json, with the stand-in device and manual of resources/embed.
    pack_payload.py vendor --platform P --version V --from FOLDER --out DIR
        A vendor's own payload: FOLDER holds Korvid.vst3, =(Korvid)=.amxd and Korvid_User_Manual_en.pdf for the
        platform. Checked, then packed into DIR (pluginBundle.zip, device.zip, userManual.pdf, manifest.json).
    pack_payload.py check --platform P --version V --payload DIR [--shared DIR]
        The build's check of what it is about to embed: DIR's pluginBundle.zip and manifest.json, with device.zip
        and userManual.pdf from DIR or from --shared.

Exits 1 with one line naming the problem when a payload is wrong."""
import argparse
import os
import stat
import sys

import payload

HERE = os.path.dirname(os.path.abspath(__file__))
EMBED = os.path.join(HERE, "..", "embed")


def read_tree(root, origin):
    """{path relative to root: (zip mode, bytes)} of a folder; refuses links and anything but files and folders."""
    files = {}
    for folder, subfolders, names in os.walk(root, followlinks=False):
        for name in sorted(subfolders + names):
            full = os.path.join(folder, name)
            relative = os.path.relpath(full, root).replace(os.sep, "/")
            st = os.lstat(full)
            if stat.S_ISLNK(st.st_mode):
                raise payload.PayloadError("%s/%s is a link; a payload holds plain files and folders only"
                                           % (origin, relative))
            if stat.S_ISDIR(st.st_mode):
                continue
            if not stat.S_ISREG(st.st_mode):
                raise payload.PayloadError("%s/%s is not a plain file" % (origin, relative))
            with open(full, "rb") as f:
                data = f.read()
            files[relative] = (payload.EXEC_MODE if st.st_mode & 0o111 else payload.FILE_MODE, data)
    return files


def write_bundle(platform, version, files, out):
    payload.check_bundle_files(platform, {p: d for p, (m, d) in files.items()}, version,
                               payload.BUNDLE_NAME)
    os.makedirs(out, exist_ok=True)
    bundle_zip = os.path.join(out, "pluginBundle.zip")
    payload.write_zip(bundle_zip, payload.folder_entries(files))
    return bundle_zip


def plain_file(path, what):
    if os.path.islink(path) or not os.path.isfile(path):
        raise payload.PayloadError("%s: no %s there (a plain file named %s)" % (path, what, os.path.basename(path)))
    with open(path, "rb") as f:
        return f.read()


def bundle(args):
    version = payload.project_version(os.path.join(HERE, "..", "..", "CMakeLists.txt"))
    files = read_tree(args.source, args.source)
    description = payload.PLATFORMS[args.platform]["description"]
    if description not in files and description.endswith("moduleinfo.json"):
        files[description] = (payload.FILE_MODE, payload.module_info(version))
    bundle_zip = write_bundle(args.platform, version, files, args.out)
    with open(os.path.join(args.out, "manifest.json"), "wb") as f:
        f.write(payload.manifest(version, bundle_zip, os.path.join(EMBED, "device.zip"),
                                 os.path.join(EMBED, "userManual.pdf")))


def vendor(args):
    source = os.path.abspath(args.source)
    if not os.path.isdir(source):
        raise payload.PayloadError("%s is not a folder" % source)
    expected = {payload.BUNDLE_NAME, payload.DEVICE_NAME, payload.MANUAL_NAME}
    present = set(os.listdir(source))
    for name in sorted(present - expected):
        raise payload.PayloadError("%s/%s is not part of a payload, which holds %s only"
                                   % (source, name, ", ".join(sorted(expected))))
    for name in sorted(expected - present):
        raise payload.PayloadError("%s has no %s" % (source, name))

    bundle_folder = os.path.join(source, payload.BUNDLE_NAME)
    if os.path.islink(bundle_folder) or not os.path.isdir(bundle_folder):
        raise payload.PayloadError("%s is not a folder" % bundle_folder)
    files = read_tree(bundle_folder, bundle_folder)
    device = plain_file(os.path.join(source, payload.DEVICE_NAME), "Max for Live device")
    payload.check_device(device, os.path.join(source, payload.DEVICE_NAME))
    manual = plain_file(os.path.join(source, payload.MANUAL_NAME), "user manual")
    payload.check_manual(manual, os.path.join(source, payload.MANUAL_NAME))

    os.makedirs(args.out, exist_ok=True)
    bundle_zip = write_bundle(args.platform, args.version, files, args.out)
    device_zip = os.path.join(args.out, "device.zip")
    payload.write_zip(device_zip, [(payload.DEVICE_NAME, payload.FILE_MODE, device)])
    manual_file = os.path.join(args.out, "userManual.pdf")
    with open(manual_file, "wb") as f:
        f.write(manual)
    with open(os.path.join(args.out, "manifest.json"), "wb") as f:
        f.write(payload.manifest(args.version, bundle_zip, device_zip, manual_file))


def check(args):
    shared = args.shared or args.payload

    def pick(name):
        own = os.path.join(args.payload, name)
        return own if os.path.exists(own) else os.path.join(shared, name)

    for name in ("pluginBundle.zip", "manifest.json"):
        if not os.path.isfile(os.path.join(args.payload, name)):
            raise payload.PayloadError("%s has no %s" % (args.payload, name))
    payload.check_archives(args.platform, args.version, pick("pluginBundle.zip"), pick("device.zip"),
                           pick("userManual.pdf"), pick("manifest.json"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    for name in ("bundle", "vendor", "check"):
        command = commands.add_parser(name)
        command.add_argument("--platform", required=True, choices=sorted(payload.PLATFORMS))
        if name != "bundle":
            command.add_argument("--version", required=True)
        if name == "check":
            command.add_argument("--payload", required=True)
            command.add_argument("--shared")
        else:
            command.add_argument("--from", dest="source", required=True)
            command.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        {"bundle": bundle, "vendor": vendor, "check": check}[args.command](args)
    except payload.PayloadError as e:
        print("payload: %s" % e, file=sys.stderr)
        return 1
    except (OSError, ValueError) as e:
        print("payload: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
