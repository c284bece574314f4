// QUORL::STB::LoadPNGFrames: PNG and animated PNG through the engine's
// animated-PNG reader, with stb_image for every still picture.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "APNG.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "STOPREQUEST.h"
#include "STB.h"
#include "image/PICTURELIMIT.h"
#include "image/PNGCHUNKS.h"

namespace QUORL {
namespace STB {

namespace {

// One picture as stb_image decodes it, keeping its own channel count.
void LoadStill(const uint8_t* data, int32_t length, FRAMESET* record) {
  record->channels = record->bitsPerPixel = record->frameCount = 0;
  record->frames = nullptr;
  int width = 0;
  int height = 0;
  int channels = 0;
  if (!InfoFromMemory(data, length, &width, &height, &channels)) return;
  record->width = width;
  record->height = height;
  record->channels = channels;
  record->bitsPerPixel = 8 * channels;
  const int requested = channels >= 1 && channels <= 4 ? channels : 3;
  int fileChannels = 0;
  uint8_t* pixels = LoadFromMemory(data, length, &record->width, &record->height, &fileChannels, requested);
  if (!pixels) return;
  // The record describes the buffer it holds: the count asked for.
  record->channels = requested;
  record->bitsPerPixel = 8 * requested;
  record->frames = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*)));
  if (!record->frames) {
    Free(pixels);
    return;
  }
  record->frames[0] = pixels;
  record->frameCount = 1;
  record->success = true;
}

// The frame controls (fcTL chunks) the file holds: no more frames than
// these can be composed, whatever its acTL announces.
uint64_t CountFrameControls(const uint8_t* data, size_t length) {
  uint64_t count = 0;
  WalkPNGChunks(data, length, [&count](const char* type, uint64_t) {
    if (std::memcmp(type, "fcTL", 4) == 0) ++count;
    return true;
  });
  return count;
}

// What decoding the regions of the file's first frame controls (frames of
// them) charges: each region width x height x 4 bytes, as stb_image decodes
// it.
// Sides come from the file: the sum saturates rather than wraps.
uint64_t RegionBytes(const uint8_t* data, size_t length, uint64_t frames) {
  uint64_t bytes = 0;
  WalkPNGChunks(data, length, [&bytes, &frames](const char* type, uint64_t size) {
    if (frames == 0) return false;
    if (std::memcmp(type, "fcTL", 4) != 0 || size < 38) return true;
    --frames;
    // The fields after the sequence number: width, then height.
    const uint8_t* field = reinterpret_cast<const uint8_t*>(type) + 8;
    const uint64_t pixels = PNGNumber(field) * PNGNumber(field + 4);
    const uint64_t region = pixels > UINT64_MAX / 8 ? UINT64_MAX / 2 : pixels * 4;
    bytes = std::min(bytes + region, UINT64_MAX / 2);
    return true;
  });
  return bytes;
}

void FreeAll(std::vector<uint8_t*>& buffers) {
  for (uint8_t* buffer : buffers) Free(buffer);
  buffers.clear();
}

}  // namespace

void LoadPNGFrames(const uint8_t* data, int32_t length, FRAMESET* record) {
  record->success = false;
  record->width = record->height = record->channels = record->bitsPerPixel = record->frameCount = 0;
  record->frames = nullptr;
  if (!data || length <= 0) return;

  // Anything the reader refuses here (no PNG signature, a malformed first
  // chunk, no memory) is read as one picture by stb_image instead. The file
  // is looked over in place first: only an animation builds the reader,
  // which holds a copy of every chunk it reads.
  std::unique_ptr<pellan::apng::loader> reader;
  try {
    const pellan::apng::summary_t summary = pellan::apng::probe(data, size_t(length));
    // The bytes outlive the reader: it reads them in place.
    if (summary.num_frames > 1)
      reader = std::make_unique<pellan::apng::loader>(pellan::apng::borrow, data, size_t(length));
    const uint32_t announced = summary.num_frames;
    record->frameCount = announced > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(announced);
    record->playCount = int32_t(summary.num_plays);
    record->width = int32_t(summary.width);
    record->height = int32_t(summary.height);
  } catch (...) {
    reader.reset();
    record->frameCount = 1;
  }
  if (record->frameCount == 0) return;  // a PNG without image data
  if (record->frameCount == 1) {
    LoadStill(data, length, record);
    return;
  }

  // An animation: every frame a composed RGBA canvas. A failure while
  // composing fails the whole read; there is no falling back to the default
  // image then.
  // Every frame is a whole canvas: an animation of many frames over a large
  // canvas is refused before the first is composed. On the main thread the
  // canvases and every region decoded onto them are charged to one frame:
  // what would pass it is refused from the headers, before any region is
  // decoded, and what fits is decoded whole.
  const uint64_t held = std::min(uint64_t(record->frameCount), CountFrameControls(data, size_t(length)));
  const char* const source = "QUORL::STB::LoadPNGFrames";
  char name[64];
  std::snprintf(name, sizeof(name), "A %d x %d animation", record->width, record->height);
  const uint64_t canvasBytes = held * uint64_t(record->width) * uint64_t(record->height) * 4;
  LOADBUDGET::PENDING charge;
  if (!PictureWithinLimit(held, uint64_t(record->width), uint64_t(record->height), 4, source) ||
      !LOADBUDGET::Uploadable(held, uint64_t(record->width), uint64_t(record->height), false, true, name, source) ||
      !LOADBUDGET::DecodeFitsTheFrame(canvasBytes + RegionBytes(data, size_t(length), held), name, source) ||
      !charge.Charge(canvasBytes, name, source)) {
    record->frameCount = 0;
    return;
  }
  record->channels = 4;
  record->bitsPerPixel = 32;
  record->frameCount = 0;
  std::vector<uint8_t*> canvases;
  try {
    // No more frames than the file has controls for: past them the reader
    // would only decode the last region again.
    while (reader->has_frame() && canvases.size() < held) {
      if (STOPREQUEST::Requested()) {
        DEBUG::Print(3, source, "Decode given up after %zu frames: the program is ending", canvases.size());
        FreeAll(canvases);
        return;
      }
      pellan::apng::frame_t frame = reader->next_frame();
      // An acTL that promised more frames than the file holds: past the
      // file's end the reader hands out the last region as decoded, not a
      // canvas. Keep the canvases composed so far.
      if (reader->ran_out_of_frames()) break;
      canvases.reserve(canvases.size() + 1);
      canvases.push_back(frame.image.release());
    }
  } catch (const std::exception&) {
    // Decoding that stale region may fail too; that is the same end of the
    // file, not a broken frame.
    if (!reader->ran_out_of_frames()) {
      FreeAll(canvases);
      return;
    }
  }
  if (canvases.empty()) return;
  record->frames = static_cast<uint8_t**>(std::malloc(canvases.size() * sizeof(uint8_t*)));
  if (!record->frames) {
    FreeAll(canvases);
    return;
  }
  for (size_t i = 0; i < canvases.size(); ++i) record->frames[i] = canvases[i];
  // Held by the first canvas: the frames go back through Free together.
  charge.HeldBy(canvases.front());
  record->frameCount = int32_t(canvases.size());
  record->success = true;
}

}  // namespace STB
}  // namespace QUORL
