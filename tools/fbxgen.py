#!/usr/bin/python3
"""Writes text (ASCII) FBX 7.4 files with the standard library only.

Sections: numbers; the document (FbxDocument); mesh building (Mesh, boxes);
the game's models; main.

As a module it is the one place test fixtures and game models are written
from: build an FbxDocument, add nulls, meshes, materials and textures, connect
them, and take `text()`. The top-level blocks come in the order FBX 7 files
have them (header extension, GlobalSettings, Documents, References,
Definitions, Objects, Connections), because our readers find them by position.
Numbers are plain decimals (no exponent), arrays one line of comma-separated
values, indentation tabs, line ends bare line feeds.

As a program it writes the game's card and shelves models under
<out>/graphics/gloamwick/.
"""

import argparse
import os
import struct
import sys
import zlib

# --- numbers -------------------------------------------------------------------


def number(value):
    """A decimal without exponent (our readers take none): 1e-05 is written
    0.00001, 2.0 as 2, and float noise past ten decimals is dropped."""
    if isinstance(value, int):
        return str(value)
    text = "%.10f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def numbers(values):
    return ",".join(number(value) for value in values)


def quoted(text):
    return '"%s"' % text


# --- the document --------------------------------------------------------------

# Z-up with -Y in front, as the reader expects: it turns the whole file by
# -90 degrees about X so that file z becomes the entity layer's up.
AXIS_SETTINGS = [
    ("UpAxis", "int", "Integer", 2), ("UpAxisSign", "int", "Integer", 1),
    ("FrontAxis", "int", "Integer", 1), ("FrontAxisSign", "int", "Integer", -1),
    ("CoordAxis", "int", "Integer", 0), ("CoordAxisSign", "int", "Integer", 1),
    ("UnitScaleFactor", "double", "Number", 1.0),
]


class FbxDocument:
    """Objects and connections of one file, written out in FBX 7.4 text."""

    def __init__(self, application="quorl fbxgen"):
        self.application = application
        self.next_id = 1000000
        self.objects = []  # the lines of each object, in file order
        self.connections = []
        self.counts = {}

    def _new_id(self):
        self.next_id += 1
        return self.next_id

    def _add(self, kind, lines):
        self.objects.append(lines)
        self.counts[kind] = self.counts.get(kind, 0) + 1

    @staticmethod
    def _transform_lines(translation, rotation, scaling):
        return [
            '\t\tProperties70:  {',
            '\t\t\tP: "Lcl Translation", "Lcl Translation", "", "A",%s' % numbers(translation),
            '\t\t\tP: "Lcl Rotation", "Lcl Rotation", "", "A",%s' % numbers(rotation),
            '\t\t\tP: "Lcl Scaling", "Lcl Scaling", "", "A",%s' % numbers(scaling),
            '\t\t}',
        ]

    def add_model(self, name, kind, parent=0, translation=(0.0, 0.0, 0.0), rotation=(0.0, 0.0, 0.0),
                  scaling=(1.0, 1.0, 1.0), properties=()):
        """A Model ("Null" or "Mesh") named "Model::" + name under the parent
        model id (0 is the file's root); `properties` are further "P:" lines
        of its Properties70 block (see `property_line`); returns its id."""
        model_id = self._new_id()
        lines = ['\tModel: %d, "Model::%s", "%s" {' % (model_id, name, kind), '\t\tVersion: 232']
        lines += self._transform_lines(translation, rotation, scaling)
        if properties:
            lines[-1:-1] = list(properties)
        lines += ['\t\tShading: T', '\t\tCulling: "CullingOff"', '\t}']
        self._add("Model", lines)
        self.connect(model_id, parent)
        if kind == "Null":
            attribute_id = self._new_id()
            self._add("NodeAttribute", ['\tNodeAttribute: %d, "NodeAttribute::", "Null" {' % attribute_id,
                                        '\t\tTypeFlags: "Null"', '\t}'])
            self.connect(attribute_id, model_id)
        return model_id

    def add_null(self, name, parent=0, **transform):
        return self.add_model(name, "Null", parent, **transform)

    def add_mesh(self, name, mesh, parent=0, **transform):
        """A Mesh model carrying the geometry of `mesh`; returns the model id."""
        model_id = self.add_model(name, "Mesh", parent, **transform)
        geometry_id = self._new_id()
        self._add("Geometry", mesh.lines(geometry_id))
        self.connect(geometry_id, model_id)
        return model_id

    def add_material(self, name, diffuse=(0.8, 0.8, 0.8)):
        material_id = self._new_id()
        self._add("Material", [
            '\tMaterial: %d, "Material::%s", "" {' % (material_id, name), '\t\tVersion: 102',
            '\t\tShadingModel: "phong"', '\t\tMultiLayer: 0', '\t\tProperties70:  {',
            '\t\t\tP: "DiffuseColor", "Color", "", "A",%s' % numbers(diffuse),
            '\t\t\tP: "AmbientColor", "Color", "", "A",0,0,0', '\t\t}', '\t}'])
        return material_id

    def add_texture(self, name, relative_file):
        """A Texture fed by a Video clip that names an image file; returns the
        texture id, to be connected to a material's "DiffuseColor"."""
        video_id, texture_id = self._new_id(), self._new_id()
        self._add("Video", [
            '\tVideo: %d, "Video::%s", "Clip" {' % (video_id, name), '\t\tType: "Clip"', '\t\tProperties70:  {',
            '\t\t\tP: "Path", "KString", "XRefUrl", "", %s' % quoted(relative_file), '\t\t}',
            '\t\tUseMipMap: 0', '\t\tFilename: %s' % quoted(relative_file),
            '\t\tRelativeFilename: %s' % quoted(relative_file), '\t}'])
        self._add("Texture", [
            '\tTexture: %d, "Texture::%s", "" {' % (texture_id, name), '\t\tType: "TextureVideoClip"',
            '\t\tVersion: 202', '\t\tTextureName: "Texture::%s"' % name, '\t\tMedia: "Video::%s"' % name,
            '\t\tFileName: %s' % quoted(relative_file), '\t\tRelativeFilename: %s' % quoted(relative_file), '\t}'])
        self.connect(video_id, texture_id)
        return texture_id

    def connect(self, child, parent, property_name=None):
        if property_name is None:
            self.connections.append('\tC: "OO",%d,%d' % (child, parent))
        else:
            self.connections.append('\tC: "OP",%d,%d, "%s"' % (child, parent, property_name))

    def text(self):
        lines = ['; FBX 7.4.0 project file', '; Written by tools/fbxgen.py', '']
        lines += [
            'FBXHeaderExtension:  {', '\tFBXHeaderVersion: 1003', '\tFBXVersion: 7400',
            '\tCreator: %s' % quoted(self.application),
            '\tSceneInfo: "SceneInfo::GlobalInfo", "UserData" {', '\t\tType: "UserData"', '\t\tVersion: 100',
            '\t\tProperties70:  {',
            '\t\t\tP: "Original|ApplicationName", "KString", "", "", %s' % quoted(self.application),
            '\t\t\tP: "LastSaved|ApplicationName", "KString", "", "", %s' % quoted(self.application),
            '\t\t}', '\t}', '}',
            'GlobalSettings:  {', '\tVersion: 1000', '\tProperties70:  {']
        for name, kind, label, value in AXIS_SETTINGS:
            lines.append('\t\tP: "%s", "%s", "%s", "",%s' % (name, kind, label, number(value)))
        lines += ['\t\tP: "DefaultCamera", "KString", "", "", "Producer Perspective"', '\t}', '}']
        lines += ['Documents:  {', '\tCount: 1', '\tDocument: 1000000, "", "Scene" {', '\t\tRootNode: 0', '\t}', '}']
        lines += ['References:  {', '}']
        lines += ['Definitions:  {', '\tVersion: 100', '\tCount: %d' % (1 + sum(self.counts.values())),
                  '\tObjectType: "GlobalSettings" {', '\t\tCount: 1', '\t}']
        for kind in sorted(self.counts):
            lines += ['\tObjectType: "%s" {' % kind, '\t\tCount: %d' % self.counts[kind], '\t}']
        lines += ['}', 'Objects:  {']
        for object_lines in self.objects:
            lines += object_lines
        lines += ['}', 'Connections:  {'] + self.connections + ['}', '']
        return "\n".join(lines)


