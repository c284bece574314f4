#!/usr/bin/python3
"""Writes a seed of the "ttf" fuzz target: a TrueType font whose "A" is a
composite glyph that scales a wide square (x up to 30100 font units) by 2.
stb_truetype would compute its vertices past the 16-bit range. "B" is the
square itself, "C" the square moved 2700 units right (past the range too).
Usage: make_ttf_composite_seed.py OUTPUT_FILE
"""
import struct
import sys


def header(contours, x0, y0, x1, y1):
    return struct.pack(">hhhhh", contours, x0, y0, x1, y1)


def square(x0, y0, x1, y1):
    # One contour of four on-curve points, coordinates as 16-bit deltas.
    xs = [x0, x1 - x0, 0, x0 - x1]
    ys = [y0, 0, y1 - y0, 0]
    return (header(1, x0, y0, x1, y1) + struct.pack(">HH", 3, 0) + bytes([1, 1, 1, 1]) +
            struct.pack(">4h", *xs) + struct.pack(">4h", *ys))


def component(glyph, dx, dy, scale=None):
    # Word offsets as x and y (flags 1 and 2), a single scale (flag 8).
    flags = 1 | 2 | (8 if scale is not None else 0)
    record = struct.pack(">HHhh", flags, glyph, dx, dy)
    if scale is not None:
        record += struct.pack(">h", min(32767, round(scale * 16384)))
    return header(-1, 0, 0, 1000, 1000) + record


def font(glyphs, mapped):
    count = len(glyphs)
    head = bytearray(54)
    struct.pack_into(">H", head, 18, 1000)  # units per em
    struct.pack_into(">h", head, 50, 1)  # long "loca" offsets
    hhea = bytearray(36)
    struct.pack_into(">hh", hhea, 4, 800, -200)
    struct.pack_into(">H", hhea, 34, count)
    maxp = struct.pack(">IH", 0x5000, count)
    hmtx = b"".join(struct.pack(">Hh", 1000, 0) for _ in glyphs)
    # One Windows Unicode map of format 6, from "A" on.
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12)
    cmap += struct.pack(">HHHHH", 6, 10 + 2 * len(mapped), 0, 0x41, len(mapped))
    cmap += b"".join(struct.pack(">H", g) for g in mapped)
    loca, glyf = b"", b""
    for glyph in glyphs:
        loca += struct.pack(">I", len(glyf))
        glyf += glyph
    loca += struct.pack(">I", len(glyf))
    tables = [(b"cmap", cmap), (b"glyf", glyf), (b"head", bytes(head)), (b"hhea", bytes(hhea)),
              (b"hmtx", hmtx), (b"loca", loca), (b"maxp", maxp)]
    out = struct.pack(">IHHHH", 0x00010000, len(tables), 0, 0, 0)
    offset = 12 + 16 * len(tables)
    body = b""
    for tag, data in tables:
        out += tag + struct.pack(">III", 0, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


def main(path):
    glyphs = [b"", square(100, 0, 30100, 700), component(1, 0, 0, 2.0), component(1, 2700, 0)]
    with open(path, "wb") as out:
        out.write(font(glyphs, [2, 1, 3]))


if __name__ == "__main__":
    main(sys.argv[1])
