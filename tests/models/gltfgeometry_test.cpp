// The glTF reader's document and geometry: the format check, the defaults of
// the records, accessors (strides, tight indices, bounds), the vertex fill
// with its handedness changes and conversions, several primitives, and the
// morph targets.
#include <cstring>

#include "ANIMATION.h"
#include "gltf_fixture.h"

using QUORL::MESH;
using QUORL::MODELGLTF;
using QUORL::MORPH;
using QUORL::VERTEX;

namespace {

// Pastes "more" into the primitive right behind its attributes, so it must begin with a comma.
// Attributes {"POSITION": 0} with , "indices": 1 give one primitive holding both keys.
std::string Mesh(const std::string& attributes, const std::string& more = "") {
  return "{\"name\": \"shape\", \"primitives\": [{\"attributes\": " + attributes + more + "}]}";
}

}  // namespace

TEST_F(GltfTest, FormatCheckWantsAnOpeningBraceFirst) {
  // The first character decides: a space, a line break, a byte order mark or a bracket ahead of
  // the brace is enough to be refused.
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {{"{}", true}, {" {}", false}, {"\n{}", false}, {"\xEF\xBB\xBF{}", false}, {"[]", false}};
  for (const Case& c : cases) {
    // A new reader and an empty string for each case, so a message from the case before cannot
    // satisfy the check on the error text.
    MODELGLTF reader;
    std::string error;
    EXPECT_EQ(reader.CheckFormat(c.text, error), c.accepted) << c.text;
    EXPECT_EQ(error, c.accepted ? "" : "The file does not seem to be a GLTF ascii.") << c.text;
  }
  MODELGLTF reader;
  std::string error;
  EXPECT_FALSE(reader.CheckFormat(nullptr, error));  // an empty file

  LogCapture log;
  std::filesystem::create_directories(root + "/m");
  // The temporary stream closes at the end of this statement, so the text is on disk before Load
  // opens the file.
  std::ofstream(root + "/m/blank.gltf") << " {}";
  EXPECT_EQ(QUORL::MODEL::Load("m/blank.gltf", 0, 0), nullptr);
  EXPECT_TRUE(Logged(log, "The file does not seem to be a GLTF ascii."));
  // A refused file must leave no entry behind. The cache is asked by the full path, while Load
  // takes the path relative to root.
  EXPECT_EQ(QUORL::MODEL::FindInCache(root + "/m/blank.gltf"), nullptr);
}

