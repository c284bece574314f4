// The FBX model reader: the document parser, number readers, Model objects,
// mesh and line geometry, materials, textures, videos, cameras and lights,
// animation, skins, limbs, poses and blend shapes through the links, whole
// loads of the fixtures of tests/data/fbx (made by make_model_fixtures.py
// through tools/fbxgen.py) and broken files and connections.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BASE64.h"
#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPIMAGE.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPMODEL.h"
#include "GRPMODELFBX.h"
#include "GRPOBJECT.h"
#include "GRPSHAPE.h"
#include "GRPTEXTURE.h"
#include "LogCapture.h"
#include "PngWriter.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

namespace {

// Reads in binary mode, so line endings and stray bytes reach the parser as they lie on disk. A
// missing fixture gives an empty string rather than a failure here; the mutation loops below
// therefore assert that the text is not empty before they pick positions in it.
std::string ReadFixture(const std::string& name) {
  std::ifstream stream(std::string(QUORL_TEST_DATA_DIR) + "/fbx/" + name, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// A document of the seven top-level blocks with the given settings lines,
// objects and connections.
std::string Document(const std::string& objects, const std::string& connections = "",
                     const std::string& settings = "") {
  // The order is fixed, because the reader takes these blocks by position: header, settings,
  // documents, references, definitions, objects, connections. The arguments are pasted in
  // unchanged, so a caller's lines must end with a line feed or the closing brace lands on the
  // last of them. Settings lines go inside the Properties70 block of GlobalSettings.
  return "; FBX 7.4.0 project file\n"
         "FBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n"
         "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n" +
         settings +
         "\t}\n}\n"
         "Documents:  {\n\tCount: 1\n}\n"
         "References:  {\n}\n"
         "Definitions:  {\n\tVersion: 100\n}\n"
         "Objects:  {\n" +
         objects + "}\nConnections:  {\n" + connections + "}\n";
}

// A Model object with its version line and properties block.
std::string Model(int64_t id, const std::string& name, const std::string& kind, const std::string& lines = "") {
  // The three values after "Model:" are the id, the name with its "Model::" prefix and the kind.
  // ClassifyNode chooses the object's class from the kind, and Connections refer to the object by
  // the id. The lines given end up inside Properties70, after the Version line.
  return "\tModel: " + std::to_string(id) + ", \"Model::" + name + "\", \"" + kind + "\" {\n\t\tVersion: 232\n" +
         "\t\tProperties70:  {\n" + lines + "\t\t}\n\t}\n";
}

// Writes a property line with empty type fields, so the values start at the fifth property (index
// 4), after the name, two types and the flag. Values are pasted raw: "1,2,3" becomes three
// properties, and a caller who wants a quoted string must bring the quotes along.
std::string Line(const std::string& name, const std::string& values) {
  return "\t\t\tP: \"" + name + "\", \"\", \"\", \"A\"," + values + "\n";
}

// Gives each test a temporary base folder with a graphics folder in it, where the readers look for
// models and pictures whatever folder a path names. The material library and the folder table are
// process-wide, so both are torn down after each test; otherwise materials or images found by name
// would leak from one test into the next.
class FbxModel : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempFolder("quorlfbxmodel");
    // An empty root would turn the paths below into ones that start at the file system's root. The
    // fatal failure also keeps the test body from running.
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/graphics");
    // Must come before a reader is used, since file names are resolved against this base.
    RESOURCEFOLDERS::Instance()->SetBase(root);
  }
  void TearDown() override {
    // The library only lists images; the readers made these.
    if (GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::FindInstance()) {
      // The images are deleted while the library still exists, because its list is the way to
      // reach them. Clearing the list afterwards leaves no pointer to a deleted image behind for
      // DestroyInstance to meet.
      for (auto& [name, image] : library->GetImages()) delete image;
      library->GetImages().clear();
    }
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    // The folder goes last, after the singletons that were pointed at it have been destroyed.
    std::filesystem::remove_all(root);
  }

  void Write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before a test calls Load.
    std::ofstream(root + "/graphics/" + name, std::ios::binary) << text;
  }

  // Reads the document without linking it; the reader keeps its records.
  GRPOBJECT* Read(GRPMODELFBX& reader, const std::string& text) {
    // A non-fatal check, because a function that returns a value cannot use ASSERT. The object
    // passes to the fixture here, so a second Read in the same test deletes the object of the
    // first. What a test still uses after that must belong to something else, as a library
    // material does.
    EXPECT_TRUE(reader.ReadDocument(text));
    owned.reset(reader.GetObject());
    return reader.GetObject();
  }

  std::string root;
  // Holds the object made by the last Read. As a member it is destroyed with the fixture, which is
  // after TearDown has run; objects that tests hold in local pointers go before TearDown.
  std::unique_ptr<GRPOBJECT> owned;
};

// Returns a copy of the vertex and does not check the index, so the mesh's vertex count should be
// asserted before a vertex is looked at.
GRPMESH::VERTEX VertexAt(GRPMESH* mesh, int index) { return mesh->GetVertices()[index]; }

}  // namespace

// ================================================================ numbers

TEST(FbxModelNumbers, ParseDoubleReadsTheWrittenForms) {
  // The table covers signs, a trailing point, exponents with and without a plus, and text in front
  // of the number ("a: 42"). Text without a number gives 0. "0e400" must give 0 and not the NaN
  // that zero times infinity would make. The 30-digit number does not fit a 64-bit integer, so
  // digits cannot simply be gathered in one.
  struct CASE {
    const char* text;
    double value;
  } cases[] = {
      {"-1.5e-2", -0.015},
      {"3.", 3.0},
      {"2e3", 2000.0},
      {"1e+05", 100000.0},
      {"a: 42", 42.0},
      {"0.000125", 0.000125},
      {"-0", 0.0},
      {"", 0.0},
      {"abc", 0.0},
      {"0e400", 0.0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      // The point starts the number: ".5" is half, not 5 as a scan that
      // skipped the point would read it.
      {".5", 0.5},
      {"-.25", -0.25},
  };
  // The end is passed explicitly, as the parser reads ranges inside a larger text and cannot count
  // on a terminator. The comparison allows a few units in the last place, so digit-by-digit
  // arithmetic may differ slightly from the compiler's own reading of the constant.
  for (const CASE& c : cases) {
    const char* end = c.text + std::strlen(c.text);
    EXPECT_DOUBLE_EQ(FBX::ParseDouble(c.text, end, nullptr), c.value) << c.text;
  }
  // Exponents are held within +-400: the result is infinite or zero, and
  // reading it costs no loop of a billion steps.
  const char huge[] = "1e999999999";
  // The length is sizeof minus one, which leaves the terminating zero out of the range.
  EXPECT_TRUE(std::isinf(FBX::ParseDouble(huge, huge + sizeof(huge) - 1, nullptr)));
  const char tiny[] = "1e-999999999";
  EXPECT_EQ(FBX::ParseDouble(tiny, tiny + sizeof(tiny) - 1, nullptr), 0.0);
}

// Pins down the two halves of the contract: characters at or past the end are not consumed even
// when they would continue the number, and the third argument receives the place where reading
// stopped. A caller can go on from there to the next value.
TEST(FbxModelNumbers, ParseDoubleStopsAtTheEndAndReportsWhereItStopped) {
  const char text[] = "12.5,7";
  const char* after = nullptr;
  EXPECT_DOUBLE_EQ(FBX::ParseDouble(text, text + 2, &after), 12.0);  // "12" only
  EXPECT_EQ(after, text + 2);
  // With the whole text in range the number runs through ".5" and stops at the comma, which is at
  // offset 4.
  EXPECT_DOUBLE_EQ(FBX::ParseDouble(text, text + sizeof(text) - 1, &after), 12.5);
  EXPECT_EQ(after, text + 4);
}

// The count written in a file is not proof that so many values follow, so the array readers take
// the body's range as well as the count. They return an array made with new[], which the unique
// pointers here release, or null when the count is refused.
TEST(FbxModelNumbers, ArraysAreBoundedByTheirBody) {
  std::string body = "a: 1,-2,3.5\n";
  const char* end = body.data() + body.size();
  std::unique_ptr<double[]> doubles(FBX::ParseDoubleArray(body.data(), end, 3));
  ASSERT_NE(doubles, nullptr);
  EXPECT_EQ(doubles[1], -2.0);
  EXPECT_EQ(doubles[2], 3.5);

  // Fewer numbers than counted: the rest stay 0; more than the body can hold:
  // refused.
  std::unique_ptr<int32_t[]> ints(FBX::ParseIntArray(body.data(), end, 5));
  // Five values are asked for and three are written. The body is 12 characters long, so a count of
  // 5 is still accepted and the last two entries keep their zero; 1000 values could not fit in it
  // and give null below, as does a count of 0.
  ASSERT_NE(ints, nullptr);
  EXPECT_EQ(ints[0], 1);
  EXPECT_EQ(ints[2], 3);  // 3.5 cut towards zero
  EXPECT_EQ(ints[4], 0);
  EXPECT_EQ(FBX::ParseIntArray(body.data(), end, 1000), nullptr);
  EXPECT_EQ(FBX::ParseIntArray(body.data(), end, 0), nullptr);

  std::string wide = "a: 99999999999,-99999999999,-1\n";
  const char* wideEnd = wide.data() + wide.size();
  // Values beyond 32 bits are held at the limits instead of wrapping: 99999999999 becomes
  // 2147483647 and -99999999999 becomes -2147483648. The same text read as 64-bit integers keeps
  // its values.
  std::unique_ptr<int32_t[]> held(FBX::ParseIntArray(wide.data(), wideEnd, 3));
  EXPECT_EQ(held[0], INT32_MAX);
  EXPECT_EQ(held[1], INT32_MIN);
  std::unique_ptr<uint64_t[]> ids(FBX::ParseUInt64Array(wide.data(), wideEnd, 3));
  EXPECT_EQ(ids[2], UINT64_MAX);  // the 64-bit pattern of -1
  std::unique_ptr<int64_t[]> times(FBX::ParseInt64Array(wide.data(), wideEnd, 3));
  EXPECT_EQ(times[1], -99999999999LL);
}

// ================================================================ parser

TEST(FbxModelParser, LinesPropertiesAndBodies) {
  // Six nodes come out at the top level: the first line is a comment, "Child:" belongs to the
  // block of "Name:", and the closing brace makes no node. The text stops right after "5" to show
  // that the last line needs no line feed.
  std::string text =
      "; a comment\n"
      "Name: \"a, b c\", \"\",7 {\n"
      "\tChild: 1\n"
      "}\n"
      "  ; word\n"
      "Crlf: 1,2\r\n"
      "P: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1,2,3\n"
      "Alone:\n"
      "Last: 5";
  FBXNODE root;
  GRPMODELFBX reader;
  // Parses one level. A block's content is recorded as a body and read when ParseBody is called
  // for that node, which lets a reader leave blocks it does not need unparsed.
  reader.ParseBlock(text.data(), text.data() + text.size(), &root);
  ASSERT_EQ(root.children.size(), 6u);

  FBXNODE* named = root.children[0];
  EXPECT_EQ(named->name, "Name:");
  ASSERT_EQ(named->properties.size(), 3u);
  EXPECT_EQ(named->properties[0], "a, b c");  // quoted commas and blanks stay
  EXPECT_EQ(named->properties[1], "");
  EXPECT_EQ(named->properties[2], "7");
  ASSERT_NE(named->body, nullptr);
  EXPECT_TRUE(named->children.empty());  // bodies wait for ParseBody
  // Must be called before the children are looked at. The second call shows that it may be
  // repeated, so separate steps of a load can ask for the same body without doubling its children.
  reader.ParseBody(named);
  reader.ParseBody(named);  // a second parse adds nothing
  ASSERT_EQ(named->children.size(), 1u);
  EXPECT_EQ(named->children[0]->name, "Child:");

  // Only a ";" after tabs starts a comment.
  EXPECT_EQ(root.children[1]->name, ";");
  EXPECT_EQ(root.children[1]->GetProperty(0), "word");

  // A carriage return ends the token but not the line.
  FBXNODE* crlf = root.children[2];
  // The carriage return closes the token "2", and the line feed then closes an empty one, so two
  // values give three properties. Code that reads properties must go by index and not by how many
  // there are, or files with Windows line endings would read differently.
  ASSERT_EQ(crlf->properties.size(), 3u);
  EXPECT_EQ(crlf->properties[1], "2");
  EXPECT_EQ(crlf->properties[2], "");

  FBXNODE* p = root.children[3];
  // Seven properties: the name, two types, the flag and three numbers. GetVector takes the numbers
  // at indices 4 to 6, which is why x is 1 and z is 3.
  ASSERT_EQ(p->properties.size(), 7u);
  const GRPVECTOR v = p->GetVector();
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.z, 3.0f);

  EXPECT_TRUE(root.children[4]->properties.empty());
  EXPECT_EQ(root.children[5]->name, "Last:");
  EXPECT_EQ(root.children[5]->GetProperty(0), "5");  // the text ends without a line feed
}

