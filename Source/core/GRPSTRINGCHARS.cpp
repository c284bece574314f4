// 16-bit character routines: classification, classic-locale case mapping,
// number parsing and the free text helpers of GRPSTRING.h.
//
// wchar_t is 32-bit here, so the C library's wide routines cannot read our
// 16-bit text. Numbers are parsed by narrowing the part of the text that can
// belong to a number to ASCII and handing it to the C functions (always in
// the C locale), which keeps their exact syntax and rounding.
#include "GRPSTRING.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <type_traits>

// --- classification and case ------------------------------------------------

char16_t towupper16(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

char16_t towlower16(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool iswspace16(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }

bool iswdigit16(char16_t c) { return c >= u'0' && c <= u'9'; }

bool iswalpha16(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  if (c < 0xAA) return false;
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c >= 0xC0 && c <= 0x24F)  // Latin-1 letters and Latin Extended
    return c != 0xD7 && c != 0xF7;
  if (c >= 0x386 && c <= 0x3FF)  // Greek
    return c != 0x387 && c != 0x3F6;
  if (c >= 0x400 && c <= 0x52F)  // Cyrillic
    return c < 0x482 || c > 0x489;
  return (c >= 0x3041 && c <= 0x30FF && c != 0x30FB) ||  // kana
         (c >= 0x4E00 && c <= 0x9FFF) ||                 // CJK ideographs
         (c >= 0xAC00 && c <= 0xD7A3);                   // Hangul syllables
}

// --- number parsing -----------------------------------------------------------

namespace {

bool CanBelongToNumber(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'+' || c == u'-' ||
         c == u'.';
}

// Skips leading white space, narrows the run of units that can belong to a
// number and calls parse(ascii, &asciiEnd). end receives the unit after the
// number, or the text itself when nothing was read (as the C functions do).
// A base the C functions do not know reads nothing: 0, with end at the
// start (the C functions would leave end unset, and the pointer arithmetic
// below would turn that into a wild pointer).
template <class RESULT, class PARSE>
RESULT ParseNarrowed(const char16_t* text, char16_t** end, int base, PARSE parse) {
  static const char16_t empty[] = u"";
  const char16_t* start = text != nullptr ? text : empty;
  if (base != 0 && (base < 2 || base > 36)) {
    if (end != nullptr) *end = const_cast<char16_t*>(start);
    errno = EINVAL;
    return RESULT(0);
  }
  const char16_t* p = start;
  while (iswspace16(*p)) ++p;
  size_t count = 0;
  while (CanBelongToNumber(p[count])) ++count;

  char small[128];
  std::string large;
  char* ascii = small;
  if (count >= sizeof(small)) {
    large.resize(count);
    ascii = large.data();
  }
  for (size_t i = 0; i < count; ++i) ascii[i] = static_cast<char>(p[i]);
  ascii[count] = '\0';

  char* asciiEnd = ascii;
  const RESULT value = parse(ascii, &asciiEnd);
  if (end != nullptr) *end = const_cast<char16_t*>(asciiEnd == ascii ? start : p + (asciiEnd - ascii));
  return value;
}

}  // namespace

int32_t wcstol16(const char16_t* text, char16_t** end, int base) {
  return ParseNarrowed<int32_t>(text, end, base, [base](const char* ascii, char** asciiEnd) {
    errno = 0;
    const long long value = std::strtoll(ascii, asciiEnd, base);
    if (value > INT32_MAX) {
      errno = ERANGE;
      return INT32_MAX;
    }
    if (value < INT32_MIN) {
      errno = ERANGE;
      return INT32_MIN;
    }
    return static_cast<int32_t>(value);
  });
}

uint32_t wcstoul16(const char16_t* text, char16_t** end, int base) {
  return ParseNarrowed<uint32_t>(text, end, base, [base](const char* ascii, char** asciiEnd) -> uint32_t {
    // The magnitude is read without its sign so that a 32-bit range check
    // is possible; a negative text is then negated modulo 2^32, as the C
    // function does with a 32-bit unsigned long.
    const bool negative = ascii[0] == '-';
    const char* digits = (ascii[0] == '-' || ascii[0] == '+') ? ascii + 1 : ascii;
    if (*digits == '-' || *digits == '+') {
      *asciiEnd = const_cast<char*>(ascii);
      return 0;
    }
    char* digitsEnd = nullptr;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(digits, &digitsEnd, base);
    if (digitsEnd == digits) {
      *asciiEnd = const_cast<char*>(ascii);
      return 0;
    }
    *asciiEnd = digitsEnd;
    if (errno == ERANGE || magnitude > UINT32_MAX) {
      errno = ERANGE;
      return UINT32_MAX;
    }
    const auto value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
  });
}

int64_t wcstoll16(const char16_t* text, char16_t** end, int base) {
  return ParseNarrowed<int64_t>(text, end, base, [base](const char* ascii, char** asciiEnd) {
    return static_cast<int64_t>(std::strtoll(ascii, asciiEnd, base));
  });
}

uint64_t wcstoull16(const char16_t* text, char16_t** end, int base) {
  return ParseNarrowed<uint64_t>(text, end, base, [base](const char* ascii, char** asciiEnd) {
    return static_cast<uint64_t>(std::strtoull(ascii, asciiEnd, base));
  });
}

float wcstof16(const char16_t* text, char16_t** end) {
  return ParseNarrowed<float>(text, end, 10,
                              [](const char* ascii, char** asciiEnd) { return std::strtof(ascii, asciiEnd); });
}

double wcstod16(const char16_t* text, char16_t** end) {
  return ParseNarrowed<double>(text, end, 10,
                               [](const char* ascii, char** asciiEnd) { return std::strtod(ascii, asciiEnd); });
}

// --- free text helpers ------------------------------------------------------

int StringLength(const char16_t* text) {
  if (text == nullptr) return 0;
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

namespace {

template <class UNIT>
int CompareZeroTerminated(const UNIT* a, const UNIT* b) {
  using UNSIGNED = std::make_unsigned_t<UNIT>;
  static const UNIT empty[1] = {0};
  if (a == nullptr) a = empty;
  if (b == nullptr) b = empty;
  size_t lengthA = 0;
  size_t lengthB = 0;
  while (a[lengthA] != 0) ++lengthA;
  while (b[lengthB] != 0) ++lengthB;
  if (lengthA != lengthB) return lengthA > lengthB ? 1 : -1;
  for (size_t i = lengthA; i-- > 0;)
    if (a[i] != b[i]) return static_cast<UNSIGNED>(a[i]) > static_cast<UNSIGNED>(b[i]) ? 1 : -1;
  return 0;
}

}  // namespace

int CompareStrings(const char16_t* a, const char16_t* b) { return CompareZeroTerminated(a, b); }

int CompareStrings(const char* a, const char* b) { return CompareZeroTerminated(a, b); }

bool IsLatinLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0xFF);
}

namespace {

// The accented Spanish pairs: small letter, capital.
const char16_t SPANISH_PAIRS[][2] = {
    {0xE1, 0xC1}, {0xE9, 0xC9}, {0xED, 0xCD}, {0xF1, 0xD1}, {0xF3, 0xD3}, {0xFA, 0xDA}, {0xFC, 0xDC},
};

}  // namespace

char16_t SpanishToUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  for (const auto& pair : SPANISH_PAIRS)
    if (c == pair[0]) return pair[1];
  return c;
}

char16_t SpanishToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  for (const auto& pair : SPANISH_PAIRS)
    if (c == pair[1]) return pair[0];
  return c;
}
