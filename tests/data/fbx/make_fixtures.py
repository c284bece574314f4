#!/usr/bin/python3
"""Writes the text FBX fixtures of the retained-layer FBX reader's tests into
the folder given, through tools/fbxgen.py.

Every fixture is one model: a skinned, animated cube with a material, a
texture, a camera and a light, varied by file: the application in the
header, the GlobalSettings keys, carriage returns, comments and blank lines,
and a file of many nodes (more records than the reader's pools hold).

The objects_*.fbx files hold the corner cases of the objects pass, one
document per way a pass ends. The pictures their textures name are written
to the graphics folder above the given folder (where the reader loads them
from), and one outside the resources, next to the graphics folder."""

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


P = fbxgen.property_line


def objects_document(outside_file):
    """Everything the objects pass reads that loads whole: models found and
    made, meshes with a later quad, shared normals, unmapped and repeated
    faces, materials, textures by drive path and from outside, cameras,
    lights, attributes and objects of unknown kinds."""
    document = fbxgen.ObjectsDocument()
    document.add_model("Kept", "Mesh", translation=(5.0, 6.0, 7.0))
    document.add_model("Fresh", "Mesh", translation=(1.0, 2.0, 3.0), properties=[
        P("InheritType", 0, "enum"), P("GeometricTranslation", (0.5, 0.0, 0.0), "Vector3D"),
        P("PreRotation", (-90.0, 0.0, 0.0), "Vector3D"), P("Visibility", 0, "Visibility"),
        P("Visibility Inheritance", 0, "Visibility Inheritance"), P("UserValue", "Hola", "KString", "A+U"),
        P("UserMask", "7", "KString", "A+U"), P("font", "serif", "KString", "A+U"),
        P("align", "1,2", "KString", "A+U")])
    later = document.add_model("Later", "Mesh")
    # A triangle, then a hexagon read three at a time: (1, 2, ~3) names no
    # vertex and goes, (2, 3, 4) stays. Every corner takes the one normal.
    document.add_raw_geometry(later, [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 0],
                              [0, 1, -3, 1, 2, 3, 2, 3, -5], normals=[0, 0, 1], normal_mapping="AllSame")
    holes = document.add_model("Holes", "Mesh")
    document.add_raw_geometry(holes, [0, 0, 0, 1, 0, 0, 1, 1, 0], [0, 1, -3, 0, 1, -3, 0, 1, -3],
                              uvs=[0, 0, 1, 0, 1, 1], uv_indices=[0, 1, 2, -1, 1, 2, 0, -1, 2])
    twice = document.add_model("Twice", "Mesh")
    document.add_raw_geometry(twice, [0, 0, 0, 1, 0, 0, 1, 1, 0], [0, 1, -3])
    document.add_raw_geometry(0, [0, 0, 0], subtype="Line")
    document.add_object("Gadget", ['\tGadget: %d, "Gadget::Thing", "Widget" {' % document.new_id(), '\t}'])
    # The same ids again: the nodes made for them go.
    document.add_object("Model", ['\tModel: %d, "Model::LaterAgain", "Mesh" {' % later, '\t}'])
    base = document.add_model("Base", "Root", translation=(4.0, 0.0, 0.0))
    document.add_object("Model", ['\tModel: %d, "Model::BaseAgain", "Root" {' % base, '\t\tProperties70:  {',
                                  P("Lcl Translation", (9.0, 0.0, 0.0), "Lcl Translation"), '\t\t}', '\t}'])

    document.add_material_with("plain", [P("DiffuseColor", (0.2, 0.4, 0.6), "Color")])
    document.add_material_with("glow", [P("Emissive", (0.0, 1.0, 0.0), "Vector3D"),
                                        P("EmissiveColor", (1.0, 0.0, 0.0), "Color"),
                                        P("DiffuseFactor", 0.25), P("Opacity", 0.5),
                                        P("SpecularFactor", 0.75), P("ShininessExponent", 8)])
    document.add_material_with("shared", [P("DiffuseColor", (0.9, 0.9, 0.9), "Color")])
    document.add_texture_named("Brick", "C:\\art\\maps\\brick.png")
    document.add_texture_named("Outside", outside_file)
    document.add_texture_named("Nothing")
    faces = [P("3dsMax|parameters|bitmapName|bitmapName[%d]" % k, "C:\\sky\\cube_%d.png" % k, "KString")
             for k in range(6)]
    document.add_texture_named("Sky", "", faces)
    document.add_texture_named("NoSky", "", [P("3dsMax|parameters|bitmapName|bitmapName[0]", "", "KString")])

    document.add_model("Cam", "Camera")
    document.add_attribute("NodeAttribute::Cam", "Camera", "Camera", [
        P("Position", (1.0, 2.0, 3.0), "Vector"), P("FieldOfView", 60, "FieldOfView"),
        P("InterestPosition", (0.0, 0.0, -1.0), "Vector"), P("FocalLength", 35), P("Up", (0.0, 0.0, 1.0), "Vector"),
        P("AspectWidth", 640), P("AspectHeight", 480)])
    document.add_model("Lamp", "Light")
    document.add_attribute("NodeAttribute::Lamp", "Light", "Light", [
        P("Color", (1.0, 0.5, 0.25), "Color"), P("3dsMax|ParamBlock_0|Multiplier", 2.5), P("DecayType", 2, "enum"),
        P("LightType", 0, "enum")])
    document.add_attribute("NodeAttribute::Gizmo", "Gizmo", "Gizmo")
    document.add_attribute("Null", "Null", "Null")
    document.add_model("Bone", "LimbNode")
    return document


