// The FBX reader's tokens, conversions and array readers, hostile counts
// and numbers included.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "MODELFBX.h"

namespace FBX = QUORL::FBX;

namespace {

// An array block's body as the grammar leaves it: "a: " + values + NUL.
std::string Body(const std::string& values) { return "a: " + values + std::string(1, '\0'); }

// The tolerance is relative: an expected 1e30 allows an error of 1e18, while an expected 0 allows
// none. A NaN fails too, since its comparison is false.
void ExpectClose(double expected, double actual, const std::string& text) {
  EXPECT_LE(std::fabs(actual - expected), std::fabs(expected) * 1e-12) << text;
}

// The count covers what was read up to the delimiter and leaves the delimiter to the caller. A
// quoted token counts its opening quote but not the closing one, so Model::Cube with 11 characters
// consumes 12. For ",x" the count is 0, so a caller that does not step over the comma itself would
// stand still.
TEST(FbxTokens, TokensEndAtDelimitersAndQuotedOnesAtTheirQuote) {
  const struct {
    std::string input;
    std::string token;
    size_t consumed;
  } cases[] = {
      {"Model: 1", "Model:", 6},
      {"12,34", "12", 2},
      {"a\tb", "a", 1},
      {"a\rb", "a", 1},
      {std::string("ab\0c", 4), "ab", 2},
      {",x", "", 0},
      {"\"Model::Cube\", \"Mesh\"", "Model::Cube", 12},
      {"\"\", x", std::string(1, '\0'), 1},  // "" keeps its place
      {"\"open to the end", "open to the end", 16},
  };
  for (const auto& c : cases) {
    // The old content shows that the token is replaced even when nothing is read.
    std::string token = "stale";
    EXPECT_EQ(FBX::ReadToken(token, c.input.data(), c.input.data() + c.input.size()), c.consumed) << c.input;
    EXPECT_EQ(token, c.token) << c.input;
  }
  std::string token = "stale";
  const char* nothing = "x";
  // With begin equal to end the character behind the pointer must not be read, and the token is
  // still cleared.
  EXPECT_EQ(FBX::ReadToken(token, nothing, nothing), 0u);
  EXPECT_TRUE(token.empty());
}

// The good conversions share one status, so the single check after them covers the whole group.
// Leading blanks and trailing letters are tolerated, and an empty token is 0 without an error.
TEST(FbxTokens, ConversionsNeverThrowAndReportTheFirstBadToken) {
  FBX::CONVERSION status;
  EXPECT_EQ(FBX::ToInt(" -42x", status), -42);
  EXPECT_EQ(FBX::ToInt("", status), 0);
  EXPECT_EQ(FBX::ToInt(std::string(1, '\0'), status), 0);  // a quoted "" is empty
  EXPECT_EQ(FBX::ToInt64("-9000000000", status), -9000000000LL);
  EXPECT_EQ(FBX::ToUInt64("18446744073709551615", status), 18446744073709551615ULL);
  EXPECT_DOUBLE_EQ(FBX::ToDouble("2.54", status), 2.54);
  EXPECT_FLOAT_EQ(FBX::ToFloat("0.5", status), 0.5f);
  EXPECT_EQ(FBX::ToDouble("1e-400", status), 0.0);  // too small reads as 0
  EXPECT_EQ(FBX::ArrayCount("*24", status), 24);
  EXPECT_FALSE(status.failed);

  // The limits are missed by one where possible: 2147483648 is one more than an int32_t holds.
  // 1e39 fits a double but not a float, whose largest value is about 3.4e38. Numbers that are too
  // large fail, although too small ones pass as 0.
  const struct {
    const char* token;
    int which;  // 0 int, 1 int64, 2 uint64, 3 double, 4 float
  } bad[] = {{"abc", 0}, {"2147483648", 0}, {"-2147483649", 0}, {"99999999999999999999", 1},
             {"-", 1},   {"x1", 2},         {"1e999", 3},       {"1e39", 4},
             {",", 3}};
  for (const auto& b : bad) {
    // A fresh status per row is needed because a failed one holds on to its first token.
    FBX::CONVERSION failed;
    const std::string token = b.token;
    switch (b.which) {
      case 0: EXPECT_EQ(FBX::ToInt(token, failed), 0); break;
      case 1: EXPECT_EQ(FBX::ToInt64(token, failed), 0); break;
      case 2: EXPECT_EQ(FBX::ToUInt64(token, failed), 0u); break;
      case 3: EXPECT_EQ(FBX::ToDouble(token, failed), 0.0); break;
      default: EXPECT_EQ(FBX::ToFloat(token, failed), 0.0f); break;
    }
    EXPECT_TRUE(failed.failed) << b.token;
    EXPECT_EQ(failed.token, b.token);
    FBX::ToInt("also bad", failed);
    EXPECT_EQ(failed.token, b.token) << "the first bad token is kept";
  }
}

TEST(FbxTokens, DoubleArraysReadTheValuesAsStrtodDoes) {
  const std::string body = Body("1,-2.5,3e-2,4.0,5,6");
  const std::vector<double> values = FBX::ReadDoubleArray(body, 6);
  const double expected[] = {1, -2.5, 0.03, 4, 5, 6};
  ASSERT_EQ(values.size(), 6u);
  for (size_t i = 0; i < 6; ++i) ExpectClose(expected[i], values[i], std::to_string(i));

  // Random values in the forms exporters write, against strtod.
  std::mt19937_64 random(46);
  // The generator above has a fixed seed, so a failure can be repeated.
  std::string text;
  std::vector<std::string> written;
  const char* formats[] = {"%.17g", "%.6f", "%.10e", "%.3E", "%.0f", "%.20f", "%.9e"};
  for (int i = 0; i < 4000; ++i) {
    // Drawing the exponent evenly spreads the values over sixty powers of ten. Tiny ones print as
    // zeros under "%.6f" and must then read back as exactly 0.
    const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-30, 30)(random));
    const double value = (random() & 1 ? -1 : 1) * magnitude * std::uniform_real_distribution<double>(1, 10)(random);
    // The longest text comes from "%.20f" just below 1e31: sign, 31 digits, point and 20 decimals
    // make 53 characters, which fit with the NUL.
    char number[64];
    std::snprintf(number, sizeof number, formats[i % 7], value);
    written.push_back(number);
    text += (i ? "," : "") + written.back();
  }
  written.push_back("1e+5");  // an exponent with its plus sign
  written.push_back(".5");    // no digit before the point
  written.push_back("123456789012345678901234567890");
  written.push_back("0.000000000000000000000000012345678901234567890123");
  // The loop above wrote entries 0 to 3999, so the special forms start at 4000 and can take a
  // comma in front unconditionally.
  for (size_t i = 4000; i < written.size(); ++i) text += "," + written[i];
  const std::vector<double> parsed = FBX::ReadDoubleArray(Body(text), int64_t(written.size()));
  ASSERT_EQ(parsed.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i)
    ExpectClose(std::strtod(written[i].c_str(), nullptr), parsed[i], written[i]);
}

