// Scanf-style reading of 16-bit text (ScanUTF16) and GRPSTRING::UnFormat.
//
// Text conversions write 16-bit text ("%s", "%c", "%[...]"; "%hs" and "%hc"
// write 8-bit UTF-8). Numbers are read by narrowing the run of units that can
// belong to a number to ASCII and handing it to the C functions, so syntax and
// rounding are those of C; the scan resumes right after what they consumed.
// The engine's long is 32-bit: "%ld" stores 32 bits; "%lld", "%zd" and "%I64d"
// store 64. "%f" stores a float, "%lf" a double, "%Lf" a long double.
#include "GRPSTRING.h"
#include "UTF8.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Length modifiers fold into these few sizes, and each Scan method reads them its own way: LONG
// means a 32-bit store for an integer but a double for a floating conversion.
enum class SIZE { DEFAULT, CHAR, SHORT, LONG, LONGLONG, LONGDOUBLE };

// The largest size_t, so loops that compare a count with the width need no separate case for "no
// width given".
constexpr size_t NO_WIDTH = static_cast<size_t>(-1);

struct SPEC {
  bool suppress = false;
  size_t width = NO_WIDTH;
  SIZE size = SIZE::DEFAULT;
  // Set by "h" and "hh" and, for "%S" and "%C", decided again in Run; StoreText then writes UTF-8
  // bytes instead of 16-bit units.
  bool narrowText = false;
};

// Takes every ASCII letter, not just hex digits, so that "0x1F", "1e5", "inf" and "nan" reach the
// C functions whole. It may take too much: those functions decide where the number really ends.
bool CanBelongToNumber(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'+' || c == u'-' ||
         c == u'.';
}

class SCANNER {
 public:
  SCANNER(const char16_t* text, va_list* args) : text(text), args(args) {}

  int Run(const char16_t* format);

 private:
  const char16_t* text;
  // A pointer, so that each va_arg in the store steps moves the one list on for the next
  // conversion.
  va_list* args;
  size_t pos = 0;
  int assigned = 0;
  // Counts successful conversions, suppressed ones included, while assigned counts stored fields.
  // With "%*d %d" on "5" the second conversion finds no text, and Run returns 0 rather than -1.
  int conversions = 0;

  void SkipSpace() {
    while (iswspace16(text[pos])) ++pos;
  }

  // The narrowed run at pos (at most width units).
  std::string NumberRun(size_t width) const {
    std::string run;
    for (size_t i = 0; i < width && CanBelongToNumber(text[pos + i]); ++i) run += static_cast<char>(text[pos + i]);
    return run;
  }

  // Contract of the four Scan methods: on false, pos has not moved and no argument was taken. With
  // suppress set they move pos but take no argument and leave assigned alone.
  bool ScanInteger(const SPEC& spec, char16_t conversion);
  bool ScanFloating(const SPEC& spec);
  bool ScanText(const SPEC& spec);
  bool ScanCharacters(const SPEC& spec);
  // Takes f by reference because the set is part of the format; f is left after the closing "]".
  bool ScanSet(const SPEC& spec, const char16_t*& f);
  void StoreCount(const SPEC& spec);
  // Writes the units [from, from + count) as 16-bit or 8-bit text.
  void StoreText(const SPEC& spec, size_t from, size_t count, bool terminate);
};

// Reads the parts in their fixed order: "*", width, size. It leaves f on the conversion letter, or
// on the terminator if the format ends early.
void ParseSpec(const char16_t*& f, SPEC& spec) {
  if (*f == u'*') {
    spec.suppress = true;
    ++f;
  }
  // A written width of 0 differs from none: "%0d" gives an empty run, and the conversion fails.
  if (*f >= u'0' && *f <= u'9') {
    size_t width = 0;
    while (*f >= u'0' && *f <= u'9') width = width * 10 + static_cast<size_t>(*f++ - u'0');
    spec.width = width;
  }
  switch (*f) {
    case u'h':
      ++f;
      spec.narrowText = true;
      spec.size = SIZE::SHORT;
      if (*f == u'h') ++f, spec.size = SIZE::CHAR;
      break;
    case u'l':
      ++f;
      spec.size = SIZE::LONG;
      if (*f == u'l') ++f, spec.size = SIZE::LONGLONG;
      break;
    case u'w': ++f, spec.size = SIZE::LONG; break;
    case u'q':
    case u'j':
    case u'z':
    case u't': ++f, spec.size = SIZE::LONGLONG; break;
    case u'L': ++f, spec.size = SIZE::LONGDOUBLE; break;
    case u'I':
      // The tests run left to right and stop at the first mismatch, so a format ending after "I"
      // is not read past its terminator. A bare "I" means 64 bits, and "I32" keeps the default
      // size.
      if (f[1] == u'6' && f[2] == u'4')
        f += 3, spec.size = SIZE::LONGLONG;
      else if (f[1] == u'3' && f[2] == u'2')
        f += 3;
      else
        f += 1, spec.size = SIZE::LONGLONG;
      break;
    default: break;
  }
}

