// A walk over the chunks of a PNG held in memory, reading only their
// lengths and types: what the wrappers look at before a PNG is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QUORL {

inline bool HasPNGSignature(const uint8_t* data, size_t length) {
  static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  return data && length >= 8 && std::memcmp(data, signature, 8) == 0;
}

// The big-endian 32-bit number at p, as PNG stores every length and size.
inline uint64_t PNGNumber(const uint8_t* p) {
  return uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | uint64_t(p[3]);
}

// Hands each chunk in order to visit (its four-letter type, and its whole
// size: 12 bytes more than its length field) until visit answers false.
// False when a chunk reaches past the data; data that is no PNG has no chunks.
template <class VISIT>
bool WalkPNGChunks(const uint8_t* data, size_t length, VISIT visit) {
  if (!HasPNGSignature(data, length)) return true;
  for (size_t at = 8; length - at >= 8;) {
    const uint8_t* chunk = data + at;
    const uint64_t size = PNGNumber(chunk) + 12;
    if (size > length - at) return false;
    if (!visit(reinterpret_cast<const char*>(chunk + 4), size)) return true;
    at += size_t(size);
  }
  return true;
}

}  // namespace QUORL
