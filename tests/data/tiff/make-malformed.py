#!/usr/bin/python3
"""Writes the malformed TIFF fixtures into malformed/, byte by byte: each one
must fail to decode, cleanly, through both front ends. Run from this folder."""
import os
import struct

SHORT, LONG, RATIONAL, ASCII = 3, 4, 5, 2


def tiff(entries, data=b"", order="<", magic=None, directory=None, tail=b""):
    """Header, data (from offset 8), then the directory of (tag, type, count,
    value) entries; value is an int (in place) or bytes (in place when they
    fit in 4, else written out of line)."""
    out = bytearray((magic or (b"II" if order == "<" else b"MM")) + struct.pack(order + "H", 42) + b"\0\0\0\0")
    out += data
    slots = []
    for tag, kind, count, value in entries:
        if isinstance(value, bytes) and len(value) > 4:
            slots.append(struct.pack(order + "I", len(out)))
            out += value
        elif isinstance(value, bytes):
            slots.append(value.ljust(4, b"\0"))
        elif kind == SHORT and count == 1:
            slots.append(struct.pack(order + "HH", value, 0))
        else:
            slots.append(struct.pack(order + "I", value))
    struct.pack_into(order + "I", out, 4, directory if directory is not None else len(out))
    out += struct.pack(order + "H", len(entries))
    for (tag, kind, count, _), slot in zip(entries, slots):
        out += struct.pack(order + "HHI", tag, kind, count) + slot
    return bytes(out + struct.pack(order + "I", 0) + tail)


def grey(width=4, height=2, strip_offset=8, strip_count=8, extra=()):
    return [(256, SHORT, 1, width), (257, SHORT, 1, height), (258, SHORT, 1, 8), (262, SHORT, 1, 1),
            (273, LONG, 1, strip_offset), (277, SHORT, 1, 1), (279, LONG, 1, strip_count)] + list(extra)


pixels = bytes(range(8))
files = {
    "empty": b"",
    "header-only": b"II*\0",
    "bad-byte-order": tiff(grey(), pixels, magic=b"IM"),
    "directory-past-end": tiff(grey(), pixels, directory=0xFFFFFF00),
    "entries-cut-short": tiff(grey(), pixels)[:-40],
    "strip-past-end": tiff(grey(strip_count=4096), pixels),
    "strip-offset-wraps": tiff(grey(strip_offset=0xFFFFFFF0, strip_count=0x20), pixels),
    "value-count-wraps": tiff([(258, SHORT, 0x80000002, 8)] + grey()[3:], pixels),
    "rational-past-end": tiff(grey(extra=[(529, RATIONAL, 3, 0x7FFFFFF0)]), pixels),
    # The text runs to the end of the file without its zero.
    "ascii-without-zero": tiff(grey(extra=[(270, ASCII, 9, 118)]), pixels, tail=b"no zero!!"),
    "huge-picture": tiff(grey(width=0xFFFF, height=0xFFFF), pixels),
    "planar-without-rows-per-strip": tiff(
        [(256, SHORT, 1, 1), (257, SHORT, 1, 1), (258, SHORT, 3, b"\x08\0\x08\0\x08\0"), (262, SHORT, 1, 2),
         (273, LONG, 3, struct.pack("<III", 8, 9, 10)), (277, SHORT, 1, 3),
         (279, LONG, 3, struct.pack("<III", 1, 1, 1)), (284, SHORT, 1, 2)], b"\1\2\3"),
    "plane-beyond-the-samples": tiff(
        [(256, SHORT, 1, 1), (257, SHORT, 1, 1), (258, SHORT, 3, b"\x08\0\x08\0\x08\0"), (262, SHORT, 1, 2),
         (273, LONG, 4, struct.pack("<IIII", 8, 9, 10, 11)), (277, SHORT, 1, 3), (278, SHORT, 1, 1),
         (279, LONG, 4, struct.pack("<IIII", 1, 1, 1, 1)), (284, SHORT, 1, 2)], b"\1\2\3\4"),
    "tile-length-zero": tiff(grey(extra=[(322, SHORT, 1, 16), (323, SHORT, 1, 0)]), pixels),
    "colormap-too-long": tiff(grey(extra=[(320, SHORT, 715827883, 8)]), pixels),
    "lzw-garbage": tiff(grey(extra=[(259, SHORT, 1, 5)]), b"\xff\xee\xdd\xcc\xbb\xaa\x99\x88"),
    "deflate-garbage": tiff(grey(extra=[(259, SHORT, 1, 8)]), b"\x78\x9c\xff\xff\xff\xff\xff\xff"),
    "big-endian-strip-past-end": tiff(
        [(256, SHORT, 1, 4), (257, SHORT, 1, 2), (258, SHORT, 1, 8), (262, SHORT, 1, 1), (273, LONG, 1, 8),
         (277, SHORT, 1, 1), (279, LONG, 1, 4096)], pixels, order=">"),
}

os.makedirs("malformed", exist_ok=True)
for name, content in files.items():
    with open(os.path.join("malformed", name + ".tif"), "wb") as f:
        f.write(content)
