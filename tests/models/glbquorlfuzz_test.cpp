// Mutated GLB containers and ".quorl" descriptions (fixed seeds). GLB: chunk
// lengths and types, header bytes, and numbers of the JSON chunk (buffer
// view offsets and lengths, accessor and animation indices) bent, the
// container rebuilt around the text. ".quorl": numbers, key values and
// arrays bent, texts cut short. Nothing may crash and nothing may be left
// for the sanitizers to report.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>

#include "MODELGLB.h"
#include "PngWriter.h"
#include "gltf_fixture.h"

namespace {

// Feeds bent model files to the GLB reader and the description loader, and passes when all rounds
// end without a crash. The helpers build a valid file text, count the numbers in it and swap a
// number or a quoted text by its position; the tests draw positions and replacements from a
// generator with a fixed seed, so a failing round comes back on the next run. The GLB test edits
// the JSON first and packs it afterwards, so damage to the container comes on top of it. What the
// readers return is not compared, just freed before the next round.
constexpr uint32_t JsonType = 0x4E4F534A;
constexpr uint32_t BinType = 0x004E4942;

// A cube with an embedded texture, a morphed triangle and animations of
// every kind (rotation, translation, weights, material pointer).
GltfWriter RichGlb() {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  const int position = writer.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int delta = writer.Floats({1, 1, 1, 2, 2, 2, 3, 3, 3}, "VEC3");
  const pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(4, 4, {9, 8, 7, 255}));
  const int image = writer.View(png.data(), png.size());
  const int times = writer.Floats({0, 0.5f, 1}, "SCALAR");
  // Three keys of four values, to match the three times. The moves have three keys of three, the
  // weights three keys for the two morph targets of mesh 1, so 6 values.
  const int rotations = writer.Floats({0, 0, 0, 1, 0, 0.7071068f, 0, 0.7071068f, 0, 1, 0, 0}, "VEC4");
  const int moves = writer.Floats({0, 0, 0, 1, 1, 1, 2, 2, 2}, "VEC3");
  const int weights = writer.Floats({0, 1, 0.5f, 0.5f, 1, 0}, "SCALAR");
  writer.meshes.push_back("{\"primitives\": [{\"attributes\": " + cube.attributes +
                          ", \"indices\": " + std::to_string(cube.indices) + ", \"material\": 0}]}");
  writer.meshes.push_back("{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(position) +
                          "}, \"targets\": [{\"POSITION\": " + std::to_string(delta) +
                          "}, {\"POSITION\": " + std::to_string(delta) + "}]}]}");
  writer.images.push_back("{\"bufferView\": " + std::to_string(image) + "}");
  writer.textures.push_back(R"({"source": 0})");
  writer.materials.push_back(
      R"({"name": "fuzzglb", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "metallicRoughnessTexture": {"index": 0}}})");
  writer.nodes = {R"({"name": "a", "mesh": 0, "children": [1]})", R"({"name": "b", "mesh": 1})"};
  // The lambda is called on the spot with the rotations, so s is the finished text of sampler 0.
  // Moves and weights follow it as samplers 1 and 2, the numbers that the channels use.
  const std::string s = [&](int output) {
    return "{\"input\": " + std::to_string(times) + ", \"output\": " + std::to_string(output) + "}";
  }(rotations);
  writer.animations.push_back(
      "{\"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"rotation\"}}, "
      "{\"sampler\": 1, \"target\": {\"node\": 1, \"path\": \"translation\"}}, "
      "{\"sampler\": 2, \"target\": {\"node\": 1, \"path\": \"weights\"}}, "
      "{\"sampler\": 1, \"target\": {\"path\": \"pointer\", \"extensions\": {\"KHR_animation_pointer\": "
      "{\"pointer\": \"/materials/0/pbrMetallicRoughness/baseColorFactor\"}}}}], \"samplers\": [" +
      s + ", {\"input\": " + std::to_string(times) + ", \"output\": " + std::to_string(moves) +
      "}, {\"input\": " + std::to_string(times) + ", \"output\": " + std::to_string(weights) + "}]}");
  return writer;
}

// Counts the places where a run of digits begins, inside quoted text too. A fraction counts twice:
// "[0.5, 2]" gives 3, while ReplaceNumber finds two numbers there. The result is an upper bound
// for its n.
size_t CountNumbers(const std::string& text) {
  size_t numbers = 0;
  for (size_t i = 0; i < text.size(); i++)
    if (std::isdigit(static_cast<unsigned char>(text[i])) &&
        (i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1]))))
      numbers++;
  return numbers;
}

