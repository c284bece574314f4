// The 16-bit scanner with fixed formats on any text: the first byte chooses
// the format, the rest is the text. Every target has room for the widths the
// format allows, so a write past one is the scanner's fault.
#include "FUZZ.h"
#include "GRPSTRING.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZINPUT input(data, size);
  const int which = input.Take<uint8_t>() % 3;
  const std::u16string text = input.RestAsUTF16();

  int number = 0, consumed = 0;
  unsigned hex = 0;
  float real = 0;
  long long big = 0;
  double precise = 0;
  long double longest = 0;
  void* pointer = nullptr;
  char16_t word[32] = {}, set[16] = {}, unit[4] = {};
  char utf8[32 * 4] = {};  // 31 units of at most 4 bytes each, and the end
  switch (which) {
    case 0:
      ScanUTF16(text.c_str(), u"%d %31s %x %f %lld %c%n", &number, word, &hex, &real, &big, unit, &consumed);
      break;
    case 1:
      ScanUTF16(text.c_str(), u"%i%*d %15[a-z0-9_] %31hs %lf %Lf %p", &number, set, utf8, &precise, &longest, &pointer);
      break;
    default: ScanUTF16(text.c_str(), u"%3c %o %31[^,], %a %hhd %zu", unit, &hex, word, &real, &number, &big); break;
  }
  return 0;
}
