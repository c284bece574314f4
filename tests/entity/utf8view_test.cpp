// UTF8View: decoding table, iterator walk, and fixed-seed loops over random
// bytes and over random well-formed text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "UTF8.h"
#include "UTF8View.h"

namespace {

// Goes through begin(), end(), the step and the dereference by way of the range-for, so the tests
// that use it cover the iterator as well as the decoding.
std::vector<uint32_t> Walk(const std::string& text) {
  std::vector<uint32_t> codePoints;
  for (uint32_t c : UTF8View(text)) codePoints.push_back(c);
  return codePoints;
}

struct DECODECASE {
  const char* name;
  std::string bytes;
  std::vector<uint32_t> codePoints;
};

TEST(EntityText, Utf8ViewDecodesOneToFourBytesAndReplacesMalformedOnes) {
  // A malformed sequence costs one replacement per byte, not one per sequence: E2 82 cut by the
  // end gives R twice, since decoding resumes at the very next byte.
  const uint32_t R = UTF8View::Replacement;
  const DECODECASE cases[] = {
      {"empty", "", {}},
      {"ascii", "Victoria!", {'V', 'i', 'c', 't', 'o', 'r', 'i', 'a', '!'}},
      {"two bytes", "a\xC3\xB1o", {'a', 0xF1, 'o'}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"lone lead byte at the end", "\xC3", {R}},
      {"lead byte before ascii keeps the ascii",
       "\xC3"
       "A",
       {R, 'A'}},
      {"stray continuation bytes", "\x80\xBF", {R, R}},
      {"bytes no sequence starts with", "\xF8\xFF", {R, R}},
      {"three-byte sequence cut by the end", "\xE2\x82", {R, R}},
      {"four-byte sequence cut by the end", "x\xF0\x9F\x98", {'x', R, R, R}},
      {"overlong form passes as decoded", "\xC0\xAF", {0x2F}},
      {"surrogate passes as decoded", "\xED\xA0\x80", {0xD800}},
      {"embedded zero byte", std::string("a\0b", 3), {'a', 0, 'b'}},
  };
  for (const DECODECASE& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.bytes), c.codePoints);
  }
}

TEST(EntityText, Utf8ViewPositionsAndTheEnd) {
  const std::string text = "\xC3\x91u\xE2\x82\xAC";
  std::vector<int32_t> positions;
  UTF8View view(text);
  for (auto i = view.begin(); i != view.end(); ++i) positions.push_back(i.Position());
  // The characters take 2, 1 and 3 bytes, so they start at offsets 0, 2 and 3; the end is at 6.
  EXPECT_EQ(positions, (std::vector<int32_t>{0, 2, 3}));

  // Outside the text Decode returns 0 and leaves the position alone. An embedded zero byte also
  // decodes to 0, so callers must detect the end by position, not by value.
  int32_t position = int32_t(text.size());
  EXPECT_EQ(UTF8View::Decode(text, position), 0u);
  EXPECT_EQ(position, int32_t(text.size()));
  position = -1;
  EXPECT_EQ(UTF8View::Decode(text, position), 0u);
  EXPECT_EQ(position, -1);

  // Stepping an iterator at the end leaves it there.
  auto end = view.end();
  ++end;
  EXPECT_EQ(end.Position(), int32_t(text.size()));
  EXPECT_TRUE(end == view.end());
}

// Random bytes, fixed seed: every step moves 1 to 4 bytes, never past the
// end, and a one-byte step over a byte >= 0x80 is always U+FFFD.
TEST(EntityText, Utf8ViewOverRandomBytesStaysInside) {
  std::mt19937 random(35);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 64, '\0');
    // About a third of the bytes are forced to 0x80 or above and half of the rest land there
    // anyway, so roughly two in three are non-ASCII.
    for (char& b : bytes) b = char(random() % 3 == 0 ? 0x80 | (random() & 0x7F) : random());
    int32_t position = 0;
    while (position < int32_t(bytes.size())) {
      const int32_t before = position;
      const uint32_t c = UTF8View::Decode(bytes, position);
      // Must be an ASSERT: if the position stood still, the loop would never end.
      ASSERT_GT(position, before);
      ASSERT_LE(position - before, 4);
      ASSERT_LE(position, int32_t(bytes.size()));
      // 21 bits, the payload of a four-byte sequence (3 + 6 + 6 + 6), so values above 0x10FFFF are
      // tolerated here.
      ASSERT_LE(c, 0x1FFFFFu);
      // Without the cast, a signed char would never compare >= 0x80.
      if (position - before == 1 && (unsigned char)(bytes[size_t(before)]) >= 0x80) {
        ASSERT_EQ(c, UTF8View::Replacement);
      }
    }
  }
}

// Well-formed text gives back exactly the code points it was made from.
TEST(EntityText, Utf8ViewRoundTripsWellFormedText) {
  std::mt19937 random(8141);
  for (int round = 0; round < 500; ++round) {
    std::vector<uint32_t> codePoints(random() % 40);
    for (uint32_t& c : codePoints) {
      // Picking a limit first keeps short encodings common; drawing evenly below 0x110000 would
      // make about 94% four bytes long.
      const uint32_t limits[] = {0x80, 0x800, 0x10000, 0x110000};
      c = random() % limits[random() % 4];
    }
    std::string text;
    for (uint32_t c : codePoints) AppendUTF8(c, text);
    ASSERT_EQ(Walk(text), codePoints);
  }
}

}  // namespace
