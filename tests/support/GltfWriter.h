// glTF files built piece by piece for the model reader tests: a little-endian
// binary buffer (views appended 4-byte aligned) and the JSON sections, each
// element written by the test as JSON text so that any field can be bent
// (missing keys, bad indices, odd strides). Write puts "<name>.gltf" and its
// "<name>.bin" into a folder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class GltfWriter {
 public:
  // Appends the bytes as a new buffer view (byteStride when not 0) of buffer
  // 0; its index.
  int View(const void* bytes, size_t size, int stride = 0);
  // An accessor over a view; its index.
  int Accessor(int view, int componentType, int count, const std::string& type, uint64_t byteOffset = 0,
               bool normalized = false);
  // A tightly packed float view and its accessor ("VEC3" ...); the accessor.
  int Floats(const std::vector<float>& values, const std::string& type);
  // 16-bit unsigned indices (5123, SCALAR); the accessor.
  int Indices16(const std::vector<uint16_t>& values);

  // The JSON text of each element of a section; tests push them.
  std::vector<std::string> nodes, meshes, materials, textures, images, skins, animations;
  // Replaces the one buffer entry when not empty (a "data:" uri, a wrong
  // byteLength ...); otherwise {"uri": name + ".bin", "byteLength": bin size}.
  std::string bufferOverride;
  // Extra top-level members, written as they are ("\"scene\": 0").
  std::vector<std::string> extra;

  std::string Json(const std::string& binUri) const;
  // Writes folder/name.gltf and folder/name.bin (the folder is made).
  void Write(const std::string& folder, const std::string& name) const;

  // The model as a GLB container: the 12-byte header (the version word as
  // given), the JSON chunk padded with blanks and the BIN chunk padded with
  // zeros. The buffer entry has no uri unless bufferOverride says otherwise.
  std::vector<uint8_t> Glb(uint32_t version = 2) const;
  // A GLB of the chunks given as they are: (type, bytes) pairs, no padding.
  static std::vector<uint8_t> Container(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& chunks,
                                        uint32_t version = 2);
  static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

  std::vector<uint8_t> bin;
  std::vector<std::string> views, accessors;
};

// The 24-vertex cube: positions, normals, texture coordinates (VEC2) and 36
// 16-bit indices. Its "attributes" object (and the indices accessor) as text.
struct GltfCube {
  std::string attributes;
  int indices = -1;
  std::vector<float> positions, normals, uvs;
};
GltfCube AddCube(GltfWriter& writer);
