// The FBX reader's tokens: single-token conversions that never throw, the
// token scanner of the block grammar and the array readers that run straight
// over a block's raw body.
//
// Sections: conversions; tokens; numbers of arrays; array readers.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "MODELFBX.h"

#include "MODELBUDGET.h"

namespace QUORL::FBX {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Empty tokens (a quoted "" is one NUL) are 0 and need no conversion.
bool IsEmptyToken(const std::string& token) { return token.empty() || token[0] == '\0'; }

// strtoll/strtoull with the standard conversions' errors: false when nothing
// converted or the value is out of range.
template <class T>
bool ConvertInteger(const char* text, T (*convert)(const char*, char**, int), T& value) {
  char* end = nullptr;
  errno = 0;
  value = convert(text, &end, 10);
  return end != text && errno != ERANGE;
}

}  // namespace

// ============================================================ conversions

void CONVERSION::Fail(std::string_view text) {
  if (failed) return;
  failed = true;
  token.assign(text.substr(0, std::min<size_t>(text.find('\0'), 40)));
}

int32_t ToInt(const std::string& token, CONVERSION& status) {
  if (IsEmptyToken(token)) return 0;
  long long value = 0;
  if (!ConvertInteger<long long>(token.c_str(), std::strtoll, value) || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max()) {
    status.Fail(token);
    return 0;
  }
  return int32_t(value);
}

int64_t ToInt64(const std::string& token, CONVERSION& status) {
  if (IsEmptyToken(token)) return 0;
  long long value = 0;
  if (!ConvertInteger<long long>(token.c_str(), std::strtoll, value)) {
    status.Fail(token);
    return 0;
  }
  return value;
}

uint64_t ToUInt64(const std::string& token, CONVERSION& status) {
  if (IsEmptyToken(token)) return 0;
  unsigned long long value = 0;
  if (!ConvertInteger<unsigned long long>(token.c_str(), std::strtoull, value)) {
    status.Fail(token);
    return 0;
  }
  return value;
}

double ToDouble(const std::string& token, CONVERSION& status) {
  if (IsEmptyToken(token)) return 0.0;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(token.c_str(), &end);
  // Too small to represent reads as the tiny value strtod gives; too large fails.
  if (end == token.c_str() || (errno == ERANGE && std::isinf(value))) {
    status.Fail(token);
    return 0.0;
  }
  return value;
}

float ToFloat(const std::string& token, CONVERSION& status) {
  if (IsEmptyToken(token)) return 0.0f;
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(token.c_str(), &end);
  if (end == token.c_str() || (errno == ERANGE && std::isinf(value))) {
    status.Fail(token);
    return 0.0f;
  }
  return value;
}

int32_t Equals(const std::string& token, const char* literal) { return token == literal ? 0 : 1; }

int32_t Contains(const std::string& token, const char* word) {
  const size_t found = token.find(word);
  return found == std::string::npos ? -1 : int32_t(found);
}

int64_t ArrayCount(const std::string& value0, CONVERSION& status) {
  if (value0.empty() || value0[0] != '*') return ToInt64(value0, status);
  std::string count = value0;
  count[0] = '0';
  return ToInt64(count, status);
}

// ============================================================ tokens

size_t ReadToken(std::string& out, const char* position, const char* end) {
  if (position >= end) {
    out.clear();
    return 0;
  }
  if (*position == '"') {
    const char* close = position + 1;
    while (close < end && *close != '"') ++close;
    if (close == position + 1)
      out.assign(1, '\0');  // "" keeps its place among the values
    else
      out.assign(position + 1, close);
    return size_t(close - position);
  }
  const char* stop = position;
  while (stop < end) {
    const char c = *stop;
    if (c == ',' || c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\0') break;
    ++stop;
  }
  out.assign(position, stop);
  return size_t(stop - position);
}

// ============================================================ numbers of arrays

namespace {

constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr long double LongPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                      1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                      1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
constexpr int MaxExponent = 400;  // what a written exponent is clamped to
constexpr int SignificantDigits = 19;

}  // namespace

double ReadDouble(const char*& position, const char* end) {
  const char* p = position;
  // What cannot start a number is skipped ('.' only before a digit).
  while (p < end && *p != '\0' && !IsDigit(*p) && *p != '-' && !(*p == '.' && p + 1 < end && IsDigit(p[1]))) ++p;
  if (p >= end || *p == '\0') {
    position = p;
    return 0.0;
  }
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
    if (p >= end || !(IsDigit(*p) || *p == '-' || (*p == '.' && p + 1 < end && IsDigit(p[1])))) {
      position = p;
      return 0.0;
    }
  }
  // Up to 19 significant digits in an integer, the rest only scales.
  uint64_t mantissa = 0;
  int digits = 0;
  int exponent = 0;
  for (; p < end && IsDigit(*p); ++p) {
    if (digits < SignificantDigits) {
      mantissa = mantissa * 10 + uint64_t(*p - '0');
      if (mantissa) ++digits;
    } else {
      ++exponent;
    }
  }
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(*p); ++p) {
      if (digits < SignificantDigits) {
        mantissa = mantissa * 10 + uint64_t(*p - '0');
        if (mantissa) ++digits;
        --exponent;
      }
    }
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool negativeExponent = false;
    if (q < end && (*q == '-' || *q == '+')) negativeExponent = *q++ == '-';
    if (q < end && IsDigit(*q)) {
      int written = 0;
      for (; q < end && IsDigit(*q); ++q)
        if (written <= MaxExponent) written = written * 10 + (*q - '0');
      written = std::min(written, MaxExponent);
      exponent += negativeExponent ? -written : written;
      p = q;
    }
  }
  position = p;
  double value;
  if (mantissa == 0) {
    value = 0.0;
  } else if (mantissa <= (uint64_t(1) << 53) && exponent >= -22 && exponent <= 22) {
    // Both exact: one correctly rounded operation.
    value = exponent < 0 ? double(mantissa) / ExactPowers[-exponent] : double(mantissa) * ExactPowers[exponent];
  } else if (exponent >= -27 && exponent <= 27) {
    // Mantissas past 2^53 (17 or more digits, as "%.17g" writes them) are
    // exact in long double, and so are these powers of ten.
    const long double power = LongPowers[exponent < 0 ? -exponent : exponent];
    value =
        double(exponent < 0 ? static_cast<long double>(mantissa) / power : static_cast<long double>(mantissa) * power);
  } else {
    value = double(static_cast<long double>(mantissa) * std::pow(10.0L, static_cast<long double>(exponent)));
  }
  return negative ? -value : value;
}

