#!/usr/bin/python3
"""Writes the glTF models the reader is compared on with assimp, into the
folder given as the only argument:

- "primitives.gltf" (+ "primitives.bin"): a mesh of three primitives (a quad
  whose positions and normals share one interleaved buffer view, with 16-bit
  indices and the material "stone"; two triangles without indices and the
  material "moss"; a box with 32-bit indices and no material), shown by two
  nodes under a holder, and a second mesh of one primitive with 8-bit
  indices.
- "rigged.glb": a strip skinned to a chain of three joints (8-bit joints,
  float weights), with two morph targets, a second mesh of two primitives
  each with a morph target of its own, and one animation that moves, turns
  and scales the joints and drives the morph weights.
- "sparse.gltf" (+ "sparse.bin"): a grid whose positions are a plain
  accessor with a sparse substitution of three of them, and a morph target
  that is sparse only (no buffer view: zeros, three values set).

Only the standard library: struct for the bytes, json for the text."""

import json
import math
import os
import struct
import sys


class Builder:
    """One buffer of views (each 4-byte aligned) and the JSON sections."""

    def __init__(self):
        self.bin = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "quorl make_gltf"}, "scene": 0,
                    "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [],
                    "accessors": [], "bufferViews": []}

    def view(self, data, stride=0):
        while len(self.bin) % 4:
            self.bin.append(0)
        entry = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if stride:
            entry["byteStride"] = stride
        self.bin += data
        self.doc["bufferViews"].append(entry)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, view, component_type, count, kind, offset=0, bounds=None, **more):
        entry = {"componentType": component_type, "count": count, "type": kind}
        if view is not None:
            entry["bufferView"] = view
        if offset:
            entry["byteOffset"] = offset
        if bounds:
            entry["min"], entry["max"] = bounds
        entry.update(more)
        self.doc["accessors"].append(entry)
        return len(self.doc["accessors"]) - 1

    def floats(self, rows, kind):
        flat = [v for row in rows for v in row]
        bounds = None
        if kind == "VEC3":
            bounds = ([min(r[i] for r in rows) for i in range(3)], [max(r[i] for r in rows) for i in range(3)])
        view = self.view(struct.pack("<%df" % len(flat), *flat))
        return self.accessor(view, 5126, len(rows), kind, bounds=bounds)

    def indices(self, values, component_type):
        code = {5121: "B", 5123: "H", 5125: "I"}[component_type]
        return self.accessor(self.view(struct.pack("<%d%s" % (len(values), code), *values)), component_type,
                             len(values), "SCALAR")

    def material(self, name, colour):
        self.doc["materials"].append({"name": name, "pbrMetallicRoughness": {"baseColorFactor": colour}})
        return len(self.doc["materials"]) - 1

    def node(self, entry, root=False):
        self.doc["nodes"].append(entry)
        index = len(self.doc["nodes"]) - 1
        if root:
            self.doc["scenes"][0]["nodes"].append(index)
        return index

    def write_gltf(self, folder, name):
        self.doc["buffers"] = [{"uri": name + ".bin", "byteLength": len(self.bin)}]
        with open(os.path.join(folder, name + ".bin"), "wb") as out:
            out.write(self.bin)
        with open(os.path.join(folder, name + ".gltf"), "w") as out:
            json.dump(self.doc, out, indent=2)

    def write_glb(self, folder, name):
        self.doc["buffers"] = [{"byteLength": len(self.bin)}]
        text = json.dumps(self.doc).encode()
        text += b" " * (-len(text) % 4)
        data = bytes(self.bin) + b"\0" * (-len(self.bin) % 4)
        chunks = struct.pack("<I4s", len(text), b"JSON") + text + struct.pack("<I4s", len(data), b"BIN\0") + data
        with open(os.path.join(folder, name + ".glb"), "wb") as out:
            out.write(struct.pack("<4sII", b"glTF", 2, 12 + len(chunks)) + chunks)


BOX_CORNERS = [(x, y, z) for z in (0.0, 1.5) for y in (-0.5, 0.5) for x in (-0.5, 0.5)]
BOX_TRIANGLES = [0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2,
                 1, 3, 7, 1, 7, 5]


