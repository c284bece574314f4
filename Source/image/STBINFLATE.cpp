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
// - symbols 286 and 287, a block without an end-of-block code: the engine's
//   inflater refuses what stb_image may take.
// - distances 30 and 31: the engine's inflater refuses them, stb_image's
//   decoder reads them as distance 0 and copies bytes it never wrote. A
//   stream with one is refused here, in the reader's name (see
//   ReachesNoDistance for the streams the inflater stops short in).
// - output past initialSize: stb_image doubles its block as often as the
//   output needs, each step counted against the decode's allowance, where the
//   engine's inflater stops at its limit. The engine's side doubles the block
//   as stb_image would and inflates again, so that it ends with the same
//   block after the same steps (an interlaced picture's data pass stb_image's
//   guess, the size of the same picture not interlaced).
// Neither decoder checks anything the other does not on the streams taken,
// so they give the same bytes.
#include "image/STBINFLATE.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "INFLATE.h"
#include "image/PICTUREREFUSAL.h"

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

const char* const SOURCE = "QUORL::STB";

// Whether the stream, inflated as far as room for the larger of
// initialSize and two of stb_image's steps, meets distance code 30 or 31.
// The stream was left to stb_image because the engine's inflater stopped
// where stb_image goes on (at the header of a block whose code sets leave
// patterns unused, at its output limit, near the end of the input); here it
// decodes on, unused patterns as symbol 0. Until it meets a pattern stb_image
// refuses, the two decode the same symbols, so a distance code it meets
// before one is a code stb_image meets too; after one, stb_image has refused
// the stream already.
bool ReachesNoDistance(const char* buffer, int length, int initialSize, int parseHeader) {
  if (buffer == nullptr || length < 0 || initialSize < 0) return false;
  const auto* data = reinterpret_cast<const uint8_t*>(buffer);
  size_t left = size_t(length);
  if (parseHeader) {
    if (!ZlibHeaderTaken(data, left)) return false;
    data += 2;
    left -= 2;
  }
  // The room is counted against the decode's allowance as stb_image's own
  // blocks are, and given back before stb_image's decoder runs.
  const size_t limit = std::max(size_t(initialSize), 2 * STB_SINGLE_DOUBLING);
  void* room = BoundedMalloc(limit);
  if (room == nullptr) return false;
  InflateBuffer output;
  output.data = static_cast<uint8_t*>(room);
  output.capacity = limit;
  InflateReport report;
  const int result = InflateDeflateData(data, left, output, limit, report, /*refuseIncompleteCodes=*/false);
  BoundedFree(output.Release());
  return result == INFLATE::BAD_DISTANCE_SYMBOL;
}

}  // namespace

char* EngineInflate(const char* buffer, int length, int initialSize, int* outLength, int parseHeader, int* result) {
  int unused = INFLATE::OK;
  int& code = result ? *result : unused;
  code = INFLATE::OK;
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
    InflateBuffer output;
    output.data = static_cast<uint8_t*>(block);
    output.capacity = room;
    InflateReport report;
    code = InflateDeflateData(data, left, output, room, report, /*refuseIncompleteCodes=*/true);
    const size_t written = output.length;
    output.Release();
    // When these hold, stb_image would have decoded the same symbols to the
    // same bytes so far; when the limit stopped the inflater, it would now
    // grow its block for the symbol that found no room.
    const bool agreed = code == INFLATE::OK && left * 8 - report.bitsUsed >= STB_LOOKAHEAD_BITS;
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
  int result = INFLATE::OK;
  if (char* inflated = EngineInflate(buffer, length, initialSize, outLength, parseHeader, &result)) return inflated;
  if (result == INFLATE::BAD_DISTANCE_SYMBOL || ReachesNoDistance(buffer, length, initialSize, parseHeader)) {
    PictureRefused(SOURCE, "PNG picture",
                   "its image data use Deflate distance code 30 or 31, which stands for no distance");
    failure = "bad distance code";
    return nullptr;
  }
  return StbImageInflate(buffer, length, initialSize, outLength, parseHeader, failure);
}

}  // namespace STB
}  // namespace QUORL
