// QUORL::MODELGLB: the reader of glTF 2.0 models in the binary container
// form (".glb"). It is the glTF reader with four steps replaced: the format
// check, the split of the file into its JSON chunk and its binary chunk, the
// buffers (every buffer takes the first bytes of the binary chunk; no file
// is read) and textures whose image is stored in a buffer view.
//
// The lengths in the file are not trusted: the JSON chunk must fit in the
// file with the binary chunk's header after it, the binary chunk is cut at
// the file's end, and a buffer or an image view that passes the binary
// chunk's end is refused with a log line. All of it in 64-bit arithmetic.
//
// The reader does not own the file bytes; they must live through
// ParseBinary. What it builds copies what it keeps.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "MODELGLTF.h"

namespace QUORL {

class MODELGLB : public MODELGLTF {
 public:
  static constexpr uint32_t Magic = 0x46546C67;      // "glTF"
  static constexpr uint32_t JsonChunk = 0x4E4F534A;  // "JSON"
  static constexpr uint32_t BinChunk = 0x004E4942;   // "BIN\0"

  MODELGLB() = default;
  // Hands the name to MODEL::Load and drops what it answers.
  explicit MODELGLB(const char* name);
  ~MODELGLB() override;

  // The four bytes "glTF". Null data is refused without reading.
  bool CheckFormat(const char* data, std::string& error) override;
  // The same, refusing fewer than four bytes without reading them.
  bool CheckFormat(const char* data, uint64_t size, std::string& error);
  // Splits the container and parses its JSON chunk (whatever that gives,
  // true). False, with "The file <name> failed mark check!", when a chunk
  // type is wrong or the chunks do not fit in the file: nothing is parsed.
  virtual bool ParseBinary(const uint8_t* data, uint64_t size);

  bool LoadBufferData() override;
  // The buffer's byteLength bytes from the start of the binary chunk; false
  // (no bytes) when the chunk is shorter. The root is not used.
  bool LoadFromBuffer(GLTF::BUFFER& buffer, const std::string& root) override;
  // An image with a uri as in a text glTF; one stored in a buffer view is
  // decoded into the library texture "<file name>_texture_<index>".
  TEXTURE* BuildTexture(int32_t texture) override;
  // The bytes of the view (its buffer index is not looked at), or an empty
  // stream when the index is bad or the view passes the binary chunk's end.
  virtual GLTF::STREAM ReadBufferView(int32_t view);

  uint64_t GetBinaryLength() const { return binaryLength; }

 protected:
  // The little-endian word at the read position, which moves past it; 0
  // (position unchanged) when fewer than four bytes are left.
  uint32_t ReadUInt32();

  const uint8_t* bytes = nullptr;  // the loader's, during ParseBinary
  uint64_t byteCount = 0;
  uint64_t position = 0;
  const uint8_t* binary = nullptr;  // the binary chunk's data; null: none
  uint64_t binaryLength = 0;        // cut at the file's end
  // A texture index asked for twice (metallic and roughness) is decoded once.
  std::map<int32_t, TEXTURE*> embeddedTextures;
};

}  // namespace QUORL
