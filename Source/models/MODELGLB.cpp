// QUORL::MODELGLB: the container split, buffers from the binary chunk and
// textures of embedded images.
#include "MODELGLB.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "IMAGE.h"
#include "LOG.h"
#include "MODELBUDGET.h"
#include "MATERIAL.h"
#include "OBJECT.h"
#include "TEXTURE.h"

namespace QUORL {

using GLTF::InRange;

// Load caches the prototype under its resolved path and hands out a clone. Deleting the clone
// leaves the cached prototype behind, and this reader itself stays empty.
MODELGLB::MODELGLB(const char* name) { delete MODEL::Load(name, 0, 0); }

MODELGLB::~MODELGLB() { Reset(); }

// ================================================================ container

bool MODELGLB::CheckFormat(const char* data, std::string& error) {
  // Compared byte by byte: a shorter, zero-terminated buffer stops at its end.
  if (data && data[0] == 'g' && data[1] == 'l' && data[2] == 'T' && data[3] == 'F') return true;
  error = "The file does not seem to be a GLTF binary (glb).";
  return false;
}

// The overload above reads up to four bytes without knowing the length, so shorter data is refused
// here first.
bool MODELGLB::CheckFormat(const char* data, uint64_t size, std::string& error) {
  if (!data || size < 4) {
    error = "The file does not seem to be a GLTF binary (glb).";
    return false;
  }
  return CheckFormat(data, error);
}

// Little-endian whatever the host's byte order. With fewer than four bytes left it gives 0 and
// does not advance. Testing position > byteCount first keeps the unsigned subtraction from
// wrapping.
uint32_t MODELGLB::ReadUInt32() {
  if (!bytes || position > byteCount || byteCount - position < 4) return 0;
  const uint8_t* at = bytes + position;
  position += 4;
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

bool MODELGLB::ParseBinary(const uint8_t* data, uint64_t size) {
  const char* source = "QUORL::MODELGLB::ParseBinary";
  bytes = data;
  byteCount = data ? size : 0;
  position = 0;
  binary = nullptr;
  binaryLength = 0;

  ReadUInt32();  // magic: CheckFormat's
  ReadUInt32();  // version: any
  ReadUInt32();  // total length: not trusted, the file's size is
  // Held in 64 bits so that the + 8 below cannot wrap: 0xFFFFFFFF would become 7 in 32 bits and
  // pass. In a 100-byte file the JSON may take at most 72 bytes: 20 go before it and 8 to the next
  // chunk's header.
  const uint64_t jsonLength = ReadUInt32();
  const uint32_t jsonType = ReadUInt32();
  // The JSON chunk and the binary chunk's header must lie in the file.
  const bool fits = byteCount >= 20 && jsonLength + 8 <= byteCount - 20;
  uint32_t binType = 0;
  std::string text;
  if (fits && jsonType == JsonChunk) {
    text.assign(reinterpret_cast<const char*>(bytes + position), static_cast<size_t>(jsonLength));
    position += jsonLength;
    const uint64_t declared = ReadUInt32();
    binType = ReadUInt32();
    // A chunk cut short is kept as far as it goes. With 40 bytes of JSON in a 100-byte file the
    // position is 68, so a declared 50 becomes 32.
    binaryLength = std::min<uint64_t>(declared, byteCount - position);
    if (binaryLength < declared)
      DEBUG::Print(3, source, "The binary chunk of %s says %llu bytes, the file has %llu", fileName.c_str(),
                   static_cast<unsigned long long>(declared), static_cast<unsigned long long>(binaryLength));
  }
  if (!fits || jsonType != JsonChunk || binType != BinChunk) {
    DEBUG::Print(1, source, "%s", ("The file " + fileName + " failed mark check!").c_str());
    bytes = nullptr;
    binaryLength = 0;
    return false;
  }
  // Set before Parse, because LoadFromBuffer and ReadBufferView refuse while it is null. Both work
  // only until it is cleared again below.
  binary = bytes + position;
  Parse(text);
  // The file bytes are the loader's: nothing may point into them afterwards.
  bytes = nullptr;
  binary = nullptr;
  // True says that the container was split, not how Parse fared.
  return true;
}

// ================================================================ buffers

bool MODELGLB::LoadBufferData() {
  // Stops at the first buffer that fails; those before it keep their data. A document without
  // buffers succeeds.
  for (GLTF::BUFFER& buffer : document.buffers) {
    if (!LoadFromBuffer(buffer, std::string())) {
      DEBUG::Print(1, "QUORL::MODELGLB::LoadBufferData", "Error cargando buffer: %s", buffer.uri.c_str());
      return false;
    }
  }
  return true;
}

bool MODELGLB::LoadFromBuffer(GLTF::BUFFER& buffer, const std::string&) {
  // Cleared first, so a refused buffer is left empty instead of holding old bytes.
  buffer.data.clear();
  // The chunk may be longer than the buffer, as with padding: 100 bytes out of 103 are fine, 104
  // are not.
  if (buffer.byteLength < 0 || static_cast<uint64_t>(buffer.byteLength) > binaryLength || !binary) {
    DEBUG::Print(3, "QUORL::MODELGLB::LoadFromBuffer", "Buffer of %d bytes, the binary chunk has %llu",
                 buffer.byteLength, static_cast<unsigned long long>(binaryLength));
    return false;
  }
  // Charged before the copy, so a refusal allocates nothing.
  if (!MODELBUDGET::Charge(static_cast<uint64_t>(buffer.byteLength), "its buffer", "QUORL::MODELGLB::LoadFromBuffer"))
    return false;
  buffer.data.assign(binary, binary + buffer.byteLength);
  return true;
}

// Failure is an empty stream, which BuildTexture recognises by dataSize 0. Offsets count from the
// start of the binary chunk.
GLTF::STREAM MODELGLB::ReadBufferView(int32_t index) {
  GLTF::STREAM stream;
  if (!InRange(index, document.bufferViews) || !binary) {
    DEBUG::Print(3, "QUORL::MODELGLB::ReadBufferView", "No buffer view %d", index);
    return stream;
  }
  const GLTF::BUFFERVIEW& view = document.bufferViews[index];
  // Widened so the end is summed in 64 bits. A view may end exactly at the chunk's end: 60 + 40
  // fits in 100.
  const int64_t offset = view.byteOffset;
  const int64_t length = view.byteLength;
  if (offset < 0 || length < 0 || static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) > binaryLength) {
    DEBUG::Print(3, "QUORL::MODELGLB::ReadBufferView", "Buffer view %d (%d + %d bytes) passes the binary chunk's end",
                 index, view.byteOffset, view.byteLength);
    return stream;
  }
  if (!MODELBUDGET::Charge(static_cast<uint64_t>(length), "its buffer views", "QUORL::MODELGLB::ReadBufferView"))
    return stream;
  stream.data.assign(binary + offset, binary + offset + length);
  stream.dataSize = static_cast<size_t>(length);
  return stream;
}

// ================================================================ textures

TEXTURE* MODELGLB::BuildTexture(int32_t index) {
  const char* source = "QUORL::MODELGLB::BuildTexture";
  if (!InRange(index, document.textures)) {
    DEBUG::Print(3, source, "No texture %d", index);
    return nullptr;
  }
  const int32_t image = document.textures[index].source;
  if (!InRange(image, document.images)) {
    DEBUG::Print(3, source, "Texture %d has no image (%d)", index, image);
    return nullptr;
  }
  if (!document.images[image].uri.empty()) return MODELGLTF::BuildTexture(index);
  // Keyed by texture index, not image: two textures sharing one embedded image each decode it.
  const auto built = embeddedTextures.find(index);
  if (built != embeddedTextures.end()) return built->second;

  const GLTF::STREAM view = ReadBufferView(document.images[image].bufferView);
  // Nothing is remembered here, so a later call tries again.
  if (view.dataSize == 0) return nullptr;
  const std::string name = fileName + "_texture_" + std::to_string(index);
  IMAGE* decoded = IMAGE::CreateEmpty();
  decoded->SetName(name);
  decoded->SetPath(name);
  // LoadFromMemory takes a 32-bit size, so larger data is never passed on. A failed decode is only
  // logged: the image is still cached and its texture returned.
  if (view.dataSize > static_cast<size_t>(INT32_MAX) ||
      !decoded->LoadFromMemory(view.data.data(), static_cast<int32_t>(view.dataSize)))
    DEBUG::Print(3, source, "The image of %s could not be decoded", name.c_str());
  // The image cache keeps the image; an earlier one of the name may still
  // be shown (or uploaded) elsewhere, so the library takes it over.
  IMAGECACHE* cache = IMAGECACHE::GetInstance();
  // Looked up before Add, while the name can still only mean the earlier image.
  if (IMAGE* earlier = cache->Find(name)) MATERIAL::LIBRARY::Instance()->AdoptImage(earlier);
  cache->Add(decoded);
  TEXTURE* texture = MATERIAL::LIBRARY::Instance()->GetOrAddTexture(name);
  texture->SetImage(decoded, 0);
  embeddedTextures[index] = texture;
  return texture;
}

}  // namespace QUORL