# --- mesh building -------------------------------------------------------------


class Mesh:
    """Triangles with a normal, a UV and a material number per corner."""

    def __init__(self):
        self.vertices = []
        self.triangles = []  # ((i, j, k), material)
        self.normals = []  # one per corner
        self.uvs = []  # one per corner

    def add_quad(self, corners, normal, material=0):
        """Four corners counter-clockwise seen from the normal's side, with UVs
        (0,0), (1,0), (1,1), (0,1); made into two triangles."""
        base = len(self.vertices)
        self.vertices += list(corners)
        quad_uvs = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
        for triangle in ((0, 1, 2), (0, 2, 3)):
            self.triangles.append((tuple(base + i for i in triangle), material))
            self.normals += [normal] * 3
            self.uvs += [quad_uvs[i] for i in triangle]

    def add_box(self, low, high, materials=(0, 0, 0, 0, 0, 0), convert=None):
        """An axis-aligned box; materials per face -x, +x, -y, +y, -z, +z.
        `convert` maps each point and normal (to change axes) keeping winding."""
        x0, y0, z0 = low
        x1, y1, z1 = high
        faces = [
            ([(x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)], (-1, 0, 0)),
            ([(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)], (1, 0, 0)),
            ([(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], (0, -1, 0)),
            ([(x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0)], (0, 1, 0)),
            ([(x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0)], (0, 0, -1)),
            ([(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)], (0, 0, 1)),
        ]
        for (corners, normal), material in zip(faces, materials):
            if convert:
                corners, normal = [convert(c, True) for c in corners], convert(normal, False)
            self.add_quad(corners, tuple(float(n) for n in normal), material)

    def lines(self, geometry_id):
        indices = []
        for (i, j, k), _ in self.triangles:
            indices += [i, j, -1 - k]
        materials = [material for _, material in self.triangles]
        corners = len(indices)
        flat_vertices = [c for vertex in self.vertices for c in vertex]
        flat_normals = [c for normal in self.normals for c in normal]
        flat_uvs = [c for uv in self.uvs for c in uv]
        if len(set(materials)) > 1:
            material_layer = ['\t\t\tMappingInformationType: "ByPolygon"',
                              '\t\t\tReferenceInformationType: "IndexToDirect"',
                              '\t\t\tMaterials: *%d {' % len(materials), '\t\t\t\ta: %s' % numbers(materials), '\t\t\t}']
        else:
            material_layer = ['\t\t\tMappingInformationType: "AllSame"',
                              '\t\t\tReferenceInformationType: "IndexToDirect"',
                              '\t\t\tMaterials: *1 {', '\t\t\t\ta: %d' % (materials[0] if materials else 0),
                              '\t\t\t}']
        return [
            '\tGeometry: %d, "Geometry::", "Mesh" {' % geometry_id,
            '\t\tVertices: *%d {' % len(flat_vertices), '\t\t\ta: %s' % numbers(flat_vertices), '\t\t}',
            '\t\tPolygonVertexIndex: *%d {' % corners, '\t\t\ta: %s' % numbers(indices), '\t\t}',
            '\t\tGeometryVersion: 124',
            '\t\tLayerElementNormal: 0 {', '\t\t\tVersion: 101', '\t\t\tName: ""',
            '\t\t\tMappingInformationType: "ByPolygonVertex"', '\t\t\tReferenceInformationType: "Direct"',
            '\t\t\tNormals: *%d {' % len(flat_normals), '\t\t\t\ta: %s' % numbers(flat_normals), '\t\t\t}', '\t\t}',
            '\t\tLayerElementUV: 0 {', '\t\t\tVersion: 101', '\t\t\tName: "UVMap"',
            '\t\t\tMappingInformationType: "ByPolygonVertex"', '\t\t\tReferenceInformationType: "IndexToDirect"',
            '\t\t\tUV: *%d {' % len(flat_uvs), '\t\t\t\ta: %s' % numbers(flat_uvs), '\t\t\t}',
            '\t\t\tUVIndex: *%d {' % corners, '\t\t\t\ta: %s' % numbers(range(corners)), '\t\t\t}', '\t\t}',
            '\t\tLayerElementMaterial: 0 {', '\t\t\tVersion: 101', '\t\t\tName: ""'] + material_layer + ['\t\t}',
            '\t\tLayer: 0 {', '\t\t\tVersion: 100',
            '\t\t\tLayerElement:  {', '\t\t\t\tType: "LayerElementNormal"', '\t\t\t\tTypedIndex: 0', '\t\t\t}',
            '\t\t\tLayerElement:  {', '\t\t\t\tType: "LayerElementMaterial"', '\t\t\t\tTypedIndex: 0', '\t\t\t}',
            '\t\t\tLayerElement:  {', '\t\t\t\tType: "LayerElementUV"', '\t\t\t\tTypedIndex: 0', '\t\t\t}',
            '\t\t}', '\t}']


# --- reader fixtures -----------------------------------------------------------
#
# What the readers' tests need beyond the game's models: every kind of block a
# text FBX file holds (cameras, lights, skins with clusters and a bind pose,
# animation stacks down to their curves, takes), the header's application and
# the GlobalSettings keys chosen per file, carriage returns, comments and
# blank lines, and deliberately broken forms of a good file.


class FixtureDocument(FbxDocument):
    """An FbxDocument with the rest of the block kinds, written with the
    options of `text`."""

    def __init__(self, application="quorl fbxgen", settings=None, omit_settings=False, takes=True):
        """`settings` replaces or adds GlobalSettings keys ({name: value}; a
        value None drops the key); `omit_settings` drops the whole block."""
        super().__init__(application)
        self.settings = dict(settings or {})
        self.omit_settings = omit_settings
        self.takes = takes

    def add_geometry(self, mesh, model_id, extra_arrays=True):
        """The geometry of `mesh` connected to an existing Mesh model, with the
        arrays readers pass over (Edges, a vertex colour layer) and a
        visibility layer; returns the geometry id."""
        geometry_id = self._new_id()
        lines = mesh.lines(geometry_id)
        if extra_arrays:
            closing = lines.pop()
            corners = sum(3 for _ in mesh.triangles)
            lines += ['\t\tEdges: *%d {' % corners, '\t\t\ta: %s' % numbers(range(corners)), '\t\t}',
                      '\t\tLayerElementColor: 0 {', '\t\t\tVersion: 101',
                      '\t\t\tColors: *%d {' % (4 * corners), '\t\t\t\ta: %s' % numbers([1.0] * (4 * corners)),
                      '\t\t\t}', '\t\t}',
                      '\t\tLayerElementVisibility: 0 {', '\t\t\tVersion: 101',
                      '\t\t\tVisibility: *1 {', '\t\t\t\ta: 1', '\t\t\t}', '\t\t}', closing]
        self._add("Geometry", lines)
        self.connect(geometry_id, model_id)
        return geometry_id

    def add_camera(self, name, position=(0.0, 0.0, 10.0), parent=0):
        model_id = self.add_model(name, "Camera", parent, translation=position)
        attribute_id = self._new_id()
        self._add("NodeAttribute", [
            '\tNodeAttribute: %d, "NodeAttribute::%s", "Camera" {' % (attribute_id, name), '\t\tProperties70:  {',
            '\t\t\tP: "Position", "Vector", "", "A",%s' % numbers(position),
            '\t\t\tP: "FieldOfView", "FieldOfView", "", "A",45', '\t\t}', '\t\tTypeFlags: "Camera"', '\t}'])
        self.connect(attribute_id, model_id)
        return model_id

    def add_light(self, name, light_type=0, colour=(1.0, 1.0, 1.0), parent=0):
        model_id = self.add_model(name, "Light", parent)
        attribute_id = self._new_id()
        self._add("NodeAttribute", [
            '\tNodeAttribute: %d, "NodeAttribute::%s", "Light" {' % (attribute_id, name), '\t\tProperties70:  {',
            '\t\t\tP: "Color", "Color", "", "A",%s' % numbers(colour),
            '\t\t\tP: "LightType", "enum", "", "",%d' % light_type,
            '\t\t\tP: "Intensity", "Number", "", "A",100', '\t\t}', '\t\tTypeFlags: "Light"', '\t}'])
        self.connect(attribute_id, model_id)
        return model_id

    def add_skin(self, geometry_id, limbs):
        """A Skin on the geometry with one Cluster per (limb name, indices,
        weights), a LimbNode model per limb and a bind Pose; returns the skin id."""
        skin_id = self._new_id()
        self._add("Deformer", ['\tDeformer: %d, "Deformer::", "Skin" {' % skin_id, '\t\tVersion: 101',
                               '\t\tLink_DeformAcuracy: 50', '\t}'])
        self.connect(skin_id, geometry_id)
        identity = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0]
        pose_nodes = []
        parent = 0
        for name, indices, weights in limbs:
            limb_id = self.add_model(name, "LimbNode", parent)
            parent = limb_id
            cluster_id = self._new_id()
            self._add("Deformer", [
                '\tDeformer: %d, "SubDeformer::%s", "Cluster" {' % (cluster_id, name), '\t\tVersion: 100',
                '\t\tIndexes: *%d {' % len(indices), '\t\t\ta: %s' % numbers(indices), '\t\t}',
                '\t\tWeights: *%d {' % len(weights), '\t\t\ta: %s' % numbers(weights), '\t\t}',
                '\t\tTransform: *16 {', '\t\t\ta: %s' % numbers(identity), '\t\t}',
                '\t\tTransformLink: *16 {', '\t\t\ta: %s' % numbers(identity), '\t\t}', '\t}'])
            self.connect(cluster_id, skin_id)
            self.connect(limb_id, cluster_id)
            pose_nodes += ['\t\tPoseNode:  {', '\t\t\tNode: %d' % limb_id,
                           '\t\t\tMatrix: *16 {', '\t\t\t\ta: %s' % numbers(identity), '\t\t\t}', '\t\t}']
        pose_id = self._new_id()
        self._add("Pose", ['\tPose: %d, "Pose::BIND_POSES", "BindPose" {' % pose_id, '\t\tType: "BindPose"',
                           '\t\tVersion: 100', '\t\tNbPoseNodes: %d' % len(limbs)] + pose_nodes + ['\t}'])
        return skin_id

    def add_animation(self, name, model_id, times, values, channel="T"):
        """A stack with one layer and one curve node on the model's property
        ("T" Lcl Translation, "R", "S") whose X curve has the keys (times in
        seconds); returns the stack id."""
        ticks = [int(round(t * 46186158000)) for t in times]
        stack_id, layer_id, node_id, curve_id = self._new_id(), self._new_id(), self._new_id(), self._new_id()
        self._add("AnimationStack", [
            '\tAnimationStack: %d, "AnimStack::%s", "" {' % (stack_id, name), '\t\tProperties70:  {',
            '\t\t\tP: "LocalStart", "KTime", "Time", "",%d' % ticks[0],
            '\t\t\tP: "LocalStop", "KTime", "Time", "",%d' % ticks[-1], '\t\t}', '\t}'])
        self._add("AnimationLayer", ['\tAnimationLayer: %d, "AnimLayer::BaseLayer", "" {' % layer_id, '\t}'])
        self._add("AnimationCurveNode", [
            '\tAnimationCurveNode: %d, "AnimCurveNode::%s", "" {' % (node_id, channel), '\t\tProperties70:  {',
            '\t\t\tP: "d|X", "Number", "", "A",%s' % number(values[0]),
            '\t\t\tP: "d|Y", "Number", "", "A",0', '\t\t\tP: "d|Z", "Number", "", "A",0', '\t\t}', '\t}'])
        self._add("AnimationCurve", [
            '\tAnimationCurve: %d, "AnimCurve::", "" {' % curve_id, '\t\tDefault: 0', '\t\tKeyVer: 4009',
            '\t\tKeyTime: *%d {' % len(ticks), '\t\t\ta: %s' % numbers(ticks), '\t\t}',
            '\t\tKeyValueFloat: *%d {' % len(values), '\t\t\ta: %s' % numbers(values), '\t\t}',
            '\t\tKeyAttrFlags: *1 {', '\t\t\ta: 24836', '\t\t}',
            '\t\tKeyAttrDataFloat: *4 {', '\t\t\ta: 0,0,218434821,0', '\t\t}',
            '\t\tKeyAttrRefCount: *1 {', '\t\t\ta: %d' % len(ticks), '\t\t}', '\t}'])
        property_name = {"T": "Lcl Translation", "R": "Lcl Rotation", "S": "Lcl Scaling"}[channel]
        self.connect(layer_id, stack_id)
        self.connect(node_id, layer_id)
        self.connect(node_id, model_id, property_name)
        self.connect(curve_id, node_id, "d|X")
        return stack_id

    def text(self, line_end="\n", comments=False, blank_lines=False):
        """The file; `line_end` "\r\n" for carriage returns, `comments` puts a
        ';' line before every top-level block, `blank_lines` an empty line
        after every block's closing brace."""
        lines = super().text().split("\n")
        lines = self._settings_lines(lines)
        if self.takes:
            lines[-1:-1] = ['Takes:  {', '\tCurrent: ""', '\tTake: "Take 001" {', '\t\tFileName: "Take_001.tak"',
                            '\t\tLocalTime: 0,46186158000', '\t}', '}']
        written = []
        for line in lines:
            if comments and line.endswith("{") and not line.startswith(("\t", ";")):
                written.append("; block %s" % line.split(":")[0])
            written.append(line)
            if blank_lines and line.strip() == "}":
                written.append("")
        return line_end.join(written)

    def _settings_lines(self, lines):
        start = lines.index("GlobalSettings:  {")
        end = lines.index("}", start)
        if self.omit_settings:
            return lines[:start] + lines[end + 1:]
        body = []
        known = {}
        for name, kind, label, value in AXIS_SETTINGS:
            known[name] = (kind, label, value)
        known["DefaultCamera"] = ("KString", "", "Producer Perspective")
        for name, value in self.settings.items():
            if name not in known:
                known[name] = ("KString", "", value) if isinstance(value, str) else ("double", "Number", value)
            else:
                known[name] = known[name][:2] + (value,)
        for name, (kind, label, value) in known.items():
            if value is None:
                continue
            if isinstance(value, str):
                body.append('\t\tP: "%s", "%s", "%s", "", %s' % (name, kind, label, quoted(value)))
            else:
                body.append('\t\tP: "%s", "%s", "%s", "",%s' % (name, kind, label, number(value)))
        return lines[:start] + ['GlobalSettings:  {', '\tVersion: 1000', '\tProperties70:  {'] + body + \
            ['\t}', '}'] + lines[end + 1:]


