// The reader classes of QUORL::IMAGE: PNG, GIF, DDS and HDR (TIFF in IMAGETIF.cpp).
#include <climits>
#include <cstdlib>

#include "GRPFILE.h"
#include "IMAGE.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "STB.h"

namespace QUORL {

// ---------------------------------------------------------------- PNG

bool IMAGEPNG::Load() {
  // The sizes are cleared before the file is read, so a failed read or decode leaves them at 0,
  // while the frames already held stay until a decode succeeds.
  width = height = channels = bitsPerPixel = frameCount = 0;
  std::unique_ptr<GRPFILE> file = ReadWholeFile(path);
  if (!file) return false;
  STB::FRAMESET record = {};
  STB::LoadPNGFrames(file->GetData(), int32_t(file->GetSize()), &record);
  if (!record.success) {
    DEBUG::Print(4, "QUORL::IMAGEPNG::Load", "PNG load failed");
    return false;
  }
  FreeFrames();
  // In an animated PNG a play count of 0 means endless repetition.
  loop = record.playCount == 0;
  width = record.width;
  height = record.height;
  channels = record.channels;
  bitsPerPixel = record.bitsPerPixel;
  frameCount = record.frameCount;
  AppendIdentityTransforms(frameCount);
  frames.insert(frames.end(), record.frames, record.frames + record.frameCount);
  // Only the array of pointers is released here. The pixel buffers it listed now belong to frames,
  // so this must follow the insert.
  STB::Free(record.frames);
  bufferCount = frameCount;
  byteSize = ByteSizeOf(width, height, channels);
  // An animation's charge is held by its first frame: each frame takes its
  // own share, so that frames copied on one by one (a file sequence's)
  // carry theirs.
  const uint64_t frameBytes = uint64_t(width) * uint64_t(height) * uint64_t(channels);
  // Three frames of 10 x 10 with 4 channels take 400 bytes each: frames 1 and 2 each get 400 from
  // frame 0, which then keeps 400 itself.
  for (size_t i = 1; i < frames.size(); ++i) LOADBUDGET::Transfer(frames[0], frames[i], frameBytes);
  if (!frames.empty() && frameBytes > 0) LOADBUDGET::Keep(frames[0], frameBytes);
  return true;
}

// Writes the first frame alone, even for an animation, with rows packed at width * channels bytes.
bool IMAGEPNG::Save() {
  if (frames.empty() || !frames[0]) return false;
  return STB::WritePNG(path.c_str(), width, height, channels, frames[0], width * channels) == 1;
}

// ---------------------------------------------------------------- GIF

IMAGEGIF::~IMAGEGIF() {
  STB::Free(delays);
  delays = nullptr;
}

bool IMAGEGIF::Load() {
  std::unique_ptr<GRPFILE> file = ReadWholeFile(path);
  if (!file) return false;
  const uint8_t* data = file->GetData();
  const int32_t size = int32_t(file->GetSize());
  int w = 0;
  int h = 0;
  int n = 0;
  if (!STB::InfoFromMemory(data, size, &w, &h, &n)) return false;
  // The decoder stores a new array through &delays, so the old one must go first or its pointer
  // would be lost.
  STB::Free(delays);
  delays = nullptr;
  frameCount = 0;
  // Any count but 4 is decoded as 3 channels, so a reported 1 or 2 becomes 3.
  const int requested = n == 4 ? 4 : 3;
  int count = 0;
  int reported = 0;
  uint8_t* block = STB::LoadGIFFrames(data, size, &delays, &w, &h, &count, &reported, requested);
  if (!block) return false;
  FreeFrames();
  // The block is laid out in the requested channel count, whatever the
  // decoder reports as the file's.
  width = w;
  height = h;
  channels = requested;
  bitsPerPixel = 8 * channels;
  frameCount = bufferCount = count;
  const size_t frameBytes = size_t(w) * size_t(h) * size_t(channels);
  // The frames are pointers into one allocation: at 10 x 10 with 3 channels, frame 2 starts at
  // byte 600. Only frames[0] is an address that can be freed, and framesInBlock records how many
  // share it.
  for (int i = 0; i < count; ++i) frames.push_back(block + size_t(i) * frameBytes);
  framesInBlock = frames.size();
  return true;
}

// ---------------------------------------------------------------- DDS

bool IMAGEDDS::Load() { return IMAGE::Load(); }

// ---------------------------------------------------------------- HDR

bool IMAGEHDR::Load() {
  width = height = channels = bitsPerPixel = 0;
  std::unique_ptr<GRPFILE> file = ReadWholeFile(path);
  if (!file) return false;
  STB::FLOATIMAGE record = {};
  STB::LoadHDRFromMemory(file->GetData(), int32_t(file->GetSize()), &record);
  if (!record.success) return false;
  width = record.width;
  height = record.height;
  channels = record.channels;
  bitsPerPixel = record.bitsPerPixel;
  bufferCount = 1;
  AllocateFrames(0);
  frameCount = 1;
  // The float samples are held through a byte pointer without conversion. isFloat marks that they
  // must be read as floats, and the buffer is not freed here because frames takes it over.
  frames.push_back(reinterpret_cast<uint8_t*>(record.pixels));
  isFloat = true;
  return true;
}

}  // namespace QUORL
