// UTF-8 helpers: decoding edge cases, the case table, matching, splitting,
// 16-bit conversion with surrogates, and a fuzz loop proving that no decoder
// reads past the bytes it is given.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GRPSTRING.h"
#include "UTF8.h"

namespace {

// Every high surrogate followed by a low one, no low one alone.
bool IsWellFormed(const std::u16string& units) {
  for (size_t i = 0; i < units.size(); ++i) {
    // A low surrogate that follows a high one is stepped over below, so one met here has no
    // partner.
    if (units[i] >= 0xDC00 && units[i] <= 0xDFFF) return false;
    if (units[i] >= 0xD800 && units[i] <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

TEST(UTF8Decode, EdgeCases) {
  struct CASE {
    const char* name;
    std::string bytes;
    std::vector<uint32_t> expected;
  };
  // A sequence cut short by the end gives a single U+FFFD, however many of its bytes are there.
  // Following bytes are masked without a check: C3 then 'A' (0x41) gives 3 << 6 | 1 = 0xC1. Some
  // literals are split in two because a hex escape would otherwise take the next letter, such as
  // 'b', as another digit.
  const std::vector<CASE> cases = {
      {"ascii", "ab", {'a', 'b'}},
      {"two bytes", "\xC3\xB1", {0xF1}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"stray continuation skipped",
       "a\x80"
       "b",
       {'a', 'b'}},
      {"0xF8-0xFF skipped",
       "\xF8\xFF"
       "a",
       {'a'}},
      {"surrogate value kept", "\xED\xA0\x80", {0xD800}},
      {"values up to 0x1FFFFF kept", "\xF7\xBF\xBF\xBF", {0x1FFFFF}},
      {"following bytes not tested",
       "\xC3"
       "A",
       {0xC1}},
      {"cut two-byte sequence", "a\xC3", {'a', 0xFFFD}},
      {"cut four-byte sequence", "\xF0\x9F\x98", {0xFFFD}},
      {"empty", "", {}},
  };
  for (const CASE& c : cases) EXPECT_EQ(UTF8ToCodePoints(c.bytes), c.expected) << c.name;
}

TEST(UTF8Encode, LengthsAndLimits) {
  EXPECT_EQ(CodePointsToUTF8({'a', 0xF1, 0x20AC, 0x1F600}), "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(CodePointsToUTF8({0xD800}), "\xED\xA0\x80");
  // The list encoder writes every value; AppendUTF8 drops those above U+10FFFF.
  EXPECT_EQ(CodePointsToUTF8({0x110000}), "\xF4\x90\x80\x80");

  std::string text = "x";
  AppendUTF8(0x110000u, text);
  EXPECT_EQ(text, "x");
  AppendUTF8(0x10FFFFu, text);
  EXPECT_EQ(text, "x\xF4\x8F\xBF\xBF");
  // The overload with the string first appends in the same way.
  AppendUTF8(text, 0xE9u);
  EXPECT_EQ(text, "x\xF4\x8F\xBF\xBF\xC3\xA9");
}

TEST(UTF8Sixteen, SurrogatePairsAndLoneSurrogates) {
  // The pair joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner,
  // or a pair in the wrong order, is written as three bytes for each unit.
  EXPECT_EQ(UTF16ToUTF8(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(UTF16ToUTF8(std::u16string{0xD83D}), "\xED\xA0\xBD");
  EXPECT_EQ(UTF16ToUTF8(std::u16string{0xDE00, 0xD83D}), "\xED\xB8\x80\xED\xA0\xBD");
  EXPECT_EQ(UTF16ToUTF8(std::u16string{u'a', 0xD83D, u'b'}),
            "a\xED\xA0\xBD"
            "b");

  EXPECT_EQ(UTF8ToUTF16(std::string("\xF0\x9F\x98\x80")), (std::u16string{0xD83D, 0xDE00}));
  // The way back is stricter: an encoded surrogate becomes U+FFFD, so the 16-bit result stays well
  // formed and a lone surrogate does not survive a round trip.
  EXPECT_EQ(UTF8ToUTF16(std::string("\xED\xA0\xBD")), std::u16string{0xFFFD});
  EXPECT_EQ(UTF8ToUTF16(std::string("A\xC3")), (std::u16string{u'A', 0xFFFD}));

  const std::string mixed = "Año \xE2\x82\xAC \xF0\x9F\x98\x80 fin";
  EXPECT_EQ(UTF16ToUTF8(UTF8ToUTF16(mixed)), mixed);
}

TEST(UTF8Length, CountsLeadBytes) {
  EXPECT_EQ(UTF8Length("Añejo"), 5);
  EXPECT_EQ(std::string("Añejo").size(), 6u);
  EXPECT_EQ(UTF8Length(""), 0);
}

TEST(UTF8Erase, RangesByCodePoint) {
  struct CASE {
    int start, count;
    const char* expected;
  };
  // Positions count code points, so {1, 2} removes the two-byte ñ and the e. A count past the end
  // is cut to what is left, but a negative start leaves the text unchanged instead of being moved
  // to 0.
  const std::vector<CASE> cases = {
      {1, 2, "Ajo"}, {5, 1, "Añejo"}, {0, 5, ""}, {3, 100, "Añe"}, {0, 0, "Añejo"}, {-1, 2, "Añejo"},
  };
  for (const CASE& c : cases) {
    std::string text = "Añejo";
    UTF8Erase(text, c.start, c.count);
    EXPECT_EQ(text, c.expected) << c.start << "," << c.count;
    std::string alias = "Añejo";
    // Despite its name, this removes the range from the string in place, just as UTF8Erase does.
    UTF8SubString(alias, c.start, c.count);
    EXPECT_EQ(alias, text);
  }
}

TEST(UTF8Case, TableAndTransforms) {
  EXPECT_EQ(UTF8ToUpperCase("mañana"), "MAÑANA");
  EXPECT_EQ(UTF8ToUpperCase("straße"), "STRAßE");
  // This pair needs its own entry in any table: ÿ is 0xFF but its capital is 0x178, not the usual
  // 0x20 below.
  EXPECT_EQ(UTF8ToUpperCase("ÿ"), "\xC5\xB8");
  EXPECT_EQ(UTF8ToLowerCase("\xC5\xB8"), "ÿ");
  EXPECT_EQ(UTF8ToLowerCase("ÀÁÂÇÈÉÊËÍÎÏÑÓÔÙÚÛÜ"), "àáâçèéêëíîïñóôùúûü");
  EXPECT_EQ(UTF8ToUpperCase("àáâçèéêëíîïñóôùúûü"), "ÀÁÂÇÈÉÊËÍÎÏÑÓÔÙÚÛÜ");
  // Letters outside the table stay as they are.
  EXPECT_EQ(UTF8ToUpperCase("ãäåæìòõöøý"), "ãäåæìòõöøý");
  EXPECT_EQ(UTF8ToLowerCase("ÃÄÅÆÌÒÕÖØÝ"), "ÃÄÅÆÌÒÕÖØÝ");

  EXPECT_EQ(UTF8ToTitleCase("el LIBRO\tde hechizos"), "El Libro\tDe Hechizos");
  EXPECT_EQ(UTF8ToSentenceCase("hola. ADIOS amigo"), "Hola. Adios amigo");
  // The digit uses up the start of the sentence, so the word after it stays in lower case. Spaces,
  // tabs and line breaks do not use it up.
  EXPECT_EQ(UTF8ToSentenceCase(" 3 gatos"), " 3 gatos");
  EXPECT_EQ(UTF8ToSentenceCase("ñu. éL"), "Ñu. Él");
  EXPECT_EQ(UTF8ToTitleCase("uno\nDOS"), "Uno\nDos");
  EXPECT_EQ(UTF8ToSentenceCase("fin.\n\totra VEZ"), "Fin.\n\tOtra vez");

  // The second entry points forward.
  EXPECT_EQ(UTF8ToUpperCase(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(UTF8ToTitleCase(static_cast<const char*>("a b")), "A B");
  EXPECT_EQ(UTF8ToLowerCase(static_cast<const char*>("ÁB")), "áb");
  EXPECT_EQ(UTF8ToSentenceCase(static_cast<const char*>("a. b")), "A. B");
}

TEST(UTF8Letters, DigitsAndLetters) {
  EXPECT_FALSE(IsDigits(""));
  EXPECT_TRUE(IsDigits("0123"));
  EXPECT_FALSE(IsDigits("12a"));

  EXPECT_TRUE(IsLetter('q'));
  EXPECT_TRUE(IsLetter(0xFF));
  EXPECT_TRUE(IsLetter(0x178));
  EXPECT_FALSE(IsLetter(0xDF));  // ß has no capital in the table
  EXPECT_FALSE(IsLetter('3'));

  EXPECT_TRUE(UTF8IsAlpha("Ñandú"));
  EXPECT_FALSE(UTF8IsAlpha("abc1"));
  EXPECT_FALSE(UTF8IsAlpha(""));
}

TEST(UTF8Matching, CountReplaceRemove) {
  // Matches do not overlap: "aaaa" holds "aa" at 0 and at 2, not at 1.
  EXPECT_EQ(UTF8Count("aaaa", "aa"), 2);
  EXPECT_EQ(UTF8Count("ñañaña", "ña"), 3);
  EXPECT_EQ(UTF8Count("abc", ""), 0);
  // The result is the number of matches, as with UTF8Count, and not an ordering.
  EXPECT_EQ(UTF8Compare("aaaa", "aa"), 2);

  // The search runs from the left and goes on after each match, so the first two letters become
  // "b" and the third is left over.
  EXPECT_EQ(UTF8ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(UTF8ReplaceAll("a€b€", "€", "EUR"), "aEURbEUR");
  EXPECT_EQ(UTF8ReplaceAll("abc", "", "x"), "abc");

  struct CASE {
    int mode;
    const char* expected;
  };
  // Mode 0 removes every match, 1 the run at the front and 2 the run at the end; the other values
  // tried, 3 and -1, change nothing.
  for (const CASE& c : std::vector<CASE>{{0, "a"}, {1, "axx"}, {2, "xxa"}, {3, "xxaxx"}, {-1, "xxaxx"}}) {
    EXPECT_EQ(UTF8Remove("xxaxx", "x", c.mode), c.expected) << c.mode;
    EXPECT_EQ(UTF8Replace("xxaxx", "x", c.mode), c.expected) << c.mode;
  }
  EXPECT_EQ(UTF8Remove("xxaxx", "", 0), "xxaxx");
  EXPECT_EQ(UTF8Remove(UTF8Remove("url('a.png')", "url('", 1), "')", 2), "a.png");
}

TEST(UTF8Split, StringAndFirst) {
  std::vector<std::string> pieces = {"old"};
  // Earlier contents of the list are replaced, and empty pieces between or after separators are
  // dropped.
  EXPECT_TRUE(SplitString("a,,b,", ",", pieces));
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(SplitString("a::b::::c", "::", pieces));
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(SplitString("a,b", "", pieces));
  EXPECT_EQ(pieces.size(), 3u);  // untouched

  std::string head, tail = "old";
  // Only the first separator splits, so the tail keeps its own "=". The result is the separator's
  // position, or -1 with the whole text in head and tail emptied.
  EXPECT_EQ(SplitFirst("key=value=x", head, "=", tail), 3);
  EXPECT_EQ(head, "key");
  EXPECT_EQ(tail, "value=x");
  EXPECT_EQ(SplitFirst("novalue", head, "=", tail), -1);
  EXPECT_EQ(head, "novalue");
  EXPECT_EQ(tail, "");
}

TEST(UTF8PopLast, RemovesOneCodePoint) {
  std::string text = "ab€";
  EXPECT_EQ(UTF8PopLast(text), "€");
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(UTF8PopLast(&text), "b");
  EXPECT_EQ(text, "a");
  std::string empty;
  EXPECT_EQ(UTF8PopLast(empty), "");
  EXPECT_EQ(UTF8PopLast(static_cast<std::string*>(nullptr)), "");

  const std::string euro = "a€";
  // The text is four bytes long, with € at 1 to 3. The search walks back from the given index over
  // continuation bytes to the lead byte; an index past the end starts from the last byte, and 0 is
  // returned when no lead byte is found.
  EXPECT_EQ(UTF8FindLeadByte(euro, 3), 1);
  EXPECT_EQ(UTF8FindLeadByte(euro, 0), 0);
  EXPECT_EQ(UTF8FindLeadByte(euro, 99), 1);
  EXPECT_EQ(UTF8FindLeadByte("\x80\x80", 1), 0);
  EXPECT_EQ(UTF8FindLeadByte("", 5), 0);
}

// Random bytes in exactly sized heap blocks: AddressSanitizer stops any
// decoder that reads one byte past what it was given.
TEST(UTF8Fuzz, DecodersStayInsideTheirBytes) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byteValue(0, 255);
  std::uniform_int_distribution<int> lengthOf(0, 12);
  // Lead bytes and edge values, used in odd rounds, give cut and malformed sequences far more
  // often than the evenly spread bytes of even rounds.
  const int leads[] = {0x00, 0x41, 0x80, 0xBF, 0xC3, 0xE2, 0xED, 0xF0, 0xF4, 0xF8, 0xFF};
  std::uniform_int_distribution<int> leadIndex(0, static_cast<int>(std::size(leads)) - 1);

  for (int round = 0; round < 20000; ++round) {
    const size_t n = static_cast<size_t>(lengthOf(random));
    std::unique_ptr<char[]> block(new char[n == 0 ? 1 : n]);
    for (size_t i = 0; i < n; ++i)
      block[i] = static_cast<char>(round % 2 == 0 ? byteValue(random) : leads[leadIndex(random)]);

    const std::vector<uint32_t> points = UTF8ToCodePoints(block.get(), n);
    // A code point takes at least one byte, so there can be no more points than bytes.
    ASSERT_LE(points.size(), n);
    const std::u16string units = UTF8ToUTF16(block.get(), n);
    ASSERT_LE(units.size(), 2 * n);
    ASSERT_TRUE(IsWellFormed(units));

    GRPSTRING converted;
    converted.ConvertFromUTF8(block.get(), static_cast<int>(n));
    ASSERT_LE(converted.GetSize(), static_cast<int>(n));

    const std::string asText(block.get(), n);
    GRPSTRING decoded(asText);
    ASSERT_LE(decoded.GetSize(), static_cast<int>(n));
    // The unit after the last one must be a zero, even when nothing was decoded.
    ASSERT_EQ(decoded.Get()[decoded.GetSize()], 0);

    // Every encoder output decodes back to the same code points.
    const std::string clean = CodePointsToUTF8(points);
    // The list encoder is needed here because the points may include values above U+10FFFF, which
    // AppendUTF8 would drop.
    ASSERT_EQ(UTF8ToCodePoints(clean), points);
  }
}

TEST(UTF8Fuzz, ValidTextRoundTripsThroughSixteenBits) {
  std::mt19937 random(777);
  // Zero is left out because the string built from Get() below stops at the first zero unit.
  std::uniform_int_distribution<uint32_t> anyPoint(1, 0x10FFFF);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 8; ++i) {
      uint32_t c = anyPoint(random);
      // Surrogates would come back as U+FFFD and a comma would split the text in Explode. Both are
      // swapped for 0xE000, the first value after the surrogates.
      if ((c >= 0xD800 && c <= 0xDFFF) || c == ',') c = 0xE000;
      AppendUTF8(c, text);
    }
    const std::u16string units = UTF8ToUTF16(text);
    ASSERT_EQ(UTF16ToUTF8(units), text);
    GRPSTRING string(text);
    ASSERT_EQ(std::u16string(string.Get()), units);
    std::vector<std::string> pieces;
    string.Explode(',', pieces);
    ASSERT_EQ(pieces, std::vector<std::string>{text});
  }
}

}  // namespace
