// The FBX reader's object kinds and records: settings, models, geometries
// with their layers, materials, textures, videos, cameras, lights, skins with
// their bind pose, clusters.
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "MODELFBX.h"
#include "fbx_fixture.h"

namespace FBX = QUORL::FBX;

namespace {

// "P:" lines as exporters write them: name, type, label, flags, values.
std::string Property(const std::string& name, const std::string& values) {
  // The values go in raw after the flags, so a string value has to bring its own quotes.
  // Property("Visibility", "0") ends in "A",0. The three tabs place the line inside the block that
  // Properties opens.
  return "\t\t\tP: \"" + name + "\", \"type\", \"\", \"A\"," + values + "\n";
}

// Each line passed in must end in its own newline, as those from Property do, or the closing brace
// would land on the last property's line.
std::string Properties(const std::string& lines) { return "\t\tProperties70:  {\n" + lines + "\t\t}\n"; }

// The count is written as given and not derived from the values. Array("Edges", 2, "0,1") yields
// "Edges: *2 {", "a: 0,1" and "}" on three lines. The default indent makes the array a direct
// child of an object, and callers pass three tabs to put it inside a layer element or a PoseNode.
std::string Array(const std::string& name, int count, const std::string& values, const char* indent = "\t\t") {
  return std::string(indent) + name + ": *" + std::to_string(count) + " {\n" + indent + "\ta: " + values + "\n" +
         indent + "}\n";
}

// Both words decide the kind: "Mesh" gives 1 under Model, 11 under Geometry and 0 under a name the
// reader does not know. A known name with an unlisted sub type, or with none, also gives 0.
TEST(FbxRecords, KindsComeFromTheNameAndTheSubType) {
  const struct {
    const char* line;
    int32_t kind;
  } cases[] = {
      {"Model: 1, \"Model::a\", \"Mesh\"", 1},
      {"Model: 1, \"Model::a\", \"Line\"", 1},
      {"Model: 1, \"Model::a\", \"Null\"", 2},
      {"Model: 1, \"Model::a\", \"Camera\"", 4},
      {"Model: 1, \"Model::a\", \"Light\"", 5},
      {"Model: 1, \"Model::a\", \"LimbNode\"", 25},
      {"Model: 1, \"Model::a\", \"Root\"", 0},
      {"Model: 1, \"Model::a\", \"Nurbs\"", 0},
      {"Model: 1, \"Model::a\"", 0},
      {"Geometry: 1, \"Geometry::\", \"Mesh\"", 11},
      {"Geometry: 1, \"Geometry::\", \"Shape\"", 22},
      {"Geometry: 1, \"Geometry::\", \"Line\"", 32},
      {"NodeAttribute: 1, \"NodeAttribute::\", \"Light\"", 7},
      {"NodeAttribute: 1, \"NodeAttribute::\", \"Camera\"", 8},
      {"NodeAttribute: 1, \"NodeAttribute::\", \"Limb\"", 9},
      {"NodeAttribute: 1, \"NodeAttribute::\", \"Null\"", 10},
      {"NodeAttribute: 1, \"NodeAttribute::\", \"LimbNode\"", 26},
      {"Deformer: 1, \"Deformer::\", \"BlendShape\"", 19},
      {"Deformer: 1, \"SubDeformer::\", \"BlendShapeChannel\"", 20},
      {"Deformer: 1, \"Deformer::\", \"Skin\"", 24},
      {"Deformer: 1, \"SubDeformer::\", \"Cluster\"", 29},
      {"Texture: 1, \"Texture::a\", \"\"", 12},
      {"Material: 1, \"Material::a\", \"\"", 13},
      {"AnimationLayer: 1, \"AnimLayer::a\", \"\"", 14},
      {"AnimationStack: 1, \"AnimStack::a\", \"\"", 15},
      {"AnimationCurveNode: 1, \"AnimCurveNode::T\", \"\"", 16},
      {"AnimationCurve: 1, \"AnimCurve::\", \"\"", 17},
      {"Video: 1, \"Video::a\", \"Clip\"", 18},
      {"Pose: 1, \"Pose::a\", \"BindPose\"", 27},
      {"CollectionExclusive: 1, \"DisplayLayer::a\", \"DisplayLayer\"", 31},
      {"Implementation: 1, \"Implementation::a\", \"\"", 0},
      {"BindingTable: 1, \"BindingTable::a\", \"\"", 0},
      {"Material 1, \"Material::a\", \"\"", 0},  // names are compared with their colon
      {"Unheard: 1, \"a\", \"Mesh\"", 0},
  };
  for (const auto& c : cases) {
    // The rows share id 1, so each needs a file of its own. The tab and the braces turn the row
    // into an empty object block.
    IndexedFbx file(FbxFile(std::string("\t") + c.line + " {\n\t}\n"));
    // Kind 0 does not keep an object out of the index: the rows that expect 0 must still yield a
    // block, even the one whose name lacks its colon. The assertion also guards the dereference
    // below.
    ASSERT_NE(file.Block(1), nullptr) << c.line;
    EXPECT_EQ(file.Block(1)->GetKind(), c.kind) << c.line;
    // The lookup by id has to agree with the kind stored in the block.
    EXPECT_EQ(file.reader.FindKind(1), c.kind) << c.line;
  }
}

// The pairs UpAxis and OriginalUpAxis, and the two scale factors, hold different values, so a
// match on part of a name would put the wrong number in one of them.
TEST(FbxRecords, GlobalSettingsReadTheirPropertiesByName) {
  IndexedFbx file(FbxFile("", "",
                          "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",1\n"
                          "\t\tP: \"OriginalUpAxis\", \"int\", \"Integer\", \"\",2\n"
                          "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",2.54\n"
                          "\t\tP: \"OriginalUnitScaleFactor\", \"double\", \"Number\", \"\",100\n"
                          "\t\tP: \"DefaultCamera\", \"KString\", \"\", \"\", \"Producer Top\"\n"
                          "\t\tP: \"TimeMode\", \"enum\", \"\", \"\",6\n"
                          "\t\tP: \"TimeProtocol\", \"enum\", \"\", \"\",2\n"
                          "\t\tP: \"CustomFrameRate\", \"double\", \"Number\", \"\",24.5\n"));
  // The result tells whether settings were read: true here, false for the reader without a file
  // further down.
  EXPECT_TRUE(file.reader.ParseGlobalSettings());
  const FBX::GLOBALSETTINGS& settings = file.reader.GetSettings();
  EXPECT_EQ(settings.upAxis, 1);
  EXPECT_EQ(settings.originalUpAxis, 2);
  EXPECT_FLOAT_EQ(settings.unitScaleFactor, 2.54f);
  EXPECT_FLOAT_EQ(settings.originalUnitScaleFactor, 100.0f);
  EXPECT_EQ(settings.defaultCamera, "Producer Top");
  EXPECT_EQ(settings.timeMode, 6);
  EXPECT_EQ(settings.timeProtocol, 2);
  EXPECT_DOUBLE_EQ(settings.customFrameRate, 24.5);

  // This reader gets its object but no text. Parsing then reports false, and the settings can
  // still be queried and hold an empty camera name.
  QUORL::MODELFBX empty;
  empty.CreateObject(0);
  EXPECT_FALSE(empty.ParseGlobalSettings());
  EXPECT_EQ(empty.GetSettings().defaultCamera, "");
}

// Three models cover a full property block, an older block standing last among the children, and
// no block at all, which shows the defaults.
TEST(FbxRecords, ModelsTakeTheirTransformFromTheFirstPropertiesChild) {
  IndexedFbx file(
      FbxFile("\tModel: 1, \"Model::Warrior\xC3\xA9\xFF"
              "Start\", \"Null\" {\n\t\tVersion: 232\n" +
              Properties(Property("Lcl Translation", "1,2.5,-3") + Property("Lcl Rotation", "90,0,45") +
                         Property("Lcl Scaling", "2,2,2") + Property("GeometricTranslation", "0.5,0,0") +
                         Property("GeometricRotation", "0,30,0") + Property("GeometricScaling", "1,1,3") +
                         Property("Visibility", "0") + Property("RotationPivot", "9,9,9")) +
              "\t}\n"
              // Properties as the last child, in an older property block.
              "\tModel: 2, \"Model::b\", \"Mesh\" {\n\t\tVersion: 232\n\t\tProperties60:  {\n" +
              Property("Lcl Translation", "4,5,6") +
              "\t\t}\n\t}\n"
              "\tModel: 3, \"Model::bare\", \"LimbNode\" {\n\t\tVersion: 232\n\t}\n"));
  // ParseModel takes the indexed block and returns a record that the reader keeps, as the repeated
  // call below shows.
  FBX::MODEL* model = file.reader.ParseModel(file.Block(1));
  ASSERT_NE(model, nullptr);
  // 0xC3 0xA9 is a valid two-byte character and stays, while 0xFF can occur in no UTF-8 sequence
  // and is removed without a replacement character.
  EXPECT_EQ(model->name, "Model::Warrior\xC3\xA9Start") << "malformed UTF-8 dropped, the prefix kept";
  EXPECT_EQ(model->id, 1u);
  EXPECT_EQ(model->kind, FBX::KIND_NULLMODEL);
  // The rows stand in the order of the pointers in the next array, so both must be changed
  // together. No two rows are alike, which exposes swapped properties, and the 9,9,9 of
  // RotationPivot must turn up in none of them.
  const float expected[6][3] = {{1, 2.5f, -3}, {90, 0, 45}, {2, 2, 2}, {0.5f, 0, 0}, {0, 30, 0}, {1, 1, 3}};
  const float* actual[6] = {model->translation,          model->rotation,          model->scaling,
                            model->geometricTranslation, model->geometricRotation, model->geometricScaling};
  for (int v = 0; v < 6; ++v)
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(actual[v][i], expected[v][i]) << v << " " << i;
  // The default is 1, as the bare model below shows, so this 0 must come from the file.
  EXPECT_EQ(model->visibility, 0.0f);
  // The same address is expected, not an equal copy, so callers may compare records by pointer.
  EXPECT_EQ(file.reader.ParseModel(file.Block(1)), model) << "read once, then cached";

  // This block is named Properties60 and follows Version as the last child, so neither the number
  // in the name nor a following sibling may be required to find it.
  const FBX::MODEL* last = file.reader.ParseModel(file.Block(2));
  EXPECT_FLOAT_EQ(last->translation[2], 6.0f);
  // Without a property block the scale stays 1 and the model stays visible. Zeros here would
  // collapse or hide a model whose file leaves the values out.
  const FBX::MODEL* bare = file.reader.ParseModel(file.Block(3));
  EXPECT_EQ(bare->kind, FBX::KIND_LIMBMODEL);
  EXPECT_EQ(bare->scaling[1], 1.0f);
  EXPECT_EQ(bare->visibility, 1.0f);
  // A null block gives a null record, so the result of a failed lookup can be passed straight in.
  EXPECT_EQ(file.reader.ParseModel(nullptr), nullptr);
  // The root model record.
  const FBX::MODEL* root = file.reader.GetModels().at(0);
  // No object in the file has this name: the reader supplies entry 0 itself, already turned by -90
  // on its first rotation component.
  EXPECT_EQ(root->name, "root");
  EXPECT_EQ(root->rotation[0], -90.0f);
}

// Layers that repeat carry different numbers, so the values that remain tell which layer was kept.
TEST(FbxRecords, GeometriesFileTheirArraysAndLayersByKind) {
  // The header shared by the plain layers. Layers that test another mapping or reference write
  // their own lines instead.
  const std::string layer =
      "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
      "\t\t\tReferenceInformationType: \"Direct\"\n";
  // Object 42 holds two normal layers and three UV sets besides its plain arrays, and object 43
  // holds an array with a count of 0. The file name passed last becomes part of the geometry's
  // name.
  IndexedFbx file(
      FbxFile("\tGeometry: 42, \"Geometry::\", \"Mesh\" {\n" +
              Properties(Property("Color", "0.25,0.5,1") + Property("Color", "9,9,9")) +
              Array("Vertices", 6, "1,-2.5,3e-2,4.0,5,6") + Array("PolygonVertexIndex", 3, "0,1,-3") +
              Array("Edges", 2, "0,1") + "\t\tLayerElementNormal: 0 {\n" + layer +
              Array("Normals", 3, "0,0,1", "\t\t\t") + "\t\t}\n" +
              "\t\tLayerElementNormal: 1 {\n\t\t\tMappingInformationType: \"ByVertice\"\n" +
              Array("Normals", 3, "0,1,0", "\t\t\t") + "\t\t}\n" +
              "\t\tLayerElementUV: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
              "\t\t\tReferenceInformationType: \"IndexToDirect\"\n" +
              Array("UV", 2, "0.5,0.25", "\t\t\t") + Array("UVIndex", 3, "0,0,0", "\t\t\t") + "\t\t}\n" +
              "\t\tLayerElementUV: 1 {\n" + layer + Array("UV", 2, "1,1", "\t\t\t") + "\t\t}\n" +
              "\t\tLayerElementUV: 2 {\n" + layer + Array("UV", 2, "2,2", "\t\t\t") + "\t\t}\n" +
              "\t\tLayerElementMaterial: 0 {\n\t\t\tMappingInformationType: \"ByPolygon\"\n" +
              Array("Materials", 3, "0,1,1", "\t\t\t") + "\t\t}\n" +
              "\t\tLayerElementColor: 0 {\n\t\t\tMappingInformationType: \"AllSame\"\n" +
              Array("Colors", 4, "1,0,0,1", "\t\t\t") + Array("ColorIndex", 1, "0", "\t\t\t") + "\t\t}\n" +
              "\t\tLayerElementTangent: 0 {\n" + layer + Array("Tangents", 3, "1,0,0", "\t\t\t") + "\t\t}\n" +
              "\t\tLayerElementBinormal: 0 {\n" + layer + Array("Binormals", 3, "0,1,0", "\t\t\t") + "\t\t}\n" +
              "\t}\n"
              "\tGeometry: 43, \"Geometry::\", \"Mesh\" {\n\t\tVertices: *0 {\n\t\t\ta: \n\t\t}\n\t}\n"),
      "cube.fbx");
  FBX::GEOMETRY* geometry = file.reader.ParseGeometry(file.Block(42));
  ASSERT_NE(geometry, nullptr);
  // The block's own name is just "Geometry::". The record's name is built from the file name, "::"
  // and the id.
  EXPECT_EQ(geometry->name, "cube.fbx::42");
  EXPECT_EQ(geometry->hasColor, 1);
  // The second Color property would give 9 here. Repeated properties are thus treated differently
  // from repeated normal layers, where the later one counts.
  EXPECT_FLOAT_EQ(geometry->color[1], 0.5f) << "the first Color property only";

  const FBX::ELEMENTLAYER* vertices = geometry->GetLayer(FBX::ELEMENT_VERTICES);
  ASSERT_NE(vertices, nullptr);
  EXPECT_EQ(vertices->name, "Vertices");
  // The vector is compared without a tolerance, so 3e-2 must be read as exactly the double that
  // the literal below denotes.
  EXPECT_EQ(vertices->data, (std::vector<double>{1, -2.5, 3e-2, 4, 5, 6}));
  const FBX::ELEMENTLAYER* polygons = geometry->GetLayer(FBX::ELEMENT_POLYGONVERTEXINDEX);
  ASSERT_NE(polygons, nullptr);
  EXPECT_EQ(polygons->name, "PolygonVertexIndex");
  // Integer arrays land in ints, not in data. FBX marks a polygon's last corner by storing the
  // complement of its index, so 0,1,-3 is the triangle 0,1,2 (~2 is -3). The reader keeps the
  // marker and leaves the decoding to its user.
  EXPECT_EQ(polygons->ints, (std::vector<int32_t>{0, 1, -3}));
  // The array is present in the file, but edgeFlag has not been set on this reader. The last part
  // of this test sets it.
  EXPECT_EQ(geometry->GetLayer(FBX::ELEMENT_EDGES), nullptr) << "edges are read only on request";

  const FBX::ELEMENTLAYER* normals = geometry->GetLayer(FBX::ELEMENT_NORMALS);
  // The first layer held 0,0,1. Values and mapping must both come from the second layer, or the
  // normals would be applied by the wrong rule.
  EXPECT_EQ(normals->data, (std::vector<double>{0, 1, 0})) << "the second normal layer wins";
  EXPECT_EQ(normals->mapping, FBX::MAPPING_BYVERTICE);
  // A layer element's name keeps its colon, unlike the plain arrays above, whose names are stored
  // without it. The layer's number is not part of the name.
  EXPECT_EQ(normals->name, "LayerElementNormal:");

  const FBX::ELEMENTLAYER* uv = geometry->GetLayer(FBX::ELEMENT_UV);
  // Set 0 has its own kind, and its UVIndex array goes to index beside the coordinates. With
  // IndexToDirect, the three zeros make all three corners use the pair 0.5,0.25.
  EXPECT_EQ(uv->data, (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(uv->index, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(uv->reference, FBX::REFERENCE_INDEXTODIRECT);
  // Sets 1 and 2 are filed under the same kind, so set 1's 1,1 is gone.
  EXPECT_EQ(geometry->GetLayer(FBX::ELEMENT_UV2)->data, (std::vector<double>{2, 2})) << "set 2 replaces set 1";

  const FBX::ELEMENTLAYER* materials = geometry->GetLayer(FBX::ELEMENT_MATERIALS);
  // Material numbers are indices by nature and go to index, leaving data empty. Mapped by polygon,
  // 0,1,1 gives material 0 to the first polygon and 1 to the next two.
  EXPECT_EQ(materials->index, (std::vector<int32_t>{0, 1, 1}));
  EXPECT_TRUE(materials->data.empty());
  EXPECT_EQ(materials->mapping, FBX::MAPPING_BYPOLYGON);
  const FBX::ELEMENTLAYER* colors = geometry->GetLayer(FBX::ELEMENT_COLORS);
  // One RGBA colour of four values serves the whole mesh under AllSame, and ColorIndex fills index
  // just as UVIndex does.
  EXPECT_EQ(colors->data, (std::vector<double>{1, 0, 0, 1}));
  EXPECT_EQ(colors->mapping, FBX::MAPPING_ALLSAME);
  EXPECT_EQ(colors->index, (std::vector<int32_t>{0}));
  EXPECT_EQ(geometry->GetLayer(FBX::ELEMENT_TANGENTS)->data, (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(geometry->GetLayer(FBX::ELEMENT_BINORMALS)->data, (std::vector<double>{0, 1, 0}));
  // The conversion status collects errors over the whole parse, so this single check covers the
  // arrays read above, negative and exponent forms included.
  EXPECT_FALSE(file.reader.GetConversion().failed);

  const FBX::GEOMETRY* empty = file.reader.ParseGeometry(file.Block(43));
  EXPECT_TRUE(empty->layers.empty()) << "a count of 0 makes no element";
  EXPECT_EQ(empty->hasColor, 0);

  // A second reader is needed because the flag must be set before ParseGeometry runs, and a
  // geometry already parsed would show no change.
  IndexedFbx again(FbxFile("\tGeometry: 5, \"Geometry::\", \"Mesh\" {\n" + Array("Edges", 2, "0,1") + "\t}\n"));
  again.reader.edgeFlag = 1;
  EXPECT_EQ(again.reader.ParseGeometry(again.Block(5))->GetLayer(FBX::ELEMENT_EDGES)->ints,
            (std::vector<int32_t>{0, 1}));
}

// The words are near misses: "Index" is the start of "IndexToDirect" and must still not match it.
TEST(FbxRecords, UnknownMappingAndReferenceTypesAreLoggedAndLeftAtZero) {
  IndexedFbx file(
      FbxFile("\tGeometry: 1, \"Geometry::\", \"Mesh\" {\n\t\tLayerElementNormal: 0 {\n"
              "\t\t\tMappingInformationType: \"ByEdge\"\n\t\t\tReferenceInformationType: \"Index\"\n" +
              Array("Normals", 3, "0,0,1", "\t\t\t") + "\t\t}\n\t}\n"));
  // The capture opens just before the parse, and From keeps only the lines of the function that
  // reads the layers.
  LogCapture log;
  const FBX::ELEMENTLAYER* normals = file.reader.ParseGeometry(file.Block(1))->GetLayer(FBX::ELEMENT_NORMALS);
  EXPECT_EQ(normals->mapping, FBX::MAPPING_NONE);
  // An unknown reference word ends up as REFERENCE_DIRECT, so the field does not reveal the
  // problem, but the log line does.
  EXPECT_EQ(normals->reference, FBX::REFERENCE_DIRECT);
  const std::vector<LogLine> lines = log.From("QUORL::MODELFBX::ParseGeometryLayer");
  // The count is asserted before the lines are indexed. The messages follow the order of the two
  // entries in the layer.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, 3);
  EXPECT_EQ(lines[0].text, "Unknown mapping information type: ByEdge");
  EXPECT_EQ(lines[1].level, 3);
  EXPECT_EQ(lines[1].text, "Unknown reference information type: Index");
}

TEST(FbxRecords, MaterialsTexturesAndVideos) {
  // The doubled escapes put two backslashes into the file text. In the video, the content chunks
  // are the lines that start with a comma. The string on the Content line itself is no chunk, and
  // a Filename line stands between the two chunks.
  IndexedFbx file(FbxFile("\tMaterial: 1, \"Material::paper\", \"\" {\n\t\tVersion: 102\n" +
                          Properties(Property("DiffuseColor", "0.8,0.7,0.6") + Property("AmbientColor", "0.1,0.2,0.3") +
                                     Property("SpecularColor", "1,1,1") + Property("Emissive", "0,0.5,0")) +
                          "\t}\n"
                          "\tMaterial: 2, \"Material::plain\", \"\" {\n\t\tVersion: 102\n\t}\n"
                          "\tTexture: 3, \"Texture::solid\", \"\" {\n\t\tMedia: \"Video::clip\"\n"
                          "\t\tRelativeFilename: \"maps\\\\wood.png\"\n" +
                          Properties("\t\t\tP: \"3dsMax|params|solidcolor\", \"Color\", \"\", \"A\",0.5,0.25,0,1\n") +
                          "\t}\n"
                          "\tVideo: 4, \"Video::clip\", \"Clip\" {\n\t\tFilename: \"C:\\\\maps\\\\wood.png\"\n"
                          "\t\tRelativeFilename: \"maps\\\\wood.png\"\n\t\tContent: , \"notachunk\"\n"
                          "\t\t\t,\"iVBORw0KGgo\"\n\t\tFilename: \"after.png\"\n\t\t\t,\"AAAASUVORK5CYII=\"\n\t}\n"));
  const FBX::MATERIAL* material = file.reader.ParseMaterial(file.Block(1));
  EXPECT_EQ(material->name, "Material::paper");
  // DiffuseColor and AmbientColor write the same field. The file gives 0.6 and then 0.3 for the
  // third component, so the order of the lines decides.
  EXPECT_FLOAT_EQ(material->diffuse[2], 0.3f) << "the later AmbientColor line wins";
  EXPECT_FLOAT_EQ(material->specular[0], 1.0f);
  EXPECT_FLOAT_EQ(material->emissive[1], 0.5f);
  // A material without properties starts out black, not with leftovers of the one parsed before
  // it.
  EXPECT_EQ(file.reader.ParseMaterial(file.Block(2))->diffuse[0], 0.0f);

  const FBX::TEXTURE* texture = file.reader.ParseTexture(file.Block(3));
  // A solid colour has no image file, so its four values are turned into text that can stand for
  // the texture.
  EXPECT_EQ(texture->description, "rgba(0.5,0.25,0,1)");
  EXPECT_EQ(texture->media, "Video::clip");
  // The path keeps both backslashes: strings are stored as they stand in the file, without
  // resolving escapes.
  EXPECT_EQ(texture->relativeFilename, "maps\\\\wood.png");

  const FBX::VIDEO* video = file.reader.ParseVideo(file.Block(4));
  EXPECT_EQ(video->filename, "C:\\\\maps\\\\wood.png") << "a Filename after Content is not read";
  EXPECT_EQ(video->relativeFilename, "maps\\\\wood.png");
  // The Filename line between the chunks neither ends the content nor joins it, and the chunks
  // stay separate, still in base64.
  EXPECT_EQ(video->content, (std::vector<std::string>{"iVBORw0KGgo", "AAAASUVORK5CYII="}));
}

// Both records draw on two places: the property block and direct children of the object such as
// Position and TypeFlags.
TEST(FbxRecords, CamerasAndLights) {
  IndexedFbx file(FbxFile("\tNodeAttribute: 1, \"NodeAttribute::cam\", \"Camera\" {\n" +
                          Properties(Property("AspectWidth", "1920") + Property("AspectHeight", "1080") +
                                     Property("FilmWidth", "1.4") + Property("FilmHeight", "0.9") +
                                     Property("FieldOfView", "40") + Property("FocalLength", "35")) +
                          "\t\tPosition: 1,2,3\n\t\tUp: 0,1,0\n\t\tLookAt: 0,0,-1\n\t}\n"
                          "\tNodeAttribute: 2, \"NodeAttribute::lamp\", \"Light\" {\n" +
                          Properties(Property("Intensity", "150") + Property("3dsMax|ParamBlock_0|Multiplier", "2") +
                                     Property("3dsMax|ParamBlock_0|Color", "1,0.5,0")) +
                          "\t\tTypeFlags: \"Light\"\n\t}\n"));
  const FBX::CAMERA* camera = file.reader.ParseCamera(file.Block(1));
  EXPECT_EQ(camera->name, "NodeAttribute::cam");
  EXPECT_EQ(camera->aspectWidth, 1920.0f);
  EXPECT_EQ(camera->aspectHeight, 1080.0f);
  // 1.4 and 0.9 have no exact binary form, hence the float comparison. The whole numbers around
  // them can be compared exactly.
  EXPECT_FLOAT_EQ(camera->filmWidth, 1.4f);
  EXPECT_FLOAT_EQ(camera->filmHeight, 0.9f);
  EXPECT_EQ(camera->fieldOfView, 40.0f);
  EXPECT_EQ(camera->focalLength, 35.0f);
  EXPECT_EQ(camera->position[2], 3.0f);
  EXPECT_EQ(camera->up[1], 1.0f);
  EXPECT_EQ(camera->lookAt[2], -1.0f);

  const FBX::LIGHT* light = file.reader.ParseLight(file.Block(2));
  EXPECT_EQ(light->name, "NodeAttribute::lamp");
  // Intensity and multiplier are kept apart as 150 and 2. Their product is not formed here.
  EXPECT_EQ(light->intensity, 150.0f);
  EXPECT_EQ(light->multiplier, 2.0f);
  EXPECT_EQ(light->color[1], 0.5f);
  EXPECT_EQ(light->typeFlags, "Light");
}

TEST(FbxRecords, EverySkinTakesTheFirstPoseAndClustersTheirArrays) {
  // An identity matrix except for 5,6,7 at positions 12 to 14, which show whether the values keep
  // their order.
  std::string identity = "1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1";
  // The pose with id 10 is written first but has the higher id, and its single node 99 would
  // betray its use. Pose 5 lists node 100, then 101 with a matrix of four values, then 100 again.
  // The skins name no pose at all.
  IndexedFbx file(FbxFile("\tPose: 10, \"Pose::second\", \"BindPose\" {\n\t\tPoseNode:  {\n\t\t\tNode: 99\n" +
                          Array("Matrix", 16, identity, "\t\t\t") + "\t\t}\n\t}\n" +
                          "\tPose: 5, \"Pose::first\", \"BindPose\" {\n\t\tType: \"BindPose\"\n"
                          "\t\tPoseNode:  {\n\t\t\tNode: 100\n" +
                          Array("Matrix", 16, identity, "\t\t\t") + "\t\t}\n\t\tPoseNode:  {\n\t\t\tNode: 101\n" +
                          Array("Matrix", 4, "2,0,0,0", "\t\t\t") + "\t\t}\n\t\tPoseNode:  {\n\t\t\tNode: 100\n" +
                          Array("Matrix", 16, identity, "\t\t\t") + "\t\t}\n\t}\n" +
                          "\tDeformer: 20, \"Deformer::skinA\", \"Skin\" {\n\t}\n"
                          "\tDeformer: 21, \"Deformer::skinB\", \"Skin\" {\n\t}\n"
                          "\tDeformer: 30, \"SubDeformer::bone1\", \"Cluster\" {\n" +
                          Array("Indexes", 3, "0,1,2") + Array("Weights", 3, "1,0.5,0.25") +
                          Array("Transform", 16, identity) + Array("TransformLink", 16, identity) + "\t}\n" +
                          "\tDeformer: 31, \"SubDeformer::bone2\", \"Cluster\" {\n" + Array("Transform", 4, "1,2,3,4") +
                          "\t}\n"));
  FBX::SKIN* a = file.reader.ParseSkin(file.Block(20));
  FBX::SKIN* b = file.reader.ParseSkin(file.Block(21));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "Deformer::skinA");
  // Neither skin block has children, yet both must carry the full bind pose.
  for (const FBX::SKIN* skin : {a, b}) {
    ASSERT_EQ(skin->bindPose.size(), 2u) << "the Pose of the lowest id, a repeated node replaced";
    const FBX::POSENODE* node = skin->bindPose.at(100);
    EXPECT_EQ(node->nodeId, 100);
    // Ordinals count the PoseNode entries from 0, repeats included: 100 is 0, 101 is 1 and the
    // second 100 is 2. The later entry replaces the earlier one, so 2 remains.
    EXPECT_EQ(node->ordinal, 2);
    EXPECT_EQ(node->matrix.elements[12], 5.0f);
    EXPECT_EQ(node->matrix.elements[15], 1.0f);
    const FBX::POSENODE* shortMatrix = skin->bindPose.at(101);
    EXPECT_EQ(shortMatrix->ordinal, 1);
    EXPECT_EQ(shortMatrix->matrix.elements[0], 2.0f);
    // The missing part is filled with zeros, not from an identity matrix, where this element would
    // be 1.
    EXPECT_EQ(shortMatrix->matrix.elements[15], 0.0f) << "values the file lacks are 0";
  }

  // Clusters are numbered from 0. File order, id order and parse order agree here.
  const FBX::CLUSTER* first = file.reader.ParseCluster(file.Block(30));
  const FBX::CLUSTER* second = file.reader.ParseCluster(file.Block(31));
  EXPECT_EQ(first->ordinal, 0);
  EXPECT_EQ(second->ordinal, 1);
  EXPECT_EQ(first->name, "SubDeformer::bone1");
  EXPECT_EQ(first->indexes, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(first->weights, (std::vector<double>{1, 0.5, 0.25}));
  ASSERT_EQ(first->transformLink.size(), 16u);
  // Position 13 holds the 6 of the matrix defined at the top, which would be 0 in a plain
  // identity.
  EXPECT_EQ(first->transformLink[13], 6.0);
  // A short array is padded to sixteen values, whereas an array the cluster lacks stays empty, as
  // transformLink shows. Code using a cluster must check for empty before it indexes.
  ASSERT_EQ(second->transform.size(), 16u);
  EXPECT_EQ(second->transform[3], 4.0);
  EXPECT_EQ(second->transform[4], 0.0);
  EXPECT_TRUE(second->transformLink.empty());
  // A repeated parse returns the cached record, so the cluster is not numbered a second time.
  EXPECT_EQ(file.reader.ParseCluster(file.Block(30)), first);
}

}  // namespace
