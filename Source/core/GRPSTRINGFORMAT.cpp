// Printf-style formatting of 16-bit text (FormatUTF16) and the GRPSTRING
// members built on it (Format, AddFormat, FormatInPlace).
//
// The format is parsed here: text conversions take 16-bit text ("%s", "%ls",
// "%c", "%lc"; "%hs", "%S", "%hc", "%C" take 8-bit text); numeric conversions
// are formatted by snprintf in the C locale and widened, so flags, widths and
// precisions behave exactly as in C. The engine's long is 32-bit, so "l" on
// an integer conversion reads a 32-bit value; "ll", "q", "j", "z", "t", "I64"
// and "I" read 64 bits, "L" on a floating conversion reads a long double.
#include "GRPSTRING.h"
#include "UTF8.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Widths and precisions beyond this are taken as this, so that a corrupt
// format cannot ask for gigabytes.
constexpr int LARGEST_FIELD = 1 << 16;

// Writes at most capacity - 1 units and counts everything it is given.
class WRITER {
 public:
  WRITER(char16_t* out, size_t capacity) : out(out), capacity(out != nullptr ? capacity : 0) {}

  void Put(char16_t unit) {
    if (count + 1 < capacity) out[count] = unit;
    ++count;
  }

  void Repeat(char16_t unit, size_t times) {
    while (times-- > 0) Put(unit);
  }

  void PutUnits(const char16_t* units, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(units[i]);
  }

  void PutAscii(const char* ascii, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(static_cast<unsigned char>(ascii[i]));
  }

  void Terminate() {
    if (capacity > 0) out[count < capacity ? count : capacity - 1] = 0;
  }

  size_t Count() const { return count; }

 private:
  char16_t* out;
  size_t capacity;
  size_t count = 0;
};

enum class SIZE { DEFAULT, CHAR, SHORT, LONG, LONGLONG, LONGDOUBLE };

struct SPEC {
  char flags[8] = {};
  int flagCount = 0;
  bool leftAlign = false;
  int width = -1;
  int precision = -1;
  SIZE size = SIZE::DEFAULT;
  bool narrowText = false;  // "h" on c/s: 8-bit text

  void AddFlag(char flag) {
    if (flag == '-') leftAlign = true;
    if (flagCount < 7 && std::strchr(flags, flag) == nullptr) flags[flagCount++] = flag;
  }
};

int ReadNumber(const char16_t*& f) {
  int value = 0;
  while (*f >= u'0' && *f <= u'9') {
    if (value < LARGEST_FIELD) value = value * 10 + (*f - u'0');
    ++f;
  }
  return value < LARGEST_FIELD ? value : LARGEST_FIELD;
}

// Reads flags, width, precision and size; f is left on the conversion.
void ParseSpec(const char16_t*& f, SPEC& spec, va_list* args) {
  while (*f == u'-' || *f == u'+' || *f == u' ' || *f == u'#' || *f == u'0') spec.AddFlag(static_cast<char>(*f++));

  if (*f == u'*') {
    ++f;
    const int width = va_arg(*args, int);
    if (width < 0) spec.AddFlag('-');
    const long long magnitude = width < 0 ? -static_cast<long long>(width) : width;
    spec.width = static_cast<int>(magnitude < LARGEST_FIELD ? magnitude : LARGEST_FIELD);
  } else if (*f >= u'0' && *f <= u'9')
    spec.width = ReadNumber(f);

  if (*f == u'.') {
    ++f;
    if (*f == u'*') {
      ++f;
      const int precision = va_arg(*args, int);
      spec.precision = precision < 0 ? -1 : (precision < LARGEST_FIELD ? precision : LARGEST_FIELD);
    } else
      spec.precision = ReadNumber(f);
  }

  switch (*f) {
    case u'h':
      ++f;
      spec.narrowText = true;
      spec.size = SIZE::SHORT;
      if (*f == u'h') {
        ++f;
        spec.size = SIZE::CHAR;
      }
      break;
    case u'l':
      ++f;
      spec.size = SIZE::LONG;
      if (*f == u'l') {
        ++f;
        spec.size = SIZE::LONGLONG;
      }
      break;
    case u'w':
      ++f;
      spec.size = SIZE::LONG;
      break;
    case u'q':
    case u'j':
    case u'z':
    case u't':
      ++f;
      spec.size = SIZE::LONGLONG;
      break;
    case u'L':
      ++f;
      spec.size = SIZE::LONGDOUBLE;
      break;
    case u'I':
      if (f[1] == u'6' && f[2] == u'4')
        f += 3, spec.size = SIZE::LONGLONG;
      else if (f[1] == u'3' && f[2] == u'2')
        f += 3, spec.size = SIZE::DEFAULT;
      else
        f += 1, spec.size = SIZE::LONGLONG;
      break;
    default: break;
  }
}

