// Mutated FBX files (fixed seed: byte flips, cuts, runs of digits) through
// the loader and through every record parser on every object block: an
// object or null each time, and nothing for the sanitizers to report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "CAMERA.h"
#include "ENTITY.h"
#include "IMAGE.h"
#include "LIGHT.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MODEL.h"
#include "MODELFBX.h"
#include "OBJECT.h"
#include "SHADER.h"
#include "SKELETON.h"
#include "TEXTURE.h"
#include "fbx_fixture.h"
#include "fbx_scenes.h"
#include "TempDirectory.h"

using QUORL::MODEL;
namespace FBX = QUORL::FBX;

namespace {

// Objects the generated files lack: a camera, a light, a video with content,
// a skin with two clusters and its bind pose.
std::string RichObjects() {
  const std::string matrix = "\t\t\tMatrix: *16 {\n\t\t\t\ta: 1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1\n\t\t\t}\n";
  return "\tNodeAttribute: 11, \"NodeAttribute::cam\", \"Camera\" {\n\t\tProperties70:  {\n"
         "\t\t\tP: \"AspectWidth\", \"double\", \"Number\", \"\",1920\n"
         "\t\t\tP: \"FieldOfView\", \"FieldOfView\", \"\", \"A\",40\n\t\t}\n"
         "\t\tPosition: 1,2,3\n\t\tUp: 0,1,0\n\t\tLookAt: 0,0,-1\n\t}\n"
         "\tNodeAttribute: 12, \"NodeAttribute::lamp\", \"Light\" {\n\t\tProperties70:  {\n"
         "\t\t\tP: \"3dsMax|ParamBlock_0|Color\", \"Color\", \"\", \"A\",1,0.5,0\n\t\t}\n"
         "\t\tTypeFlags: \"Light\"\n\t}\n"
         "\tVideo: 13, \"Video::clip\", \"Clip\" {\n\t\tFilename: \"a.png\"\n\t\tContent: ,\n"
         "\t\t\t,\"iVBORw0KGgo\"\n\t\t\t,\"AAAA\"\n\t}\n"
         "\tTexture: 14, \"Texture::solid\", \"\" {\n\t\tProperties70:  {\n"
         "\t\t\tP: \"3dsMax|params|solidcolor\", \"Color\", \"\", \"A\",0.5,0.25,0,1\n\t\t}\n\t}\n"
         "\tPose: 15, \"Pose::bind\", \"BindPose\" {\n\t\tPoseNode:  {\n\t\t\tNode: 16\n" +
         matrix + "\t\t}\n\t\tPoseNode:  {\n\t\t\tNode: 17\n" + matrix +
         "\t\t}\n\t}\n"
         "\tDeformer: 18, \"Deformer::skin\", \"Skin\" {\n\t}\n"
         "\tDeformer: 19, \"SubDeformer::bone\", \"Cluster\" {\n\t\tIndexes: *3 {\n\t\t\ta: 0,1,2\n\t\t}\n"
         "\t\tWeights: *3 {\n\t\t\ta: 1,0.5,0.25\n\t\t}\n\t\tTransform: *16 {\n\t\t\ta: "
         "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\n"
         "\t\t}\n\t}\n";
}

// Every parser on every object block, whatever its kind.
void ReadEveryRecord(const std::string& text) {
  IndexedFbx file(text);
  file.reader.ParseGlobalSettings();
  const FBX::BLOCK* objects = file.reader.FindTopLevel("Objects:", 6);
  if (!objects) return;
  for (FBX::BLOCK* block : objects->children) {
    if (file.reader.FindBlock(block->id) != block) continue;  // replaced by a later one
    file.reader.ParseModel(block);
    file.reader.ParseGeometry(block);
    file.reader.ParseMaterial(block);
    file.reader.ParseTexture(block);
    file.reader.ParseVideo(block);
    file.reader.ParseCamera(block);
    file.reader.ParseLight(block);
    file.reader.ParseSkin(block);
    file.reader.ParseCluster(block);
  }
}

void Mutate(std::string& text, std::mt19937& random) {
  static const char palette[] = "0123456789-+.,eE{}\"*;\n\t :a\r";
  const int edits = 1 + int(random() % 4);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const size_t at = random() % text.size();
    switch (random() % 4) {
      case 0:  // a flip to a character the grammar cares about, or any byte
        text[at] = random() % 4 ? palette[random() % (sizeof palette - 1)] : char(random() % 256);
        break;
      case 1:  // a cut inside
        text.erase(at, 1 + random() % 64);
        break;
      case 2:  // the rest cut away
        text.resize(at);
        break;
      default: {  // a run of digits, at times a sign or an exponent in it
        std::string run(1 + random() % 40, '9');
        for (char& c : run) c = char('0' + random() % 10);
        if (random() % 3 == 0) run.insert(random() % run.size(), random() % 2 ? "e" : "-");
        text.insert(at, run);
        break;
      }
    }
  }
}