TEST_F(GltfTest, RecordsTakeTheirDefaultsAndReadAlwaysKeysTheEmptyValue) {
  LogCapture log;
  MODELGLTF& reader = ReadText(R"({
    "asset": {"version": "1.0"}, "scene": 3, "cameras": [{"type": "perspective"}],
    "accessors": [{"count": 2, "type": "VEC3"}, {"componentType": 5123, "type": "MAT4", "normalized": true}],
    "images": [{"uri": "a.png"}], "samplers": [{}],
    "nodes": [{"name": "n0", "matrix": [1, 2, 3], "translation": [5]},
              {"rotation": [0.5], "scale": [2, 3]},
              {"matrix": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18]}],
    "materials": [{"name": "both", "pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.5]},
                   "emissiveFactor": [1], "extensions": {"KHR_materials_pbrSpecularGlossiness": {}}},
                  {"alphaMode": "BLEND", "normalTexture": {"index": 2, "scale": 0.5}}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
    "animations": [{"channels": [{"sampler": 0}, {"target": {"path": "rotation"}}], "samplers": [{}]}]
  })");
  // Refers into the reader, which the fixture keeps, so it stays valid for the rest of the test.
  const QUORL::GLTF::DOCUMENT& d = reader.GetDocument();
  EXPECT_EQ(d.asset.version, "1.0");
  EXPECT_EQ(reader.GetDefaultScene(), 3);

  ASSERT_EQ(d.accessors.size(), 2u);
  // No view is not view 0: such an accessor's elements are zeros.
  EXPECT_EQ(d.accessors[0].bufferView, -1);
  EXPECT_FALSE(d.accessors[0].hasBufferView);
  // Without a componentType the accessor falls back to 5120 with elements of one byte. The second
  // accessor names 5123 and gets two.
  EXPECT_EQ(d.accessors[0].componentType, 5120);
  EXPECT_EQ(d.accessors[0].componentSize, 1);
  // The type is stored as a number: VEC3 reads as 2 and MAT4 as 6.
  EXPECT_EQ(d.accessors[0].type, 2);
  EXPECT_EQ(d.accessors[1].componentSize, 2);
  EXPECT_EQ(d.accessors[1].type, 6);
  EXPECT_TRUE(d.accessors[1].normalized);
  // An image without a view reads 0 where an accessor reads -1, so the number alone does not tell
  // whether an image named one.
  EXPECT_EQ(d.images[0].bufferView, 0);
  // The two defaults differ in kind: a missing wrapS becomes a usable mode, a missing filter is
  // marked with -1.
  EXPECT_EQ(d.samplers[0].wrapS, 10497);
  EXPECT_EQ(d.samplers[0].magFilter, -1);

  ASSERT_EQ(d.nodes.size(), 3u);
  // Three numbers are enough to set the flag, so a short matrix still counts as given.
  EXPECT_TRUE(d.nodes[0].hasMatrix);
  EXPECT_EQ(d.nodes[0].matrix[2], 3.0f);
  EXPECT_EQ(d.nodes[0].matrix[3], 0.0f);  // a short matrix leaves zeros
  EXPECT_EQ(d.nodes[0].matrix[15], 0.0f);
  // The translation is recorded even though the same node has a matrix.
  EXPECT_EQ(d.nodes[0].translation[0], 5.0f);
  EXPECT_EQ(d.nodes[0].translation[1], 0.0f);
  EXPECT_EQ(d.nodes[1].rotation[0], 0.5f);
  EXPECT_EQ(d.nodes[1].rotation[3], 1.0f);  // short arrays keep the defaults
  EXPECT_EQ(d.nodes[1].scale[1], 3.0f);
  EXPECT_EQ(d.nodes[1].scale[2], 1.0f);
  EXPECT_EQ(d.nodes[2].matrix[15], 16.0f);  // surplus numbers are dropped

  EXPECT_EQ(d.materials[0].name, "both");
  EXPECT_EQ(d.materials[0].workflow, 1);
  // Neither short factor gets through: baseColorFactor [0.5, 0.5] leaves 1.0 and emissiveFactor
  // [1] leaves 0.0. The node arrays above do keep the numbers they are given.
  EXPECT_EQ(d.materials[0].pbrMetallicRoughness.baseColorFactor[0], 1.0f);
  EXPECT_EQ(d.materials[0].emissiveFactor[0], 0.0f);
  // A missing alphaMode stays empty and is not replaced by a mode's name.
  EXPECT_EQ(d.materials[0].alphaMode, "");
  EXPECT_EQ(d.materials[1].alphaMode, "BLEND");
  EXPECT_EQ(d.materials[1].normalTexture.index, 2);
  EXPECT_EQ(d.materials[1].normalTexture.scale, 0.5f);
  EXPECT_EQ(d.materials[1].normalTexture.strength, 1.0f);

  ASSERT_EQ(d.animations[0].channels.size(), 2u);
  // A channel without any target gets node -1, but a target that merely omits its node gets 0.
  // Code that looks for channels without a node must not expect -1 in both cases.
  EXPECT_EQ(d.animations[0].channels[0].node, -1);
  EXPECT_EQ(d.animations[0].channels[0].path, "");
  EXPECT_EQ(d.animations[0].channels[1].node, 0);
  EXPECT_EQ(d.animations[0].channels[1].path, "rotation");

  // -1 marks a primitive without indices, the case that the single log line below reports.
  EXPECT_EQ(d.meshes[0].primitives[0].indices, -1);
  const std::vector<LogLine> lines = log.From("QUORL::MODELGLTF::ParsePrimitive");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 1);
  EXPECT_EQ(lines[0].text, "Primitives without indices");
  // Every node is built, whatever scenes and cameras say.
  EXPECT_EQ(reader.GetTarget()->GetNodes().size(), 3u);
}

