// The Wavefront OBJ reader on the hand-written files of tests/data/obj/,
// copied below a temporary "graphics" folder (into "obj/", so that names in
// the files resolve against the model's own folder): elements and their
// file-wide indices, comments, groups and materials, the MTL library with a
// picture written here, the malformed files of obj/malformed/, and a fixed
// seed mutation loop over the good files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPFILE3D.h"
#include "GRPFILE3DOBJ.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPOBJECT.h"
#include "GRPTEXTURE.h"
#include "LOG.h"
#include "LogCapture.h"
#include "MODELBUDGET.h"
#include "RESOURCEFOLDERS.h"
#include "StbImageWrite.h"
#include "TempDirectory.h"

namespace {

const char* const Source = "GRPFILE3DOBJ::Load";

class ObjReader : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempFolder("quorlobj");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/graphics");
    std::filesystem::copy(std::string(QUORL_TEST_DATA_DIR) + "/obj", root + "/graphics/obj",
                          std::filesystem::copy_options::recursive);
    RESOURCEFOLDERS::Instance()->SetBase(root);
  }
  void TearDown() override {
    QUORL::DEBUG::SetLevel(0);
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    std::filesystem::remove_all(root);
  }

  // The model through the dispatcher, as the engine reads it.
  std::unique_ptr<GRPOBJECT> Load(const std::string& path) {
    GRPFILE3D loader;
    return std::unique_ptr<GRPOBJECT>(loader.Load(path));
  }

  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(root + "/graphics/" + relative, std::ios::binary) << text;
  }

  std::string Read(const std::string& relative) {
    std::ifstream in(root + "/graphics/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string root;
};

// The positions of an element's vertices, three per face in face order.
std::vector<std::vector<float>> Positions(GRPELEMENT* element) {
  std::vector<std::vector<float>> out;
  GRPMESH* mesh = element->GetMesh();
  for (int32_t i = 0; i < mesh->GetVertexCount(); i++) {
    const GRPMESH::VERTEX& v = mesh->GetVertices()[i];
    out.push_back({v.position[0], v.position[1], v.position[2]});
  }
  return out;
}

int Warnings(const LogCapture& log) {
  int n = 0;
  for (const LogLine& line : log.From(Source)) n += line.level == 3;
  return n;
}

}  // namespace

