#!/usr/bin/env python3
"""Writes the installer's SVG artwork into resources/embed: three combo-box arrows, the icon and two
word marks. The marks are drawn from a 5 x 7 block font so that they are plain filled paths."""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "embed")

FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
}


def word_path(word, width, height, margin):
    cols = len(word) * 6 - 1
    cell_w = (width - 2 * margin) / cols
    cell_h = (height - 2 * margin) / 7
    parts = []
    for i, ch in enumerate(word):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    x = margin + (i * 6 + col) * cell_w
                    y = margin + row * cell_h
                    parts.append("M%.2f %.2fh%.2fv%.2fh-%.2fz" % (x, y, cell_w, cell_h, cell_w))
    return "".join(parts)


def write(name, text):
    with open(os.path.join(OUT, name), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def arrow(fill):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="22" height="22" viewBox="0 0 22 22">\n'
        '  <rect x="0" y="0" width="22" height="22" fill="none"/>\n'
        '  <path fill="%s" d="M6.2 8.5 Q5.4 8.5 5.9 9.2 L10.4 14.6 Q11 15.3 11.6 14.6 L16.1 9.2 '
        'Q16.6 8.5 15.8 8.5 Z"/>\n'
        "</svg>\n" % fill
    )


def mark(width, height, word, margin):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="%d" height="%d" viewBox="0 0 %d %d">\n'
        '  <path fill="#a6a6a6" d="%s"/>\n'
        "</svg>\n" % (width, height, width, height, word_path(word, width, height, margin))
    )


def icon():
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="22" height="22" viewBox="0 0 22 22">\n'
        '  <path fill="#a6a6a6" fill-rule="evenodd" d="M11 1 L21 11 L11 21 L1 11 Z M11 5 L17 11 L11 17 L5 11 Z"/>\n'
        '  <path fill="#a6a6a6" d="M9 9 H13 V13 H9 Z"/>\n'
        "</svg>\n"
    )


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write("arrowLight.svg", arrow("#a6a6a6"))
    write("arrowGrey.svg", arrow("#676767"))
    write("arrowDark.svg", arrow("#262626"))
    write("icon.svg", icon())
    write("logoSmall.svg", mark(107, 22, "KORVID", 1))
    write("logoWide.svg", mark(143, 29, "TOLLBERGWORKS", 2))
