#!/usr/bin/python3
"""Draws every picture the game opens: intro pages, plank and shelf woods,
interface sprite sheets, card atlases, effect strips, book covers.

Sections: painting helpers; icons; sheets; single pictures; main.

Sheets follow one rule the game relies on: cells count row by row from the
image's first row, and the image is a power of two no larger than 512 on each
side and divisible by its grid. Every cell a player can tell apart is its own
picture: the sixteen cells of a class atlas each stand on a backdrop of their
own tint, so no two cells look alike (the tests tell a drawn cell by its mean
colour against the file's cells).
"""

import io
import math
import os
import random
import sys

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    sys.stderr.write("make_images.py: Pillow is missing: install the Debian package python3-pil\n")
    sys.exit(1)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    try:
        return ImageFont.truetype(os.path.join(FONT_FOLDER, name), size)
    except OSError:
        common.fail("%s not found: install the Debian package fonts-dejavu-core" % name)


# --- painting helpers ----------------------------------------------------------

def png_bytes(image):
    buffer = io.BytesIO()
    image.save(buffer, format="PNG", optimize=False)
    return buffer.getvalue()


def save(out_root, relative, image):
    common.write_bytes(os.path.join(out_root, "graphics", relative), png_bytes(image))


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour[:3])


def centred_text(draw, centre, text, size, fill, bold=False, width=None):
    face = font(size, bold)
    lines = wrap(draw, text, face, width) if width else [text]
    heights = [draw.textbbox((0, 0), line, font=face)[3] for line in lines]
    y = centre[1] - sum(heights) / 2
    for line, height in zip(lines, heights):
        line_width = draw.textlength(line, font=face)
        draw.text((centre[0] - line_width / 2, y), line, font=face, fill=fill)
        y += height + size // 5