// The kind word alone does not decide the class. "LimbNode" means LIMB_NODE on a Model but
// LIMB_NODE_ATTRIBUTE on a NodeAttribute, and "Line" is a plain MODEL on a Model but LINE_GEOMETRY
// on a Geometry. A combination that is not known gives NONE.
TEST(FbxModelParser, ClassifiesObjectsByNameAndKind) {
  struct CASE {
    const char* name;
    const char* kind;
    FBX::CONNECTION code;
  } cases[] = {{"Model:", "Mesh", FBX::MODEL},
               {"Model:", "Line", FBX::MODEL},
               {"Model:", "Camera", FBX::MODEL_CAMERA},
               {"Model:", "LimbNode", FBX::LIMB_NODE},
               {"Model:", "Other", FBX::NONE},
               {"NodeAttribute:", "Limb", FBX::LIMB_ATTRIBUTE},
               {"NodeAttribute:", "LimbNode", FBX::LIMB_NODE_ATTRIBUTE},
               {"Geometry:", "Line", FBX::LINE_GEOMETRY},
               {"Texture:", "", FBX::TEXTURE},
               {"Deformer:", "Cluster", FBX::CLUSTER},
               {"Pose:", "BindPose", FBX::POSE},
               {"CollectionExclusive:", "", FBX::COLLECTION_EXCLUSIVE},
               {"Implementation:", "", FBX::NONE}};
  for (const CASE& c : cases) {
    FBXNODE node;
    node.name = c.name;
    // Only the third property matters for these cases; the first two stand where the id and the
    // name would be.
    node.properties = {"1", "x", c.kind};
    EXPECT_EQ(GRPMODELFBX::ClassifyNode(&node), c.code) << c.name << " " << c.kind;
  }
}

TEST(FbxModelParser, MatrixAndArrayReadsStayInsideTheBody) {
  // The two blocks have wrong counts in opposite directions: the first promises 16 numbers and
  // holds 3, the second promises 4 and holds 16. GetMatrix goes by the numbers found in the body,
  // so it refuses the first and fills the matrix from the second.
  std::string text = "Matrix: *16 {\n\ta: 1,2,3\n}\nNext: *4 {\n\ta: 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n}\n";
  FBXNODE root;
  GRPMODELFBX reader;
  reader.ParseBlock(text.data(), text.data() + text.size(), &root);
  ASSERT_EQ(root.children.size(), 2u);
  GRPMATRIX matrix;
  EXPECT_FALSE(root.children[0]->GetMatrix(matrix));  // three numbers, not the next block's
  EXPECT_TRUE(root.children[1]->GetMatrix(matrix));
  EXPECT_EQ(matrix.elements[15], 16.0f);

  // Starts at -1 so that the check below proves the failed read writes a 0 into it. A caller that
  // loops up to the count then does nothing, instead of walking a null array.
  int32_t count = -1;
  // The body is shortened by hand to its first three characters, while the count of the block
  // still says 16. The read must respect the new length, give null and log one warning.
  root.children[0]->bodyLength = 3;  // "a: " only
  LogCapture log;
  EXPECT_EQ(root.children[0]->ReadIntArray(count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(log.CountAtLevel(3), 1);
}

// ================================================================ load

TEST_F(FbxModel, BinaryEmptyAndMissingFilesGiveNoObject) {
  Write("signature.fbx", "Kaydara FBX Binary");
  // The length is given explicitly because the literal contains zero bytes; without it the string
  // would end at the first of them. The other file stops right after the readable signature, so
  // recognition must not depend on the bytes that follow it.
  Write("binary.fbx", std::string("Kaydara FBX Binary  \0\x1a\0\xe8\x1c\0\0", 27));
  Write("empty.fbx", "");
  for (const char* name : {"signature.fbx", "binary.fbx"}) {
    LogCapture log;
    GRPMODELFBX reader;
    EXPECT_EQ(reader.Load(name, -1), nullptr);
    ASSERT_EQ(log.TextsFrom("GRPMODELFBX::Load").size(), 1u);
    EXPECT_EQ(log.TextsFrom("GRPMODELFBX::Load")[0], "The file is binary. Binary files are not supported.");
    // After a failed load the reader must hold no object, or a later user of the reader could
    // reach one that is gone.
    EXPECT_EQ(reader.GetObject(), nullptr);
  }
  GRPMODELFBX reader;
  EXPECT_EQ(reader.Load("empty.fbx", -1), nullptr);
  EXPECT_EQ(reader.GetObject(), nullptr);

  LogCapture log;
  EXPECT_EQ(reader.Load("folder/missing.fbx", -1), nullptr);
  ASSERT_EQ(log.From("GRPMODELFBX::Load").size(), 1u);
  EXPECT_EQ(log.From("GRPMODELFBX::Load")[0].level, 4);
  // rfind with position 0 is a test for "starts with". The message names the path as the caller
  // gave it, including the folder, and the rest of the line is left unchecked.
  EXPECT_EQ(log.TextsFrom("GRPMODELFBX::Load")[0].rfind("Unable to open file: folder/missing.fbx ", 0), 0u);
}

TEST_F(FbxModel, EveryMeshModelIsKeptWhateverItsName) {
  // Six boxes: four named "Cube", two unnamed; box k stands at x = 10 k and
  // is k + 1 high, so each element can be matched to its Model.
  Write("twins.fbx", ReadFixture("twins.fbx"));
  GRPMODELFBX reader;
  std::unique_ptr<GRPOBJECT> object(reader.Load("twins.fbx", -1));
  ASSERT_NE(object, nullptr);
  ZVECTOR<GRPELEMENT*>& elements = object->GetElements();
  // Looking nodes up by name would fold these six into two, "Model::Cube" and "Model::". Six
  // elements with the names in file order show that objects of one file are told apart by id.
  ASSERT_EQ(elements.GetSize(), 6u);
  const char* names[] = {"Model::Cube", "Model::Cube", "Model::", "Model::Cube", "Model::", "Model::Cube"};
  for (uint32_t k = 0; k < 6; k++) {
    GRPELEMENT* element = elements.FastGet(k);
    GRPNODE* node = element->GetNode();
    ASSERT_NE(node, nullptr) << k;
    EXPECT_EQ(node->GetName(), names[k]) << k;
    EXPECT_EQ(node->GetPosition().x, 10.0f * k) << k;
    GRPMESH* mesh = element->GetMesh();
    ASSERT_NE(mesh, nullptr) << k;
    // A box is 6 faces of 2 triangles with 3 corners each, which makes 36 vertices as corners are
    // not shared.
    ASSERT_EQ(mesh->GetVertexCount(), 36) << k;
    float top = 0.0f;
    for (int i = 0; i < 36; i++) top = std::max(top, VertexAt(mesh, i).position[2]);
    // The highest z identifies the box. For k = 3 the node stands at x = 30 and the top is at 4,
    // so a mesh attached to the wrong node shows up here even though both are called "Cube".
    EXPECT_EQ(top, float(k + 1)) << k;
    // Compares with the elements before it, so by the end each pair has been checked once for
    // sharing a node.
    for (uint32_t other = 0; other < k; other++) EXPECT_NE(elements.FastGet(other)->GetNode(), node) << k;
  }
}

TEST_F(FbxModel, LoadsTheCubeFixtureWhole) {
  Write("cube.fbx", ReadFixture("cube.fbx"));
  // A picture two pixels wide and one high. The width of 2 checked at the end can then only come
  // from this file having been read and handed to the texture.
  const pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(2, 1, {9, 8, 7, 255}));
  std::ofstream(root + "/graphics/wood.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), png.size());
  GRPMODELFBX reader;
  // Folders of the given path are dropped: the file lies in graphics.
  std::unique_ptr<GRPOBJECT> object(reader.Load("some/where/cube.fbx", -1));
  ASSERT_NE(object, nullptr);
  GRPNODE* root = object->GetRootNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName(), "Model::RootNode");
  GRPNODE* holder = object->FindNode("Model::Holder");
  GRPNODE* cube = object->FindNode("Model::Cube");
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(cube, nullptr);
  // The chain root, Holder, Cube comes from the connections and not from the order of the objects
  // in the file.
  EXPECT_EQ(holder->GetParent(), root);
  EXPECT_EQ(cube->GetParent(), holder);
  EXPECT_TRUE(cube->IsLoaded());
  EXPECT_EQ(holder->GetPosition().y, 2.0f);
  EXPECT_EQ(cube->GetScale().x, 2.0f);

  GRPELEMENT* element = object->FindElement("Model::Cube");
  ASSERT_NE(element, nullptr);
  GRPMESH* mesh = element->GetMesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetVertexCount(), 36);
  ASSERT_EQ(mesh->GetIndexCount(), 36);
  // Vertices are written out per triangle corner, so the index list simply counts up. Code that
  // looks up a vertex by triangle may rely on corner c of triangle t being vertex 3t + c.
  for (int i = 0; i < 36; i++) ASSERT_EQ(mesh->GetIndices()[i], uint32_t(i));
  // Triangle 0 of face -z: corners 0, 2, 3 with the face's normal and UVs.
  EXPECT_EQ(VertexAt(mesh, 1).position[1], 1.0f);
  EXPECT_EQ(VertexAt(mesh, 1).normal[2], -1.0f);
  EXPECT_EQ(VertexAt(mesh, 2).texCoord[0], 1.0f);
  EXPECT_EQ(VertexAt(mesh, 2).texCoord[1], 1.0f);

  GRPMATERIAL* material = cube->GetMaterial();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetName(), "Material::cube_paint");
  EXPECT_FLOAT_EQ(material->GetAttributes().GetDiffuse().g, 0.5f);
  // Its texture: named after the file, pixels from the video's file, which
  // is looked for in graphics whatever folder the file names.
  GRPTEXTURE* wood = material->GetTexture(0);
  ASSERT_NE(wood, nullptr);
  EXPECT_EQ(wood->GetName(), "wood.png");
  EXPECT_EQ(wood->GetWidth(), 2.0f);
  EXPECT_EQ(reader.GetObjectCount(), 0u);  // the records go with the load
}

