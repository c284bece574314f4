// GRPIMAGETGA: the Targa decoder (uncompressed and run-length, true colour
// and grey). Every read is bounded by the data: a file cut short fails
// rather than leaving pixels unset.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "GRPIMAGE.h"
#include "LOADBUDGET.h"
#include "STB.h"
#include "image/PICTURELIMIT.h"
#include "image/PICTUREREFUSAL.h"

namespace {

const char* const SOURCE = "GRPIMAGETGA";
const char* const KIND = "Targa picture";

enum : uint8_t { TRUE_COLOUR = 2, GREY = 3, RUN_LENGTH_TRUE_COLOUR = 10, RUN_LENGTH_GREY = 11 };

// One stored pixel of C bytes into the frame: 3- and 4-byte pixels turn
// from B, G, R(, A) to R, G, B(, A); 1- and 2-byte pixels stay as stored.
template <int C>
inline void PutPixel(uint8_t* target, const uint8_t* source) {
  if constexpr (C >= 3) {
    target[0] = source[2];
    target[1] = source[1];
    target[2] = source[0];
    if constexpr (C == 4) target[3] = source[3];
  } else {
    std::memcpy(target, source, C);
  }
}

// The pixel data after the header (left bytes of it) into the bottom-up
// frame: each stored row goes straight to its place (origins 2 and 3 store
// the top row first; the left-right bit is not applied), so the pixels are
// passed over once. Run-length packets may cross row ends; one that reaches
// past the last pixel is cut there. False when the data end too soon.
template <int C>
bool Unpack(const uint8_t* data, int64_t left, uint8_t* pixels, int width, int height, bool runLength,
            bool topRowFirst) {
  const size_t rowBytes = size_t(width) * C;
  auto rowStart = [&](int64_t storedRow) {
    return pixels + size_t(topRowFirst ? height - 1 - storedRow : storedRow) * rowBytes;
  };
  if (width == 0 || height == 0) return true;

  if (!runLength) {
    if (left < int64_t(rowBytes) * height) return false;
    for (int64_t row = 0; row < height; ++row, data += rowBytes) {
      uint8_t* target = rowStart(row);
      for (size_t k = 0; k < rowBytes; k += C) PutPixel<C>(target + k, data + k);
    }
    return true;
  }

  const uint8_t* end = data + left;
  int64_t row = 0;
  uint8_t* target = rowStart(0);
  uint8_t* rowEnd = target + rowBytes;
  auto advance = [&]() {
    target += C;
    if (target == rowEnd && ++row < height) {
      target = rowStart(row);
      rowEnd = target + rowBytes;
    }
  };
  for (int64_t remaining = int64_t(width) * height; remaining > 0;) {
    if (data >= end) return false;
    const uint8_t header = *data++;
    const int64_t count = std::min<int64_t>((header & 0x7F) + 1, remaining);
    remaining -= count;
    if (header & 0x80) {
      if (end - data < C) return false;
      uint8_t value[C];
      PutPixel<C>(value, data);
      data += C;
      for (int64_t k = 0; k < count; ++k, advance()) std::memcpy(target, value, C);
    } else {
      if (end - data < count * C) return false;
      for (int64_t k = 0; k < count; ++k, data += C, advance()) PutPixel<C>(target, data);
    }
  }
  return true;
}

}  // namespace

