/*
 * Counts the bytes of decoded pictures, sounds and textures against a budget for the whole program
 * and a smaller allowance per frame for one thread. A SCOPE opens the budget; Charge adds to the
 * count, and Hold or PENDING ties charged bytes to a block so that Release or Keep can later take
 * them off. Transfer and Reallocate move that tie and leave the count alone. Uploadable and
 * DecodeFitsTheFrame are asked before a decode and reserve nothing. Counts sit under one mutex,
 * while the file being read and the texture bound are chains per thread.
 */
#include "LOADBUDGET.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "LOG.h"

namespace QUORL {

namespace {

// One lock for the count and the holds: charges come per picture, per
// upload and per sound packet, never per pixel.
struct STATE {
  std::mutex lock;
  uint64_t budget = 0;  // 0: no budget open
  // Can exceed the sum over the blocks: charged bytes count here before a block is named for them.
  uint64_t held = 0;
  std::unordered_map<const void*, uint64_t> blocks;
  // The main thread's frame: its thread and what it charged so far.
  std::thread::id frameThread;
  uint64_t frameTaken = 0;
};

// The caller holds the state's lock. Comparing with the room left, clamped at zero, avoids a sum
// that could wrap. Threads other than the frame's answer only to the whole budget.
bool OverTheFrame(const STATE& state, uint64_t bytes) {
  return state.budget != 0 && std::this_thread::get_id() == state.frameThread &&
         bytes > LOADBUDGET::FRAME_BYTES - std::min(state.frameTaken, LOADBUDGET::FRAME_BYTES);
}

STATE& State() {
  static STATE* state = new STATE;  // never destroyed: frees may come after exit
  return *state;
}

// Points into the innermost live READING of this thread, so READINGs must end in the reverse order
// of their making.
thread_local const std::string* readingPath = nullptr;

}  // namespace

// Scopes do not nest: opening one starts the counts over, and closing one leaves no budget open,
// whatever was open before.
LOADBUDGET::SCOPE::SCOPE(uint64_t bytes) {
  STATE& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.budget = bytes;
  state.held = 0;
  state.blocks.clear();
  // A default id equals no running thread's, so no frame limit applies until FrameBegins is
  // called.
  state.frameThread = std::thread::id();
  state.frameTaken = 0;
}

// Blocks that outlive the scope lose their records here; releasing them later finds nothing and
// returns 0.
LOADBUDGET::SCOPE::~SCOPE() {
  STATE& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  DEBUG::Print(1, "QUORL::LOADBUDGET", "Pictures, sounds and textures held at the end: %llu of %llu bytes",
               (unsigned long long)state.held, (unsigned long long)state.budget);
  state.budget = 0;
  state.held = 0;
  state.blocks.clear();
  state.frameThread = std::thread::id();
  state.frameTaken = 0;
}

LOADBUDGET::READING::READING(const std::string& name) : outer(readingPath), path(name) { readingPath = &path; }

LOADBUDGET::READING::~READING() { readingPath = outer; }

std::string LOADBUDGET::ReadingPrefix() { return readingPath ? *readingPath + ": " : std::string(); }

// The calling thread becomes the limited one. Without a call per frame, its charges would pile up
// against a single allowance.
void LOADBUDGET::FrameBegins() {
  STATE& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.frameThread = std::this_thread::get_id();
  state.frameTaken = 0;
}

bool LOADBUDGET::FitsTheFrame(uint64_t bytes) {
  STATE& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  return !OverTheFrame(state, bytes);
}

// Checks and counts under one lock, so two threads cannot both take the last room. The test avoids
// adding the numbers: with a limit of 100 and 70 held, 40 more is refused because 70 > 100 - 40.
bool LOADBUDGET::Charge(uint64_t bytes, const char* what, const char* source) {
  STATE& state = State();
  // Copies of the numbers that decided, so the refusal is logged after the lock is let go.
  uint64_t limit = 0;
  uint64_t used = 0;
  uint64_t frameTaken = 0;
  {
    std::lock_guard<std::mutex> hold(state.lock);
    limit = state.budget;
    if (limit == 0) return true;
    used = state.held;
    frameTaken = state.frameTaken;
    // Taken only when it fits, so refused work leaves the count as it was.
    if (!OverTheFrame(state, bytes) && bytes <= limit && used <= limit - bytes) {
      state.held += bytes;
      if (std::this_thread::get_id() == state.frameThread) state.frameTaken += bytes;
      return true;
    }
  }
  const std::string file = ReadingPrefix();
  // The budget had room, so the frame's allowance was the reason. When both are exceeded, the
  // budget is the one reported.
  if (bytes <= limit && used <= limit - bytes) {
    DEBUG::Print(4, source, "%s%s refused: its %llu bytes would take this frame past the %llu it may decode and "
                 "upload (%llu taken)",
                 file.c_str(), what ? what : "", (unsigned long long)bytes, (unsigned long long)FRAME_BYTES,
                 (unsigned long long)frameTaken);
    return false;
  }
  DEBUG::Print(4, source, "%s%s refused: its %llu bytes would take what the program holds past its budget of %llu "
               "bytes (%llu held)",
               file.c_str(), what ? what : "", (unsigned long long)bytes, (unsigned long long)limit,
               (unsigned long long)used);
  return false;
}

// For charged bytes that no block holds. The frame's count stays as it was, so giving bytes back
// wins no room in the current frame.
void LOADBUDGET::GiveBack(uint64_t bytes) {
  if (bytes == 0) return;
  STATE& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.held -= std::min(state.held, bytes);
}

// Adds nothing to the count: the bytes must have been charged already. A second Hold on the same
// block adds to the first.
void LOADBUDGET::Hold(const void* block, uint64_t bytes) {
  if (!block || bytes == 0) return;
  STATE& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (state.budget != 0) state.blocks[block] += bytes;
}

namespace {

// What a block held, no longer held by it (0 for a block that held
// nothing); the caller holds the state's lock.
uint64_t TakeHold(STATE& state, const void* block) {
  const auto found = state.blocks.find(block);
  if (found == state.blocks.end()) return 0;
  const uint64_t bytes = found->second;
  state.blocks.erase(found);
  return bytes;
}

}  // namespace

// Belongs with the freeing of the block: the heap may hand the address out again, and a record
// left behind would pass to the new block.
uint64_t LOADBUDGET::Release(const void* block) {
  if (!block) return 0;
  STATE& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  const uint64_t bytes = TakeHold(state, block);
  state.held -= std::min(state.held, bytes);
  return bytes;
}

uint64_t LOADBUDGET::Transfer(const void* from, const void* to) {
  if (!from || !to || from == to) return 0;
  STATE& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  const uint64_t bytes = TakeHold(state, from);
  if (bytes != 0) state.blocks[to] += bytes;
  return bytes;
}

// Moves at most what the block holds: from 100, asking for 30 leaves 70 behind, and asking for 150
// moves 100.
uint64_t LOADBUDGET::Transfer(const void* from, const void* to, uint64_t bytes) {
  if (!from || !to || from == to || bytes == 0) return 0;
  STATE& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  const auto found = state.blocks.find(from);
  if (found == state.blocks.end()) return 0;
  const uint64_t moved = std::min(found->second, bytes);
  found->second -= moved;
  // Done with the iterator before the insertion below, which may rehash the map and invalidate it.
  if (found->second == 0) state.blocks.erase(found);
  state.blocks[to] += moved;
  return moved;
}

// The record is taken off before realloc, since another thread may be given the old address, and
// hold bytes on it, as soon as it is freed. The held amount does not follow the new size.
void* LOADBUDGET::Reallocate(void* block, size_t bytes) {
  if (!block) return std::realloc(block, bytes);
  uint64_t held = 0;
  {
    STATE& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    held = TakeHold(state, block);
  }
  // The bytes stay counted as held while no block holds them.
  void* moved = std::realloc(block, bytes);
  // When realloc fails the old block still stands, so its hold goes back to it.
  Hold(moved ? moved : block, held);
  return moved;
}

// Lowers a hold and never raises it: a block holding 100 with Keep at 60 takes 40 off the count
// and returns 40.
uint64_t LOADBUDGET::Keep(const void* block, uint64_t bytes) {
  if (!block) return 0;
  STATE& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  const auto found = state.blocks.find(block);
  if (found == state.blocks.end() || found->second <= bytes) return 0;
  const uint64_t past = found->second - bytes;
  if (bytes == 0)
    state.blocks.erase(found);
  else
    found->second = bytes;
  state.held -= std::min(state.held, past);
  return past;
}

uint64_t LOADBUDGET::TextureBytes(uint64_t width, uint64_t height, uint64_t layers, bool floats, bool mipmaps) {
  // Sides come from files' headers: the product saturates rather than wraps.
  const uint64_t texel = floats ? 16 : 4;
  uint64_t level = 0;
  if (__builtin_mul_overflow(width, height, &level) || __builtin_mul_overflow(level, texel, &level)) return UINT64_MAX;
  // The smaller levels add a quarter, a sixteenth and so on, about a third in all: 1024 x 1024 at
  // 4 bytes is 4,194,304, and 5,592,405 with mipmaps.
  const uint64_t withMipmaps = mipmaps ? level + level / 3 : level;
  uint64_t bytes = 0;
  return __builtin_mul_overflow(withMipmaps, layers, &bytes) ? UINT64_MAX : bytes;
}

namespace {
thread_local const LOADBUDGET::TEXTUREBOUND* textureBound = nullptr;
}  // namespace

// The chain stores this object's address, so bounds must end in reverse order on the thread that
// made them.
LOADBUDGET::TEXTUREBOUND::TEXTUREBOUND(bool mipmaps, double scale, uint64_t layers)
    : outer(textureBound), mipmapped(mipmaps), sideScale(scale), layersEach(layers) {
  textureBound = this;
}

LOADBUDGET::TEXTUREBOUND::~TEXTUREBOUND() { textureBound = outer; }

// Made in the caller's place (the copy is elided), so it is the caller's
// object that the thread's chain of bounds points at.
LOADBUDGET::TEXTUREBOUND LOADBUDGET::TEXTUREBOUND::Scaled(double scale) {
  // The new scale replaces the open bound's and is not multiplied by it; the mipmaps and layers
  // carry over.
  if (!textureBound) return TEXTUREBOUND(true, scale);
  return TEXTUREBOUND(textureBound->mipmapped, scale, textureBound->layersEach);
}

// A scale outside 0 to 1, or NaN, fails the comparison and leaves the side as it is.
uint64_t LOADBUDGET::TEXTUREBOUND::TextureSide(uint64_t side, bool floats) const {
  // Float pictures are not scaled by the texture detail.
  const double scale = floats || !(sideScale > 0.0 && sideScale < 1.0) ? 1.0 : sideScale;
  // Rounds down: a side of 1023 at 0.5 becomes 511.
  return scale == 1.0 ? side : uint64_t(double(side) * scale);
}

// Mipmaps count only when both the bound and the picture allow them. One layer of 2048 x 1024 at
// scale 0.5 is 1024 x 512 x 4 = 2,097,152 bytes, or 2,796,202 with mipmaps.
uint64_t LOADBUDGET::TEXTUREBOUND::UploadBytes(uint64_t layers, uint64_t width, uint64_t height, bool floats,
                                                bool mipmapsPossible) const {
  uint64_t all = 0;
  if (__builtin_mul_overflow(layers, layersEach, &all)) return UINT64_MAX;
  return TextureBytes(TextureSide(width, floats), TextureSide(height, floats), all, floats,
                      mipmapped && mipmapsPossible);
}

namespace {
// Relaxed access is enough, as no other data is published along with this number.
std::atomic<uint64_t> largestTextureSide{LOADBUDGET::DEFAULT_TEXTURE_SIDE};
}  // namespace

uint64_t LOADBUDGET::LargestTextureSide() { return largestTextureSide.load(std::memory_order_relaxed); }

void LOADBUDGET::SetLargestTextureSide(uint64_t side) {
  largestTextureSide.store(side ? side : DEFAULT_TEXTURE_SIDE, std::memory_order_relaxed);
}

// Measures against a whole frame's allowance, not what is left of it, so waiting for a later frame
// would not change a refusal.
bool LOADBUDGET::Uploadable(uint64_t layers, uint64_t width, uint64_t height, bool floats, bool mipmapsPossible,
                            const char* what, const char* source) {
  if (Budget() == 0) return true;
  // A side past what GL takes could never be uploaded, however few its
  // bytes (a 16,000,000 x 1 picture is 15 KB of PNG).
  const uint64_t largest = LargestTextureSide();
  // Judged after scaling: an 8192 side under a bound of 0.5 counts as 4096.
  const uint64_t side = std::max(textureBound ? textureBound->TextureSide(width, floats) : width,
                                 textureBound ? textureBound->TextureSide(height, floats) : height);
  if (side > largest) {
    DEBUG::Print(4, source, "%s%s refused before its decode: its texture's side of %llu pixels is past the largest "
                 "texture side of %llu",
                 ReadingPrefix().c_str(), what ? what : "", (unsigned long long)side, (unsigned long long)largest);
    return false;
  }
  // No bound open: the texture the picture makes by default, mipmapped at
  // its own sides.
  const uint64_t bytes = textureBound ? textureBound->UploadBytes(layers, width, height, floats, mipmapsPossible)
                                      : TextureBytes(width, height, layers, floats, mipmapsPossible);
  if (bytes <= FRAME_BYTES) return true;
  const std::string file = ReadingPrefix();
  DEBUG::Print(4, source, "%s%s refused before its decode: its texture of %llu bytes could never be uploaded within "
               "the %llu a frame may decode and upload",
               file.c_str(), what ? what : "", (unsigned long long)bytes, (unsigned long long)FRAME_BYTES);
  return false;
}

// Reserves nothing, so the Charge that follows can still be refused by the budget. A refusal here
// may pass in a later frame.
bool LOADBUDGET::DecodeFitsTheFrame(uint64_t bytes, const char* what, const char* source) {
  STATE& state = State();
  uint64_t taken = 0;
  {
    std::lock_guard<std::mutex> hold(state.lock);
    if (!OverTheFrame(state, bytes)) return true;
    taken = state.frameTaken;
  }
  const std::string file = ReadingPrefix();
  DEBUG::Print(4, source, "%s%s refused before its decode: its %llu bytes would take this frame past the %llu it may "
               "decode and upload (%llu taken)",
               file.c_str(), what ? what : "", (unsigned long long)bytes, (unsigned long long)FRAME_BYTES,
               (unsigned long long)taken);
  return false;
}

uint64_t LOADBUDGET::Charged() {
  STATE& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  return state.budget ? state.held : 0;
}

// Takes the lock, which is not recursive, so it must not be called while the lock is held.
uint64_t LOADBUDGET::Budget() {
  STATE& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  return state.budget;
}

// Gathers charges made before their block exists. A refusal leaves the earlier bytes carried,
// still to be settled through HeldBy.
bool LOADBUDGET::PENDING::Charge(uint64_t more, const char* what, const char* source) {
  if (!LOADBUDGET::Charge(more, what, source)) return false;
  // With no budget open nothing was counted, so nothing is carried.
  if (Budget() != 0) bytes += more;
  return true;
}

// A null block means nothing will hold the bytes, so they leave the count. Clearing them
// afterwards makes a second call do nothing.
void LOADBUDGET::PENDING::HeldBy(const void* block) {
  if (bytes == 0) return;
  if (block) {
    Hold(block, bytes);
  } else {
    GiveBack(bytes);
  }
  bytes = 0;
}

}  // namespace QUORL