TEST_F(FbxModel, BlocksAreTakenByPosition) {
  const std::string settings = Line("UpAxis", "2");
  std::string good = Document(Model(10, "A", "Null"), "\tC: \"OO\",10,0\n", settings);
  // A comment line between blocks shifts nothing.
  std::string commented = good;
  // The added line lies between two blocks. If it were counted as a block, Documents and those
  // after it would move by one and neither the objects nor the links would be found.
  commented.insert(commented.find("Documents:"), "; between blocks\n");
  Write("commented.fbx", commented);
  GRPMODELFBX reader;
  std::unique_ptr<GRPOBJECT> object(reader.Load("commented.fbx", -1));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetUpAxis(), 2);
  EXPECT_NE(object->FindNode("Model::A"), nullptr);

  // Documents before GlobalSettings: the settings read are the wrong block's.
  std::string swapped = good;
  const size_t settingsAt = swapped.find("GlobalSettings:");
  const size_t documentsAt = swapped.find("Documents:");
  const size_t referencesAt = swapped.find("References:");
  // Moves Documents in front of GlobalSettings and leaves the rest in place. The second position
  // now holds a block without UpAxis; the load still succeeds, since a setting that is not found
  // keeps its default.
  swapped = swapped.substr(0, settingsAt) + swapped.substr(documentsAt, referencesAt - documentsAt) +
            swapped.substr(settingsAt, documentsAt - settingsAt) + swapped.substr(referencesAt);
  Write("swapped.fbx", swapped);
  GRPMODELFBX other;  // a reader keeps filling the object it made
  std::unique_ptr<GRPOBJECT> wrong(other.Load("swapped.fbx", -1));
  ASSERT_NE(wrong, nullptr);
  EXPECT_EQ(wrong->GetUpAxis(), 1);  // the default: UpAxis was never seen

  // Without a seventh block the load fails and takes its object with it.
  std::string six = good.substr(0, good.find("Connections:"));
  Write("six.fbx", six);
  GRPMODELFBX third;
  // Connections is the seventh block, and cutting the text before it leaves six. The failed load
  // deletes the object it had begun, so the caller gets null and has nothing to release.
  EXPECT_EQ(third.Load("six.fbx", -1), nullptr);
  EXPECT_EQ(third.GetObject(), nullptr);
}

TEST_F(FbxModel, UnitScaleFactorScalesTheRootByItsInverse) {
  // For 2.54 the root's scale is 1 / 2.54, about 0.394, without a warning. A factor of 0 has no
  // inverse, so the scale stays 1 and one warning is logged.
  for (const auto& [value, scale, warnings] : {std::tuple{"2.54", 1.0f / 2.54f, 0}, std::tuple{"0", 1.0f, 1}}) {
    Write("unit.fbx", Document("", "", Line("UnitScaleFactor", value)));
    LogCapture log;
    GRPMODELFBX reader;
    std::unique_ptr<GRPOBJECT> object(reader.Load("unit.fbx", -1));
    ASSERT_NE(object, nullptr);
    EXPECT_FLOAT_EQ(object->GetRootNode()->GetScale().x, scale) << value;
    EXPECT_EQ(log.CountAtLevel(3), warnings) << value;
  }
}

TEST_F(FbxModel, ASecondFileIntoTheSameObjectReusesNodesByName) {
  Write("first.fbx", Document(Model(10, "Shared", "Null", Line("Lcl Translation", "1,2,3")), "\tC: \"OO\",10,0\n"));
  Write("second.fbx",
        Document(Model(77, "Shared", "Null", Line("Lcl Translation", "9,9,9")) + Model(78, "Extra", "Null"),
                 "\tC: \"OO\",77,0\n\tC: \"OO\",78,77\n"));
  GRPMODELFBX reader;
  // The list ends at the null pointer, which must be there as LoadList gets no count. The files
  // are read in order into one object.
  const char* paths[] = {"first.fbx", "second.fbx", nullptr};
  std::unique_ptr<GRPOBJECT> object(reader.LoadList(paths));
  ASSERT_NE(object, nullptr);
  GRPNODE* shared = object->FindNode("Model::Shared");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->GetPosition().x, 1.0f);  // not read again
  // The root, Shared and Extra. The second file knows Shared by id 77 instead of 10, so its link
  // "78,77" can only find the right parent if the new id leads to the node made by the first file.
  EXPECT_EQ(object->GetNodes().GetSize(), 3u);
  EXPECT_EQ(object->FindNode("Model::Extra")->GetParent(), shared);
}

// ================================================================ Model objects

TEST_F(FbxModel, ModelPropertyLines) {
  // What a line does depends on its place and shape as well as on its name. "Font" stands before
  // "UserValue" and is dropped, while "align" stands after it and is kept as user data, read back
  // under "Align". Of the two "color" lines the one typed "Reference" is passed over, so the
  // diffuse colour is the green of the other.
  const std::string lines = Line("Lcl Rotation", "10,20,30") + Line("Lcl Scaling", "1") +
                            "\t\t\tP: \"GeometricTranslation\", \"Vector3D\", \"Vector\", \"\",4,5,6\n" +
                            "\t\t\tP: \"ScalingOffset\", \"Vector3D\", \"Vector\", \"\",7,8,9\n" +
                            Line("Visibility", "0.25") + Line("Font", "Early") + Line("UserValue", "hello") +
                            Line("UserMask", "%d") + Line("align", "1") +
                            "\t\t\tP: \"color\", \"Reference\", \"\", \"A\",1,0,0\n" + Line("color", "0,1,0");
  GRPMODELFBX reader;
  Read(reader, Document(Model(10, "Locator", "Null", lines) + "\tModel: 11, \"Model::Bare\", \"Null\" {\n\t}\n"));
  // Record 10 is found by its id. Read has only split the document into records; the node itself
  // is made by this call and belongs to the object.
  GRPNODE* node = reader.ParseNode(reader.GetObjectRecord(10), FBX::MODEL);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetID(), 10);
  EXPECT_EQ(node->GetRotation().z, 30.0f);
  EXPECT_EQ(node->GetScale().x, 1.0f);  // too few values: the line is skipped
  EXPECT_EQ(node->GetGeometricTranslation().y, 5.0f);
  EXPECT_TRUE(node->IsScalingOffsetSet());
  EXPECT_EQ(node->GetScalingOffset().z, 9.0f);
  EXPECT_DOUBLE_EQ(node->GetVisibility(), 0.25);

  std::string text;
  EXPECT_TRUE(node->GetUserData().Get(text, "UserValue"));
  EXPECT_EQ(text, "hello");
  EXPECT_FALSE(node->GetUserData().Get(text, "Font"));  // before the value: ignored
  EXPECT_TRUE(node->GetUserData().Get(text, "Align"));
  EXPECT_EQ(text, "1");
  EXPECT_EQ(node->GetMaterialAttributes().GetDiffuse().r, 0.0f);  // the "Reference" colour is not taken
  EXPECT_EQ(node->GetMaterialAttributes().GetDiffuse().g, 1.0f);
  EXPECT_TRUE(reader.HasLocators());

  // Asked again, by id or name, the same node comes back unread.
  EXPECT_EQ(reader.ParseNode(reader.GetObjectRecord(10), FBX::MODEL), node);

  // A Model without its properties block is a plain node.
  GRPNODE* bare = reader.ParseNode(reader.GetObjectRecord(11), FBX::MODEL);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetName(), "Model::Bare");
  EXPECT_EQ(bare->GetPosition().x, 0.0f);
}

TEST_F(FbxModel, InheritTypeOneIsKeptZeroAndTwoWarnOthersAreIgnored) {
  for (const auto& [value, warnings] : {std::pair{"1", 0}, std::pair{"0", 1}, std::pair{"2", 1}, std::pair{"3", 0}}) {
    GRPMODELFBX reader;
    Read(reader, Document(Model(10, "N", "Null", Line("InheritType", value))));
    // The capture starts after the document has been read, so what it holds comes from ParseNode.
    LogCapture log;
    GRPNODE* node = reader.ParseNode(reader.GetObjectRecord(10), FBX::MODEL);
    ASSERT_NE(node, nullptr);
    // The node keeps type 1 in all four cases. The values 0 and 2 are reported and not applied,
    // and 3 is passed over without a line.
    EXPECT_EQ(node->GetInheritType(), 1) << value;
    EXPECT_EQ(log.From("GRPMODELFBX::ParseNode").size(), size_t(warnings)) << value;
    if (warnings) {
      EXPECT_EQ(log.From("GRPMODELFBX::ParseNode")[0].level, 3);
      EXPECT_NE(log.TextsFrom("GRPMODELFBX::ParseNode")[0].find("Model::N"), std::string::npos);
    }
  }
}

// ================================================================ geometry

namespace {

// A geometry object with the given arrays and layers.
std::string Geometry(int64_t id, const std::string& vertices, int count, const std::string& indices, int corners,
                     const std::string& extra = "") {
  // The counts are separate arguments and are not derived from the lists, so a test can write a
  // count that disagrees with its values. They count numbers and not points: three points need 9.
  // Layers and property blocks in the last argument follow the two arrays.
  return "\tGeometry: " + std::to_string(id) + ", \"Geometry::\", \"Mesh\" {\n\t\tVertices: *" + std::to_string(count) +
         " {\n\t\t\ta: " + vertices + "\n\t\t}\n\t\tPolygonVertexIndex: *" + std::to_string(corners) +
         " {\n\t\t\ta: " + indices + "\n\t\t}\n" + extra + "\t}\n";
}

std::string NormalLayer(const std::string& mapping, const std::string& reference, const std::string& normals, int count,
                        const std::string& index = "", int indexCount = 0) {
  // The count is of single numbers, three to a normal. The index list takes part with
  // "IndexToDirect".
  std::string text = "\t\tLayerElementNormal: 0 {\n\t\t\tVersion: 101\n\t\t\tMappingInformationType: \"" + mapping +
                     "\"\n\t\t\tReferenceInformationType: \"" + reference + "\"\n\t\t\tNormals: *" +
                     std::to_string(count) + " {\n\t\t\t\ta: " + normals + "\n\t\t\t}\n";
  // Without an index count the NormalsIndex block is left out altogether, which is different from
  // writing an empty one.
  if (indexCount)
    text += "\t\t\tNormalsIndex: *" + std::to_string(indexCount) + " {\n\t\t\t\ta: " + index + "\n\t\t\t}\n";
  return text + "\t\t}\n";
}

// Three points: 0 at the origin, 1 at x = 1 and 2 at y = 1. Tests tell from a vertex's position
// which point it was made from.
const char TRIANGLE[] = "0,0,0,1,0,0,0,1,0";

}  // namespace

