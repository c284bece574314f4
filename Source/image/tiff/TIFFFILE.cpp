// The TIFF decoder's file front end: a FILE stream read on demand.
#include <sys/types.h>

#include <cstdlib>

#include "LOADBUDGET.h"
#include "TIFFDECODER.h"

TiffFileSource::TiffFileSource(FILE* file) : file(file) {
  if (!file || fseeko(file, 0, SEEK_END) != 0) return;
  const off_t end = ftello(file);
  if (end > 0) size = uint64_t(end);
}

const uint8_t* TiffFileSource::Fetch(uint64_t offset, size_t length) {
  if (!Holds(offset, length) || length > TIFF_MAX_BUFFER_BYTES) return nullptr;
  scratch.resize(length ? length : 1);
  if (fseeko(file, off_t(offset), SEEK_SET) != 0) return nullptr;
  if (length && std::fread(scratch.data(), 1, length, file) != length) return nullptr;
  return scratch.data();
}

uint8_t* LoadTiffFile(FILE* file, int& width, int& height, int& format) {
  format = TIFF_FORMAT_NONE;
  if (!file) return nullptr;
  TiffFileSource source(file);
  return DecodeTiffFile(source, width, height, format);
}

uint8_t* LoadTiffFileConverted(FILE* file, int& width, int& height, int& format) {
  uint8_t* decoded = LoadTiffFile(file, width, height, format);
  if (!decoded) {
    format = TIFF_FORMAT_NONE;
    width = height = -1;
    return nullptr;
  }
  if (format == TIFF_FORMAT_CMYK) return decoded;
  const size_t pixels = size_t(width) * size_t(height);
  const int from = TiffFormatBytes(format);
  const int to = format == TIFF_FORMAT_GREY_ALPHA ? 1 : format == TIFF_FORMAT_CMYKA ? 4 : 3;
  // In place, front to back: a pixel never grows, so each is read (its
  // alpha first) before anything is written over it; no second picture.
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* in = decoded + i * size_t(from);
    uint8_t* out = decoded + i * size_t(to);
    const uint8_t alpha = in[from - 1];
    for (int c = 0; c < to; ++c)
      // CMYK keeps its inks; colour bytes take (value + 255 - alpha) mod 256.
      out[c] = format == TIFF_FORMAT_CMYKA ? in[c] : uint8_t(in[c] + 255 - alpha);
  }
  uint8_t* converted = decoded;
  if (pixels) {
    if (auto* smaller = static_cast<uint8_t*>(QUORL::LOADBUDGET::Reallocate(decoded, pixels * size_t(to))))
      converted = smaller;
  }
  format = format == TIFF_FORMAT_GREY_ALPHA ? TIFF_FORMAT_GREY
           : format == TIFF_FORMAT_CMYKA    ? TIFF_FORMAT_CMYK
                                            : TIFF_FORMAT_RGB;
  return converted;
}