def max_lights_document(unit_scale):
    """Lights of a 3ds Max document: decay kinds, a directional light with
    its target distance and a spot light."""
    document = fbxgen.ObjectsDocument("3ds Max", settings={"UnitScaleFactor": unit_scale,
                                                           "OriginalUnitScaleFactor": 2.0})
    lights = [("Decay2", [P("DecayType", 2, "enum"), P("Intensity", 80), P("LightType", 0, "enum")]),
              ("Decay0", [P("DecayType", 0, "enum"), P("LightType", 0, "enum")]),
              ("Sun", [P("LightType", 1, "enum"), P("3dsMax|ParamBlock_0|Target Distance", 50)]),
              ("Spot", [P("LightType", 2, "enum"), P("InnerAngle", 20), P("OuterAngle", 40)])]
    for name, properties in lights:
        document.add_model(name, "Light")
        document.add_attribute("NodeAttribute::" + name, "Light", "Light", properties)
    return document


def malformed_document():
    """Meshes whose indices name points their lists do not hold: vertex
    indices past the list and below it, normals by vertex with too few
    normals, UV indices past the UVs and a UVIndex shorter than the polygon
    list, and a long polygon list with every seventh triangle broken."""
    document = fbxgen.ObjectsDocument()
    triangle = [0, 0, 0, 1, 0, 0, 1, 1, 0]
    meshes = [
        ("PastVertices", dict(indices=[0, 1, -3, 0, 1, -9, 5, 0, -2, -7, 1, -3, 0, 1, 2**40])),
        ("FewNormals", dict(indices=[0, 1, -2, 0, 1, -3], normals=[0, 0, 1, 0, 0, 1], normal_mapping="ByVertice")),
        ("PastUVs", dict(indices=[0, 1, -3, 0, 1, -3, 0, 1, -3], uvs=[0, 0, 1, 0, 1, 1],
                         uv_indices=[0, 1, 2, 0, 99, 2, 0])),
        ("ByVertexUVs", dict(indices=[0, 1, -3, 0, 4, -3], uvs=[0, 0, 1, 0, 1, 1], uv_mapping="ByVertice",
                             uv_reference="Direct")),
    ]
    for name, arrays in meshes:
        document.add_raw_geometry(document.add_model(name, "Mesh"), triangle, **arrays)
    long_list = []
    for index in range(10000):
        long_list += [0, 1, -3] if index % 7 else [0, 3, -3]
    document.add_raw_geometry(document.add_model("Long", "Mesh"), triangle, long_list)
    return document


