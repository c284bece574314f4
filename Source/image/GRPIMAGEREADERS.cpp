// The older layer's PNG, GIF and HDR readers: each shapes what QUORL::STB
// decodes into bottom-up frames (HDR floats stay top-down).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "GRPIMAGE.h"
#include "LOADBUDGET.h"
#include "STB.h"

// ---------------------------------------------------------------- PNG

bool GRPIMAGEPNG::Load(const std::string& file) {
  width = height = channels = bitsPerPixel = frameCount = 0;
  const std::vector<uint8_t> bytes = ReadWholeFile(file);
  if (bytes.empty()) return false;
  QUORL::STB::FRAMESET record = {};
  QUORL::STB::LoadPNGFrames(bytes.data(), int32_t(bytes.size()), &record);
  if (!record.success) return false;
  ReleaseFrames();
  width = record.width;
  height = record.height;
  channels = record.channels;
  bitsPerPixel = record.bitsPerPixel;
  frameCount = record.frameCount;
  frames = record.frames;
  bufferCount = record.frameCount;
  FlipVertical();
  // An animation's charge is held by its first frame: each frame takes its
  // own share, so that frames scaled or handed on one by one keep theirs.
  const uint64_t frameBytes = uint64_t(GetDataSize());
  for (int i = 1; i < bufferCount; ++i) QUORL::LOADBUDGET::Transfer(frames[0], frames[i], frameBytes);
  if (bufferCount > 0 && frameBytes > 0) QUORL::LOADBUDGET::Keep(frames[0], frameBytes);
  return true;
}

bool GRPIMAGEPNG::Save(const std::string& file) {
  const uint8_t* pixels = GetData(0);
  if (!pixels) return false;
  return QUORL::STB::WritePNG(file.c_str(), width, height, channels, pixels, width * channels) == 1;
}

// ---------------------------------------------------------------- GIF

bool GRPIMAGEGIF::Load(const std::string& file) {
  const std::vector<uint8_t> bytes = ReadWholeFile(file);
  if (bytes.empty()) return false;
  const int32_t size = int32_t(bytes.size());
  int w = 0;
  int h = 0;
  int n = 0;
  if (!QUORL::STB::InfoFromMemory(bytes.data(), size, &w, &h, &n)) return false;
  const int requested = n == 4 ? 4 : 3;
  int* delays = nullptr;
  int count = 0;
  uint8_t* block = QUORL::STB::LoadGIFFrames(bytes.data(), size, &delays, &w, &h, &count, &n, requested);
  QUORL::STB::Free(delays);
  frameCount = count;
  if (!block) return false;
  QUORL::STB::FlipVertical(block, w, h, count, requested);
  width = w;
  height = h;
  channels = requested;
  bitsPerPixel = 8 * requested;
  if (!KeepFrames(block, count, size_t(w) * size_t(h) * size_t(requested))) {
    ReleaseFrames();
    return false;
  }
  return true;
}

bool GRPIMAGEGIF::KeepFrames(uint8_t* block, int count, size_t frameBytes) {
  // The block holds the budget's charge for every frame: each frame after
  // the first is copied into a buffer of its own and takes its share of the
  // charge along, and the block, shrunk to the first frame, stays that
  // frame's. So what the image keeps is counted while it keeps it, and no
  // frame is copied twice.
  if (!AllocateFrames(count)) {
    QUORL::STB::Free(block);
    return false;
  }
  bool copied = true;
  for (int i = 1; copied && i < count; ++i) {
    frames[i] = static_cast<uint8_t*>(std::malloc(frameBytes ? frameBytes : 1));
    copied = frames[i] != nullptr;
    if (!copied) break;
    if (frameBytes) std::memcpy(frames[i], block + size_t(i) * frameBytes, frameBytes);
    QUORL::LOADBUDGET::Transfer(block, frames[i], frameBytes);
  }
  if (!copied || count <= 0) {
    QUORL::STB::Free(block);
    return copied;
  }
  // Shrinking never fails for want of memory; should it, the block stays.
  uint8_t* first = static_cast<uint8_t*>(QUORL::LOADBUDGET::Reallocate(block, frameBytes ? frameBytes : 1));
  if (!first) first = block;
  // Three channels asked for: the alpha dropped is given back.
  QUORL::LOADBUDGET::Keep(first, frameBytes);
  frames[0] = first;
  return true;
}

bool GRPIMAGEGIF::FreeData() { return true; }

// ---------------------------------------------------------------- HDR

bool GRPIMAGEHDR::Load(const std::string& file) {
  width = height = channels = bitsPerPixel = frameCount = 0;
  const std::vector<uint8_t> bytes = ReadWholeFile(file);
  if (bytes.empty()) return false;
  QUORL::STB::FLOATIMAGE record = {};
  QUORL::STB::LoadHDRFromMemory(bytes.data(), int32_t(bytes.size()), &record);
  if (!record.success) return false;
  if (!AllocateFrames(1)) {
    QUORL::STB::Free(record.pixels);
    return false;
  }
  width = record.width;
  height = record.height;
  channels = record.channels;
  bitsPerPixel = record.bitsPerPixel;
  frameCount = 1;
  frames[0] = reinterpret_cast<uint8_t*>(record.pixels);
  return true;
}

bool GRPIMAGEHDR::Save(const std::string& file) {
  const float* samples = reinterpret_cast<const float*>(GetData(0));
  const size_t count = size_t(GetDataSize());
  if (!samples || count == 0) return false;
  // PNG holds bytes: each float is clamped to 0..1 first (NaN gives 0).
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) {
    const float v = samples[i];
    bytes[i] = uint8_t(v > 0.0f ? std::min(v, 1.0f) * 255.0f : 0.0f);
  }
  return QUORL::STB::WritePNG(file.c_str(), width, height, channels, bytes.data(), width * channels) == 1;
}