def property_line(name, value, kind="Number", flags="A"):
    """One "P:" line of a Properties70 block, three tabs deep: a text value
    is written quoted, numbers and tuples of numbers as they are."""
    if isinstance(value, str):
        written = " " + quoted(value)
    elif isinstance(value, (tuple, list)):
        written = numbers(value)
    else:
        written = number(value)
    return '\t\t\tP: "%s", "%s", "", "%s",%s' % (name, kind, flags, written)


class ObjectsDocument(FixtureDocument):
    """A FixtureDocument with objects written from raw values, for the
    objects pass's corner cases: geometry arrays as given (broken ones
    included), materials, textures and node attributes with chosen
    properties, and blocks of any kind."""

    def add_object(self, kind, lines):
        """An object block of any kind, its lines as given (one tab deep)."""
        self._add(kind, lines)

    def new_id(self):
        return self._new_id()

    def add_raw_geometry(self, model_id, vertices, indices=None, normals=None, normal_mapping="ByPolygonVertex",
                         normal_reference="Direct", uvs=None, uv_indices=None, uv_mapping="ByPolygonVertex",
                         uv_reference="IndexToDirect", subtype="Mesh", colour=None, counts=None):
        """A Geometry connected to the model (0: to none) from flat arrays as
        written: `vertices` (None leaves "Vertices" out), `indices` (the
        polygon list with each polygon's last index complemented), normals
        and UVs with their layer words, `uv_indices` for "UVIndex". `counts`
        overrides the "*n" an array announces ({"Vertices": -3}). Returns the
        geometry id."""
        counts = counts or {}
        geometry_id = self._new_id()

        def array(name, values, depth):
            tabs = "\t" * depth
            count = counts.get(name, len(values))
            return ['%s%s: *%d {' % (tabs, name, count), '%s\ta: %s' % (tabs, numbers(values)), '%s}' % tabs]

        lines = ['\tGeometry: %d, "Geometry::", "%s" {' % (geometry_id, subtype)]
        if colour is not None:
            lines += ['\t\tProperties70:  {', property_line("Color", colour, "ColorRGB"), '\t\t}']
        if vertices is not None:
            lines += array("Vertices", vertices, 2)
        if indices is not None:
            lines += array("PolygonVertexIndex", indices, 2)
        if normals is not None:
            lines += ['\t\tLayerElementNormal: 0 {', '\t\t\tVersion: 101',
                      '\t\t\tMappingInformationType: %s' % quoted(normal_mapping),
                      '\t\t\tReferenceInformationType: %s' % quoted(normal_reference)]
            lines += array("Normals", normals, 3) + ['\t\t}']
        if uvs is not None:
            lines += ['\t\tLayerElementUV: 0 {', '\t\t\tVersion: 101', '\t\t\tName: "UVMap"',
                      '\t\t\tMappingInformationType: %s' % quoted(uv_mapping),
                      '\t\t\tReferenceInformationType: %s' % quoted(uv_reference)]
            lines += array("UV", uvs, 3)
            if uv_indices is not None:
                lines += array("UVIndex", uv_indices, 3)
            lines += ['\t\t}']
        lines += ['\t}']
        self._add("Geometry", lines)
        if model_id:
            self.connect(geometry_id, model_id)
        return geometry_id

    def add_material_with(self, name, properties):
        """A Material "Material::" + name whose Properties70 holds the lines."""
        material_id = self._new_id()
        self._add("Material", ['\tMaterial: %d, "Material::%s", "" {' % (material_id, name), '\t\tVersion: 102',
                               '\t\tShadingModel: "phong"', '\t\tProperties70:  {'] + list(properties) +
                  ['\t\t}', '\t}'])
        return material_id

    def add_texture_named(self, name, file_name=None, properties=()):
        """A Texture whose "FileName" is written as given (back-slashes and
        drives included; None leaves it out), with further Properties70 lines."""
        texture_id = self._new_id()
        lines = ['\tTexture: %d, "Texture::%s", "" {' % (texture_id, name), '\t\tType: "TextureVideoClip"']
        if properties:
            lines += ['\t\tProperties70:  {'] + list(properties) + ['\t\t}']
        if file_name is not None:
            lines += ['\t\tFileName: %s' % quoted(file_name)]
        self._add("Texture", lines + ['\t}'])
        return texture_id

    def add_attribute(self, label, subtype, type_flags=None, properties=()):
        """A NodeAttribute with the label as written ("NodeAttribute::x" or
        "Null"), its SubType, an optional TypeFlags word and Properties70."""
        attribute_id = self._new_id()
        lines = ['\tNodeAttribute: %d, "%s", "%s" {' % (attribute_id, label, subtype)]
        if properties:
            lines += ['\t\tProperties70:  {'] + list(properties) + ['\t\t}']
        if type_flags is not None:
            lines += ['\t\tTypeFlags: %s' % quoted(type_flags)]
        self._add("NodeAttribute", lines + ['\t}'])
        return attribute_id

    def add_cluster(self, name, indexes, weights, transform=None, link=None, counts=None):
        """A Cluster "SubDeformer::" + name with its arrays as written;
        `counts` overrides the "*n" of "Indexes" or "Weights". Returns its id."""
        counts = counts or {}
        identity = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0]
        cluster_id = self._new_id()
        self._add("Deformer", ['\tDeformer: %d, "SubDeformer::%s", "Cluster" {' % (cluster_id, name)] +
                  array_block("Indexes", indexes, count=counts.get("Indexes")) +
                  array_block("Weights", weights, count=counts.get("Weights")) +
                  array_block("Transform", transform or identity) +
                  array_block("TransformLink", link or identity) + ['\t}'])
        return cluster_id

    def add_pose(self, entries, count=None):
        """A bind Pose of (node id, 16 matrix values) entries; `count` writes
        another NbPoseNodes. Returns its id."""
        pose_id = self._new_id()
        lines = ['\tPose: %d, "Pose::BIND_POSES", "BindPose" {' % pose_id, '\t\tType: "BindPose"',
                 '\t\tNbPoseNodes: %d' % (len(entries) if count is None else count)]
        for node_id, matrix in entries:
            lines += ['\t\tPoseNode:  {', '\t\t\tNode: %d' % node_id] + array_block("Matrix", matrix, 3) + ['\t\t}']
        self._add("Pose", lines + ['\t}'])
        return pose_id

    def add_deformer(self, label, subtype):
        """A Deformer without arrays ("Skin", "BlendShape", "BlendShapeChannel")."""
        deformer_id = self._new_id()
        self._add("Deformer", ['\tDeformer: %d, "%s", "%s" {' % (deformer_id, label, subtype), '\t\tVersion: 100',
                               '\t}'])
        return deformer_id

    def add_shape(self, name, indexes=None, vertices=None, normals=None):
        """A Geometry Shape; an array given as None is left out."""
        shape_id = self._new_id()
        lines = ['\tGeometry: %d, "Geometry::%s", "Shape" {' % (shape_id, name)]
        for array_name, values in (("Indexes", indexes), ("Vertices", vertices), ("Normals", normals)):
            if values is not None:
                lines += array_block(array_name, values)
        self._add("Geometry", lines + ['\t}'])
        return shape_id

    def add_stack(self, name, start=None, stop=None):
        """An AnimationStack with LocalStart and LocalStop ticks when given."""
        stack_id = self._new_id()
        lines = ['\tAnimationStack: %d, "AnimStack::%s", "" {' % (stack_id, name)]
        ranges = [property_line(key, value, "KTime", "") for key, value in (("LocalStart", start),
                                                                             ("LocalStop", stop)) if value is not None]
        if ranges:
            lines += ['\t\tProperties70:  {'] + ranges + ['\t\t}']
        self._add("AnimationStack", lines + ['\t}'])
        return stack_id

    def add_layer(self, name):
        layer_id = self._new_id()
        self._add("AnimationLayer", ['\tAnimationLayer: %d, "AnimLayer::%s", "" {' % (layer_id, name), '\t}'])
        return layer_id

    def add_curve_node(self, label, properties=()):
        """An AnimationCurveNode labelled as given, its Properties70 lines."""
        node_id = self._new_id()
        self._add("AnimationCurveNode", ['\tAnimationCurveNode: %d, "%s", "" {' % (node_id, label),
                                         '\t\tProperties70:  {'] + list(properties) + ['\t\t}', '\t}'])
        return node_id

    def add_curve(self, name, times, values, flags=(24836,), data=(0, 0, 0, 0), refcounts=None):
        """An AnimationCurve with its key arrays as written (times in ticks,
        `data` the float bit patterns as integers)."""
        curve_id = self._new_id()
        self._add("AnimationCurve", ['\tAnimationCurve: %d, "AnimCurve::%s", "" {' % (curve_id, name),
                                     '\t\tDefault: 0', '\t\tKeyVer: 4009'] +
                  array_block("KeyTime", times) + array_block("KeyValueFloat", values) +
                  array_block("KeyAttrFlags", flags) + array_block("KeyAttrDataFloat", data) +
                  array_block("KeyAttrRefCount", refcounts if refcounts is not None else [len(times)]) + ['\t}'])
        return curve_id