def primitives(folder):
    b = Builder()
    # The quad: position and normal interleaved, 24 bytes a vertex.
    quad = [(-1.0, -1.0, 0.0), (1.0, -1.0, 0.0), (1.0, 1.0, 0.0), (-1.0, 1.0, 0.0)]
    interleaved = b"".join(struct.pack("<6f", *p, 0.0, 0.0, 1.0) for p in quad)
    view = b.view(interleaved, stride=24)
    position = b.accessor(view, 5126, 4, "VEC3", bounds=([-1.0, -1.0, 0.0], [1.0, 1.0, 0.0]))
    normal = b.accessor(view, 5126, 4, "VEC3", offset=12)
    quad_indices = b.indices([0, 1, 2, 0, 2, 3], 5123)
    # Two triangles without indices, away from the quad.
    loose = b.floats([(2.0, 0.0, 0.0), (3.0, 0.0, 0.0), (2.0, 1.0, 0.0),
                      (2.0, 0.0, 1.0), (3.0, 0.0, 1.0), (2.0, 1.0, 2.0)], "VEC3")
    box = b.floats(BOX_CORNERS, "VEC3")
    box_indices = b.indices(BOX_TRIANGLES, 5125)
    stone = b.material("stone", [0.5, 0.5, 0.5, 1.0])
    moss = b.material("moss", [0.1, 0.6, 0.2, 1.0])
    b.doc["meshes"].append({"name": "tile", "primitives": [
        {"attributes": {"POSITION": position, "NORMAL": normal}, "indices": quad_indices, "material": stone},
        {"attributes": {"POSITION": loose}, "material": moss},
        {"attributes": {"POSITION": box}, "indices": box_indices}]})
    # A second mesh: a fan of 8-bit indices.
    fan = b.floats([(0.0, 0.0, -1.0)] + [(math.cos(a / 3.0), math.sin(a / 3.0), -1.0) for a in range(6)], "VEC3")
    fan_indices = b.indices([0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6], 5121)
    b.doc["meshes"].append({"name": "fan", "primitives": [
        {"attributes": {"POSITION": fan}, "indices": fan_indices, "material": moss}]})
    holder = b.node({"name": "holder", "children": []}, root=True)
    for name, x, mesh in (("tileA", 0.0, 0), ("tileB", 5.0, 0), ("fan", -5.0, 1)):
        child = b.node({"name": name, "mesh": mesh, "translation": [x, 0.0, 0.0]})
        b.doc["nodes"][holder]["children"].append(child)
    b.write_gltf(folder, "primitives")


