#!/usr/bin/python3
"""Writes the text FBX fixtures of the retained-layer FBX reader's tests into
the folder given, through tools/fbxgen.py.

Every fixture is one model: a skinned, animated cube with a material, a
texture, a camera and a light, varied by file: the application in the
header, the GlobalSettings keys, carriage returns, comments and blank lines,
and a file of many nodes (more records than the reader's pools hold)."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import fbxgen  # noqa: E402


def model(application="quorl fbxgen", settings=None, omit_settings=False, nulls=0):
    document = fbxgen.FixtureDocument(application, settings, omit_settings)
    mesh = fbxgen.Mesh()
    mesh.add_box((-1.0, -1.0, -1.0), (1.0, 1.0, 1.0))
    cube = document.add_model("Cube", "Mesh")
    geometry = document.add_geometry(mesh, cube)
    document.add_skin(geometry, [("Hip", [0, 1, 2, 3], [1.0, 0.5, 0.5, 1.0]), ("Knee", [4, 5], [0.25, 0.75])])
    material = document.add_material("wood", (0.6, 0.4, 0.2))
    document.connect(document.add_texture("Wood", "textures/wood.png"), material, "DiffuseColor")
    document.connect(material, cube)
    document.add_animation("Walk", cube, [0.0, 0.5, 1.0], [0.0, 2.5, 5.0])
    document.add_camera("Camera01")
    document.add_light("Sun", 1)
    for index in range(nulls):
        document.add_null("Locator%05d" % index)
    return document


def fixtures():
    base = model(application="3ds Max")
    settings = {"UpAxis": 1, "UpAxisSign": 1, "OriginalUnitScaleFactor": 2.54, "UnitScaleFactor": 0.5,
                "TimeMode": 6, "TimeProtocol": 2, "CustomFrameRate": 24, "DefaultCamera": "Camera01"}
    return {
        "full.fbx": base.text(),
        "full_crlf.fbx": base.text(line_end="\r\n"),
        "full_commented.fbx": base.text(comments=True, blank_lines=True),
        "maya.fbx": model(application="Maya").text(),
        "other_application.fbx": model(application="Blender (stable FBX IO)").text(),
        "settings.fbx": model(settings=settings).text(),
        "z_down.fbx": model(settings={"UpAxis": 2, "UpAxisSign": -1}).text(),
        "no_settings.fbx": model(omit_settings=True).text(),
        "no_unit_scale.fbx": model(settings={"UnitScaleFactor": None}).text(),
        "bad_up_axis.fbx": model(settings={"UpAxis": 5}).text(),
        "many_nodes.fbx": model(nulls=2500).text(),
    }


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, text in fixtures().items():
        fbxgen.write(os.path.join(folder, name), text)


if __name__ == "__main__":
    main()
