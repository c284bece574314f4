// Radiance RGBE pictures ("#?RADIANCE" or "#?RGBE" files), read by the
// engine itself: stb_image is built without its reader of them, whose
// run-length loop never ends on a scanline cut short. Every count here is
// checked against the bytes present, so a damaged file is refused, never
// waited on.
//
// The floats are those stb_image made: a component is its mantissa byte x
// 2^(exponent - 136), a pixel with exponent 0 is black; 1 or 2 components
// give the mean of red, green and blue, and the second or fourth is an
// alpha of 1. Bytes are the floats raised to 1 / 2.2, x 255, rounded and
// clamped (alpha linearly).
#pragma once

#include <cstddef>
#include <cstdint>

namespace QUORL {
namespace RADIANCE {

struct HEADER {
  int width = 0;
  int height = 0;
  size_t dataOffset = 0;  // the first byte after the resolution line
};

// The signature line at the very start.
bool IsRadiance(const uint8_t* data, size_t length);
// The header up to the resolution line; false for a file that is not
// run-length RGBE or whose sides are not 1 to 2^24.
bool ReadHeader(const uint8_t* data, size_t length, HEADER& header);
// width x height x components floats (components 1 to 4; 0 means 3), from
// malloc, or null with a log line.
float* LoadFloats(const uint8_t* data, size_t length, int* width, int* height, int components);
// The same as 8-bit samples.
uint8_t* LoadBytes(const uint8_t* data, size_t length, int* width, int* height, int components);

}  // namespace RADIANCE
}  // namespace QUORL
