#!/usr/bin/python3
"""Writes tests/data/fbx/malformed/: the broken forms of tools/fbxgen.py
applied to a small good model (see fbxgen.broken_forms). Every file must be
loaded in part or refused with a log line, never crash or hang a reader."""

import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "..", "tools"))
import fbxgen  # noqa: E402


def good_model():
    document = fbxgen.FixtureDocument()
    mesh = fbxgen.Mesh()
    mesh.add_quad([(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 0.0)], (0.0, 0.0, 1.0))
    cube = document.add_model("Plane", "Mesh")
    document.add_geometry(mesh, cube)
    document.add_animation("Move", cube, [0.0, 1.0], [0.0, 1.0])
    return document.text()


def main():
    folder = os.path.join(here, "malformed")
    os.makedirs(folder, exist_ok=True)
    for name, text in fbxgen.broken_forms(good_model()).items():
        fbxgen.write(os.path.join(folder, name + ".fbx"), text)


if __name__ == "__main__":
    main()
