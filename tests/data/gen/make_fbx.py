#!/usr/bin/python3
"""Writes the text FBX fixtures of the model tests into the folder given:
the game's card and shelves models as tools/fbxgen.py writes them
("card.fbx", "shelves.fbx"), and "rich.fbx": a box with a camera, a light,
a skin of five limbs and an animation, through the writer's fixture
document. Usage: make_fbx.py OUTPUT_FOLDER
"""
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools"))
import fbxgen  # noqa: E402


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_fbx.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    fbxgen.write(os.path.join(folder, "card.fbx"), fbxgen.card_document().text())
    fbxgen.write(os.path.join(folder, "shelves.fbx"), fbxgen.shelves_document().text())
    fbxgen.write(os.path.join(folder, "rich.fbx"), rich_document().text())


def rich_document():
    document = fbxgen.FixtureDocument()
    mesh = fbxgen.Mesh()
    mesh.add_box((-1.0, -1.0, -1.0), (1.0, 1.0, 1.0))
    body = document.add_model("Body", "Mesh")
    geometry = document.add_geometry(mesh, body)
    limbs = [("Limb%d" % i, [i, i + 8], [0.5, 0.25]) for i in range(5)]
    document.add_skin(geometry, limbs)
    document.add_camera("Eye")
    document.add_light("Sun", colour=(1.0, 0.5, 0.0))
    document.add_animation("Walk", body, [0.0, 0.5, 1.0], [0.0, 2.0, 0.0])
    return document


if __name__ == "__main__":
    main()
