#include "image/RADIANCE.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LOG.h"
#include "STOPREQUEST.h"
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

// The pixels as RGBE quadruples, handed to row(index, quadruples) one row
// at a time, top down. Lines 8 to 32767 pixels wide may be run-length coded,
// each starting 2, 2 and its width; a line that does not start so begins
// plain quadruples to the end of the picture. False when the data are cut
// short or damaged, or the program is asked to stop.
template <typename ROW>
bool ReadRows(const uint8_t* data, size_t length, const HEADER& header, ROW&& row) {
  const size_t width = size_t(header.width);
  const size_t height = size_t(header.height);
  size_t at = header.dataOffset;
  // The fewest bytes the pixels can take (a run-length line: its 4 starting
  // bytes and, per component, a run of 127 in 2 bytes): a header that
  // promises more than its data can hold is refused before anything is made.
  const bool runLength = width >= 8 && width < 32768;
  const size_t fewest = runLength ? height * (4 + 8 * ((width + 126) / 127)) : width * height * 4;
  if (length - at < fewest) return false;
  auto plain = [&](size_t from) {
    if ((length - at) / 4 / width < height - from) return false;
    for (size_t r = from; r < height; ++r, at += width * 4) row(r, data + at);
    return true;
  };
  if (!runLength) return plain(0);

  std::vector<uint8_t> line(width * 4);
  for (size_t r = 0; r < height; ++r) {
    if ((r & 63) == 0 && STOPREQUEST::Requested()) return false;
    if (length - at < 4) return false;
    const uint8_t* start = data + at;
    if (start[0] != 2 || start[1] != 2 || (start[2] & 0x80)) return plain(r);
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
    row(r, line.data());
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

void Refuse(const HEADER& header) {
  if (STOPREQUEST::Requested())
    DEBUG::Print(3, SOURCE, "Decode of a %d x %d picture given up: the program is ending", header.width, header.height);
  else
    DEBUG::Print(4, SOURCE, "Pixel data of a %d x %d picture cut short or damaged", header.width, header.height);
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
  // Rows convert straight into the floats: they are all the decode holds.
  if (!PictureWithinLimit(1, uint64_t(header.width), uint64_t(header.height), 4 * uint64_t(components), SOURCE))
    return nullptr;
  const size_t rowSamples = size_t(header.width) * size_t(components);
  float* out = static_cast<float*>(std::malloc(rowSamples * size_t(header.height) * sizeof(float)));
  if (!out) return nullptr;
  const bool read = ReadRows(data, length, header, [&](size_t r, const uint8_t* rgbe) {
    float* row = out + r * rowSamples;
    for (size_t x = 0; x < size_t(header.width); ++x) Convert(rgbe + x * 4, row + x * size_t(components), components);
  });
  if (!read) {
    std::free(out);
    Refuse(header);
    return nullptr;
  }
  *width = header.width;
  *height = header.height;
  return out;
}

uint8_t* LoadBytes(const uint8_t* data, size_t length, int* width, int* height, int components) {
  if (components == 0) components = 3;
  HEADER header;
  if (components < 1 || components > 4 || !ReadHeader(data, length, header)) {
    DEBUG::Print(4, SOURCE, "Not a run-length RGBE picture");
    return nullptr;
  }
  // Each row goes through floats of its own into the bytes.
  if (!PictureWithinLimit(1, uint64_t(header.width), uint64_t(header.height), uint64_t(components), SOURCE))
    return nullptr;
  const size_t rowSamples = size_t(header.width) * size_t(components);
  uint8_t* out = static_cast<uint8_t*>(std::malloc(rowSamples * size_t(header.height)));
  if (!out) return nullptr;
  std::vector<float> floats(rowSamples);
  // Colour is gamma-encoded; the alpha of an even count stays linear.
  const size_t colours = components & 1 ? size_t(components) : size_t(components) - 1;
  const bool read = ReadRows(data, length, header, [&](size_t r, const uint8_t* rgbe) {
    for (size_t x = 0; x < size_t(header.width); ++x)
      Convert(rgbe + x * 4, floats.data() + x * size_t(components), components);
    uint8_t* row = out + r * rowSamples;
    for (size_t i = 0; i < rowSamples; ++i) {
      const size_t k = i % size_t(components);
      row[i] = k < colours ? ToByte(float(std::pow(double(floats[i]), double(1.0f / 2.2f)))) : ToByte(floats[i]);
    }
  });
  if (!read) {
    std::free(out);
    Refuse(header);
    return nullptr;
  }
  *width = header.width;
  *height = header.height;
  return out;
}

}  // namespace RADIANCE
}  // namespace QUORL