TEST_F(GltfTest, CubeLoadsWithNegatedNormalsAndUntouchedTextureCoordinates) {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  writer.meshes.push_back(Mesh(cube.attributes, ", \"indices\": " + std::to_string(cube.indices)));
  writer.nodes.push_back(R"({"name": "box", "mesh": 0})");
  writer.Write(root + "/m", "cube");

  // Load returns a clone for the caller, while the object built from the file stays in the cache
  // as the prototype. The checks look at the prototype.
  QUORL::OBJECT* clone = QUORL::MODEL::Load("m/cube.gltf", 0, 0);
  ASSERT_NE(clone, nullptr);
  QUORL::OBJECT* prototype = QUORL::MODEL::FindInCache(root + "/m/cube.gltf");
  ASSERT_NE(prototype, nullptr);
  EXPECT_EQ(prototype->name, "cube.gltf");
  ASSERT_EQ(prototype->GetEntities().size(), 1u);
  QUORL::ENTITY* entity = prototype->GetEntities()[0];
  // The entity takes its name from the node, the mesh further down from the glTF mesh.
  EXPECT_EQ(entity->name, "box");
  EXPECT_EQ(entity->GetMaterial(), nullptr);
  EXPECT_EQ(entity->GetMorph(), nullptr);
  MESH* mesh = entity->GetMesh();
  ASSERT_EQ(mesh->GetVertexCount(), 24u);
  ASSERT_EQ(mesh->GetIndexCount(), 36u);
  EXPECT_EQ(mesh->GetName(), "shape");
  for (uint32_t i = 0; i < 24; i++) {
    const VERTEX& v = mesh->GetVertices()[i];
    for (int j = 0; j < 3; j++) EXPECT_EQ(v.position[j], cube.positions[i * 3 + j]);
    EXPECT_EQ(v.normal[0], cube.normals[i * 3]);
    // The handedness change touches z alone: x is compared unchanged just above, and the positions
    // are copied as they are.
    EXPECT_EQ(v.normal[2], -cube.normals[i * 3 + 2]);
    EXPECT_EQ(v.texCoord[1], cube.uvs[i * 2 + 1]);  // 0.25 stays 0.25
    // The cube has no colours and no weights. Such vertices start out opaque white and with zero
    // weights.
    EXPECT_EQ(v.color[0], 1.0f);
    EXPECT_EQ(v.color[3], 1.0f);
    EXPECT_EQ(v.boneWeights[0], 0.0f);
  }
  // The last of the 36 indices names the last of the 24 vertices, so the list was read to its end.
  EXPECT_EQ(mesh->GetIndices()[35], 23u);
  // The clone belongs to the test, the prototype does not.
  delete clone;
}

TEST_F(GltfTest, PrimitiveWithoutIndicesNumbersItsVertices) {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  writer.meshes.push_back(Mesh(cube.attributes));
  writer.nodes.push_back(R"({"mesh": 0})");
  // The mesh outlives this statement because the reader stays with the fixture. at() throws if no
  // mesh was built, where [] would read past the end.
  MESH* mesh = Read(writer).GetMeshes().at(0);
  ASSERT_EQ(mesh->GetIndexCount(), 24u);
  for (uint32_t i = 0; i < 24; i++) EXPECT_EQ(mesh->GetIndices()[i], i);
}

TEST_F(GltfTest, InterleavedStrideAndTightByteIndices) {
  // The nines are there to be noticed: a wrong stride or offset would carry them into a position
  // or a normal.
  GltfWriter writer;
  // Three vertices of position, normal and two padding floats: 32 bytes each.
  const float interleaved[3][8] = {{1, 2, 3, 0, 0, 1, 9, 9}, {4, 5, 6, 0, 1, 0, 9, 9}, {7, 8, 9, 1, 0, 0, 9, 9}};
  const int view = writer.View(interleaved, sizeof interleaved, 32);
  const int position = writer.Accessor(view, 5126, 3, "VEC3");
  // The normal starts after three floats of four bytes, at byte 12 of each vertex.
  const int normal = writer.Accessor(view, 5126, 3, "VEC3", 12);
  // Byte indices in a view that claims a stride of 4: still one byte each.
  const uint8_t bytes[8] = {2, 1, 0, 2, 7, 7, 7, 7};
  // Four indices are taken from eight bytes. If the stride of 4 were followed, the second index
  // would come from byte 4 and be 7 instead of 1.
  const int indices = writer.Accessor(writer.View(bytes, sizeof bytes, 4), 5121, 4, "SCALAR");
  writer.meshes.push_back(
      Mesh("{\"POSITION\": " + std::to_string(position) + ", \"NORMAL\": " + std::to_string(normal) + "}",
           ", \"indices\": " + std::to_string(indices)));
  MODELGLTF& reader = Read(writer);
  const QUORL::GLTF::STREAM& stream = reader.GetDocument().meshes[0].primitives[0].streams.at("NORMAL");
  EXPECT_EQ(stream.stride, 32);
  EXPECT_EQ(stream.components, 3);
  MESH* mesh = reader.GetMeshes().at(0);
  ASSERT_EQ(mesh->GetVertexCount(), 3u);
  // Vertex 2 starts at byte 2 x 32 = 64, which holds the 7 of the third row.
  EXPECT_EQ(mesh->GetVertices()[2].position[0], 7.0f);
  EXPECT_EQ(mesh->GetVertices()[2].position[2], 9.0f);
  EXPECT_EQ(mesh->GetVertices()[1].normal[1], 1.0f);
  EXPECT_EQ(mesh->GetVertices()[0].normal[2], -1.0f);
  ASSERT_EQ(mesh->GetIndexCount(), 4u);
  const uint32_t expected[4] = {2, 1, 0, 2};
  // Compares 16 bytes, which also shows that the byte indices were widened to 32 bits.
  EXPECT_EQ(std::memcmp(mesh->GetIndices(), expected, sizeof expected), 0);
}

