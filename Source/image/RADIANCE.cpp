#include "image/RADIANCE.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LOG.h"
#include "image/PICTURELIMIT.h"

namespace QUORL {
namespace RADIANCE {

namespace {

const char* const SOURCE = "QUORL::RADIANCE";
constexpr long MAX_SIDE = long(1) << 24;

// One header line without its '\n'; false at the end of the data.
bool NextLine(const uint8_t* data, size_t length, size_t& at, std::string& line) {
  if (at >= length) return false;
  const void* end = std::memchr(data + at, '\n', length - at);
  const size_t stop = end ? size_t(static_cast<const uint8_t*>(end) - data) : length;
  line.assign(reinterpret_cast<const char*>(data + at), stop - at);
  at = end ? stop + 1 : length;
  return true;
}

// "-Y <height> +X <width>", rows top-down and pixels left to right: the only
// layout read.
bool ParseResolution(const std::string& line, int& width, int& height) {
  if (line.compare(0, 3, "-Y ") != 0) return false;
  const char* text = line.c_str() + 3;
  char* end = nullptr;
  const long rows = std::strtol(text, &end, 10);
  if (end == text) return false;
  while (*end == ' ') ++end;
  if (std::strncmp(end, "+X ", 3) != 0) return false;
  text = end + 3;
  const long columns = std::strtol(text, &end, 10);
  if (end == text || rows < 1 || rows > MAX_SIDE || columns < 1 || columns > MAX_SIDE) return false;
  width = int(columns);
  height = int(rows);
  return true;
}

// The pixels as RGBE quadruples. Lines 8 to 32767 pixels wide may be
// run-length coded, each starting 2, 2 and its width; a line that does not
// start so begins plain quadruples to the end of the picture.
bool ReadPixels(const uint8_t* data, size_t length, const HEADER& header, std::vector<uint8_t>& rgbe) {
  const size_t width = size_t(header.width);
  const size_t pixels = width * size_t(header.height);
  size_t at = header.dataOffset;
  // The fewest bytes the pixels can take (a run-length line: its 4 starting
  // bytes and, per component, a run of 127 in 2 bytes): a header that
  // promises more than its data can hold is refused before the buffer is made.
  const bool runLength = width >= 8 && width < 32768;
  const size_t fewest = runLength ? size_t(header.height) * (4 + 8 * ((width + 126) / 127)) : pixels * 4;
  if (length - at < fewest) return false;
  rgbe.resize(pixels * 4);
  auto plain = [&](size_t from) {
    const size_t bytes = (pixels - from) * 4;
    if (length - at < bytes) return false;
    std::memcpy(rgbe.data() + from * 4, data + at, bytes);
    return true;
  };
  if (!runLength) return plain(0);

  std::vector<uint8_t> line(width * 4);
  for (size_t row = 0; row < size_t(header.height); ++row) {
    if (length - at < 4) return false;
    const uint8_t* start = data + at;
    if (start[0] != 2 || start[1] != 2 || (start[2] & 0x80)) return plain(row * width);
    if ((size_t(start[2]) << 8 | start[3]) != width) return false;
    at += 4;
    for (size_t component = 0; component < 4; ++component) {
      size_t x = 0;
      while (x < width) {
        if (at >= length) return false;
        size_t count = data[at++];
        if (count > 128) {
          count -= 128;
          if (count > width - x || at >= length) return false;
          const uint8_t value = data[at++];
          for (size_t i = 0; i < count; ++i) line[(x++) * 4 + component] = value;
        } else {
          // A count of 0 copies nothing; it still uses up its byte.
          if (count > width - x || length - at < count) return false;
          for (size_t i = 0; i < count; ++i) line[(x++) * 4 + component] = data[at++];
        }
      }
    }
    std::memcpy(rgbe.data() + row * width * 4, line.data(), line.size());
  }
  return true;
}

void Convert(const uint8_t* rgbe, float* out, int components) {
  float rgb[3] = {0.0f, 0.0f, 0.0f};
  if (rgbe[3] != 0) {
    const float scale = std::ldexp(1.0f, int(rgbe[3]) - 136);
    for (int i = 0; i < 3; ++i) rgb[i] = float(rgbe[i]) * scale;
    if (components <= 2) rgb[0] = (float(rgbe[0]) + float(rgbe[1]) + float(rgbe[2])) * scale / 3;
  }
  if (components <= 2) {
    out[0] = rgb[0];
    if (components == 2) out[1] = 1.0f;
    return;
  }
  out[0] = rgb[0];
  out[1] = rgb[1];
  out[2] = rgb[2];
  if (components == 4) out[3] = 1.0f;
}

uint8_t ToByte(float value) {
  float z = value * 255 + 0.5f;
  if (z < 0) z = 0;
  if (z > 255) z = 255;
  return uint8_t(int(z));
}

}  // namespace

bool IsRadiance(const uint8_t* data, size_t length) {
  static const char* const signatures[] = {"#?RADIANCE\n", "#?RGBE\n"};
  if (!data) return false;
  for (const char* signature : signatures) {
    const size_t size = std::strlen(signature);
    if (length >= size && std::memcmp(data, signature, size) == 0) return true;
  }
  return false;
}

bool ReadHeader(const uint8_t* data, size_t length, HEADER& header) {
  if (!IsRadiance(data, length)) return false;
  size_t at = 0;
  std::string line;
  NextLine(data, length, at, line);
  bool rgbe = false;
  while (true) {
    if (!NextLine(data, length, at, line)) return false;
    if (line.empty()) break;
    if (line == "FORMAT=32-bit_rle_rgbe") rgbe = true;
  }
  if (!rgbe || !NextLine(data, length, at, line) || !ParseResolution(line, header.width, header.height)) return false;
  header.dataOffset = at;
  return true;
}

float* LoadFloats(const uint8_t* data, size_t length, int* width, int* height, int components) {
  if (components == 0) components = 3;
  HEADER header;
  if (components < 1 || components > 4 || !ReadHeader(data, length, header)) {
    DEBUG::Print(4, SOURCE, "Not a run-length RGBE picture");
    return nullptr;
  }
  // The quadruples and the floats are both held for a moment.
  if (!PictureWithinLimit(1, uint64_t(header.width), uint64_t(header.height), 4 + 4 * uint64_t(components), SOURCE))
    return nullptr;
  std::vector<uint8_t> rgbe;
  if (!ReadPixels(data, length, header, rgbe)) {
    DEBUG::Print(4, SOURCE, "Pixel data of a %d x %d picture cut short or damaged", header.width, header.height);
    return nullptr;
  }
  const size_t pixels = size_t(header.width) * size_t(header.height);
  float* out = static_cast<float*>(std::malloc(pixels * size_t(components) * sizeof(float)));
  if (!out) return nullptr;
  for (size_t i = 0; i < pixels; ++i) Convert(rgbe.data() + i * 4, out + i * size_t(components), components);
  *width = header.width;
  *height = header.height;
  return out;
}

uint8_t* LoadBytes(const uint8_t* data, size_t length, int* width, int* height, int components) {
  if (components == 0) components = 3;
  int w = 0;
  int h = 0;
  float* floats = LoadFloats(data, length, &w, &h, components);
  if (!floats) return nullptr;
  const size_t samples = size_t(w) * size_t(h) * size_t(components);
  uint8_t* out = static_cast<uint8_t*>(std::malloc(samples));
  if (out) {
    // Colour is gamma-encoded; the alpha of an even count stays linear.
    const size_t colours = components & 1 ? size_t(components) : size_t(components) - 1;
    for (size_t i = 0; i < samples; ++i) {
      const size_t k = i % size_t(components);
      out[i] = k < colours ? ToByte(float(std::pow(double(floats[i]), double(1.0f / 2.2f)))) : ToByte(floats[i]);
    }
    *width = w;
    *height = h;
  }
  std::free(floats);
  return out;
}

}  // namespace RADIANCE
}  // namespace QUORL
