// The glTF reader on documents as exporters write them: indented with spaces
// (one item a line, as Python's json.dump(indent=2) writes), and with names
// that hold brackets and braces. Each reads exactly as its compact form.
#include "gltf_fixture.h"

using QUORL::MATERIAL;
using QUORL::MESH;
using QUORL::MODELGLTF;

namespace {

// The compact text laid out with a line per item and two spaces a level.
std::string Indented(const std::string& compact) {
  std::string out;
  int level = 0;
  bool inString = false;
  auto newLine = [&] { out += "\n" + std::string(2 * level, ' '); };
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (inString) {
      out += c;
      if (c == '\\')
        out += compact[++i];
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        out += c;
        break;
      case '{':
      case '[':
        out += c;
        ++level;
        newLine();
        break;
      case '}':
      case ']':
        --level;
        newLine();
        out += c;
        break;
      case ',':
        out += c;
        newLine();
        break;
      case ':': out += ": "; break;
      case ' ': break;
      default: out += c; break;
    }
  }
  return out + "\n";
}

// A cube with a material, in nodes and a scene whose names hold brackets,
// braces and escaped quotes.
GltfWriter BracketedCube() {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  writer.meshes.push_back("{\"name\": \"shape [lid] {top}\", \"primitives\": [{\"attributes\": " + cube.attributes +
                          ", \"indices\": " + std::to_string(cube.indices) + ", \"material\": 0}]}");
  writer.materials.push_back(
      R"({"name": "paint]}", "pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.25, 1E+0, 1]}})");
  writer.nodes = {R"({"name": "box \"[1]\"", "mesh": 0, "translation": [1.5e+1, 0, -2E-1]})",
                  R"({"name": "{pivot}", "children": [0]})"};
  writer.extra = {R"("scenes": [{"name": "main [a]", "nodes": [1]}])", R"("scene": 0)"};
  return writer;
}

}  // namespace

TEST_F(GltfTest, IndentedDocumentWithBracketedNamesReadsAsItsCompactForm) {
  const GltfWriter writer = BracketedCube();
  writer.Write(root + "/m", "model");
  const std::string compact = writer.Json("model.bin");
  const std::string indented = Indented(compact);
  ASSERT_NE(indented.find("\n  "), std::string::npos);
  ASSERT_NE(indented.find(" ]"), std::string::npos);  // spaces before closing brackets

  for (const std::string& text : {compact, indented}) {
    SCOPED_TRACE(text == compact ? "compact" : "indented");
    MODELGLTF& reader = ReadText(text);
    ASSERT_EQ(reader.GetMeshes().size(), 1u);
    MESH* mesh = reader.GetMeshes()[0];
    EXPECT_EQ(mesh->GetName(), "shape [lid] {top}");
    EXPECT_EQ(mesh->GetVertexCount(), 24u);
    ASSERT_EQ(mesh->GetIndexCount(), 36u);
    EXPECT_EQ(mesh->GetIndices()[35], 23u);

    const auto& nodes = reader.GetNodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->GetName(), "box \\\"[1]\\\"");
    EXPECT_EQ(nodes[1]->GetName(), "{pivot}");
    EXPECT_EQ(nodes[0]->GetParent(), nodes[1]);
    EXPECT_FLOAT_EQ(nodes[0]->GetPosition().x, 15.0f);
    EXPECT_FLOAT_EQ(nodes[0]->GetPosition().z, -0.2f);

    QUORL::OBJECT* object = reader.GetTarget();
    ASSERT_EQ(object->GetEntities().size(), 1u);
    MATERIAL* material = object->GetEntities()[0]->GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material, MATERIAL::LIBRARY::Instance()->Find("paint]}"));
    EXPECT_FLOAT_EQ(material->baseColour.g, 0.25f);
    EXPECT_FLOAT_EQ(material->baseColour.b, 1.0f);
  }
}
