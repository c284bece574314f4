// GRPSTRING: conversions to and from numbers, truth values and UTF-8.
//
// Sections: UTF-8 in; UTF-8 out; numbers to text; text to numbers; arrays.
#include "GRPSTRING.h"

#include <cstdio>
#include <cstring>
#include <new>

// --- UTF-8 in -----------------------------------------------------------------

namespace {

// Zero-terminated decoding: stray bytes are skipped, the following bytes of a
// sequence are taken whatever they are, a zero byte among them ends the
// decoding, values in the surrogate range or above 0x10FFFF are dropped and
// values above U+FFFF become a surrogate pair. With a null out the units are
// only counted. Returns the number of units.
size_t DecodeZeroTerminated(const uint8_t* bytes, size_t n, char16_t* out) {
  size_t count = 0;
  size_t i = 0;
  while (i < n && bytes[i] != 0) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
      if (out != nullptr) out[count] = lead;
      ++count;
      ++i;
      continue;
    }
    int following;
    uint32_t value;
    if ((lead & 0xE0) == 0xC0)
      following = 1, value = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
      following = 2, value = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
      following = 3, value = lead & 0x07;
    else {
      ++i;
      continue;
    }
    for (int k = 1; k <= following; ++k) {
      if (i + k >= n || bytes[i + k] == 0) return count;
      value = (value << 6) | (bytes[i + k] & 0x3F);
    }
    i += static_cast<size_t>(following) + 1;
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) continue;
    if (value > 0xFFFF) {
      if (out != nullptr) {
        value -= 0x10000;
        out[count] = static_cast<char16_t>(0xD800 + (value >> 10));
        out[count + 1] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
      }
      count += 2;
    } else {
      if (out != nullptr) out[count] = static_cast<char16_t>(value);
      ++count;
    }
  }
  return count;
}

}  // namespace

// The units are counted first, then decoded straight into a buffer that can
// hold them (a fresh one, of the size Reserve would make, when this one is too
// small), so a failed allocation keeps the old text and no temporary is made.
bool GRPSTRING::DecodeUTF8(const uint8_t* bytes, size_t n) {
  const size_t count = DecodeZeroTerminated(bytes, n, nullptr);
  if (count + 1 > capacity) {
    const uint64_t units = 2ull * (count + 1);
    if (units > UINT32_MAX) return false;
    char16_t* fresh = new (std::nothrow) char16_t[units];
    if (fresh == nullptr) return false;
    delete[] text;
    text = fresh;
    capacity = static_cast<uint32_t>(units);
  }
  DecodeZeroTerminated(bytes, n, text);
  length = static_cast<int>(count);
  text[length] = 0;
  return true;
}

bool GRPSTRING::ConvertFromUTF8(const uint8_t* bytes, int n) {
  if (bytes == nullptr || n <= 0) return false;
  int count = 0;
  for (int i = 0; i < n; ++i)
    if ((bytes[i] & 0xC0) != 0x80) ++count;
  if (count == 0 || !Reserve(static_cast<uint32_t>(count) + 1)) return false;

  // Lead bytes take their following bytes without testing them; a sequence
  // cut off by the end of the n bytes gives U+FFFD and nothing past n is read.
  int written = 0;
  int i = 0;
  while (i < n && written < count) {
    const uint8_t lead = bytes[i];
    char16_t unit;
    if ((lead & 0xC0) == 0x80) {
      ++i;
      continue;
    }
    if (lead < 0x80)
      unit = lead, i += 1;
    else if ((lead & 0xE0) == 0xC0) {
      if (i + 1 < n)
        unit = static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
      else
        unit = 0xFFFD;
      i += 2;
    } else if ((lead & 0xF0) == 0xE0) {
      if (i + 2 < n)
        unit = static_cast<char16_t>(((lead & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F));
      else
        unit = 0xFFFD;
      i += 3;
    } else if ((lead & 0xF8) == 0xF0)
      unit = u'?', i += 1;  // its continuation bytes are skipped above
    else
      unit = 0xFFFD, i += 1;  // 0xF8-0xFF: a place was counted for it
    text[written++] = unit;
  }
  text[written] = 0;
  length = written;
  return true;
}

bool GRPSTRING::ConvertFromUTF8(const char* bytes, int n) {
  return ConvertFromUTF8(reinterpret_cast<const uint8_t*>(bytes), n);
}

// --- UTF-8 out ----------------------------------------------------------------

namespace {

// Every unit by itself: a surrogate is three bytes, pairs are not joined.
char* EncodeUnit(char16_t unit, char* out) {
  if (unit < 0x80)
    *out++ = static_cast<char>(unit);
  else if (unit < 0x800) {
    *out++ = static_cast<char>(0xC0 | (unit >> 6));
    *out++ = static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (unit >> 12));
    *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (unit & 0x3F));
  }
  return out;
}

}  // namespace

std::string GRPSTRING::ConvertToStdString() const {
  // Sized exactly first, so the bytes are written once.
  size_t bytes = 0;
  for (int i = 0; i < length; ++i) bytes += text[i] < 0x80 ? 1 : text[i] < 0x800 ? 2 : 3;
  std::string result(bytes, '\0');
  char* out = result.data();
  for (int i = 0; i < length; ++i) out = EncodeUnit(text[i], out);
  return result;
}

