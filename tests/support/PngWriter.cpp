/*
 * Assembles PNG and animated-PNG files in memory by joining chunks as byte vectors. The chunk
 * builders lay out big-endian payloads and pass them through Chunk to ChunkWithLength, which adds
 * the length, type and CRC. StillPNG and AnimatedPNG append those pieces in file order, using
 * Deflated to turn a picture's pixels into the zlib stream. The functions share no state, so a
 * test can call the same pieces in an order of its own.
 */
#include "PngWriter.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace pngfixture {

Picture Solid(uint32_t width, uint32_t height, std::vector<uint8_t> pixel) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  // The channel count is the pixel's byte count, one byte per channel: {255, 0, 0} makes a
  // 3-channel picture.
  picture.channels = int(pixel.size());
  for (uint32_t i = 0; i < width * height; ++i) picture.pixels.insert(picture.pixels.end(), pixel.begin(), pixel.end());
  return picture;
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

uint32_t ReadBE32(const uint8_t* p) {
  // The casts come before the shifts because a bare byte promotes to signed int, where 0x80 or
  // more shifted by 24 does not fit.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void WriteBE32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

namespace {
void PushBE32(Bytes& to, uint32_t value) {
  uint8_t b[4];
  WriteBE32(b, value);
  to.insert(to.end(), b, b + 4);
}
void PushBE16(Bytes& to, uint16_t value) {
  to.push_back(uint8_t(value >> 8));
  to.push_back(uint8_t(value));
}
}  // namespace

Bytes Signature() { return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}; }

// The length is written as given and never compared with data.size(), so the two may disagree. The
// type must point to at least 4 characters.
Bytes ChunkWithLength(uint32_t length, const char* type, const Bytes& data) {
  Bytes chunk;
  PushBE32(chunk, length);
  chunk.insert(chunk.end(), type, type + 4);
  Append(chunk, data);
  // The CRC covers type and data but not the length field, hence the skip of 4 bytes. A wrong
  // length therefore still comes with a CRC that matches the bytes present.
  const uInt crc = uInt(crc32(crc32(0, nullptr, 0), chunk.data() + 4, uInt(chunk.size() - 4)));
  PushBE32(chunk, crc);
  return chunk;
}

Bytes Chunk(const char* type, const Bytes& data) { return ChunkWithLength(uint32_t(data.size()), type, data); }

Bytes IHDR(uint32_t width, uint32_t height, uint8_t colourType, uint8_t bitDepth) {
  Bytes data;
  PushBE32(data, width);
  PushBE32(data, height);
  // The three zeros are the compression, filter and interlace methods; interlace 0 means plain
  // top-down rows.
  data.insert(data.end(), {bitDepth, colourType, 0, 0, 0});
  return Chunk("IHDR", data);
}

Bytes acTL(uint32_t frames, uint32_t plays) {
  Bytes data;
  PushBE32(data, frames);
  PushBE32(data, plays);
  return Chunk("acTL", data);
}

Bytes fcTL(uint32_t sequence, uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint16_t delayNum,
           uint16_t delayDen, uint8_t dispose, uint8_t blend) {
  Bytes data;
  PushBE32(data, sequence);
  PushBE32(data, width);
  PushBE32(data, height);
  PushBE32(data, x);
  PushBE32(data, y);
  PushBE16(data, delayNum);
  PushBE16(data, delayDen);
  data.push_back(dispose);
  data.push_back(blend);
  return Chunk("fcTL", data);
}

// Assumes one byte per channel and at least width * channels * height bytes in pixels; a shorter
// vector would be read past its end. A 2 x 2 RGBA picture has 8-byte rows and gives 18 raw bytes,
// since each row gains a filter byte.
Bytes Deflated(const Picture& picture) {
  const size_t row = size_t(picture.width) * size_t(picture.channels);
  Bytes raw;
  raw.reserve((row + 1) * picture.height);
  for (uint32_t y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), picture.pixels.begin() + std::ptrdiff_t(row * y),
               picture.pixels.begin() + std::ptrdiff_t(row * (y + 1)));
  }
  // size goes in as the buffer's capacity, the worst case for this input, and comes back as the
  // length really used, so the buffer is trimmed afterwards.
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6) != Z_OK) throw std::runtime_error("compress2");
  out.resize(size);
  return out;
}

Bytes IDAT(const Bytes& deflated) { return Chunk("IDAT", deflated); }

Bytes fdAT(uint32_t sequence, const Bytes& deflated) {
  Bytes data;
  // The sequence number is part of the chunk data, so both the length and the CRC include it.
  PushBE32(data, sequence);
  Append(data, deflated);
  return Chunk("fdAT", data);
}

Bytes IEND() { return Chunk("IEND", {}); }

Bytes StillPNG(const Picture& picture) {
  // Indexed by channel count: 1 is grey, 2 grey with alpha, 3 RGB, 4 RGBA. Entry 0 only fills the
  // gap, and a count above 4 would read past the table.
  static const uint8_t colourTypes[5] = {0, 0, 4, 2, 6};
  Bytes file = Signature();
  Append(file, IHDR(picture.width, picture.height, colourTypes[picture.channels]));
  Append(file, IDAT(Deflated(picture)));
  Append(file, IEND());
  return file;
}

Bytes AnimatedPNG(uint32_t width, uint32_t height, const std::vector<Frame>& frames, uint32_t plays,
                  uint32_t announcedFrames) {
  Bytes file = Signature();
  Append(file, IHDR(width, height));
  Append(file, acTL(announcedFrames ? announcedFrames : uint32_t(frames.size()), plays));
  // fcTL and fdAT draw on one counter, while IDAT carries no number. Three frames give fcTL 0,
  // IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
  uint32_t sequence = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    Append(file,
           fcTL(sequence++, f.picture.width, f.picture.height, f.x, f.y, f.delayNum, f.delayDen, f.dispose, f.blend));
    if (i == 0)
      Append(file, IDAT(Deflated(f.picture)));
    else
      Append(file, fdAT(sequence++, Deflated(f.picture)));
  }
  Append(file, IEND());
  return file;
}

}  // namespace pngfixture