// Replaces the n-th run of digits (with its sign) by the text.
std::string ReplaceNumber(const std::string& text, size_t n, const std::string& by) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
    // The minus belongs to the number; left behind, it would turn a replacement "-1" into "--1".
    const size_t start = i > 0 && text[i - 1] == '-' ? i - 1 : i;
    size_t end = i;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) end++;
    if (seen++ == n) return text.substr(0, start) + by + text.substr(end);
    // The character at end is no digit, so the loop's own step over it misses no number. An n past
    // the last number falls through to the unchanged text.
    i = end;
  }
  return text;
}

// Replaces the n-th quoted text by another.
std::string ReplaceText(const std::string& text, size_t n, const std::string& by) {
  // Quotes are paired from the start, keys and values alike, without regard to escapes. In {"id":
  // 0, "name": "a"} n = 1 is name and n = 2 is a. Both quotes stay in place; a lone last quote
  // ends the search.
  size_t seen = 0;
  for (size_t i = text.find('"'); i != std::string::npos; i = text.find('"', i + 1)) {
    const size_t close = text.find('"', i + 1);
    if (close == std::string::npos) break;
    if (seen++ == n) return text.substr(0, i + 1) + by + text.substr(close);
    // Goes on behind the closing quote, or the gap between two texts would count as a text.
    i = close;
  }
  return text;
}

// Stores the lowest byte first, as GLB does: 258 becomes 2, 1, 0, 0. A word that would not fit is
// dropped, so callers need not check the offset.
void Word(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  if (at + 4 > bytes.size()) return;
  for (int b = 0; b < 4; b++) bytes[at + b] = uint8_t(value >> (8 * b));
}

// Limits of 32-bit and 16-bit integers, values around zero, and numbers not written as plain
// integers (0.5, 1e9). They are strings because they are pasted into JSON.
const char* const Numbers[] = {"-1",       "0",           "1",   "3",     "4294967295", "2147483647",
                               "99999999", "-2147483648", "0.5", "65535", "1e9",        "2"};

}  // namespace

TEST_F(GltfTest, MutatedGlbFilesNeverCrash) {
  const GltfWriter writer = RichGlb();
  GltfWriter glbWriter = writer;
  glbWriter.bufferOverride = "{\"byteLength\": " + std::to_string(writer.bin.size()) + "}";
  const std::string base = glbWriter.Json("");
  // Counted once for the unedited text. An edit can change the count, which does no harm, as
  // ReplaceNumber accepts any n.
  const size_t numbers = CountNumbers(base);
  std::vector<uint8_t> bin = writer.bin;
  while (bin.size() % 4) bin.push_back(0);

  std::mt19937 random(57);
  QUORL::DEBUG::SetLevel(5);  // quiet: thousands of refusals
  for (int iteration = 0; iteration < 3000; iteration++) {
    std::string text = base;
    // 0 to 2 edits. With none, and the default case below, the intact file is read too.
    const int edits = static_cast<int>(random() % 3);
    for (int m = 0; m < edits; m++)
      text = ReplaceNumber(text, random() % numbers, Numbers[random() % std::size(Numbers)]);
    while (text.size() % 4) text += ' ';
    std::vector<uint8_t> bytes =
        GltfWriter::Container({{JsonType, std::vector<uint8_t>(text.begin(), text.end())}, {BinType, bin}});
    // 12 bytes of file header and 8 of chunk header precede the JSON. With 400 bytes of text the
    // binary chunk has its length at 420 and its type at 424. This holds because the text was
    // padded to a multiple of 4 above.
    const size_t binHeader = 20 + text.size();
    switch (random() % 6) {
      case 0: Word(bytes, 12, static_cast<uint32_t>(random())); break;  // JSON length
      // Off by -8 to +8 bytes, so the next chunk header is looked for just beside its place.
      case 1: Word(bytes, 12, static_cast<uint32_t>(text.size() + (random() % 17) - 8)); break;
      // From 0 to twice the real length, so about half of the values reach past the end of the
      // file.
      case 2: Word(bytes, binHeader, static_cast<uint32_t>(random() % (bin.size() * 2 + 1))); break;
      case 3: Word(bytes, random() % 2 ? 16 : binHeader + 4, static_cast<uint32_t>(random())); break;
      case 4: bytes.resize(random() % (bytes.size() + 1)); break;
      default: break;
    }
    QUORL::MODELGLB reader;
    reader.SetFileName("fuzz.glb");
    reader.SetModelPath("m/fuzz.glb");
    std::string error;
    if (reader.CheckFormat(reinterpret_cast<const char*>(bytes.data()), bytes.size(), error)) {
      // The object must exist before parsing, the same order as in the fixture's ReadText. Refused
      // files skip both calls but still go through FreeBuilt.
      reader.CreateObject(0);
      reader.ParseBinary(bytes.data(), bytes.size());
    }
    FreeBuilt(reader);
  }
  // TearDown does not reset the level, so without this later tests would run with it changed.
  QUORL::DEBUG::SetLevel(0);
  SUCCEED();
}

