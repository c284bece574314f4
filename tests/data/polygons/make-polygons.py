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


if __name__ == "__main__":
    self_touching()
    touching_holes()
    hole_size_of_outline()
    hole_crossing_outline()
    spike()
    water_large()
