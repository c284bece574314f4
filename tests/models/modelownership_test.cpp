// Who frees what a model load makes: the prototype owns the parts its
// reader made (unregistered entities, meshes, morphs, shared skeletons, its
// animation set, cameras and lights), the model cache owns its prototypes,
// replaced ones included, and clones own none of the shared parts. Nothing
// here frees a part by hand: the leak checker at exit and the address
// checker prove that every part is freed, and freed once.
#include <malloc.h>

#include <fstream>

#include "CAMERA.h"
#include "LIGHT.h"
#include "MODELGLB.h"
#include "SCENE.h"
#include "fbx_fixture.h"
#include "fbx_scenes.h"
#include "gltf_fixture.h"

using QUORL::ANIMATION;
using QUORL::ENTITY;
using QUORL::MODEL;
using QUORL::OBJECT;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUORL_ASAN 1
#endif
#ifdef QUORL_ASAN
// The address sanitizer's runtime (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the heap has handed out and not had back: the sanitizer's figure
// when it owns the heap, the C library's otherwise.
size_t LiveHeapBytes() {
#ifdef QUORL_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// How far the figure may wander with nothing lost: the sanitizer's is exact;
// the C library's counts the freed chunks its per-thread caches keep as in
// use, a few kilobytes that depend on the order of the frees. Either way far
// below what one lost part a round would add over a hundred rounds.
#ifdef QUORL_ASAN
constexpr size_t HEAP_SLACK_BYTES = 0;
#else
constexpr size_t HEAP_SLACK_BYTES = 16 * 1024;
#endif

// A cube with a morph target, skinned to the node "bone" (a skeleton that
// two entities share), and one clip that moves the bone.
GltfWriter RiggedModel() {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  const int target = writer.Floats(cube.positions, "VEC3");
  writer.meshes.push_back("{\"name\": \"shape\", \"primitives\": [{\"attributes\": " + cube.attributes +
                          ", \"indices\": " + std::to_string(cube.indices) +
                          ", \"targets\": [{\"POSITION\": " + std::to_string(target) + "}]}]}");
  writer.nodes = {R"({"name": "body", "mesh": 0, "skin": 0})", R"({"name": "twin", "mesh": 0, "skin": 0})",
                  R"({"name": "bone"})"};
  writer.skins = {R"({"joints": [2]})"};
  const int input = writer.Floats({0.0f, 1.0f}, "SCALAR");
  const int output = writer.Floats({0, 0, 0, 1, 1, 1}, "VEC3");
  writer.animations.push_back(
      "{\"name\": \"move\", \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 2, \"path\": "
      "\"translation\"}}], \"samplers\": [{\"input\": " +
      std::to_string(input) + ", \"output\": " + std::to_string(output) + "}]}");
  return writer;
}

class ModelOwnership : public GltfTest {
 protected:
  std::string Path(const std::string& name) const { return root + "/" + name; }
};

}  // namespace

TEST_F(ModelOwnership, ClearCacheFreesEveryPartOfALoadedGltfModel) {
  RiggedModel().Write(root + "/m", "rigged");
  OBJECT* clone = MODEL::Get("m/rigged.gltf");
  ASSERT_NE(clone, nullptr);
  OBJECT* prototype = MODEL::FindInCache(Path("m/rigged.gltf"));
  ASSERT_NE(prototype, nullptr);
  ASSERT_EQ(prototype->GetEntities().size(), 2u);
  ENTITY* body = prototype->GetEntities()[0];
  ASSERT_NE(body->GetMorph(), nullptr);
  ASSERT_NE(body->GetSkeleton(), nullptr);
  EXPECT_EQ(prototype->GetEntities()[1]->GetSkeleton(), body->GetSkeleton()) << "one skeleton, two users";
  EXPECT_EQ(ANIMATION::Find("rigged.gltf"), prototype->GetPlayer().GetAnimation());

  // The clone shares the mesh, morph and set, and keeps its own skeletons.
  ENTITY* copy = clone->GetEntities().at(0);
  EXPECT_EQ(copy->GetMesh(), body->GetMesh());
  EXPECT_EQ(copy->GetMorph(), body->GetMorph());
  EXPECT_NE(copy->GetSkeleton(), body->GetSkeleton());
  EXPECT_EQ(clone->GetPlayer().GetAnimation(), prototype->GetPlayer().GetAnimation());

  EXPECT_TRUE(MODEL::ClearCache());
  EXPECT_EQ(ANIMATION::Find("rigged.gltf"), nullptr) << "the prototype's set died with it";
  // A clone outlives the prototype: deleting it touches none of the parts
  // it shared (its entities stay the entity registry's).
  delete clone;
}

