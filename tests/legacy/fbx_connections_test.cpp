// The connection passes of the text FBX reader, on the generated character
// of tools/fbxgen.py and its variants (tests/data/fbx/make_fixtures.py):
// hierarchy, elements, materials, look-at targets, skins, animation, the
// failures that end a load, and a mutation loop over the connections.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPFILE3DFBX.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPTEXTURE.h"
#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

namespace {

int CountHolding(const LogCapture& log, const std::string& text) {
  return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(), [&](const LogLine& line) {
    return line.text.find(text) != std::string::npos;
  }));
}

class FbxConnections : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = MakeTempFolder("quorlfbxlinks");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/graphics");
    const std::string command =
        "/usr/bin/python3 " QUORL_TEST_DATA_DIR "/fbx/make_fixtures.py " + root + "/graphics/gen";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(root); }

  void SetUp() override {
    RESOURCEFOLDERS::Instance()->SetBase(root);
    reader = std::make_unique<GRPFILE3DFBX>();
    object = std::make_unique<GRPOBJECT>();
    reader->SetObject(object.get());
    reader->SetLogFlags(GRPFILE3D::LOG_ERRORS | GRPFILE3D::LOG_WARNINGS);
  }
  void TearDown() override {
    reader.reset();
    object.reset();
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
  }

  bool Load(const std::string& name) { return reader->Load("gen/" + name) == object.get(); }

  int64_t IdOf(const std::string& label) {
    for (uint32_t i = 0; i < reader->ObjectNames.GetSize(); i++)
      if (reader->ObjectNames.FastGetElement(i)->ConvertToStdString() == label)
        return reader->ObjectNames.FastGetKey(i);
    ADD_FAILURE() << "no object " << label;
    return -1;
  }

  std::vector<GRPELEMENT*> ElementsOn(const std::string& node) {
    std::vector<GRPELEMENT*> found;
    ZVECTOR<GRPELEMENT*>& elements = object->GetElements();
    for (uint32_t i = 0; i < elements.GetSize(); i++)
      if (GRPELEMENT* element = elements.FastGet(i);
          element && element->GetNode() && element->GetNode()->GetName() == node)
        found.push_back(element);
    return found;
  }

  // The curve nodes of the first stack the control was given.
  std::vector<GRPANIMATION::NODE*> CurveNodes() {
    std::vector<GRPANIMATION::NODE*> nodes;
    GRPANIMATION::CONTROL* control = object->GetAnimationControl();
    if (control == nullptr || control->GetStacks().IsEmpty()) return nodes;
    for (GRPANIMATION::LAYER* layer : control->GetStacks().FastGetElement(0)->GetLayers())
      for (GRPANIMATION::NODE* node : layer->GetNodes()) nodes.push_back(node);
    return nodes;
  }

  static std::string root;
  std::unique_ptr<GRPFILE3DFBX> reader;
  std::unique_ptr<GRPOBJECT> object;
};

std::string FbxConnections::root;

