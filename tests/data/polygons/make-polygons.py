#!/usr/bin/env python3
"""Makes the outlines of tests/data/polygons/ that are not the outside world's.

Each is written in the same form as the others there: a JSON array of rings,
each an array of [x, y], ring 0 the outer boundary and the rest its holes.
They are of the kinds map data brings: outlines that touch themselves, holes
that touch each other or their outline, a hole as large as its outline, a
hole crossing its outline, a spike of no width, and many holes in a long
coastline. The area each should cover is printed (and listed in README.md
and the area test).

    python3 tests/data/polygons/make-polygons.py
"""
import json
import math
import os
import random
from collections import defaultdict, deque

HERE = os.path.dirname(os.path.abspath(__file__))


def twice_area(ring):
    return sum(ring[i][0] * ring[i - 1][1] - ring[i - 1][0] * ring[i][1] for i in range(len(ring)))


def area(ring):
    return abs(twice_area(ring)) / 2


def square(x0, y0, x1, y1):
    return [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]


def write(name, rings, covered):
    with open(os.path.join(HERE, name), "w") as out:
        out.write("[\n" + ",\n".join(json.dumps(ring, separators=(",", ":")) for ring in rings) + "\n]\n")
    print(f"{name}: {len(rings)} rings, {sum(len(r) for r in rings)} points, area {covered:g}")


def self_touching():
    # Two lobes meeting at (100, 100), once round each, and a hole in the
    # second lobe touching the outline at (150, 100).
    outline = [[0, 0], [100, 0], [100, 100], [200, 100], [200, 200], [100, 200], [100, 100], [0, 100]]
    hole = [[150, 100], [130, 150], [170, 150]]
    write("self-touching.json", [outline, hole], 20000 - area(hole))


def touching_holes():
    # Holes meeting at corners (a checkerboard), two sharing an edge, one
    # touching the outline at a corner of its own and one along a side.
    rings = [square(0, 0, 100, 100)]
    for i in range(4):
        for j in range(4):
            if (i + j) % 2 == 0:
                rings.append(square(20 + 10 * i, 20 + 10 * j, 30 + 10 * i, 30 + 10 * j))
    rings.append(square(70, 20, 80, 30))
    rings.append(square(80, 20, 90, 30))
    rings.append([[100, 50], [90, 45], [90, 55]])
    rings.append([[0, 80], [0, 90], [10, 85]])
    write("touching-holes.json", rings, 10000 - sum(area(r) for r in rings[1:]))


def hole_size_of_outline():
    # The hole is the outline itself, run the other way from another corner.
    outline = [[0, 0], [500, 0], [500, 300], [250, 400], [0, 300]]
    hole = [[500, 300], [500, 0], [0, 0], [0, 300], [250, 400]]
    write("hole-size-of-outline.json", [outline, hole], 0)


def hole_crossing_outline():
    # A hole poking out through the outline's right side: what lies inside
    # the outline is taken out, and nothing outside is covered.
    outline = square(0, 0, 1000, 1000)
    hole = [[800, 450], [1010, 440], [1010, 560], [800, 550]]
    # The hole's long sides run from y 450 to 440 (and 550 to 560) over 210
    # units of x; at x = 1000 they are 200/210 of the way.
    top, bottom = 450 - 10 * 200 / 210, 550 + 10 * 200 / 210
    inside = (100 + (bottom - top)) / 2 * 200
    write("hole-crossing-outline.json", [outline, hole], 1000 * 1000 - inside)


def spike():
    # A square with a spike of no width out of a convex corner.
    outline = [[0, 0], [100, 0], [100, 100], [200, 200], [100, 100], [0, 100]]
    write("spike.json", [outline], 10000)


