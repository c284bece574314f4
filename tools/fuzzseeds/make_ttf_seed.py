#!/usr/bin/python3
"""Writes the seed of the "ttf" fuzz target: a TrueType font of three
glyphs drawn here (.notdef, a square for "A", a triangle for "é"), with a
name table, a character map and kerning. Usage: make_ttf_seed.py OUTPUT_FILE
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0, table__k_e_r_n


def outline(points):
    pen = TTGlyphPen(None)
    pen.moveTo(points[0])
    for point in points[1:]:
        pen.lineTo(point)
    pen.closePath()
    return pen.glyph()


def main(path):
    order = [".notdef", "A", "eacute", "space"]
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({0x41: "A", 0xE9: "eacute", 0x20: "space"})
    empty = TTGlyphPen(None).glyph()
    builder.setupGlyf({
        ".notdef": outline([(50, 0), (450, 0), (450, 700), (50, 700)]),
        "A": outline([(100, 0), (600, 0), (600, 700), (100, 700)]),
        "eacute": outline([(100, 0), (500, 0), (300, 600)]),
        "space": empty,
    })
    builder.setupHorizontalMetrics({".notdef": (500, 50), "A": (700, 100), "eacute": (600, 100), "space": (250, 0)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Seed", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    builder.setupPost()
    kern = table__k_e_r_n()
    kern.version = 0
    sub = KernTable_format_0()
    sub.version, sub.coverage, sub.format = 0, 1, 0
    sub.kernTable = {("A", "eacute"): -50}
    kern.kernTables = [sub]
    builder.font["kern"] = kern
    builder.save(path)


if __name__ == "__main__":
    main(sys.argv[1])
