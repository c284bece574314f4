// stb_image's PNG reader inflates through the engine's inflater, which runs
// one and a half to two times as fast as stb_image's own decoder. The two
// agree on every stream that is decoded whole without touching what they
// answer differently, so such a stream is the engine's to decode and any
// other goes to stb_image's decoder, which then answers as it always did:
// - a bit pattern that stands for no code: stb_image refuses it, the engine's
//   inflater decodes it as symbol 0. Only code sets that leave no pattern
//   unused (what zlib writes) are taken; the inflater stops at the header of
//   a block with any other, so such a stream costs stb_image little more
//   than its own decode.
// - the end of the input: stb_image refuses a symbol it starts with fewer
//   than 16 bits held once its input is used up, however short the
//   symbol's code. Only data that end at least 16 bits before the input does
//   are taken (in a PNG the 32-bit Adler-32 trailer follows them).
// - symbols 286 and 287, distances 30 and 31, a block without an
//   end-of-block code: the engine's inflater refuses what stb_image may take.
// - output past initialSize: stb_image doubles its block as often as the
//   output needs, each step counted against the decode's allowance, where the
//   engine's inflater stops at its limit. The engine's side doubles the block
//   as stb_image would and inflates again, so that it ends with the same
//   block after the same steps (an interlaced picture's data pass stb_image's
//   guess, the size of the same picture not interlaced).
// Neither decoder checks anything the other does not on the streams taken,
// so they give the same bytes.
#include "image/STBINFLATE.h"

#include <climits>
#include <cstdint>

#include "TIFFINFLATE.h"

namespace QUORL {
namespace STB {

namespace {

// Bits that must follow the data for stb_image's decoder to end them as the
// engine's does (see above).
constexpr size_t STB_LOOKAHEAD_BITS = 16;

// From this size on, each time stb_image grows its block it doubles it once:
// what it must make room for (a match of at most 258 bytes, a stored block
// of at most 65,535) then fits in twice the block. A smaller block may be
// doubled several times at once, so output past it is left to stb_image.
constexpr size_t STB_SINGLE_DOUBLING = 65535;

// stb_image's checks of a zlib header, which the header must pass to be taken.
bool ZlibHeaderTaken(const uint8_t* data, size_t length) {
  if (length <= 2) return false;
  const unsigned method = data[0], flags = data[1];
  return (method * 256 + flags) % 31 == 0 && (flags & 32) == 0 && (method & 15) == 8;
}

}  // namespace

char* EngineInflate(const char* buffer, int length, int initialSize, int* outLength, int parseHeader) {
  if (buffer == nullptr || length < 0 || initialSize < 0) return nullptr;
  const auto* data = reinterpret_cast<const uint8_t*>(buffer);
  size_t left = size_t(length);
  if (parseHeader) {
    if (!ZlibHeaderTaken(data, left)) return nullptr;
    data += 2;
    left -= 2;
  }
  size_t room = size_t(initialSize);
  void* block = BoundedMalloc(room);
  if (block == nullptr) return nullptr;
  for (;;) {
    // The inflater writes nothing past its limit, so the block is not moved.
    TiffInflateBuffer output;
    output.data = static_cast<uint8_t*>(block);
    output.capacity = room;
    TiffInflateReport report;
    const int result = InflateTiffData(data, left, output, room, report, /*refuseIncompleteCodes=*/true);
    const size_t written = output.length;
    output.Release();
    // When these hold, stb_image would have decoded the same symbols to the
    // same bytes so far; when the limit stopped the inflater, it would now
    // grow its block for the symbol that found no room.
    const bool agreed = result == TIFFINFLATE::OK && left * 8 - report.bitsUsed >= STB_LOOKAHEAD_BITS;
    if (agreed && !report.stopped) {
      if (outLength != nullptr) *outLength = static_cast<int>(written);
      return static_cast<char*>(block);
    }
    void* grown =
        agreed && room >= STB_SINGLE_DOUBLING && room <= UINT_MAX / 2 ? BoundedRealloc(block, room * 2) : nullptr;
    if (grown == nullptr) {
      BoundedFree(block);
      return nullptr;
    }
    block = grown;
    room *= 2;
  }
}

char* InflateForStbImage(const char* buffer, int length, int initialSize, int* outLength, int parseHeader,
                         const char*& failure) {
  failure = nullptr;
  if (char* inflated = EngineInflate(buffer, length, initialSize, outLength, parseHeader)) return inflated;
  return StbImageInflate(buffer, length, initialSize, outLength, parseHeader, failure);
}

}  // namespace STB
}  // namespace QUORL
