/*
 * Collects a model as one run of bytes plus lists of JSON text, then joins them into a .gltf with
 * its .bin, or into a single GLB. View, Accessor and the helpers built on them return the index of
 * the entry they append, and other JSON refers to it by that number, so the order of calls fixes
 * the numbering. The JSON is not checked, so a malformed element reaches the output as the test
 * wrote it. Writing leaves the writer unchanged, and the same model can be written again.
 */
#include "GltfWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// An empty list gives an empty string, by which Json knows to leave the key out, since glTF does
// not allow empty arrays.
std::string JoinSection(const char* key, const std::vector<std::string>& items) {
  if (items.empty()) return {};
  std::string text = std::string("\"") + key + "\": [";
  for (size_t i = 0; i < items.size(); i++) text += (i ? ",\n" : "\n") + items[i];
  return text + "]";
}

}  // namespace

int GltfWriter::View(const void* bytes, size_t size, int stride) {
  while (bin.size() % 4) bin.push_back(0);
  // Taken after the padding: with 6 bytes already in `bin`, two zeros are added and the view
  // starts at 8. The padding belongs to no view's byteLength.
  const size_t offset = bin.size();
  bin.resize(offset + size);
  // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
  if (size) std::memcpy(bin.data() + offset, bytes, size);
  std::string view =
      "{\"buffer\": 0, \"byteOffset\": " + std::to_string(offset) + ", \"byteLength\": " + std::to_string(size);
  if (stride) view += ", \"byteStride\": " + std::to_string(stride);
  views.push_back(view + "}");
  return static_cast<int>(views.size()) - 1;
}

int GltfWriter::Accessor(int view, int componentType, int count, const std::string& type, uint64_t byteOffset,
                         bool normalized) {
  std::string accessor = "{\"bufferView\": " + std::to_string(view) +
                         ", \"componentType\": " + std::to_string(componentType) +
                         ", \"count\": " + std::to_string(count) + ", \"type\": \"" + type + "\"";
  // Zero and false are the glTF defaults, so leaving these fields out means the same as writing
  // them.
  if (byteOffset) accessor += ", \"byteOffset\": " + std::to_string(byteOffset);
  if (normalized) accessor += ", \"normalized\": true";
  accessors.push_back(accessor + "}");
  return static_cast<int>(accessors.size()) - 1;
}

int GltfWriter::Floats(const std::vector<float>& values, const std::string& type) {
  // A type not named here counts as 16 components, the size of a MAT4. For 72 floats of "VEC3" the
  // accessor's count is 72 / 3 = 24.
  const int components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 16;
  const int view = View(values.data(), values.size() * sizeof(float));
  return Accessor(view, 5126, static_cast<int>(values.size()) / components, type);
}

int GltfWriter::Indices16(const std::vector<uint16_t>& values) {
  const int view = View(values.data(), values.size() * sizeof(uint16_t));
  return Accessor(view, 5123, static_cast<int>(values.size()), "SCALAR");
}