// Appends the decimal digits of a non-negative number.
char* PutDecimal(char* out, int value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

// "%" + flags + width + precision + size + conversion, for snprintf.
void BuildNarrowFormat(const SPEC& spec, const char* size, char conversion, char (&format)[48]) {
  char* out = format;
  *out++ = '%';
  for (int i = 0; i < spec.flagCount; ++i) *out++ = spec.flags[i];
  if (spec.width >= 0) out = PutDecimal(out, spec.width);
  if (spec.precision >= 0) {
    *out++ = '.';
    out = PutDecimal(out, spec.precision);
  }
  while (*size != 0) *out++ = *size++;
  *out++ = conversion;
  *out = '\0';
}

template <class T>
bool PrintNarrow(WRITER& writer, const char* format, T value) {
  char small[128];
  const int n = std::snprintf(small, sizeof(small), format, value);
  if (n < 0) return false;
  if (static_cast<size_t>(n) < sizeof(small)) {
    writer.PutAscii(small, static_cast<size_t>(n));
    return true;
  }
  std::string large(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(large.data(), large.size(), format, value);
  writer.PutAscii(large.data(), static_cast<size_t>(n));
  return true;
}

// Plain decimal "%d"/"%u" (no flags, width or precision), the common case in
// log lines, written without a trip through snprintf.
void PutPlainDecimal(WRITER& writer, bool negative, unsigned long long magnitude) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (negative) writer.Put(u'-');
  while (n > 0) writer.Put(static_cast<char16_t>(digits[--n]));
}

bool FormatInteger(WRITER& writer, const SPEC& spec, char conversion, va_list* args) {
  char format[48];
  const bool isSigned = conversion == 'd' || conversion == 'i';
  const bool plainDecimal = (isSigned || conversion == 'u') && spec.flagCount == 0 && spec.width < 0 &&
                            spec.precision < 0 &&
                            (spec.size == SIZE::DEFAULT || spec.size == SIZE::LONG || spec.size == SIZE::LONGLONG);
  if (plainDecimal) {
    if (spec.size == SIZE::LONGLONG) {
      if (isSigned) {
        const long long value = va_arg(*args, long long);
        const auto bits = static_cast<unsigned long long>(value);
        PutPlainDecimal(writer, value < 0, value < 0 ? 0ull - bits : bits);
      } else
        PutPlainDecimal(writer, false, va_arg(*args, unsigned long long));
    } else if (isSigned) {
      const int value = va_arg(*args, int);
      const auto bits = static_cast<unsigned long long>(static_cast<long long>(value));
      PutPlainDecimal(writer, value < 0, value < 0 ? 0ull - bits : bits);
    } else
      PutPlainDecimal(writer, false, va_arg(*args, unsigned));
    return true;
  }
  if (spec.size == SIZE::LONGLONG) {
    BuildNarrowFormat(spec, "ll", conversion, format);
    if (isSigned) return PrintNarrow(writer, format, va_arg(*args, long long));
    return PrintNarrow(writer, format, va_arg(*args, unsigned long long));
  }
  // char, short, int and the 32-bit long all arrive as int.
  const char* size = spec.size == SIZE::CHAR ? "hh" : spec.size == SIZE::SHORT ? "h" : "";
  BuildNarrowFormat(spec, size, conversion, format);
  if (isSigned) return PrintNarrow(writer, format, va_arg(*args, int));
  return PrintNarrow(writer, format, va_arg(*args, unsigned));
}

bool FormatFloating(WRITER& writer, const SPEC& spec, char conversion, va_list* args) {
  char format[48];
  if (spec.size == SIZE::LONGDOUBLE) {
    BuildNarrowFormat(spec, "L", conversion, format);
    return PrintNarrow(writer, format, va_arg(*args, long double));
  }
  BuildNarrowFormat(spec, "", conversion, format);
  return PrintNarrow(writer, format, va_arg(*args, double));
}

// Text padded with blanks to the width; the precision caps the units taken.
void PutPadded(WRITER& writer, const SPEC& spec, const char16_t* units, size_t count) {
  if (spec.precision >= 0 && count > static_cast<size_t>(spec.precision)) count = static_cast<size_t>(spec.precision);
  const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
  const size_t padding = width > count ? width - count : 0;
  if (!spec.leftAlign) writer.Repeat(u' ', padding);
  writer.PutUnits(units, count);
  if (spec.leftAlign) writer.Repeat(u' ', padding);
}

void FormatText(WRITER& writer, const SPEC& spec, bool narrow, va_list* args) {
  if (narrow) {
    const char* text = va_arg(*args, const char*);
    const std::u16string wide = text != nullptr ? UTF8ToUTF16(text, std::strlen(text)) : std::u16string(u"(null)");
    PutPadded(writer, spec, wide.data(), wide.size());
    return;
  }
  const char16_t* text = va_arg(*args, const char16_t*);
  if (text == nullptr) text = u"(null)";
  size_t count = 0;
  // With a precision, the text need not be terminated past it.
  while ((spec.precision < 0 || count < static_cast<size_t>(spec.precision)) && text[count] != 0) ++count;
  PutPadded(writer, spec, text, count);
}

void FormatCharacter(WRITER& writer, SPEC spec, bool narrow, va_list* args) {
  const int value = va_arg(*args, int);
  const char16_t unit =
      narrow ? static_cast<char16_t>(static_cast<unsigned char>(value)) : static_cast<char16_t>(value);
  spec.precision = -1;
  PutPadded(writer, spec, &unit, 1);
}

}  // namespace

