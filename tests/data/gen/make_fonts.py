#!/usr/bin/python3
"""Writes the font fixtures of the entity tests into the folder given.

Copies DejaVu Sans (regular and bold) from fonts-dejavu-core and derives
renamed variants from them with fontTools; adds a CFF-only font and a text
file that is no font. Usage: make_fonts.py OUTPUT_FOLDER

With --styles after the folder it writes instead small fonts whose names,
weights and widths cover the family and style rules (see styles()).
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


def variant(source, target, records, weight=400, width=5, bold=False):
    """A copy of the font file source with only the given name records (a
    list of (platform triple, name id, text)) and the given OS/2 weight and
    width classes; bold sets the fsSelection and macStyle bits."""
    font = TTFont(source)
    name = font["name"]
    name.names = []
    for (platform, encoding, language), name_id, text in records:
        name.setName(text, name_id, platform, encoding, language)
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    os2.usWidthClass = width
    os2.fsSelection &= ~0x61
    font["head"].macStyle &= ~3
    if bold:
        os2.fsSelection |= 0x20
        font["head"].macStyle |= 1
    font.save(target)


def styles(out):
    small("DejaVuSans.ttf", out / "source.ttf")
    source = out / "source.ttf"
    unicode = (0, 3, 0)
    variant(source, out / "arial-regular.ttf", [(WINDOWS, 1, "Arial"), (WINDOWS, 2, "Regular")])
    variant(source, out / "arial-bold.ttf", [(WINDOWS, 1, "Arial"), (WINDOWS, 2, "Bold")], weight=700, bold=True)
    variant(source, out / "arial-black.ttf", [(WINDOWS, 1, "Arial Black"), (WINDOWS, 2, "Regular")])
    variant(source, out / "arial-narrow.ttf", [(WINDOWS, 1, "Arial Narrow"), (WINDOWS, 2, "Regular")], width=3)
    variant(source, out / "word-bold.ttf", [(WINDOWS, 1, "Word Bold"), (WINDOWS, 2, "Regular")])
    variant(source, out / "black-bold.ttf", [(WINDOWS, 1, "Arial Black Bold"), (WINDOWS, 2, "Regular")])
    variant(source, out / "typographic.ttf",
            [(WINDOWS, 1, "Legacy"), (WINDOWS, 2, "Old"), (WINDOWS, 16, "Typo Family"), (WINDOWS, 17, "Typo Style")])
    variant(source, out / "typographic-empty.ttf",
            [(WINDOWS, 16, ""), (WINDOWS, 1, "Legacy"), (WINDOWS, 2, "Old")])
    variant(source, out / "unicode-only.ttf", [(unicode, 1, "Nobody"), (unicode, 2, "Reads")])
    variant(source, out / "weight-700.ttf", [(WINDOWS, 1, "Heavy"), (WINDOWS, 2, "Regular")], weight=700)
    variant(source, out / "weight-701.ttf", [(WINDOWS, 1, "Heavy"), (WINDOWS, 2, "Regular")], weight=701)
    source.unlink()


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    if sys.argv[2:] == ["--styles"]:
        styles(out)
        return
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