def ending_documents():
    """One document per way the objects pass ends early."""
    nurbs = fbxgen.ObjectsDocument()
    nurbs.add_raw_geometry(0, [0, 0, 0], subtype="NurbsSurface")
    nurbs.add_model("After", "Null")
    first_quad = fbxgen.ObjectsDocument()
    first_quad.add_raw_geometry(first_quad.add_model("Quad", "Mesh"), [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0],
                                [0, 1, 2, -4])
    no_vertices = fbxgen.ObjectsDocument()
    no_vertices.add_raw_geometry(no_vertices.add_model("Empty", "Mesh"), None, [0, 1, -3])
    no_uv_indices = fbxgen.ObjectsDocument()
    no_uv_indices.add_raw_geometry(no_uv_indices.add_model("Bare", "Mesh"), [0, 0, 0, 1, 0, 0, 1, 1, 0], [0, 1, -3],
                                   uvs=[0, 0, 1, 0, 1, 1])
    negative = fbxgen.ObjectsDocument()
    negative.add_raw_geometry(negative.add_model("Negative", "Mesh"), [0, 0, 0, 1, 0, 0, 1, 1, 0], [0, 1, -3],
                              counts={"Vertices": -9})
    missing_texture = fbxgen.ObjectsDocument()
    missing_texture.add_null("Holder")
    missing_texture.add_texture_named("Gone", "D:\\nowhere\\gone.png")
    return {
        "objects_nurbs.fbx": nurbs.text(),
        "objects_first_quad.fbx": first_quad.text(),
        "objects_no_vertices.fbx": no_vertices.text(),
        "objects_no_uv_indices.fbx": no_uv_indices.text(),
        "objects_negative_count.fbx": negative.text(),
        "objects_missing_texture.fbx": missing_texture.text(),
    }


def deformer_document(default_camera="Cam1"):
    """Skins, clusters, a bind pose, blend shapes and animation records, each
    object standing alone (no connections): a skeleton attribute with a
    size, clusters whose weights hold a zero or do not match their indices,
    a pose of three entries (a limb, a locator and a mesh), a shape whose
    normals run short, a stack without start and stop, curve nodes of known,
    unknown and too short labels, and curves with mismatched key lists."""
    document = fbxgen.ObjectsDocument(settings={"DefaultCamera": default_camera,
                                                "OriginalUnitScaleFactor": 2.0, "UnitScaleFactor": 0.5})
    hip = document.add_model("Hip", "LimbNode")
    spot = document.add_null("Spot")
    body = document.add_model("Body", "Mesh")
    document.add_attribute("NodeAttribute::Hip", "LimbNode", "Skeleton", [P("Size", 2.5)])
    document.add_deformer("Deformer::Body", "Skin")
    link = [2] + [0] * 14 + [1]
    document.add_cluster("Paired", [4, 5, 6], [0.5, 0, 0.5], list(range(1, 17)), link)
    document.add_cluster("FewWeights", [1, 2, 3], [0.25, 0.75])
    document.add_cluster("ManyWeights", [7], [0.1, 0.2, 0.3])
    document.add_pose([(node, [first] + [0] * 15) for node, first in ((hip, 1), (spot, 2), (body, 3))])

    document.add_deformer("Deformer::Smile", "BlendShape")
    document.add_deformer("SubDeformer::Grin", "BlendShapeChannel")
    document.add_shape("Grin", [3, 9], [1, 2, 3, 4, 5, 6], [0, 0, 1])

    document.add_stack("Idle")
    document.add_layer("Base")
    document.add_curve_node("AnimCurveNode::Visibility", [P("d|Visibility", 0, "Visibility")])
    document.add_curve_node("AnimCurveNode::S", [P("d|X", 4), P("d|Visibility", 0.25)])
    document.add_curve_node("AnimCurveNode::lockInfluenceWeights", [P("d|X", 0)])
    document.add_curve_node("ABC")
    # 0.5, -1.0 (written signed and unsigned) and 3.25 as bit patterns.
    document.add_curve("Bits", [0, 46186158000], [1.5, 2.5], data=[1056964608, -1082130432, 3212836864, 1078984704])
    document.add_curve("Uneven", [0, 1, 2], [1.0, 2.0])
    return document