TEST_F(FbxConnections, TheCharacterLoadsWhole) {
  ASSERT_TRUE(Load("character.fbx"));

  // Hierarchy: RootObject > Character > Body, Target.
  GRPNODE* character = object->FindNode("Model::Character");
  GRPNODE* body = object->FindNode("Model::Body");
  GRPNODE* target = object->FindNode("Model::Target");
  ASSERT_TRUE(character && body && target);
  EXPECT_EQ(character->GetParent(), object->GetRootNode());
  EXPECT_EQ(body->GetParent(), character);
  EXPECT_EQ(target->GetParent(), character);

  // The geometry's element on its node, with its skin of two clusters.
  const std::vector<GRPELEMENT*> elements = ElementsOn("Model::Body");
  ASSERT_EQ(elements.size(), 1u);
  GRPSKIN* skin = elements[0]->GetSkin();
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->GetClusters().GetSize(), 2u);
  EXPECT_TRUE(reader->GeometryElements.IsEmpty());
  EXPECT_TRUE(reader->Skins.IsEmpty());

  // The material: diffuse texture in layer 0, normal map in layer 2.
  GRPMATERIAL* material = body->GetMaterial();
  ASSERT_NE(material, nullptr);
  ASSERT_TRUE(material->HasTexture(0) && material->HasTexture(2));
  EXPECT_EQ(material->GetTextures()[0], reader->Textures.Get(IdOf("Texture::Diffuse")));
  EXPECT_EQ(material->GetTextures()[2], reader->Textures.Get(IdOf("Texture::Normal")));
  EXPECT_EQ(material->GetTextures()[2]->GetKind(), 2);

  // Camera and spot light aimed at the locator.
  GRPCAMERA* camera = object->FindCamera("Model::Eye");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetTarget(), target);
  EXPECT_NE(camera->GetTargetMode(), 0);
  GRPLIGHT* light = object->FindLight("Model::Spot");
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->GetTarget(), target);
  EXPECT_EQ(light->GetType(), 2);

  // The translation curve under channel 2 of the "T" node, aimed at the limb.
  GRPSKIN::LIMB* hip = reader->LimbModels.Get(IdOf("Model::Hip"));
  ASSERT_NE(hip, nullptr);
  EXPECT_EQ(hip->GetParent(), object->GetRootNode());
  const std::vector<GRPANIMATION::NODE*> nodes = CurveNodes();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0]->GetPropertyType(), 1);
  EXPECT_EQ(nodes[0]->GetTarget(), hip);
  EXPECT_EQ(nodes[0]->GetTargetId(), IdOf("Model::Hip"));
  EXPECT_EQ(nodes[0]->GetTargetName(), "Model::Hip");
  GRPANIMATION::CURVE* curve = nodes[0]->GetCurves().Get(2);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->GetName(), "AnimCurve::AnimCurveNode::T d|X");
  EXPECT_EQ(curve->firstKeyTime, 0);
  EXPECT_EQ(curve->lastKeyTime, 2 * 46186158000LL);

  // The mesh's faces outlive the reader that made them, and a face deleted
  // alone leaves the others whole.
  ZVECTOR<GRPFACE*>& faces = elements[0]->GetMesh()->GetFaces();
  ASSERT_GE(faces.GetSize(), 2u);
  const auto records = [](const GRPFACE* face) {
    float total = 0;
    for (int k = 0; k < 3; k++)
      total += face->vertices[k]->x + face->normals[k]->y + face->texturecoordinates[k]->x + face->indices[k];
    return total;
  };
  const auto sum = [&] {
    float total = 0;
    for (uint32_t f = 0; f < faces.GetSize(); f++) total += records(faces.FastGet(f));
    return total;
  };
  const float before = sum(), first = records(faces.FastGet(0));
  reader.reset();
  EXPECT_EQ(sum(), before);
  delete faces.FastGet(0);
  faces.DeleteIndex(0);
  EXPECT_NEAR(sum(), before - first, 1e-3f);
}

TEST_F(FbxConnections, AGeometryUsedTwiceGivesAnInstance) {
  ASSERT_TRUE(Load("character_shared.fbx"));
  const std::vector<GRPELEMENT*> first = ElementsOn("Model::Body"), second = ElementsOn("Model::Twin");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_FALSE(first[0]->IsInstance());
  EXPECT_TRUE(second[0]->IsInstance());
  EXPECT_EQ(second[0]->GetMesh(), first[0]->GetMesh());
}

TEST_F(FbxConnections, RootLinksAndRootModels) {
  ASSERT_TRUE(Load("character_root.fbx"));
  // Linked to the scene root twice: still under RootObject, listed once.
  GRPNODE* character = object->FindNode("Model::Character");
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->GetParent(), object->GetRootNode());
  // Under a Root model: a Null stays unlinked, a limb is linked.
  GRPNODE* skeleton = object->FindNode("Model::Skeleton");
  GRPNODE* loose = object->FindNode("Model::Loose");
  ASSERT_TRUE(skeleton && loose);
  EXPECT_EQ(loose->GetParent(), nullptr);
  GRPSKIN::LIMB* bone = reader->LimbModels.Get(IdOf("Model::Bone"));
  ASSERT_NE(bone, nullptr);
  EXPECT_EQ(bone->GetParent(), skeleton);
}

TEST_F(FbxConnections, BumpAfterNormalMapHoldsLayerTwo) {
  ASSERT_TRUE(Load("character_bump.fbx"));
  GRPMATERIAL* material = object->FindNode("Model::Body")->GetMaterial();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetTextures()[2], reader->Textures.Get(IdOf("Texture::Bumpy")));
}

