#!/usr/bin/env python3
"""Draws Kelvorn's 32 by 32 pixel, 16-colour icon and writes it as a Windows .ico file.

The picture below is the source: one character a pixel, each naming a colour of the standard
16-colour palette ('.' is transparent). Run: python3 ui/icon/draw_icon.py ui/Kelvorn.ico
"""
import struct
import sys

PALETTE = [  # the standard VGA palette, in the order Windows lists it
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# k black, b navy, g grey, s silver, w white, B blue, r red, y yellow, c cyan
KEYS = {'k': 0, 'b': 4, 'g': 8, 's': 7, 'w': 15, 'B': 12, 'r': 9, 'y': 11, 'c': 14}

PICTURE = """
................................
..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..
.kggggggggggggggggggggggggggggk.
.kgsssssssssssssssssssssssssssk.
.kgswwwwwwwwwwwwwwwwwwwwwwwwwsk.
.kgswbbbbbbbbbbbbbbbbbbbbbbbwsk.
.kgswbBBBBBBBBBBBBBBBBBBBBBbwsk.
.kgswbBBccBBBBBBBBBBBBBBBBBbwsk.
.kgswbBccBBBBBBBBBBBBBBBBBBbwsk.
.kgswbBBBBBBBBBBBBBBBBBBBBBbwsk.
.kgswbBBwwBBBBwwBBBBBBBBBBBbwsk.
.kgswbBBwwBBBBwwBBBBBBBBBBBbwsk.
.kgswbBBwwBBBBwwBBBBBBBBBBBbwsk.
.kgswbBBBwwBBwwBBBBBBBBBBBBbwsk.
.kgswbBBBwwBBwwBBBBBBBBBBBBbwsk.
.kgswbBBBBwwwwBBBBBBBBBBBBBbwsk.
.kgswbBBBBBwwBBBBBBBBBBBBBBbwsk.
.kgswbBBBBBBBBBBBBBBBBBBBBBbwsk.
.kgswbbbbbbbbbbbbbbbbbbbbbbbwsk.
.kgswwwwwwwwwwwwwwwwwwwwwwwwwsk.
.kgsssssssssssssssssssssssssssk.
.kggggggggggggggggggggggggggggk.
..kkkkkkkkkkkkkggkkkkkkkkkkkkk..
.............kggk...............
.............kggk...............
.........kkkkkggkkkkkk..........
........kgsssssssssssgk.........
.......kgsswwwwwwwwwssgk..rr....
.......kgsw.........wsgk.rrr....
.......kgssssssssssssssgrrr.....
........kkkkkkkkkkkkkkrrr.......
.....................rr.........
"""


def rows():
    lines = [line for line in PICTURE.strip("\n").split("\n")]
    assert len(lines) == 32 and all(len(line) == 32 for line in lines), "the picture must be 32x32"
    return lines


def ico_bytes():
    lines = rows()
    xor = bytearray()
    mask = bytearray()
    for line in reversed(lines):  # bitmaps run bottom-up
        for x in range(0, 32, 2):
            hi = KEYS.get(line[x], 0)
            lo = KEYS.get(line[x + 1], 0)
            xor.append(hi << 4 | lo)
        bits = 0
        for x, ch in enumerate(line):
            if ch == '.':
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(ico_bytes())