TEST_F(ModelOwnership, AReplacedPrototypeLivesForItsClonesUntilTheCacheIsCleared) {
  RiggedModel().Write(root + "/m", "rigged");
  OBJECT* first = MODEL::Load("m/rigged.gltf", 0, 0);
  ASSERT_NE(first, nullptr);
  OBJECT* earlier = MODEL::FindInCache(Path("m/rigged.gltf"));
  OBJECT* second = MODEL::Load("m/rigged.gltf", 0, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(MODEL::FindInCache(Path("m/rigged.gltf")), earlier);
  // The first clone still draws from the replaced prototype's parts.
  ENTITY* entity = first->GetEntities().at(0);
  EXPECT_EQ(entity->GetMesh()->GetVertexCount(), 24u);
  EXPECT_EQ(entity->GetMesh()->GetVertices()[23].position[0],
            earlier->GetEntities()[0]->GetMesh()->GetVertices()[23].position[0]);
  EXPECT_EQ(entity->GetMorph()->GetTargets().size(), 1u);
  EXPECT_EQ(first->GetPlayer().GetAnimation()->clips.size(), 1u);

  // Storing the current prototype again, or under a second key, frees
  // nothing twice.
  OBJECT* current = MODEL::FindInCache(Path("m/rigged.gltf"));
  MODEL::AddToCache(current);
  MODEL::AddToCache(current, "alias");
  MODEL::AddToCache(earlier, "old");
  EXPECT_TRUE(MODEL::ClearCache());
  delete first;
  delete second;
}

TEST_F(ModelOwnership, GlbAndDescriptionsGoWithTheCache) {
  GltfWriter::WriteBytes(root + "/m/rigged.glb", RiggedModel().Glb());
  std::ofstream(root + "/dressed.quorl") << R"({"model": "m/rigged.glb", "name": "dressed",
      "transform": {"uv": "-y"}})";
  OBJECT* glb = MODEL::Get("m/rigged.glb");
  ASSERT_NE(glb, nullptr);
  EXPECT_NE(glb->GetEntities().at(0)->GetMorph(), nullptr);
  OBJECT* dressed = MODEL::Get("dressed.quorl");
  ASSERT_NE(dressed, nullptr);
  EXPECT_EQ(dressed->name, "dressed");
  // The description's prototype is a clone of the GLB's: it shares, the
  // GLB's prototype owns.
  OBJECT* description = MODEL::FindInCache(Path("dressed.quorl"));
  OBJECT* model = MODEL::FindInCache(Path("m/rigged.glb"));
  ASSERT_NE(description, nullptr);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(description->GetEntities()[0]->GetMesh(), model->GetEntities()[0]->GetMesh());
  EXPECT_TRUE(MODEL::ClearCache());
  delete glb;
  delete dressed;
}

TEST_F(ModelOwnership, AReaderWithoutATargetFreesWhatItBuilt) {
  GltfWriter writer = RiggedModel();
  writer.Write(root + "/m", "loose");
  QUORL::MODELGLTF reader;
  reader.SetFileName("loose.gltf");
  reader.SetModelPath("m/loose.gltf");
  reader.Parse(writer.Json("loose.bin"));  // no CreateObject: no target
  EXPECT_EQ(reader.GetTarget(), nullptr);
  EXPECT_EQ(reader.GetMeshes().size(), 1u);
  EXPECT_EQ(reader.GetMorphs().size(), 1u);
}

TEST_F(ModelOwnership, FbxCamerasAndLightsBelongToTheObjectUntilASceneAdoptsThem) {
  WriteText(Path("scene.fbx"), fbxscenes::Scene(true));
  // Through the cache: the prototype's camera and light go with ClearCache;
  // clones have none.
  OBJECT* clone = MODEL::Get("scene.fbx");
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->GetCameras().empty());
  OBJECT* prototype = MODEL::FindInCache(Path("scene.fbx"));
  ASSERT_EQ(prototype->GetCameras().size(), 1u);
  ASSERT_EQ(prototype->GetLights().size(), 1u);
  delete clone;
  EXPECT_TRUE(MODEL::ClearCache());

  // An object a scene takes: the scene deletes the camera and light (and
  // the object), each once.
  {
    QUORL::SCENE scene;
    OBJECT* object = MODEL::LoadFBX(Path("scene.fbx").c_str(), 0, 3);
    ASSERT_NE(object, nullptr);
    QUORL::CAMERA* camera = object->GetCameras().at(0);
    EXPECT_TRUE(scene.Add(object));
    EXPECT_EQ(scene.GetCameras().back(), camera);
  }
  // An object deleted before any scene saw it frees them itself.
  delete MODEL::LoadFBX(Path("scene.fbx").c_str(), 0, 3);
  ANIMATION::ClearRegistry();  // sets found by file name are the registry's
  QUORL::MESH::LIBRARY::Destroy();
  QUORL::SCENE::SetProcessActiveCamera(nullptr);
}