TEST_F(FbxModel, AQuadGivesFourConsecutiveVertices) {
  GRPMODELFBX reader;
  // The last corner of a polygon is written as its bitwise complement: point 3 becomes -4, and
  // ~(-4) is 3 again. The polygon keeps its four corners here; the mesh is not split into two
  // triangles with six vertices.
  Read(reader, Document(Geometry(20, "0,0,0,1,0,0,1,1,0,0,1,0", 12, "0,1,2,-4", 4)));
  FBXGEOMETRY* geometry = reader.ParseGeometryMesh(reader.GetObjectRecord(20));
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(reader.ParseGeometryMesh(reader.GetObjectRecord(20)), geometry);  // once per id
  GRPMESH* mesh = geometry->BuildMesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetVertexCount(), 4);
  EXPECT_EQ(VertexAt(mesh, 3).position[1], 1.0f);  // -4 is corner 3
  EXPECT_EQ(VertexAt(mesh, 2).position[0], 1.0f);
  // BuildMesh keeps its result, so asking twice gives the same mesh and not a second one that
  // nobody would own.
  EXPECT_EQ(geometry->BuildMesh(), mesh);
}

TEST_F(FbxModel, TheFiveNormalMappings) {
  // The corners are points 0, 2 and 1, an order in which corner number and point number differ at
  // vertex 1. By point it gets the third normal (z = 3), by corner the second (z = 2). With the
  // index list 1,0,1 corner 1 takes normal 0, z = 7. The last two combinations are not mapped, and
  // the normal stays zero.
  struct CASE {
    const char* mapping;
    const char* reference;
    const char* normals;
    int count;
    const char* index;
    int indexCount;
    float secondCornerZ;  // normal z of vertex 1
  } cases[] = {
      // By control point: vertex 1 is point 2 (indices 0, 2, -2).
      {"ByVertice", "Direct", "0,0,1,0,0,2,0,0,3", 9, "", 0, 3.0f},
      {"ByPolygonVertex", "Direct", "0,0,1,0,0,2,0,0,3", 9, "", 0, 2.0f},
      {"ByPolygonVertex", "IndexToDirect", "0,0,7,0,0,8", 6, "1,0,1", 3, 7.0f},
      {"ByVertice", "IndexToDirect", "0,0,1,0,0,2,0,0,3", 9, "0,1,2", 3, 0.0f},
      {"AllSame", "Direct", "0,0,5", 3, "", 0, 0.0f},
  };
  for (const CASE& c : cases) {
    GRPMODELFBX reader;
    Read(reader, Document(Geometry(20, TRIANGLE, 9, "0,2,-2", 3,
                                   NormalLayer(c.mapping, c.reference, c.normals, c.count, c.index, c.indexCount))));
    GRPMESH* mesh = reader.ParseGeometryMesh(reader.GetObjectRecord(20))->BuildMesh();
    ASSERT_EQ(mesh->GetVertexCount(), 3);
    EXPECT_EQ(VertexAt(mesh, 1).normal[2], c.secondCornerZ) << c.mapping << " " << c.reference;
  }
}

TEST_F(FbxModel, UnknownLayerWordsAreLoggedAndUnused) {
  GRPMODELFBX reader;
  Read(reader, Document(Geometry(20, TRIANGLE, 9, "0,1,-3", 3,
                                 NormalLayer("ByEdge", "Direct", "0,0,1,0,0,1,0,0,1", 9) +
                                     NormalLayer("ByPolygonVertex", "Sideways", "0,0,1,0,0,1,0,0,1", 9))));
  // Starts after Read, so the two lines expected below are those of ParseGeometryMesh, in the
  // order of the layers. An unknown mapping is logged as an error, an unknown reference as a
  // warning; in both cases the geometry is still returned.
  LogCapture log;
  FBXGEOMETRY* geometry = reader.ParseGeometryMesh(reader.GetObjectRecord(20));
  const std::vector<LogLine> lines = log.From("GRPMODELFBX::ParseGeometryMesh");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, 4);
  EXPECT_EQ(lines[0].text, "Unknown mapping information type: ByEdge");
  EXPECT_EQ(lines[1].level, 3);
  EXPECT_EQ(lines[1].text, "Unknown reference information type: Sideways");
  // Only the first normal layer counts, and it maps nothing.
  GRPMESH* mesh = geometry->BuildMesh();
  EXPECT_EQ(VertexAt(mesh, 0).normal[2], 0.0f);
}

TEST_F(FbxModel, GeometryColourIsTheFirstColorLine) {
  GRPMODELFBX reader;
  Read(reader,
       Document(Geometry(20, TRIANGLE, 9, "0,1,-3", 3,
                         "\t\tProperties70:  {\n" + Line("Color", "0.5,0.25,1") + Line("Color", "0,0,0") + "\t\t}\n")));
  // The line gives three components and alpha is 1. The second "Color" line is black, so taking
  // the last line in place of the first would show at once.
  FBXGEOMETRY* geometry = reader.ParseGeometryMesh(reader.GetObjectRecord(20));
  EXPECT_EQ(geometry->color.r, 0.5f);
  EXPECT_EQ(geometry->color.g, 0.25f);
  EXPECT_EQ(geometry->color.a, 1.0f);
}

TEST_F(FbxModel, BadIndicesAndShortLayersAreSkippedWithOneWarning) {
  GRPMODELFBX reader;
  // Seven corners with one bad value of each sort. 7 lies past the three points, -1000 stands for
  // 999, and -2147483648 for 2147483647. Offsets must be checked before an index is multiplied by
  // three, as that product would overflow a 32-bit integer. The layers are short as well: four
  // normal indices and one UV pair for seven corners.
  Read(reader, Document(Geometry(20, TRIANGLE, 9, "0,1,2,7,-1000,2147483647,-2147483648", 7,
                                 NormalLayer("ByPolygonVertex", "IndexToDirect", "0,0,1", 3, "0,5,-3,0", 4) +
                                     "\t\tLayerElementUV: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
                                     "\t\t\tReferenceInformationType: \"Direct\"\n\t\t\tUV: *2 {\n\t\t\t\ta: 0.5,0.5\n"
                                     "\t\t\t}\n\t\t}\n")));
  LogCapture log;
  GRPMESH* mesh = reader.ParseGeometryMesh(reader.GetObjectRecord(20))->BuildMesh();
  // A bad corner keeps its vertex, with zeros in it. Dropping it would shift the corners behind it
  // and pair them with the wrong normals and UVs.
  ASSERT_EQ(mesh->GetVertexCount(), 7);
  EXPECT_EQ(VertexAt(mesh, 2).position[1], 1.0f);
  EXPECT_EQ(VertexAt(mesh, 3).position[0], 0.0f);  // point 7 does not exist
  EXPECT_EQ(VertexAt(mesh, 0).normal[2], 1.0f);
  EXPECT_EQ(VertexAt(mesh, 1).normal[2], 0.0f);  // normal 5 does not exist
  EXPECT_EQ(VertexAt(mesh, 0).texCoord[0], 0.5f);
  EXPECT_EQ(VertexAt(mesh, 1).texCoord[0], 0.0f);  // no second pair
  // The problems found in one mesh are reported together, so a broken file with thousands of bad
  // indices does not flood the log.
  EXPECT_EQ(log.From("FBXGEOMETRY::BuildMesh").size(), 1u);
}

TEST_F(FbxModel, ArraysCountedBeyondTheirBodyAreRefused) {
  GRPMODELFBX reader;
  Read(reader, Document(Geometry(20, TRIANGLE, 900000, "0,1,-3", 3)));
  LogCapture log;
  GRPMESH* mesh = reader.ParseGeometryMesh(reader.GetObjectRecord(20))->BuildMesh();
  // The array of points is refused, as nine numbers cannot fill a count of 900000. BuildMesh still
  // returns a mesh, an empty one, so callers must look at the vertex count and not only at the
  // pointer.
  EXPECT_EQ(mesh->GetVertexCount(), 0);
  EXPECT_EQ(log.From("FBXNODE::ReadArray").size(), 1u);
}

TEST_F(FbxModel, LineGeometryBecomesContours) {
  GRPMODELFBX reader;
  Read(reader,
       Document("\tGeometry: 30, \"Geometry::Path\", \"Line\" {\n\t\tPoints: *9 {\n\t\t\ta: 0,0,0,1,0,0,1,1,0\n"
                "\t\t}\n\t\tPointsIndex: *5 {\n\t\t\ta: 0,-2,1,9,-3\n\t\t}\n\t}\n"
                "\tGeometry: 31, \"Geometry::Bare\", \"Line\" {\n\t\tPoints: *3 {\n\t\t\ta: 0,0,0\n\t\t}\n\t}\n"));
  // The caller owns the shape. A negative index closes a contour in the same way as it closes a
  // polygon: 0,-2 gives points 0 and 1, then 1,9,-3 gives points 1 and 2, because there is no
  // point 9 among the three.
  std::unique_ptr<GRPSHAPE> shape(reader.ParseGeometryLine(reader.GetObjectRecord(30)));
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->contours.size(), 2u);
  ASSERT_EQ(shape->contours[0]->points.size(), 2u);
  EXPECT_EQ(shape->contours[0]->points[1]->point.x, 1.0f);
  ASSERT_EQ(shape->contours[1]->points.size(), 2u);  // index 9 skipped
  EXPECT_EQ(shape->contours[1]->points[1]->point.y, 1.0f);
  EXPECT_EQ(reader.ParseGeometryLine(reader.GetObjectRecord(31)), nullptr);  // no index list
}

// ================================================================ materials, textures, videos

TEST_F(FbxModel, MaterialsComeFromTheLibraryAndKeepTheirFirstProperties) {
  // Two names do not lead where they seem to: "Shininess" sets the shininess exponent (12), while
  // "ShininessExponent" sets the specular level (3). The getters below check this pairing, and
  // swapping the two would change how loaded models are lit.
  const std::string material =
      "\tMaterial: 40, \"Material::Paint\", \"\" {\n\t\tVersion: 102\n"
      "\t\tShadingModel: \"phong\"\n\t\tMultiLayer: 0\n\t\tProperties70:  {\n" +
      Line("DiffuseColor", "1,0.5,0.25") + Line("Opacity", "0.5") + Line("Shininess", "12") +
      Line("ShininessExponent", "3") + "\t\t}\n\t}\n";
  GRPMODELFBX first;
  Read(first, Document(material));
  GRPMATERIAL* made = first.ParseMaterial(first.GetObjectRecord(40));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetID(), 40);
  EXPECT_EQ(made->GetShadingModel().ConvertToStdString(), "phong");
  EXPECT_EQ(made->GetAttributes().GetDiffuse().b, 0.25f);
  EXPECT_EQ(made->GetAttributes().GetOpacity(), 0.5f);
  EXPECT_EQ(made->GetAttributes().GetShininessExponent(), 12.0f);
  EXPECT_EQ(made->GetAttributes().GetSpecularLevel(), 3.0f);

  std::string changed = material;
  // Replaces the ten characters of the diffuse colour, so the second document has the same
  // material name with a different blue, 0.125. Had the second reader applied its properties, the
  // last check would no longer find 0.25.
  changed.replace(changed.find("1,0.5,0.25"), 10, "0,0,0.125");
  GRPMODELFBX second;
  // Deletes the first reader's object, because Read replaces the one the fixture holds. The
  // material stays usable, as it is kept by the library and not by the object.
  Read(second, Document(changed));
  EXPECT_EQ(second.ParseMaterial(second.GetObjectRecord(40)), made);
  EXPECT_EQ(made->GetAttributes().GetDiffuse().b, 0.25f);
}

