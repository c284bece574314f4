// GRPIMAGETGA: the Targa decoder (uncompressed and run-length, true colour
// and grey). Every read is bounded by the data: a file cut short fails
// rather than leaving pixels unset.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "GRPIMAGE.h"
#include "STB.h"

namespace {

enum : uint8_t { TRUE_COLOUR = 2, GREY = 3, RUN_LENGTH_TRUE_COLOUR = 10, RUN_LENGTH_GREY = 11 };

}  // namespace

bool GRPIMAGETGA::Load(const std::string& file) {
  const std::vector<uint8_t> bytes = ReadWholeFile(file);
  if (bytes.empty()) return false;
  return Decode(bytes.data(), int64_t(bytes.size()));
}

bool GRPIMAGETGA::Save(const std::string&) { return true; }

bool GRPIMAGETGA::Seek(int32_t offset, int whence) {
  if (whence == 0)
    position = offset;
  else if (whence == 1)
    position += offset;
  else
    position = encodedSize + offset;
  return position > encodedSize;
}

bool GRPIMAGETGA::Read(void* destination, int32_t count) {
  if (count <= 0) return position > encodedSize;
  const int64_t available = std::clamp<int64_t>(encodedSize - position, 0, count);
  if (available > 0) std::memcpy(destination, encoded + position, size_t(available));
  if (available < count) std::memset(static_cast<uint8_t*>(destination) + available, 0, size_t(count - available));
  position += count;
  return position > encodedSize;
}

bool GRPIMAGETGA::Decode(const uint8_t* data, int64_t size) {
  if (!data || size <= 0) return false;
  encoded = data;
  encodedSize = size;
  position = 0;

  uint8_t identifierLength = 0;
  uint8_t mapType = 0;
  uint8_t type = 0;
  Read(&identifierLength, 1);
  Read(&mapType, 1);
  if (mapType == 1) return false;
  Read(&type, 1);
  if (type != TRUE_COLOUR && type != GREY && type != RUN_LENGTH_TRUE_COLOUR && type != RUN_LENGTH_GREY) return false;
  if (Seek(9, 1)) return false;

  uint8_t field[5] = {};
  uint8_t descriptor = 0;
  Read(field, 5);
  width = field[0] | field[1] << 8;
  height = field[2] | field[3] << 8;
  const int depth = field[4];
  channels = depth / 8;
  bitsPerPixel = depth;
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
  if (Read(&descriptor, 1)) return false;
  const int alphaBits = descriptor & 0x0F;
  const int origin = (descriptor >> 4) & 3;
  if (alphaBits != 0 && alphaBits != 8) return false;
  if (Seek(identifierLength, 1)) return false;

  // Sizes are checked against the data before anything is made: a header
  // cannot ask for more memory than its file could fill.
  const int64_t pixelCount = int64_t(width) * height;
  const int64_t bytes = pixelCount * channels;
  const int64_t left = encodedSize - position;
  const bool runLength = type == RUN_LENGTH_TRUE_COLOUR || type == RUN_LENGTH_GREY;
  const int64_t leastData = runLength ? (pixelCount + 127) / 128 * (1 + channels) : bytes;
  if (bytes > INT32_MAX || leastData > left) return false;
  byteSize = int(bytes);

  if (!AllocateFrames(1)) return false;
  uint8_t* pixels = static_cast<uint8_t*>(std::malloc(bytes ? size_t(bytes) : 1));
  if (!pixels) return false;
  frames[0] = pixels;

  if (!runLength) {
    if (Read(pixels, int32_t(bytes))) return false;
  } else {
    int64_t filled = 0;
    uint8_t value[4];
    while (filled < pixelCount) {
      uint8_t header = 0;
      if (Read(&header, 1)) return false;
      // A packet that reaches past the last pixel is cut there.
      const int64_t count = std::min<int64_t>((header & 0x7F) + 1, pixelCount - filled);
      uint8_t* target = pixels + filled * channels;
      if (header & 0x80) {
        if (Read(value, channels)) return false;
        for (int64_t k = 0; k < count; ++k) std::memcpy(target + k * channels, value, size_t(channels));
      } else if (Read(target, int32_t(count * channels))) {
        return false;
      }
      filled += count;
    }
  }

  if (channels >= 3)
    for (int64_t k = 0; k < pixelCount; ++k) std::swap(pixels[k * channels], pixels[k * channels + 2]);
  // Origins 2 and 3 store the top row first; the left-right bit is not applied.
  if (origin == 2 || origin == 3) FlipVertical();
  return true;
}