TEST_F(GltfTest, MutatedQuorlDescriptionsNeverCrash) {
  // A small model: one morphed triangle node "b" below "a", two clips.
  GltfWriter model;
  const int position = model.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int times = model.Floats({0, 1}, "SCALAR");
  const int moves = model.Floats({0, 0, 0, 1, 1, 1}, "VEC3");
  model.meshes.push_back("{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(position) +
                         "}, \"targets\": [{\"POSITION\": " + std::to_string(position) + "}]}]}");
  model.nodes = {R"({"name": "a", "children": [1]})", R"({"name": "b", "mesh": 0})"};
  const std::string clip =
      "{\"channels\": [{\"sampler\": 0, \"target\": {\"node\": 1, \"path\": \"translation\"}}], "
      "\"samplers\": [{\"input\": " +
      std::to_string(times) + ", \"output\": " + std::to_string(moves) + "}]}";
  // The same clip twice, so that the description's animation entries have two clips to refer to.
  model.animations = {clip, clip};
  model.Write(root + "/m", "fuzz");
  const std::string modelPath = root + "/m/fuzz.gltf";
  std::filesystem::create_directories(root + "/s");
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read.
  std::ofstream(root + "/s/a.vs") << "void main() {}";
  std::ofstream(root + "/wood.json") << R"({"name": "wood"})";
  const std::string descriptions[] = {
      R"({"model": "m/fuzz.gltf", "name": "n", "material": "wood.json", "shader": "Texture",
          "animations": [{"id": 0, "speed": 2, "loop": "no", "status": "playing", "frame": 1, "min": 0.25,
          "max": 0.75}, {"status": "paused"}, {"id": 7, "file": "m/none.fbx", "name": "x"}],
          "entities": [{"name": "a", "visibility": "false"}], "hitbox": 2, "state": "stopped",
          "transform": {"translation": [1, 2, 3], "rotation": [0, 90, 0], "uv": "-xy", "scale": [1, 2, 3]},
          "node": [{"name": "b", "position": [1, 2, 3], "rotation": [4, 5, 6], "scale": 2},
          {"name": "root", "scale": [1, 2]}]})",
      R"({"mesh": "box", "material": {"name": "inline", "cutoff": 0.5},
          "shader": {"name": "fuzzshader", "vertex": "s/a.vs", "fragment": "s/a.fs"},
          "animations": [{"id": 3}], "transform": {"scale": 2}, "node": [{"name": "root", "position": [1]}]})"};
  // Values that fit some other key, mixed with key names, so a swap often gives a text that is
  // known but in the wrong place.
  static const char* const texts[] = {"",     "false", "root",  "-xy",     "-y",          "stopped",
                                      "box",  "torus", "plane", "playing", "m/fuzz.gltf", "wood.json",
                                      "name", "model", "mesh",  "id",      "animations"};
  std::mt19937 random(5702);
  QUORL::DEBUG::SetLevel(5);
  for (int iteration = 0; iteration < 2000; iteration++) {
    std::string text = descriptions[random() % std::size(descriptions)];
    // Both counts are taken before the edits and are not zero then. Taken again after a cut to
    // nothing they would be 0, and the remainder below would divide by zero.
    const size_t numbers = CountNumbers(text);
    const size_t quoted = static_cast<size_t>(std::count(text.begin(), text.end(), '"') / 2);
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int m = 0; m < edits; m++) {
      switch (random() % 4) {
        case 0: text = ReplaceNumber(text, random() % numbers, Numbers[random() % std::size(Numbers)]); break;
        case 1: text = ReplaceText(text, random() % quoted, texts[random() % std::size(texts)]); break;
        case 2: text.resize(random() % (text.size() + 1)); break;
        default: {
          const size_t at = random() % (text.size() + 1);
          // The literal has eight characters, so the index stays off its closing null. A position
          // equal to the size appends.
          text.insert(at, 1, "[]{},:\"0"[random() % 8]);
        }
      }
    }
    std::ofstream(root + "/fuzz.quorl", std::ios::binary | std::ios::trunc) << text;
    QUORL::OBJECT* object = QUORL::MODEL::LoadFromJSON((root + "/fuzz.quorl").c_str());
    // The clone's entities are registered (freed with the registry); the
    // glTF prototype's parts go with the cache.
    delete object;
    // Drops the cached prototypes, so the next round loads its model from the file again.
    QUORL::MODEL::ClearCache();
  }
  QUORL::DEBUG::SetLevel(0);
  // The descriptions name shaders, and the fixture's TearDown does not clear those.
  QUORL::SHADER::ClearAll();
  SUCCEED();
}
