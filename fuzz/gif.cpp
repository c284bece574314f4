// The engine's GIF reader over any bytes, through QUORL::STB: all frames in
// four and in three channels, and the first frame alone in the channel
// count the first byte picks (the last two for pictures up to 64 MiB). The
// frames handed out are whole and within the decoded-size limit; nothing is
// read or written outside them or the data.
#include <climits>

#include "FUZZ.h"
#include "STB.h"
#include "image/PICTURELIMIT.h"

namespace {

void Touch(const uint8_t* pixels, size_t bytes) {
  volatile uint8_t sink = 0;
  if (bytes) sink = sink + pixels[0] + pixels[bytes - 1];
  if (bytes > QUORL::PICTURE_MAX_DECODED_BYTES) __builtin_trap();
}

// Past this many decoded bytes the three-channel and first-frame reads are
// left out: they run the same decode again and a reduction whose code is the
// same at any size, so on a canvas near the decoded-size limit they would
// only treble the time of the input (its output is written at the speed of
// memory, a second or more for 256 MiB on a busy virtual machine).
constexpr size_t REREAD_MAX_BYTES = size_t(64) << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > size_t(INT32_MAX)) return 0;
  const int32_t length = int32_t(size);
  for (int channels : {4, 3}) {
    int* delays = nullptr;
    int width = 0, height = 0, frames = 0, reported = 0;
    uint8_t* block = QUORL::STB::LoadGIFFrames(data, length, &delays, &width, &height, &frames, &reported, channels);
    const size_t bytes = size_t(width) * size_t(height) * size_t(channels) * size_t(frames);
    const bool large = block && bytes > REREAD_MAX_BYTES;
    if (block) {
      Touch(block, bytes);
      volatile int sink = delays ? delays[frames - 1] : 0;
      (void)sink;
    }
    QUORL::STB::Free(block);
    QUORL::STB::Free(delays);
    if (large) return 0;
  }
  const int channels = data[0] % 5;
  int width = 0, height = 0, fileChannels = 0;
  uint8_t* first = QUORL::STB::LoadFromMemory(data, length, &width, &height, &fileChannels, channels);
  if (first) Touch(first, size_t(width) * size_t(height) * size_t(channels ? channels : fileChannels));
  QUORL::STB::Free(first);
  return 0;
}
