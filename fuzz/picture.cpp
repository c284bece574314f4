// Still pictures of every format stb_image reads here (JPEG, BMP, PSD,
// Targa, PIC and PNG) through QUORL::STB::InfoFromMemory and LoadFromMemory,
// in the channel count the first byte picks. A picture handed out is whole,
// has the size the info call announced and stays within the decoded-size limit.
#include <climits>

#include "FUZZ.h"
#include "STB.h"
#include "image/PICTURELIMIT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > size_t(INT32_MAX)) return 0;
  const int requested = data[0] % 5;
  const uint8_t* file = data + 1;
  const int32_t length = int32_t(size - 1);
  int infoWidth = 0, infoHeight = 0, infoChannels = 0;
  const bool known = QUORL::STB::InfoFromMemory(file, length, &infoWidth, &infoHeight, &infoChannels) != 0;
  int width = 0, height = 0, channels = 0;
  uint8_t* pixels = QUORL::STB::LoadFromMemory(file, length, &width, &height, &channels, requested);
  if (!pixels) return 0;
  if (!known || width != infoWidth || height != infoHeight || channels != infoChannels) __builtin_trap();
  const size_t bytes = size_t(width) * size_t(height) * size_t(requested ? requested : channels);
  if (bytes > QUORL::PICTURE_MAX_DECODED_BYTES) __builtin_trap();
  volatile uint8_t sink = 0;
  if (bytes) sink = sink + pixels[0] + pixels[bytes - 1];
  QUORL::STB::Free(pixels);
  return 0;
}