bool GRPIMAGETGA::Load(const std::string& file) {
  const QUORL::LOADBUDGET::READING reading(file);  // a refusal names the file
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
  if (!data || size <= 0) return QUORL::PictureRefused(SOURCE, KIND, "the file is empty");
  // Past the end the header reads as zeros: a cut header would otherwise
  // be refused for a depth or type of 0 it never gave.
  if (size < 18)
    return QUORL::PictureRefused(SOURCE, KIND, "its header ends after %lld of its 18 bytes", (long long)size);
  encoded = data;
  encodedSize = size;
  position = 0;

  uint8_t identifierLength = 0;
  uint8_t mapType = 0;
  uint8_t type = 0;
  Read(&identifierLength, 1);
  Read(&mapType, 1);
  if (mapType == 1) return QUORL::PictureRefused(SOURCE, KIND, "it has a colour map, which is not read here");
  Read(&type, 1);
  if (type != TRUE_COLOUR && type != GREY && type != RUN_LENGTH_TRUE_COLOUR && type != RUN_LENGTH_GREY)
    return QUORL::PictureRefused(
        SOURCE, KIND, "its image type %d is not true colour or grey, plain or run-length (2, 3, 10, 11)", type);
  Seek(9, 1);

  uint8_t field[5] = {};
  uint8_t descriptor = 0;
  Read(field, 5);
  width = field[0] | field[1] << 8;
  height = field[2] | field[3] << 8;
  const int depth = field[4];
  channels = depth / 8;
  bitsPerPixel = depth;
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
    return QUORL::PictureRefused(SOURCE, KIND, "its pixels of %d bits are not 8, 16, 24 or 32 bits", depth);
  Read(&descriptor, 1);
  const int alphaBits = descriptor & 0x0F;
  const int origin = (descriptor >> 4) & 3;
  if (alphaBits != 0 && alphaBits != 8)
    return QUORL::PictureRefused(SOURCE, KIND, "its %d alpha bits a pixel are not 0 or 8", alphaBits);
  if (Seek(identifierLength, 1))
    return QUORL::PictureRefused(SOURCE, KIND, "its identifier of %d bytes runs past the end of the file",
                                 int(identifierLength));

  // Sizes are checked against the data before anything is made: a header
  // cannot ask for more memory than its file could fill.
  const int64_t pixelCount = int64_t(width) * height;
  const int64_t bytes = pixelCount * channels;
  const int64_t left = encodedSize - position;
  const bool runLength = type == RUN_LENGTH_TRUE_COLOUR || type == RUN_LENGTH_GREY;
  const int64_t leastData = runLength ? (pixelCount + 127) / 128 * (1 + channels) : bytes;
  if (bytes > INT32_MAX || leastData > left)
    return QUORL::PictureRefused(
        SOURCE, KIND,
        "a %d x %d picture of %d bits a pixel needs at least %lld bytes of pixel data, the file holds %lld", width,
        height, depth, (long long)leastData, (long long)left);
  QUORL::LOADBUDGET::PENDING charge;
  if (!QUORL::PictureWithinLimit(1, uint64_t(width), uint64_t(height), uint64_t(channels), SOURCE) ||
      !QUORL::LOADBUDGET::Uploadable(1, uint64_t(width), uint64_t(height), false, true, "A Targa picture", SOURCE) ||
      !charge.Charge(uint64_t(bytes), "A Targa picture", SOURCE))
    return false;
  byteSize = int(bytes);

  uint8_t* pixels = AllocateFrames(1) ? static_cast<uint8_t*>(std::malloc(bytes ? size_t(bytes) : 1)) : nullptr;
  if (!pixels) return QUORL::PictureRefused(SOURCE, KIND, "no memory for its %lld bytes", (long long)bytes);
  frames[0] = pixels;
  charge.HeldBy(pixels);

  const bool topRowFirst = origin == 2 || origin == 3;
  bool whole = false;
  switch (channels) {
    case 1: whole = Unpack<1>(encoded + position, left, pixels, width, height, runLength, topRowFirst); break;
    case 2: whole = Unpack<2>(encoded + position, left, pixels, width, height, runLength, topRowFirst); break;
    case 3: whole = Unpack<3>(encoded + position, left, pixels, width, height, runLength, topRowFirst); break;
    default: whole = Unpack<4>(encoded + position, left, pixels, width, height, runLength, topRowFirst); break;
  }
  return whole || QUORL::PictureRefused(SOURCE, KIND, "its run-length packets end before the picture's last pixel");
}
