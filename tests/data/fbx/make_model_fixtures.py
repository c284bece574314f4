#!/usr/bin/python3
"""Writes the text FBX fixtures of the model reader's tests through
tools/fbxgen.py: "cube.fbx", a cube of 8 control points and 12 triangles on
one mesh model under a null, with a material and its texture (a video
naming "wood.png" in another folder); "card.fbx", the game's card
model; "character.fbx", a floor-sized quad skinned to a chain of two limbs
with a bind pose, whose second limb slides along x for one second;
"twins.fbx", six box meshes of which four are named "Cube" and two have
no name, each with a box of its own size at its own place. Run from
anywhere; the files land next to this script."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
import fbxgen  # noqa: E402


def cube_document():
    mesh = fbxgen.Mesh()
    mesh.vertices = [(x, y, z) for z in (-1.0, 1.0) for y in (-1.0, 1.0) for x in (-1.0, 1.0)]
    faces = [((0, 2, 3, 1), (0.0, 0.0, -1.0)), ((4, 5, 7, 6), (0.0, 0.0, 1.0)), ((0, 1, 5, 4), (0.0, -1.0, 0.0)),
             ((2, 6, 7, 3), (0.0, 1.0, 0.0)), ((0, 4, 6, 2), (-1.0, 0.0, 0.0)), ((1, 3, 7, 5), (1.0, 0.0, 0.0))]
    corner_uvs = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
    for quad, normal in faces:
        for triangle in ((0, 1, 2), (0, 2, 3)):
            mesh.triangles.append((tuple(quad[i] for i in triangle), 0))
            mesh.normals += [normal] * 3
            mesh.uvs += [corner_uvs[i] for i in triangle]
    document = fbxgen.FbxDocument()
    holder = document.add_null("Holder", translation=(1.0, 2.0, 3.0))
    model = document.add_mesh("Cube", mesh, parent=holder, scaling=(2.0, 2.0, 2.0))
    material = document.add_material("cube_paint", (0.25, 0.5, 0.75))
    document.connect(document.add_texture("Wood", "textures\\wood.png"), material, "DiffuseColor")
    document.connect(material, model)
    return document


def model_id(document, name):
    """The id of the Model object named "Model::" + name."""
    for lines in document.objects:
        if '"Model::%s"' % name in lines[0]:
            return int(lines[0].split()[1].rstrip(","))
    raise KeyError(name)


def character_document():
    mesh = fbxgen.Mesh()
    mesh.add_quad([(-200.0, 0.0, 200.0), (200.0, 0.0, 200.0), (200.0, 0.0, -200.0), (-200.0, 0.0, -200.0)],
                  (0.0, 1.0, 0.0))
    document = fbxgen.FixtureDocument()
    body = document.add_model("Body", "Mesh")
    geometry = document.add_geometry(mesh, body)
    material = document.add_material("Skin", (1.0, 0.0, 0.0))
    document.connect(material, body)
    # The second cluster drops one vertex through its zero weight.
    document.add_skin(geometry, [("Hips", [0, 1, 2, 3], [1.0, 1.0, 1.0, 1.0]),
                                 ("Spine", [0, 1, 2, 3], [1.0, 0.0, 1.0, 1.0])])
    document.add_animation("Walk", model_id(document, "Spine"), [0.0, 1.0], [0.0, 150.0], "T")
    return document


def twins_document():
    """Models are told apart by id, not by name: six boxes, four of one name
    and two unnamed; box k is k + 1 units high and stands at x = 10 k."""
    document = fbxgen.FbxDocument()
    for k, name in enumerate(["Cube", "Cube", "", "Cube", "", "Cube"]):
        mesh = fbxgen.Mesh()
        mesh.add_box((-1.0, -1.0, 0.0), (1.0, 1.0, float(k + 1)))
        document.add_mesh(name, mesh, translation=(10.0 * k, 0.0, 0.0))
    return document


def main():
    fbxgen.write(os.path.join(HERE, "cube.fbx"), cube_document().text())
    fbxgen.write(os.path.join(HERE, "card.fbx"), fbxgen.card_document().text())
    fbxgen.write(os.path.join(HERE, "character.fbx"), character_document().text())
    fbxgen.write(os.path.join(HERE, "twins.fbx"), twins_document().text())


if __name__ == "__main__":
    sys.exit(main())
