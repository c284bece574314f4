// The PNG and animated-PNG frame reader (QUORL::STB::LoadPNGFrames) over any
// bytes: the animated-PNG reader first, stb_image for still pictures of any
// format. Every frame handed out is whole; nothing is read or written
// outside the data or the frames, and no picture passes the decoded-size
// limit.
#include <climits>

#include "FUZZ.h"
#include "STB.h"
#include "image/PICTURELIMIT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > size_t(INT32_MAX)) return 0;
  QUORL::STB::FRAMESET record = {};
  QUORL::STB::LoadPNGFrames(data, int32_t(size), &record);
  if (!record.success) return 0;
  const size_t bytes = size_t(record.width) * size_t(record.height) * size_t(record.channels);
  if (uint64_t(bytes) * uint64_t(record.frameCount) > QUORL::PICTURE_MAX_DECODED_BYTES) __builtin_trap();
  volatile uint8_t sink = 0;
  for (int i = 0; i < record.frameCount; ++i) {
    if (bytes) sink = sink + record.frames[i][0] + record.frames[i][bytes - 1];
    QUORL::STB::Free(record.frames[i]);
  }
  QUORL::STB::Free(record.frames);
  return 0;
}
