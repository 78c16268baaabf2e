#!/usr/bin/env python3
"""Writes the stand-ins of the installer's payload: into resources/embed the Max for Live device archive, the user
manual and the licence agreement, which every platform's build embeds; into resources/payload/macos the macOS
plug-in bundle. Then every platform's manifest in resources/payload/ (what an install puts down), since each lists
the device and the manual too. The Linux and Windows bundles are the real plug-in, built by
resources/plugin/build.sh.

The macOS bundle and the device are stand-ins with the shape of the real ones (a universal Mach-O image, a device
container beginning with "ampf"); their bytes are pseudo-random but fixed by the seeds below, and every archive
entry carries a fixed time, so running this again gives the same files."""
import base64
import hashlib
import os
import re
import random
import struct
import zlib

from payload import EXEC_MODE, FILE_MODE, FOLDER_MODE, manifest, project_version, write_zip

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "embed")
PAYLOAD = os.path.join(HERE, "..", "payload")

# The release the bundle carries is the installer's own, set once in the top CMakeLists.txt.
VERSION = project_version(os.path.join(HERE, "..", "..", "CMakeLists.txt"))

EXECUTABLE_SIZE = 16305680
DEVICE_SIZE = 233854
MANUAL_SIZE = 475816
LICENSE_SIZE = 3680


def fit(text, size, filler=" "):
    """Pads text to exactly size bytes (UTF-8) by repeating filler; refuses text that is too long."""
    raw = text.encode("utf-8")
    if len(raw) > size:
        raise SystemExit("content of %d bytes does not fit into %d" % (len(raw), size))
    pad = size - len(raw)
    return raw + (filler.encode("ascii") * pad)[:pad]


def padded_xml(body, closing, size):
    """An XML document of exactly size bytes: body, a padding comment, then the closing text."""
    head = body.encode("utf-8")
    tail = closing.encode("utf-8")
    room = size - len(head) - len(tail) - len("<!--  -->\n")
    if room < 0:
        raise SystemExit("XML of %d bytes does not fit into %d" % (len(head) + len(tail), size))
    return head + b"<!-- " + b" " * room + b" -->\n" + tail


# ----------------------------------------------------------------------------------------------------
# Plug-in bundle


def machine_code(size, seed):
    """Bytes that look and compress like compiled code: a skewed vocabulary of short instructions,
    small immediates and repeated idioms, at about 3:1 under deflate."""
    rng = random.Random(seed)
    opcodes = bytes([0x48, 0x89, 0x8B, 0xE8, 0x0F, 0x00, 0xFF, 0x83, 0xC4, 0x41, 0x4C, 0x8D,
                     0x85, 0xC0, 0x74, 0x75, 0xEB, 0x31, 0xD2, 0x5D, 0xC3, 0x55, 0x44, 0x24])

    def instruction():
        length = rng.choice((2, 3, 3, 4, 5, 7))
        return bytes(rng.choice(opcodes) if rng.random() < 0.6 else rng.randrange(256) for _ in range(length))

    vocabulary = [instruction() for _ in range(512)]
    weights = []
    total = 0.0
    for i in range(len(vocabulary)):
        total += 1.0 / (i + 1)
        weights.append(total)

    out = bytearray()
    while len(out) < size:
        for token in rng.choices(vocabulary, cum_weights=weights, k=4096):
            out += token
            r = rng.random()
            if r < 0.15 and len(out) > 40000:
                start = rng.randrange(len(out) - 32768, len(out) - 64)
                out += out[start:start + rng.randrange(8, 40)]
            elif r < 0.31:
                out += rng.randrange(1 << 16).to_bytes(4, "little")
    return bytes(out[:size])


def mach_o_slice(size, cpu_type, cpu_subtype, seed):
    # 64-bit Mach-O header of a bundle (MH_BUNDLE = 8), then the code.
    header = struct.pack("<IiiIIII I", 0xFEEDFACF, cpu_type, cpu_subtype, 8, 24, 3192, 0x00218085, 0)
    return header + machine_code(size - len(header), seed)


