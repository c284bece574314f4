#!/usr/bin/python3
"""earcut (python3-mapbox-earcut, the C++ library's bindings) on the outlines
of earclip_bench's `PolygonPaired` (tests/data/polygons/), the peer its
figures are set beside: for each file, the median over ROUNDS batches of
about 0.2 s of the CPU time of one triangulation, and the area the triangles
cover against what they should. Only the triangulation call is timed; the
arrays it reads are made before.

    bench/earcut_peer.py [ROUNDS]
"""
import json
import sys
import time
from pathlib import Path

import mapbox_earcut
import numpy

FOLDER = Path(__file__).resolve().parent.parent / "tests" / "data" / "polygons"
FILES = {"water.json": 1.76055e+06, "water3b.json": 1.88558e+07, "water-huge.json": 2.61856e+06,
         "water-large.json": 1.08241e+10}


def arrays(rings):
    points, ends = [], []
    for ring in rings:
        if len(ring) > 1 and ring[0] == ring[-1]:
            ring = ring[:-1]  # earcut closes rings itself
        points.extend(ring)
        ends.append(len(points))
    return numpy.array(points, dtype=numpy.float64).reshape(-1, 2), numpy.array(ends, dtype=numpy.uint32)


def covered(points, triangles):
    t = points[triangles.reshape(-1, 3)]
    a, b, c = t[:, 0], t[:, 1], t[:, 2]
    return float(numpy.abs((b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (c[:, 0] - a[:, 0]) * (b[:, 1] - a[:, 1])).sum() / 2)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 9
    print(f"{'file':18} {'points':>7} {'earcut_us':>10} {'area_err_%':>10}")
    for name, area in FILES.items():
        points, ends = arrays(json.loads((FOLDER / name).read_text()))
        once = time.thread_time()
        triangles = mapbox_earcut.triangulate_float64(points, ends)
        batch = max(1, int(0.2 / max(time.thread_time() - once, 1e-6)))
        times = []
        for _ in range(rounds):
            start = time.thread_time()
            for _ in range(batch):
                mapbox_earcut.triangulate_float64(points, ends)
            times.append((time.thread_time() - start) / batch)
        times.sort()
        error = 100 * (covered(points, triangles) - area) / area
        print(f"{name:18} {len(points):7d} {1e6 * times[len(times) // 2]:10.1f} {error:10.2f}")


if __name__ == "__main__":
    main()