TEST_F(FbxModel, CubeMapFacesFollowTheMarkInTheirOrder) {
  for (int face = 0; face < 7; face++) {
    // Picture n is a single pixel with red n times 10, so the first byte of a frame tells which
    // file filled it.
    const pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(1, 1, {uint8_t(face * 10), 0, 0, 255}));
    std::ofstream(root + "/graphics/face" + std::to_string(face) + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), png.size());
  }
  // Puts face6 in front of the mark. The mark is the next line, the name without an index, and the
  // indexed names behind it are the six faces. The values carry their own quotes because Line adds
  // none, and the folder in them is dropped when the file is looked for.
  std::string lines = Line("3dsMax|parameters|bitmapName|bitmapName[0]", "\"C:\\maps\\face6.png\"");
  lines += Line("3dsMax|parameters|bitmapName", "\"\"");
  for (int i = 0; i < 6; i++)
    lines += Line("3dsMax|parameters|bitmapName|bitmapName[" + std::to_string(i) + "]",
                  "\"C:\\maps\\face" + std::to_string(i) + ".png\"");
  GRPMODELFBX reader;
  Read(reader, Document("\tTexture: 50, \"Texture::Sky\", \"\" {\n\t\tProperties70:  {\n" + lines + "\t\t}\n\t}\n"));
  GRPTEXTURE* texture = reader.ParseTexture(reader.GetObjectRecord(50));
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->GetFrameCount(), 6);
  // Files [0] to [5] land in the slots 3, 2, 1, 0, 4, 5; the [0] before the
  // mark (face6) is ignored.
  const int slotFile[6] = {3, 2, 1, 0, 4, 5};
  // For example, slot 0 must hold file 3 with red 30 and slot 3 file 0 with red 0; slots 4 and 5
  // keep their own files.
  for (int slot = 0; slot < 6; slot++) EXPECT_EQ(texture->GetFrameData(slot)[0], slotFile[slot] * 10) << slot;

  // A second model naming the same cube gets the same texture.
  GRPMODELFBX again;
  // Calls ReadDocument directly, because the fixture's Read would delete the first model's object,
  // which it still holds.
  GRPOBJECT* second = again.ReadDocument(Document("\tTexture: 50, \"Texture::Sky\", \"\" {\n\t\tProperties70:  {\n" +
                                                  lines + "\t\t}\n\t}\n"))
                          ? again.GetObject()
                          : nullptr;
  // Declared after the reader, so the object is destroyed first and the reader last.
  std::unique_ptr<GRPOBJECT> secondOwned(second);
  EXPECT_EQ(again.ParseTexture(again.GetObjectRecord(50)), texture);
}

TEST_F(FbxModel, TexturesByRelativeFileNameAndVideosFromBase64OrGraphics) {
  const pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(2, 1, {9, 8, 7, 255}));
  std::ofstream(root + "/graphics/wood.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), png.size());
  // Pieces split at a multiple of four characters decode on their own.
  const std::string base64 = Base64Encode(png.data(), png.size());
  // 20 characters are five groups of four and decode to 15 whole bytes. The second piece continues
  // the Content line on a line of its own that starts with a comma, and the pieces must be joined
  // in that order.
  const std::string half1 = base64.substr(0, 20), half2 = base64.substr(20);
  GRPMODELFBX reader;
  Read(reader, Document("\tTexture: 50, \"Texture::Wood\", \"\" {\n\t\tRelativeFilename: \"textures\\wood.png\"\n"
                        "\t\tRelativeFilename: \"other.png\"\n\t}\n"
                        "\tVideo: 60, \"Video::Wood\", \"Clip\" {\n\t\tFilename: \"C:/art/wood.png\"\n\t}\n"
                        "\tVideo: 61, \"Video::Inline\", \"Clip\" {\n\t\tFilename: \"inline.png\"\n"
                        "\t\tContent: , \"" +
                        half1 + "\"\n\t\t, \"" + half2 + "\"\n\t}\n"));
  GRPTEXTURE* texture = reader.ParseTexture(reader.GetObjectRecord(50));
  ASSERT_NE(texture, nullptr);
  // The name is the bare file name of the first RelativeFilename line; the second, "other.png", is
  // not used.
  EXPECT_EQ(texture->GetName(), "wood.png");
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindTexture("wood.png"), texture);

  GRPIMAGE* fromFile = reader.ParseVideo(reader.GetObjectRecord(60));
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(fromFile->GetWidth(), 2);
  // No inline.png was written to the graphics folder, so the width of 2 shows that the pixels were
  // decoded from the Content text. The image is still listed in the library under the file name.
  GRPIMAGE* embedded = reader.ParseVideo(reader.GetObjectRecord(61));
  ASSERT_NE(embedded, nullptr);
  EXPECT_EQ(embedded->GetWidth(), 2);
  EXPECT_EQ(embedded->GetPath(), "inline.png");
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindImage("inline.png"), embedded);
}

// A video's picture is read from the graphics folder by its bare name: a
// link there that leads out of the folder is refused, with a line.
TEST_F(FbxModel, AVideoBehindALinkLeadingOutIsNotRead) {
  const pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(2, 1, {9, 8, 7, 255}));
  std::filesystem::create_directories(root + "/outside");
  std::ofstream(root + "/outside/wood.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), png.size());
  // The target is a readable picture inside the temporary folder but outside graphics. The null
  // below can then come only from the refusal and not from a missing or damaged file.
  std::filesystem::create_symlink(root + "/outside/wood.png", root + "/graphics/linked.png");
  GRPMODELFBX reader;
  Read(reader, Document("\tVideo: 60, \"Video::Wood\", \"Clip\" {\n\t\tFilename: \"C:/art/linked.png\"\n\t}\n"));
  LogCapture log;
  EXPECT_EQ(reader.ParseVideo(reader.GetObjectRecord(60)), nullptr);
  const std::vector<std::string> lines = log.TextsFrom("GRPMODELFBX::ParseVideo");
  ASSERT_EQ(lines.size(), 1u);
  // The line names the link by its bare name, without the "C:/art" folder of the document, and
  // gives the folder it may not leave.
  EXPECT_NE(lines[0].find("\"linked.png\" refused: a link leading out of " + root + "/graphics/"), std::string::npos)
      << lines[0];
}

// ================================================================ cameras and lights

TEST_F(FbxModel, CamerasAndLightsAreReadOnce) {
  const std::string camera = "\tNodeAttribute: 70, \"NodeAttribute::\", \"Camera\" {\n\t\tProperties70:  {\n" +
                             Line("FieldOfView", "33") + Line("NearPlane", "0.5") + Line("FocalLength", "50") +
                             "\t\t\tP: \"Position\", \"Vector\", \"\", \"A\",1,2,3\n\t\t}\n\t}\n";
  const std::string plain =
      "\tNodeAttribute: 71, \"NodeAttribute::\", \"Camera\" {\n\t\tTypeFlags: \"Camera\"\n"
      "\t\tProperties70:  {\n" +
      Line("FieldOfView", "99") + "\t\t}\n\t}\n";
  const std::string light = "\tNodeAttribute: 72, \"NodeAttribute::\", \"Light\" {\n\t\tProperties70:  {\n" +
                            Line("DecayType", "2") + Line("Intensity", "80") +
                            "\t\t\tP: \"3dsMax|ParamBlock_0|Color\", \"Color\", \"\", \"A\",1,0.5,0\n\t\t}\n\t}\n";
  GRPMODELFBX reader;
  GRPOBJECT* object = Read(reader, Document(camera + plain + light, "", Line("UnitScaleFactor", "2")));
  GRPCAMERA* first = object->CreateCamera();
  // ParseCamera fills the camera it is given and returns that same one; it makes none of its own,
  // so a null camera gives null back. The record supplies the properties and the caller supplies
  // the object.
  ASSERT_EQ(reader.ParseCamera(reader.GetObjectRecord(70), first), first);
  EXPECT_EQ(first->GetFieldOfView(), 33.0f);
  EXPECT_EQ(first->GetNearPlane(), 0.5f);
  EXPECT_TRUE(first->GetUseFocalLength());
  EXPECT_EQ(first->GetPosition().z, 3.0f);
  // This flag makes later records harmless: once it is set, ParseCamera leaves the values alone,
  // which is why 99 does not replace 33 below.
  EXPECT_TRUE(first->GetPropertiesRead());
  reader.ParseCamera(reader.GetObjectRecord(71), first);  // read already
  EXPECT_EQ(first->GetFieldOfView(), 33.0f);

  GRPCAMERA* second = object->CreateCamera();
  const float defaultField = second->GetFieldOfView();
  reader.ParseCamera(reader.GetObjectRecord(71), second);  // first child is not Properties70
  EXPECT_EQ(second->GetFieldOfView(), defaultField);
  EXPECT_TRUE(second->GetPropertiesRead());
  EXPECT_EQ(reader.ParseCamera(reader.GetObjectRecord(70), nullptr), nullptr);

  GRPLIGHT* lamp = object->CreateLight();
  ASSERT_EQ(reader.ParseLight(reader.GetObjectRecord(72), lamp), lamp);
  // Decay type 2 gives kind 8 together with the factors 1, 0.3, 0.1 and 0 for the constant,
  // linear, quadratic and cubic terms. These do not come from the file, which holds only the type.
  EXPECT_EQ(lamp->GetAttenuationKind(), 8);
  EXPECT_EQ(lamp->GetConstantAttenuation(), 1.0f);
  EXPECT_FLOAT_EQ(lamp->GetLinearAttenuation(), 0.3f);
  EXPECT_FLOAT_EQ(lamp->GetQuadraticAttenuation(), 0.1f);
  EXPECT_EQ(lamp->GetCubicAttenuation(), 0.0f);
  EXPECT_EQ(lamp->GetIntensity(), 80.0f);
  EXPECT_EQ(lamp->GetMultiplier(), 2.0f);  // the unit scale factor
  EXPECT_EQ(lamp->GetDiffuse().g, 0.5f);
  EXPECT_TRUE(lamp->GetPropertiesRead());
}

TEST_F(FbxModel, DecayTypesGiveAttenuationKinds) {
  // Types 1 to 3 give 2 shifted left by the type: 4, 8 and 16. Type 0 and the unknown type 9 both
  // give kind 0, and then the constant factor stays 0 instead of 1.
  for (const auto& [decay, kind] : {std::pair{"0", 0}, std::pair{"1", 4}, std::pair{"3", 16}, std::pair{"9", 0}}) {
    GRPMODELFBX reader;
    GRPOBJECT* object = Read(reader, Document("\tNodeAttribute: 72, \"NodeAttribute::\", \"Light\" {\n"
                                              "\t\tProperties70:  {\n" +
                                              Line("DecayType", decay) + "\t\t}\n\t}\n"));
    GRPLIGHT* lamp = reader.ParseLight(reader.GetObjectRecord(72), object->CreateLight());
    EXPECT_EQ(lamp->GetAttenuationKind(), kind) << decay;
    EXPECT_EQ(lamp->GetConstantAttenuation(), kind ? 1.0f : 0.0f) << decay;
  }
}