TEST_F(ModelOwnership, FbxSetsSharedByFileNameGoWithTheRegistryOnce) {
  // Two files of one name: both prototypes and their clones play one set,
  // which no object deletes; the registry does, once, after the cache.
  WriteText(Path("a/moves.fbx"), fbxscenes::Animation());
  WriteText(Path("b/moves.fbx"), fbxscenes::Animation());
  OBJECT* first = MODEL::Get("a/moves.fbx");
  OBJECT* second = MODEL::Get("b/moves.fbx");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ANIMATION* set = ANIMATION::Find("moves.fbx");
  ASSERT_NE(set, nullptr);
  EXPECT_FALSE(set->clips.empty());
  EXPECT_EQ(first->GetPlayer().GetAnimation(), set);
  EXPECT_EQ(second->GetPlayer().GetAnimation(), set);
  EXPECT_EQ(MODEL::FindInCache(Path("b/moves.fbx"))->GetPlayer().GetAnimation(), set);

  EXPECT_TRUE(MODEL::ClearCache());
  EXPECT_EQ(ANIMATION::Find("moves.fbx"), set) << "the prototypes do not own it";
  delete first;
  delete second;
  ANIMATION::ClearRegistry();
  EXPECT_EQ(ANIMATION::Find("moves.fbx"), nullptr);
  EXPECT_EQ(ANIMATION::GetRegistryCount(), 0);

  // Loaded again after the teardown, the file gets a set of its own.
  OBJECT* again = MODEL::Get("a/moves.fbx");
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->GetPlayer().GetAnimation(), nullptr);
  EXPECT_EQ(again->GetPlayer().GetAnimation(), ANIMATION::Find("moves.fbx"));
  EXPECT_FALSE(again->GetPlayer().GetAnimation()->clips.empty());
  delete again;
  EXPECT_TRUE(MODEL::ClearCache());
  ANIMATION::ClearRegistry();
  QUORL::MESH::LIBRARY::Destroy();
}

// A hundred prototypes loaded into the cache and cleared from it leave the
// heap where one load and clear left it: every part a reader makes for a
// prototype (nodes, entities, meshes, morphs, skeletons, animation set,
// cameras and lights) has an owner that frees it. Two primitives per mesh,
// so that every primitive's mesh and morph is counted.
TEST_F(ModelOwnership, AHundredLoadsAndClearsLeaveTheHeapAsItWas) {
  GltfWriter writer = RiggedModel();
  const GltfCube second = AddCube(writer);
  const int lift = writer.Floats(second.positions, "VEC3");
  writer.meshes[0].insert(writer.meshes[0].size() - 2,
                          ", {\"attributes\": " + second.attributes + ", \"targets\": [{\"POSITION\": " +
                              std::to_string(lift) + "}]}");
  writer.Write(root + "/m", "rigged");
  GltfWriter::WriteBytes(root + "/m/rigged.glb", writer.Glb());
  WriteText(Path("scene.fbx"), fbxscenes::Scene(true));
  struct FILE {
    std::string path;
    OBJECT* (*load)(const char*, int32_t);
  };
  const FILE files[] = {
      {Path("m/rigged.gltf"), MODEL::LoadGLTF},
      {Path("m/rigged.glb"), MODEL::LoadGLB},
      {Path("scene.fbx"), [](const char* path, int32_t clip) { return MODEL::LoadFBX(path, clip, 3); }},
  };
  auto loadAndClear = [&] {
    for (const FILE& file : files) {
      OBJECT* prototype = file.load(file.path.c_str(), 0);
      ASSERT_NE(prototype, nullptr) << file.path;
      MODEL::AddToCache(prototype, file.path);
    }
    ASSERT_TRUE(MODEL::ClearCache());
    ANIMATION::ClearRegistry();
  };
  {
    OBJECT* prototype = MODEL::LoadGLTF(files[0].path.c_str(), 0);
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->GetEntities().size(), 4u);  // two nodes, two primitives each
    delete prototype;
  }
  // The first rounds fill what stays for the process (materials, textures,
  // registries' own storage): only later rounds must give back all they take.
  loadAndClear();
  loadAndClear();
  const size_t before = LiveHeapBytes();
  for (int round = 0; round < 100; round++) loadAndClear();
  EXPECT_LE(LiveHeapBytes(), before + HEAP_SLACK_BYTES);
  QUORL::MESH::LIBRARY::Destroy();
  QUORL::SCENE::SetProcessActiveCamera(nullptr);
}
