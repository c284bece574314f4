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
import sys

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
                  scaling=(1.0, 1.0, 1.0)):
        """A Model ("Null" or "Mesh") named "Model::" + name under the parent
        model id (0 is the file's root); returns its id."""
        model_id = self._new_id()
        lines = ['\tModel: %d, "Model::%s", "%s" {' % (model_id, name, kind), '\t\tVersion: 232']
        lines += self._transform_lines(translation, rotation, scaling)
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


# --- the game's models ---------------------------------------------------------


def card_document():
    """The card body: 0.7 by 1.1 in x-z, 0.01 thick. Its front (material 1,
    the class background) is the y = 0 face looking down -y, where the
    picture and texts are laid just in front of it; the back and the edges
    are material 0 (the card back)."""
    document = FbxDocument()
    mesh = Mesh()
    # faces -x, +x, -y (front), +y (back), -z, +z
    mesh.add_box((-0.35, 0.0, -0.55), (0.35, 0.01, 0.55), materials=(0, 0, 1, 0, 0, 0))
    model = document.add_mesh("justcard", mesh)
    for name, colour in (("card_back", (0.3, 0.2, 0.35)), ("card_front", (0.9, 0.85, 0.75))):
        document.connect(document.add_material(name, colour), model)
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


# --- main ----------------------------------------------------------------------


def write(path, text):
    """Temporary name and rename; an identical file is left untouched."""
    data = text.encode("utf-8")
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


if __name__ == "__main__":
    sys.exit(main())