// ================================================================ links

TEST_F(FbxModel, TheCardFixtureTakesItsFirstMaterial) {
  Write("card.fbx", ReadFixture("card.fbx"));
  // LoadFile makes its own reader and hands the object to the caller. The folder in the path is
  // dropped, and the file is found in graphics.
  std::unique_ptr<GRPOBJECT> object(GRPMODELFBX::LoadFile("gloamwick/card.fbx"));
  ASSERT_NE(object, nullptr);
  GRPELEMENT* card = object->FindElement("Model::justcard");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GetMesh()->GetVertexCount(), 36);
  EXPECT_FALSE(card->IsInstance());
  ASSERT_NE(card->GetNode()->GetMaterial(), nullptr);
  EXPECT_EQ(card->GetNode()->GetMaterial()->GetName(), "Material::card_back");
}

TEST_F(FbxModel, LinksAttachCamerasLightsTexturesVideosAndLines) {
  const pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(2, 1, {9, 8, 7, 255}));
  std::ofstream(root + "/graphics/wood.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), png.size());
  // The ids run from 10 to 23 and are what the links below refer to. An attribute or geometry
  // follows the Model it is linked to, while texture 17 and video 18 reach the mesh only through
  // material 16.
  const std::string objects =
      Model(10, "Cam", "Camera") + "\tNodeAttribute: 11, \"NodeAttribute::\", \"Camera\" {\n\t\tProperties70:  {\n" +
      Line("FieldOfView", "40") + "\t\t}\n\t}\n" + Model(12, "Lamp", "Light") +
      "\tNodeAttribute: 13, \"NodeAttribute::\", \"Light\" {\n\t\tProperties70:  {\n" + Line("DecayType", "1") +
      "\t\t}\n\t}\n" + Model(14, "Aim", "Null") +
      "\tTexture: 15, \"Texture::Back\", \"\" {\n\t\tRelativeFilename: \"back.png\"\n\t}\n" +
      "\tMaterial: 16, \"Material::Bumpy\", \"\" {\n\t\tVersion: 102\n\t}\n" +
      "\tTexture: 17, \"Texture::Wood\", \"\" {\n\t\tRelativeFilename: \"maps\\wood.png\"\n\t}\n" +
      "\tVideo: 18, \"Video::Wood\", \"Clip\" {\n\t\tFilename: \"wood.png\"\n\t}\n" + Model(19, "Tri", "Mesh") +
      Geometry(20, TRIANGLE, 9, "0,1,-3", 3) + "\tMaterial: 21, \"Material::Late\", \"\" {\n\t}\n" +
      Model(22, "Path", "Line", Line("Lcl Translation", "1,0,0") + Line("Lcl Scaling", "2,2,2")) +
      "\tGeometry: 23, \"Geometry::Path\", \"Line\" {\n\t\tPoints: *6 {\n\t\t\ta: 0,0,0,1,1,1\n\t\t}\n"
      "\t\tPointsIndex: *2 {\n\t\t\ta: 0,-2\n\t\t}\n\t}\n";
  // Property links first: they still see every object link of the file.
  const std::string links =
      "\tC: \"OP\",14,10, \"LookAtProperty\"\n\tC: \"OP\",14,12, \"LookAtProperty\"\n"
      "\tC: \"OP\",15,10, \"BackgroundTexture\"\n\tC: \"OP\",17,16, \"NormalMap\"\n"
      "\tC: \"OO\",10,0\n\tC: \"OO\",11,10\n\tC: \"OO\",12,0\n\tC: \"OO\",13,12\n\tC: \"OO\",14,0\n"
      "\tC: \"OO\",18,17\n\tC: \"OO\",19,14\n\tC: \"OO\",20,19\n\tC: \"OO\",16,19\n\tC: \"OO\",21,19\n"
      "\tC: \"OO\",22,0\n\tC: \"OO\",23,22\n";
  Write("links.fbx", Document(objects, links, Line("UnitScaleFactor", "2")));
  LogCapture log;
  GRPMODELFBX reader;
  std::unique_ptr<GRPOBJECT> object(reader.Load("links.fbx", -1));
  ASSERT_NE(object, nullptr);

  GRPCAMERA* camera = object->FindCamera("Model::Cam");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetFieldOfView(), 40.0f);
  EXPECT_EQ(camera->GetParent(), object->GetRootNode());
  // The link from Aim is a property link that comes before the object links. The target can be set
  // at that point only because nodes are made on demand from their records.
  EXPECT_EQ(camera->GetTarget(), object->FindNode("Model::Aim"));
  EXPECT_EQ(camera->GetTargetMode(), 1);
  GRPLIGHT* lamp = object->FindLight("Model::Lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->GetAttenuationKind(), 4);
  EXPECT_EQ(lamp->GetType(), GRPLIGHT::SPOT);
  // Comparing the whole list also proves that the other property links were handled without a line
  // from ConnectProperty.
  EXPECT_EQ(log.TextsFrom("GRPMODELFBX::ConnectProperty"),
            std::vector<std::string>{"Camera Background are not implemented"});

  GRPNODE* tri = object->FindNode("Model::Tri");
  ASSERT_NE(tri, nullptr);
  EXPECT_EQ(tri->GetParent(), object->FindNode("Model::Aim"));
  GRPMATERIAL* bumpy = tri->GetMaterial();
  ASSERT_NE(bumpy, nullptr);
  EXPECT_EQ(bumpy->GetName(), "Material::Bumpy");  // the later material is not applied
  // "NormalMap" puts the texture in slot 2, and the texture carries the same number as its kind.
  // Slot 0 is where the cube fixture's ordinary texture is found.
  GRPTEXTURE* wood = bumpy->GetTexture(2);
  ASSERT_NE(wood, nullptr);
  EXPECT_EQ(wood->GetKind(), 2);
  EXPECT_EQ(wood->GetWidth(), 2.0f);  // pixels from the video
  ASSERT_NE(object->FindElement("Model::Tri"), nullptr);
  EXPECT_EQ(object->FindElement("Model::Tri")->GetMesh()->GetVertexCount(), 3);

  // Line points are placed by the Model's scale and position, over the unit.
  ASSERT_EQ(object->GetShapes().GetSize(), 1u);
  GRPSHAPE* path = object->GetShapes().Get(0);
  ASSERT_EQ(path->contours.size(), 1u);
  ASSERT_EQ(path->contours[0]->points.size(), 2u);
  // A point is multiplied by the scale, moved by the position and divided by the unit factor of 2.
  // For x that is (0 * 2 + 1) / 2 = 0.5 and (1 * 2 + 1) / 2 = 1.5; for y of the second point it is
  // (1 * 2 + 0) / 2 = 1.
  EXPECT_EQ(path->contours[0]->points[0]->point.x, 0.5f);
  EXPECT_EQ(path->contours[0]->points[1]->point.x, 1.5f);
  EXPECT_EQ(path->contours[0]->points[1]->point.y, 1.0f);
}

// ================================================================ through the loader

TEST_F(FbxModel, TheModelLoaderRunsThisReaderForFbxFiles) {
  Write("cube.fbx", ReadFixture("cube.fbx"));
  Write("six.fbx", Document("").substr(0, Document("").find("Connections:")));
  GRPMODEL loader;
  // The file on disk is cube.fbx and the name asked for ends in ".FBX", so neither the choice of
  // the reader nor the search for the file may depend on the case of the ending.
  std::unique_ptr<GRPOBJECT> object(loader.Load("models/cube.FBX", 7));
  ASSERT_NE(object, nullptr);
  EXPECT_NE(dynamic_cast<GRPMODELFBX*>(loader.GetReader()), nullptr);
  EXPECT_NE(object->FindElement("Model::Cube"), nullptr);
  object.release();  // the loader's target: a second file fills it
  EXPECT_EQ(loader.GetObject(), loader.GetReader()->GetObject());
  // The unique pointer has let go of the object, so it is deleted here by hand, while the loader
  // and its reader still exist.
  delete loader.GetObject();

  // A document that fails: the loader deletes the target it made, once; the
  // reader forgot it.
  GRPMODEL failing;
  EXPECT_EQ(failing.Load("six.fbx", -1), nullptr);
  EXPECT_EQ(failing.GetObject(), nullptr);
  EXPECT_EQ(failing.GetReader()->GetObject(), nullptr);

  // A caller's object survives a failed document.
  GRPOBJECT mine;
  GRPMODEL given;
  // The object lives on the stack and is declared before the loader, so it outlasts it. A loader
  // that deleted its target after a failure would free memory that was never allocated with new;
  // the reader must let go of it all the same.
  given.SetObject(&mine);
  EXPECT_EQ(given.Load("six.fbx", -1), nullptr);
  EXPECT_EQ(given.GetReader()->GetObject(), nullptr);
}

// ================================================================ broken files

TEST_F(FbxModel, MalformedDocumentsNeverCrash) {
  const std::string cases[] = {
      "Objects: {",
      "A:\nB:\nC:\nD:\nE:\nObjects: {\n\tModel: 1, \"Model::x\", \"Mesh\" {\n",
      Document("\tGeometry: 20, \"Geometry::\", \"Mesh\" {\n\t\tVertices: *99999999999 {\n\t\t\ta: 1\n\t\t}\n\t}\n",
               "\tC: \"OO\",20,10\n"),
      Document("\tGeometry: 20, \"Geometry::\", \"Mesh\" {\n\t\tVertices: *3\n\t\tPolygonVertexIndex: *3 {\n"
               "\t\t\ta: 0,1,-3\n",
               ""),
      Document(Model(10, "Loop", "Null") + Model(11, "Back", "Null"),
               "\tC: \"OO\",10,11\n\tC: \"OO\",11,10\n\tC: \"OO\",10,10\n\tC: \"OP\"\n\tC:\n"),
      Document("\tModel: 12\n\tModel:\n\tNodeAttribute: 13, \"\", \"Light\"\n\tMaterial: 14\n",
               "\tC: \"OO\",13,12\n\tC: \"OO\",14,12\n\tC: \"OP\",14,12, \"DiffuseColor\"\n"),
      std::string("GlobalSettings:\0\0{\n}}}}\n{{{\n", 24),
      // A camera under a model that hangs under the camera.
      Document(Model(10, "Cam", "Camera") + Model(14, "Arm", "Null"), "\tC: \"OO\",14,10\n\tC: \"OO\",10,14\n"),
  };
  // Nothing is asserted about the results, as a document may load in part or not at all.
  // ParseDocument hands its object to the caller, and deleting the null of a failed one does
  // nothing.
  for (const std::string& text : cases) {
    // A new reader for each text, since a reader goes on filling the object it made and that
    // object is deleted below. The reader's destructor runs after this deletion, so it must not
    // touch the object.
    GRPMODELFBX reader;
    LogCapture quiet;
    delete reader.ParseDocument(text);
  }
}

