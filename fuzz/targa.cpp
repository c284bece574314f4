// The older layer's own Targa decoder (GRPIMAGETGA::Decode) over any bytes:
// a picture it accepts holds every byte its size announces, and nothing is
// read or written outside the data or the frame.
#include "FUZZ.h"
#include "GRPIMAGE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GRPIMAGETGA image;
  if (!image.Decode(data, int64_t(size))) return 0;
  const int bytes = image.GetDataSize();
  const uint8_t* pixels = image.GetData(0);
  volatile uint8_t sink = 0;
  if (pixels && bytes > 0) sink = sink + pixels[0] + pixels[bytes - 1];
  return 0;
}