def water_large():
    # A long coastline (a noisy circle of 24,000 points, its radius a random
    # walk) around 1,400
    # islands of 3 to 60 points, with slits and points among them as map
    # exports have, and a few islands touching the coast.
    rng = random.Random(4224)
    n, radius = 24000, 60000
    noise, outline = 0.0, []
    for j in range(n):
        noise = max(-0.03, min(0.03, noise + rng.uniform(-0.0005, 0.0005)))
        a = -2 * math.pi * j / n
        r = radius * (1 + noise)
        outline.append([round(r * math.cos(a)), round(r * math.sin(a))])
    outline.reverse()
    rings, holes_area = [outline], 0.0
    cell = 2400
    side = int(2 * radius * 0.9 / cell)
    for i in range(side):
        for k in range(side):
            cx = -radius * 0.9 + (i + 0.5) * cell
            cy = -radius * 0.9 + (k + 0.5) * cell
            if math.hypot(cx, cy) > radius * 0.9 - cell or rng.random() < 0.35:
                continue
            kind = rng.random()
            if kind < 0.1:  # a slit of two points
                rings.append([[round(cx), round(cy)], [round(cx + rng.uniform(10, 500)), round(cy)]])
                continue
            if kind < 0.13:  # one point, repeated
                rings.append([[round(cx), round(cy)], [round(cx), round(cy)]])
                continue
            points = rng.randint(3, 60)
            r0 = rng.uniform(0.15, 0.45) * cell
            ring = []
            for m in range(points):
                a = 2 * math.pi * m / points
                r = r0 * rng.uniform(0.6, 1.0)
                ring.append([round(cx + r * math.cos(a)), round(cy + r * math.sin(a))])
            dedup = [p for q, p in enumerate(ring) if p != ring[q - 1]]
            rings.append(dedup)
            holes_area += area(dedup)
    # Islands touching the coast at one of its points.
    for j in range(0, n, n // 12):
        x, y = outline[j]
        a = math.atan2(y, x)
        inward = [[x, y], [round(x - 900 * math.cos(a - 0.02)), round(y - 900 * math.sin(a - 0.02))],
                  [round(x - 900 * math.cos(a + 0.02)), round(y - 900 * math.sin(a + 0.02))]]
        rings.append(inward)
        holes_area += area(inward)
    write("water-large.json", rings, area(outline) - holes_area)


def lattice_map(seed, width=36, height=30):
    """A messy map outline traced round cells of a lattice. Returns rings
    (outer first) or None when the seed gave nothing usable."""
    rng = random.Random(seed)
    # Value noise on a coarse lattice, thresholded: a blob with bays,
    # lakes and pinches.
    coarse = 6
    gw, gh = width // coarse + 2, height // coarse + 2
    value = [[rng.random() for _ in range(gh)] for _ in range(gw)]
    def noise(x, y):
        fx, fy = x / coarse, y / coarse
        i, j = int(fx), int(fy)
        u, v = fx - i, fy - j
        return (value[i][j] * (1 - u) * (1 - v) + value[i + 1][j] * u * (1 - v) +
                value[i][j + 1] * (1 - u) * v + value[i + 1][j + 1] * u * v)
    cx, cy = width / 2, height / 2
    filled = set()
    for x in range(width):
        for y in range(height):
            fall = math.hypot((x + 0.5 - cx) / cx, (y + 0.5 - cy) / cy)
            if noise(x, y) + 0.15 * rng.random() - 0.55 * fall > 0.18:
                filled.add((x, y))
    # Many small lakes of one cell, dominoes of two, and diagonal pinches.
    for _ in range(rng.randint(5, 40)):
        filled.discard((rng.randrange(width), rng.randrange(height)))
    for _ in range(rng.randint(0, 8)):
        x, y = rng.randrange(width - 1), rng.randrange(height)
        filled.discard((x, y)), filled.discard((x + 1, y))
    for _ in range(rng.randint(0, 12)):
        x, y = rng.randrange(1, width - 1), rng.randrange(1, height - 1)
        if (x, y) in filled and (x + 1, y + 1) in filled:
            filled.discard((x + 1, y)), filled.discard((x, y + 1))
    if not filled:
        return None
    # The largest piece, its cells joined through corners too.
    seen, best = set(), set()
    for start in filled:
        if start in seen:
            continue
        piece, queue = {start}, deque([start])
        seen.add(start)
        while queue:
            x, y = queue.popleft()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    n = (x + dx, y + dy)
                    if n in filled and n not in seen:
                        seen.add(n), piece.add(n), queue.append(n)
        if len(piece) > len(best):
            best = piece
    filled = best
    # Its lakes: the empty cells joined by sides that do not reach the border.
    lakes, seen = [], set()
    for x in range(-1, width + 1):
        for y in range(-1, height + 1):
            if (x, y) in filled or (x, y) in seen:
                continue
            lake, queue, open_ = {(x, y)}, deque([(x, y)]), False
            seen.add((x, y))
            while queue:
                px, py = queue.popleft()
                if px < 0 or py < 0 or px >= width or py >= height:
                    open_ = True
                    continue
                for n in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if n not in filled and n not in seen and -1 <= n[0] <= width and -1 <= n[1] <= height:
                        seen.add(n), lake.add(n), queue.append(n)
            if not open_:
                lakes.append(lake)
    # Every side between a filled cell and one that is not, filled on its
    # right (clockwise round the land, y up).
    out = defaultdict(list)
    for (x, y) in filled:
        corners = [(x, y), (x, y + 1), (x + 1, y + 1), (x + 1, y)]
        neighbours = [(x - 1, y), (x, y + 1), (x + 1, y), (x, y - 1)]
        for k in range(4):
            if neighbours[k] not in filled:
                out[corners[k]].append(corners[(k + 1) % 4])
    # Linked into rings; where two rings meet at a corner, the ring turns
    # left, so that it runs on through the pinch (one ring touching itself).
    def turn(a, b, c):
        return (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0])
    rings, used = [], set()
    for a in list(out):
        for b in out[a]:
            if (a, b) in used:
                continue
            ring, prev, cur = [a], a, b
            used.add((a, b))
            while cur != a or len(ring) == 0:
                ring.append(cur)
                choices = [c for c in out[cur] if (cur, c) not in used]
                if not choices:
                    break
                nxt = max(choices, key=lambda c: turn(prev, cur, c))
                used.add((cur, nxt))
                prev, cur = cur, nxt
            rings.append(ring)
    return filled, lakes, rings

