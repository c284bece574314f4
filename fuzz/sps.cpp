// The H.264 sequence parameter set reader over any bytes: every input is read
// to the end of its fields (missing ones as 0), and the frame rate it leaves
// is a finite number of frames a second, never below 0.
#include <cmath>
#include <cstdlib>

#include "FUZZ.h"
#include "VIDEOCODEC.h"
#include "ZVECTOR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZVECTOR<unsigned char> payload;
  for (size_t i = 0; i < size; ++i) payload.Add(data[i]);
  VIDEOCODECH264 codec;
  if (!codec.ReadSPS(payload)) std::abort();
  const float rate = codec.GetFrameRate();
  if (!std::isfinite(rate) || rate < 0.0f) std::abort();
  return 0;
}
