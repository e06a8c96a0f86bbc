#!/usr/bin/env python3
"""Draws the icon's 16 and 24 pixel sizes, pixel by pixel, on their own grid:
the large drawing scaled down blurs every edge at these sizes. Writes
orvanel-16.png and orvanel-24.png beside this file. The .ico holds every
size, made afterwards with icotool (package icoutils) in this folder:

  icotool -c -b 32 -o orvanel.ico orvanel-16.png orvanel-24.png orvanel-32.png \
      orvanel-48.png orvanel-64.png orvanel-128.png -r orvanel-256.png
"""
import pathlib
import struct
import zlib

PALETTE = {
    ".": (0, 0, 0, 0),
    "B": (0x5A, 0x6B, 0x7B, 255),  # the file's outline
    "W": (0xF4, 0xF6, 0xF8, 255),  # the file's paper
    "H": (0x2F, 0x7D, 0xC1, 255),  # the header band
    "w": (0xFF, 0xFF, 0xFF, 255),  # header bytes
    "c": (0x9F, 0xD0, 0xFF, 255),  # the header's text field
    "L": (0xB8, 0xC4, 0xCF, 255),  # lines of the file
    "D": (0x2B, 0x3A, 0x48, 255),  # the table's frame and titles
    "T": (0xFF, 0xFF, 0xFF, 255),  # the table's cells
    "g": (0x8A, 0x99, 0xA8, 255),  # the table's grid lines
    "s": (0x5A, 0x6B, 0x7B, 255),  # a name
    "b": (0x2F, 0x7D, 0xC1, 255),  # a header text
}

ICON_16 = [
    "................",
    ".BBBBBBBBBB.....",
    ".BHHHHHHHHB.....",
    ".BHwHwHwHcB.....",
    ".BHHHHHHHHB.....",
    ".BWWWWWWWWB.....",
    ".BWLLLLLWWB.....",
    ".BWWWDDDDDDDDDDD",
    ".BWLLDDDDDDDDDDD",
    ".BWWWDTTTTDTTTTD",
    ".BWLLDTssTDTbbTD",
    ".BWWWDTTTTDTTTTD",
    ".BBBBDTsTTDTbbTD",
    ".....DTTTTDTTTTD",
    ".....DTssTDTbTTD",
    ".....DDDDDDDDDDD",
]

ICON_24 = [
    "........................",
    "....BBBBBBBBBBBBBB......",
    "....BHHHHHHHHHHHHB......",
    "....BHwwHwwHwwHccB......",
    "....BHwwHwwHwwHccB......",
    "....BHHHHHHHHHHHHB......",
    "....BWWWWWWWWWWWWB......",
    "....BWLLLLLLLLLWWB......",
    "....BWWWWWWWWWWWWB......",
    "....BWLLLLLLLWWWWB......",
    "....BWWWWDDDDDDDDDDDDDD.",
    "....BWLLLDDDDDDDDDDDDDD.",
    "....BWWWWDDDDDDDDDDDDDD.",
    "....BWWWWDTTTTTTDTTTTTD.",
    "....BWWWWDTsssTTDTbbbTD.",
    "....BWWWWDTTTTTTDTTTTTD.",
    "....BWWWWDggggggDgggggD.",
    "....BWWWWDTssTTTDTbbbTD.",
    "....BWWWWDTTTTTTDTTTTTD.",
    "....BBBBBDggggggDgggggD.",
    ".........DTsssTTDTbbTTD.",
    ".........DTTTTTTDTTTTTD.",
    ".........DDDDDDDDDDDDDD.",
    "........................",
]


def png(rows):
    size = len(rows)
    assert all(len(row) == size for row in rows), "each row as long as the icon is high"
    raw = b"".join(b"\0" + b"".join(bytes(PALETTE[p]) for p in row) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


here = pathlib.Path(__file__).resolve().parent
for name, rows in (("orvanel-16.png", ICON_16), ("orvanel-24.png", ICON_24)):
    (here / name).write_bytes(png(rows))
