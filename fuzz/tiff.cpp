// The TIFF decoder over any bytes, through both front ends: its steps on the
// bytes in memory (as QUORL::IMAGETIF runs them) and LoadTiffFile on a
// stream of the same bytes. A picture handed out is whole; nothing is read
// or written outside the data or the picture.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FUZZ.h"
#include "TIFF.h"
#include "image/tiff/TIFFDECODER.h"

namespace {

void Touch(const uint8_t* pixels, int width, int height, int format) {
  const size_t bytes = size_t(width) * size_t(height) * size_t(TiffFormatBytes(format));
  volatile uint8_t sink = 0;
  if (bytes) sink = sink + pixels[0] + pixels[bytes - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TiffMemorySource source(data, size);
  int order = 0;
  uint32_t offset = 0;
  std::vector<TiffEntry> entries;
  TiffDirectory directory;
  if (ReadTiffHeader(source, false, order, offset) == TIFF_OK &&
      ReadTiffEntries(source, order, offset, true, entries) == TIFF_OK &&
      ApplyTiffEntries(entries, order, directory) == TIFF_OK && CheckTiffLayout(directory, source) == TIFF_OK) {
    int format = 0;
    if (uint8_t* pixels = DecodeTiffPicture(source, directory, format)) {
      Touch(pixels, int(directory.width), int(directory.height), format);
      std::free(pixels);
    }
  }

  if (size == 0) return 0;
  FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!stream) return 0;
  int width = 0;
  int height = 0;
  int format = 0;
  if (uint8_t* pixels = LoadTiffFile(stream, width, height, format)) {
    Touch(pixels, width, height, format);
    std::free(pixels);
  }
  std::fclose(stream);
  return 0;
}