TEST_F(FbxModel, MutatedFixturesNeverReadOutsideTheirText) {
  const std::string original = ReadFixture("cube.fbx");
  // A missing fixture would give an empty text, and the modulo by its size in the loop would
  // divide by zero.
  ASSERT_FALSE(original.empty());
  // A fixed seed: mt19937 gives the same numbers on every platform, so a failing round fails again
  // when the test is repeated.
  std::mt19937 random(75);
  // The characters on which the parser takes its decisions, so edits hit the grammar more often
  // than random bytes would. The written \0 is one of them: sizeof minus one takes off only the
  // terminator that the compiler adds.
  static const char INTERESTING[] = "{}\"\n\r\t,;:*-.e0129 \0";
  LogCapture quiet;
  for (int round = 0; round < 1500; round++) {
    std::string text = original;
    const int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits; e++) {
      // The position is valid for the text as the earlier edits left it, which is why the size is
      // asked for anew with each edit.
      const size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text[at] = INTERESTING[random() % (sizeof(INTERESTING) - 1)]; break;
        case 1: text[at] = char(random()); break;
        case 2: text.erase(at, 1 + random() % 40); break;
        // Cuts the text behind the chosen character, so at least one character stays.
        default: text.resize(at + 1); break;
      }
      // An erase from position 0 can take up to 40 characters and empty a text that was cut short
      // before. The next edit needs a size other than zero for its modulo.
      if (text.empty()) text = "x";
    }
    // Gives back spare capacity, so that a read past the end leaves the allocation and the address
    // sanitizer sees it. After an erase the old bytes would otherwise still lie there and hide the
    // mistake.
    text.shrink_to_fit();
    GRPMODELFBX reader;
    delete reader.ParseDocument(text);
  }
}

// ================================================================ connections: animation, skins, shapes

namespace {

// Writes a counted array block, indented as a direct child of an object. As in Geometry, the count
// is taken as given and not checked against the values.
std::string Array(const std::string& name, int count, const std::string& values) {
  return "\t\t" + name + ": *" + std::to_string(count) + " {\n\t\t\ta: " + values + "\n\t\t}\n";
}

// Start and stop are in animation ticks, TICKS_PER_SECOND to the second. The flag field is empty
// here, but it is still written, so the time stands at index 4 as in other property lines.
std::string Stack(int64_t id, int64_t start, int64_t stop) {
  return "\tAnimationStack: " + std::to_string(id) + ", \"AnimStack::Take\", \"\" {\n\t\tProperties70:  {\n" +
         "\t\t\tP: \"LocalStart\", \"KTime\", \"Time\", \"\"," + std::to_string(start) + "\n" +
         "\t\t\tP: \"LocalStop\", \"KTime\", \"Time\", \"\"," + std::to_string(stop) + "\n\t\t}\n\t}\n";
}

std::string Layer(int64_t id) {
  return "\tAnimationLayer: " + std::to_string(id) + ", \"AnimLayer::Base\", \"\" {\n\t}\n";
}

// Takes the complete name with its class prefix, unlike Model, so that a test can also write a
// name which is cut short.
std::string CurveNode(int64_t id, const std::string& name, const std::string& lines = "") {
  return "\tAnimationCurveNode: " + std::to_string(id) + ", \"" + name + "\", \"\" {\n\t\tProperties70:  {\n" + lines +
         "\t\t}\n\t}\n";
}

// The child's id comes first and the parent's second. "OO" links object to object; "OP" links an
// object to a property of the parent, which is named by the last argument.
std::string Link(const char* kind, int64_t child, int64_t parent, const std::string& property = "") {
  std::string text = std::string("\tC: \"") + kind + "\"," + std::to_string(child) + "," + std::to_string(parent);
  if (!property.empty()) text += ", \"" + property + "\"";
  return text + "\n";
}

const char IDENTITY[] = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";
// One second in ticks, the unit of key times and of a stack's start and stop.
const int64_t SECOND = GRPANIMATION::TICKS_PER_SECOND;

}  // namespace

TEST(FbxModelCodes, ChannelCodesAndPropertyKinds) {
  // The codes also serve as indices into a curve node's default values and curves, so "d|X" at 2
  // and "d|Z" at 4 are the slots the animation test reads. A name without the "d|" prefix has code
  // 0.
  for (const auto& [name, code] : {std::pair{"d|X", 2}, std::pair{"d|Z", 4}, std::pair{"d|value", 9},
                                   std::pair{"d|B", 17}, std::pair{"d|FieldOfViewY", 20}, std::pair{"X", 0}})
    EXPECT_EQ(GRPMODELFBX::GetChannelCode(name), code) << name;
  // The same word can mean different things by where it stands: "T" and "Roll" are nothing as the
  // property of a link, but give 1 and 18 as the own name of a curve node, which the second
  // argument selects. In the other direction "Lcl Rotation" is no curve node name.
  for (const auto& [name, kind] : {std::pair{"Lcl Translation", 1}, std::pair{"Lcl Scaling", 3}, std::pair{"Color", 5},
                                   std::pair{"DeformPercent", 21}, std::pair{"T", 0}, std::pair{"Roll", 0}})
    EXPECT_EQ(GRPMODELFBX::GetPropertyKind(name), kind) << name;
  // A curve node's own name: the short forms, and no link names.
  for (const auto& [name, kind] : {std::pair{"T", 1}, std::pair{"R", 2}, std::pair{"Roll", 18},
                                   std::pair{"Visibility", 4}, std::pair{"Lcl Rotation", 0}, std::pair{"", 0}})
    EXPECT_EQ(GRPMODELFBX::GetPropertyKind(name, true), kind) << name;
}

// The links are written in the worst order: property links first, a curve
// node's layer link before its layer's stack link, two stacks and two layers.
TEST_F(FbxModel, AnimationLandsInOneStackAndItsFirstLayerWhateverTheOrder) {
  // Node 10 is the target. Curve node 50 has a curve, a link to a property and default values; 51
  // has nothing but its name and hangs in the second layer; 52 has a name that stops inside the
  // prefix. The second stack has other times, 5 to 7 seconds' worth, so taking them by mistake
  // would show.
  const std::string objects =
      Model(10, "Box", "Null") + Stack(30, 0, SECOND) + Stack(31, 5, 7 * SECOND) + Layer(40) + Layer(41) +
      CurveNode(50, "AnimCurveNode::T", Line("d|X", "1") + Line("d|Y", "2") + Line("d|Z", "3")) +
      CurveNode(51, "AnimCurveNode::S") + CurveNode(52, "AnimCurveNode:") +
      "\tAnimationCurve: 60, \"AnimCurve::\", \"\" {\n\t\tDefault: 0\n" +
      Array("KeyTime", 2, "0," + std::to_string(SECOND)) + Array("KeyValueFloat", 2, "0,10") +
      Array("KeyAttrFlags", 1, "24836") + Array("KeyAttrDataFloat", 4, "0,0,218434821,0") +
      Array("KeyAttrRefCount", 1, "2") + "\t}\n";
  // Node 50 is linked to layer 40 twice, before that layer is linked to its stack. The reader must
  // make stack and layer when they are first needed, and must add a curve node to the layer once.
  const std::string links = Link("OP", 60, 50, "d|X") + Link("OP", 50, 10, "Lcl Translation") + Link("OO", 50, 40) +
                            Link("OO", 51, 41) + Link("OO", 52, 40) + Link("OO", 50, 40) + Link("OO", 10, 0) +
                            Link("OO", 40, 30) + Link("OO", 41, 31);
  Write("anim.fbx", Document(objects, links));
  GRPMODELFBX reader;
  std::unique_ptr<GRPOBJECT> object(reader.Load("anim.fbx", -1));
  ASSERT_NE(object, nullptr);

  GRPNODE* box = object->FindNode("Model::Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetParent(), object->FindNode("Model::RootNode"));  // id 0 is the scene root

  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  // Both stacks of the file end up in one, and the second layer's node is added to the first
  // layer. Code that plays a file can therefore use stack 0 and layer 0.
  ASSERT_EQ(control->GetStacks().GetSize(), 1u);
  GRPANIMATION::STACK* stack = control->GetStack(0);
  ASSERT_NE(stack, nullptr);
  EXPECT_NE(stack->GetName().find("anim.fbx"), std::string::npos);
  EXPECT_EQ(stack->GetLocalStart(), 0);  // the first stack read sets the times
  EXPECT_EQ(stack->GetLocalStop(), SECOND);
  ASSERT_EQ(stack->GetLayers().size(), 1u);
  GRPANIMATION::LAYER* layer = stack->GetLayers()[0];
  ASSERT_EQ(layer->GetNodes().size(), 3u);  // 50 once, 51 from the second layer, 52

  GRPANIMATION::NODE* translation = layer->GetNodes()[0];
  EXPECT_EQ(translation->GetID(), 50);
  EXPECT_EQ(translation->GetTarget(), box);
  EXPECT_EQ(translation->GetTargetId(), 10);
  EXPECT_EQ(translation->GetTargetName(), "Model::Box");
  EXPECT_EQ(translation->GetPropertyType(), 1);
  // The values are stored by channel code: "d|X" has code 2 and "d|Z" code 4, so index 2 holds 1
  // and index 4 holds 3.
  EXPECT_EQ(translation->GetDefaultValues().Get(2), 1.0f);
  EXPECT_EQ(translation->GetDefaultValues().Get(4), 3.0f);
  GRPANIMATION::CURVE* curve = translation->GetCurves().Get(2);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->keyCount, 2);  // initialised
  EXPECT_EQ(curve->lastKeyTime, SECOND);
  // The number is kept as the integer that was written. It is odd and larger than 2 to the 24th,
  // so a detour through a 32-bit float would round it and the comparison would fail.
  EXPECT_EQ(curve->attributeData[2], 218434821u);
  EXPECT_EQ(curve->attributeRefCounts, std::vector<int32_t>{2});
  // Node 51 has no property link at all. Its kind comes from the part of its own name behind the
  // prefix.
  EXPECT_EQ(layer->GetNodes()[1]->GetPropertyType(), 3);  // "S"
  // A name no longer than its class prefix names nothing.
  EXPECT_EQ(layer->GetNodes()[2]->GetPropertyType(), 0);
  EXPECT_EQ(layer->GetNodes()[2]->GetTarget(), nullptr);
  // The frame range comes from the layer, which took the stack's times.
  EXPECT_EQ(stack->GetRangeEnd(), stack->TimeToFrame(SECOND));

  // Played half way, the box moves half way.
  control->SetFrame(stack->TimeToFrame(SECOND / 2));
  // The keys run from 0 at the start to 10 at one second, so half a second gives about 5. Setting
  // the frame on the control is enough to move the target node; no scene or drawing is involved.
  EXPECT_NEAR(box->GetPosition().x, 5.0f, 0.5f);
}