TEST_F(GltfTest, ColoursTangentsAndIntegerAttributes) {
  GltfWriter writer;
  const int position = writer.Floats({0, 0, 0, 1, 0, 0}, "VEC3");
  const int normal = writer.Floats({0, 0, 1, 0, 0, 1}, "VEC3");
  const int tangent = writer.Floats({1, 0, 0, -1, 1, 0, 0, 1}, "VEC4");
  const int rgb = writer.Floats({0.5f, 0.25f, 0.125f, 1, 1, 1}, "VEC3");
  const int rgba = writer.Floats({0.5f, 0.25f, 0.125f, 0.75f, 1, 1, 1, 1}, "VEC4");
  // Two coordinate pairs, (0, 65535) and (32768, 0). As normalized values they are divided by
  // 65535, giving (0, 1) and about (0.5, 0).
  const uint16_t uv16[4] = {0, 65535, 32768, 0};
  const int uv = writer.Accessor(writer.View(uv16, sizeof uv16), 5123, 2, "VEC2", 0, true);
  // Not normalized, unlike the weights below: joint 4 must arrive as 4.0, while a weight of 255
  // must arrive as 1.0.
  const uint8_t joints[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const int joint = writer.Accessor(writer.View(joints, sizeof joints), 5121, 2, "VEC4");
  const uint8_t weights[8] = {255, 0, 0, 0, 0, 255, 0, 0};
  const int weight = writer.Accessor(writer.View(weights, sizeof weights), 5121, 2, "VEC4", 0, true);
  // The two meshes differ in their colour accessor alone, so a difference between their alphas
  // comes from VEC3 against VEC4.
  auto attributes = [&](int colour) {
    return "{\"POSITION\": " + std::to_string(position) + ", \"NORMAL\": " + std::to_string(normal) +
           ", \"TANGENT\": " + std::to_string(tangent) + ", \"COLOR_0\": " + std::to_string(colour) +
           ", \"TEXCOORD_0\": " + std::to_string(uv) + ", \"JOINTS_0\": " + std::to_string(joint) +
           ", \"WEIGHTS_0\": " + std::to_string(weight) + "}";
  };
  writer.meshes.push_back(Mesh(attributes(rgb)));
  writer.meshes.push_back(Mesh(attributes(rgba)));
  MODELGLTF& reader = Read(writer);
  ASSERT_EQ(reader.GetMeshes().size(), 2u);
  const VERTEX& v = reader.GetMeshes()[0]->GetVertices()[0];
  // Normal (0,0,1) becomes (0,0,-1); tangent (1,0,0,-1) gives (1,0,0) and
  // the binormal (0,-1,0) x -1.
  EXPECT_EQ(v.normal[2], -1.0f);
  EXPECT_EQ(v.tangent[0], 1.0f);
  // Holds for either sign of zero, since -0 compares equal to 0.
  EXPECT_EQ(v.tangent[2], 0.0f);
  EXPECT_FLOAT_EQ(v.binormal[0], 0.0f);
  EXPECT_FLOAT_EQ(v.binormal[1], 1.0f);
  // The second vertex has the same normal and tangent but w = 1, so the binormal keeps the -1 of
  // the cross product.
  EXPECT_FLOAT_EQ(reader.GetMeshes()[0]->GetVertices()[1].binormal[1], -1.0f);
  EXPECT_EQ(v.color[0], 0.5f);
  EXPECT_EQ(v.color[3], 1.0f);  // VEC3 colour: alpha 1
  EXPECT_EQ(reader.GetMeshes()[1]->GetVertices()[0].color[3], 0.75f);
  // Integer data is converted by its type, "normalized" honoured.
  EXPECT_EQ(v.texCoord[0], 0.0f);
  EXPECT_EQ(v.texCoord[1], 1.0f);
  // 32768 / 65535 is slightly more than a half, hence the tolerance.
  EXPECT_NEAR(reader.GetMeshes()[0]->GetVertices()[1].texCoord[0], 0.5f, 1e-4f);
  EXPECT_EQ(v.boneIndices[3], 4.0f);
  EXPECT_EQ(v.boneWeights[0], 1.0f);
  EXPECT_EQ(reader.GetMeshes()[0]->GetVertices()[1].boneWeights[1], 1.0f);
}

TEST_F(GltfTest, EachPrimitiveIsAMeshOfItsOwnWithItsMaterialAndMorph) {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  // A triangle without indices, with an attribute the cube lacks and a
  // morph target of its own.
  const int triangle = writer.Floats({5, 0, 0, 6, 0, 0, 5, 1, 0}, "VEC3");
  const int colour = writer.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1}, "VEC3");
  const int lift = writer.Floats({0, 0, 2, 0, 0, 2, 0, 0, 2}, "VEC3");
  writer.materials = {R"({"name": "prim-a"})", R"({"name": "prim-b"})"};
  writer.meshes.push_back("{\"name\": \"tile\", \"primitives\": [{\"attributes\": " + cube.attributes +
                          ", \"indices\": " + std::to_string(cube.indices) +
                          ", \"material\": 0}, {\"attributes\": {\"POSITION\": " + std::to_string(triangle) +
                          ", \"COLOR_0\": " + std::to_string(colour) +
                          "}, \"material\": 1, \"targets\": [{\"POSITION\": " + std::to_string(lift) + "}]}]}");
  // One node shows the mesh, so the two entities expected below come from its two primitives.
  writer.nodes.push_back(R"({"name": "tile", "mesh": 0})");
  MODELGLTF& reader = Read(writer);
  ASSERT_EQ(reader.GetMeshes().size(), 2u);
  MESH* first = reader.GetMeshes()[0];
  MESH* second = reader.GetMeshes()[1];
  EXPECT_EQ(first->GetVertexCount(), 24u);
  EXPECT_EQ(first->GetIndexCount(), 36u);
  EXPECT_EQ(second->GetVertexCount(), 3u);
  ASSERT_EQ(second->GetIndexCount(), 3u);
  // The indices of each primitive count from its own first vertex: the triangle ends at 2, not at
  // 26 behind the cube's 24 vertices.
  EXPECT_EQ(second->GetIndices()[2], 2u);
  EXPECT_EQ(second->GetVertices()[1].position[0], 6.0f);
  EXPECT_EQ(second->GetVertices()[2].color[2], 1.0f);
  // The cube has no colour stream: it keeps the blank white, not the triangle's.
  EXPECT_EQ(first->GetVertices()[0].color[0], 1.0f);
  EXPECT_EQ(first->GetVertices()[0].color[1], 1.0f);

  const auto& entities = reader.GetTarget()->GetEntities();
  ASSERT_EQ(entities.size(), 2u);
  EXPECT_EQ(entities[0]->GetMesh(), first);
  EXPECT_EQ(entities[1]->GetMesh(), second);
  // Both entities hang on the one node, so moving it moves the whole glTF mesh.
  EXPECT_EQ(entities[0]->GetNode(), entities[1]->GetNode());
  ASSERT_NE(entities[0]->GetMaterial(), nullptr);
  ASSERT_NE(entities[1]->GetMaterial(), nullptr);
  EXPECT_EQ(entities[0]->GetMaterial()->GetName(), "prim-a");
  EXPECT_EQ(entities[1]->GetMaterial()->GetName(), "prim-b");
  EXPECT_EQ(entities[0]->GetMorph(), nullptr);
  ASSERT_NE(entities[1]->GetMorph(), nullptr);
  // The target is sized by its own primitive, three vertices and not the cube's 24.
  EXPECT_EQ(entities[1]->GetMorph()->GetTargets().at(0).vertexCount, 3);
}

