#!/usr/bin/env python3
"""Writes a plug-in bundle archive of about the given size for the scale benchmark.

The mix is what a larger product release carries: many small compressible files (presets, texts),
a few large compressible ones (documentation, tables) and a few large incompressible ones (the
executable, audio samples). The same size always gives the same bytes.

Usage: make_scale_payload.py SIZE_MIB OUT.zip
"""
import random
import sys
import zipfile

WORDS = (b"korvid swing velocity octave divider pattern step length random note repeat "
         b"duration automation compensation preset midi device effect track clip scale "
         b"chord arpeggio gate probability accent slide tie mute solo bank program").split()


def text_block(rng, size):
    out = bytearray()
    while len(out) < size:
        line = b" ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14)))
        out += b"<param name=\"%s\" value=\"%d\"/> %s\n" % (rng.choice(WORDS), rng.randint(0, 127), line)
    return bytes(out[:size])


def main():
    size_mib = int(sys.argv[1])
    out_path = sys.argv[2]
    total = size_mib << 20
    rng = random.Random(size_mib)
    # A reused block keeps generation fast; offsets vary so no two files are equal.
    text = text_block(rng, 4 << 20)

    def compressible(n):
        start = rng.randrange(0, len(text) - 1)
        data = bytearray()
        while len(data) < n:
            data += text[start:start + n - len(data)]
            start = 0
        return bytes(data)

    with zipfile.ZipFile(out_path, "w") as z:
        def folder(name):
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.external_attr = (0o40755 << 16) | 0x10
            z.writestr(info, b"")

        def file(name, data, level, mode=0o100644):
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.external_attr = mode << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=level)

        for name in ("Contents/", "Contents/MacOS/", "Contents/Resources/", "Contents/Resources/Presets/",
                     "Contents/Resources/Samples/", "Contents/Resources/Docs/"):
            folder(name)
        file("Contents/Info.plist", b"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
             b"<key>CFBundleShortVersionString</key><string>1.3.29</string></dict></plist>\n", 6)

        # A quarter in many small files of 2 to 64 KiB.
        small_budget, n = total // 4, 0
        while small_budget > 0:
            size = min(small_budget, rng.randint(2 << 10, 64 << 10))
            file("Contents/Resources/Presets/preset_%05d.xml" % n, compressible(size), 6)
            small_budget -= size
            n += 1

        # A quarter in four large compressible files.
        for i in range(4):
            file("Contents/Resources/Docs/table_%d.txt" % i, compressible(total // 16), 6)

        # Half incompressible: the executable and a few samples; packed fast, as they barely shrink.
        file("Contents/MacOS/Korvid", rng.randbytes(total // 8), 1, 0o100755)
        for i in range(3):
            file("Contents/Resources/Samples/sample_%d.wav" % i, rng.randbytes(total // 8), 1)


if __name__ == "__main__":
    main()
