#include <new>

#include "TIFFCODECS.h"

namespace {

// Walks the packets of the piece. Literal packets give n + 1 bytes, repeat
// packets 1 - n copies of one byte, -128 nothing. A packet cut by the byte
// count keeps the bytes that are present (a repeat packet without its byte
// gives nothing). With out null the walk only counts.
size_t Unpack(const uint8_t* input, size_t count, uint8_t* out) {
  size_t produced = 0;
  size_t at = 0;
  while (at < count) {
    const int header = static_cast<int8_t>(input[at++]);
    if (header >= 0) {
      size_t literal = static_cast<size_t>(header) + 1;
      if (literal > count - at) literal = count - at;
      if (out) {
        for (size_t i = 0; i < literal; i++) out[produced + i] = input[at + i];
      }
      produced += literal;
      at += literal;
    } else if (header != -128) {
      if (at >= count) break;
      const size_t copies = static_cast<size_t>(1 - header);
      if (out) {
        for (size_t i = 0; i < copies; i++) out[produced + i] = input[at];
      }
      produced += copies;
      at++;
    }
  }
  return produced;
}

}  // namespace

bool DecodeTiffPackBits(const uint8_t* input, size_t count, std::vector<uint8_t>& output, size_t maximum) {
  output.clear();
  if (!input) count = 0;
  const size_t size = Unpack(input, count, nullptr);
  if (size > maximum) return false;
  try {
    output.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  Unpack(input, count, output.data());
  return true;
}