TEST_F(FbxModel, SkinsClustersLimbsAndTheBindPose) {
  // TransformLink moves by (2, 0, 0); the cluster keeps its inverse.
  const std::string objects = Model(10, "Body", "Mesh") + Geometry(20, TRIANGLE, 9, "0,1,-3", 3) +
                              "\tDeformer: 70, \"Deformer::Skin\", \"Skin\" {\n\t}\n" +
                              "\tDeformer: 71, \"SubDeformer::Bone\", \"Cluster\" {\n" + Array("Indexes", 3, "0,1,2") +
                              Array("Weights", 3, "0.5,0,1") + Array("Transform", 16, IDENTITY) +
                              Array("TransformLink", 16, "1,0,0,0,0,1,0,0,0,0,1,0,2,0,0,1") + "\t}\n" +
                              "\tDeformer: 72, \"SubDeformer::Loose\", \"Cluster\" {\n" + Array("Indexes", 2, "0,1") +
                              "\t}\n" + Model(80, "Bone", "LimbNode", Line("Lcl Translation", "0,1,0")) +
                              Model(81, "Tip", "LimbNode") +
                              "\tPose: 90, \"Pose::BIND_POSES\", \"BindPose\" {\n\t\tNbPoseNodes: 3\n"
                              "\t\tPoseNode:  {\n\t\t\tNode: 80\n" +
                              Array("Matrix", 16, IDENTITY) + "\t\t}\n\t\tPoseNode:  {\n\t\t\tNode: 81\n\t\t}\n" +
                              "\t\tPoseNode:  {\n\t\t\tNode: 99\n\t\t}\n\t}\n";
  // Bone 80 is linked twice with different meanings: to model 10, which makes that its parent, and
  // to cluster 71, which makes it the cluster's limb. Cluster 72 is linked to the geometry and not
  // to a skin, so it does not appear among the skin's clusters.
  const std::string links = Link("OO", 10, 0) + Link("OO", 20, 10) + Link("OO", 70, 20) + Link("OO", 71, 70) +
                            Link("OO", 72, 20) + Link("OO", 80, 10) + Link("OO", 81, 80) + Link("OO", 80, 71) +
                            Link("OO", 71, 70);  // a cluster linked twice is added once
  Write("skin.fbx", Document(objects, links));
  GRPMODELFBX reader;
  std::unique_ptr<GRPOBJECT> object(reader.Load("skin.fbx", -1));
  ASSERT_NE(object, nullptr);

  GRPELEMENT* body = object->FindElement("Model::Body");
  ASSERT_NE(body, nullptr);
  GRPSKIN* skin = body->GetSkin();
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->GetClusters().GetSize(), 1u);
  GRPSKIN::CLUSTER* cluster = skin->GetClusters().Get(0);
  // The zero weight took its index with it.
  ASSERT_EQ(cluster->indices.GetSize(), 2u);
  ASSERT_EQ(cluster->weights.GetSize(), 2u);
  // From the indices 0, 1, 2 and the weights 0.5, 0, 1 the middle pair is dropped. Index and
  // weight must be removed together, since entry n of one list belongs to entry n of the other.
  EXPECT_EQ(cluster->indices.Get(1), 2);
  EXPECT_EQ(cluster->weights.Get(1), 1.0);
  // Element 12 holds the x part of the translation, so the inverse of a move by 2 has -2 there.
  // Transform itself is kept as it was written.
  EXPECT_FLOAT_EQ(cluster->transformLink[12], -2.0f);
  EXPECT_FLOAT_EQ(cluster->transform[0], 1.0f);

  auto* bone = dynamic_cast<GRPSKIN::LIMB*>(object->FindNode("Model::Bone"));
  auto* tip = dynamic_cast<GRPSKIN::LIMB*>(object->FindNode("Model::Tip"));
  ASSERT_NE(bone, nullptr);
  ASSERT_NE(tip, nullptr);
  ASSERT_EQ(cluster->GetLimbs().GetSize(), 1u);
  EXPECT_EQ(cluster->GetLimbs().Get(0), bone);
  EXPECT_EQ(bone->GetParent(), object->FindNode("Model::Body"));
  EXPECT_EQ(tip->GetParent(), bone);
  EXPECT_EQ(bone->GetPosition().y, 1.0f);  // read as a Model

  ASSERT_EQ(object->GetPoses().GetSize(), 1u);
  GRPSKIN::POSE* pose = object->GetPoses().Get(0);
  EXPECT_EQ(skin->GetPose(), pose);
  // An entry stays in the pose even when its object does not exist. It keeps the id from the file
  // and a null node, so code that walks the pose must check the node.
  ASSERT_EQ(pose->GetNodes().GetSize(), 3u);
  EXPECT_EQ(pose->GetNodes().Get(0)->GetNode(), bone);
  EXPECT_EQ(pose->GetNodes().Get(1)->GetNode(), tip);
  EXPECT_EQ(pose->GetNodes().Get(2)->GetNode(), nullptr);  // no object 99
  EXPECT_EQ(pose->GetNodes().Get(2)->GetID(), 99);
  EXPECT_NE(skin->GetBoneMatrices(), nullptr);  // allocated for the programs
}

TEST_F(FbxModel, AFileWithoutPosesStillGetsAnEmptyPose) {
  // The skin is linked to its geometry but has no clusters, and the document has no Pose object.
  Write("plain.fbx", Document(Model(10, "Body", "Mesh") + Geometry(20, TRIANGLE, 9, "0,1,-3", 3) +
                                  "\tDeformer: 70, \"Deformer::Skin\", \"Skin\" {\n\t}\n",
                              Link("OO", 10, 0) + Link("OO", 20, 10) + Link("OO", 70, 20)));
  GRPMODELFBX reader;
  std::unique_ptr<GRPOBJECT> object(reader.Load("plain.fbx", -1));
  ASSERT_NE(object, nullptr);
  // The pose is made when the file has none, so code may ask for pose 0 of a loaded object, but
  // must expect it to hold no entries.
  ASSERT_EQ(object->GetPoses().GetSize(), 1u);
  EXPECT_EQ(object->GetPoses().Get(0)->GetNodes().GetSize(), 0u);
  GRPSKIN* skin = object->FindElement("Model::Body")->GetSkin();
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->GetPose(), nullptr);  // skins take the pose only when it has entries
}

// Meshes are built when the object is finished, so a blend shape read by the
// links finds no element; its channel, shape and the curve node that
// animates the channel must then neither leak nor point at freed memory.
TEST_F(FbxModel, ABlendShapeBeforeItsMeshIsBuiltMakesNoDeformer) {
  const std::string objects =
      Model(10, "Face", "Mesh") + Geometry(20, TRIANGLE, 9, "0,1,-3", 3) + Stack(30, 0, SECOND) + Layer(40) +
      "\tDeformer: 100, \"Deformer::Smile\", \"BlendShape\" {\n\t}\n" +
      "\tDeformer: 101, \"SubDeformer::Smile\", \"BlendShapeChannel\" {\n\t\tDeformPercent: 0\n\t}\n" +
      "\tGeometry: 102, \"Geometry::Smile\", \"Shape\" {\n" + Array("Indexes", 1, "0") + Array("Vertices", 3, "0,1,0") +
      "\t}\n" + CurveNode(103, "AnimCurveNode::DeformPercent");
  // The chain runs from shape 102 to channel 101, deformer 100 and geometry 20. Curve node 103
  // hangs in the layer and is also linked to the channel's DeformPercent, which makes it the one
  // that could keep a pointer to the dropped channel.
  const std::string links = Link("OO", 10, 0) + Link("OO", 20, 10) + Link("OO", 100, 20) + Link("OO", 101, 100) +
                            Link("OO", 102, 101) + Link("OO", 40, 30) + Link("OO", 103, 40) +
                            Link("OP", 103, 101, "DeformPercent");
  Write("shape.fbx", Document(objects, links));
  GRPMODELFBX reader;
  std::unique_ptr<GRPOBJECT> object(reader.Load("shape.fbx", -1));
  ASSERT_NE(object, nullptr);
  GRPELEMENT* face = object->FindElement("Model::Face");
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetMorphDeformer(), nullptr);
  GRPANIMATION::LAYER* layer = object->GetAnimationControl()->GetStack(0)->GetLayers()[0];
  // The curve node stays in its layer with its kind, 21, but with a null target. Playing the
  // animation must pass over such a node.
  ASSERT_EQ(layer->GetNodes().size(), 1u);
  EXPECT_EQ(layer->GetNodes()[0]->GetTarget(), nullptr);
  EXPECT_EQ(layer->GetNodes()[0]->GetPropertyType(), 21);
}

// Ids swapped, unknown, pointed at the wrong kinds and linked in cycles:
// a partial object or none, and ASan sees no double delete or leak.
TEST_F(FbxModel, MutatedConnectionsNeverCrash) {
  const std::string original = ReadFixture("character.fbx");
  ASSERT_FALSE(original.empty());
  // The text in front of this block is used unchanged in each round. The objects are thus intact,
  // and the failures looked for are those of the linking step.
  const size_t block = original.find("Connections:");
  ASSERT_NE(block, std::string::npos);
  std::vector<std::string> links;
  // Begins with ids that are special or match no object: the scene root, a small number, a
  // negative one and a large one. The ids used by the fixture's own links are added below.
  std::vector<std::string> ids = {"0", "1", "-1", "99999999"};
  std::istringstream lines(original.substr(block));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("C: ") == std::string::npos) continue;
    links.push_back(line);
    // Drops the text up to the first comma, that is the "C:" and the link's kind. What remains is
    // the child, the parent and perhaps a property name; the name follows a blank, and the test
    // for a leading blank keeps it out of the ids.
    std::istringstream fields(line.substr(line.find(',') + 1));
    for (std::string id; std::getline(fields, id, ',') && ids.size() < 400;)
      if (!id.empty() && id[0] != ' ') ids.push_back(id);
  }
  // Guards against a change in the fixture's layout that would leave nothing to mutate and let the
  // test pass without testing.
  ASSERT_GT(links.size(), 10u);
  std::mt19937 random(76);
  LogCapture quiet;
  for (int round = 0; round < 300; round++) {
    // A fresh copy of the original links, so edits do not pile up from round to round and a
    // failure depends on the edits of its own round.
    std::vector<std::string> mutated = links;
    const int edits = 1 + int(random() % 6);
    for (int e = 0; e < edits; e++) {
      // Drawn without regard to what the ids stand for, so a geometry may become the parent of a
      // model, or an object its own parent when both draws agree.
      const std::string a = ids[random() % ids.size()], b = ids[random() % ids.size()];
      switch (random() % 5) {
        case 0: mutated[random() % mutated.size()] = "\tC: \"OO\"," + a + "," + b; break;
        // Gives the link a curve channel's property name whatever the two objects are, which leads
        // the reader into the curve code with objects of other kinds.
        case 1: mutated[random() % mutated.size()] = "\tC: \"OP\"," + a + "," + b + ", \"d|X\""; break;
        case 2:  // a cycle of two parents
          mutated.push_back("\tC: \"OO\"," + a + "," + b);
          mutated.push_back("\tC: \"OO\"," + b + "," + a);
          break;
        case 3: mutated.push_back(mutated[random() % mutated.size()]); break;
        // Changes the order of the links and not their content. The reader has to cope with this,
        // as a child may now be linked before its parent has a place of its own.
        default: std::swap(mutated[random() % mutated.size()], mutated[random() % mutated.size()]); break;
      }
    }
    // Builds the block anew with one link to a line and closes it, so the text itself stays well
    // formed.
    std::string text = original.substr(0, block) + "Connections:  {\n";
    for (const std::string& line : mutated) text += line + "\n";
    text += "}\n";
    GRPMODELFBX reader;
    delete reader.ParseDocument(text);
  }
}
