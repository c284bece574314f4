// Date and time text: any text read with the pattern of a code the fuzzer
// chooses, written back, converted between codes, and read as "HH:MM"
// bounds. The clock is fixed so a run repeats exactly.
#include "FUZZ.h"
#include "ZDATETIME.h"

namespace {
int64_t FixedNow() { return int64_t(1709629447) * 1000 + 42; }  // 2024-03-05 09:04:07.042 UTC
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZDATETIME::SetClock(FixedNow);
  FUZZINPUT input(data, size);
  const int code = input.Take<uint16_t>();
  const int other = input.Take<uint16_t>();
  const std::string first = input.TakeText(80);
  const std::string second = input.Rest();

  ZDATETIME date(code);
  date.Parse(first);
  GRPSTRING written;
  date.ToText(written);
  date.AddMonths(input.Take<int16_t>());
  date.ToText(written);

  std::string converted = second;
  ZDATETIME::ConvertFormat(converted, code, other);
  ZDATETIME::SecondsBetween(first.c_str(), second.c_str(), code);
  ZDATETIME::SecondsSince(second.c_str(), other);
  ZDATETIME::IsNowBetween(first.c_str(), second.c_str(), 0);

  std::u16string wide(second.begin(), second.end());
  ZDATETIME(other).SetFromText(wide.c_str());
  return 0;
}
