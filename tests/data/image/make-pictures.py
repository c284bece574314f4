#!/usr/bin/python3
# Remakes the picture fixtures of the image tests (needs python3-pil). Run
# from this folder.
#
# pictures/: PNG files of every colour type and bit depth, with and without
# tRNS, and GIF files with each disposal method, transparent frames, local
# palettes and frame regions, all written byte by byte here; beside each one
# a ".rgba" file holds what Pillow decodes from it: a header line
# "width height frames\n", then every frame as RGBA bytes, top row first.
#
# hostile/: small files that once hung, overran or exhausted a reader; the
# tests only ask that each is answered (refused or read) quickly and within
# the decoded-size limit.
#
# ../../../fuzz/corpus/{png,gif,radiance,picture,targa,dds}/: the seeds of
# the picture readers' fuzz targets, small files of each kind.
import os
import struct
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- PNG

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def png(width, height, colour_type, depth, rows, plte=None, trns=None):
    raw = b"".join(b"\x00" + pack_row(r, depth) for r in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
    if plte:
        out += chunk(b"PLTE", bytes(v for rgb in plte for v in rgb))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", zlib.compress(raw))
    return out + chunk(b"IEND", b"")


SAMPLES = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
DEPTHS = {0: [1, 2, 4, 8, 16], 2: [8, 16], 3: [1, 2, 4, 8], 4: [8, 16], 6: [8, 16]}


def png_cases():
    width, height = 5, 3
    for colour_type, depths in DEPTHS.items():
        for depth in depths:
            top = (1 << depth) - 1
            n = SAMPLES[colour_type]
            rows = [[((x * 7 + y * 13 + c * 5) * 37) % (top + 1) for x in range(width) for c in range(n)]
                    for y in range(height)]
            plte = None
            if colour_type == 3:
                plte = [((i * 53) % 256, (i * 101) % 256, (i * 197) % 256) for i in range(top + 1)]
            yield f"png-c{colour_type}-d{depth}", png(width, height, colour_type, depth, rows, plte), rows, None
            if colour_type in (0, 2, 3):
                # The transparent key is the value of the first pixel, so
                # that some pixels match it and some do not.
                first = rows[0][:n]
                if colour_type == 3:
                    trns = bytes((i * 60) % 256 for i in range(min(top + 1, 6)))
                else:
                    trns = b"".join(struct.pack(">H", v) for v in first)
                yield (f"png-c{colour_type}-d{depth}-trns", png(width, height, colour_type, depth, rows, plte, trns), rows,
                       tuple(first))


def pillow_png_rgba(path, raw_png, rows, key):
    """What Pillow decodes, as RGBA. Pillow keeps 16-bit grey as 32-bit
    integers, compares a low-depth grey key with scaled values and a 16-bit
    RGB key with 8-bit values, so those are reduced here the way a PNG
    decoder reduces them: the high byte of 16-bit samples, and the key
    compared with the raw sample."""
    im = Image.open(path)
    im.load()
    depth, colour_type = raw_png[24], raw_png[25]
    if colour_type == 2 and depth == 16 and key is not None:
        raw = [tuple(r[i:i + 3]) for r in rows for i in range(0, len(r), 3)]
        rgb = im.convert("RGB").getdata()
        return im.width, im.height, b"".join(bytes(p) + (b"\x00" if k == key else b"\xff") for p, k in zip(rgb, raw))
    if colour_type != 0:
        return im.width, im.height, im.convert("RGBA").tobytes()
    key = im.info.get("transparency")
    out = bytearray()
    scale = 255 // ((1 << depth) - 1) if depth < 8 else 1
    for v in im.getdata():
        if depth == 16:
            raw, grey = v, v >> 8
        else:
            raw, grey = v // scale, v
        alpha = 0 if key is not None and raw == key else 255
        out += bytes((grey, grey, grey, alpha))
    return im.width, im.height, bytes(out)


# ---------------------------------------------------------------- GIF

def lzw(indices, min_code_size):
    """Every index as a code of its own, with a clear code before the table
    would grow past the first code width: valid LZW that any decoder reads."""
    clear = 1 << min_code_size
    width = min_code_size + 1
    codes, free = [clear], clear + 2
    for i in indices:
        if free >= (1 << width) - 1:
            codes.append(clear)
            free = clear + 2
        codes.append(i)
        free += 1
    codes.append(clear + 1)
    acc, bits, out = 0, 0, bytearray()
    for c in codes:
        acc |= c << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        piece = out[i:i + 255]
        blocks += bytes([len(piece)]) + piece
    return bytes(blocks + b"\x00")


def lzw_strings(indices, min_code_size):
    """LZW as an encoder of strings writes it: codes for the longest strings
    the table holds, the table growing to 4096 codes (the code width with
    it, up to 12 bits) and a clear code once it is full."""
    clear = 1 << min_code_size
    codes, table, free, prefix = [clear], {}, clear + 2, None
    for index in indices:
        if prefix is None:
            prefix = index
            continue
        if (prefix, index) in table:
            prefix = table[(prefix, index)]
            continue
        codes.append(prefix)
        table[(prefix, index)] = free
        free += 1
        if free == 4096:
            codes.append(clear)
            table, free = {}, clear + 2
        prefix = index
    if prefix is not None:
        codes.append(prefix)
    codes.append(clear + 1)
    # Each code in the width the decoder reads it with: it makes a table
    # entry for every code but the first after a clear, and widens once
    # the next entry needs another bit.
    acc, bits, out = 0, 0, bytearray()
    width, free, first = min_code_size + 1, clear + 2, True
    for c in codes:
        acc |= c << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
        if c == clear:
            width, free, first = min_code_size + 1, clear + 2, True
        elif first:
            first = False
        elif free < 4096:
            free += 1
            if free == 1 << width and width < 12:
                width += 1
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        piece = out[i:i + 255]
        blocks += bytes([len(piece)]) + piece
    return bytes(blocks + b"\x00")


def codesize11_gif():
    """One 100 x 100 frame whose LZW minimum code size is 11: codes of 12
    bits from the first, long strings and a table filled more than once,
    and indices past 255 (read by their low byte)."""
    palette = bytes(v for i in range(256) for v in ((i * 5) % 256, (i * 11) % 256, (255 - i * 3) % 256))
    indices = [((x // 7) * 13 + (y // 5) * 29 + (x * y) % 11) % 256 for y in range(100) for x in range(100)]
    for i in range(0, len(indices), 997):
        indices[i] += 256 * (1 + i % 7)
    out = b"GIF89a" + struct.pack("<HHBBB", 100, 100, 0xF7, 0, 0) + palette
    out += b"\x21\xF9\x04" + struct.pack("<BHB", 0, 10, 0) + b"\x00"
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, 100, 100, 0) + lzw_strings(indices, 11)
    return out + b"\x3B"


def gif(width, height, palette, frames, background=0):
    """frames: dicts with x, y, w, h, indices, and optionally dispose,
    transparent (index), palette (local), gce (False for none)."""
    size_bits = max(1, (len(palette) - 1).bit_length()) - 1
    table = bytes(v for rgb in palette for v in rgb) + b"\x00" * (3 * (2 << size_bits) - 3 * len(palette))
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80 | size_bits, background, 0) + table
    for f in frames:
        if f.get("gce", True):
            flags = (f.get("dispose", 0) << 2) | (1 if "transparent" in f else 0)
            out += b"\x21\xF9\x04" + struct.pack("<BHB", flags, 10, f.get("transparent", 0)) + b"\x00"
        local = f.get("palette")
        packed = 0
        extra = b""
        if local:
            bits = max(1, (len(local) - 1).bit_length()) - 1
            packed = 0x80 | bits
            extra = bytes(v for rgb in local for v in rgb) + b"\x00" * (3 * (2 << bits) - 3 * len(local))
        out += b"\x2C" + struct.pack("<HHHHB", f["x"], f["y"], f["w"], f["h"], packed) + extra
        out += lzw(f["indices"], 8)
    return out + b"\x3B"


PALETTE = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 255, 255), (9, 99, 199), (1, 2, 3)]