TEST_F(GltfTest, AccessorsOutsideTheirBufferAreSkipped) {
  // The buffer used with these holds 36 bytes. A count of 4 needs 4 x 12 = 48, and offset 30 ends
  // at 42. The huge offset is the largest 64-bit value: adding 12 wraps round to 11, which a plain
  // comparison of the sum with 36 would let through.
  struct Case {
    const char* what;
    std::string accessor;
  } cases[] = {
      {"count past the end", R"({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"})"},
      {"offset past the end",
       R"({"bufferView": 0, "componentType": 5126, "count": 1, "type": "VEC3", "byteOffset": 30})"},
      {"huge offset",
       R"({"bufferView": 0, "componentType": 5126, "count": 1, "type": "VEC3", "byteOffset": 18446744073709551615})"},
      {"no such view", R"({"bufferView": 9, "componentType": 5126, "count": 3, "type": "VEC3"})"},
      {"negative view", R"({"bufferView": -1, "componentType": 5126, "count": 3, "type": "VEC3"})"},
      {"unknown component type", R"({"bufferView": 0, "componentType": 5124, "count": 3, "type": "VEC3"})"},
  };
  for (const Case& c : cases) {
    GltfWriter writer;
    writer.Floats({1, 2, 3, 4, 5, 6, 7, 8, 9}, "VEC3");
    // Floats has already made a valid accessor 0 over view 0. Replacing its text leaves the buffer
    // and the view intact, so the accessor is the one thing wrong.
    writer.accessors[0] = c.accessor;
    writer.meshes.push_back(Mesh(R"({"POSITION": 0, "NORMAL": 0})"));
    LogCapture log;
    MODELGLTF& reader = Read(writer);
    // The primitive is refused whole: no mesh, no entity, nothing to draw.
    EXPECT_TRUE(reader.GetMeshes().empty()) << c.what;
    EXPECT_TRUE(reader.GetTarget()->GetEntities().empty()) << c.what;
    // The missing first letter lets the text match "Accessor" as well as "accessor".
    EXPECT_TRUE(Logged(log, "ccessor 0") || Logged(log, "view")) << c.what;
    EXPECT_TRUE(Logged(log, "primitive 0: ")) << c.what;
  }
  // Indices that name no accessor, or lie outside the buffer, refuse the
  // primitive as well; a sound second primitive of the mesh is still built.
  for (const char* indices : {"7", R"(1, "x": 0)"}) {
    GltfWriter writer;
    writer.Floats({1, 2, 3, 4, 5, 6, 7, 8, 9}, "VEC3");
    // Accessor 1 asks for 100 indices of two bytes, 200 in all, from a view of 36. The second
    // round of the loop uses it, while the first names accessor 7, which does not exist.
    writer.Accessor(0, 5123, 100, "SCALAR");
    // The loop's text is pasted in as the value of "indices", so the second one also brings a
    // further key of its own. The primitive behind it has no indices and numbers its three
    // vertices, which gives the count of 3 checked below.
    writer.meshes.push_back(std::string("{\"primitives\": [{\"attributes\": {\"POSITION\": 0}, \"indices\": ") +
                            indices + "}, {\"attributes\": {\"POSITION\": 0}}]}");
    writer.nodes.push_back(R"({"mesh": 0})");
    LogCapture log;
    MODELGLTF& reader = Read(writer);
    ASSERT_EQ(reader.GetMeshes().size(), 1u) << indices;
    EXPECT_EQ(reader.GetMeshes()[0]->GetIndexCount(), 3u) << indices;
    EXPECT_EQ(reader.GetTarget()->GetEntities().size(), 1u) << indices;
    EXPECT_TRUE(Logged(log, "INDICES cannot be read")) << indices;
  }
  // The last element may end exactly at the buffer's end.
  GltfWriter writer;
  writer.Floats({1, 2, 3, 4, 5, 6, 7, 8, 9}, "VEC3");
  // Skips one vertex: 12 + 2 x 12 = 36, exactly the size of the buffer. A check that refused an
  // end equal to the size would fail here.
  writer.accessors[0] = R"({"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC3", "byteOffset": 12})";
  writer.meshes.push_back(Mesh(R"({"POSITION": 0})"));
  MESH* mesh = Read(writer).GetMeshes().at(0);
  ASSERT_EQ(mesh->GetVertexCount(), 2u);
  EXPECT_EQ(mesh->GetVertices()[1].position[2], 9.0f);
}