int64_t ReadInt64(const char*& position, const char* end) {
  const char* p = position;
  bool negative = false;
  if (p < end && *p == '-') {
    negative = true;
    ++p;
  }
  uint64_t value = 0;
  for (; p < end && IsDigit(*p); ++p) value = value * 10 + uint64_t(*p - '0');
  if (p < end && *p == ',') ++p;
  position = p;
  return int64_t(negative ? 0 - value : value);
}

namespace {

// A standard integer conversion at the position: white space, a sign,
// digits. Nothing but white space left: false with `ended` set; no number:
// false. Out of [low, high]: false. On success the position is behind the
// digits.
template <class T>
bool ReadStandardInteger(const char*& position, const char* end, T low, T high, T& value, bool& ended) {
  const char* p = position;
  while (p < end && IsSpace(*p)) ++p;
  ended = p >= end || *p == '\0';
  if (ended) return false;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (p >= end || !IsDigit(*p)) return false;
  // Magnitudes are gathered in 64 bits, saturating once past any range.
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; p < end && IsDigit(*p); ++p) {
    const uint64_t digit = uint64_t(*p - '0');
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
      overflow = true;
    else
      magnitude = magnitude * 10 + digit;
  }
  position = p;
  if (overflow) return false;
  if constexpr (std::is_signed_v<T>) {
    const uint64_t limit = negative ? uint64_t(-(low + 1)) + 1 : uint64_t(high);
    if (magnitude > limit) return false;
    value = negative ? T(-int64_t(magnitude - 1) - 1) : T(magnitude);
    if (negative && magnitude == 0) value = 0;
  } else {
    if (magnitude > uint64_t(high)) return false;
    value = negative ? T(0 - magnitude) : T(magnitude);  // as strtoull
    (void)low;
  }
  return true;
}

// Entries the body can hold at most: every value takes a digit and a comma.
// Elements of `size` bytes an array may take: its count, within what its
// body can hold, and none once the model's budget refuses them.
size_t ArraySize(std::string_view body, int64_t count, size_t size) {
  if (count <= 0) return 0;
  const uint64_t bound = uint64_t(body.size()) / 2 + 1;
  const uint64_t elements = std::min<uint64_t>(uint64_t(count), bound);
  return MODELBUDGET::Charge(elements * size, "its FBX arrays", "QUORL::MODELFBX::Parse") ? size_t(elements) : 0;
}

template <class T>
std::vector<T> ReadStandardArray(std::string_view body, int64_t count, CONVERSION& status) {
  std::vector<T> values(ArraySize(body, count, sizeof(T)), T(0));
  if (values.empty() || body.size() <= 3) return values;
  const char* position = body.data() + 3;
  const char* end = body.data() + body.size();
  for (T& value : values) {
    const char* start = position;
    bool ended = false;
    if (!ReadStandardInteger<T>(position, end, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), value,
                                ended)) {
      value = 0;
      if (!ended) {
        // The offending value alone, for the log line.
        while (start < end && IsSpace(*start)) ++start;
        const char* stop = start;
        while (stop < end && *stop != ',' && *stop != '\0' && !IsSpace(*stop)) ++stop;
        status.Fail(std::string_view(start, size_t(stop - start)));
      }
      break;
    }
    if (position < end) ++position;  // the separator
  }
  return values;
}

}  // namespace

// ============================================================ array readers

std::vector<double> ReadDoubleArray(std::string_view body, int64_t count) {
  std::vector<double> values(ArraySize(body, count, sizeof(double)), 0.0);
  if (values.empty() || body.size() <= 3) return values;
  const char* position = body.data() + 3;
  const char* end = body.data() + body.size();
  for (double& value : values) {
    if (position >= end || *position == '\0') break;
    value = ReadDouble(position, end);
    if (position < end) ++position;  // the comma
  }
  return values;
}

std::vector<int32_t> ReadIntArray(std::string_view body, int64_t count, CONVERSION& status) {
  return ReadStandardArray<int32_t>(body, count, status);
}

std::vector<int32_t> ReadInt32Array(std::string_view body, int64_t count, CONVERSION& status) {
  return ReadStandardArray<int32_t>(body, count, status);
}

std::vector<uint64_t> ReadUInt64Array(std::string_view body, int64_t count, CONVERSION& status) {
  return ReadStandardArray<uint64_t>(body, count, status);
}

std::vector<int64_t> ReadInt64Array(std::string_view body, int64_t count) {
  std::vector<int64_t> values(ArraySize(body, count, sizeof(int64_t)), 0);
  if (values.empty() || body.size() <= 3) return values;
  const char* position = body.data() + 3;
  const char* end = body.data() + body.size();
  for (int64_t& value : values) {
    if (position >= end || *position == '\0') break;
    const char* before = position;
    value = ReadInt64(position, end);
    if (position == before) break;  // nothing this reader can take
  }
  return values;
}

}  // namespace QUORL::FBX
