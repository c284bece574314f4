// PNG and animated-PNG files built chunk by chunk for the image tests:
// pixels are filtered with filter 0 and deflated with zlib's compress2, CRCs
// are real. Every piece can be bent (odd lengths, split data, missing
// chunks) to make the broken files the readers must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pngfixture {

typedef std::vector<uint8_t> Bytes;

// An RGBA (or other layout) picture, rows top-down.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  int channels = 4;
  Bytes pixels;
};

// A width x height picture of one pixel value repeated.
Picture Solid(uint32_t width, uint32_t height, std::vector<uint8_t> pixel);

Bytes Signature();
// A chunk with its length, type, data and CRC.
Bytes Chunk(const char* type, const Bytes& data);
// The same with a length field of the caller's choosing (the data as given).
Bytes ChunkWithLength(uint32_t length, const char* type, const Bytes& data);
Bytes IHDR(uint32_t width, uint32_t height, uint8_t colourType = 6, uint8_t bitDepth = 8);
Bytes acTL(uint32_t frames, uint32_t plays);
Bytes fcTL(uint32_t sequence, uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint16_t delayNum,
           uint16_t delayDen, uint8_t dispose, uint8_t blend);
// The zlib stream of the picture's filtered rows.
Bytes Deflated(const Picture& picture);
Bytes IDAT(const Bytes& deflated);
Bytes fdAT(uint32_t sequence, const Bytes& deflated);
Bytes IEND();

// Signature, IHDR, one IDAT, IEND; colour type from the channel count.
Bytes StillPNG(const Picture& picture);

struct Frame {
  Picture picture;  // RGBA
  uint32_t x = 0;
  uint32_t y = 0;
  uint8_t dispose = 0;
  uint8_t blend = 0;
  uint16_t delayNum = 1;
  uint16_t delayDen = 10;
};

// An RGBA animation: frame 0 is the default image (fcTL before its IDAT),
// later frames go in fdAT chunks. announcedFrames 0 announces the frames given.
Bytes AnimatedPNG(uint32_t width, uint32_t height, const std::vector<Frame>& frames, uint32_t plays = 0,
                  uint32_t announcedFrames = 0);

void Append(Bytes& to, const Bytes& more);
uint32_t ReadBE32(const uint8_t* p);
void WriteBE32(uint8_t* p, uint32_t value);

}  // namespace pngfixture
