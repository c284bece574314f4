// stb_image's PNG reader inflates through the engine's inflater, which runs
// several times faster than stb_image's own decoder. The two agree on every
// stream that is decoded whole without touching what they answer
// differently, so such a stream is the engine's to decode and any other goes
// to stb_image's decoder, which then answers as it always did:
// - a bit pattern that stands for no code: stb_image refuses it, the engine's
//   inflater decodes it as symbol 0. Only a code set that leaves no pattern
//   unused (every encoder's) is taken.
// - the end of the input: stb_image refuses a symbol it starts with fewer
//   than 16 bits held once its input is used up, however short the
//   symbol's code. Only data that end at least 16 bits before the input does
//   are taken (in a PNG the 32-bit Adler-32 trailer follows them).
// - symbols 286 and 287, distances 30 and 31, a block without an
//   end-of-block code: the engine's inflater refuses what stb_image may take.
// - output past initialSize: stb_image grows its buffer, counting every step
//   against the allowance; the engine's inflater stops at it.
// Neither decoder checks anything the other does not on the streams taken,
// so they give the same bytes.
#include "image/STBINFLATE.h"

#include <cstdint>

#include "TIFFINFLATE.h"

namespace QUORL {
namespace STB {

namespace {

// Bits that must follow the data for stb_image's decoder to end them as the
// engine's does (see above).
constexpr size_t STB_LOOKAHEAD_BITS = 16;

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
  auto* block = static_cast<uint8_t*>(BoundedMalloc(size_t(initialSize)));
  if (block == nullptr) return nullptr;
  // The inflater writes nothing past its limit, so the block is never moved.
  TiffInflateBuffer output;
  output.data = block;
  output.capacity = size_t(initialSize);
  TiffInflateReport report;
  const int result = InflateTiffData(data, left, output, size_t(initialSize), report);
  const size_t written = output.length;
  output.Release();
  if (result != TIFFINFLATE::OK || report.stopped || !report.completeCodes ||
      left * 8 - report.bitsUsed < STB_LOOKAHEAD_BITS) {
    BoundedFree(block);
    return nullptr;
  }
  if (outLength != nullptr) *outLength = static_cast<int>(written);
  return reinterpret_cast<char*>(block);
}

char* InflateForStbImage(const char* buffer, int length, int initialSize, int* outLength, int parseHeader,
                         const char*& failure) {
  failure = nullptr;
  if (char* inflated = EngineInflate(buffer, length, initialSize, outLength, parseHeader)) return inflated;
  return StbImageInflate(buffer, length, initialSize, outLength, parseHeader, failure);
}

}  // namespace STB
}  // namespace QUORL