bool GRPSTRING::ConvertToUTF8(char* buffer, int& count) const {
  count = 0;
  if (buffer == nullptr) return false;
  char* out = buffer;
  for (int i = 0; i < length && text[i] != 0; ++i) out = EncodeUnit(text[i], out);
  *out = '\0';
  count = static_cast<int>(out - buffer);
  return true;
}

bool GRPSTRING::ConvertToUTF8(uint8_t* buffer, int& count) const {
  return ConvertToUTF8(reinterpret_cast<char*>(buffer), count);
}

// --- numbers to text --------------------------------------------------------------

// Writes into the existing buffer, cutting what does not fit. A string without
// a buffer first gets the default one, so nothing is written through null.
bool GRPSTRING::WriteNumber(const char* ascii, int count) {
  if (text == nullptr && !Reserve(25)) return false;
  if (count < 0) count = 0;
  const int room = static_cast<int>(capacity) - 1;
  const int kept = count < room ? count : room;
  for (int i = 0; i < kept; ++i) text[i] = static_cast<unsigned char>(ascii[i]);
  text[kept] = 0;
  length = kept;
  return kept > 0;
}

namespace {

// snprintf into a small ASCII buffer; the count of characters it holds.
template <class T>
int PrintNumber(char (&ascii)[64], const char* format, T value) {
  const int count = std::snprintf(ascii, sizeof(ascii), format, value);
  return count < static_cast<int>(sizeof(ascii)) ? count : static_cast<int>(sizeof(ascii)) - 1;
}

}  // namespace

bool GRPSTRING::ConvertFromInt(int value) {
  char ascii[64];
  return WriteNumber(ascii, PrintNumber(ascii, "%d", value));
}

bool GRPSTRING::ConvertFromDWord(uint32_t value) {
  char ascii[64];
  return WriteNumber(ascii, PrintNumber(ascii, "%u", value));
}

bool GRPSTRING::ConvertFromLong(int32_t value) {
  char ascii[64];
  return WriteNumber(ascii, PrintNumber(ascii, "%d", value));
}

bool GRPSTRING::ConvertFromDoubleWord(uint32_t value) {
  char ascii[64];
  return WriteNumber(ascii, PrintNumber(ascii, "%u", value));
}

bool GRPSTRING::ConvertFromLongLong(int64_t value) {
  char ascii[64];
  return WriteNumber(ascii, PrintNumber(ascii, "%lld", static_cast<long long>(value)));
}

bool GRPSTRING::ConvertFromULongLong(uint64_t value) {
  char ascii[64];
  return WriteNumber(ascii, PrintNumber(ascii, "%llu", static_cast<unsigned long long>(value)));
}

bool GRPSTRING::ConvertFromFloat(float value) {
  char ascii[64];
  return WriteNumber(ascii, PrintNumber(ascii, "%g", static_cast<double>(value)));
}

// "%Lg" of the value as a long double: the same text "%g" gives the double.
bool GRPSTRING::ConvertFromDouble(double value) {
  char ascii[64];
  return WriteNumber(ascii, PrintNumber(ascii, "%Lg", static_cast<long double>(value)));
}

// --- text to numbers ------------------------------------------------------------

namespace {

const char16_t* OrEmpty(const char16_t* text) { return text != nullptr ? text : u""; }

}  // namespace

int GRPSTRING::ConvertToInt() const { return wcstol16(OrEmpty(text), nullptr, 10); }
uint32_t GRPSTRING::ConvertToDWord() const { return wcstoul16(OrEmpty(text), nullptr, 10); }
int64_t GRPSTRING::ConvertToLongLong() const { return wcstoll16(OrEmpty(text), nullptr, 10); }
uint64_t GRPSTRING::ConvertToULongLong() const { return wcstoull16(OrEmpty(text), nullptr, 10); }
float GRPSTRING::ConvertToFloat() const { return wcstof16(OrEmpty(text), nullptr); }
double GRPSTRING::ConvertToDouble() const { return wcstod16(OrEmpty(text), nullptr); }

bool GRPSTRING::ConvertToBoolean() const {
  if (Compare(u"true") == 0 || Compare(u"yes") == 0 || Compare(u"si") == 0) return true;
  return ConvertToInt() != 0;
}

// --- arrays ---------------------------------------------------------------------

bool GRPSTRING::CreateArray(char16_t*& array, bool swap) const {
  char16_t* copy = new (std::nothrow) char16_t[static_cast<size_t>(length) + 1];
  if (copy == nullptr) return false;
  for (int i = 0; i < length; ++i) copy[i] = swap ? static_cast<char16_t>((text[i] << 8) | (text[i] >> 8)) : text[i];
  copy[length] = 0;
  array = copy;
  return true;
}

bool GRPSTRING::HasNoLetters() const {
  for (int i = 0; i < length && text[i] != 0; ++i)
    if (iswalpha16(text[i])) return false;
  return true;
}