def rigged(folder):
    b = Builder()
    # A strip of 4 rows of 2 vertices along y, each row on one joint.
    rows = [(x, y, 0.0) for y in (0.0, 1.0, 2.0, 3.0) for x in (-0.5, 0.5)]
    position = b.floats(rows, "VEC3")
    joints = b.accessor(b.view(bytes(sum(([min(i // 2, 2), 0, 0, 0] for i in range(8)), []))), 5121, 8, "VEC4")
    weights = b.floats([(1.0, 0.0, 0.0, 0.0)] * 8, "VEC4")
    strip = b.indices([0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4, 4, 5, 7, 4, 7, 6], 5123)
    wide = b.floats([(p[0] * 2.0, 0.0, 0.0) for p in rows], "VEC3")
    tall = b.floats([(0.0, 0.0, p[1] * 0.5) for p in rows], "VEC3")
    skin_material = b.material("skin", [0.9, 0.7, 0.6, 1.0])
    b.doc["meshes"].append({"name": "body", "weights": [0.0, 0.0], "primitives": [
        {"attributes": {"POSITION": position, "JOINTS_0": joints, "WEIGHTS_0": weights}, "indices": strip,
         "material": skin_material, "targets": [{"POSITION": wide}, {"POSITION": tall}]}]})
    # A hat of two primitives, each with a morph target of its own.
    box = b.floats(BOX_CORNERS, "VEC3")
    box_indices = b.indices(BOX_TRIANGLES, 5125)
    lift = b.floats([(0.0, 0.0, 0.5)] * 8, "VEC3")
    brim = b.floats([(-1.0, -1.0, 0.0), (1.0, -1.0, 0.0), (0.0, 1.0, 0.0)], "VEC3")
    flare = b.floats([(-0.5, -0.5, 0.0), (0.5, -0.5, 0.0), (0.0, 0.5, 0.0)], "VEC3")
    felt = b.material("felt", [0.2, 0.2, 0.2, 1.0])
    b.doc["meshes"].append({"name": "hat", "primitives": [
        {"attributes": {"POSITION": box}, "indices": box_indices, "material": felt,
         "targets": [{"POSITION": lift}]},
        {"attributes": {"POSITION": brim}, "material": skin_material, "targets": [{"POSITION": flare}]}]})

    root = b.node({"name": "figure", "children": []}, root=True)
    body = b.node({"name": "body", "mesh": 0, "skin": 0})
    hips = b.node({"name": "hips", "children": []})
    spine = b.node({"name": "spine", "translation": [0.0, 1.0, 0.0], "children": []})
    head = b.node({"name": "head", "translation": [0.0, 1.0, 0.0], "children": []})
    hat = b.node({"name": "hat", "mesh": 1, "translation": [0.0, 1.0, 0.0]})
    b.doc["nodes"][root]["children"] += [body, hips]
    b.doc["nodes"][hips]["children"].append(spine)
    b.doc["nodes"][spine]["children"].append(head)
    b.doc["nodes"][head]["children"].append(hat)
    binds = []
    for y in (0.0, -1.0, -2.0):
        binds.append((1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, y, 0.0, 1.0))
    b.doc["skins"] = [{"joints": [hips, spine, head], "skeleton": hips,
                       "inverseBindMatrices": b.floats(binds, "MAT4")}]

    times = b.floats([(0.0,), (0.5,), (1.0,)], "SCALAR")
    moves = b.floats([(0.0, 1.0, 0.0), (0.3, 1.0, 0.0), (0.0, 1.0, 0.0)], "VEC3")
    half = math.sqrt(0.5)
    turns = b.floats([(0.0, 0.0, 0.0, 1.0), (0.0, 0.0, half, half), (0.0, 0.0, 0.0, 1.0)], "VEC4")
    grows = b.floats([(1.0, 1.0, 1.0), (1.5, 1.5, 1.5), (1.0, 1.0, 1.0)], "VEC3")
    blends = b.floats([(0.0,), (1.0,), (0.0,), (1.0,), (0.0,), (0.0,)], "SCALAR")
    samplers = [{"input": times, "output": out} for out in (moves, turns, grows, blends)]
    channels = [{"sampler": 0, "target": {"node": spine, "path": "translation"}},
                {"sampler": 1, "target": {"node": spine, "path": "rotation"}},
                {"sampler": 2, "target": {"node": head, "path": "scale"}},
                {"sampler": 3, "target": {"node": body, "path": "weights"}}]
    b.doc["animations"] = [{"name": "wave", "samplers": samplers, "channels": channels}]
    b.write_glb(folder, "rigged")


def sparse(folder):
    b = Builder()
    grid = [(float(x), float(y), 0.0) for y in range(3) for x in range(3)]
    base = b.floats(grid, "VEC3")
    # Vertices 1, 4 and 7 are raised to z = 1, 2 and 3 by a sparse block.
    raised = b.view(struct.pack("<3H", 1, 4, 7))
    values = b.view(struct.pack("<9f", 1.0, 0.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2.0, 3.0))
    position = b.accessor(b.doc["accessors"][base]["bufferView"], 5126, 9, "VEC3",
                          bounds=([0.0, 0.0, 0.0], [2.0, 2.0, 3.0]),
                          sparse={"count": 3, "indices": {"bufferView": raised, "componentType": 5123},
                                  "values": {"bufferView": values}})
    # A morph target of zeros but for vertex 4, with no buffer view at all.
    only = b.view(struct.pack("<B", 4))
    delta = b.view(struct.pack("<3f", 0.0, 0.0, 5.0))
    target = b.accessor(None, 5126, 9, "VEC3", bounds=([0.0, 0.0, 0.0], [0.0, 0.0, 5.0]),
                        sparse={"count": 1, "indices": {"bufferView": only, "componentType": 5121},
                                "values": {"bufferView": delta}})
    cells = []
    for y in range(2):
        for x in range(2):
            a = y * 3 + x
            cells += [a, a + 1, a + 4, a, a + 4, a + 3]
    b.doc["meshes"].append({"name": "grid", "primitives": [
        {"attributes": {"POSITION": position}, "indices": b.indices(cells, 5123),
         "targets": [{"POSITION": target}]}]})
    b.node({"name": "grid", "mesh": 0}, root=True)
    b.write_gltf(folder, "sparse")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    primitives(folder)
    rigged(folder)
    sparse(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
