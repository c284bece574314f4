// The glTF reader's scene building: buffer files (missing, embedded, too
// long, too short), materials shared by name with their textures, nodes
// (names, transforms, hierarchy, entities) and skins.
#include "gltf_fixture.h"

using QUORL::ENTITY;
using QUORL::MATERIAL;
using QUORL::MODELGLTF;
using QUORL::NODE;
using QUORL::SKELETON;

namespace {

// A cube mesh named "shape" with the material index, when given.
std::string CubeMesh(const GltfCube& cube, int material = -1) {
  return "{\"name\": \"shape\", \"primitives\": [{\"attributes\": " + cube.attributes +
         ", \"indices\": " + std::to_string(cube.indices) +
         (material >= 0 ? ", \"material\": " + std::to_string(material) : std::string()) + "}]}";
}

}  // namespace

TEST_F(GltfTest, BufferFilesOfTheWrongSizeOrKind) {
  struct Case {
    const char* what;
    int extraBytes;        // appended to (or, negative, cut from) the .bin
    std::string override;  // the buffer entry, when not the writer's own
    std::string stderrLine;
    int vertices;
  } cases[] = {
      {"exact", 0, "", "", 24},
      {"4 bytes too long", 4, "", "Error cargando buffer: model.bin\n", 24},
      // The cube's indices end the buffer: a short file loses them but the
      // zero padding keeps the earlier vertex data readable.
      {"short", -8, "", "Error cargando buffer: model.bin\n", 24},
      {"embedded", 0, R"({"uri": "data:application/octet-stream;base64,AAAA", "byteLength": 3})",
       "Error cargando buffer: data:application/octet-stream;base64,AAAA\n", 0},
      {"missing", 0, R"({"uri": "nothere.bin", "byteLength": 3})", "Error cargando buffer: nothere.bin\n", 0},
  };
  for (const Case& c : cases) {
    GltfWriter writer;
    const GltfCube cube = AddCube(writer);
    writer.meshes.push_back(CubeMesh(cube));
    writer.nodes.push_back(R"({"mesh": 0})");
    writer.bufferOverride = c.override;
    const size_t length = writer.bin.size();
    writer.Write(root + "/m", "model");
    std::filesystem::resize_file(root + "/m/model.bin", length + c.extraBytes);
    LogCapture log;
    testing::internal::CaptureStderr();
    MODELGLTF& reader = ReadText(writer.Json("model.bin"));
    const std::string err = testing::internal::GetCapturedStderr();
    // The log printer writes to stderr too: look for the whole line.
    if (c.stderrLine.empty())
      EXPECT_EQ(err.find("Error cargando buffer"), std::string::npos) << c.what;
    else
      EXPECT_NE(err.find(c.stderrLine), std::string::npos) << c.what;
    // A buffer that failed to load leaves the primitive unreadable: no mesh.
    const uint32_t built = reader.GetMeshes().empty() ? 0u : reader.GetMeshes()[0]->GetVertexCount();
    EXPECT_EQ(built, uint32_t(c.vertices)) << c.what;
    if (c.vertices) {
      EXPECT_EQ(reader.GetDocument().buffers[0].data.size(), length) << c.what;
    }
    EXPECT_EQ(Logged(log, "Base64 buffer detected!"), std::string(c.what) == "embedded") << c.what;
  }
}

