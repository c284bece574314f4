// The engine's Radiance RGBE reader over any bytes, through QUORL::STB:
// floats as the file stores them and bytes in the channel count the first
// byte picks. It answers every input (no run-length line may be waited on
// past the data), and what it hands out is whole.
#include <climits>

#include "FUZZ.h"
#include "STB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > size_t(INT32_MAX)) return 0;
  const int32_t length = int32_t(size);
  QUORL::STB::FLOATIMAGE image = {};
  QUORL::STB::LoadHDRFromMemory(data, length, &image);
  if (image.success) {
    const size_t count = size_t(image.width) * size_t(image.height) * size_t(image.channels);
    volatile float sink = 0;
    if (count) sink = sink + image.pixels[0] + image.pixels[count - 1];
  }
  QUORL::STB::Free(image.pixels);
  const int channels = 1 + data[0] % 4;
  int width = 0, height = 0, fileChannels = 0;
  uint8_t* bytes = QUORL::STB::LoadFromMemory(data, length, &width, &height, &fileChannels, channels);
  if (bytes) {
    const size_t count = size_t(width) * size_t(height) * size_t(channels);
    volatile uint8_t sink = 0;
    if (count) sink = sink + bytes[0] + bytes[count - 1];
  }
  QUORL::STB::Free(bytes);
  return 0;
}
