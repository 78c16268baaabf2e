"""Each layer includes only those below it (docs/design.md, Layers): a file that includes upwards fails here, with the
file and the include named."""
import os
import re
import sys

ROOT = sys.argv[1]

# Each folder and the folders its files may include from.
BELOW = {
    "platform": {"platform"},
    "platform/gui": {"platform/gui", "platform"},
    "core": {"core", "platform"},
    "data": {"data", "core", "platform"},
    "install/engine": {"install/engine", "data", "core", "platform"},
    "install/lifecycle": {"install/lifecycle", "install/engine", "data", "core", "platform"},
    "theme": {"theme", "core", "platform"},
    "ui": {"ui", "theme", "install/lifecycle", "install/engine", "data", "core", "platform/gui", "platform"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    for layer in sorted(BELOW, key=len, reverse=True):
        if path == layer or path.startswith(layer + "/"):
            return layer
    return None


def main():
    faults = []
    for layer, allowed in BELOW.items():
        for folder, _, files in os.walk(os.path.join(ROOT, layer)):
            # A folder of a layer of its own (platform/gui below platform) is held to that layer's rule.
            if layer_of(os.path.relpath(folder, ROOT)) != layer:
                continue
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                source = os.path.join(folder, name)
                with open(source, encoding="utf-8") as f:
                    for included in INCLUDE.findall(f.read()):
                        target = layer_of(os.path.dirname(included))
                        if target is not None and target not in allowed:
                            faults.append(f"{os.path.relpath(source, ROOT)} includes {included} ({target} is above {layer})")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} include(s) against the layers" if faults else "every layer includes only those below it")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