def universal_binary(size):
    align = 1 << 14
    first = align
    first_size = (size - 2 * align) // 2 // align * align
    second = first + first_size
    second_size = size - second
    fat = struct.pack(">II", 0xCAFEBABE, 2)
    fat += struct.pack(">iiIII", 0x01000007, 3, first, first_size, 14)  # x86_64, all subtypes
    fat += struct.pack(">iiIII", 0x0100000C, 0, second, second_size, 14)  # arm64
    body = bytearray(fat + bytes(first - len(fat)))
    body += mach_o_slice(first_size, 0x01000007, 3, 1329)
    body += mach_o_slice(second_size, 0x0100000C, 0, 2913)
    assert len(body) == size
    return bytes(body)


PLIST_HEAD = (
    '<?xml version="1.0" encoding="UTF-8"?>\n'
    '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
    '<plist version="1.0">\n'
)
PLIST_TAIL = "</plist>\n"


def info_plist():
    keys = [
        ("CFBundleDevelopmentRegion", "English"),
        ("CFBundleExecutable", "Korvid"),
        ("CFBundleGetInfoString", "Korvid " + VERSION + ", Copyright 2024 Tollbergworks"),
        ("CFBundleIdentifier", "com.tollbergworks.korvid.vst3"),
        ("CFBundleInfoDictionaryVersion", "6.0"),
        ("CFBundleName", "Korvid"),
        ("CFBundlePackageType", "BNDL"),
        ("CFBundleShortVersionString", VERSION),
        ("CFBundleSignature", "????"),
        ("CFBundleVersion", VERSION),
        ("LSMinimumSystemVersion", "10.13"),
        ("NSHumanReadableCopyright", "Copyright 2024 Tollbergworks"),
    ]
    body = PLIST_HEAD + "<dict>\n"
    for key, value in keys:
        body += "\t<key>%s</key>\n\t<string>%s</string>\n" % (key, value)
    body += "\t<key>NSHighResolutionCapable</key>\n\t<true/>\n</dict>\n"
    return padded_xml(body, PLIST_TAIL, 1399)


def resource_list(files, size, with_hash2):
    body = PLIST_HEAD + "<dict>\n\t<key>files</key>\n\t<dict>\n"
    for name, data in files:
        digest = base64.b64encode(hashlib.sha1(data).digest()).decode("ascii")
        body += "\t\t<key>%s</key>\n\t\t<data>\n\t\t%s\n\t\t</data>\n" % (name, digest)
    body += "\t</dict>\n"
    if with_hash2:
        body += "\t<key>files2</key>\n\t<dict>\n"
        for name, data in files:
            digest = base64.b64encode(hashlib.sha256(data).digest()).decode("ascii")
            body += ("\t\t<key>%s</key>\n\t\t<dict>\n\t\t\t<key>hash2</key>\n\t\t\t<data>\n"
                     "\t\t\t%s\n\t\t\t</data>\n\t\t</dict>\n" % (name, digest))
        body += "\t</dict>\n"
        body += ("\t<key>rules</key>\n\t<dict>\n\t\t<key>^Resources/</key>\n\t\t<true/>\n"
                 "\t\t<key>^version.plist$</key>\n\t\t<true/>\n\t</dict>\n")
    body += "</dict>\n"
    return padded_xml(body, PLIST_TAIL, size)


def nib(size):
    rng = random.Random(2842)
    header = b"NIBArchive" + struct.pack("<IIIIIIIIII", 1, 10, 14, 50, 14, 236, 61, 1380, 40, 1852)
    names = b"".join(
        name + b"\x00" for name in (b"NSMenu", b"NSMenuItem", b"NSTitle", b"NSKeyEquiv", b"NSMenuItems",
                                    b"Open Recent", b"Clear Menu", b"clearRecentDocuments:", b"NSCustomObject"))
    body = bytearray(header + names)
    while len(body) < size:
        body += bytes([rng.randrange(64), 0, rng.randrange(8), 0]) + rng.choice(names.split(b"\x00")[:-1])
    return bytes(body[:size])


