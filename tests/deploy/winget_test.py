#!/usr/bin/env python3
"""The winget manifest in deploy/winget/ against what the program really does: its version, the switches its
command line takes for each scope, what its exit codes mean, and the Apps & features entry it writes (name,
publisher, key), read from the program's own --help and from the sources that state each fact once.

Usage: winget_test.py PROGRAM"""
import os
import re
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from checks import fail  # noqa: E402
import checks  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
MANIFEST = os.path.join(ROOT, "deploy", "winget", "Tollbergworks.KORVID.yaml")
# What winget accepts for ReturnResponse (manifest schema 1.6).
RESPONSES = {"packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse", "missingDependency",
             "diskFull", "insufficientMemory", "invalidParameter", "noNetwork", "contactSupport",
             "rebootRequiredToFinish", "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser",
             "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported", "custom"}


def parse(text):
    """The manifest's subset of YAML: nested mappings, lists of mappings or scalars, plain scalars; comments."""
    lines = [(len(l) - len(l.lstrip(" ")), l.strip()) for l in text.splitlines()
             if l.strip() and not l.strip().startswith("#")]

    def block(i, indent):
        if lines[i][1].startswith("- "):
            items = []
            while i < len(lines) and lines[i][0] == indent and lines[i][1].startswith("- "):
                rest = lines[i][1][2:]
                if ":" in rest and not rest.startswith('"'):
                    # A mapping that starts on the dash's line: its keys sit two columns further in.
                    lines[i] = (indent + 2, rest)
                    value, i = block(i, indent + 2)
                else:
                    value, i = scalar(rest), i + 1
                items.append(value)
            return items, i
        mapping = {}
        while i < len(lines) and lines[i][0] == indent and not lines[i][1].startswith("- "):
            key, _, rest = lines[i][1].partition(":")
            rest = rest.strip()
            if rest:
                mapping[key], i = scalar(rest), i + 1
            elif i + 1 < len(lines) and lines[i + 1][0] >= indent and (lines[i + 1][0] > indent
                                                                       or lines[i + 1][1].startswith("- ")):
                mapping[key], i = block(i + 1, lines[i + 1][0])
            else:
                mapping[key], i = None, i + 1
        return mapping, i

    def scalar(text):
        if re.fullmatch(r"-?\d+", text):
            return int(text)
        return text.strip('"')

    return block(0, 0)[0]


def source(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def main():
    with open(MANIFEST, encoding="utf-8") as f:
        m = parse(f.read())
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    version = subprocess.run([PROGRAM, "--version"], capture_output=True, text=True, env=env).stdout.strip()
    usage = subprocess.run([PROGRAM, "install", "--help"], capture_output=True, text=True, env=env).stdout
    cmake = source("CMakeLists.txt")
    company = re.search(r'set\(KORVID_COMPANY_NAME "([^"]+)"\)', cmake).group(1)
    url = re.search(r'set\(KORVID_PRODUCT_URL "([^"]+)"\)', cmake).group(1)
    entry = source("install/engine/AppsEntry.cpp")
    display_name = re.search(r'values.displayName = "([^"]+)"', entry).group(1)
    key = re.search(r'keyName = "([^"]+)"', source("install/engine/AppsEntry.h")).group(1)
    codes = dict((int(c), name) for name, c in
                 re.findall(r"(\w+) = (\d+)", source("app/CommandLine.h").split("enum Exit")[1].split("};")[0]))

    for field, expected in (("PackageVersion", version), ("Publisher", company), ("PackageName", display_name),
                            ("PackageUrl", url), ("InstallerType", "exe"), ("ManifestType", "singleton")):
        if m.get(field) != expected:
            fail("%s is %r; the program says %r" % (field, m.get(field), expected))

    # Each code the manifest explains is one the program documents, with the meaning winget is told.
    meaning = {"newerInstalled": {"downgrade"}, "busy": {"installInProgress"},
               "databaseFailed": {"contactSupport", "custom"}, "receiptUnreadable": {"contactSupport", "custom"}}
    listed = {c["InstallerReturnCode"]: c["ReturnResponse"] for c in m["ExpectedReturnCodes"]}
    if sorted(listed) != [3, 5, 7, 8]:
        fail("ExpectedReturnCodes list %s, not 3, 5, 7 and 8" % sorted(listed))
    for code, response in listed.items():
        if response not in RESPONSES:
            fail("exit %d: %r is no ReturnResponse winget knows" % (code, response))
        if code not in codes or response not in meaning.get(codes[code], set()):
            fail("exit %d is %s in the program, not %s" % (code, codes.get(code), response))
        if ("\n%d " % code not in usage) and (" %d " % code not in usage):
            fail("exit %d is not in the program's --help" % code)

    scopes = {"machine": "--all-users", "user": "--current-user"}
    seen = set()
    for installer in m["Installers"]:
        scope = installer["Scope"]
        seen.add(scope)
        for mode in ("Silent", "SilentWithProgress"):
            switches = installer["InstallerSwitches"][mode].split()
            if switches[0] != "install" or scopes[scope] not in switches or "--accept-licence" not in switches:
                fail("%s %s: %r does not install %s" % (scope, mode, switches, scopes[scope]))
            for option in switches[1:]:
                if option not in usage:
                    fail("%s %s: the program's install takes no %s" % (scope, mode, option))
        if installer.get("ProductCode") != key:
            fail("%s: ProductCode %r, the program's key is %r" % (scope, installer.get("ProductCode"), key))
        for apps in installer["AppsAndFeaturesEntries"]:
            for field, expected in (("DisplayName", display_name), ("Publisher", company),
                                    ("DisplayVersion", version), ("ProductCode", key)):
                if apps.get(field) != expected:
                    fail("%s: AppsAndFeaturesEntries %s is %r, not %r" % (scope, field, apps.get(field), expected))
        if scope == "machine" and installer.get("ElevationRequirement") != "elevationRequired":
            fail("machine: an install for all users needs elevationRequired")
        if version not in installer["InstallerUrl"]:
            fail("%s: the InstallerUrl names another release" % scope)
    if seen != set(scopes):
        fail("the installers cover %s, not both scopes" % sorted(seen))
    checks.verdict()


main()