std::vector<uint8_t> GltfWriter::Container(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& chunks,
                                           uint32_t version) {
  std::vector<uint8_t> out;
  auto word = [&out](uint32_t value) {
    // Lowest byte first on any machine: 0x46546C67 comes out as 67 6C 54 46, the letters "glTF".
    for (int b = 0; b < 4; b++) out.push_back(uint8_t(value >> (8 * b)));
  };
  word(0x46546C67);
  word(version);
  word(0);  // the total length, patched below
  for (const auto& [type, bytes] : chunks) {
    word(static_cast<uint32_t>(bytes.size()));
    word(type);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  // The total includes the 12-byte header and 8 bytes before each chunk: chunks of 20 and 8 bytes
  // give 12 + 28 + 16 = 56.
  const uint32_t total = static_cast<uint32_t>(out.size());
  for (int b = 0; b < 4; b++) out[8 + b] = uint8_t(total >> (8 * b));
  return out;
}

std::vector<uint8_t> GltfWriter::Glb(uint32_t version) const {
  // The override is set on a copy, so this writer can still produce a .gltf with a uri. byteLength
  // is the size before padding: 6 bytes in `bin` are declared as 6 but stored in a chunk of 8.
  GltfWriter copy = *this;
  if (copy.bufferOverride.empty()) copy.bufferOverride = "{\"byteLength\": " + std::to_string(bin.size()) + "}";
  const std::string json = copy.Json("");
  std::vector<uint8_t> text(json.begin(), json.end());
  while (text.size() % 4) text.push_back(' ');
  std::vector<uint8_t> data = bin;
  while (data.size() % 4) data.push_back(0);
  // Read lowest byte first, the two types spell "JSON" and "BIN" with a closing zero.
  return Container({{0x4E4F534A, text}, {0x004E4942, data}}, version);
}

void GltfWriter::WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string GltfWriter::Json(const std::string& binUri) const {
  std::vector<std::string> members = {"\"asset\": {\"version\": \"2.0\", \"generator\": \"quorl tests\"}"};
  for (const std::string& section :
       {JoinSection("nodes", nodes), JoinSection("meshes", meshes), JoinSection("materials", materials),
        JoinSection("textures", textures), JoinSection("images", images), JoinSection("skins", skins),
        JoinSection("animations", animations), JoinSection("bufferViews", views), JoinSection("accessors", accessors)})
    if (!section.empty()) members.push_back(section);
  const std::string buffer = bufferOverride.empty()
                                 ? "{\"uri\": \"" + binUri + "\", \"byteLength\": " + std::to_string(bin.size()) + "}"
                                 : bufferOverride;
  // Written even when `bin` is empty, unlike the sections above.
  members.push_back("\"buffers\": [" + buffer + "]");
  for (const std::string& member : extra) members.push_back(member);
  std::string text = "{";
  for (size_t i = 0; i < members.size(); i++) text += (i ? ",\n" : "\n") + members[i];
  return text + "\n}\n";
}

void GltfWriter::Write(const std::string& folder, const std::string& name) const {
  std::filesystem::create_directories(folder);
  // The uri is the bare file name because glTF resolves it against the folder of the .gltf.
  std::ofstream(folder + "/" + name + ".gltf", std::ios::binary) << Json(name + ".bin");
  std::ofstream bytes(folder + "/" + name + ".bin", std::ios::binary);
  bytes.write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));
}

// Corners are not shared between faces, as each face needs its own normal: 6 x 4 = 24 vertices and
// 6 x 6 = 36 indices.
GltfCube AddCube(GltfWriter& writer) {
  GltfCube cube;
  // Each face: its normal axis and sign, and four corners in face order.
  static const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  std::vector<uint16_t> indices;
  for (int f = 0; f < 6; f++) {
    const int axis = faces[f][0] != 0 ? 0 : faces[f][1] != 0 ? 1 : 2;
    const float sign = faces[f][axis];
    for (int c = 0; c < 4; c++) {
      float p[3];
      p[axis] = sign;
      // The other two axes follow in cyclic order. On the +y face (axis 1), corner (1, -1) sets z
      // = 1 and x = -1, giving (-1, 1, 1).
      p[(axis + 1) % 3] = corners[c][0];
      p[(axis + 2) % 3] = corners[c][1];
      cube.positions.insert(cube.positions.end(), p, p + 3);
      cube.normals.insert(cube.normals.end(), faces[f], faces[f] + 3);
      cube.uvs.push_back(c == 1 || c == 2 ? 1.0f : 0.0f);
      // The corners get v = 0.75, 0.75, 0.25, 0.25, so v stays off the texture's edges while u
      // spans it.
      cube.uvs.push_back(c >= 2 ? 0.25f : 0.75f);
    }
    // Face 2 starts at vertex 8, so its triangles are 8 9 10 and 8 10 11.
    const uint16_t base = static_cast<uint16_t>(f * 4);
    for (uint16_t k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(base + k));
  }
  const int position = writer.Floats(cube.positions, "VEC3");
  const int normal = writer.Floats(cube.normals, "VEC3");
  const int uv = writer.Floats(cube.uvs, "VEC2");
  cube.indices = writer.Indices16(indices);
  cube.attributes = "{\"POSITION\": " + std::to_string(position) + ", \"NORMAL\": " + std::to_string(normal) +
                    ", \"TEXCOORD_0\": " + std::to_string(uv) + "}";
  return cube;
}
