// The bit reader over any bytes: the first bytes choose a list of reads
// (fields of 0 to 32 bits, Exp-Golomb codes, peeks, skips and seeks), the
// rest is the buffer read. Reads past the end must stay inside the buffer.
#include "FUZZ.h"
#include "ZBUFFER.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZINPUT input(data, size);
  const std::string program = input.TakeText(64);
  const std::string bytes = input.Rest();

  ZBUFFER buffer;
  buffer.Add(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  ZBUFFERBITS bits(&buffer);
  uint32_t sink = 0;
  for (const char step : program) {
    const uint32_t n = static_cast<uint8_t>(step) % 40;  // up to 39: more than 32 reads as 32
    switch ((static_cast<uint8_t>(step) >> 6) & 3) {
      case 0: sink += bits.GetBits(n); break;
      case 1: sink += bits.PeekBits(n) + bits.GetUE(); break;
      case 2:
        sink += static_cast<uint32_t>(bits.GetSE());
        bits.SkipBits(n);
        break;
      default:
        bits.Seek(static_cast<uint32_t>(bytes.size()) * n / 32, n);
        sink += bits.GetBit();
        break;
    }
    sink += bits.IsEnd() + bits.GetBytePosition();
  }
  volatile uint32_t keep = sink;
  (void)keep;
  return 0;
}
