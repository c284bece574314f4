// The older layer's own DDS cube-map reader (GRPIMAGEDDS::LoadDDS, with
// stb_image for what is no cube map) over any bytes: every frame it keeps
// holds width x height x 4 bytes, and nothing is read or written outside
// the data or the frames.
#include "FUZZ.h"
#include "GRPIMAGE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GRPIMAGEDDS image;
  if (!image.LoadDDS(data, int64_t(size))) return 0;
  const int bytes = image.GetDataSize();
  volatile uint8_t sink = 0;
  for (int f = 0; bytes > 0 && image.GetData(f); ++f) sink = sink + image.GetData(f)[0] + image.GetData(f)[bytes - 1];
  return 0;
}
