// The glTF and GLB readers against assimp on models that
// tests/data/gltf/make_gltf.py writes: several primitives per mesh,
// interleaved buffer views, 8-, 16- and 32-bit indices, skins, morph targets
// (one set per primitive), animations and sparse accessors. For every file
// both must agree on the nodes, the meshes (one per primitive) with their
// vertices, triangles, bounds and material, the entities showing them, the
// joints of each skin, the morph targets and the animated targets.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <type_traits>

#include "ANIMATION.h"
#include "MODELGLB.h"
#include "gltf_fixture.h"

using QUORL::ENTITY;
using QUORL::MODEL;
using QUORL::OBJECT;

namespace {

// One mesh as both sides see it: vertex positions in order, triangle
// corners in order, the material's name ("" without one) and the morph
// targets as the positions they move the vertices to.
struct MESHVIEW {
  std::vector<std::array<float, 3>> positions;
  std::vector<uint32_t> corners;
  std::string material;
  std::vector<std::vector<std::array<float, 3>>> targets;
  // A set, so neither the order in which a reader lists the joints nor a repeated name affects the
  // comparison.
  std::set<std::string> joints;
};

// Gives sizes and the material's name instead of the contents, which keeps the trace of a failing
// mesh to one line.
std::string Describe(const MESHVIEW& mesh) {
  return std::to_string(mesh.positions.size()) + " vertices, " + std::to_string(mesh.corners.size()) +
         " corners, material \"" + mesh.material + "\"";
}

// Holds plain values copied out of either library, so two unrelated object trees can be compared
// with ==. A default one, all zeros and empty, stands for a file that could not be read.
struct SCENEVIEW {
  size_t nodes = 0;
  size_t entities = 0;  // meshes shown by nodes, a mesh per primitive
  std::vector<MESHVIEW> meshes;
  // Channels are gathered by the name of the node they move, over all clips. Several channels for
  // one node collapse into one entry, so the sides may split an animation into channels
  // differently.
  std::set<std::string> animatedNodes;
  size_t morphChannels = 0;
};

// ------------------------------------------------------------ assimp's side

size_t CountNodes(const aiNode* node, size_t& entities) {
  // The count starts at 1 for the node itself and adds its subtrees: a root with two leaves gives
  // 1 + 1 + 1 = 3. The entities are added to the caller's counter all the way down, so it must
  // start at zero.
  size_t count = 1;
  // Counts references, not meshes: a mesh shown by two nodes adds two, as it takes two entities to
  // show it.
  entities += node->mNumMeshes;
  for (unsigned i = 0; i < node->mNumChildren; i++) count += CountNodes(node->mChildren[i], entities);
  return count;
}

SCENEVIEW ReadWithAssimp(const std::string& path) {
  SCENEVIEW view;
  // The importer owns the scene and frees it when this function returns, which is why everything
  // is copied into the view.
  Assimp::Importer importer;
  // With no post-processing flags assimp neither joins nor reorders vertices, so positions and
  // corners can be compared index by index.
  const aiScene* scene = importer.ReadFile(path, 0);
  EXPECT_NE(scene, nullptr) << importer.GetErrorString();
  // ASSERT_NE cannot be used in a function that returns a value. The failure is recorded above and
  // an empty view goes back in place of a null dereference.
  if (!scene) return view;
  view.nodes = CountNodes(scene->mRootNode, view.entities);
  for (unsigned m = 0; m < scene->mNumMeshes; m++) {
    const aiMesh* mesh = scene->mMeshes[m];
    MESHVIEW out;
    for (unsigned v = 0; v < mesh->mNumVertices; v++)
      out.positions.push_back({mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z});
    // Flattens the faces into one list: (0,1,2) and (0,2,3) become 0,1,2,0,2,3, the layout of our
    // index buffer.
    for (unsigned f = 0; f < mesh->mNumFaces; f++)
      for (unsigned k = 0; k < mesh->mFaces[f].mNumIndices; k++) out.corners.push_back(mesh->mFaces[f].mIndices[k]);
    const aiString name = scene->mMaterials[mesh->mMaterialIndex]->GetName();
    // Assimp gives a primitive without a material its default one, where our entity has none. Both
    // are mapped to "" here. The std::string makes this a comparison of text, not of pointers.
    out.material = name.C_Str() == std::string(AI_DEFAULT_MATERIAL_NAME) ? "" : name.C_Str();
    for (unsigned t = 0; t < mesh->mNumAnimMeshes; t++) {
      // An aiAnimMesh holds the moved positions themselves, not offsets, so they are copied as
      // they are.
      const aiAnimMesh* target = mesh->mAnimMeshes[t];
      std::vector<std::array<float, 3>> moved;
      for (unsigned v = 0; v < target->mNumVertices; v++)
        moved.push_back({target->mVertices[v].x, target->mVertices[v].y, target->mVertices[v].z});
      out.targets.push_back(moved);
    }
    for (unsigned b = 0; b < mesh->mNumBones; b++) out.joints.insert(mesh->mBones[b]->mName.C_Str());
    view.meshes.push_back(out);
  }
  for (unsigned a = 0; a < scene->mNumAnimations; a++) {
    const aiAnimation* animation = scene->mAnimations[a];
    for (unsigned c = 0; c < animation->mNumChannels; c++)
      view.animatedNodes.insert(animation->mChannels[c]->mNodeName.C_Str());
    view.morphChannels += animation->mNumMorphMeshChannels;
  }
  return view;
}

// ------------------------------------------------------------ ours

SCENEVIEW ReadWithOurs(OBJECT* object, const std::vector<QUORL::MESH*>& meshes) {
  SCENEVIEW view;
  view.nodes = object->GetNodes().size();
  view.entities = object->GetEntities().size();
  for (QUORL::MESH* mesh : meshes) {
    MESHVIEW out;
    const QUORL::VERTEX* vertices = mesh->GetVertices();
    for (uint32_t v = 0; v < mesh->GetVertexCount(); v++)
      out.positions.push_back({vertices[v].position[0], vertices[v].position[1], vertices[v].position[2]});
    out.corners.assign(mesh->GetIndices(), mesh->GetIndices() + mesh->GetIndexCount());
    // Material, morph and skeleton hang on the entity, not on the mesh, so the first entity
    // showing the mesh supplies them. A mesh that no entity shows keeps an empty material and no
    // targets.
    for (ENTITY* entity : object->GetEntities()) {
      if (entity->GetMesh() != mesh) continue;
      out.material = entity->GetMaterial() ? entity->GetMaterial()->GetName() : "";
      if (QUORL::MORPH* morph = entity->GetMorph())
        for (const QUORL::MORPH::TARGET& target : morph->GetTargets()) {
          // Our targets store offsets, so the base position is added to get what assimp stores:
          // base z 2 and offset 5 give 7. The positions must therefore be filled before this loop.
          std::vector<std::array<float, 3>> moved;
          for (int32_t v = 0; v < target.vertexCount; v++)
            moved.push_back({out.positions[v][0] + target.deltas[v].position[0],
                             out.positions[v][1] + target.deltas[v].position[1],
                             out.positions[v][2] + target.deltas[v].position[2]});
          out.targets.push_back(moved);
        }
      if (entity->GetSkeleton())
        for (const QUORL::SKELETON::BONE* bone : entity->GetSkeleton()->GetBones()) out.joints.insert(bone->name);
      // A second entity showing the same mesh would append the same targets again.
      break;
    }
    view.meshes.push_back(out);
  }
  // An object without animations gives null here, and the view keeps its empty set and zero count.
  if (QUORL::ANIMATION* set = object->GetPlayer().GetAnimation())
    for (const auto& [id, clip] : set->clips)
      for (const QUORL::ANIMATION::CHANNEL* channel : clip->channels) {
        if (channel->targetKind == "morpher")
          view.morphChannels++;
        else
          view.animatedNodes.insert(channel->targetName);
      }
  return view;
}

void ExpectSame(const SCENEVIEW& ours, const SCENEVIEW& theirs, const std::string& file) {
  SCOPED_TRACE(file);
  EXPECT_EQ(ours.nodes, theirs.nodes);
  EXPECT_EQ(ours.entities, theirs.entities);
  EXPECT_EQ(ours.animatedNodes, theirs.animatedNodes);
  EXPECT_EQ(ours.morphChannels, theirs.morphChannels);
  // Fatal, because the loop below indexes both lists with the same m.
  ASSERT_EQ(ours.meshes.size(), theirs.meshes.size());
  for (size_t m = 0; m < ours.meshes.size(); m++) {
    const MESHVIEW& a = ours.meshes[m];
    const MESHVIEW& b = theirs.meshes[m];
    SCOPED_TRACE("mesh " + std::to_string(m) + ": ours " + Describe(a) + ", assimp's " + Describe(b));
    EXPECT_EQ(a.material, b.material);
    EXPECT_EQ(a.corners, b.corners);
    EXPECT_EQ(a.joints, b.joints);
    ASSERT_EQ(a.positions.size(), b.positions.size());
    std::array<float, 3> low = {1e30f, 1e30f, 1e30f}, high = {-1e30f, -1e30f, -1e30f};
    for (size_t v = 0; v < a.positions.size(); v++)
      for (int c = 0; c < 3; c++) {
        EXPECT_FLOAT_EQ(a.positions[v][c], b.positions[v][c]) << "vertex " << v;
        low[c] = std::min(low[c], b.positions[v][c]);
        high[c] = std::max(high[c], b.positions[v][c]);
      }
    ASSERT_EQ(a.targets.size(), b.targets.size());
    for (size_t t = 0; t < a.targets.size(); t++) {
      ASSERT_EQ(a.targets[t].size(), b.targets[t].size()) << "target " << t;
      for (size_t v = 0; v < a.targets[t].size(); v++)
        for (int c = 0; c < 3; c++)
          EXPECT_NEAR(a.targets[t][v][c], b.targets[t][v][c], 1e-5f) << "target " << t << " vertex " << v;
    }
  }
}

// SetUp writes the models below root, then Ours reads one with the reader type it is given.
class GltfAgainstAssimp : public GltfTest {
 protected:
  void SetUp() override {
    GltfTest::SetUp();
    // The base class runs first because root is used here. A script that fails returns non-zero,
    // and the fatal assertion then keeps the test body from running.
    const std::string command =
        "/usr/bin/python3 " QUORL_TEST_DATA_DIR "/gltf/make_gltf.py " + root + "/m 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The object and the meshes in the order the reader built them.
  template <class READER>
  SCENEVIEW Ours(const std::string& name) {
    auto reader = std::make_unique<READER>();
    // Decided at compile time, so ParseBinary is needed in the GLB reader alone. The steps before
    // parsing are the same in both branches: names first, then the object that GetTarget returns
    // later.
    if constexpr (std::is_same_v<READER, QUORL::MODELGLB>) {
      const std::vector<uint8_t> bytes = ReadBytes(root + "/m/" + name);
      reader->SetFileName(name);
      reader->SetModelPath("m/" + name);
      reader->CreateObject(0);
      reader->ParseBinary(bytes.data(), bytes.size());
    } else {
      reader->SetFileName(name);
      reader->SetModelPath("m/" + name);
      reader->CreateObject(0);
      reader->Parse(ReadText(root + "/m/" + name));
    }
    OBJECT* object = reader->GetTarget();
    EXPECT_NE(object, nullptr);
    SCENEVIEW view = object ? ReadWithOurs(object, reader->GetMeshes()) : SCENEVIEW();
    // Handed to the fixture last, since the local pointer is null after the move and the view had
    // to be read through it.
    readers.push_back(std::move(reader));
    return view;
  }

  static std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that cannot be opened yields an
    // empty vector, not an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), {});
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
  }
};

}  // namespace

