// The number readers of the FBX model reader: one hand-written scanner for
// the long "a:" array lines, bounded by the span it is given.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

#include "GRPMODELFBX.h"

namespace {

constexpr int MAXIMUM_EXPONENT = 400;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a number starts at p: a digit, or "-" or "." before one.
bool StartsNumber(const char* p, const char* end) {
  if (IsDigit(*p)) return true;
  if (*p == '-') return p + 1 < end && (IsDigit(p[1]) || (p[1] == '.' && p + 2 < end && IsDigit(p[2])));
  if (*p == '.') return p + 1 < end && IsDigit(p[1]);
  return false;
}

// Exact powers of ten as doubles; beyond them std::pow.
double PowerOfTen(int exponent) {
  static constexpr double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (exponent >= 0 && exponent <= 22) return table[exponent];
  return std::pow(10.0, exponent);
}

// The next number of [p, end): its sign, up to 19 significant digits and a
// decimal exponent. False when none starts before end.
struct SCANNED {
  bool negative = false;
  uint64_t mantissa = 0;
  int exponent = 0;
  bool fraction = false;  // "." or exponent seen: not an integer
};

bool Scan(const char*& p, const char* end, SCANNED& out) {
  while (p < end && !StartsNumber(p, end)) p++;
  if (p >= end) return false;
  out = SCANNED{};
  if (*p == '-') {
    out.negative = true;
    p++;
  }
  int digits = 0;
  while (p < end && IsDigit(*p)) {
    if (digits < 19) {
      out.mantissa = out.mantissa * 10 + static_cast<uint64_t>(*p - '0');
      if (out.mantissa) digits++;
    } else if (out.exponent < MAXIMUM_EXPONENT) {
      out.exponent++;  // digits past the precision only scale
    }
    p++;
  }
  if (p < end && *p == '.') {
    out.fraction = true;
    p++;
    while (p < end && IsDigit(*p)) {
      // Past 800 places a number is 0 whatever follows; the bound keeps the
      // exponent far from overflowing on endless zeros.
      if (digits < 19 && out.exponent > -2 * MAXIMUM_EXPONENT) {
        out.mantissa = out.mantissa * 10 + static_cast<uint64_t>(*p - '0');
        if (out.mantissa) digits++;
        out.exponent--;
      }
      p++;
    }
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* mark = p + 1;
    bool negativeExponent = false;
    if (mark < end && (*mark == '-' || *mark == '+')) negativeExponent = *mark++ == '-';
    if (mark < end && IsDigit(*mark)) {
      out.fraction = true;
      int value = 0;
      while (mark < end && IsDigit(*mark)) {
        if (value <= MAXIMUM_EXPONENT) value = value * 10 + (*mark - '0');
        mark++;
      }
      if (value > MAXIMUM_EXPONENT) value = MAXIMUM_EXPONENT;
      out.exponent += negativeExponent ? -value : value;
      p = mark;
    }
  }
  return true;
}

double ToValue(const SCANNED& number) {
  // Zero stays zero however large its exponent (0 x infinity is no number).
  if (number.mantissa == 0) return number.negative ? -0.0 : 0.0;
  double value = static_cast<double>(number.mantissa);
  if (number.exponent < 0) {
    int exponent = -number.exponent;
    // Two steps keep 1e-400-like tails from dividing by infinity first.
    if (exponent > 300) {
      value /= PowerOfTen(300);
      exponent -= 300;
    }
    value /= PowerOfTen(exponent);
  } else if (number.exponent > 0) {
    value *= PowerOfTen(number.exponent);
  }
  return number.negative ? -value : value;
}

template <class T>
T ToInteger(const SCANNED& number) {
  if (number.fraction) {
    const double value = ToValue(number);
    if (!(value > static_cast<double>(std::numeric_limits<T>::min()))) return std::numeric_limits<T>::min();
    if (!(value < static_cast<double>(std::numeric_limits<T>::max()))) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
  }
  // Digits past 19 make the exponent positive: far beyond every range.
  if (number.exponent > 0) return number.negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  if (number.negative) {
    if constexpr (std::numeric_limits<T>::is_signed) {
      const uint64_t limit = static_cast<uint64_t>(-(std::numeric_limits<T>::min() + 1)) + 1;
      return number.mantissa >= limit ? std::numeric_limits<T>::min()
                                      : static_cast<T>(-static_cast<int64_t>(number.mantissa));
    } else {
      // The unsigned reading of a negative id keeps its 64-bit pattern.
      return static_cast<T>(0 - number.mantissa);
    }
  }
  if (number.mantissa > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(number.mantissa);
}

template <class T, class READ>
T* ParseArray(const char* body, const char* end, int64_t count, READ read) {
  if (!body || !end || count < 1 || count > end - body) return nullptr;
  T* values = new (std::nothrow) T[static_cast<size_t>(count)]();
  if (!values) return nullptr;
  const char* p = body;
  SCANNED number;
  for (int64_t i = 0; i < count && Scan(p, end, number); i++) values[i] = read(number);
  return values;
}

}  // namespace

namespace FBX {

double ParseDouble(const char* text, const char* end, const char** after) {
  const char* p = text;
  SCANNED number;
  const double value = text && end && Scan(p, end, number) ? ToValue(number) : 0.0;
  if (after) *after = p;
  return value;
}

bool ScanDouble(const char*& cursor, const char* end, double& out) {
  SCANNED number;
  if (!cursor || !end || !Scan(cursor, end, number)) return false;
  out = ToValue(number);
  return true;
}

double* ParseDoubleArray(const char* body, const char* end, int64_t count) {
  return ParseArray<double>(body, end, count, ToValue);
}

int32_t* ParseIntArray(const char* body, const char* end, int64_t count) {
  return ParseArray<int32_t>(body, end, count, ToInteger<int32_t>);
}

int64_t* ParseInt64Array(const char* body, const char* end, int64_t count) {
  return ParseArray<int64_t>(body, end, count, ToInteger<int64_t>);
}

uint64_t* ParseUInt64Array(const char* body, const char* end, int64_t count) {
  return ParseArray<uint64_t>(body, end, count, ToInteger<uint64_t>);
}

double ToDouble(const std::string& text) {
  const char* p = text.data();
  const char* end = p + text.size();
  SCANNED number;
  return Scan(p, end, number) ? ToValue(number) : 0.0;
}

int64_t ToInt64(const std::string& text) {
  const char* p = text.data();
  SCANNED number;
  return Scan(p, p + text.size(), number) ? ToInteger<int64_t>(number) : 0;
}

uint64_t ToUInt64(const std::string& text) {
  const char* p = text.data();
  SCANNED number;
  return Scan(p, p + text.size(), number) ? ToInteger<uint64_t>(number) : 0;
}

}  // namespace FBX
