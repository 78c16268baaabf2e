#!/usr/bin/env python3
"""The real program's command line, as a script or a configuration tool uses it: with no display, on a full disk,
and the whole round of install, verify, repair and uninstall.

Usage: command_line_test.py PROGRAM. Runs as root in a private mount namespace with its own /opt and
/usr/local/lib, so that small file systems can be mounted and nothing of the machine's is touched."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import private_mounts  # noqa: E402
from checks import fail  # noqa: E402
import checks  # noqa: E402
from product_data import settings  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])

def run(home, *args, env_extra=None):
    env = dict(os.environ, HOME=home)
    env.pop("DISPLAY", None)
    env.update(env_extra or {})
    return subprocess.run([PROGRAM] + list(args), env=env, capture_output=True, text=True, timeout=300)


def run_bytes(home, *args):
    """The program with arguments given as bytes, as a shell passes them, whatever they hold."""
    env = dict(os.environ, HOME=home)
    env.pop("DISPLAY", None)
    return subprocess.run([os.fsencode(PROGRAM)] + list(args), env=env, capture_output=True, timeout=300)


def tree(folder):
    found = {}
    for base, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(base, name)
            st = os.lstat(path)
            data = b""
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    data = f.read()
            found[os.path.relpath(path, folder)] = (st.st_mode, data)
    return found


def arguments(root):
    """Odd arguments through the real program: control characters, options before the command, --help and
    --version with --json, bytes that are not UTF-8. Every --json output must be one object that Python's strict
    parser takes."""
    home = os.path.join(root, "arguments")
    os.makedirs(home)
    vst3, maxf = os.path.join(home, "vst3 \x07\x01"), os.path.join(home, "max \x07")
    os.makedirs(maxf)
    version = run(home, "--version").stdout.strip()
    folders = [b"--vst3-folder", os.fsencode(vst3), b"--max-folder", os.fsencode(maxf)]
    not_utf8 = os.path.join(os.fsencode(root), b"x\xff")

    # label, arguments, exit, what the JSON object (or stdout without --json) must show, whether nothing may change
    # (an install or a verify may write the log)
    cases = [
        ("BEL in an unknown option", [b"install", b"--accept-licence", b"--json", b"--sh\x07ny"], 2,
         lambda r: "--sh\x07ny" in r["message"] and r["command"] == "install", True),
        ("BEL in the folders", [b"install", b"--accept-licence", b"--json"] + folders, 0,
         lambda r: r["folders"]["vst3"] == vst3 and r["folders"]["max"] == maxf and r["changed"], False),
        ("--json before the command, the receipt read back", [b"--json", b"install", b"--accept-licence"] + folders,
         0, lambda r: r["result"] == "unchanged" and not r["changed"], False),
        ("verify with --json first", [b"--json", b"verify"], 0,
         lambda r: r["result"] == "intact" and r["folders"]["max"] == maxf, False),
        ("unknown command", [b"frob\x07nicate", b"--json"], 2,
         lambda r: r["command"] == "frob\x07nicate" and "Unknown command" in r["message"], True),
        ("--version --json", [b"--version", b"--json"], 0, lambda r: r["version"] == version and r["exit"] == 0, True),
        ("--json --version", [b"--json", b"--version"], 0, lambda r: r["version"] == version, True),
        ("--help --json", [b"--help", b"--json"], 0, lambda r: "uninstall --yes" in r["message"], True),
        ("install --help", [b"install", b"--help"], 0,
         lambda out: "--vst3-folder" in out and "uninstall --yes" not in out, True),
        ("uninstall --help", [b"uninstall", b"--help"], 0, lambda out: "uninstall --yes" in out, True),
        ("not UTF-8 in --vst3-folder", [b"install", b"--accept-licence", b"--json", b"--vst3-folder", not_utf8], 2,
         lambda r: "--vst3-folder" in r["message"] and "\\xff" in r["message"], True),
        ("not UTF-8 without --json", [b"install", b"--accept-licence", b"--vst3-folder", not_utf8], 2,
         lambda out: "{" not in out, True),
    ]
    for label, args, expected_exit, shows, unchanged in cases:
        before = (tree(home), sorted(os.listdir(root)))
        done = run_bytes(home, *args)
        try:
            out = done.stdout.decode("utf-8")
            shown = json.loads(out) if b"--json" in args else out
        except ValueError as e:
            fail("%s: stdout is not one strict JSON object (%s): %r" % (label, e, done.stdout))
            continue
        if done.returncode != expected_exit:
            fail("%s: exit %d, expected %d: %r %r" % (label, done.returncode, expected_exit, done.stdout, done.stderr))
        elif not shows(shown):
            fail("%s: %r %r" % (label, done.stdout, done.stderr))
        if unchanged and (tree(home), sorted(os.listdir(root))) != before:
            fail("%s: something was created or changed" % label)
    if b"--vst3-folder" not in run_bytes(home, b"install", b"--accept-licence", b"--vst3-folder", not_utf8).stderr:
        fail("not UTF-8 without --json: stderr does not say which argument")
    for made in (not_utf8, os.fsencode(root) + "/x\ufffd".encode()):
        if os.path.lexists(made):
            fail("not UTF-8: %r was created" % made)


def components(root):
    """The Max for Live device is a choice: without Ableton Live the plug-in and the manual go in, and a device
    switched off leaves with the next install."""
    def devices(folder):
        return [os.path.join(b, n) for b, _, names in os.walk(folder) for n in names if n == "=(Korvid)=.amxd"]

    def json_of(done, label):
        try:
            return json.loads(done.stdout)
        except ValueError:
            fail("%s: stdout is not one JSON object: %r %r" % (label, done.stdout, done.stderr))
            return {}

    # A home without Live's User Library, with the defaults otherwise.
    home = os.path.join(root, "nolive")
    os.makedirs(home)
    vst3 = os.path.join(home, "vst3")
    data = os.path.join(home, ".config", "Application Support", "Tollbergworks", "Korvid")
    done = run(home, "install", "--accept-licence", "--json", "--vst3-folder", vst3)
    result = json_of(done, "no Live")
    if done.returncode != 0 or result.get("components") != ["vst3", "manual"] or result["folders"]["max"] is not None:
        fail("no Live: exit %d, %r %r" % (done.returncode, done.stdout, done.stderr))
    with open(os.path.join(data, "receipt.json")) as f:
        receipt = json.load(f)
    if receipt["components"] != ["vst3", "manual"] or any(e["item"] == "device" for e in receipt["files"]):
        fail("no Live: the receipt lists a device: %r" % receipt["components"])
    if devices(home) or not os.path.isdir(os.path.join(vst3, "Korvid.vst3")) \
            or not os.path.isfile(os.path.join(data, "help", "Korvid_User_Manual_en.pdf")):
        fail("no Live: what stands is not the plug-in and the manual alone: %s" % devices(home))
    if settings(data) != {"install_path_plugin": vst3}:
        fail("no Live: Settings hold %r" % settings(data))
    if run(home, "verify").returncode != 0:
        fail("no Live: verify does not say intact")
    again = json_of(run(home, "install", "--accept-licence", "--json", "--vst3-folder", vst3), "no Live again")
    if again.get("result") != "unchanged":
        fail("no Live: a second install is not unchanged: %r" % again)
    forced = run(home, "install", "--accept-licence", "--max-device", "--vst3-folder", vst3)
    if forced.returncode != 1 or "Ableton" not in forced.stderr or devices(home):
        fail("--max-device without Live: exit %d, %r" % (forced.returncode, forced.stderr))
    done = run(home, "uninstall", "--yes")
    if done.returncode != 0 or os.path.lexists(os.path.join(vst3, "Korvid.vst3")) \
            or os.path.lexists(os.path.join(data, "help", "Korvid_User_Manual_en.pdf")):
        fail("no Live: uninstall: exit %d, %r" % (done.returncode, done.stderr))

    # A device installed earlier, then switched off.
    home = os.path.join(root, "switched")
    maxf = os.path.join(home, "Music/Ableton/User Library/Presets/MIDI Effects/Max MIDI Effect")
    os.makedirs(maxf)
    vst3 = os.path.join(home, "vst3")
    data = os.path.join(home, ".config", "Application Support", "Tollbergworks", "Korvid")
    first = json_of(run(home, "install", "--accept-licence", "--json", "--vst3-folder", vst3), "with Live")
    if first.get("components") != ["vst3", "manual", "max"] or devices(home) != [os.path.join(maxf, "=(Korvid)=.amxd")]:
        fail("with Live: the device is not installed by default: %r" % first)
    done = run(home, "install", "--accept-licence", "--json", "--no-max-device", "--vst3-folder", vst3)
    off = json_of(done, "switched off")
    if done.returncode != 0 or off.get("removed") != ["max"] or off.get("components") != ["vst3", "manual"] \
            or not off.get("changed") or devices(home):
        fail("switched off: exit %d, %r, devices %s" % (done.returncode, done.stdout, devices(home)))
    with open(os.path.join(data, "receipt.json")) as f:
        if json.load(f)["components"] != ["vst3", "manual"]:
            fail("switched off: the receipt still lists the device")
    if settings(data).get("install_path_max") != maxf:
        fail("switched off: the earlier Max folder was not left alone: %r" % settings(data))
    if run(home, "verify").returncode != 0:
        fail("switched off: verify does not say intact")
    both = run(home, "install", "--accept-licence", "--no-max-device", "--max-folder", maxf)
    if both.returncode != 2:
        fail("--no-max-device with --max-folder: exit %d" % both.returncode)


def main():
    private_mounts.enter()
    root = tempfile.mkdtemp(prefix="korvid-cli-")
    try:
        # No arguments and no display: a word on stderr and exit 2, never a crash.
        home = os.path.join(root, "nodisplay")
        os.makedirs(home)
        done = run(home)
        if done.returncode != 2 or "install --accept-licence" not in done.stderr:
            fail("no display: exit %d, %r" % (done.returncode, done.stderr))

        # A full disk: exit 1, and the folders are as they were.
        home = os.path.join(root, "full")
        vst3, maxf = os.path.join(home, "vst3"), os.path.join(home, "max")
        os.makedirs(maxf)
        os.makedirs(vst3)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "none", vst3], check=True)
        try:
            before = tree(home)
            done = run(home, "install", "--accept-licence", "--json", "--vst3-folder", vst3, "--max-folder", maxf)
            if done.returncode != 1:
                fail("full disk: exit %d: %s %s" % (done.returncode, done.stdout, done.stderr))
            else:
                result = json.loads(done.stdout)
                if result["exit"] != 1 or result["changed"] or "disk space" not in done.stderr:
                    fail("full disk: %s / %s" % (done.stdout, done.stderr))
            after = {k: v for k, v in tree(home).items() if not k.startswith(".config")}
            if after != before:
                fail("full disk: the folders changed: %s" % sorted(set(after) ^ set(before)))
        finally:
            subprocess.run(["umount", vst3], check=True)

        # An ordinary user with the defaults: the system folder cannot be written, so the user's own ~/.vst3.
        home = os.path.join(root, "ordinary")
        os.makedirs(os.path.join(home, "Music/Ableton/User Library/Presets/MIDI Effects/Max MIDI Effect"))
        subprocess.run(["chown", "-R", "65534:65534", home], check=True)
        os.chmod(root, 0o755)
        env = dict(os.environ, HOME=home)
        env.pop("DISPLAY", None)
        done = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", PROGRAM, "install",
                               "--accept-licence", "--json"], env=env, capture_output=True, text=True, timeout=300)
        try:
            result = json.loads(done.stdout)
        except ValueError:
            result = {}
        if done.returncode != 0 or result.get("folders", {}).get("vst3") != os.path.join(home, ".vst3"):
            fail("ordinary user: exit %d, %s %s" % (done.returncode, done.stdout, done.stderr))
        elif not os.path.isdir(os.path.join(home, ".vst3", "Korvid.vst3")):
            fail("ordinary user: no bundle in ~/.vst3")

        # The round: install, unchanged, verify, damage, verify finds it, repair mends it, uninstall.
        home = os.path.join(root, "round")
        vst3, maxf = os.path.join(home, "vst3"), os.path.join(home, "max")
        os.makedirs(maxf)
        args = ["--json", "--vst3-folder", vst3, "--max-folder", maxf]

        def step(label, expected_exit, *command, changed=None):
            done = run(home, *command)
            try:
                result = json.loads(done.stdout) if "--json" in command else None
            except ValueError:
                fail("%s: stdout is not one JSON object: %r" % (label, done.stdout))
                return done, None
            if done.returncode != expected_exit:
                fail("%s: exit %d, expected %d: %s %s" % (label, done.returncode, expected_exit, done.stdout,
                                                           done.stderr))
            if result is not None and changed is not None and result["changed"] != changed:
                fail("%s: changed is %s" % (label, result["changed"]))
            return done, result

        step("install", 0, "install", "--accept-licence", *args, changed=True)
        data = os.path.join(home, ".config", "Application Support", "Tollbergworks", "Korvid")
        backups = lambda: sorted(os.listdir(os.path.join(data, "data", "backup")))
        before = (tree(vst3), tree(maxf), backups())
        step("install again", 0, "install", "--accept-licence", *args, changed=False)
        if (tree(vst3), tree(maxf), backups()) != before:
            fail("install again: something was written")
        step("verify intact", 0, "verify", "--json")

        device = os.path.join(maxf, "=(Korvid)=.amxd")
        with open(device, "r+b") as f:
            f.seek(10)
            f.write(b"\x00")
        manual = os.path.join(data, "help", "Korvid_User_Manual_en.pdf")
        os.unlink(manual)
        done, _ = step("verify damaged", 4, "verify")
        if ("changed " + device) not in done.stdout or ("missing " + manual) not in done.stdout:
            fail("verify damaged: the paths are not on stdout: %r" % done.stdout)
        step("repair", 0, "repair", "--accept-licence", "--json", changed=True)
        step("verify repaired", 0, "verify", "--json")

        done, result = step("uninstall without --yes", 2, "uninstall", "--json", changed=False)
        step("uninstall", 0, "uninstall", "--yes", "--json", changed=True)
        for gone in (device, manual, os.path.join(vst3, "Korvid.vst3")):
            if os.path.lexists(gone):
                fail("uninstall left %s" % gone)
        if not os.path.isfile(os.path.join(data, "data", "korvid.db")) or not backups():
            fail("uninstall: the database or its backups are gone")
        step("verify after uninstall", 6, "verify", "--json")
        step("repair after uninstall", 6, "repair", "--accept-licence", "--json")
        step("uninstall again", 6, "uninstall", "--yes", "--json", changed=False)

        arguments(root)
        components(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    checks.verdict()


main()
