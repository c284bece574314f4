#!/usr/bin/python3
"""Writes the seeds of the "triangulation" fuzz target (fuzz/triangulation.cpp
gives the form): a square with a square hole, a grid of holes, holes
touching their outline and each other, a hole crossing its outline, an
outline of no area, and floats with a point that is not a number.
Usage: make_triangulation_seeds.py CORPUS_FOLDER
"""
import math
import struct
import sys
from pathlib import Path

CLOSED = 2
FLOATS = 1


def grid(flags, contours):
    """Contours of points on the signed-byte grid."""
    out = bytes([flags])
    for ring in contours:
        out += bytes([len(ring)]) + b"".join(struct.pack("bb", x, y) for x, y in ring)
    return out


def floats(flags, contours):
    out = bytes([flags | FLOATS])
    for ring in contours:
        out += bytes([len(ring)]) + b"".join(struct.pack("<ff", x, y) for x, y in ring)
    return out


def square(x0, y0, x1, y1):
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


def seeds():
    yield "square-hole", grid(CLOSED, [square(-100, -100, 100, 100), square(-20, -20, 20, 20)])
    holes = [square(-90 + 30 * i, -90 + 30 * j, -75 + 30 * i, -75 + 30 * j) for i in range(3) for j in range(3)]
    yield "grid-of-holes", grid(CLOSED, [square(-100, -100, 100, 100)] + holes)
    yield "touching", grid(0, [square(-64, -64, 64, 64), [(64, 0), (32, -16), (32, 16)],
                               square(-32, -32, 0, 0), square(0, 0, 16, 16)])
    yield "crossing-hole", grid(CLOSED, [square(-64, -64, 64, 64), [(32, -8), (80, -10), (80, 10), (32, 8)]])
    yield "no-area", grid(0, [[(0, 0), (0, 0), (10, 0), (10, 10), (10, 0), (-10, 0)], square(0, 0, 40, 40),
                              square(0, 0, 40, 40)[::-1]])
    star = [(1000 * math.cos(2 * math.pi * k / 40) * (1 if k % 2 else 0.4),
             1000 * math.sin(2 * math.pi * k / 40) * (1 if k % 2 else 0.4)) for k in range(40)][::-1]
    yield "floats", floats(CLOSED, [star, [(0, 0), (50, float("nan")), (50, 50)], [(-1e30, 0), (1e30, 1), (0, 1e30)]])


if __name__ == "__main__":
    folder = Path(sys.argv[1])
    for name, data in seeds():
        (folder / name).write_bytes(data)
