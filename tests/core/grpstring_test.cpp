// GRPSTRING: storage, the 400-character format bound, 16-bit formatting and
// scanning, conversions, comparison quirks, editing, case, and strings without
// a buffer.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GRPSTRING.h"
#include "ZVECTOR.h"

namespace {

// Reads GetSize units rather than stopping at the terminator, so a zero unit inside the text stays
// visible. A string without a buffer reads as empty, so tests that care about the difference check
// Get themselves.
std::u16string Text(const GRPSTRING& s) {
  return s.Get() != nullptr ? std::u16string(s.Get(), static_cast<size_t>(s.GetSize())) : std::u16string();
}

// Calls FormatUTF16 directly, without the 400-character bound of Format. The result n is the
// length the output needs, not what was stored, so a case must need fewer than 512 units, or the
// copy would read past the buffer.
std::u16string Formatted(const char16_t* format, ...) {
  char16_t buffer[512];
  va_list args;
  va_start(args, format);
  const int n = FormatUTF16(buffer, 512, format, args);
  va_end(args);
  return n < 0 ? u"<failed>" : std::u16string(buffer, static_cast<size_t>(n));
}

// Meant for ASCII: where char is signed, a byte above 127 would be sign-extended into a wrong
// unit.
std::u16string Widen(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

// --- storage -----------------------------------------------------------------------

TEST(GRPSTRINGStorage, CapacitiesFromTheConstructors) {
  GRPSTRING plain;
  EXPECT_EQ(plain.GetCapacity(), 50u);
  EXPECT_EQ(plain.GetSize(), 0);
  ASSERT_NE(plain.Get(), nullptr);
  EXPECT_EQ(plain.Get()[0], 0);

  // A requested size n gives 2 * (n + 1) units: 10 gives 22 here, and further down 1 gives 4 and 3
  // gives 8.
  EXPECT_EQ(GRPSTRING(10).GetCapacity(), 22u);

  // A null text leaves the string without any buffer, which is not the same as an empty text: Get
  // returns null and not a pointer to a terminator.
  GRPSTRING none(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(none.Get(), nullptr);
  EXPECT_EQ(GRPSTRING(static_cast<const char*>(nullptr)).Get(), nullptr);
}

TEST(GRPSTRINGStorage, AppendingGrowsAndKeepsTheTerminator) {
  const std::u16string sixty(60, u'x');
  GRPSTRING s;
  // Sixty units and the terminator do not fit in the 50 units of a new string, so this append must
  // grow the buffer.
  s.Add(sixty.c_str());
  EXPECT_EQ(Text(s), sixty);
  EXPECT_EQ(s.Get()[60], 0);
  EXPECT_GT(s.GetCapacity(), 61u);

  GRPSTRING self(u"ab");
  // The source is the string's own buffer, first as an object and then as a bare pointer.
  // Appending has to read the old text correctly even if the buffer moves or its terminator is
  // overwritten: ab, abab, abababab.
  self.Add(self);
  self.Add(self.Get());
  EXPECT_EQ(Text(self), u"abababab");
}

TEST(GRPSTRINGStorage, SetSizeCutsOrGrows) {
  GRPSTRING s(u"abcd");
  s.SetSize(2);
  EXPECT_EQ(Text(s), u"ab");
  EXPECT_EQ(s.GetSize(), 2);
  // A size above the length makes room and leaves the text as it is: 2 units in use plus 100 asked
  // for.
  s.SetSize(100);
  EXPECT_GE(s.GetCapacity(), 102u);
  EXPECT_EQ(Text(s), u"ab");
}

TEST(GRPSTRINGStorage, AssignmentForms) {
  // Bytes with a count widen one by one (Latin-1); a count of 0 empties the
  // text and keeps the buffer.
  GRPSTRING bytes;
  // The byte E9 followed by z is not valid UTF-8, so the result shows that this form does not
  // decode.
  bytes.Set("\xE9z", 2);
  EXPECT_EQ(Text(bytes), u"\u00E9z");
  bytes.Set("q", 0);
  EXPECT_EQ(Text(bytes), u"");
  EXPECT_NE(bytes.Get(), nullptr);

  // A null 16-bit text leaves no buffer, as Empty does.
  GRPSTRING none(u"abc");
  none = static_cast<const char16_t*>(nullptr);
  EXPECT_EQ(none.Get(), nullptr);
  EXPECT_EQ(none.GetCapacity(), 0u);

  // Set and the copy constructor stop at the terminator; the assignment
  // copies the length, a zero unit inside included.
  GRPSTRING zeroInside(u"abcd");
  // Puts a zero unit at index 1 while the length stays 4, which tells copies by terminator (length
  // 1) from copies by length (length 4).
  EXPECT_TRUE(zeroInside.ReplaceCharacter(u'b', 0));
  ASSERT_EQ(zeroInside.GetSize(), 4);
  GRPSTRING byTerminator;
  byTerminator.Set(zeroInside);
  EXPECT_EQ(byTerminator.GetSize(), 1);
  EXPECT_EQ(GRPSTRING(zeroInside).GetSize(), 1);
  GRPSTRING byLength;
  byLength = zeroInside;
  EXPECT_EQ(Text(byLength), std::u16string(u"a\0cd", 4));
  EXPECT_EQ(*byLength.At(3), u'd');

  // CopyCharacters writes over the start, keeps the length and never
  // writes past the capacity.
  GRPSTRING over(u"xyz");
  over.CopyCharacters(u"AB", 2);
  EXPECT_EQ(Text(over), u"ABz");
  GRPSTRING small(1);  // capacity 4
  small.CopyCharacters(u"abcdefgh", 8);
  // The characters are in the buffer, but the length was 0 and stays 0: CopyCharacters does not
  // make text of them.
  EXPECT_EQ(small.GetSize(), 0);
  EXPECT_EQ(small.Get()[0], u'a');

  // SetSize grows by n units from the length (Reserve doubles the request);
  // 0 is below any length, so it cuts a text to nothing.
  GRPSTRING full(3);  // capacity 8
  // FormatInPlace does not grow the buffer, so seven characters and the terminator fill the
  // capacity of 8 exactly. Another way of setting the text might leave spare room and change the
  // number checked below.
  full.FormatInPlace(u"%s", u"abcdefg");
  // 7 is not below the length, so this grows: 7 in use plus 7 asked for is 14, doubled to 28.
  full.SetSize(7);
  EXPECT_EQ(full.GetCapacity(), 28u);
  EXPECT_EQ(Text(full), u"abcdefg");
  full.SetSize(0);
  EXPECT_EQ(Text(full), u"");
  EXPECT_EQ(full.GetCapacity(), 28u);
}

TEST(GRPSTRINGStorage, AppendsNumbersAndBytes) {
  GRPSTRING s(u"n=");
  // The type of the right side picks the overload: numbers are written as digits, while u',' goes
  // in as a character and not as its code 44.
  s += 42;
  s += u',';
  s += 1.5;
  s += ",";
  s += 7u;
  // The byte must become U+00E9. Sign extension of a signed char would give U+FFE9.
  s.Add('\xE9');  // 8-bit characters widen byte by byte
  EXPECT_EQ(Text(s), u"n=42,1.5,7\u00E9");
  s.Add("\xF1!");                           // so does 8-bit text
  // 10 units up to the 7, then one, then two, then three more make 16.
  EXPECT_EQ(s.Add(GRPSTRING(u"end")), 16);  // the new length
  EXPECT_EQ(Text(s), u"n=42,1.5,7\u00E9\u00F1!end");
}

// --- formatting -----------------------------------------------------------------------

TEST(GRPSTRINGFormat, FourHundredCharactersAreTheLimit) {
  const std::u16string four00(400, u'a');
  const std::u16string four01(401, u'b');

  GRPSTRING s;
  EXPECT_TRUE(s.Format(u"%s", four00.c_str()));
  EXPECT_EQ(Text(s), four00);

  // One character too many makes Format answer false, yet the first 400 are stored. AddFormat
  // below treats the same case differently and leaves the old text alone.
  EXPECT_FALSE(s.Format(u"%s", four01.c_str()));
  EXPECT_EQ(Text(s), four01.substr(0, 400));

  GRPSTRING kept(u"keep");
  EXPECT_FALSE(kept.AddFormat(u"%s", four01.c_str()));
  EXPECT_EQ(Text(kept), u"keep");
  EXPECT_TRUE(kept.AddFormat(u"-%d", 5));
  EXPECT_EQ(Text(kept), u"keep-5");

  // An empty result also answers false, though nothing went wrong and the text is now empty.
  // Callers can't take false as a sign of an error alone.
  EXPECT_FALSE(s.Format(u"%s", u""));
  EXPECT_EQ(Text(s), u"");
  EXPECT_FALSE(kept.AddFormat(u""));
}

TEST(GRPSTRINGFormat, ConversionsMatchC) {
  struct CASE {
    std::u16string got;
    const char* expected;
  };
  // The l prefix means 32 bits, as on Windows, so the arguments are int32_t and uint32_t and not
  // long. The h forms cut the value: 70000 - 65536 = 4464 and 300 - 256 = 44. I64 is the Microsoft
  // spelling of ll.
  const std::vector<CASE> cases = {
      {Formatted(u"%d|%5d|%-5d|%05d", 42, 42, 42, -42), "42|   42|42   |-0042"},
      {Formatted(u"%+d % d %i", 3, 3, -7), "+3  3 -7"},
      {Formatted(u"%d %u %lld", INT_MIN, UINT_MAX, -1ll), "-2147483648 4294967295 -1"},
      {Formatted(u"%u %x %X %#x %o", 4000000000u, 255, 255, 255, 8), "4000000000 ff FF 0xff 10"},
      {Formatted(u"%lld %llu", LLONG_MIN, ULLONG_MAX), "-9223372036854775808 18446744073709551615"},
      {Formatted(u"%zu %I64d", static_cast<size_t>(12345678901ull), 12345678901ll), "12345678901 12345678901"},
      {Formatted(u"%ld %lu %lx", static_cast<int32_t>(-5), static_cast<uint32_t>(7), static_cast<uint32_t>(255)),
       "-5 7 ff"},
      {Formatted(u"%hd %hhd", 70000, 300), "4464 44"},
      {Formatted(u"%f %.2f %8.3f %-8.1f|", 1.5, 3.14159, 2.5, 1.0), "1.500000 3.14    2.500 1.0     |"},
      {Formatted(u"%g %g %e %G", 0.1, 1234567.0, 1500.0, 1e-10), "0.1 1.23457e+06 1.500000e+03 1E-10"},
      {Formatted(u"%Lg %Lf", 0.1L, 2.5L), "0.1 2.500000"},
      {Formatted(u"%*d|%-*d|%.*f", 4, 1, 3, 2, 2, 1.0), "   1|2  |1.00"},
      {Formatted(u"100%%"), "100%"},
      {Formatted(TEXT16("%s=%d"), u"n", 1), "n=1"},
  };
  for (const CASE& c : cases) EXPECT_EQ(c.got, Widen(c.expected)) << c.expected;

  void* pointer = reinterpret_cast<void*>(0x1234);
  char narrow[64];
  // C leaves the look of %p to the library, so the expected text comes from the platform's own
  // snprintf.
  std::snprintf(narrow, sizeof(narrow), "%p", pointer);
  EXPECT_EQ(Formatted(u"%p", pointer), Widen(narrow));
}

TEST(GRPSTRINGFormat, TextConversionsAreSixteenBit) {
  EXPECT_EQ(Formatted(u"%s|%ls", u"h\u00E9", u"\u20AC"), u"h\u00E9|\u20AC");
  // Width pads and precision cuts, both counted in 16-bit units.
  EXPECT_EQ(Formatted(u"[%6s][%-4s][%.2s]", u"ab", u"ab", u"abcdef"), u"[    ab][ab  ][ab]");
  EXPECT_EQ(Formatted(u"%c%lc%3c", u'\u00F1', u'\u20AC', u'x'), u"\u00F1\u20AC  x");
  // 8-bit text only when asked for: "%hs"/"%S" decode UTF-8, "%hc"/"%C" widen a byte.
  EXPECT_EQ(Formatted(u"%hs|%S|%hc%C", "a\xC3\xB1", "\xE2\x82\xAC", 'z', 0xE9), u"a\u00F1|\u20AC|z\u00E9");
  // A null text pointer prints a marker instead of being read.
  EXPECT_EQ(Formatted(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
  // A surrogate pair passes through as two units.
  EXPECT_EQ(Formatted(u"%s", u"\U0001F600"), (std::u16string{0xD83D, 0xDE00}));
}

TEST(GRPSTRINGFormat, ReturnsWhatTheOutputNeedsLikeC99) {
  char16_t small[4];
  // The answer is the full length needed, 6, although just three digits and the terminator fit. A
  // result not below the buffer size therefore means that the text was cut.
  EXPECT_EQ(FormatUTF16(small, 4, u"%d", 123456), 6);
  EXPECT_EQ(std::u16string(small), u"123");
  // A null buffer of size 0 measures the output without writing it.
  EXPECT_EQ(FormatUTF16(nullptr, 0, u"%s-%d", u"abc", 10), 6);
  EXPECT_EQ(FormatUTF16(small, 4, u"%y"), -1);
  int count = 0;
  // %n would write through a pointer taken from the arguments. It is refused like an unknown
  // conversion or a lone percent sign at the end.
  EXPECT_EQ(FormatUTF16(small, 4, u"%n", &count), -1);
  EXPECT_EQ(FormatUTF16(small, 4, u"50%"), -1);
}

TEST(GRPSTRINGFormat, InPlaceNeverGrowsTheBuffer) {
  GRPSTRING s(3);  // capacity 8: seven characters and the terminator
  EXPECT_EQ(s.FormatInPlace(u"%d", 1234), 4);
  EXPECT_EQ(Text(s), u"1234");
  // Unlike FormatUTF16, which returns the length needed, this answers -1 when the text does not
  // fit. The seven characters that do fit are kept.
  EXPECT_EQ(s.FormatInPlace(u"%s", u"abcdefghij"), -1);
  EXPECT_EQ(Text(s), u"abcdefg");
  EXPECT_EQ(s.GetCapacity(), 8u);

  GRPSTRING self(u"ab");
  // Both arguments point into the buffer being written. Formatting straight over it would destroy
  // the source before the second %s is read.
  EXPECT_EQ(self.FormatInPlace(u"%s%s", self.Get(), self.Get()), 4);
  EXPECT_EQ(Text(self), u"abab");
}

// --- scanning ---------------------------------------------------------------------------

TEST(GRPSTRINGScan, NumbersAndText) {
  float x = 0, y = 0, z = 0;
  EXPECT_EQ(GRPSTRING(u"1.5,2,-3e1").UnFormat(u"%f,%f,%f", &x, &y, &z), 3);
  EXPECT_FLOAT_EQ(x, 1.5f);
  EXPECT_FLOAT_EQ(y, 2.0f);
  EXPECT_FLOAT_EQ(z, -30.0f);

  char16_t word[16] = {};
  int number = 0;
  unsigned hex = 0;
  // Blanks before each value are skipped, %s ends at the next blank, and its target is 16-bit
  // text.
  EXPECT_EQ(GRPSTRING(u"  caf\u00E9 -42 ff").UnFormat(u"%s %d %x", word, &number, &hex), 3);
  EXPECT_EQ(std::u16string(word), u"caf\u00E9");
  EXPECT_EQ(number, -42);
  EXPECT_EQ(hex, 255u);

  double d = 0;
  // As in formatting, %ld stands for 32 bits. Storing 64 bits here would write past the variable.
  int32_t fromLong = 0;
  unsigned u = 0;
  float g = 0;
  EXPECT_EQ(GRPSTRING(u"0.125 -7 9 2.5e2").UnFormat(u"%lf %ld %u %g", &d, &fromLong, &u, &g), 4);
  EXPECT_DOUBLE_EQ(d, 0.125);
  EXPECT_EQ(fromLong, -7);
  EXPECT_EQ(u, 9u);
  EXPECT_FLOAT_EQ(g, 250.0f);

  long long big = 0;
  EXPECT_EQ(GRPSTRING(u"12345678901").UnFormat(u"%lld", &big), 1);
  EXPECT_EQ(big, 12345678901ll);
}

TEST(GRPSTRINGScan, CharactersSetsAndFailures) {
  char16_t c[3] = {};
  char16_t letters[16] = {};
  char16_t rest[16] = {};
  int consumed = 0;
  // Q goes to %c and abc to the set, 123 is read but dropped by the star, and tail runs to the
  // end. The answer is 3 because neither the dropped number nor %n counts as a value, though %n
  // reports the 12 units used.
  EXPECT_EQ(GRPSTRING(u"Qabc123,tail").UnFormat(u"%c%[a-z]%*d,%[^,]%n", c, letters, rest, &consumed), 3);
  EXPECT_EQ(c[0], u'Q');
  EXPECT_EQ(std::u16string(letters), u"abc");
  EXPECT_EQ(std::u16string(rest), u"tail");
  EXPECT_EQ(consumed, 12);

  char narrow[16] = {};
  // %hs writes UTF-8 bytes, so the first letter takes two of them and the target must be sized in
  // bytes.
  EXPECT_EQ(GRPSTRING(u"\u00F1u").UnFormat(u"%hs", narrow), 1);
  EXPECT_STREQ(narrow, "\xC3\xB1u");

  int a = 5, b = 6;
  // -1 means that the input ended before any value was read, and 0 that there was input but it did
  // not match.
  EXPECT_EQ(GRPSTRING(u"").UnFormat(u"%d", &a), -1);
  EXPECT_EQ(GRPSTRING(u"abc").UnFormat(u"%d", &a), 0);
  // A failed conversion leaves its target alone, so b keeps the 6 it started with.
  EXPECT_EQ(GRPSTRING(u"1 x").UnFormat(u"%d %d", &a, &b), 1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(GRPSTRING(u"7%8").UnFormat(u"%d%%%d", &a, &b), 2);
  EXPECT_EQ(b, 8);
  char16_t width[8] = {};
  EXPECT_EQ(GRPSTRING(u"abcdef").UnFormat(u"%3s", width), 1);
  EXPECT_EQ(std::u16string(width), u"abc");
}

// --- numbers ------------------------------------------------------------------------------

TEST(GRPSTRINGNumbers, ToText) {
  GRPSTRING s;
  s.ConvertFromDoubleWord(7);
  EXPECT_EQ(Text(s), u"7");
  s.ConvertFromDouble(0.1);
  EXPECT_EQ(Text(s), u"0.1");
  s.ConvertFromFloat(1234567.0f);
  // Floating-point numbers are written with six significant digits, as by %g, so 1234567 loses its
  // last digit.
  EXPECT_EQ(Text(s), u"1.23457e+06");
  s.ConvertFromLongLong(LLONG_MIN);
  EXPECT_EQ(Text(s), u"-9223372036854775808");
  s.ConvertFromULongLong(ULLONG_MAX);
  EXPECT_EQ(Text(s), u"18446744073709551615");
  s.ConvertFromLong(INT32_MIN);
  EXPECT_EQ(Text(s), u"-2147483648");
  s.ConvertFromInt(-5);
  EXPECT_EQ(Text(s), u"-5");

  GRPSTRING emptied(u"x");
  // Empty drops the buffer. The conversion makes a new one, whereas with an existing small buffer,
  // as in the last case of this test, it cuts the digits to what fits.
  emptied.Empty();
  EXPECT_TRUE(emptied.ConvertFromInt(42));
  EXPECT_EQ(Text(emptied), u"42");

  GRPSTRING tiny(1);  // capacity 4: three digits fit
  tiny.ConvertFromInt(123456);
  EXPECT_EQ(Text(tiny), u"123");
}

TEST(GRPSTRINGNumbers, FromText) {
  EXPECT_EQ(GRPSTRING(u"  -12abc").ConvertToInt(), -12);
  // Values outside 32 bits stop at the nearest limit instead of wrapping.
  EXPECT_EQ(GRPSTRING(u"99999999999").ConvertToInt(), INT32_MAX);
  EXPECT_EQ(GRPSTRING(u"-99999999999").ConvertToInt(), INT32_MIN);
  EXPECT_EQ(GRPSTRING(u"abc").ConvertToInt(), 0);
  // A minus sign wraps around, so -1 becomes 4294967295. The next line gives the same number for
  // another reason: 4294967296 is one too large and stops at the limit.
  EXPECT_EQ(GRPSTRING(u"-1").ConvertToDWord(), 4294967295u);
  EXPECT_EQ(GRPSTRING(u"4294967296").ConvertToDWord(), 4294967295u);
  EXPECT_EQ(GRPSTRING(u"4294967295").ConvertToDWord(), 4294967295u);
  EXPECT_EQ(GRPSTRING(u"-9223372036854775808").ConvertToLongLong(), LLONG_MIN);
  EXPECT_EQ(GRPSTRING(u"18446744073709551615").ConvertToULongLong(), ULLONG_MAX);
  EXPECT_FLOAT_EQ(GRPSTRING(u"1.5e3x").ConvertToFloat(), 1500.0f);
  EXPECT_DOUBLE_EQ(GRPSTRING(u"\t-0.25").ConvertToDouble(), -0.25);
  // A letter before the digits stops the reading at once, so the 1 is not reached.
  EXPECT_DOUBLE_EQ(GRPSTRING(u"\u00E91").ConvertToDouble(), 0.0);

  GRPSTRING none(nullptr);
  EXPECT_EQ(none.ConvertToInt(), 0);
  EXPECT_FALSE(none.ConvertToBoolean());

  char16_t* end = nullptr;
  const char16_t* hex = u" 0x1fz";
  // Base 0 takes the base from the text, here 16 because of 0x. The end pointer skips the blank,
  // 0, x, 1 and f, five units, and stands on the z.
  EXPECT_EQ(wcstol16(hex, &end, 0), 31);
  EXPECT_EQ(end, hex + 5);
  const char16_t* word = u"word";
  EXPECT_EQ(wcstoul16(word, &end, 10), 0u);
  // Without any digit the end pointer is the start of the text, which tells a failed reading from
  // a real 0.
  EXPECT_EQ(end, word);
}

TEST(GRPSTRINGNumbers, BaseOutsideTheKnownOnesReadsNothing) {
  // The end pointer is the text itself, never a wild pointer, and the
  // answer 0, for every base the C functions refuse.
  const char16_t* text = u"  123";
  for (int base : {-1, 1, 37, 100}) {
    SCOPED_TRACE(base);
    // The pointer starts with a value that can't be right, so the check below fails if the
    // function forgets to set it. It is reset before each call, or the result of the call before
    // would pass for the next.
    char16_t* end = reinterpret_cast<char16_t*>(0x1);
    EXPECT_EQ(wcstol16(text, &end, base), 0);
    EXPECT_EQ(end, text);
    end = reinterpret_cast<char16_t*>(0x1);
    EXPECT_EQ(wcstoul16(text, &end, base), 0u);
    EXPECT_EQ(end, text);
    end = reinterpret_cast<char16_t*>(0x1);
    EXPECT_EQ(wcstoll16(text, &end, base), 0);
    EXPECT_EQ(end, text);
    end = reinterpret_cast<char16_t*>(0x1);
    EXPECT_EQ(wcstoull16(text, &end, base), 0u);
    EXPECT_EQ(end, text);
  }
  // The bases at the edges still read.
  char16_t* end = nullptr;
  // 2 and 36 are the smallest and largest bases with digits: 101 is 4 + 1 = 5, and z is the last
  // digit, 35.
  EXPECT_EQ(wcstoul16(u"101", &end, 2), 5u);
  EXPECT_EQ(wcstol16(u"z", &end, 36), 35);
}

TEST(GRPSTRINGNumbers, Booleans) {
  struct CASE {
    const char16_t* text;
    bool expected;
  };
  // The words must match whole and in lower case, so True and truex are false. A text that reads
  // as a number is true unless it is 0, negative ones included.
  const std::vector<CASE> cases = {
      {u"true", true},  {u"yes", true}, {u"si", true}, {u"1", true},  {u"-3", true},
      {u"True", false}, {u"no", false}, {u"", false},  {u"0", false}, {u"truex", false},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(GRPSTRING(c.text).ConvertToBoolean(), c.expected) << std::string(c.text, c.text + StringLength(c.text));
}

// --- UTF-8 -------------------------------------------------------------------------------

TEST(GRPSTRINGUTF8, DecodingFromText) {
  const GRPSTRING hero("Héroe");
  // The accented letter takes two bytes in UTF-8 but one unit here, so six bytes give a length of
  // 5.
  EXPECT_EQ(hero.GetSize(), 5);
  EXPECT_EQ(hero.Get()[1], 0xE9);

  // A stray continuation byte is dropped. The literal is split because b is a hexadecimal digit
  // and would otherwise be read as part of the escape.
  EXPECT_EQ(Text(GRPSTRING("a\x80"
                           "b")),
            u"ab");
  EXPECT_EQ(Text(GRPSTRING("a\xED\xA0\x80"
                           "b")),
            u"ab");  // U+D800 dropped
  EXPECT_EQ(Text(GRPSTRING("\xF0\x9F\x98\x80")), (std::u16string{0xD83D, 0xDE00}));
  // A sequence cut short by the terminator vanishes, while ConvertFromUTF8 in the next test puts
  // U+FFFD in its place.
  EXPECT_EQ(Text(GRPSTRING("a\xE2\x82")), u"a");  // cut by the terminator
  EXPECT_EQ(Text(GRPSTRING(std::string("x\xC3\xB1"))), u"x\u00F1");

  GRPSTRING kept(u"old");
  // A null 8-bit text leaves the string as it was, unlike a null 16-bit text, which drops the
  // buffer.
  kept.Set(static_cast<const char*>(nullptr));
  EXPECT_EQ(Text(kept), u"old");
}

TEST(GRPSTRINGUTF8, ConvertFromUTF8ReadsExactlyItsBytes) {
  GRPSTRING s;
  EXPECT_TRUE(s.ConvertFromUTF8("\xF0\x9F\x98\x80", 4));
  // This path gives a single question mark for a four-byte character, where the constructor makes
  // a surrogate pair.
  EXPECT_EQ(Text(s), u"?");

  // Exactly sized heap blocks: a read past them stops AddressSanitizer.
  struct CASE {
    std::string bytes;
    std::u16string expected;
  };
  const std::vector<CASE> cases = {
      {"a\xC3", u"a\uFFFD"}, {"\xE2\x82", u"\uFFFD"},         {"\xC3\xB1", u"\u00F1"},
      {"\xF8z", u"\uFFFDz"}, {"ab\xE2\x82\xAC", u"ab\u20AC"},
  };
  for (const CASE& c : cases) {
    // The block has no terminator and no spare byte, so the conversion must respect the count even
    // when a sequence is cut off at the end.
    std::unique_ptr<char[]> block(new char[c.bytes.size()]);
    std::copy(c.bytes.begin(), c.bytes.end(), block.get());
    GRPSTRING t;
    EXPECT_TRUE(t.ConvertFromUTF8(block.get(), static_cast<int>(c.bytes.size())));
    EXPECT_EQ(Text(t), c.expected);
  }

  GRPSTRING unchanged(u"keep");
  // Nothing but continuation bytes yields no text at all. The conversion then answers false and
  // keeps the old contents.
  EXPECT_FALSE(unchanged.ConvertFromUTF8("\x80\x80", 2));
  EXPECT_EQ(Text(unchanged), u"keep");
}

TEST(GRPSTRINGUTF8, EncodingUnitByUnit) {
  EXPECT_EQ(GRPSTRING(std::u16string{0xE9}).ConvertToStdString(), "\xC3\xA9");
  // Pairs are not joined here; Explode into UTF-8 pieces joins them.
  const GRPSTRING pair(std::u16string{0xD83D, 0xDE00});
  // Each half of the pair is written as three bytes of its own, six in all, where proper UTF-8 has
  // four. The pieces from Explode below show the four-byte form.
  EXPECT_EQ(pair.ConvertToStdString(), "\xED\xA0\xBD\xED\xB8\x80");
  std::vector<std::string> pieces;
  pair.Explode(',', pieces);
  EXPECT_EQ(pieces, std::vector<std::string>{"\xF0\x9F\x98\x80"});

  // One 16-bit unit takes at most three bytes, so a caller needs three per unit and one for the
  // terminator. Here 1 + 2 + 3 = 6 are used.
  char buffer[3 * 4 + 1];
  int count = -1;
  EXPECT_TRUE(GRPSTRING(u"a\u00F1\u20AC").ConvertToUTF8(buffer, count));
  EXPECT_EQ(count, 6);
  EXPECT_STREQ(buffer, "a\xC3\xB1\xE2\x82\xAC");
}

// --- comparison and search ----------------------------------------------------------------

TEST(GRPSTRINGCompare, LengthFirstThenFromTheLastUnit) {
  struct CASE {
    const char16_t* a;
    const char16_t* b;
    int expected;
  };
  // The order is not alphabetical. For ba against ab the lengths match, and the last units, a and
  // b, already decide for -1, whereas a dictionary would put ba second.
  const std::vector<CASE> cases = {
      {u"abc", u"abc", 0}, {u"abc", u"ab", 1},   {u"ab", u"abc", -1},
      {u"abd", u"abc", 1}, {u"abc", u"abd", -1}, {u"ba", u"ab", -1},  // the last units decide first
      {u"", u"", 0},
  };
  for (const CASE& c : cases) {
    const GRPSTRING a(c.a);
    EXPECT_EQ(a.Compare(c.b), c.expected);
    EXPECT_EQ(a.Compare(c.b, StringLength(c.b)), c.expected);
    EXPECT_EQ(a.Compare(GRPSTRING(c.b)), c.expected);
    // CompareStrings is held to the table just for equality, since its sign need not follow the
    // order used by Compare.
    EXPECT_EQ(CompareStrings(c.a, c.b) == 0, c.expected == 0);
  }
  EXPECT_EQ(GRPSTRING(u"\u00E9").Compare("\xE9", 1), 0);
  EXPECT_EQ(CompareStrings("ab", "abc"), -1);
}

TEST(GRPSTRINGCompare, EqualityForms) {
  const GRPSTRING abc(u"abc");
  // A common beginning is not enough: the lengths must match too.
  EXPECT_FALSE(abc.IsEqual(u"ab"));
  EXPECT_FALSE(abc.IsEqual("ab"));
  EXPECT_FALSE(abc == GRPSTRING(u"ab"));
  EXPECT_TRUE(abc.IsEqual("abc"));
  EXPECT_TRUE(abc == u"abc");
  EXPECT_TRUE(abc != "abd");

  GRPSTRING none(nullptr);
  EXPECT_TRUE(none.IsEqual(static_cast<const char16_t*>(nullptr)));
  // IsEqual keeps a missing buffer and an empty text apart, in both directions, while the ==
  // operator below treats them as equal.
  EXPECT_FALSE(none.IsEqual(u""));
  EXPECT_FALSE(GRPSTRING(u"").IsEqual(static_cast<const char16_t*>(nullptr)));
  EXPECT_TRUE(none == GRPSTRING(u""));
  // The < operator orders as a dictionary does and not as Compare does, which would put the longer
  // ab after b.
  EXPECT_TRUE(GRPSTRING(u"ab") < GRPSTRING(u"b"));
}

TEST(GRPSTRINGSearch, FindVariants) {
  const GRPSTRING s(u"abcabc");
  // The second argument is the index where the search starts, while the result still counts from
  // the beginning of the text.
  EXPECT_EQ(s.Find(u"c", 3), 5);
  EXPECT_EQ(s.Find("bc"), 1);
  EXPECT_EQ(s.Find(u"x"), -1);
  EXPECT_EQ(s.Find(u"abc", 4), -1);
  // An empty search text is found at the end, so the answer is the length and neither 0 nor -1.
  EXPECT_EQ(s.Find(u""), 6);
  EXPECT_EQ(s.FindCharacter(u'b', 2), 4);
  EXPECT_EQ(s.FindCharacterFromEnd(u'a'), 3);
  // With 3 as the second argument the letter at index 3 is left out, and the one at index 0 is
  // found.
  EXPECT_EQ(s.FindCharacterFromEnd(u'a', 3), 0);
  EXPECT_EQ(s.Count(u'c'), 2);
}

// --- editing --------------------------------------------------------------------------------

TEST(GRPSTRINGEdit, TrimModes) {
  struct CASE {
    const char16_t* text;
    int mode;
    const char16_t* expected;
  };
  // Mode 0 trims the start and mode 1 the end, while mode 2 removes blanks everywhere, between
  // letters too. An unknown mode such as 7 changes nothing and still answers true.
  const std::vector<CASE> cases = {
      {u"ab  ", 1, u"ab"}, {u" a b ", 2, u"ab"}, {u"   ", 1, u""}, {u"\t\r\n x", 0, u"x"}, {u" x ", 7, u" x "},
  };
  for (const CASE& c : cases) {
    GRPSTRING s(c.text);
    EXPECT_TRUE(s.Trim(c.mode));
    EXPECT_EQ(Text(s), c.expected);
    EXPECT_EQ(s.GetSize(), StringLength(c.expected));
  }

  GRPSTRING quoted(u"xx--ab--");
  EXPECT_EQ(std::u16string(quoted.TrimCharacters(u"-", 2, 0)), u"ab--");
  // Works on what the call before left, since TrimCharacters changes the string itself.
  EXPECT_EQ(std::u16string(quoted.TrimCharacters(u"-", 0, 1)), u"ab");
  GRPSTRING empty(u"");
  EXPECT_EQ(std::u16string(empty.TrimCharacters(u"-", 1, 0)), u"");
}

TEST(GRPSTRINGEdit, SplitExplodeReplaceToken) {
  GRPSTRING left, right;
  EXPECT_TRUE(GRPSTRING(u"key=value").Split(left, u'=', right));
  EXPECT_EQ(Text(left), u"key");
  EXPECT_EQ(Text(right), u"value");
  // Without the separator the whole text goes to the left part, and the right part loses the
  // buffer it had from the split before. Code that reads it must expect a null pointer.
  EXPECT_FALSE(GRPSTRING(u"novalue").Split(left, u'=', right));
  EXPECT_EQ(Text(left), u"novalue");
  EXPECT_EQ(right.Get(), nullptr);

  ZVECTOR<GRPSTRING*> pieces;
  // Empty pieces are skipped, so the four commas leave just two pieces. Each one is allocated for
  // the caller, who has to delete it, as the loop below does.
  EXPECT_TRUE(GRPSTRING(u",a,,b,").Explode(u',', pieces));
  ASSERT_EQ(pieces.GetSize(), 2u);
  EXPECT_EQ(Text(*pieces.Get(0)), u"a");
  EXPECT_EQ(Text(*pieces.Get(1)), u"b");
  for (uint32_t i = 0; i < pieces.GetSize(); ++i) delete pieces.Get(i);

  GRPSTRING twice(u"aa");
  // The new text contains the letter searched for, so the search must go on behind each
  // replacement or it would not end. The -1 comes back although both letters were replaced.
  EXPECT_EQ(twice.Replace(u"a", u"ba"), -1);
  EXPECT_EQ(Text(twice), u"baba");
  twice.Replace(u"", u"x");
  EXPECT_EQ(Text(twice), u"baba");
  twice.Replace(GRPSTRING(u"ba"), GRPSTRING(u""));
  EXPECT_EQ(Text(twice), u"");

  GRPSTRING token;
  // The result counts the units used up, both quotes included but not the comma, while the stored
  // token leaves the quotes out.
  EXPECT_EQ(token.ReadToken(u"\"ab\",x"), 4);
  EXPECT_EQ(Text(token), u"ab");
  EXPECT_EQ(token.GetSize(), 2);
  EXPECT_EQ(token.ReadToken(u"ab,x"), 2);
  EXPECT_EQ(Text(token), u"ab");
  EXPECT_EQ(token.ReadToken(u"\"open"), 6);
  EXPECT_EQ(Text(token), u"open");
}

TEST(GRPSTRINGEdit, InsertDeleteCopy) {
  GRPSTRING s(u"ace");
  EXPECT_TRUE(s.Insert(u"b", 1));
  EXPECT_TRUE(s.Insert(GRPSTRING(u"d"), 3));
  // A position past the end appends, so ace grows through abce and abcde to abcde!.
  EXPECT_TRUE(s.Insert(u"!", 99));
  EXPECT_FALSE(s.Insert(u"", 0));
  EXPECT_EQ(Text(s), u"abcde!");

  s.DeleteLeft(1);
  s.DeleteRight(1);
  EXPECT_EQ(Text(s), u"bcde");
  // Counts larger than what is left are cut down to it, here and in DeleteRight below.
  s.DeleteCharacters(1, 99);
  EXPECT_EQ(Text(s), u"b");
  s.DeleteRight(5);
  EXPECT_EQ(Text(s), u"");
  EXPECT_EQ(s.DeleteCharacter(u'x'), nullptr);

  GRPSTRING t(u"a-b-c");
  t.DeleteCharacter(u'-');
  EXPECT_EQ(Text(t), u"abc");
  GRPSTRING target(u"unchanged");
  // The end index is not included, so 1 to 3 copies two units, yet the answer is 3 and not the
  // number copied.
  EXPECT_EQ(t.Copy(1, 3, target), 3);
  EXPECT_EQ(Text(target), u"bc");
  // An empty range answers -1 and leaves the target's earlier text in place.
  EXPECT_EQ(t.Copy(2, 2, target), -1);
  EXPECT_EQ(Text(target), u"bc");
  t.Copy(1, target);
  EXPECT_EQ(Text(target), u"bc");
}

// --- case -------------------------------------------------------------------------------------

TEST(GRPSTRINGCase, SentenceCaseInSpanish) {
  GRPSTRING s(u"hola. \u00C9L dijo");
  // Capitals go to the first letter of the text and to the first one after a full stop or a line
  // break. Everything else is lowered, accented capitals too, and in the next case a comma or a
  // digit does not start a sentence.
  s.ToSentenceCase();
  EXPECT_EQ(Text(s), u"Hola. \u00C9l dijo");

  GRPSTRING lines(u"\u00F1U, 3 AVES.\n\u00FCBER");
  lines.ToSentenceCase();
  EXPECT_EQ(Text(lines), u"\u00D1u, 3 aves.\n\u00DCber");

  EXPECT_EQ(SpanishToUpper(u'\u00F1'), u'\u00D1');
  EXPECT_EQ(SpanishToLower(u'\u00C1'), u'\u00E1');
  // This letter is not used in Spanish, so the mapping passes it through, although it counts as a
  // Latin letter.
  EXPECT_EQ(SpanishToUpper(u'\u00E3'), u'\u00E3');
  EXPECT_TRUE(IsLatinLetter(0xFF));
  EXPECT_FALSE(IsLatinLetter(u'1'));
}

TEST(GRPSTRINGCase, ClassicLocaleMapping) {
  GRPSTRING s(u"ma\u00F1ana es otro d\u00EDa");
  s.ToUpperCase();
  EXPECT_EQ(Text(s), u"MA\u00F1ANA ES OTRO D\u00EDA");  // only a-z change
  s.ToLowerCase();
  s.Capitalize();
  EXPECT_EQ(Text(s), u"Ma\u00F1ana Es Otro D\u00EDa");

  EXPECT_TRUE(GRPSTRING(u"123 !?").HasNoLetters());
  // Here an accented letter does count as a letter, although the case mapping above leaves it
  // alone.
  EXPECT_FALSE(GRPSTRING(u"12\u00E9").HasNoLetters());
}

// --- strings without a buffer --------------------------------------------------------------------

TEST(GRPSTRINGNoBuffer, EveryMemberIsSafe) {
  // Each entry runs on its own string without a buffer, so one that happens to create a buffer
  // can't hide a failure in the next. Entries without an expectation pass by returning at all.
  const std::vector<std::function<void(GRPSTRING&)>> operations = {
      [](GRPSTRING& s) { s.Trim(2); },
      [](GRPSTRING& s) { s.TrimCharacters(u" ", 1, 0); },
      [](GRPSTRING& s) {
        s.ToUpperCase();
        s.ToLowerCase();
        s.Capitalize();
        s.ToSentenceCase();
      },
      [](GRPSTRING& s) {
        s.DeleteLeft(1);
        s.DeleteRight(1);
        s.DeleteCharacters(0, 1);
        s.DeleteCharacter(u'a');
      },
      [](GRPSTRING& s) {
        s.ReplaceCharacter(u'a', u'b');
        s.Replace(u"a", u"b");
      },
      [](GRPSTRING& s) {
        EXPECT_EQ(s.Find(u"a"), -1);
        EXPECT_EQ(s.FindCharacterFromEnd(u'a'), -1);
      },
      [](GRPSTRING& s) {
        EXPECT_EQ(s.FormatInPlace(u"%d", 5), -1);
        // An empty format needs no room and answers 0, while any real output has nowhere to go and
        // answers -1.
        EXPECT_EQ(s.FormatInPlace(u""), 0);
      },
      [](GRPSTRING& s) { EXPECT_EQ(s.UnFormat(u"%d", nullptr), -1); },
      [](GRPSTRING& s) {
        EXPECT_EQ(s.ConvertToStdString(), "");
        EXPECT_EQ(s.Compare(u""), 0);
      },
      [](GRPSTRING& s) {
        s.CopyCharacters(u"abc", 3);
        s.SetSize(0);
      },
      [](GRPSTRING& s) {
        char16_t* array = nullptr;
        s.CreateArray(array, true);
        // The caller owns the array that CreateArray hands out. Deleting is fine even if the
        // pointer stayed null.
        delete[] array;
      },
      [](GRPSTRING& s) {
        GRPSTRING l, r;
        s.Split(l, u'=', r);
        s.Copy(0, l);
      },
      [](GRPSTRING& s) {
        std::vector<std::string> p;
        s.Explode(',', p);
        EXPECT_TRUE(p.empty());
      },
      [](GRPSTRING& s) {
        EXPECT_TRUE(s.HasNoLetters());
        EXPECT_EQ(s.Count(u'a'), 0);
      },
  };
  for (const auto& operation : operations) {
    GRPSTRING s(u"text");
    s.Empty();
    ASSERT_EQ(s.Get(), nullptr);
    operation(s);
  }

  GRPSTRING grown(nullptr);
  // Appending works without a buffer: the first character creates one.
  grown.Add(u'x');
  grown += u"yz";
  EXPECT_EQ(Text(grown), u"xyz");
}

TEST(GRPSTRINGArray, CreateArraySwapsBytes) {
  char16_t* array = nullptr;
  ASSERT_TRUE(GRPSTRING(u"\u0102A").CreateArray(array, true));
  // The two bytes of each unit change places: 0x0102 becomes 0x0201, and A, 0x0041, becomes
  // 0x4100. The array ends with a zero unit, so it needs one more than the text.
  EXPECT_EQ(array[0], 0x0201);
  EXPECT_EQ(array[1], 0x4100);
  EXPECT_EQ(array[2], 0);
  delete[] array;
}

}  // namespace