def plugin_bundle():
    executable = universal_binary(EXECUTABLE_SIZE)
    recent = nib(2842)
    plist = info_plist()
    pkg_info = b"BNDL????"
    listed = [("MacOS/Korvid", executable), ("Resources/RecentFilesMenuTemplate.nib", recent),
              ("Info.plist", plist), ("PkgInfo", pkg_info)]
    return [
        ("Contents/", FOLDER_MODE, b""),
        ("Contents/CodeResources", FILE_MODE, resource_list(listed[1:], 1674, False)),
        ("Contents/_CodeSignature/", FOLDER_MODE, b""),
        ("Contents/_CodeSignature/CodeResources", FILE_MODE, resource_list(listed[1:], 2548, True)),
        ("Contents/MacOS/", FOLDER_MODE, b""),
        ("Contents/MacOS/Korvid", EXEC_MODE, executable),
        ("Contents/Resources/", FOLDER_MODE, b""),
        ("Contents/Resources/RecentFilesMenuTemplate.nib", FILE_MODE, recent),
        ("Contents/Info.plist", FILE_MODE, plist),
        ("Contents/PkgInfo", FILE_MODE, pkg_info),
    ]


# ----------------------------------------------------------------------------------------------------
# Max for Live device


def device():
    """A device container: "ampf", a meta chunk and a patcher chunk holding the patch as JSON."""
    rng = random.Random(233854)
    objects = ["midiin", "midiparse", "unpack 0 0", "live.dial", "live.menu", "live.toggle", "pack 0 0",
               "midiformat", "midiout", "route 1 2 3", "zl.group 3", "t b i", "gate 2", "+ 0", "scale 0 127 0 1."]
    head = b"ampf" + struct.pack("<I", 4) + b"mmmm" + b"meta" + struct.pack("<II", 4, 7)
    patch_size = DEVICE_SIZE - len(head) - 8
    boxes = []
    lines = []
    index = 0
    text = fitting = ""
    while len(text) <= patch_size:
        fitting = text
        index += 1
        kind = rng.choice(objects)
        boxes.append(
            '\t\t\t{\n\t\t\t\t"box" : {\n\t\t\t\t\t"id" : "obj-%d",\n\t\t\t\t\t"maxclass" : "newobj",\n'
            '\t\t\t\t\t"numinlets" : %d,\n\t\t\t\t\t"numoutlets" : %d,\n'
            '\t\t\t\t\t"patching_rect" : [ %d.0, %d.0, %d.0, 22.0 ],\n\t\t\t\t\t"text" : "%s",\n'
            '\t\t\t\t\t"varname" : "u%09d"\n'
            "\t\t\t\t}\n\t\t\t}" % (index, rng.randrange(1, 4), rng.randrange(1, 4), rng.randrange(20, 900),
                                    rng.randrange(20, 600), rng.randrange(40, 160), kind,
                                    rng.randrange(10 ** 9)))
        if index > 1:
            lines.append(
                '\t\t\t{\n\t\t\t\t"patchline" : {\n\t\t\t\t\t"destination" : [ "obj-%d", %d ],\n'
                '\t\t\t\t\t"source" : [ "obj-%d", 0 ]\n\t\t\t\t}\n\t\t\t}' % (index, rng.randrange(2), index - 1))
        text = ('{\n\t"patcher" : {\n\t\t"fileversion" : 1,\n\t\t"appversion" : {\n\t\t\t"major" : 8,\n'
                '\t\t\t"minor" : 5,\n\t\t\t"revision" : 6\n\t\t},\n\t\t"classnamespace" : "box",\n'
                '\t\t"rect" : [ 100.0, 100.0, 1000.0, 600.0 ],\n\t\t"openinpresentation" : 1,\n'
                '\t\t"description" : "Korvid %s MIDI effect by Tollbergworks",\n'
                '\t\t"boxes" : [\n%s\n\t\t],\n\t\t"lines" : [\n%s\n\t\t]\n\t}\n}\n'
                % (VERSION, ",\n".join(boxes), ",\n".join(lines)))
    patch = fit(fitting, patch_size, "\n")
    data = head + b"ptch" + struct.pack("<I", patch_size) + patch
    assert len(data) == DEVICE_SIZE
    return [("=(Korvid)=.amxd", FILE_MODE, data)]