def character_document(diffuse="textures/wood.png", normal_map="textures/brick.png"):
    """A whole character: a "Character" Null holding the skinned "Body" mesh
    (two limbs) and a "Target" locator, a material with a diffuse texture and
    a normal map on the body, a camera and a spot light aimed at the target,
    and a stack whose translation curves move the character along x.
    Returns (document, ids): ids names the records by role for the tests."""
    document = ObjectsDocument()
    ids = {}
    ids["character"] = document.add_null("Character")
    mesh = Mesh()
    mesh.add_box((-1.0, -1.0, -1.0), (1.0, 1.0, 1.0))
    ids["body"] = document.add_model("Body", "Mesh", ids["character"])
    ids["geometry"] = document.add_geometry(mesh, ids["body"])
    ids["skin"] = document.add_skin(ids["geometry"], [("Hip", [0, 1, 2, 3], [1.0, 1.0, 1.0, 1.0]),
                                                      ("Knee", [4, 5, 6, 7], [1.0, 1.0, 1.0, 1.0])])
    ids["target"] = document.add_null("Target", ids["character"], translation=(0.0, 0.0, 0.0))
    ids["material"] = document.add_material("skin", (0.9, 0.7, 0.6))
    document.connect(ids["material"], ids["body"])
    ids["diffuse"] = document.add_texture("Diffuse", diffuse)
    document.connect(ids["diffuse"], ids["material"], "DiffuseColor")
    ids["normal"] = document.add_texture("Normal", normal_map)
    document.connect(ids["normal"], ids["material"], "NormalMap")
    ids["camera"] = document.add_camera("Eye", position=(0.0, 0.0, 12.0))
    document.connect(ids["target"], ids["camera"], "LookAtProperty")
    ids["light"] = document.add_light("Spot", light_type=2)
    document.connect(ids["target"], ids["light"], "LookAtProperty")
    ids["hip"] = ids["skin"] + 1  # add_skin makes the first limb right after the skin
    ids["stack"] = document.add_animation("Walk", ids["hip"], [0.0, 1.0, 2.0], [-3.0, 0.0, 3.0])
    return document, ids