def deformer_documents():
    no_vertices = fbxgen.ObjectsDocument()
    no_vertices.add_null("Holder")
    no_vertices.add_shape("Flat", indexes=[0])
    negative = fbxgen.ObjectsDocument()
    negative.add_cluster("Broken", [0, 1], [0.5, 0.5], counts={"Indexes": -2})
    # Records are made, then the pass fails: the failed load deletes them.
    late_failure = deformer_document()
    late_failure.add_shape("Late")
    return {
        "deformers.fbx": deformer_document().text(),
        "deformers_no_camera.fbx": deformer_document("Nobody").text(),
        "deformers_late_failure.fbx": late_failure.text(),
        "shape_no_vertices.fbx": no_vertices.text(),
        "cluster_negative_count.fbx": negative.text(),
    }

def character_documents():
    """The whole character of fbxgen and its variants, one per corner of the
    connection passes."""
    documents = {"character.fbx": fbxgen.character_document()[0].text()}

    shared, ids = fbxgen.character_document()
    twin = shared.add_model("Twin", "Mesh", ids["character"])
    shared.connect(ids["geometry"], twin)
    documents["character_shared.fbx"] = shared.text()

    bump, ids = fbxgen.character_document()
    ids["bump"] = bump.add_texture("Bumpy", "textures/wood.png")
    bump.connect(ids["bump"], ids["material"], "Bump")
    documents["character_bump.fbx"] = bump.text()

    # A curve on no known channel, and a curve node on the light's attribute.
    extra, ids = fbxgen.character_document()
    node = extra.add_curve_node("AnimCurveNode::Color", ['\t\t\tP: "d|R", "Number", "", "A",1'])
    extra.connect(node, ids["stack"] + 1)
    extra.connect(node, ids["light"] + 1, "Color")
    red = extra.add_curve("Red", [0, 46186158000], [1.0, 0.0])
    extra.connect(red, node, "d|R")
    odd = extra.add_curve("Odd", [0, 46186158000], [1.0, 0.0])
    extra.connect(odd, node, "d|W")
    extra.connect(red, node, "d|W")  # refused, but the node keeps the red curve
    # A curve node on a texture: refused, and taken out of its layer first.
    stray = extra.add_curve_node("AnimCurveNode::T", [])
    extra.connect(stray, ids["stack"] + 1)
    extra.connect(stray, ids["diffuse"], "Lcl Translation")
    documents["character_curves.fbx"] = extra.text()

    # A Root model: a Null under it stays where it is, a limb under it is linked.
    rooted, ids = fbxgen.character_document()
    root = rooted.add_model("Skeleton", "Root")
    rooted.add_null("Loose", root)
    rooted.add_model("Bone", "LimbNode", root)
    rooted.connect(ids["character"], 0)  # a second link to the scene root
    documents["character_root.fbx"] = rooted.text()

    broken, ids = fbxgen.character_document()
    broken.connect(ids["skin"], 424242)
    documents["character_bad_skin.fbx"] = broken.text()
    return documents


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    graphics = os.path.dirname(os.path.abspath(folder))
    outside = os.path.join(os.path.dirname(graphics), "outside", "secret.png")
    for name, text in fixtures().items():
        fbxgen.write(os.path.join(folder, name), text)
    objects = {
        "objects.fbx": objects_document(outside).text(),
        "objects_max.fbx": max_lights_document(1.0).text(),
        "objects_max_zero_scale.fbx": max_lights_document(0.0).text(),
        "objects_malformed.fbx": malformed_document().text(),
    }
    objects.update(ending_documents())
    objects.update(deformer_documents())
    objects.update(character_documents())
    for name, text in objects.items():
        fbxgen.write(os.path.join(folder, name), text)
    for path in (os.path.join(graphics, "wood.png"), os.path.join(graphics, "brick.png"), outside):
        fbxgen.write(path, fbxgen.png(2, 2, (200, 120, 40)))
    # The faces of the six-sided texture, told apart by their widths.
    for k in range(6):
        fbxgen.write(os.path.join(graphics, "cube_%d.png" % k), fbxgen.png(k + 1, 1, (10 * k, 0, 0)))


if __name__ == "__main__":
    main()