TEST_F(GltfTest, MaterialsAreSharedByNameAndGetTheirTextures) {
  GltfWriter first;
  const GltfCube cube = AddCube(first);
  first.meshes.push_back(CubeMesh(cube, 0));
  first.nodes.push_back(R"({"name": "a", "mesh": 0})");
  first.images = {R"({"uri": "albedo.png"})", R"({"uri": "mr.png"})", R"({"uri": "normal.png"})"};
  first.textures = {R"({"source": 0})", R"({"source": 1})", R"({"source": 2})"};
  first.materials.push_back(R"({"name": "Material", "doubleSided": true, "alphaCutoff": 0.25,
      "pbrMetallicRoughness": {"baseColorFactor": [0.1, 0.2, 0.3, 0.4], "metallicFactor": 0.5,
        "baseColorTexture": {"index": 0}, "metallicRoughnessTexture": {"index": 1}},
      "normalTexture": {"index": 2}, "occlusionTexture": {"index": 7}})");
  LogCapture log;
  MODELGLTF& one = Read(first, "one");
  MATERIAL* material = MATERIAL::LIBRARY::Instance()->Find("Material");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(one.GetTarget()->GetEntities().at(0)->GetMaterial(), material);
  EXPECT_FLOAT_EQ(material->baseColour.g, 0.2f);
  EXPECT_FLOAT_EQ(material->factors[6], 0.5f);
  EXPECT_FLOAT_EQ(material->cutoff, 0.25f);
  EXPECT_TRUE(material->doubleSided);
  ASSERT_NE(material->GetTexture(0), nullptr);
  EXPECT_EQ(material->GetTexture(0), MATERIAL::LIBRARY::Instance()->FindTexture("m/albedo.png"));
  EXPECT_NE(material->GetTexture(2), nullptr);
  EXPECT_EQ(material->GetTexture(2), material->GetTexture(3));  // one image, two maps
  EXPECT_EQ(material->GetTexture(1), MATERIAL::LIBRARY::Instance()->FindTexture("m/normal.png"));
  EXPECT_FALSE(material->HasTexture(7));  // texture 7 does not exist: skipped
  EXPECT_TRUE(Logged(log, "No texture 7"));

  // A second model's "Material" is the same one, overwritten.
  GltfWriter second;
  const GltfCube cube2 = AddCube(second);
  second.meshes.push_back(CubeMesh(cube2, 0));
  second.nodes.push_back(R"({"name": "b", "mesh": 0})");
  second.images = {R"({"uri": "diffuse.png"})"};
  second.textures = {R"({"source": 0})"};
  second.materials.push_back(R"({"name": "Material", "pbrMetallicRoughness": {"baseColorFactor": [0, 0, 0, 0]},
      "extensions": {"KHR_materials_pbrSpecularGlossiness": {"diffuseTexture": {"index": 0}}}})");
  MODELGLTF& two = Read(second, "two");
  EXPECT_EQ(MATERIAL::LIBRARY::Instance()->Find("Material"), material);
  EXPECT_EQ(two.GetTarget()->GetEntities().at(0)->GetMaterial(), material);
  EXPECT_EQ(material->baseColour.r, 1.0f);  // specular-glossiness: (1, 1, 1, 1)
  EXPECT_EQ(material->baseColour.a, 1.0f);
  EXPECT_EQ(material->GetTexture(0), MATERIAL::LIBRARY::Instance()->FindTexture("m/diffuse.png"));
  EXPECT_FALSE(material->doubleSided);
}

TEST_F(GltfTest, NodesAreNamedPlacedAndParented) {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  writer.meshes.push_back(CubeMesh(cube, 5));  // no material 5
  writer.nodes = {
      R"({"children": [1, 2, 99]})",
      R"({"name": "named", "rotation": [0, 0, 0, 1], "translation": [1, 2, 3], "mesh": 0})",
      R"({"matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9,1], "translation": [100, 100, 100], "mesh": 9})",
      R"({"children": [2], "scale": [2, 2, 2]})",
  };
  writer.extra = {R"("scenes": [{"nodes": [3]}])", R"("scene": 0)"};
  LogCapture log;
  MODELGLTF& reader = Read(writer);
  const auto& nodes = reader.GetNodes();
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0]->GetName(), "gltf::node::0");
  EXPECT_EQ(nodes[1]->GetName(), "named");
  EXPECT_EQ(nodes[2]->GetName(), "gltf::node::1");
  EXPECT_EQ(nodes[3]->GetName(), "gltf::node::2");

  const auto& q = nodes[1]->GetQuaternion();
  EXPECT_EQ(q.x, 0.0);
  EXPECT_EQ(q.w, -1.0);
  EXPECT_EQ(nodes[1]->GetPosition().y, 2.0f);
  EXPECT_TRUE(nodes[2]->IsMatrixMode());
  EXPECT_EQ(nodes[2]->GetLocalMatrix().elements[12], 7.0f);
  EXPECT_EQ(nodes[3]->GetScale().x, 2.0f);

  QUORL::OBJECT* object = reader.GetTarget();
  EXPECT_EQ(nodes[0]->GetParent(), object->GetRootNode());
  EXPECT_EQ(nodes[1]->GetParent(), nodes[0]);
  EXPECT_EQ(nodes[2]->GetParent(), nodes[3]);  // the last listing wins
  EXPECT_EQ(nodes[3]->GetParent(), object->GetRootNode());
  EXPECT_EQ(nodes[1]->GetVisibility(), 1.0f);
  EXPECT_EQ(object->GetNodes().size(), 4u);
  EXPECT_TRUE(Logged(log, "no child 99"));

  // One entity: node 2's mesh 9 does not exist.
  ASSERT_EQ(object->GetEntities().size(), 1u);
  ENTITY* entity = object->GetEntities()[0];
  EXPECT_EQ(entity->name, "named");
  EXPECT_EQ(entity->GetNode(), nodes[1]);
  EXPECT_EQ(entity->GetMaterial(), nullptr);
  EXPECT_EQ(ENTITY::GetRegistryCount(), 0);  // not entered in the registry
  EXPECT_TRUE(Logged(log, "names no material (5)"));
  EXPECT_TRUE(Logged(log, "names no mesh with geometry (9)"));
}