int FormatUTF16(char16_t* out, size_t capacity, const char16_t* format, va_list args) {
  WRITER writer(out, capacity);
  if (format == nullptr) {
    writer.Terminate();
    return -1;
  }
  va_list ap;
  va_copy(ap, args);
  bool ok = true;
  const char16_t* f = format;
  while (ok && *f != 0) {
    if (*f != u'%') {
      writer.Put(*f++);
      continue;
    }
    ++f;
    SPEC spec;
    ParseSpec(f, spec, &ap);
    const char16_t conversion = *f;
    if (conversion == 0) {
      ok = false;
      break;
    }
    ++f;
    switch (conversion) {
      case u'd':
      case u'i':
      case u'u':
      case u'o':
      case u'x':
      case u'X': ok = FormatInteger(writer, spec, static_cast<char>(conversion), &ap); break;
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A': ok = FormatFloating(writer, spec, static_cast<char>(conversion), &ap); break;
      case u'p': {
        char narrow[48];
        BuildNarrowFormat(spec, "", 'p', narrow);
        ok = PrintNarrow(writer, narrow, va_arg(ap, void*));
        break;
      }
      case u's': FormatText(writer, spec, spec.narrowText, &ap); break;
      case u'S': FormatText(writer, spec, spec.size != SIZE::LONG, &ap); break;
      case u'c': FormatCharacter(writer, spec, spec.narrowText, &ap); break;
      case u'C': FormatCharacter(writer, spec, spec.size != SIZE::LONG, &ap); break;
      case u'%': writer.Put(u'%'); break;
      default:
        // Unknown conversions and "%n" (which would write through an
        // argument) are refused.
        ok = false;
        break;
    }
  }
  va_end(ap);
  writer.Terminate();
  if (!ok || writer.Count() > static_cast<size_t>(INT_MAX)) return -1;
  return static_cast<int>(writer.Count());
}

int FormatUTF16(char16_t* out, size_t capacity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = FormatUTF16(out, capacity, format, args);
  va_end(args);
  return result;
}

// --- GRPSTRING members ----------------------------------------------------------

namespace {

// The temporary of Format holds 402 units and the formatter may use 401 of
// them, so up to 400 characters are taken whole.
constexpr int FORMAT_TEMPORARY = 402;
constexpr int FORMAT_ALLOWED = 401;
constexpr int FORMAT_LARGEST = FORMAT_ALLOWED - 1;

// Units the buffer holds after formatting: all that was written (a "%c" of 0
// included) up to the room, or up to the terminator after a failure.
int KeptUnits(const char16_t* buffer, int written, int room) {
  if (written < 0) return StringLength(buffer);
  return written < room ? written : room;
}

}  // namespace

bool GRPSTRING::FormatV(const char16_t* format, va_list args) {
  char16_t buffer[FORMAT_TEMPORARY];
  const int written = FormatUTF16(buffer, FORMAT_ALLOWED, format, args);
  Assign(buffer, KeptUnits(buffer, written, FORMAT_LARGEST));
  return written > 0 && written <= FORMAT_LARGEST;
}

bool GRPSTRING::Format(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const bool result = FormatV(format, args);
  va_end(args);
  return result;
}

bool GRPSTRING::AddFormatV(const char16_t* format, va_list args) {
  char16_t buffer[FORMAT_TEMPORARY];
  const int written = FormatUTF16(buffer, FORMAT_ALLOWED, format, args);
  if (written <= 0 || written > FORMAT_LARGEST) return false;
  return Append(buffer, written);
}

bool GRPSTRING::AddFormat(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const bool result = AddFormatV(format, args);
  va_end(args);
  return result;
}

int GRPSTRING::FormatInPlaceV(const char16_t* format, va_list args) {
  if (text == nullptr) {
    // No buffer: room for nothing.
    const int needed = FormatUTF16(nullptr, 0, format, args);
    return needed == 0 ? 0 : -1;
  }
  // Formatted aside first: the arguments may point into this very buffer.
  std::unique_ptr<char16_t[]> aside(new (std::nothrow) char16_t[capacity]);
  if (aside == nullptr) return -1;
  const int written = FormatUTF16(aside.get(), capacity, format, args);
  const int kept = KeptUnits(aside.get(), written, static_cast<int>(capacity) - 1);
  std::memcpy(text, aside.get(), (static_cast<size_t>(kept) + 1) * sizeof(char16_t));
  length = kept;
  return written >= 0 && written == kept ? kept : -1;
}

int GRPSTRING::FormatInPlace(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = FormatInPlaceV(format, args);
  va_end(args);
  return result;
}