TEST_F(ObjReader, ReadsObjectsWhoseFacesNumberPointsOverTheWholeFile) {
  LogCapture log;
  auto object = Load("obj/two_objects.obj");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetElements().GetSize(), 2u);
  GRPELEMENT* first = object->GetElements().Get(0);
  GRPELEMENT* second = object->GetElements().Get(1);
  EXPECT_EQ(first->GetName(), "first");
  EXPECT_EQ(second->GetName(), "second_group");  // "g" names the latest object's element

  using P = std::vector<float>;
  EXPECT_EQ(Positions(first), (std::vector<P>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  // 4/5/6 after the first object's three points, then -3/-2/-1: the last three.
  EXPECT_EQ(Positions(second),
            (std::vector<P>{{10, 0, 0}, {11, 0, 0}, {10, 1, 0}, {11, 0, 0}, {10, 1, 0}, {10, 0, 5}}));

  GRPMESH* mesh = second->GetMesh();
  ASSERT_EQ(mesh->GetFaces().GetSize(), 2u);
  const GRPFACE* face = mesh->GetFaces().Get(0);
  EXPECT_EQ(face->indices[0], 0);
  EXPECT_EQ(face->indices[2], 2);
  EXPECT_EQ(mesh->GetFaces().Get(1)->indices[2], 3);
  EXPECT_FLOAT_EQ(face->texturecoordinates[1]->x, 0.75f);
  EXPECT_FLOAT_EQ(face->normals[2]->z, -1.0f);
  EXPECT_FLOAT_EQ(face->normal.x, 1.0f);  // the first corner's normal
  const GRPMESH::VERTEX& corner = mesh->GetVertices()[2];
  EXPECT_FLOAT_EQ(corner.texCoord[1], 0.75f);
  EXPECT_FLOAT_EQ(corner.normal[2], -1.0f);
  EXPECT_EQ(mesh->GetIndexCount(), 6);
  EXPECT_EQ(mesh->GetIndices()[5], 5u);

  // "usemtl" reached the second element's node only.
  GRPMATERIAL* red = GRPMATERIALLIBRARY::GetInstance()->FindMaterial("red");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(second->GetNode()->GetMaterial(), red);
  EXPECT_EQ(first->GetNode()->GetMaterial(), nullptr);
  EXPECT_EQ(second->GetNode()->GetParent(), object->GetRootNode());

  EXPECT_EQ(Warnings(log), 0);
  const std::vector<std::string> texts = log.TextsFrom(Source);
  auto has = [&texts](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
  EXPECT_TRUE(has("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NAME"));
  EXPECT_TRUE(has("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NAME : second "));
  EXPECT_TRUE(has("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_VERTEX  v "));
  EXPECT_TRUE(has("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NORMAL  vn "));
  EXPECT_TRUE(has("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_TEXTCOORD  vt "));
  EXPECT_TRUE(has("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_FACE  f "));
  EXPECT_TRUE(has("GRPFILE3DWAVEFRONTFILESECTION_GROUP_NAME : second_group "));
  EXPECT_TRUE(has("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_MATERIAL : red "));
  EXPECT_TRUE(has("GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_MATERIAL_LIBRARY : materials.mtl "));
  for (const LogLine& line : log.From(Source)) EXPECT_EQ(line.level, 1) << line.text;
}

TEST_F(ObjReader, StartsElementsAtEveryCommentThatMentionsAnObject) {
  LogCapture log;
  auto object = Load("obj/comments.obj");
  ASSERT_NE(object, nullptr);
  // The face before any object line has an element named after the file;
  // "# the next object ..." starts an unnamed one, "#object tight" a named one.
  ASSERT_EQ(object->GetElements().GetSize(), 3u);
  EXPECT_EQ(object->GetElements().Get(0)->GetName(), "comments.obj");
  EXPECT_EQ(object->GetElements().Get(1)->GetName(), "");
  EXPECT_EQ(object->GetElements().Get(2)->GetName(), "tight");
  EXPECT_EQ(object->GetElements().Get(0)->GetMesh()->GetFaces().GetSize(), 1u);
  // Its only face names points the new object does not have.
  EXPECT_EQ(object->GetElements().Get(1)->GetMesh()->GetFaces().GetSize(), 0u);
  EXPECT_EQ(Warnings(log), 1);
  using P = std::vector<float>;
  EXPECT_EQ(Positions(object->GetElements().Get(2)), (std::vector<P>{{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}));
}

TEST_F(ObjReader, ReadsTheMaterialLibraryBesideTheModel) {
  // A 2 x 2 picture of one colour, for "map_Kd checker.png".
  const uint8_t pixels[16] = {10, 200, 30, 255, 10, 200, 30, 255, 10, 200, 30, 255, 10, 200, 30, 255};
  ASSERT_NE(stbi_write_png((root + "/graphics/obj/checker.png").c_str(), 2, 2, 4, pixels, 8), 0);
  Write("obj/more.mtl", "newmtl blue\nKd 0 0 1\n");
  Write("obj/textured.obj",
        "mtllib materials.mtl\n# object t\nusemtl textured\nusemtl nowhere\n# object u\n"
        "usemtl textured\nmtllib more.mtl\n");

  auto object = Load("obj/textured.obj");
  ASSERT_NE(object, nullptr);
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  GRPMATERIAL* red = library->FindMaterial("red");
  ASSERT_NE(red, nullptr);
  GRPMATERIALATTRIBUTES& a = red->GetAttributes();
  // Tabs before "Kd" are removed; the second "red" is skipped, so blue never lands.
  EXPECT_FLOAT_EQ(a.GetDiffuse().r, 0.8f);
  EXPECT_FLOAT_EQ(a.GetDiffuse().b, 0.1f);
  EXPECT_FLOAT_EQ(a.GetDiffuse().a, 1.0f);
  EXPECT_FLOAT_EQ(a.GetAmbient().b, 0.3f);
  EXPECT_FLOAT_EQ(a.GetSpecular().g, 0.5f);
  EXPECT_FLOAT_EQ(a.GetEmissive().g, 0.25f);
  EXPECT_FLOAT_EQ(a.GetEmissive().a, 1.0f);
  EXPECT_FLOAT_EQ(a.GetDissolve(), 0.75f);
  EXPECT_TRUE(a.GetIllumination());
  EXPECT_FLOAT_EQ(a.GetShininessExponent(), 1.0f);  // "Ns" is ignored: the default stays
  EXPECT_EQ(red->GetLayerCount(), 0);

  GRPMATERIAL* textured = library->FindMaterial("textured");
  ASSERT_NE(textured, nullptr);
  EXPECT_FALSE(textured->GetAttributes().GetIllumination());
  ASSERT_EQ(textured->GetLayerCount(), 1);
  GRPTEXTURE* texture = textured->GetTexture(0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetWidth(), 2.0f);
  EXPECT_EQ(library->FindTexture("obj/checker.png"), texture);  // the library owns it

  // Only the first "mtllib" line is read.
  EXPECT_EQ(library->FindMaterial("blue"), nullptr);

  // An unknown name clears the node's material; the next element keeps its own.
  ASSERT_EQ(object->GetElements().GetSize(), 2u);
  EXPECT_EQ(object->GetElements().Get(0)->GetNode()->GetMaterial(), nullptr);
  EXPECT_EQ(object->GetElements().Get(1)->GetNode()->GetMaterial(), textured);
}

TEST_F(ObjReader, SkipsBrokenFacesWithOneWarningOfEachKindPerElement) {
  struct Case {
    const char* file;
    std::vector<uint32_t> faces;  // per element
    int warnings;                 // level 3 from the model reader
  };
  const Case cases[] = {
      {"index_zero.obj", {1}, 2},      // one "index" warning, one count of skipped faces
      {"huge_indices.obj", {1}, 2},    // 64-bit counts: no wrap-around into the lists
      {"truncated.obj", {1}, 2},       // cut faces, the last one at the very end of the file
      {"six_numbers.obj", {1, 0}, 3},  // a warning in each element and one count
      {"absolute_paths.obj", {1}, 0},  // refusals come from the library reader
      {"drive_letter.obj", {1}, 0},   {"dotdot.obj", {1}, 0}, {"escaping_maps.obj", {1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    auto object = Load(std::string("obj/malformed/") + c.file);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetElements().GetSize(), c.faces.size());
    for (size_t i = 0; i < c.faces.size(); i++)
      EXPECT_EQ(object->GetElements().Get(uint32_t(i))->GetMesh()->GetFaces().GetSize(), c.faces[i]);
    EXPECT_EQ(Warnings(log), c.warnings);
  }
}

TEST_F(ObjReader, NamesTheLineOfTheFirstSkippedFace) {
  Write("obj/blank_lines.obj",
        "# object a\n\nv 0 0 0\nvt 0 0\nvn 0 0 1\n\n\nf 1/1/1 1/1/1 2/1/1\nf 1/1/1 1/1/1 3/1/1\n");
  LogCapture log;
  auto object = Load("obj/blank_lines.obj");
  ASSERT_NE(object, nullptr);
  std::vector<std::string> warnings;
  for (const LogLine& line : log.From(Source))
    if (line.level == 3) warnings.push_back(line.text);
  EXPECT_EQ(warnings, (std::vector<std::string>{"Face on line 8 skipped: an index is 0 or names no point of its object",
                                                "2 faces of element \"a\" skipped"}));
}

TEST_F(ObjReader, ReadsAFileLargerThanItsReadingPieceLineForLine) {
  // The reader holds a few hundred kilobytes of the file at a time: a
  // comment longer than that, and faces over several such pieces, are read
  // as from the whole file, and a broken face near the end is named by its
  // own line.
  std::string text = "# object big\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n# " + std::string(300000, 'c') + "\n";
  constexpr int faces = 40000;
  for (int i = 0; i < faces; i++) text += i % 2 ? "f 1/1/1 2/1/1 3/1/1\n" : "f 3/1/1 2/1/1 1/1/1\n";
  text += "f 1/1/1 2/1/1 9/1/1\n";
  Write("obj/big.obj", text);
  LogCapture log;
  auto object = Load("obj/big.obj");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetElements().GetSize(), 1u);
  GRPMESH* mesh = object->GetElements().Get(0)->GetMesh();
  EXPECT_EQ(mesh->GetFaces().GetSize(), uint32_t(faces));
  ASSERT_EQ(mesh->GetVertexCount(), 3 * faces);
  EXPECT_EQ(mesh->GetVertices()[3 * faces - 3].position[1], 0.0f);  // the last face begins at point 1
  EXPECT_EQ(mesh->GetVertices()[3 * faces - 1].position[1], 1.0f);  // and ends at point 3
  std::vector<std::string> warnings;
  for (const LogLine& line : log.From(Source))
    if (line.level == 3) warnings.push_back(line.text);
  EXPECT_EQ(warnings, (std::vector<std::string>{"Face on line " + std::to_string(8 + faces) +
                                                " skipped: an index is 0 or names no point of its object"}));
}

TEST_F(ObjReader, TruncatedLinesReadWhatTheyHold) {
  auto object = Load("obj/malformed/truncated.obj");
  ASSERT_NE(object, nullptr);
  GRPELEMENT* element = object->GetElements().Get(0);
  EXPECT_EQ(element->GetName(), "cut");  // "g" without a name keeps it
  using P = std::vector<float>;
  // "v 1.5" and "v 0 1" are completed with zeros.
  EXPECT_EQ(Positions(element), (std::vector<P>{{1.5f, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
}

TEST_F(ObjReader, RefusesLibrariesAndPicturesOutsideTheGraphicsFolder) {
  struct Case {
    const char* file;
    int refusedLibraries;
    int refusedTextures;
  };
  const Case cases[] = {
      {"absolute_paths.obj", 1, 0},
      {"drive_letter.obj", 1, 0},
      {"dotdot.obj", 1, 0},
      // "sub/../absolute_maps.mtl" stays beside the model and is read; its
      // two pictures ("/etc/passwd", "../../../outside.png") are refused.
      {"escaping_maps.obj", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    auto object = Load(std::string("obj/malformed/") + c.file);
    ASSERT_NE(object, nullptr);
    const std::vector<std::string> texts = log.TextsFrom("GRPFILE3DOBJ::LoadMaterialLibrary");
    auto count = [&texts](const std::string& start) {
      int n = 0;
      for (const std::string& t : texts) n += t.rfind(start, 0) == 0;
      return n;
    };
    EXPECT_EQ(count("Material library \""), c.refusedLibraries) << ::testing::PrintToString(texts);
    EXPECT_EQ(count("Texture \""), c.refusedTextures) << ::testing::PrintToString(texts);
    GRPMATERIAL* escaped = GRPMATERIALLIBRARY::GetInstance()->FindMaterial("escaped");
    if (c.refusedLibraries == 0) {
      ASSERT_NE(escaped, nullptr);
      EXPECT_EQ(escaped->GetLayerCount(), 0);
      EXPECT_FLOAT_EQ(escaped->GetAttributes().GetDiffuse().g, 1.0f);
    } else {
      EXPECT_EQ(escaped, nullptr);
    }
    GRPMATERIALLIBRARY::DestroyInstance();
  }
}

// A library or picture whose name stays below "graphics" as written but
// reaches outside through a link there is refused as well, with a line
// naming the file that names it.
TEST_F(ObjReader, RefusesLibrariesAndPicturesBehindLinksLeadingOut) {
  std::filesystem::create_directories(root + "/outside");
  std::ofstream(root + "/outside/out.mtl") << "newmtl outlinked\nKd 0 1 0\n";
  std::ofstream(root + "/outside/out.png") << "not read";
  std::filesystem::create_directory_symlink(root + "/outside", root + "/graphics/obj/out");
  Write("obj/linked.mtl", "newmtl linked\nmap_Kd out/out.png\n");
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl linked\nf 1 2 3\n";
  Write("obj/linked.obj", "mtllib linked.mtl\n" + triangle);
  Write("obj/outlinked.obj", "mtllib out/out.mtl\n" + triangle);
  LogCapture log;
  ASSERT_NE(Load("obj/outlinked.obj"), nullptr);
  ASSERT_NE(Load("obj/linked.obj"), nullptr);
  const std::string graphics = root + "/graphics/";
  EXPECT_EQ(
      log.TextsFrom("GRPFILE3DOBJ::LoadMaterialLibrary"),
      (std::vector<std::string>{"obj/outlinked.obj: \"obj/out/out.mtl\" refused: a link leading out of " + graphics,
                                "obj/linked.mtl: \"obj/out/out.png\" refused: a link leading out of " + graphics}));
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindMaterial("outlinked"), nullptr);
  ASSERT_NE(GRPMATERIALLIBRARY::GetInstance()->FindMaterial("linked"), nullptr);
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindMaterial("linked")->GetLayerCount(), 0);
}

TEST_F(ObjReader, AMissingFileGivesNullAndLeavesNothingBehind) {
  LogCapture log;
  GRPFILE3DOBJ reader;
  EXPECT_EQ(reader.Load("obj/none.obj"), nullptr);  // the object it made is gone again
  EXPECT_EQ(reader.GetObject(), nullptr);
  EXPECT_EQ(log.From(Source).size(), 1u);

  GRPOBJECT mine;
  reader.SetObject(&mine);
  EXPECT_EQ(reader.Load("obj/none.obj"), nullptr);
  EXPECT_EQ(reader.GetObject(), &mine);
  EXPECT_FALSE(reader.LoadMaterialLibrary("none.mtl", "obj/two_objects.obj"));

  // Through the dispatcher the made target goes as well.
  GRPFILE3D loader;
  EXPECT_EQ(loader.Load("obj/none.obj"), nullptr);
  EXPECT_EQ(loader.GetObject(), nullptr);
}

TEST_F(ObjReader, AnEmptyFileGivesAnObjectWithoutElements) {
  Write("obj/empty.obj", "");
  auto object = Load("obj/empty.obj");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetElements().GetSize(), 0u);
  EXPECT_NE(object->GetRootNode(), nullptr);
}

TEST_F(ObjReader, SurvivesThousandsOfMutants) {
  const std::string seeds[] = {Read("obj/two_objects.obj"), Read("obj/comments.obj"),
                               Read("obj/malformed/huge_indices.obj")};
  const std::string library = Read("obj/materials.mtl");
  const char alphabet[] = "/-+0123456789 \t\r\n#fvtngeo.E";
  std::mt19937 random(20261215);
  QUORL::DEBUG::SetLevel(5);  // thousands of loads: no trace lines
  for (int round = 0; round < 2500; round++) {
    std::string text = seeds[random() % 3];
    const int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits && !text.empty(); e++) {
      const size_t at = random() % text.size();
      switch (random() % 5) {
        case 0: text[at] = alphabet[random() % (sizeof(alphabet) - 1)]; break;
        case 1: text.insert(at, 1, alphabet[random() % (sizeof(alphabet) - 1)]); break;
        case 2: text.erase(at, 1 + random() % 12); break;
        case 3: text.insert(at, text.substr(random() % text.size(), 1 + random() % 40)); break;
        case 4: text[at] = char(random() % 256); break;
      }
    }
    if (round % 4 == 0) {
      std::string mtl = library;
      for (int e = 0; e < 3; e++) mtl[random() % mtl.size()] = alphabet[random() % (sizeof(alphabet) - 1)];
      Write("obj/materials.mtl", mtl);
    }
    Write("obj/mutant.obj", text);
    auto object = Load("obj/mutant.obj");
    ASSERT_NE(object, nullptr) << text;
    for (uint32_t i = 0; i < object->GetElements().GetSize(); i++) {
      GRPMESH* mesh = object->GetElements().Get(i)->GetMesh();
      ASSERT_EQ(mesh->GetVertexCount(), int32_t(mesh->GetFaces().GetSize() * 3));
    }
    if (round % 100 == 99) GRPMATERIALLIBRARY::DestroyInstance();
  }
}

// A section of more faces than a model may decode to (a face line of 20
// bytes makes a face of about 400) is refused before a face is made, with a
// line naming the file; the next file has a budget of its own.
TEST_F(ObjReader, AFileWhoseFacesPassTheModelBudgetIsRefused) {
  const uint64_t faces = QUORL::MODELBUDGET::MODEL_DECODED_BYTES / 400 + 1000;
  std::string text = "# object a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0 0\nvn 0 0 1\n";
  text.reserve(text.size() + faces * 20);
  for (uint64_t i = 0; i < faces; ++i) text += "f 1/1/1 2/1/1 3/1/1\n";
  Write("many.obj", text);
  LogCapture log;
  EXPECT_EQ(Load("many.obj"), nullptr);
  const std::vector<std::string> lines = log.TextsFrom("GRPFILE3DOBJ::Load");
  const std::string refusal = "many.obj refused: its faces would take it past the " +
                              std::to_string(QUORL::MODELBUDGET::MODEL_DECODED_BYTES) +
                              " bytes a model may decode to (0 used)";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), refusal), 1) << "one line naming the file";
  EXPECT_NE(Load("obj/two_objects.obj"), nullptr);
}