TEST(FbxTokens, IntegerArraysHaveThirtyTwoAndSixtyFourBitSemantics) {
  FBX::CONVERSION status;
  // Both ends of the 32-bit range must pass, and a blank after a comma is skipped.
  const std::vector<int32_t> ints = FBX::ReadIntArray(Body("0,1,-3, 2147483647,-2147483648"), 5, status);
  EXPECT_EQ(ints, (std::vector<int32_t>{0, 1, -3, 2147483647, -2147483648}));
  EXPECT_EQ(FBX::ReadInt32Array(Body("7,+8"), 2, status), (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(FBX::ReadUInt64Array(Body("18446744073709551615,1"), 2, status),
            (std::vector<uint64_t>{18446744073709551615ULL, 1}));
  // The first value needs more than 32 bits. This reader takes no status, so it has no such way to
  // report a bad entry.
  EXPECT_EQ(FBX::ReadInt64Array(Body("46186158000,-1,0"), 3), (std::vector<int64_t>{46186158000LL, -1, 0}));
  EXPECT_FALSE(status.failed);

  FBX::CONVERSION over;
  const std::vector<int32_t> tooLarge = FBX::ReadIntArray(Body("1,2147483648,3"), 3, over);
  EXPECT_TRUE(over.failed);
  EXPECT_EQ(tooLarge[0], 1);
  // The entry that does not fit becomes 0 but keeps its place, so the entries after it are not
  // shifted.
  EXPECT_EQ(tooLarge[1], 0);
}

TEST(FbxTokens, HostileArraysStayInsideTheirBodyAndEndQuickly) {
  // The three hostile reads, timed alone: they take well under a millisecond,
  // so the two seconds hold on a machine a thousand times slower, while a
  // loop over the claimed count or the exponent's digits would take longer.
  const std::string shortBody = Body("1,2,3");
  FBX::CONVERSION status;
  const auto start = std::chrono::steady_clock::now();
  // Trusting this count would mean allocating about 80 GB. The body "a: 1,2,3" plus NUL has 9
  // bytes, and 9 / 2 + 1 allows 5 entries: 1, 2, 3 and two zeros.
  const std::vector<double> huge = FBX::ReadDoubleArray(shortBody, 9999999999LL);
  const size_t hugeInts = FBX::ReadIntArray(shortBody, 9999999999LL, status).size();
  const std::vector<double> exponent = FBX::ReadDoubleArray(Body("1e999999999,1e-999999999,2"), 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  // A count far beyond the body: no more entries than the body can hold.
  EXPECT_EQ(huge.size(), shortBody.size() / 2 + 1);
  EXPECT_EQ(huge[0], 1.0);
  EXPECT_EQ(huge[2], 3.0);
  for (size_t i = 3; i < huge.size(); ++i) EXPECT_EQ(huge[i], 0.0);
  EXPECT_EQ(hugeInts, shortBody.size() / 2 + 1);
  EXPECT_FALSE(status.failed) << "missing values are 0, not errors";

  // Exponents are clamped, so a huge one costs nothing.
  EXPECT_TRUE(std::isinf(exponent[0]));
  EXPECT_EQ(exponent[1], 0.0);
  // The value after the two extreme exponents shows that their digits were consumed completely.
  EXPECT_EQ(exponent[2], 2.0);

  // A count of 0 or less gives nothing, a smaller count cuts the list, and a larger one pads it
  // with zeros as far as the size limit allows. "1,2" makes a body of 7 bytes, so 7 / 2 + 1 just
  // admits the four entries asked for.
  const struct {
    const char* values;
    int64_t count;
    std::vector<double> expected;
  } doubles[] = {
      {"-", 1, {0}},      {",,,", 3, {0, 0, 0}}, {"1,2", 0, {}},         {"1,2", -5, {}}, {"1,2", 4, {1, 2, 0, 0}},
      {"", 3, {0, 0, 0}}, {"5", 1, {5}},         {"1,2,3,4", 2, {1, 2}},
  };
  for (const auto& d : doubles) EXPECT_EQ(FBX::ReadDoubleArray(Body(d.values), d.count), d.expected) << d.values;
  // Bodies shorter than "a: " hold nothing but the one entry allowed.
  EXPECT_EQ(FBX::ReadDoubleArray(std::string("a", 1), 3), (std::vector<double>{0}));
  EXPECT_EQ(FBX::ReadDoubleArray(std::string_view(), 3), (std::vector<double>{0}));

  // Integer arrays are stricter than double arrays: an empty entry between commas is an error,
  // though values missing at the end are not.
  for (const char* bad : {",,,", "-", "x,1", "1,,2"}) {
    FBX::CONVERSION failed;
    FBX::ReadIntArray(Body(bad), 3, failed);
    EXPECT_TRUE(failed.failed) << bad;
  }
}

}  // namespace