def array_block(name, values, depth=2, count=None):
    """An array as the files write it ("Name: *n {", "a: ...", "}"), `depth`
    tabs deep; `count` writes another "*n"."""
    tabs = "\t" * depth
    return ['%s%s: *%d {' % (tabs, name, len(values) if count is None else count),
            '%s\ta: %s' % (tabs, numbers(values)), '%s}' % tabs]


def broken_forms(text):
    """Broken variants of a good file's text, by name: array counts negative
    or far beyond the file, values cut short, blocks left open, a file cut in
    the middle, nesting ten thousand levels deep, and a binary header."""
    lines = text.split("\n")
    first_array = next(i for i, line in enumerate(lines) if "*" in line and line.rstrip().endswith("{"))

    def with_count(count):
        changed = list(lines)
        head = changed[first_array]
        changed[first_array] = head[:head.index("*") + 1] + count + " {"
        return "\n".join(changed)

    objects = lines.index("Objects:  {")
    deep = ["; nested", "Objects:  {"] + ["\tLevel: {"] * 10000 + ["\t}"] * 10000 + ["}"]
    return {
        "negative_count": with_count("-5"),
        "huge_count": with_count("999999999999"),
        "overflowing_count": with_count("99999999999999999999999"),
        "short_values": with_count("20"),
        "unclosed_blocks": "\n".join(line for line in lines if line.strip() != "}"),
        "truncated": text[:len(text) // 2],
        "truncated_in_array": "\n".join(lines[:first_array + 1]) + "\n\t\t\ta: 1,2,",
        "deep_nesting": "\n".join(lines[:objects] + deep),
        "deep_skipped_nesting": "\n".join(lines[:objects] + ["Takes:  {"] + ["\tTake: {"] * 10000),
        "binary_header": "Kaydara FBX Binary  \x00\x1a\x00" + text[:200],
        "only_braces": "{\n" * 300 + "}\n" * 300,
        "empty": "",
    }


# --- the game's models ---------------------------------------------------------


def card_document():
    """The card body, laid out in the object's own (y-up) space, where the
    game puts the picture and texts: 0.7 by 1.1 in x-z, 0.01 thick. Its
    front (material 1, the class background) is the y = 0 face looking down
    -y, with the picture and texts just in front of it; the back and the
    edges are material 0 (the card back). The file is z-up (the reader turns
    its root by -90 degrees about x), so a point (x, y, z) of the object's
    space is written (x, -z, y); the box is also turned half round about y,
    which leaves its shape as it is but turns the front's texture coordinates
    so that the background stands upright once the game mirrors them in u."""
    document = FbxDocument()
    mesh = Mesh()

    def to_file(point, is_position):
        x, y, z = point
        return (-x, z, y)

    # faces -x, +x, -y (front), +y (back), -z, +z
    mesh.add_box((-0.35, 0.0, -0.55), (0.35, 0.01, 0.55), materials=(0, 0, 1, 0, 0, 0), convert=to_file)
    model = document.add_mesh("justcard", mesh)
    for name, colour in (("card_back", (0.3, 0.2, 0.35)), ("card_front", (0.9, 0.85, 0.75))):
        document.connect(document.add_material(name, colour), model)
    return document


# A standing book, the figure of every creature (one file per creature,
# books/<creature>.fbx, each named by its figure description). Its object's root is scaled
# by 0.01 (the figure descriptions say so), so the game's overlay offsets,
# which are measured in the figure root's own units (the intention icon 95
# above it, the effect icon 30, a floating text rising to a quarter of the
# screen height in pixels), land a little above the book on screen. In world
# units the book is 0.12 thick (x), 0.8 tall (y) and 0.56 wide (z).
BOOK_HALF = (6.0, 40.0, 28.0)


def book_document():
    """The book: a box around its centre in the object's y-up space. It is
    written straight in file coordinates as a box 12 by 56 by 80 (x, y, z):
    the reader's turn stands the file's z up and the file's y towards the
    screen's left. The box is turned half round about x, which keeps its
    shape and turns the texture coordinates of the face the encounter camera
    looks at (+x) so that the cover stands upright there, and u is mirrored:
    the entity layer reads images from their top row, so a face's texture
    coordinates run against the winding that would show the cover unmirrored."""
    document = FbxDocument()
    mesh = Mesh()
    x, z, y = BOOK_HALF

    def half_turn(point, is_position):
        return (point[0], -point[1], -point[2])

    mesh.add_box((-x, -y, -z), (x, y, z), convert=half_turn)
    mesh.uvs = [(1.0 - u, v) for u, v in mesh.uvs]
    model = document.add_mesh("book", mesh)
    document.connect(document.add_material("cover", (0.8, 0.8, 0.8)), model)
    return document


# The shelves are laid out in the entity layer's y-up world, seen by a camera
# standing near (-2.32, 0.05, -0.04) and looking along +x, a little upwards;
# +z is the screen's right. The file is z-up and its root is scaled by 0.025
# at load, so a world point (x, y, z) is written (x, -z, y) / 0.025.
WORLD_SCALE = 0.025


def world_to_file(point, is_position=True):
    x, y, z = point
    scale = WORLD_SCALE if is_position else 1.0
    return (x / scale, -z / scale, y / scale)


SHELVES = [("C003", "A", -0.8, "ShelfA"), ("C002", "B", 0.0, "ShelfB"), ("C1", "C", 0.8, "ShelfC")]
SHELF_FRONT, SHELF_BACK = -0.62, -0.34
SHELF_HALF_WIDTH, SHELF_HEIGHT, BOARD = 0.35, 1.0, 0.02
ROW_FLOORS = [BOARD, 0.34 + BOARD, 0.66 + BOARD]  # the tops of the three lower boards
BOOK_HALF_HEIGHT = 0.056  # a book laid on its edge on a spot scaled 10
HERO_SPOTS = [("WarriorStart", -0.45), ("RangerStart", -0.15), ("MageStart", 0.15), ("ClericStart", 0.45)]


def shelf_mesh(centre_z):
    """One bookcase: sides, back and four boards, around its own origin."""
    mesh = Mesh()

    def local(point, is_position):
        if not is_position:
            return world_to_file(point, False)
        x, y, z = point
        return world_to_file((x, y, z - centre_z))

    z0, z1 = centre_z - SHELF_HALF_WIDTH, centre_z + SHELF_HALF_WIDTH
    parts = [
        ((SHELF_FRONT, 0.0, z0), (SHELF_BACK, SHELF_HEIGHT, z0 + BOARD)),
        ((SHELF_FRONT, 0.0, z1 - BOARD), (SHELF_BACK, SHELF_HEIGHT, z1)),
        ((SHELF_BACK - BOARD, 0.0, z0 + BOARD), (SHELF_BACK, SHELF_HEIGHT, z1 - BOARD)),
    ]
    for floor in ROW_FLOORS + [SHELF_HEIGHT]:
        parts.append(((SHELF_FRONT, floor - BOARD, z0 + BOARD), (SHELF_BACK - BOARD, floor, z1 - BOARD)))
    for low, high in parts:
        mesh.add_box(low, high, convert=local)
    return mesh


def shelves_document():
    document = FbxDocument()
    for entity, letter, centre_z, texture in SHELVES:
        model = document.add_mesh(entity, shelf_mesh(centre_z), translation=world_to_file((0.0, 0.0, centre_z)))
        material = document.add_material(texture.lower(), diffuse=(1.0, 1.0, 1.0))
        document.connect(document.add_texture(texture, "gloamwick/%s.png" % texture), material, "DiffuseColor")
        document.connect(material, model)
        # Book spots: two per row, three rows, the first at the bottom left.
        # Turned +90 about x so that, under the root's -90, a spot's own y
        # points up and the books of an encounter pile upwards.
        for j in range(6):
            row, column = divmod(j, 2)
            spot = (SHELF_FRONT + 0.06, ROW_FLOORS[row] + BOOK_HALF_HEIGHT, centre_z - 0.085 + 0.17 * column)
            document.add_null("Shelf_%s_00%d" % (letter, j + 1), translation=world_to_file(spot),
                              rotation=(90.0, 0.0, 0.0))
    for name, z in HERO_SPOTS:
        document.add_null(name, translation=world_to_file((-1.0, 0.08, z)))
    document.add_null("Lich", translation=world_to_file((-0.5, SHELF_HEIGHT + 0.1, 0.0)))
    return document


# --- images --------------------------------------------------------------------


def png(width, height, rgb):
    """A PNG of one colour (8-bit RGB), for the textures fixtures name."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    row = b"\x00" + bytes(rgb) * width
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * height)) + \
        chunk(b"IEND", b"")


# --- main ----------------------------------------------------------------------


def write(path, text):
    """Temporary name and rename; an identical file is left untouched. Text
    is written as UTF-8, bytes as they are."""
    data = text if isinstance(text, bytes) else text.encode("utf-8")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, "rb") as stream:
            if stream.read() == data:
                return
    with open(path + ".part", "wb") as stream:
        stream.write(data)
    os.replace(path + ".part", path)


def main():
    parser = argparse.ArgumentParser(description="Writes the game's card and shelves models.")
    repository = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--out", default=os.path.join(repository, "resources"), help="resource root")
    arguments = parser.parse_args()
    folder = os.path.join(arguments.out, "graphics", "gloamwick")
    write(os.path.join(folder, "justcard.fbx"), card_document().text())
    write(os.path.join(folder, "shelves.fbx"), shelves_document().text())
    # One book model for each figure description: a model file read a second
    # time replaces its cached prototype, so the figures do not share one.
    book = book_document().text()
    figures = os.path.join(repository, "resources", "graphics", "gloamwick", "figures")
    for name in sorted(os.listdir(figures)):
        if name.endswith(".quorl"):
            write(os.path.join(folder, "books", name[:-len(".quorl")] + ".fbx"), book)


if __name__ == "__main__":
    sys.exit(main())
