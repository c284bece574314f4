#!/usr/bin/python3
"""Writes the seeds of the "gltf" and "glb" fuzz targets: one triangle with
normals, a material, a node hierarchy and a translation animation, as a
".gltf" with its buffer inline (a data URI) and as a ".glb" with the buffer
in its binary chunk. Usage: make_model_seeds.py CORPUS_FOLDER
"""
import base64
import json
import struct
import sys
from pathlib import Path


def document(buffer_entry, data_length):
    return {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "root", "children": [1]}, {"name": "tri", "mesh": 0, "translation": [1, 0, 0]}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2, "material": 0}]}],
        "materials": [{"name": "red", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
            {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"},
            {"bufferView": 3, "componentType": 5126, "count": 2, "type": "SCALAR"},
            {"bufferView": 4, "componentType": 5126, "count": 2, "type": "VEC3"},
        ],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": 36},
            {"buffer": 0, "byteOffset": 36, "byteLength": 36},
            {"buffer": 0, "byteOffset": 72, "byteLength": 6},
            {"buffer": 0, "byteOffset": 80, "byteLength": 8},
            {"buffer": 0, "byteOffset": 88, "byteLength": 24},
        ],
        "animations": [{"channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}}],
                        "samplers": [{"input": 3, "output": 4}]}],
        "buffers": [dict(buffer_entry, byteLength=data_length)],
    }


def main(corpus):
    data = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0)
    data += struct.pack("<9f", 0, 0, 1, 0, 0, 1, 0, 0, 1)
    data += struct.pack("<3H", 0, 1, 2) + b"\0\0"
    data += struct.pack("<2f", 0, 1)
    data += struct.pack("<6f", 0, 0, 0, 1, 1, 1)
    uri = "data:application/octet-stream;base64," + base64.b64encode(data).decode()
    (Path(corpus) / "gltf").mkdir(parents=True, exist_ok=True)
    (Path(corpus) / "gltf" / "triangle.gltf").write_text(json.dumps(document({"uri": uri}, len(data))))
    text = json.dumps(document({}, len(data))).encode()
    text += b" " * (-len(text) % 4)
    body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(data), 0x004E4942) + data
    (Path(corpus) / "glb").mkdir(parents=True, exist_ok=True)
    (Path(corpus) / "glb" / "triangle.glb").write_bytes(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)


if __name__ == "__main__":
    main(sys.argv[1])