# ----------------------------------------------------------------------------------------------------
# User manual


MANUAL = [
    ("Korvid " + VERSION + " - User Manual", [
        "Korvid is a MIDI effect by Tollbergworks. It comes as a VST3 plug-in for every host that loads "
        "VST3 plug-ins and as a Max for Live MIDI-effect device for Ableton Live.",
        "This manual describes what the installer puts on your computer and where, how to find Korvid in "
        "your music software, and how to remove it again.",
    ]),
    ("1 Installation", [
        "Start the KORVID Installer and read the licence agreement. Press Next to accept it. The options "
        "page shows three folders; the installer checks them before it writes anything:",
        "- VST3 folder: the folder your hosts scan for VST3 plug-ins, normally Library/Audio/Plug-Ins/VST3. "
        "The installer puts the plug-in bundle Korvid.vst3 there.",
        "- Ableton User Library: the Max MIDI Effect folder of your User Library, normally "
        "Music/Ableton/User Library/Presets/MIDI Effects/Max MIDI Effect. The installer puts the device "
        "=(Korvid)=.amxd there and removes the device -=(KORVID)=-.amxd of a former release.",
        "- Data folder: Library/Application Support/Tollbergworks/Korvid in your home folder. It holds the "
        "product database korvid.db in the data folder, its numbered backups, the log file and this "
        "manual, Korvid_User_Manual_en.pdf, in the help folder.",
        "Press Install. When the installer has finished, the last page tells you whether every piece was "
        "installed. If not, it names the file or folder that could not be written and the reason.",
    ]),
    ("2 What each piece is", [
        "Korvid.vst3 is the plug-in bundle. It contains the plug-in for Intel and Apple silicon processors, "
        "its code signature and its resources. Do not move single files out of the bundle.",
        "=(Korvid)=.amxd is the Max for Live device. In Live it appears in the browser under MIDI Effects, "
        "Max MIDI Effect. It talks to the same product database as the plug-in.",
        "korvid.db is the product database. It records where Korvid was installed and keeps your settings "
        "and MIDI targets. The installer backs it up before every installation into data/backup.",
    ]),
    ("3 After installing", [
        "Restart your host or let it rescan its plug-ins. Max keeps descriptions of the plug-ins it has "
        "seen; the installer deletes those of Korvid so that Max reads the new version.",
    ]),
    ("4 Removing Korvid", [
        "Delete Korvid.vst3 from the VST3 folder, =(Korvid)=.amxd from the User Library and the folder "
        "Tollbergworks/Korvid from Library/Application Support. Your settings are lost with the database.",
    ]),
    ("5 Support", [
        "Tollbergworks answers questions about Korvid by e-mail. Please name the version shown in the "
        "installer's header and, if an installation failed, the text of the last page.",
    ]),
]


def pdf_text(s):
    return s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def wrap(text, width):
    lines, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word) if line else word
    if line:
        lines.append(line)
    return lines


def manual_page_streams():
    pages, ops, y = [], [], 0

    def new_page():
        nonlocal ops, y
        if ops:
            pages.append("\n".join(ops))
        ops, y = [], 780

    new_page()
    for heading, paragraphs in MANUAL:
        if y < 160:
            new_page()
        size = 18 if heading.startswith("Korvid") else 13
        ops.append("BT /F2 %d Tf 56 %d Td (%s) Tj ET" % (size, y, pdf_text(heading)))
        y -= size + 12
        for paragraph in paragraphs:
            for line in wrap(paragraph, 92):
                if y < 60:
                    new_page()
                ops.append("BT /F1 10 Tf 56 %d Td (%s) Tj ET" % (y, pdf_text(line)))
                y -= 14
            y -= 6
        y -= 10
    new_page()
    return pages