TEST(FbxFuzz, MutatedFilesLoadOrFailCleanly) {
  const std::string root = MakeTempFolder("quorlfbxfuzz");
  QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(root);
  QUORL::DEBUG::SetLevel(5);  // quiet: thousands of refusals
  const std::string card = FbxFiles::Text("card.fbx");
  std::string rich = card;
  rich.insert(rich.find("Connections:") - 2, RichObjects());
  const std::string sources[] = {card, rich, FbxFiles::Text("shelves.fbx")};
  ASSERT_FALSE(sources[2].empty());

  std::mt19937 random(4646);
  int objects = 0;
  // 600 files of one to four edits each: about 1,500 edits, a few seconds
  // under the sanitizers.
  for (int i = 0; i < 600; ++i) {
    // The shelves are large: one round in twenty.
    std::string text = sources[i % 20 == 19 ? 2 : i % 2];
    Mutate(text, random);
    ReadEveryRecord(text);
    WriteText(root + "/fuzz.fbx", text);
    QUORL::OBJECT* object = MODEL::Get("fuzz.fbx");
    if (object) ++objects;
    delete object;
    MODEL::ClearCache();
  }
  QUORL::DEBUG::SetLevel(0);
  // Most mutations leave a loadable file; some must not.
  EXPECT_GT(objects, 120);
  EXPECT_LT(objects, 600);

  QUORL::MATERIAL::LIBRARY::Destroy();
  QUORL::IMAGECACHE::DestroyInstance();
  QUORL::TEXTURE::SetRoot("");
  QUORL::SHADER::SetGraphicsRoot("");
  std::filesystem::remove_all(root);
}

// The build's own fixtures (cameras, lights, materials, meshes with layers,
// a skin, two animation layers) and the writer's rich fixture, mutated and
// built whole.
TEST(FbxFuzz, MutatedScenesBuildOrFailCleanly) {
  const std::string root = MakeTempFolder("quorlfbxfuzz");
  QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(root);
  QUORL::DEBUG::SetLevel(5);
  const std::string sources[] = {fbxscenes::Scene(true), fbxscenes::Meshes(), fbxscenes::Skin(), fbxscenes::Animation(),
                                 FbxFiles::Text("rich.fbx")};
  const std::string path = root + "/fuzz.fbx";

  std::mt19937 random(4747);
  int objects = 0;
  for (int i = 0; i < 400; ++i) {
    std::string text = sources[i % 5];
    Mutate(text, random);
    WriteText(path, text);
    QUORL::OBJECT* object = MODEL::LoadFBX(path.c_str(), 0, 3);
    if (!object) continue;
    ++objects;
    // Nothing dangles: every entity draws a mesh of vertices it owns and
    // its skeleton's bones point into the object's node list.
    for (QUORL::ENTITY* entity : object->GetEntities()) {
      ASSERT_NE(entity->GetMesh(), nullptr);
      if (QUORL::SKELETON* skeleton = entity->GetSkeleton()) {
        skeleton->ComputeMatrices();
        for (const QUORL::SKELETON::BONE* bone : skeleton->GetBones())
          ASSERT_LT(size_t(bone->nodeIndex), std::max<size_t>(1, object->GetNodes().size()));
      }
    }
    delete object;  // with its cameras and lights
  }
  QUORL::DEBUG::SetLevel(0);
  EXPECT_GT(objects, 100);
  EXPECT_LT(objects, 400);

  delete QUORL::ANIMATION::Find("fuzz.fbx");
  QUORL::ENTITY::DeleteAll();
  QUORL::MESH::LIBRARY::Destroy();
  QUORL::MATERIAL::LIBRARY::Destroy();
  QUORL::IMAGECACHE::DestroyInstance();
  QUORL::TEXTURE::SetRoot("");
  QUORL::SHADER::SetGraphicsRoot("");
  std::filesystem::remove_all(root);
}

}  // namespace
