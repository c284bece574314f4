// Mutated glTF files (fixed seed): numbers in the JSON replaced by -1, 0 or
// huge values, arrays cut short, and the .bin file truncated, each read by a
// fresh reader and its results freed. Nothing may crash and nothing may be
// left for the sanitizers to report.
#include <algorithm>
#include <cctype>
#include <random>

#include "gltf_fixture.h"

namespace {

// A file that uses every part of the reader: a cube with a material and
// textures, an interleaved mesh, morph targets, a skin and a hierarchy.
GltfWriter RichModel() {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  const float interleaved[3][8] = {{1, 2, 3, 0, 0, 1, 0, 0}, {4, 5, 6, 0, 1, 0, 1, 0}, {7, 8, 9, 1, 0, 0, 1, 1}};
  const int view = writer.View(interleaved, sizeof interleaved, 32);
  const int position = writer.Accessor(view, 5126, 3, "VEC3");
  const int normal = writer.Accessor(view, 5126, 3, "VEC3", 12);
  const int uv = writer.Accessor(view, 5126, 3, "VEC2", 24);
  const int tangent = writer.Floats({1, 0, 0, -1, 1, 0, 0, 1, 0, 1, 0, 1}, "VEC4");
  const uint8_t joints[12] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
  const int joint = writer.Accessor(writer.View(joints, sizeof joints), 5121, 3, "VEC4");
  const int weight = writer.Floats({0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 0.25f, 0.75f, 0, 0}, "VEC4");
  const int delta = writer.Floats({1, 1, 1, 2, 2, 2, 3, 3, 3}, "VEC3");
  std::vector<float> binds(32, 0.0f);
  for (int i = 0; i < 8; i++) binds[(i / 4) * 16 + (i % 4) * 5] = 1.0f;
  const int bind = writer.Floats(binds, "MAT4");
  const uint16_t small[3] = {0, 1, 2};
  const int indices = writer.Indices16({small, small + 3});

  writer.meshes.push_back("{\"name\": \"cube\", \"primitives\": [{\"attributes\": " + cube.attributes +
                          ", \"indices\": " + std::to_string(cube.indices) + ", \"material\": 0}]}");
  writer.meshes.push_back(
      "{\"name\": \"skin\", \"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(position) +
      ", \"NORMAL\": " + std::to_string(normal) + ", \"TEXCOORD_0\": " + std::to_string(uv) +
      ", \"TANGENT\": " + std::to_string(tangent) + ", \"JOINTS_0\": " + std::to_string(joint) +
      ", \"WEIGHTS_0\": " + std::to_string(weight) + "}, \"indices\": " + std::to_string(indices) +
      ", \"material\": 1, \"targets\": [{\"POSITION\": " + std::to_string(delta) +
      ", \"NORMAL\": " + std::to_string(delta) + "}, {\"TANGENT\": " + std::to_string(delta) + "}]}]}");
  writer.materials = {
      R"({"name": "fuzzA", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "metallicRoughnessTexture": {"index": 1}}, "normalTexture": {"index": 1}})",
      R"({"name": "fuzzB", "extensions": {"KHR_materials_pbrSpecularGlossiness": {"diffuseTexture": {"index": 1}}}})"};
  writer.textures = {R"({"source": 0, "sampler": 0})", R"({"source": 1})"};
  writer.images = {R"({"uri": "a.png"})", R"({"uri": "b.png"})"};
  writer.nodes = {R"({"name": "root", "children": [1, 2, 3]})", R"({"mesh": 0, "translation": [1, 2, 3]})",
                  R"({"mesh": 1, "skin": 0, "rotation": [0, 0, 0, 1]})",
                  R"({"name": "bone", "matrix": [1,0,0,0,0,1,0,0,0,0,1,0,0,1,0,1], "children": [4]})",
                  R"({"name": "tip", "scale": [1, 2, 1]})"};
  writer.skins = {"{\"joints\": [3, 4], \"inverseBindMatrices\": " + std::to_string(bind) + "}"};
  writer.extra = {R"("samplers": [{"wrapS": 33071}])"};
  return writer;
}

// Replaces the n-th run of digits (with its sign) by the text.
std::string ReplaceNumber(const std::string& text, size_t n, const std::string& by) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
    size_t start = i > 0 && text[i - 1] == '-' ? i - 1 : i;
    size_t end = i;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) end++;
    if (seen++ == n) return text.substr(0, start) + by + text.substr(end);
    i = end;
  }
  return text;
}

// Cuts an array after its k-th "[": drops everything up to its next "]".
std::string CutArray(const std::string& text, size_t k) {
  size_t at = std::string::npos;
  for (size_t i = 0, seen = 0; i < text.size(); i++)
    if (text[i] == '[' && seen++ == k) {
      at = i;
      break;
    }
  if (at == std::string::npos) return text;
  const size_t comma = text.find(',', at);
  const size_t close = text.find(']', at);
  if (comma == std::string::npos || close == std::string::npos || comma > close) return text;
  return text.substr(0, comma) + text.substr(close);
}

}  // namespace

TEST_F(GltfTest, MutatedFilesNeverCrash) {
  const GltfWriter writer = RichModel();
  writer.Write(root + "/m", "fuzz");
  const std::string base = writer.Json("fuzz.bin");
  size_t numbers = 0;
  for (size_t i = 0; i < base.size(); i++)
    if (std::isdigit(static_cast<unsigned char>(base[i])) &&
        (i == 0 || !std::isdigit(static_cast<unsigned char>(base[i - 1]))))
      numbers++;
  size_t arrays = std::count(base.begin(), base.end(), '[');

  static const char* const values[] = {
      "-1",    "0",    "1",    "3",  "4294967295", "2147483647", "99999999", "-2147483648", "18446744073709551615",
      "65535", "5126", "5121", "1e9"};
  std::mt19937 random(56);
  QUORL::DEBUG::SetLevel(5);  // quiet: thousands of refusals
  for (int iteration = 0; iteration < 5000; iteration++) {
    if (iteration % 500 == 250) {
      // Now and then a truncated .bin, until the next rewrite.
      std::filesystem::resize_file(root + "/m/fuzz.bin", random() % (writer.bin.size() + 1));
    } else if (iteration % 500 == 0) {
      writer.Write(root + "/m", "fuzz");
    }
    std::string text = base;
    const int mutations = 1 + static_cast<int>(random() % 3);
    for (int m = 0; m < mutations; m++) {
      if (random() % 4 == 0)
        text = CutArray(text, random() % arrays);
      else
        text = ReplaceNumber(text, random() % numbers, values[random() % std::size(values)]);
    }
    QUORL::MODELGLTF reader;
    reader.SetFileName("fuzz.gltf");
    reader.SetModelPath("m/fuzz.gltf");
    reader.CreateObject(0);
    reader.Parse(text);
    FreeBuilt(reader);
  }
  QUORL::DEBUG::SetLevel(0);
  SUCCEED();
}