def xmp_packet(size):
    head = ('<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
            '<x:xmpmeta xmlns:x="adobe:ns:meta/">\n'
            '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n'
            '<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" '
            'xmlns:pdf="http://ns.adobe.com/pdf/1.3/">\n'
            '<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Korvid User Manual</rdf:li></rdf:Alt></dc:title>\n'
            '<dc:creator><rdf:Seq><rdf:li>Tollbergworks</rdf:li></rdf:Seq></dc:creator>\n'
            '<pdf:Producer>Tollbergworks manual writer</pdf:Producer>\n'
            '</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n').encode("latin-1")
    tail = b'<?xpacket end="w"?>'
    # XMP's own padding: white space that lets the packet be edited in place.
    room = size - len(head) - len(tail)
    line = b" " * 99 + b"\n"
    return head + (line * (room // len(line) + 1))[:room] + tail


def pdf(size):
    streams = manual_page_streams()
    n_pages = len(streams)
    # Objects: 1 catalog, 2 pages, 3 font F1, 4 font F2, 5 info, 6 metadata, then page and content pairs.
    first_page = 7
    page_ids = [first_page + 2 * i for i in range(n_pages)]
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R /Lang (en) >>",
        2: ("<< /Type /Pages /Kids [%s] /Count %d >>"
            % (" ".join("%d 0 R" % p for p in page_ids), n_pages)).encode("ascii"),
        3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        5: b"<< /Title (Korvid User Manual) /Author (Tollbergworks) /Subject (Korvid " + VERSION.encode()
           + b") /Creator (Tollbergworks) /Producer (Tollbergworks manual writer)"
           b" /CreationDate (D:20240514093000Z) /ModDate (D:20240514093000Z) >>",
    }
    for i, text in enumerate(streams):
        content = zlib.compress(text.encode("latin-1"), 9)
        objects[page_ids[i]] = (
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> "
            ">> /Contents %d 0 R >>" % (page_ids[i] + 1)).encode("ascii")
        objects[page_ids[i] + 1] = (b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content)
                                    + content + b"\nendstream")
    count = max(objects) + 1

    def assemble(metadata):
        objects[6] = (b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(metadata)
                      + metadata + b"\nendstream")
        out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for number in range(1, count):
            offsets[number] = len(out)
            out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % count
        for number in range(1, count):
            out += b"%010d 00000 n \n" % offsets[number]
        out += b"trailer\n<< /Size %d /Root 1 0 R /Info 5 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref)
        return bytes(out)

    # The packet's padding takes up whatever the document needs to reach its size; the digits of the
    # stream length and of startxref may shift the total by a byte, so settle it in two passes.
    probe = assemble(xmp_packet(4096))
    packet = size - (len(probe) - 4096)
    document = assemble(xmp_packet(packet))
    document = assemble(xmp_packet(packet + size - len(document)))
    assert len(document) == size, len(document)
    return document


# ----------------------------------------------------------------------------------------------------
# Licence agreement