TEST_F(GltfTest, SkinGoesToTheEntitiesOfItsNodes) {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  std::vector<float> binds(16, 0.0f);
  for (int i = 0; i < 4; i++) binds[i * 5] = 2.0f;  // one matrix: 2 x identity
  const int bindAccessor = writer.Floats(binds, "MAT4");
  writer.meshes.push_back(CubeMesh(cube));
  // The unskinned first node shares the skinned node's name.
  writer.nodes = {R"({"name": "skinned", "mesh": 0})", R"({"name": "skinned", "mesh": 0, "skin": 0})",
                  R"({"name": "hip"})", R"({"name": "knee"})", R"({"name": "loose", "mesh": 0, "skin": 1})"};
  writer.skins = {"{\"joints\": [2, 3, 42], \"inverseBindMatrices\": " + std::to_string(bindAccessor) + "}",
                  R"({"joints": [3]})", R"({"joints": [2]})"};
  LogCapture log;
  MODELGLTF& reader = Read(writer);
  const auto& entities = reader.GetTarget()->GetEntities();
  ASSERT_EQ(entities.size(), 3u);
  ASSERT_EQ(reader.GetSkeletons().size(), 3u);
  SKELETON* skeleton = reader.GetSkeletons()[0];
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(entities[0]->GetSkeleton(), nullptr);  // an unskinned first entity stays unskinned
  EXPECT_EQ(entities[1]->GetSkeleton(), skeleton);
  EXPECT_EQ(skeleton->entityName, "skinned");
  EXPECT_EQ(skeleton->entity, entities[1]);
  EXPECT_EQ(skeleton->object, reader.GetTarget());

  ASSERT_EQ(skeleton->GetBoneCount(), 3);
  const SKELETON::BONE* hip = skeleton->GetBones()[0];
  EXPECT_EQ(hip->name, "hip");
  EXPECT_EQ(hip->ordinal, 0);
  EXPECT_EQ(hip->nodeIndex, 2);
  EXPECT_TRUE(hip->useInverseBind);
  EXPECT_EQ(hip->inverseBindMatrix.elements[0], 2.0f);
  EXPECT_EQ(hip->offsetMatrix.elements[15], 1.0f);
  // Fewer matrices than joints: identity for the rest.
  const SKELETON::BONE* knee = skeleton->GetBones()[1];
  EXPECT_EQ(knee->name, "knee");
  EXPECT_EQ(knee->inverseBindMatrix.elements[0], 1.0f);
  EXPECT_EQ(knee->inverseBindMatrix.elements[1], 0.0f);
  EXPECT_EQ(skeleton->GetBones()[2]->node, nullptr);  // joint 42 does not exist
  EXPECT_TRUE(Logged(log, "no joint node 42"));

  // Skin 1 has no inverse bind matrices: identity; skin 2 deforms nothing.
  ASSERT_NE(reader.GetSkeletons()[1], nullptr);
  EXPECT_EQ(entities[2]->GetSkeleton(), reader.GetSkeletons()[1]);
  EXPECT_EQ(reader.GetSkeletons()[1]->GetBones()[0]->inverseBindMatrix.elements[10], 1.0f);
  EXPECT_EQ(reader.GetSkeletons()[2], nullptr);
  EXPECT_TRUE(Logged(log, "Skin 2 deforms no entity"));
}

TEST_F(GltfTest, OutOfRangeIndicesAreSkippedEverywhere) {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  writer.meshes.push_back(
      "{\"primitives\": [{\"attributes\": {\"POSITION\": 77, \"NORMAL\": -3}, \"indices\": 55, "
      "\"material\": -1, \"targets\": [{\"POSITION\": 88, \"NORMAL\": 1}]}]}");
  writer.meshes.push_back(CubeMesh(cube, 0));
  writer.materials.push_back(R"({"name": "m", "pbrMetallicRoughness": {"baseColorTexture": {"index": 4}},
                                 "emissiveTexture": {"index": 0}})");
  writer.textures.push_back(R"({"source": 12})");
  writer.nodes = {R"({"mesh": 0, "skin": 5, "children": [-1, 0]})", R"({"mesh": 1, "skin": -7})", R"({"mesh": -2})"};
  writer.skins = {R"({"joints": [-1, 1000000], "inverseBindMatrices": 2})"};
  writer.views.push_back(R"({"buffer": 9, "byteLength": 4})");
  writer.accessors.push_back(R"({"bufferView": 4, "componentType": 5126, "count": 1, "type": "VEC3"})");
  MODELGLTF& reader = Read(writer);
  // The first mesh's only primitive names accessors that do not exist: it is
  // left out with its morph, and the node naming that mesh gets no entity.
  ASSERT_EQ(reader.GetMeshes().size(), 1u);
  EXPECT_EQ(reader.GetMeshes()[0]->GetVertexCount(), 24u);
  EXPECT_EQ(reader.GetTarget()->GetEntities().size(), 1u);
  EXPECT_TRUE(reader.GetMorphs().empty());
}