def region(x, y, w, h, pattern, **extra):
    f = {"x": x, "y": y, "w": w, "h": h, "indices": [pattern(i % w, i // w) for i in range(w * h)]}
    f.update(extra)
    return f


def gif_cases():
    full = lambda **e: region(0, 0, 6, 5, lambda x, y: (x + y) % 6 + 1, **e)
    for dispose in range(4):
        for transparent in (False, True):
            extra = {"transparent": 3} if transparent else {}
            frames = [full(dispose=dispose, **extra),
                      region(1, 1, 3, 2, lambda x, y: 3 if x == 1 else 4, dispose=dispose, **extra),
                      region(2, 2, 3, 3, lambda x, y: 3 if y == 0 else 5, dispose=dispose, **extra),
                      region(0, 3, 2, 2, lambda x, y: 2, **extra)]
            name = f"gif-dispose{dispose}" + ("-trns" if transparent else "")
            yield name, gif(6, 5, PALETTE, frames, background=6)
    # A first frame smaller than the canvas, transparent from the second
    # frame on, a local palette, and a frame without a control block.
    yield "gif-small-first", gif(6, 5, PALETTE, [
        region(2, 1, 2, 2, lambda x, y: 1 + x + y),
        region(0, 0, 3, 3, lambda x, y: 7 if x == y else 2, transparent=7, dispose=2),
        region(3, 2, 3, 3, lambda x, y: x, palette=[(10, 20, 30), (40, 50, 60), (70, 80, 90)]),
        region(1, 0, 2, 5, lambda x, y: 4, gce=False)], background=2)
    yield "gif-one-frame-trns", gif(4, 3, PALETTE, [region(0, 0, 4, 3, lambda x, y: (x * y) % 4, transparent=0)])
    yield "gif-pillow-lzw", pillow_written_gif()
    yield "gif-codesize11", codesize11_gif()


def pillow_written_gif():
    """Real LZW (long strings, growing code widths, a full table), interlaced
    rows and frames cropped to what changed, as Pillow writes them."""
    frames = []
    for f in range(3):
        im = Image.new("P", (97, 61))
        im.putpalette([v for i in range(256) for v in ((i * 3) % 256, (i * 7) % 256, (255 - i) % 256)])
        im.putdata([((x // (3 + f)) * 5 + (y // 4) * 11 + (x * y) % (7 + f)) % 256 for y in range(61) for x in range(97)])
        frames.append(im)
    path = os.path.join(HERE, "pictures", "gif-pillow-lzw.gif")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames[0].save(path, save_all=True, append_images=frames[1:], disposal=[0, 2, 1], duration=40, interlace=True)
    with open(path, "rb") as f:
        return f.read()


def pillow_gif_rgba(path):
    im = Image.open(path)
    frames = []
    for i in range(im.n_frames):
        im.seek(i)
        frames.append(im.convert("RGBA").tobytes())
    return im.width, im.height, frames


# ---------------------------------------------------------------- hostile files

def hostile():
    # Radiance RGBE whose run-length scanline is cut short: a decoder that
    # reads zero counts past the end never finishes the line.
    hdr = b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 8\n" + b"\x02\x02\x00\x08\x05\x00\x00\x00"
    write("hostile", "rle-cut.png", hdr)
    write("hostile", "rle-cut.hdr", hdr)
    # An animated PNG whose every frame is a 1 x 1 region of a canvas that
    # is allowed alone (64 MiB) but not twenty times over.
    one = zlib.compress(b"\x00\x00\x00\x00\x00")
    apng = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4096, 4096, 8, 6, 0, 0, 0))
    apng += chunk(b"acTL", struct.pack(">II", 20, 0))
    for i in range(20):
        apng += chunk(b"fcTL", struct.pack(">IIIIIHHBB", 2 * i, 1, 1, 0, 0, 1, 10, 0, 0))
        apng += chunk(b"fdAT" if i else b"IDAT", (struct.pack(">I", 2 * i + 1) if i else b"") + one)
    write("hostile", "bomb.png", apng + chunk(b"IEND", b""))
    # GIFs of 1 x 1 frames: on the same canvas twenty times over, and on
    # the largest canvas.
    frames = [region(0, 0, 1, 1, lambda x, y: 1, dispose=1) for _ in range(20)]
    write("hostile", "bomb.gif", gif(4096, 4096, PALETTE[:2], frames))
    write("hostile", "huge.gif", gif(65535, 65535, PALETTE[:2], frames[:1]))
    # A frame region far past a 1 x 1 canvas: its indices alone would be
    # 400 million bytes, whatever the canvas.
    write("hostile", "region.gif", gif(1, 1, PALETTE[:2], [{"x": 0, "y": 0, "w": 20000, "h": 20000, "indices": []}]))
    # Restoring to the previous picture on the very first frames.
    write("hostile", "restore.gif", gif(4, 4, PALETTE, [region(0, 0, 4, 4, lambda x, y: 1, dispose=3),
                                                       region(1, 1, 2, 2, lambda x, y: 2, dispose=3)]))
    # Grey with a transparent key, read with the channel count of its header.
    write("hostile", "grey-trns.png", png(64, 64, 0, 8, [[y] * 64 for y in range(64)], trns=b"\x00\x05"))


# ---------------------------------------------------------------- Radiance

def radiance(width, height, run_length):
    """RGBE pixels, plain or in run-length lines (runs of equal bytes and
    copies of differing ones)."""
    pixels = [((x * 17 + y * 5) % 256, (x * y * 3) % 256, 0 if x % 4 == 0 else 200, 120 + (x + y) % 16)
              for y in range(height) for x in range(width)]
    out = f"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y {height} +X {width}\n".encode()
    for y in range(height):
        row = pixels[y * width:(y + 1) * width]
        if not run_length:
            out += b"".join(bytes(p) for p in row)
            continue
        out += bytes([2, 2, width >> 8, width & 0xFF])
        for c in range(4):
            values = [p[c] for p in row]
            i = 0
            while i < width:
                run = 1
                while i + run < width and run < 127 and values[i + run] == values[i]:
                    run += 1
                if run > 2:
                    out += bytes([128 + run, values[i]])
                    i += run
                else:
                    n = min(width - i, 2)
                    out += bytes([n]) + bytes(values[i:i + n])
                    i += n
    return out


def seeds():
    corpus = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus")

    def seed(target, name, data):
        os.makedirs(os.path.join(corpus, target), exist_ok=True)
        with open(os.path.join(corpus, target, name), "wb") as f:
            f.write(data)

    def copy(target, folder, name):
        with open(os.path.join(HERE, folder, name), "rb") as f:
            seed(target, name, f.read())

    for name in ("png-c0-d1-trns.png", "png-c2-d16-trns.png", "png-c3-d4.png", "png-c4-d8.png", "png-c6-d8.png"):
        copy("png", "pictures", name)
    copy("png", "hostile", "grey-trns.png")
    one = zlib.compress(b"\x00\xff\x00\x00\xff")
    apng = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 0))
    apng += chunk(b"acTL", struct.pack(">II", 2, 0))
    apng += chunk(b"fcTL", struct.pack(">IIIIIHHBB", 0, 2, 2, 0, 0, 1, 10, 1, 0))
    apng += chunk(b"IDAT", zlib.compress(b"\x00" + b"\x10\x20\x30\xff" * 2 + b"\x00" + b"\x40\x50\x60\x80" * 2))
    apng += chunk(b"fcTL", struct.pack(">IIIIIHHBB", 1, 1, 1, 1, 1, 1, 10, 0, 1))
    apng += chunk(b"fdAT", struct.pack(">I", 2) + one)
    seed("png", "animated.png", apng + chunk(b"IEND", b""))
    # Zero-length IDAT chunks, first and between the two halves of the data:
    # stb_image once copied the first into a buffer it had not made.
    rows = [bytes(v for x in range(5) for v in (x * 40, y * 60, 90, 255)) for y in range(3)]
    data = zlib.compress(b"".join(b"\x00" + row for row in rows))
    head = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 5, 3, 8, 6, 0, 0, 0))
    seed("png", "empty-idat-first.png", head + chunk(b"IDAT", b"") + chunk(b"IDAT", data) + chunk(b"IEND", b""))
    seed("png", "empty-idat-middle.png", head + chunk(b"IDAT", data[:9]) + chunk(b"IDAT", b"") +
         chunk(b"IDAT", data[9:]) + chunk(b"IEND", b""))
    for name in ("gif-dispose2-trns.gif", "gif-dispose3.gif", "gif-small-first.gif"):
        copy("gif", "pictures", name)
    copy("gif", "hostile", "restore.gif")
    # A reserved disposal method (4) on the first frame, inherited by the
    # frames after it: the decoder once restored a region it had not saved.
    seed("gif", "reserved-disposal.gif", gif(2, 2, PALETTE[:4], [
        region(0, 0, 2, 2, lambda x, y: 1, dispose=4),
        region(1, 1, 1, 1, lambda x, y: 2, gce=False),
        region(0, 0, 1, 1, lambda x, y: 3, gce=False)]))
    seed("gif", "interlaced.gif", gif(5, 9, PALETTE, [region(0, 0, 5, 9, lambda x, y: (x + y) % 8)]).replace(
        b"\x2C\x00\x00\x00\x00\x05\x00\x09\x00\x00", b"\x2C\x00\x00\x00\x00\x05\x00\x09\x00\x40"))
    # Canvases at the decoded-size limit with a 1 x 1 frame: 8192 x 8192
    # RGBA is the limit itself; 4096 x 4096 read through the Radiance entry
    # is held as bytes and as floats at once.
    dot = [region(0, 0, 1, 1, lambda x, y: 1, gce=False)]
    seed("gif", "canvas-at-limit", gif(8192, 8192, PALETTE[:2], dot))
    seed("radiance", "gif-through-radiance", gif(4096, 4096, PALETTE[:2], dot))
    seed("radiance", "flat.hdr", radiance(5, 3, False))
    seed("radiance", "runs.hdr", radiance(12, 3, True))
    seed("radiance", "cut.hdr", radiance(12, 3, True)[:-7])
    copy("picture", "pictures", "png-c2-d8.png")
    Image.new("RGB", (5, 3), (10, 200, 30)).save(os.path.join(corpus, "picture", "solid.jpg"), quality=90)
    Image.new("RGBA", (4, 3), (10, 20, 30, 40)).save(os.path.join(corpus, "picture", "alpha.tga"))
    Image.new("P", (6, 2), 3).save(os.path.join(corpus, "picture", "palette.bmp"))
    os.makedirs(os.path.join(corpus, "targa"), exist_ok=True)
    gradient = Image.new("RGBA", (5, 3))
    gradient.putdata([(x * 50, y * 80, 7, 200) for y in range(3) for x in range(5)])
    gradient.save(os.path.join(corpus, "targa", "rgba.tga"))
    gradient.convert("RGB").save(os.path.join(corpus, "targa", "runs.tga"), compression="tga_rle")
    gradient.convert("L").save(os.path.join(corpus, "targa", "grey.tga"))
    seed("dds", "cube.dds", dds(2, 2, cube=True))
    seed("dds", "plain.dds", dds(3, 2, cube=False))


def dds(width, height, cube):
    """An uncompressed 32-bit DDS (BGRA), six faces when it is a cube map."""
    header = bytearray(124)
    struct.pack_into("<IIIII", header, 0, 124, 0x100F, height, width, width * 4)
    struct.pack_into("<IIIIIIII", header, 72, 32, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    struct.pack_into("<II", header, 104, 0x1000 | (0x8 if cube else 0), 0xFE00 if cube else 0)
    faces = 6 if cube else 1
    pixels = bytes((f * 40 + i) % 256 for f in range(faces) for i in range(width * height * 4))
    return b"DDS " + bytes(header) + pixels


def main():
    for name, data, rows, key in png_cases():
        write("pictures", name + ".png", data)
        w, h, rgba = pillow_png_rgba(os.path.join(HERE, "pictures", name + ".png"), data, rows, key)
        write("pictures", name + ".rgba", f"{w} {h} 1\n".encode() + rgba)
    for name, data in gif_cases():
        write("pictures", name + ".gif", data)
        w, h, frames = pillow_gif_rgba(os.path.join(HERE, "pictures", name + ".gif"))
        write("pictures", name + ".rgba", f"{w} {h} {len(frames)}\n".encode() + b"".join(frames))
    hostile()
    seeds()


if __name__ == "__main__":
    main()