LICENSE_PARAGRAPHS = [
    "KORVID END USER LICENSE AGREEMENT",
    "Please read this agreement carefully before you install Korvid. By installing or using the software you "
    "agree to be bound by its terms. If you do not agree, do not install the software and press Cancel.",
    "1. Definitions. \"Software\" means the Korvid VST3 plug-in, the Korvid Max for Live device, the user manual, "
    "the installer and any update that Tollbergworks provides for them. \"You\" means the person or the "
    "organisation that installs the Software. \"Tollbergworks\" means the maker of the Software.",
    "2. Grant of licence. Tollbergworks grants you a personal, non-exclusive, non-transferable licence to install "
    "and use the Software on up to three computers that you own or control, for creating, editing and performing "
    "music, including commercial recordings and public performances.",
    "3. Restrictions. You may not rent, lease, lend, sell, sublicense or distribute the Software or any part of it. "
    "You may not modify, translate, decompile or disassemble the Software, except where the law that applies to "
    "you permits this regardless of this restriction. You may not remove or alter any copyright notice, label or "
    "mark of Tollbergworks in the Software or in its documentation. You may make one copy of the Software as a backup.",
    "4. Ownership. The Software is licensed, not sold. Tollbergworks and its licensors keep all rights, title and "
    "interest in the Software, including all intellectual property rights. Music, MIDI data and presets that you "
    "create with the Software belong to you.",
    "5. Updates. Tollbergworks may provide updates of the Software. An update replaces the version it updates, and "
    "this agreement applies to it unless the update comes with its own agreement. Tollbergworks is not obliged to "
    "provide updates or any support.",
    "6. Data on your computer. The Software keeps its settings in a database in your own user folder, together with "
    "the folders it was installed into. It does not send any information about you or your computer to "
    "Tollbergworks or to anybody else.",
    "7. Limited warranty. Tollbergworks warrants for ninety (90) days from the date of purchase that the Software "
    "performs substantially as described in its user manual. Your only remedy under this warranty is, at the "
    "choice of Tollbergworks, the repair or replacement of the Software or a refund of its price.",
    "8. Disclaimer. Except for the limited warranty above, the Software is provided \"as is\", without any warranty "
    "of any kind, express or implied, including warranties of merchantability, fitness for a particular purpose "
    "and non-infringement. You use the Software at your own risk.",
    "9. Limitation of liability. To the extent permitted by law, Tollbergworks is not liable for any indirect, "
    "incidental or consequential damage, including lost profits, lost data or interrupted work, arising from the "
    "use of the Software or from being unable to use it. The total liability of Tollbergworks never exceeds the "
    "amount you paid for the Software.",
    "10. Termination. This licence ends automatically if you break any of its terms. When it ends, you must delete "
    "every copy of the Software in your possession. Sections 4, 8 and 9 of this agreement survive its termination.",
    "11. Governing law. This agreement is governed by the law of the country in which Tollbergworks has its seat. "
    "If a provision of this agreement is found unenforceable, the remaining provisions stay in effect.",
    "12. Entire agreement. This is the entire agreement between you and Tollbergworks about the Software.",
    "13. Contact. Questions about this agreement may be sent to Tollbergworks by e-mail. Please name the version "
    "of the Software that you have installed.",
    "\u00a9 2024 Tollbergworks \u2014 all rights reserved.",
]


def license_text():
    # One line per paragraph, so the agreement page wraps the text to its own width; a numbered
    # section's title stands on a line of its own.
    paragraphs = [re.sub(r"^(\d+\. [^.]+\.) ", "\\1\n", p) for p in LICENSE_PARAGRAPHS]
    raw = ("\n\n".join(paragraphs) + "\n").encode("utf-8")
    if len(raw) != LICENSE_SIZE:
        raise SystemExit("licence text is %d bytes, expected %d" % (len(raw), LICENSE_SIZE))
    return raw


# ----------------------------------------------------------------------------------------------------

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    os.makedirs(os.path.join(PAYLOAD, "macos"), exist_ok=True)
    write_zip(os.path.join(PAYLOAD, "macos", "pluginBundle.zip"), plugin_bundle())
    write_zip(os.path.join(OUT, "device.zip"), device())
    with open(os.path.join(OUT, "userManual.pdf"), "wb") as f:
        f.write(pdf(MANUAL_SIZE))
    with open(os.path.join(OUT, "licenseAgreement.txt"), "wb") as f:
        f.write(license_text())
    for platform in sorted(os.listdir(PAYLOAD)):
        bundle_zip = os.path.join(PAYLOAD, platform, "pluginBundle.zip")
        if os.path.isfile(bundle_zip):
            with open(os.path.join(PAYLOAD, platform, "manifest.json"), "wb") as f:
                f.write(manifest(VERSION, bundle_zip, os.path.join(OUT, "device.zip"),
                                 os.path.join(OUT, "userManual.pdf")))
