// The number parsers of the text FBX reader's arrays, written for speed: an
// array of a large mesh holds hundreds of thousands of values, and these run
// faster than the C library's general conversions.
#include "GRPFILE3DFBX.h"

namespace {

// Exact powers of ten: every one up to 1e22 is a double without rounding.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr int kMaxExponent = 308;
// Fraction digits are kept while the fraction stays below this: eighteen
// significant digits, more than a double holds.
constexpr uint64_t kFractionLimit = 100000000000000000ull;

template <class C>
inline bool IsDigit(C c) {
  return c >= C('0') && c <= C('9');
}

// Both parsers read 16-bit text and the line store's bytes alike.
template <class C>
double Decimal(const C* text, const C** end) {
  if (text == nullptr) return 0.0;
  const C* p = text;
  while (*p == u' ' || *p == u'\t') ++p;
  double sign = 1.0;
  if (*p == u'-' || *p == u'+') sign = *p++ == u'-' ? -1.0 : 1.0;

  double value = 0.0;
  while (IsDigit(*p)) value = value * 10.0 + static_cast<double>(*p++ - u'0');

  // The fraction digits d1 d2 ... add d1/10 + d2/100 + ...: summed here as
  // one integer over one power of ten, which rounds once instead of per
  // digit. Leading zeros only raise the power, so small values keep their
  // significant digits.
  if (*p == u'.') {
    ++p;
    uint64_t fraction = 0;
    int scale = 0;
    for (; IsDigit(*p); ++p)
      if (fraction < kFractionLimit) fraction = fraction * 10 + static_cast<uint64_t>(*p - u'0'), ++scale;
    if (fraction != 0) {
      double part = static_cast<double>(fraction);
      for (; scale > 22; scale -= 22) part /= kPowersOfTen[22];
      value += part / kPowersOfTen[scale];
    }
  }

  if (*p == u'e' || *p == u'E') {
    ++p;
    bool negative = false;
    if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
    int exponent = 0;
    for (; IsDigit(*p); ++p)
      if (exponent < kMaxExponent) exponent = exponent * 10 + (*p - u'0');
    if (exponent > kMaxExponent) exponent = kMaxExponent;
    // The power in factors of 1e50, then 1e8, then 10.
    double power = 1.0;
    for (; exponent >= 50; exponent -= 50) power *= 1e50;
    for (; exponent >= 8; exponent -= 8) power *= 1e8;
    for (; exponent > 0; --exponent) power *= 10.0;
    value = negative ? value / power : value * power;
  }
  if (end) *end = p;
  return sign * value;
}

template <class C>
int64_t Integer(const C* text, const C** end) {
  if (text == nullptr) return 0;
  const C* p = text;
  const bool negative = *p == u'-';
  if (negative) ++p;
  // Unsigned arithmetic: a number too long for 64 bits wraps instead of
  // overflowing a signed value.
  uint64_t value = 0;
  while (IsDigit(*p)) value = value * 10 + static_cast<uint64_t>(*p++ - u'0');
  if (end) *end = p;
  return static_cast<int64_t>(negative ? 0 - value : value);
}

}  // namespace

double GRPFILE3DFBX::ParseDecimal(const char16_t* text) { return Decimal<char16_t>(text, nullptr); }

int64_t GRPFILE3DFBX::ParseInteger(const char16_t* text) { return Integer<char16_t>(text, nullptr); }

double GRPFILE3DFBX::ParseDecimal(const char* text, const char** end) { return Decimal<char>(text, end); }

int64_t GRPFILE3DFBX::ParseInteger(const char* text, const char** end) { return Integer<char>(text, end); }