TEST_F(GltfTest, MorphTargetsPackAndCapAndClamp) {
  GltfWriter writer;
  // 300 floats make 100 vertices, 330 make 110 normals, ten more than the mesh has vertices.
  std::vector<float> positions(300), deltaA(300), deltaB(300), longNormals(330);
  for (int i = 0; i < 300; i++) {
    positions[i] = float(i);
    deltaA[i] = float(i) * 0.5f;
    deltaB[i] = -float(i);
  }
  for (int i = 0; i < 330; i++) longNormals[i] = 1.0f;
  const int position = writer.Floats(positions, "VEC3");
  const int a = writer.Floats(deltaA, "VEC3");
  const int b = writer.Floats(deltaB, "VEC3");
  const int n = writer.Floats(longNormals, "VEC3");
  writer.meshes.push_back(Mesh("{\"POSITION\": " + std::to_string(position) + "}",
                               ", \"targets\": [{\"POSITION\": " + std::to_string(a) + ", \"NORMAL\": " +
                                   std::to_string(n) + "}, {\"POSITION\": " + std::to_string(b) + "}]"));
  // Uses the same positions but no targets, to show further down that its entity gets no morph
  // from the first mesh.
  writer.meshes.push_back(Mesh("{\"POSITION\": " + std::to_string(position) + "}"));
  writer.nodes.push_back(R"({"mesh": 0})");
  writer.nodes.push_back(R"({"mesh": 1})");
  MODELGLTF& reader = Read(writer);
  ASSERT_EQ(reader.GetMorphs().count(0), 1u);
  MORPH* morph = reader.GetMorphs().at(0);
  ASSERT_EQ(morph->GetTargets().size(), 2u);
  EXPECT_EQ(morph->GetTargets()[0].vertexCount, 100);
  EXPECT_EQ(morph->GetTargets()[1].vertexCount, 100);
  // Vertex 99, z is float 99 x 3 + 2 = 299 of the data, and half of that is 149.5.
  EXPECT_EQ(morph->GetTargets()[0].deltas[99].position[2], 149.5f);
  EXPECT_EQ(morph->GetTargets()[0].deltas[99].normal[0], 1.0f);  // 110 normals cut to 100
  EXPECT_EQ(morph->GetTargets()[1].deltas[1].position[0], -3.0f);
  // The second target has no normals, so its normal offsets are zero and not left over from the
  // first target.
  EXPECT_EQ(morph->GetTargets()[1].deltas[1].normal[0], 0.0f);
  EXPECT_EQ(morph->GetTargets()[0].deltas[5].position[3], 0.0f);
  const auto& entities = reader.GetTarget()->GetEntities();
  ASSERT_EQ(entities.size(), 2u);
  EXPECT_EQ(entities[0]->GetMorph(), morph);
  EXPECT_EQ(entities[1]->GetMorph(), nullptr);

  // A channel of three curves sets weights 0 to 2 and leaves the rest.
  morph->weights[3] = 0.5f;
  QUORL::ANIMATION::CHANNEL channel;
  // The channel holds pointers to these, so they must live until Animate has run.
  QUORL::ANIMATION::CURVE curves[3];
  for (int i = 0; i < 3; i++) {
    curves[i].value[0] = 0.1f * float(i + 1);
    channel.curves[i] = &curves[i];
  }
  morph->Animate(&channel);
  // The third curve holds 0.1 x 3, and curve i drives weight i.
  EXPECT_FLOAT_EQ(morph->weights[2], 0.3f);
  EXPECT_EQ(morph->weights[3], 0.5f);

  // More than 64 targets: the first 64, one line.
  GltfWriter many;
  const int p = many.Floats({0, 0, 0}, "VEC3");
  std::string targets = ", \"targets\": [";
  // A comma goes before every target but the first. All 70 share the accessor that also gives the
  // base position.
  for (int t = 0; t < 70; t++) targets += std::string(t ? "," : "") + "{\"POSITION\": " + std::to_string(p) + "}";
  many.meshes.push_back(Mesh("{\"POSITION\": " + std::to_string(p) + "}", targets + "]"));
  // Created after the first model was read, so the count below covers the second one alone.
  LogCapture log;
  MODELGLTF& capped = Read(many, "many");
  EXPECT_EQ(capped.GetMorphs().at(0)->GetTargets().size(), 64u);
  // Six targets are left out, yet one line is logged, not six.
  EXPECT_EQ(log.TextsFrom("QUORL::MODELGLTF::BuildMorphTargets").size(), 1u);
}

