#!/usr/bin/python3
"""Writes the font fixtures of the entity tests into the folder given.

Copies DejaVu Sans (regular and bold) from fonts-dejavu-core and derives
renamed variants from them with fontTools; adds a CFF-only font and a text
file that is no font. Usage: make_fonts.py OUTPUT_FOLDER
"""
import shutil
import sys
from pathlib import Path

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.subset import Options, Subsetter
from fontTools.ttLib import TTFont

DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
WINDOWS = (3, 1, 0x409)
MAC = (1, 0, 0)


def renamed(source, target, records, italic=False, weight=None):
    """source with its family/style names replaced by records, a list of
    (platform triple, name id, text) written in that order."""
    font = TTFont(DEJAVU / source)
    name = font["name"]
    name.names = [n for n in name.names if n.nameID not in (1, 2, 4, 16, 17)]
    for (platform, encoding, language), name_id, text in records:
        name.setName(text, name_id, platform, encoding, language)
    os2 = font["OS/2"]
    if italic:
        os2.fsSelection |= 1
        os2.fsSelection &= ~0x40
    if weight is not None:
        os2.usWeightClass = weight
    font.save(target)


def cff_only(target):
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder([".notdef", "A"])
    builder.setupCharacterMap({0x41: "A"})
    pen = T2CharStringPen(600, None)
    pen.moveTo((0, 0))
    pen.lineTo((600, 0))
    pen.lineTo((300, 700))
    pen.closePath()
    charstring = pen.getCharString()
    empty = T2CharStringPen(500, None).getCharString()
    builder.setupCFF("CffOnly", {"FullName": "Cff Only"}, {".notdef": empty, "A": charstring}, {})
    builder.setupHorizontalMetrics({".notdef": (500, 0), "A": (600, 0)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Cff Only", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    builder.save(target)


def small(source, target):
    """source cut down to ASCII and the Spanish letters: a few kilobytes
    that a mutation loop can rewrite and reload quickly."""
    font = TTFont(DEJAVU / source)
    options = Options()
    options.layout_features = []
    options.notdef_outline = True
    subsetter = Subsetter(options)
    subsetter.populate(unicodes=list(range(0x20, 0x7F)) + [0xBF, 0xC1, 0xC9, 0xCD, 0xD1, 0xD3, 0xDA, 0xDC,
                                                            0xE1, 0xE9, 0xED, 0xF1, 0xF3, 0xFA, 0xFC])
    subsetter.subset(font)
    font.save(target)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    shutil.copy(DEJAVU / "DejaVuSans.ttf", out / "DejaVuSans.ttf")
    shutil.copy(DEJAVU / "DejaVuSans-Bold.ttf", out / "DejaVuSans-Bold.ttf")
    regular = "DejaVuSans.ttf"
    bold = "DejaVuSans-Bold.ttf"
    # One family under file names other than its own; the regular one sorts first.
    renamed(regular, out / "a-sans.ttf", [(WINDOWS, 1, "Arial"), (WINDOWS, 2, "Regular")])
    renamed(bold, out / "b-sans-bold.ttf", [(WINDOWS, 1, "Arial"), (WINDOWS, 2, "Bold")])
    renamed(regular, out / "c-sans-italic.ttf", [(WINDOWS, 1, "Arial"), (WINDOWS, 2, "Italic")], italic=True)
    # Only name id 1 carries the weight.
    renamed(regular, out / "heavy.ttf", [(WINDOWS, 1, "Arial Black"), (WINDOWS, 2, "Regular")])
    renamed(regular, out / "heavy-italic.ttf", [(WINDOWS, 1, "Arial Black"), (WINDOWS, 2, "Italic")],
            italic=True)
    # The name table keeps its records sorted by platform: Mac ones come first.
    renamed(regular, out / "mac-win.ttf",
            [(MAC, 1, "MacFamily"), (MAC, 2, "MacStyle"), (WINDOWS, 1, "WinFamily"), (WINDOWS, 2, "WinStyle")])
    renamed(regular, out / "mac-four.ttf",
            [(MAC, 1, "MacFamily"), (MAC, 2, "MacStyle"), (MAC, 16, "MacTypo"), (MAC, 17, "MacSub"),
             (WINDOWS, 1, "WinFamily"), (WINDOWS, 2, "WinStyle")])
    small(regular, out / "small.ttf")
    cff_only(out / "cff-only.otf")
    (out / "notafont").write_text("This is plain text, not a font.\n")


if __name__ == "__main__":
    main()