bool SCANNER::ScanInteger(const SPEC& spec, char16_t conversion) {
  int base = 10;
  if (conversion == u'i')
    base = 0;
  else if (conversion == u'o')
    base = 8;
  else if (conversion == u'x' || conversion == u'X' || conversion == u'p')
    base = 16;
  // The unsigned conversions go through strtoull, which accepts a minus sign and wraps: "-1" read
  // by "%u" stores 4294967295.
  const bool isSigned = conversion == u'd' || conversion == u'i';

  const std::string run = NumberRun(spec.width);
  char* end = nullptr;
  unsigned long long bits;
  if (isSigned)
    bits = static_cast<unsigned long long>(std::strtoll(run.c_str(), &end, base));
  else
    bits = std::strtoull(run.c_str(), &end, base);
  // Nothing was consumed, as with "abc" under "%d".
  if (end == run.c_str()) return false;
  // Moves only past what was consumed: "12abc" under "%d" advances by 2, and the next item starts
  // at "a".
  pos += static_cast<size_t>(end - run.c_str());
  if (spec.suppress) return true;

  if (conversion == u'p')
    *va_arg(*args, void**) = reinterpret_cast<void*>(static_cast<uintptr_t>(bits));
  else if (spec.size == SIZE::CHAR)
    *va_arg(*args, unsigned char*) = static_cast<unsigned char>(bits);
  else if (spec.size == SIZE::SHORT)
    *va_arg(*args, unsigned short*) = static_cast<unsigned short>(bits);
  else if (spec.size == SIZE::LONGLONG)
    *va_arg(*args, unsigned long long*) = bits;
  else
    *va_arg(*args, unsigned*) = static_cast<unsigned>(bits);  // int and the 32-bit long
  ++assigned;
  return true;
}

bool SCANNER::ScanFloating(const SPEC& spec) {
  const std::string run = NumberRun(spec.width);
  char* end = nullptr;
  const long double value = std::strtold(run.c_str(), &end);
  if (end == run.c_str()) return false;
  // Narrower types are parsed again at their own precision so that rounding
  // happens once, as in C.
  const std::string consumed(run.c_str(), static_cast<size_t>(end - run.c_str()));
  // For "1.5kg" the run is all five units but consumed is "1.5", so pos stops on "k".
  pos += consumed.size();
  if (spec.suppress) return true;
  if (spec.size == SIZE::LONGDOUBLE)
    *va_arg(*args, long double*) = value;
  else if (spec.size == SIZE::LONG)
    *va_arg(*args, double*) = std::strtod(consumed.c_str(), nullptr);
  else
    *va_arg(*args, float*) = std::strtof(consumed.c_str(), nullptr);
  ++assigned;
  return true;
}

// The caller's buffer must have room for the text and, when terminate is set, the zero after it;
// "%7s" can write 8 units. The width in the format is the only limit on count.
void SCANNER::StoreText(const SPEC& spec, size_t from, size_t count, bool terminate) {
  if (spec.narrowText) {
    char* out = va_arg(*args, char*);
    std::string bytes;
    for (size_t i = 0; i < count; ++i) AppendUTF8(text[from + i], bytes);
    std::memcpy(out, bytes.data(), bytes.size());
    if (terminate) out[bytes.size()] = '\0';
    return;
  }
  char16_t* out = va_arg(*args, char16_t*);
  std::memcpy(out, text + from, count * sizeof(char16_t));
  if (terminate) out[count] = 0;
}

bool SCANNER::ScanText(const SPEC& spec) {
  const size_t from = pos;
  while (pos - from < spec.width && text[pos] != 0 && !iswspace16(text[pos])) ++pos;
  // Run has already skipped leading space and checked for the end of the text, so this catches a
  // width of 0.
  if (pos == from) return false;
  if (!spec.suppress) {
    StoreText(spec, from, pos - from, true);
    ++assigned;
  }
  return true;
}

bool SCANNER::ScanCharacters(const SPEC& spec) {
  // Without a width one unit is read; "%4c" on "ab" stores the two units there are and succeeds.
  // Spaces count as characters, and no terminator is written.
  const size_t wanted = spec.width == NO_WIDTH ? 1 : spec.width;
  const size_t from = pos;
  while (pos - from < wanted && text[pos] != 0) ++pos;
  if (pos == from) return false;
  if (!spec.suppress) {
    StoreText(spec, from, pos - from, false);
    ++assigned;
  }
  return true;
}