def luminance(colour):
    """Relative luminance of an sRGB colour, 0 (black) to 1 (white)."""
    def linear(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in colour[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ink_on(background, light=(250, 240, 210), dark=(35, 25, 15)):
    """Of a light and a dark ink, the one that stands out more from the
    background (the larger contrast ratio)."""
    lb = luminance(background)
    ratio = lambda ink: (max(luminance(ink), lb) + 0.05) / (min(luminance(ink), lb) + 0.05)
    return light if ratio(light) >= ratio(dark) else dark


def fitted_text(draw, box, text, largest, fill, bold=False, smallest=7, wrap_lines=True):
    """The text centred in the box (left, top, right, bottom) at the largest
    size from `largest` down whose inked pixels stay inside it: one line when
    one line fits at some size, else wrapped lines. Refuses a text that does
    not fit even at the smallest size, so no picture ever shows a cut word."""
    left, top, right, bottom = box

    def layout(size, lines_allowed):
        face = font(size, bold)
        lines = wrap(draw, text, face, right - left) if lines_allowed else [text]
        boxes = [draw.textbbox((0, 0), line, font=face) for line in lines]
        gap = size // 5
        height = sum(b[3] - b[1] for b in boxes) + gap * (len(lines) - 1)
        widest = max(b[2] - b[0] for b in boxes)
        return face, lines, boxes, gap, height, widest

    choices = [(size, False) for size in range(largest, smallest - 1, -1)]
    if wrap_lines:
        choices += [(size, True) for size in range(largest, smallest - 1, -1)]
    for size, lines_allowed in choices:
        face, lines, boxes, gap, height, widest = layout(size, lines_allowed)
        if widest > right - left or height > bottom - top:
            continue
        y = top + (bottom - top - height) / 2
        for line, b in zip(lines, boxes):
            draw.text((left + (right - left - (b[2] - b[0])) / 2 - b[0], y - b[1]), line, font=face, fill=fill)
            y += b[3] - b[1] + gap
        return
    common.fail("%r does not fit %r even at size %d" % (text, box, smallest))


def wrap(draw, text, face, width):
    lines, current = [], ""
    for word in text.split():
        candidate = (current + " " + word).strip()
        if current and draw.textlength(candidate, font=face) > width:
            lines.append(current)
            current = word
        else:
            current = candidate
    if current:
        lines.append(current)
    return lines


def wood(width, height, base, seed):
    """Grain as rings of a log cut lengthwise, bent by a few slow waves."""
    rng = random.Random(seed)
    waves = [(rng.uniform(0.5, 2.0), rng.uniform(0, 6.28), rng.uniform(2, 6)) for _ in range(3)]
    pixels = []
    for y in range(height):
        for x in range(width):
            bend = sum(a * math.sin(f * 6.28 * y / height + p) for f, p, a in waves)
            ring = math.sin((x + bend * 4) * 0.18 + math.sin(y * 0.05) * 2)
            streak = math.sin(x * 1.3 + y * 0.02) * 0.04
            pixels.append(shade(base, 0.8 + 0.2 * ring + streak))
    image = Image.new("RGB", (width, height))
    image.putdata(pixels)
    return image


def cells(image, columns, rows):
    width, height = image.size
    cell_w, cell_h = width // columns, height // rows
    for k in range(columns * rows):
        x0, y0 = (k % columns) * cell_w, (k // columns) * cell_h
        yield k, (x0, y0, x0 + cell_w, y0 + cell_h)


# What a sheet's cells are painted on: an icon shows as a dark tile round its
# drawing, the way the game's panels and intention marks frame them.
SHEET_GROUND = (30, 24, 22)


def sheet(width, height, columns, rows, painter):
    """A sprite sheet: each cell painted on the dark ground."""
    assert width % columns == 0 and height % rows == 0 and max(width, height) <= 512
    image = Image.new("RGB", (width, height), SHEET_GROUND)
    draw = ImageDraw.Draw(image)
    for k, box in cells(image, columns, rows):
        painter(draw, k, box)
    return image


def mix(colour, other, share):
    """The colour moved `share` of the way towards the other."""
    return tuple(int(round(a + (b - a) * share)) for a, b in zip(colour[:3], other[:3]))


def vertical_gradient(draw, box, top, bottom):
    x0, y0, x1, y1 = (int(v) for v in box)
    for y in range(y0, y1):
        draw.line([(x0, y), (x1 - 1, y)], fill=mix(top, bottom, (y - y0) / max(1, y1 - y0 - 1)))


# --- icons ---------------------------------------------------------------------
# Each icon is drawn in a box (x0, y0, x1, y1) with one ink colour, in
# proportions of the box so the same drawing serves 64 and 128 pixel cells.

def _frame(box):
    x0, y0, x1, y1 = box
    return x0, y0, x1 - x0, y1 - y0


def icon_sword(draw, box, ink):
    x, y, w, h = _frame(box)
    draw.polygon([(x + 0.78 * w, y + 0.14 * h), (x + 0.86 * w, y + 0.22 * h),
                  (x + 0.36 * w, y + 0.72 * h), (x + 0.28 * w, y + 0.64 * h)], fill=ink)
    draw.line([(x + 0.2 * w, y + 0.56 * h), (x + 0.44 * w, y + 0.8 * h)], fill=ink, width=max(2, int(w // 14)))
    draw.line([(x + 0.3 * w, y + 0.7 * h), (x + 0.16 * w, y + 0.84 * h)], fill=ink, width=max(2, int(w // 12)))


def icon_shield(draw, box, ink):
    x, y, w, h = _frame(box)
    draw.polygon([(x + 0.2 * w, y + 0.18 * h), (x + 0.8 * w, y + 0.18 * h), (x + 0.8 * w, y + 0.5 * h),
                  (x + 0.5 * w, y + 0.86 * h), (x + 0.2 * w, y + 0.5 * h)], outline=ink, width=max(2, int(w // 12)))


def icon_star(draw, box, ink, points=5):
    x, y, w, h = _frame(box)
    cx, cy = x + w / 2, y + h / 2
    corners = []
    for i in range(points * 2):
        radius = (0.38 if i % 2 == 0 else 0.16) * w
        angle = -math.pi / 2 + i * math.pi / points
        corners.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    draw.polygon(corners, fill=ink)


def icon_spiral(draw, box, ink):
    x, y, w, h = _frame(box)
    cx, cy = x + w / 2, y + h / 2
    points = []
    for i in range(60):
        angle = i * 0.35
        radius = 0.06 * w + i * 0.0055 * w
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    draw.line(points, fill=ink, width=max(2, int(w // 20)))


def icon_drop(draw, box, ink):
    x, y, w, h = _frame(box)
    draw.ellipse((x + 0.3 * w, y + 0.42 * h, x + 0.7 * w, y + 0.82 * h), fill=ink)
    draw.polygon([(x + 0.5 * w, y + 0.14 * h), (x + 0.32 * w, y + 0.56 * h), (x + 0.68 * w, y + 0.56 * h)], fill=ink)


def icon_wing(draw, box, ink):
    x, y, w, h = _frame(box)
    for i in range(3):
        top = y + (0.24 + 0.14 * i) * h
        draw.arc((x + 0.14 * w, top, x + 0.86 * w, top + 0.5 * h), 200, 340, fill=ink, width=max(2, int(w // 16)))


def icon_arrow(draw, box, ink):
    x, y, w, h = _frame(box)
    draw.line([(x + 0.18 * w, y + 0.82 * h), (x + 0.78 * w, y + 0.22 * h)], fill=ink, width=max(2, int(w // 16)))
    draw.polygon([(x + 0.84 * w, y + 0.16 * h), (x + 0.62 * w, y + 0.24 * h), (x + 0.76 * w, y + 0.38 * h)], fill=ink)


def icon_flame(draw, box, ink):
    x, y, w, h = _frame(box)
    draw.polygon([(x + 0.5 * w, y + 0.12 * h), (x + 0.74 * w, y + 0.5 * h), (x + 0.66 * w, y + 0.84 * h),
                  (x + 0.34 * w, y + 0.84 * h), (x + 0.26 * w, y + 0.5 * h), (x + 0.42 * w, y + 0.36 * h)], fill=ink)


def icon_cross(draw, box, ink):
    x, y, w, h = _frame(box)
    draw.rectangle((x + 0.4 * w, y + 0.16 * h, x + 0.6 * w, y + 0.84 * h), fill=ink)
    draw.rectangle((x + 0.16 * w, y + 0.4 * h, x + 0.84 * w, y + 0.6 * h), fill=ink)


def icon_hammer(draw, box, ink):
    x, y, w, h = _frame(box)
    draw.rectangle((x + 0.24 * w, y + 0.16 * h, x + 0.76 * w, y + 0.36 * h), fill=ink)
    draw.rectangle((x + 0.45 * w, y + 0.36 * h, x + 0.55 * w, y + 0.86 * h), fill=ink)


def icon_orb(draw, box, ink):
    x, y, w, h = _frame(box)
    draw.ellipse((x + 0.2 * w, y + 0.2 * h, x + 0.8 * w, y + 0.8 * h), outline=ink, width=max(2, int(w // 10)))


def icon_skull(draw, box, ink):
    x, y, w, h = _frame(box)
    draw.ellipse((x + 0.24 * w, y + 0.16 * h, x + 0.76 * w, y + 0.66 * h), fill=ink)
    draw.rectangle((x + 0.34 * w, y + 0.6 * h, x + 0.66 * w, y + 0.82 * h), fill=ink)


ICONS = {
    "sword": icon_sword, "shield": icon_shield, "star": icon_star, "spiral": icon_spiral,
    "drop": icon_drop, "wing": icon_wing, "arrow": icon_arrow, "flame": icon_flame,
    "cross": icon_cross, "hammer": icon_hammer, "orb": icon_orb, "skull": icon_skull,
}

# The picture of an effect, by the first word that matches its id.
FX_LOOKS = [
    ("slash", "sword", (235, 235, 240)), ("smash", "hammer", (220, 200, 160)),
    ("arrow", "arrow", (210, 180, 120)), ("arcane_shield", "shield", (150, 200, 255)),
    ("shield", "shield", (200, 210, 230)), ("poison", "drop", (120, 220, 80)),
    ("potion", "drop", (240, 90, 120)), ("fire", "flame", (255, 140, 40)),
    ("meteor", "flame", (255, 90, 30)), ("arcane", "star", (170, 130, 255)),
    ("mana", "orb", (90, 160, 255)), ("holy", "cross", (255, 235, 140)),
    ("hammer", "hammer", (255, 225, 120)), ("turning", "star", (255, 250, 200)),
    ("chill", "star", (170, 230, 255)), ("bone", "skull", (235, 230, 210)),
    ("bite", "drop", (200, 40, 40)), ("drain", "spiral", (180, 40, 90)),
    ("necro", "skull", (150, 255, 150)),
]

def fx_look(fx_id):
    for word, icon, ink in FX_LOOKS:
        if word in fx_id:
            return icon, ink
    return "orb", (255, 255, 255)


# --- sheets --------------------------------------------------------------------

CLASS_COLOURS = {0: (60, 120, 60), 1: (150, 50, 40), 2: (60, 70, 160), 3: (180, 160, 80)}
CLASS_CODES = {"ranger": 0, "warrior": 1, "mage": 2, "cleric": 3}
CLASS_NAMES = {0: "Montaraz", 1: "Guerrera", 2: "Maga", 3: "Clérigo"}
# The share of a card's height the class name's band takes at its top (the
# title strip starts below it; game/CARDS.cpp places the title to match).
CLASS_BAND = 0.115
ATLAS_FILES = {"warrior": "WarriorAtlas.png", "ranger": "RangerAtlas.png",
               "mage": "MageAtlas.png", "cleric": "ClericAtlas.png"}


def make_combat_icons():
    looks = ["sword", "shield", "star", "spiral"]  # attack, block, magic, stunned

    def paint(draw, k, box):
        ICONS[looks[k]](draw, box, (250, 245, 230))
    return sheet(256, 256, 2, 2, paint)


def make_status_icons():
    looks = {0: "sword", 1: "shield", 2: "star", 4: "drop", 5: "wing", 8: "spiral"}

    def paint(draw, k, box):
        if k in looks:
            ICONS[looks[k]](draw, box, (250, 245, 230))
    return sheet(256, 256, 4, 4, paint)


def make_power_backgrounds():
    """The ground of a hero's power number: a light disc, a pale tint of the
    class's colour (the black number reads at more than 4.5:1 on every
    class), in a rim of the class's colour that stays clear of the number."""
    def paint(draw, k, box):
        x, y, w, h = _frame(box)
        colour = CLASS_COLOURS[k]
        tint = tuple(int(c + (255 - c) * 0.75) for c in colour)
        draw.ellipse((x + 0.04 * w, y + 0.04 * h, x + 0.96 * w, y + 0.96 * h), fill=tint,
                     outline=shade(colour, 0.8), width=max(2, int(w // 12)))
    return sheet(128, 128, 2, 2, paint)


def make_card_backgrounds():
    def paint(draw, k, box):
        x, y, w, h = _frame(box)
        colour = CLASS_COLOURS[k]
        # A dark edge of the class's colour, then a thin light frame, so that
        # the class name has the band between the frame and the title strip
        # to itself (a wider frame took its top).
        draw.rectangle((x, y, x + w - 1, y + h - 1), fill=shade(colour, 0.45))
        draw.rectangle((x + 4, y + 4, x + w - 5, y + h - 5), fill=shade(colour, 1.2),
                       outline=(235, 215, 150), width=4)
        # The class name in light letters on a dark band of the class's
        # colour across the top, as tall as the band allows: a card in the
        # hand shows this cell at about 0.6 of its size, and the name must
        # still stand 10 pixels tall there.
        band_bottom = y + CLASS_BAND * h
        draw.rectangle((x + 8, y + 8, x + w - 9, band_bottom), fill=shade(colour, 0.5))
        # A light strip under the title (the game writes it in black), the
        # dark panel behind the picture.
        draw.rectangle((x + 24, band_bottom, x + w - 25, y + 0.19 * h), fill=(235, 225, 200))
        draw.rectangle((x + 24, y + 0.19 * h, x + w - 25, y + 0.62 * h), fill=shade(colour, 0.6))
        draw.rectangle((x + 24, y + 0.68 * h, x + w - 25, y + 0.92 * h), fill=(235, 225, 200))
        fitted_text(draw, (x + 24, y + 9, x + w - 25, band_bottom - 1), CLASS_NAMES[k], 26,
                    (255, 250, 235), bold=True, smallest=14, wrap_lines=False)
    return sheet(512, 512, 2, 2, paint)


# A picture's backdrop is its class's colour under a sky of the cell's
# column (dawn, noon, morning, dusk), lit a step brighter by the cell's row,
# so the sixteen cells of an atlas are sixteen different scenes.
BACKDROP_SKIES = [(250, 190, 160), (250, 240, 180), (180, 215, 250), (200, 170, 235)]
BACKDROP_LIGHT_STEPS = [1.0, 1.25, 0.8, 1.45]


def paint_backdrop(draw, box, colour, k, seed):
    """A small scene behind a card's emblem: a sky fading from its light
    into the class's colour, a soft glow where the emblem stands, and a
    range of dark hills along the foot."""
    x, y, w, h = _frame(box)
    rng = random.Random(seed)
    light = BACKDROP_LIGHT_STEPS[k // 4 % 4]
    sky = shade(mix(colour, BACKDROP_SKIES[k % 4], 0.6), light)
    ground = shade(colour, 0.8 * light)
    vertical_gradient(draw, box, sky, ground)
    for ring in range(16):
        grow = 0.42 - 0.018 * ring
        draw.ellipse((x + (0.5 - grow) * w, y + (0.4 - grow) * h, x + (0.5 + grow) * w, y + (0.4 + grow) * h),
                     fill=mix(sky, (255, 250, 235), 0.025 * (ring + 1)))
    hills = [(x, y + h)]
    for step in range(9):
        hills.append((x + w * step / 8, y + h * rng.uniform(0.72, 0.86)))
    hills.append((x + w, y + h))
    draw.polygon(hills, fill=shade(mix(colour, BACKDROP_SKIES[k % 4], 0.3), 0.3 * light))


def make_atlas(class_word, class_cards):
    by_index = {int(card["iconindex"]): card for card in class_cards}
    colour = CLASS_COLOURS[CLASS_CODES[class_word]]

    def paint(draw, k, box):
        paint_backdrop(draw, box, colour, k, "%s %d" % (class_word, k))
        card = by_index.get(k)
        if card is None:
            return
        look, ink = fx_look(card.get("fx", ""))
        x, y, w, h = _frame(box)
        draw.ellipse((x + 0.14 * w, y + 0.04 * h, x + 0.86 * w, y + 0.76 * h), fill=shade(colour, 0.6),
                     outline=(235, 215, 150), width=3)
        ICONS[look](draw, (x + 0.14 * w, y + 0.04 * h, x + 0.86 * w, y + 0.76 * h), ink)
        # No caption: the card's title strip names it, and a caption at the
        # picture's foot could never be read at the deck browser's size.
    return sheet(512, 512, 4, 4, paint)


# A button's cells follow its pointer state: 0 away, 1 hovered, 2 pressed
# (the fourth cell repeats the pressed one: sheets divide by powers of two).
# Each state: the face's colour and the frame's. The face is nearly flat
# behind the label, so the light label stands at more than 4.5:1 on all of
# it in every state.
BUTTON_LOOKS = [
    ((160, 58, 36), (225, 190, 120)),
    ((178, 70, 40), (255, 232, 165)),
    ((112, 38, 26), (200, 165, 100)),
    ((112, 38, 26), (200, 165, 100)),
]
BUTTON_LABEL = (255, 245, 220)


def paint_button(draw, box, label, k, largest):
    """A button face that fills its cell to the edge (the picture is drawn
    exactly over the button's rectangle, so nothing may show outside the
    frame): a dark rim, a frame, a face lit a little from above (from below
    when pressed, the label sunk a little) under a bright edge, and the
    label."""
    x, y, w, h = (int(v) for v in _frame(box))
    face, frame = BUTTON_LOOKS[k]
    pressed = k >= 2
    lit, unlit = shade(face, 1.06), shade(face, 0.94)
    draw.rectangle((x, y, x + w - 1, y + h - 1), fill=(40, 22, 16))
    draw.rectangle((x + 2, y + 2, x + w - 3, y + h - 3), fill=frame)
    vertical_gradient(draw, (x + 6, y + 6, x + w - 6, y + h - 6), unlit if pressed else lit, lit if pressed else unlit)
    edge = shade(face, 0.6) if pressed else shade(face, 1.3)
    draw.line([(x + 6, y + 6), (x + w - 7, y + 6)], fill=edge, width=2)
    sink = 2 if pressed else 0
    fitted_text(draw, (x + 14, y + 10 + sink, x + w - 15, y + h - 11 + sink), label, largest, BUTTON_LABEL,
                bold=True, smallest=12, wrap_lines=False)


def make_button(label):
    """A labelled button as a 1 by 4 sheet: normal, hovered, pressed and
    pressed again (a hovered button showing the pressed picture looked
    pressed when it was not). The button is shown at about half this size,
    so the label is drawn as large as the button holds (at least 10 pixels
    tall on screen)."""
    def paint(draw, k, box):
        paint_button(draw, box, label, k, 34)
    return sheet(256, 256, 1, 4, paint)


def make_fx_strip(fx_id, columns, rows):
    """Frames of an icon growing in; a grid that no power-of-two image divides
    evenly cannot be drawn without stretching, so it is refused."""
    if columns < 1 or rows < 1 or columns & (columns - 1) or rows & (rows - 1) or max(columns, rows) > 8:
        common.fail("fx %s: a %d by %d grid is not a power of two up to 8" % (fx_id, columns, rows))
    icon, ink = fx_look(fx_id)
    frames = columns * rows

    def paint(draw, k, box):
        x, y, w, h = _frame(box)
        grow = 0.55 + 0.45 * (k + 1) / frames
        mx, my = w * (1 - grow) / 2, h * (1 - grow) / 2
        ICONS[icon](draw, (x + mx, y + my, x + w - mx, y + h - my), shade(ink, 0.6 + 0.4 * (k + 1) / frames))
    return sheet(64 * columns, 64 * rows, columns, rows, paint)


# --- single pictures -----------------------------------------------------------

STORY = [
    "Hace siglos, los libros de la Biblioteca de Gloamwick guardaban a las criaturas "
    "que amenazaban el reino. Cada tomo era una prisión, cada estante una muralla.",
    "Pero el Liche despertó entre las páginas prohibidas. Su sombra se extiende por "
    "los estantes y los monstruos escapan, uno tras otro, de sus cubiertas.",
    "Una guerrera solitaria entra en la biblioteca con su espada y su rodela. "
    "Reúne a tus héroes, vacía los estantes y enfréntate al Liche.",
]


def make_logo():
    image = Image.new("RGB", (1280, 720))
    draw = ImageDraw.Draw(image)
    for y in range(720):
        draw.line([(0, y), (1279, y)], fill=(12 + y // 24, 10 + y // 40, 30 + y // 16))
    draw.ellipse((490, 110, 790, 410), outline=(230, 190, 90), width=10)
    icon_star(draw, (540, 160, 740, 360), (230, 190, 90), points=6)
    centred_text(draw, (640, 500), "QUORL", 120, (240, 225, 190), bold=True)
    centred_text(draw, (640, 610), "motor de juegos", 32, (190, 180, 160))
    return image


def make_paper(page):
    image = Image.new("RGB", (1280, 720), (226, 208, 166))
    draw = ImageDraw.Draw(image)
    for i in range(24):
        draw.rectangle((i, i, 1279 - i, 719 - i), outline=shade((226, 208, 166), 0.75 + 0.01 * i))
    centred_text(draw, (640, 120), "Capítulo %d" % (page + 1), 48, (70, 40, 20), bold=True)
    centred_text(draw, (640, 380), STORY[page], 36, (60, 40, 25), width=1000)
    return image


def make_back_card():
    image = Image.new("RGB", (256, 256), (50, 30, 60))
    draw = ImageDraw.Draw(image)
    draw.rectangle((10, 10, 245, 245), outline=(220, 190, 110), width=6)
    draw.rectangle((28, 28, 227, 227), outline=(160, 130, 80), width=2)
    icon_star(draw, (64, 64, 192, 192), (220, 190, 110), points=8)
    return image


def make_reward_background():
    image = Image.new("RGB", (512, 512))
    draw = ImageDraw.Draw(image)
    for y in range(512):
        draw.line([(0, y), (511, y)], fill=(40 + y // 10, 25 + y // 16, 15 + y // 24))
    draw.rectangle((16, 16, 495, 495), outline=(230, 200, 120), width=8)
    # No words: the game writes its "Victoria!" across the top.
    return image


COVER_LOOKS = {
    "warrior": "sword", "ranger": "arrow", "mage": "star", "cleric": "cross",
    "goblin": "drop", "kobold": "spiral", "orc": "hammer", "ogre": "hammer",
    "ghost": "orb", "skeleton": "skull", "zombie": "skull", "mummy": "spiral",
    "vampire": "drop", "fleshgolem": "shield", "lich": "skull",
}


# The covers' cloths, one after another along the library.
COVER_COLOURS = [
    (170, 60, 60), (60, 140, 70), (60, 80, 170), (170, 150, 50),
    (140, 60, 150), (50, 140, 150), (190, 110, 50), (110, 110, 110),
    (120, 170, 60), (60, 60, 110), (170, 80, 120), (90, 60, 40),
    (60, 170, 120), (150, 120, 170), (120, 40, 40), (40, 100, 60),
]


def make_cover(index, creature, name):
    colour = COVER_COLOURS[index % len(COVER_COLOURS)]
    image = Image.new("RGB", (224, 320), shade(colour, 0.7))
    draw = ImageDraw.Draw(image)
    draw.rectangle((8, 8, 215, 311), outline=(225, 195, 120), width=5)
    draw.ellipse((42, 70, 182, 210), fill=shade(colour, 0.45), outline=(225, 195, 120), width=3)
    ICONS[COVER_LOOKS.get(creature, "orb")](draw, (52, 80, 172, 200), (240, 225, 185))
    centred_text(draw, (112, 262), name, 26, (250, 240, 215), bold=True, width=190)
    return image


WOODS = [("GreenWood.png", (90, 120, 70)), ("YellowWood.png.png", (190, 150, 80)),
         ("PurpleWood.png", (110, 75, 115))]
SHELF_WOODS = [("ShelfA.png", (120, 80, 45)), ("ShelfB.png", (100, 70, 50)), ("ShelfC.png", (70, 55, 60))]


# --- main ----------------------------------------------------------------------

def main():
    arguments = common.parse_arguments(__doc__.splitlines()[0])
    out, content = arguments.out, arguments.content

    save(out, "quorl_logo.png", make_logo())
    for page in range(3):
        save(out, "paper%d.png" % (page + 1), make_paper(page))
    for index, (name, colour) in enumerate(WOODS + SHELF_WOODS):
        save(out, "gloamwick/" + name, wood(256, 256, colour, index + 1))

    save(out, "gloamwick/Combat_icons.png", make_combat_icons())
    save(out, "gloamwick/status_icons.png", make_status_icons())
    save(out, "gloamwick/power_bg.png", make_power_backgrounds())
    save(out, "gloamwick/CardsBackground.png", make_card_backgrounds())
    save(out, "gloamwick/EndTurn.png", make_button("FIN DEL TURNO"))
    save(out, "gloamwick/Continue.png", make_button("continuar"))
    save(out, "gloamwick/TheEnd.png", make_button("fin"))
    save(out, "gloamwick/backcard.png", make_back_card())
    save(out, "gloamwick/RewardBackground.png", make_reward_background())

    all_cards = common.cards(content)
    for class_word, file_name in ATLAS_FILES.items():
        class_cards = [card for card in all_cards if card["type"] == class_word]
        save(out, "gloamwick/" + file_name, make_atlas(class_word, class_cards))

    for entry in common.fx_entries(content):
        save(out, entry["file"], make_fx_strip(entry["id"], int(entry["x"]), int(entry["y"])))

    for index, (creature, name, cover) in enumerate(common.figures(content)):
        save(out, cover, make_cover(index, creature, name))


if __name__ == "__main__":
    main()