TEST_F(FbxConnections, CurvesOnUnknownChannelsGoAndLightAttributesAnimateTheirOwner) {
  LogCapture log;
  ASSERT_TRUE(Load("character_curves.fbx"));
  EXPECT_EQ(CountHolding(log, " FBX: Warning! Unsupported Curve Axis"), 2);
  EXPECT_EQ(CountHolding(log, "FBX: Warning, Unsupported Animation Node Target Type"), 1);
  // The refused curve node left its layer: the "T" node and the colour node stay.
  EXPECT_EQ(CurveNodes().size(), 2u);
  EXPECT_LT(reader->AnimationCurves.Find(IdOf("AnimCurve::Odd")), 0);

  GRPLIGHT* light = object->FindLight("Model::Spot");
  GRPANIMATION::NODE* colour = nullptr;
  for (GRPANIMATION::NODE* node : CurveNodes())
    if (node->GetPropertyType() == 5) colour = node;
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->GetTarget(), light);
  EXPECT_EQ(colour->GetTargetId(), IdOf("Model::Spot"));
  EXPECT_EQ(colour->GetTargetName(), "Model::Spot");
  // Only the red curve: the odd one left no trace.
  ASSERT_EQ(colour->GetCurves().GetSize(), 1u);
  EXPECT_NE(colour->GetCurves().Get(15), nullptr);
}

TEST_F(FbxConnections, LoadMasksDecideWhatIsLinked) {
  // Animation alone: curve nodes keep target ids and names, no targets.
  reader->SetLoadFlags(GRPFILE3D::LOAD_ANIMATION);
  ASSERT_TRUE(Load("character.fbx"));
  std::vector<GRPANIMATION::NODE*> nodes = CurveNodes();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0]->GetTarget(), nullptr);
  EXPECT_EQ(nodes[0]->GetTargetId(), IdOf("Model::Hip"));
  EXPECT_EQ(nodes[0]->GetTargetName(), "Model::Hip");

  // Without the animation bit the animation links pass over.
  TearDown();
  SetUp();
  reader->SetLoadFlags(GRPFILE3D::LOAD_DEFAULT & ~GRPFILE3D::LOAD_ANIMATION);
  ASSERT_TRUE(Load("character.fbx"));
  EXPECT_TRUE(CurveNodes().empty());
  EXPECT_NE(object->FindNode("Model::Body")->GetMaterial(), nullptr);
}

TEST_F(FbxConnections, AFailedLinkEndsTheLoadAndSpeaksOnlyWithTheErrorFlag) {
  for (const uint32_t flags : {0u, static_cast<uint32_t>(GRPFILE3D::LOG_ERRORS)}) {
    SCOPED_TRACE(flags);
    TearDown();
    SetUp();
    reader->SetLogFlags(flags);
    LogCapture log;
    EXPECT_FALSE(Load("character_bad_skin.fbx"));
    EXPECT_EQ(CountHolding(log, "FBX: Error, Unknown Skin Deformer Target Geometry Connection"), flags ? 1 : 0);
    if (flags == 0) {
      EXPECT_TRUE(log.lines.empty());
    }
  }
}

// Connections rewritten at random (missing ids, swapped ends, duplicated
// lines): every load either fails or gives an object, and never crashes or
// frees a record twice (ASan watches).
TEST_F(FbxConnections, MutatedConnectionsFailOrLoadCleanly) {
  std::ifstream stream(root + "/graphics/gen/character.fbx");
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  std::vector<size_t> links;
  for (size_t i = 0; i < lines.size(); i++)
    if (lines[i].find("C: \"O") != std::string::npos) links.push_back(i);
  ASSERT_GT(links.size(), 20u);

  std::mt19937 random(74);
  int loaded = 0;
  for (int round = 0; round < 60; round++) {
    std::vector<std::string> mutant = lines;
    for (int change = 0; change < 3; change++) {
      const size_t at = links[random() % links.size()];
      std::string& line = mutant[at];
      const size_t first = line.find(',');
      const size_t second = line.find(',', first + 1);
      const size_t end = line.find(',', second + 1);
      std::string source = line.substr(first + 1, second - first - 1);
      std::string destination =
          line.substr(second + 1, end == std::string::npos ? std::string::npos : end - second - 1);
      const std::string tail = end == std::string::npos ? "" : line.substr(end);
      switch (random() % 4) {
        case 0: source = "777777"; break;       // a missing source
        case 1: destination = "888888"; break;  // a missing destination
        case 2: std::swap(source, destination); break;
        case 3: mutant.insert(mutant.begin() + static_cast<long>(at), line); continue;
      }
      line = line.substr(0, first + 1) + source + "," + destination + tail;
    }
    std::ofstream out(root + "/graphics/gen/mutant.fbx", std::ios::trunc);
    for (const std::string& line : mutant) out << line << '\n';
    out.close();

    TearDown();
    SetUp();
    reader->SetLogFlags(0);
    if (Load("mutant.fbx")) loaded++;
  }
  // Most mutants still make an object.
  EXPECT_GT(loaded, 0);
}

}  // namespace
