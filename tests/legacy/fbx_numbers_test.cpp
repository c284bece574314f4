// The text FBX reader's number parsers: the forms files write, the limits,
// and a million generated decimals checked against strtod.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "GRPFILE3DFBX.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(FbxNumbers, Decimals) {
  struct Case {
    const char16_t* text;
    double value;
  };
  const Case cases[] = {
      {u"1.5", 1.5},
      {u"-2.25e3", -2250.0},
      {u"+3", 3.0},
      {u" \t7,8", 7.0},
      {u"0.000125", 1.25e-4},
      {u"3.", 3.0},
      {u".5", 0.5},
      {u"2E-2", 0.02},
      {u"-0", -0.0},
      {u"1.5\r", 1.5},
      {u"abc", 0.0},
      {u"", 0.0},
      {u"1e+2", 100.0},
      {u"4e", 4.0},
      {u"12x3", 12.0},
      {u"-75.8,0,0", -75.8},
      // The exponent stops at 308 however many digits it has.
      {u"1e400", 1e308},
      {u"1e-99999999999999999999", 1e-308},
      // Zeros before the significant digits do not cost precision.
      {u"0.000000000000000000000000123456789012345", 1.23456789012345e-25},
  };
  for (const Case& c : cases) {
    const double parsed = GRPFILE3DFBX::ParseDecimal(c.text);
    if (c.value == 0.0)
      EXPECT_EQ(parsed, c.value);
    else
      EXPECT_NEAR(parsed / c.value, 1.0, 1e-14)
          << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(std::signbit(parsed), std::signbit(c.value));
  }
  EXPECT_EQ(GRPFILE3DFBX::ParseDecimal(nullptr), 0.0);
}

TEST(FbxNumbers, Integers) {
  struct Case {
    const char16_t* text;
    int64_t value;
  };
  const Case cases[] = {
      {u"0", 0},
      {u"-123", -123},
      {u"46186158000", 46186158000},
      {u"9223372036854775807", INT64_MAX},
      {u"-9223372036854775808", INT64_MIN},
      {u"12,13", 12},
      {u"7\r", 7},
      // No '+' and no leading blanks: both read as nothing.
      {u"+5", 0},
      {u" 5", 0},
      {u"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GRPFILE3DFBX::ParseInteger(c.text), c.value);
  EXPECT_EQ(GRPFILE3DFBX::ParseInteger(nullptr), 0);
  // Too long for 64 bits: some value, no undefined arithmetic.
  GRPFILE3DFBX::ParseInteger(u"-99999999999999999999999999");
}

// Up to 15 significant digits with exponents within +-30, in the forms
// writers use: plain, fixed with a point anywhere, and scientific.
TEST(FbxNumbers, AMillionDecimalsAgreeWithStrtod) {
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<int> digitCount(1, 15), exponent(-30, 30), form(0, 2);
  std::uniform_int_distribution<int> digit(0, 9);
  double worst = 0.0;
  std::string worstText;
  for (int i = 0; i < 1000000; i++) {
    const int count = digitCount(random);
    std::string digits;
    for (int d = 0; d < count; d++) digits += static_cast<char>('0' + (d == 0 ? 1 + digit(random) % 9 : digit(random)));
    std::string text = random() & 1 ? "-" : "";
    switch (form(random)) {
      case 0: text += digits; break;
      case 1: {
        const size_t point = random() % (digits.size() + 1);
        text += (point == 0 ? "0" : digits.substr(0, point)) + "." + digits.substr(point);
        break;
      }
      default: text += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent(random));
    }
    const double expected = std::strtod(text.c_str(), nullptr);
    const double parsed = GRPFILE3DFBX::ParseDecimal(Wide(text).c_str());
    const double error = std::fabs(parsed - expected) / std::fabs(expected);
    if (error > worst) worst = error, worstText = text;
  }
  EXPECT_LT(worst, 1e-12) << worstText;
}

}  // namespace