TEST_F(GltfAgainstAssimp, SeveralPrimitivesInterleavedViewsAndEveryIndexSize) {
  const SCENEVIEW ours = Ours<QUORL::MODELGLTF>("primitives.gltf");
  // Agreement alone would also pass if both readers dropped the same primitive, so the number of
  // meshes is pinned first.
  ASSERT_EQ(ours.meshes.size(), 4u);  // three primitives of one mesh, one of another
  ExpectSame(ours, ReadWithAssimp(root + "/m/primitives.gltf"), "primitives.gltf");
}

TEST_F(GltfAgainstAssimp, SkinsMorphTargetsAndAnimationsInAGlb) {
  const SCENEVIEW ours = Ours<QUORL::MODELGLB>("rigged.glb");
  ASSERT_EQ(ours.meshes.size(), 3u);
  EXPECT_EQ(ours.meshes[0].joints.size(), 3u);
  EXPECT_EQ(ours.meshes[0].targets.size(), 2u);
  EXPECT_EQ(ours.meshes[1].targets.size(), 1u);  // each primitive its own
  EXPECT_EQ(ours.meshes[2].targets.size(), 1u);
  EXPECT_EQ(ours.animatedNodes.size(), 2u);
  EXPECT_EQ(ours.morphChannels, 1u);
  ExpectSame(ours, ReadWithAssimp(root + "/m/rigged.glb"), "rigged.glb");
}

TEST_F(GltfAgainstAssimp, SparseAccessorsReplaceTheirElements) {
  const SCENEVIEW ours = Ours<QUORL::MODELGLTF>("sparse.gltf");
  ASSERT_EQ(ours.meshes.size(), 1u);
  EXPECT_EQ(ours.meshes[0].positions[4][2], 2.0f);
  ASSERT_EQ(ours.meshes[0].targets.size(), 1u);
  EXPECT_EQ(ours.meshes[0].targets[0][4][2], 7.0f);  // 2 + the sparse 5
  // Vertex 3, next to the replaced one, stays at z 0, so the sparse value landed on its own
  // element.
  EXPECT_EQ(ours.meshes[0].targets[0][3][2], 0.0f);
  ExpectSame(ours, ReadWithAssimp(root + "/m/sparse.gltf"), "sparse.gltf");
}