def segments_cross(rings):
    """Pairs of edges that cross at a point inside both (a grid of cells)."""
    def orient(a, b, c):
        v = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
        return (v > 0) - (v < 0)
    segs = []
    for ring in rings:
        for i in range(len(ring)):
            a, b = tuple(ring[i - 1]), tuple(ring[i])
            if a != b:
                segs.append((a, b))
    cell = 64
    grid = defaultdict(list)
    for k, (a, b) in enumerate(segs):
        for gx in range(min(a[0], b[0]) // cell, max(a[0], b[0]) // cell + 1):
            for gy in range(min(a[1], b[1]) // cell, max(a[1], b[1]) // cell + 1):
                grid[gx, gy].append(k)
    found = set()
    for ks in grid.values():
        for u in range(len(ks)):
            for v in range(u + 1, len(ks)):
                (a, b), (c, d) = segs[ks[u]], segs[ks[v]]
                if orient(a, b, c) * orient(a, b, d) < 0 and orient(c, d, a) * orient(c, d, b) < 0:
                    found.add((ks[u], ks[v]))
                # one running along the other, or an end inside the other
                for p, (s, t) in ((c, (a, b)), (d, (a, b)), (a, (c, d)), (b, (c, d))):
                    if p != s and p != t and orient(s, t, p) == 0 and min(s[0], t[0]) <= p[0] <= max(s[0], t[0]) \
                            and min(s[1], t[1]) <= p[1] <= max(s[1], t[1]):
                        found.add((ks[u], ks[v]))
    return found


def messy_map(seed):
    """A map-like outline with what map data brings, from a lattice outline:
    pinches (the coast touching itself), lakes touching the coast or each
    other at a point, lakes of two cells as two squares sharing a side, many
    lakes of one cell, a noisy coast (each side bent at its middle), a smooth
    warp, repeated points, straight runs left unmerged, and a few twists (two
    points swapped, the coast crossing itself). Returns (rings, area) with
    ring 0 the outline, or None."""
    made = lattice_map(seed)
    if not made:
        return None
    filled, lakes, rings = made
    rng = random.Random(seed * 7919 + 1)
    outer = max(rings, key=twice_area)
    holes = [r for r in rings if r is not outer]
    if any(twice_area(h) >= 0 for h in holes) or twice_area(outer) / 2 - sum(area(h) for h in holes) != len(filled):
        return None
    # Lakes of two cells as two squares sharing their side.
    split = []
    for h in holes:
        xs, ys = {p[0] for p in h}, {p[1] for p in h}
        if len(h) >= 4 and len(xs) == 2 and max(ys) - min(ys) == 2 and rng.random() < 0.7:
            x0, x1, y0 = min(xs), max(xs), min(ys)
            split += [[(x0, y0), (x1, y0), (x1, y0 + 1), (x0, y0 + 1)], [(x0, y0 + 1), (x1, y0 + 1), (x1, y0 + 2), (x0, y0 + 2)]]
        elif len(h) >= 4 and len(ys) == 2 and max(xs) - min(xs) == 2 and rng.random() < 0.7:
            x0, y0, y1 = min(xs), min(ys), max(ys)
            split += [[(x0, y0), (x0 + 1, y0), (x0 + 1, y1), (x0, y1)], [(x0 + 1, y0), (x0 + 2, y0), (x0 + 2, y1), (x0 + 1, y1)]]
        else:
            split.append(h)
    holes = split
    simplify = rng.random() < 0.5  # else straight runs keep every lattice point
    bend = rng.uniform(0, 0.2)     # how far a side's middle moves, in cells
    warp = rng.uniform(0, 0.25)    # the smooth warp's size, in cells
    scale = 16
    phases = [rng.uniform(0, 2 * math.pi) for _ in range(4)]
    waves = [rng.uniform(0.1, 0.3) for _ in range(4)]

    def place(p):
        x, y = p
        wx = warp * math.sin(waves[0] * y + phases[0]) * math.cos(waves[1] * x + phases[1])
        wy = warp * math.sin(waves[2] * x + phases[2]) * math.cos(waves[3] * y + phases[3])
        return [round(scale * (x + wx)), round(scale * (y + wy))]

    def middle(a, b):
        # The same point for both rings along a side they share.
        key = (min(a, b), max(a, b))
        r = random.Random(f"{key} {seed}")
        o = r.uniform(-bend, bend)
        mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
        if a[0] == b[0]:
            return (mx + o, my)
        return (mx, my + o)

    def shape(ring):
        if simplify:
            ring = [p for i, p in enumerate(ring)
                    if (ring[i - 1][0] - p[0]) * (ring[(i + 1) % len(ring)][1] - p[1]) !=
                    (ring[i - 1][1] - p[1]) * (ring[(i + 1) % len(ring)][0] - p[0])]
        points = []
        for i, p in enumerate(ring):
            points.append(place(p))
            q = ring[(i + 1) % len(ring)]
            if bend > 0 and abs(p[0] - q[0]) + abs(p[1] - q[1]) == 1:
                points.append(place(middle(p, q)))
        return points

    out = [shape(outer)] + [shape(h) for h in holes]
    rings_area = area(out[0]) - sum(area(h) for h in out[1:])
    if segments_cross(out):
        return None
    # Repeated points and twists: the twists change the area by a sliver.
    for ring in out:
        for _ in range(rng.randint(0, 3)):
            k = rng.randrange(len(ring))
            ring.insert(k, list(ring[k]))
    if rng.random() < 0.4:
        o = out[0]
        for _ in range(rng.randint(1, 3)):
            k = rng.randrange(1, len(o) - 2)
            o[k], o[k + 1] = o[k + 1], o[k]
    return out, rings_area


def messy_maps(count=32):
    # Map-like outlines of every messy kind, one a line, each with the area
    # it should cover; seeds the generator refuses are passed over.
    lines, seed = [], 0
    while len(lines) < count:
        made = messy_map(seed)
        if made:
            rings, covered = made
            lines.append(json.dumps({"seed": seed, "area": covered, "rings": rings}, separators=(",", ":")))
        seed += 1
    with open(os.path.join(HERE, "messy-maps.json"), "w") as out:
        out.write("[\n" + ",\n".join(lines) + "\n]\n")
    print(f"messy-maps.json: {count} outlines, seeds up to {seed - 1}")


if __name__ == "__main__":
    self_touching()
    touching_holes()
    hole_size_of_outline()
    hole_crossing_outline()
    spike()
    water_large()
    messy_maps()
