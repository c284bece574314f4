// The 16-bit formatter with a fixed format: the fuzzer chooses the
// arguments (texts, numbers, widths and precisions) and the room. A measure
// (no room) and a write with room to spare must agree, and a cut output is
// the start of the whole one.
#include <cstdlib>
#include <vector>

#include "FUZZ.h"
#include "GRPSTRING.h"

namespace {
const char16_t FORMAT[] = u"%s|%-*.*s|%hs|%d|%lld|%x|%08.3f|%*.*g|%c|%%|%*d|%ls";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZINPUT input(data, size);
  const std::string bytes16 = input.TakeText(200);
  std::u16string wide(bytes16.size() / 2, u'\0');
  std::memcpy(wide.data(), bytes16.data(), wide.size() * 2);
  const std::string narrow = input.TakeText(200);  // zero bytes end it early, as a C text
  const int width = input.Take<int16_t>();
  const int precision = input.Take<int16_t>();
  const int number = input.Take<int32_t>();
  const long long big = input.Take<int64_t>();
  const double real = input.Take<double>();
  const int unit = input.Take<uint16_t>();
  const size_t room = input.Take<uint16_t>() % 600;

  const auto format = [&](char16_t* out, size_t capacity) {
    return FormatUTF16(out, capacity, FORMAT, wide.c_str(), width, precision, wide.c_str(), narrow.c_str(), number, big,
                       static_cast<unsigned>(number), real, width, precision, real, unit, width, number, wide.c_str());
  };
  const int needed = format(nullptr, 0);
  if (needed < 0) std::abort();  // the format is valid: it always formats
  std::vector<char16_t> whole(static_cast<size_t>(needed) + 1, u'x');
  if (format(whole.data(), whole.size()) != needed || whole[static_cast<size_t>(needed)] != u'\0') std::abort();

  std::vector<char16_t> cut(room + 1, u'x');
  format(cut.data(), room);
  if (room > 0) {
    const size_t kept = std::min(room - 1, static_cast<size_t>(needed));
    if (cut[kept] != u'\0' || std::memcmp(cut.data(), whole.data(), kept * 2) != 0) std::abort();
  }
  if (cut[room] != u'x') std::abort();  // nothing written past the room

  GRPSTRING text;
  text.Format(u"%s %d", wide.c_str(), number);
  text.AddFormat(u"%hs", narrow.c_str());
  return 0;
}