bool SCANNER::ScanSet(const SPEC& spec, const char16_t*& f) {
  // f is on the unit after "[": an optional "^", then the set up to "]" (a
  // "]" first is part of the set), with ranges such as a-z.
  const bool negate = *f == u'^';
  if (negate) ++f;
  // The set is delimited before any text is compared, so f ends up right whatever the text holds.
  // In "[^]a]" the set is "]a", negated.
  const char16_t* setStart = f;
  if (*f == u']') ++f;
  while (*f != 0 && *f != u']') ++f;
  const char16_t* setEnd = f;
  // An unclosed set ends at the format's terminator, which must not be stepped over or Run would
  // read beyond the format.
  if (*f == u']') ++f;

  auto inSet = [setStart, setEnd](char16_t c) {
    for (const char16_t* p = setStart; p < setEnd; ++p) {
      // "a-z" is a range; a "-" first or last is itself.
      if (p + 2 < setEnd && p[1] == u'-' && p[0] <= p[2]) {
        if (c >= p[0] && c <= p[2]) return true;
        // With the loop's own step this passes all three units of the range. A reversed pair such
        // as "z-a" is no range: its three units each match themselves.
        p += 2;
        continue;
      }
      if (*p == c) return true;
    }
    return false;
  };

  const size_t from = pos;
  while (pos - from < spec.width && text[pos] != 0 && inSet(text[pos]) != negate) ++pos;
  if (pos == from) return false;
  if (!spec.suppress) {
    StoreText(spec, from, pos - from, true);
    ++assigned;
  }
  return true;
}

// Stores the 16-bit units consumed so far, skipped space included. It raises neither assigned nor
// conversions, and Run calls it before the end-of-text check, so "%n" works at the end of the
// text.
void SCANNER::StoreCount(const SPEC& spec) {
  if (spec.suppress) return;
  if (spec.size == SIZE::LONGLONG)
    *va_arg(*args, long long*) = static_cast<long long>(pos);
  else
    *va_arg(*args, int*) = static_cast<int>(pos);
}

int SCANNER::Run(const char16_t* format) {
  // Returns the fields assigned, or -1 when the text ran out before the
  // first conversion.
  auto inputFailure = [this]() { return conversions == 0 ? -1 : assigned; };

  for (const char16_t* f = format; *f != 0;) {
    if (iswspace16(*f)) {
      while (iswspace16(*f)) ++f;
      // Any space in the format matches any amount of space in the text, including none.
      SkipSpace();
      continue;
    }
    if (*f != u'%' || f[1] == u'%') {
      const char16_t expected = *f;
      // "%%" is two units in the format but matches one "%" in the text, after optional space.
      f += (expected == u'%') ? 2 : 1;
      if (expected == u'%') SkipSpace();
      if (text[pos] == 0) return inputFailure();
      if (text[pos] != expected) return assigned;
      ++pos;
      continue;
    }
    ++f;
    // Fresh for each conversion, so no width or size carries over to the next.
    SPEC spec;
    ParseSpec(f, spec);
    const char16_t conversion = *f;
    if (conversion == 0) return assigned;
    ++f;

    if (conversion == u'n') {
      StoreCount(spec);
      continue;
    }
    // The character and set conversions see leading space as data; the others skip it.
    if (conversion != u'c' && conversion != u'C' && conversion != u'[') SkipSpace();
    if (text[pos] == 0) return inputFailure();

    bool matched;
    switch (conversion) {
      case u'd':
      case u'i':
      case u'u':
      case u'o':
      case u'x':
      case u'X':
      case u'p': matched = ScanInteger(spec, conversion); break;
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A': matched = ScanFloating(spec); break;
      case u's': matched = ScanText(spec); break;
      case u'S':
        // "%S" writes 8-bit text unless "l" or "w" asks for 16-bit, the opposite default to "%s".
        spec.narrowText = spec.size != SIZE::LONG;
        matched = ScanText(spec);
        break;
      case u'c': matched = ScanCharacters(spec); break;
      case u'C':
        spec.narrowText = spec.size != SIZE::LONG;
        matched = ScanCharacters(spec);
        break;
      case u'[': matched = ScanSet(spec, f); break;
      default: matched = false; break;
    }
    if (!matched) return assigned;
    ++conversions;
  }
  return assigned;
}

}  // namespace

int ScanUTF16(const char16_t* text, const char16_t* format, va_list args) {
  if (format == nullptr) return -1;
  va_list ap;
  // Run needs a pointer to a va_list, and on some platforms a va_list parameter is really a
  // pointer with another type; a local copy has the right type everywhere.
  va_copy(ap, args);
  SCANNER scanner(text != nullptr ? text : u"", &ap);
  const int result = scanner.Run(format);
  va_end(ap);
  return result;
}

int ScanUTF16(const char16_t* text, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  // Picks the va_list overload, since a match through "..." ranks last; otherwise this would call
  // itself.
  const int result = ScanUTF16(text, format, args);
  va_end(args);
  return result;
}

int GRPSTRING::UnFormatV(const char16_t* format, va_list args) {
  return ScanUTF16(text != nullptr ? text : u"", format, args);
}

int GRPSTRING::UnFormat(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = UnFormatV(format, args);
  va_end(args);
  return result;
}