// The reader writes each vertex once, with the bounds the mesh would compute
// itself and, where the material has a normal texture (tangents serve
// nothing else), its tangents: the same vertices handed to MESH::SetData
// (tangents cleared) must come out bit for bit the same, also where the
// texture coordinates are integers, stop early or are missing, and for
// vertices that no triangle uses. Without a normal texture they stay zero.
TEST_F(GltfTest, VerticesCarryTheTangentsAndBoundsTheMeshWouldCompute) {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  writer.images = {R"({"uri": "bumps.png"})"};
  writer.textures = {R"({"source": 0})"};
  writer.materials = {R"({"name": "bumpy", "normalTexture": {"index": 0}})", R"({"name": "smooth"})"};
  // Positions a little off the unit cube, so that tangents are not all axes.
  std::vector<float> positions = cube.positions;
  // Adds 0 to 0.06 in steps of 0.01. The cycle of seven does not line up with three coordinates
  // per vertex, so the faces are tilted in different ways.
  for (size_t i = 0; i < positions.size(); i++) positions[i] += 0.01f * float(i % 7);
  const int position = writer.Floats(positions, "VEC3");
  const int normal = writer.Floats(cube.normals, "VEC3");
  std::vector<uint16_t> shorts;
  // The factor 0.9 keeps the values inside 16 bits and off the round numbers: 0.25 becomes 14745
  // and reads back as just under 0.225.
  for (float uv : cube.uvs) shorts.push_back(static_cast<uint16_t>(uv * 65535.0f * 0.9f));
  const int integerUvs = writer.Accessor(writer.View(shorts.data(), shorts.size() * 2), 5123, 24, "VEC2", 0, true);
  // 20 pairs of two floats, 8 bytes each. Vertices 20 to 23, the last face, are left without
  // coordinates.
  const int shortUvs = writer.Accessor(writer.View(cube.uvs.data(), 20 * 8), 5126, 20, "VEC2");
  std::vector<uint16_t> firstFaces;  // two faces: vertices 8 to 23 unused
  for (uint16_t face = 0; face < 2; face++)
    for (uint16_t k : {0, 1, 2, 0, 2, 3}) firstFaces.push_back(static_cast<uint16_t>(face * 4 + k));
  const int fewIndices = writer.Indices16(firstFaces);
  // The order counts: the checks after the loop pick mesh 0 as the float case and mesh 4 as the
  // one with unused vertices.
  const struct {
    const char* what;
    std::string uv;
    int indices;
  } cases[] = {{"float", ", \"TEXCOORD_0\": " + std::to_string(writer.Floats(cube.uvs, "VEC2")), cube.indices},
               {"normalized 16-bit", ", \"TEXCOORD_0\": " + std::to_string(integerUvs), cube.indices},
               {"20 of 24", ", \"TEXCOORD_0\": " + std::to_string(shortUvs), cube.indices},
               {"none", "", cube.indices},
               {"unused vertices", ", \"TEXCOORD_0\": " + std::to_string(integerUvs), fewIndices}};
  // Left without its closing brace, which is added after the texture coordinates of each case, or
  // directly where there are none.
  const std::string attributes =
      "{\"POSITION\": " + std::to_string(position) + ", \"NORMAL\": " + std::to_string(normal);
  for (const auto& c : cases)
    writer.meshes.push_back(
        Mesh(attributes + c.uv + "}", ", \"indices\": " + std::to_string(c.indices) + ", \"material\": 0"));
  // Texture coordinates with area, but no normal texture or no material.
  const std::string uvs = ", \"TEXCOORD_0\": " + std::to_string(integerUvs) + "}";
  writer.meshes.push_back(Mesh(attributes + uvs, ", \"indices\": " + std::to_string(cube.indices) + ", \"material\": 1"));
  writer.meshes.push_back(Mesh(attributes + uvs, ", \"indices\": " + std::to_string(cube.indices)));
  MODELGLTF& reader = Read(writer);
  // Five cases and the two meshes without a normal texture, in the order they were added. The
  // loops below rely on it.
  ASSERT_EQ(reader.GetMeshes().size(), std::size(cases) + 2);
  for (size_t m = 0; m < std::size(cases); m++) {
    const MESH* loaded = reader.GetMeshes()[m];
    ASSERT_EQ(loaded->GetVertexCount(), 24u) << cases[m].what;
    std::vector<VERTEX> cleared(loaded->GetVertices(), loaded->GetVertices() + 24);
    // With the tangents zeroed in the copy, those compared below can come from SetData alone and
    // not from the reader's own result.
    for (VERTEX& v : cleared) {
      std::memset(v.tangent, 0, sizeof v.tangent);
      std::memset(v.binormal, 0, sizeof v.binormal);
    }
    MESH computed;
    // Both sizes are in bytes, so the index count is multiplied by the four bytes of an index.
    computed.SetData(cleared.data(), int32_t(24 * sizeof(VERTEX)), loaded->GetIndices(), loaded->GetIndexCount() * 4);
    // Compares bytes, not values: even 0 against -0 would fail, as would a difference in the last
    // bit.
    EXPECT_EQ(std::memcmp(computed.GetVertices(), loaded->GetVertices(), 24 * sizeof(VERTEX)), 0) << cases[m].what;
    const QUORL::BOUNDINGBOX& a = computed.GetBounds();
    const QUORL::BOUNDINGBOX& b = loaded->GetBounds();
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << cases[m].what;
  }
  // The cases do differ: computed tangents where a triangle has texture
  // area, none on an unused vertex.
  EXPECT_NE(reader.GetMeshes()[0]->GetVertices()[0].tangent[1] + reader.GetMeshes()[0]->GetVertices()[0].tangent[2],
            0.0f);
  // Vertex 20 lies in the last face, which the indices of the first two faces never reach.
  EXPECT_EQ(reader.GetMeshes()[4]->GetVertices()[20].tangent[0], 0.0f);
  for (size_t m = std::size(cases); m < reader.GetMeshes().size(); m++) {
    const MESH* plain = reader.GetMeshes()[m];
    MESH computed;
    // The vertices go in uncleared, because the recomputed mesh serves for its bounds alone. The
    // tangents are checked on the loaded mesh itself.
    computed.SetData(plain->GetVertices(), int32_t(24 * sizeof(VERTEX)), plain->GetIndices(), plain->GetIndexCount() * 4);
    const QUORL::BOUNDINGBOX& a = computed.GetBounds();
    const QUORL::BOUNDINGBOX& b = plain->GetBounds();
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << m;
    for (uint32_t i = 0; i < 24; i++) {
      const VERTEX& v = plain->GetVertices()[i];
      const float zero[3] = {0, 0, 0};
      // A bytewise test for positive zero, so a tangent that was computed and came out as -0 would
      // be noticed too.
      EXPECT_EQ(std::memcmp(v.tangent, zero, sizeof zero), 0) << m << " vertex " << i;
      EXPECT_EQ(std::memcmp(v.binormal, zero, sizeof zero), 0) << m << " vertex " << i;
    }
  }
}
