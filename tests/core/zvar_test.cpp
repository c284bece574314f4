// The variant value: conversions between its nine types, the text forms and
// their quirks (GetText re-types a number for good), copying, SetData and
// the equality tests.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "GRPSTRING.h"
#include "ZDATETIME.h"
#include "ZVAR.h"

namespace {

// Converts the 16-bit result of GetText to UTF-8 so it can be compared with the plain literals
// used in these tests.
std::string Utf8(const char16_t* text) { return GRPSTRING(text).ConvertToStdString(); }

}  // namespace

TEST(Variant, NewVariantIsNull) {
  ZVAR var;
  EXPECT_TRUE(var.IsNull());
  EXPECT_EQ(var.GetType(), 0u);
  EXPECT_EQ(var.GetSize(), 0);
  EXPECT_EQ(var.GetInteger(), 0);
  EXPECT_EQ(var.GetULongLong(), 0u);
  EXPECT_EQ(var.GetDouble(), 0.0);
  EXPECT_FALSE(var.GetBoolean());
  EXPECT_EQ(var.GetStdString(), "");
  EXPECT_EQ(var.GetWideString(), u"");
  std::string text;
  // ToStdString and GetStdString disagree on a NULL: this one succeeds and writes the word NULL,
  // while GetStdString gave an empty text above.
  EXPECT_TRUE(var.ToStdString(text));
  EXPECT_EQ(text, "NULL");

  // A type code alone does not make a value.
  var.SetType(ZVAR::TYPE_DOUBLE);
  EXPECT_TRUE(var.IsNull());
  EXPECT_EQ(var.GetInteger(), 0);
  EXPECT_EQ(var.GetStdString(), "");

  // GetText of NULL stores an empty text.
  EXPECT_EQ(Utf8(var.GetText()), "");
  EXPECT_EQ(var.GetType(), 8u);
  EXPECT_FALSE(var.IsNull());
}

// Each row fills a fresh variant, reads it through every plain getter and calls GetText last. That
// order matters, because GetText may change the type and would spoil the checks before it.
TEST(Variant, ConversionsOfEveryType) {
  struct Case {
    const char* what;
    std::function<void(ZVAR&)> set;
    uint32_t type;
    // Numbers report the bytes of their block, 4 or 8. Texts report 16 whatever their length: "1"
    // and "12abc" give the same size.
    int size;
    int asInt;
    // Narrowing keeps the low 32 bits. For -5000000000 that leaves 3589934592 unsigned, and the
    // same bits read as a signed int are -705032704.
    uint32_t asDWord;
    int64_t asLongLong;
    uint64_t asULongLong;
    // A text can give different numbers to different getters: for "2.5e1" the integer getters stop
    // at the point and give 2, while the floating ones read the exponent and give 25.
    double asDouble;
    // A number counts as true when its integer part is not zero, so 0.5 is false and 2.75 is true.
    // A text is true only when it is exactly "true"; "True" and even "1" are false.
    bool asBoolean;
    const char* stdString;
    // Types 1, 5 and 7 have a text here. A float comes out with six decimals, "2.750000", where
    // GetStdString gives the short "2.75".
    const char* toStdString;  // null: ToStdString answers false
  };
  // The expected values for 1e300 and NaN matter because C++ leaves converting a double outside
  // the integer's range undefined. The getters must clamp to the limit of the target type and turn
  // NaN into 0.
  const std::vector<Case> cases = {
      {"int 7", [](ZVAR& v) { v.Set(7); }, 1, 4, 7, 7, 7, 7, 7.0, true, "7", "7"},
      {"int -1", [](ZVAR& v) { v.Set(-1); }, 1, 4, -1, 4294967295u, -1, UINT64_MAX, -1.0, true, "-1", "-1"},
      {"unsigned", [](ZVAR& v) { v.Set(4294967295u); }, 2, 4, -1, 4294967295u, 4294967295LL, 4294967295u, 4294967295.0,
       true, "4294967295", nullptr},
      {"int64", [](ZVAR& v) { v.Set(-5000000000LL); }, 3, 8, -705032704, 3589934592u, -5000000000LL,
       18446744068709551616u, -5e9, true, "-5000000000", nullptr},
      {"uint64", [](ZVAR& v) { v.Set(UINT64_MAX); }, 4, 8, -1, 4294967295u, -1, UINT64_MAX, 18446744073709551615.0,
       true, "18446744073709551615", nullptr},
      {"float 2.75", [](ZVAR& v) { v.Set(2.75f); }, 5, 4, 2, 2, 2, 2, 2.75, true, "2.75", "2.750000"},
      {"float 0.5", [](ZVAR& v) { v.Set(0.5f); }, 5, 4, 0, 0, 0, 0, 0.5, false, "0.5", "0.500000"},
      {"float -2.5", [](ZVAR& v) { v.Set(-2.5f); }, 5, 4, -2, 4294967294u, -2, UINT64_MAX - 1, -2.5, true, "-2.5",
       "-2.500000"},
      {"double 5", [](ZVAR& v) { v.Set(5.0); }, 6, 8, 5, 5, 5, 5, 5.0, true, "5", nullptr},
      {"double 0.1", [](ZVAR& v) { v.Set(0.1); }, 6, 8, 0, 0, 0, 0, 0.1, false, "0.1", nullptr},
      {"huge double saturates", [](ZVAR& v) { v.Set(1e300); }, 6, 8, INT_MAX, UINT32_MAX, INT64_MAX, UINT64_MAX, 1e300,
       true, "1e+300", nullptr},
      {"NaN gives 0", [](ZVAR& v) { v.Set(std::nan("")); }, 6, 8, 0, 0, 0, 0, std::nan(""), false, "nan", nullptr},
      {"8-bit 12abc", [](ZVAR& v) { v.Set("12abc"); }, 7, 16, 12, 12, 12, 12, 12.0, false, "12abc", "12abc"},
      {"8-bit true", [](ZVAR& v) { v.Set("true"); }, 7, 16, 0, 0, 0, 0, 0.0, true, "true", "true"},
      {"8-bit True", [](ZVAR& v) { v.Set(std::string("True")); }, 7, 16, 0, 0, 0, 0, 0.0, false, "True", "True"},
      {"8-bit 1", [](ZVAR& v) { v.Set("1"); }, 7, 16, 1, 1, 1, 1, 1.0, false, "1", "1"},
      {"8-bit UTF-8", [](ZVAR& v) { v.Set("H\xC3\xA9roe"); }, 7, 16, 0, 0, 0, 0, 0.0, false, "H\xC3\xA9roe",
       "H\xC3\xA9roe"},
      {"16-bit -3", [](ZVAR& v) { v.Set(u"-3"); }, 8, 16, -3, 4294967293u, -3, UINT64_MAX - 2, -3.0, false, "-3",
       nullptr},
      {"16-bit 2.5e1", [](ZVAR& v) { v.Set(std::u16string(u"2.5e1")); }, 8, 16, 2, 2, 2, 2, 25.0, false, "2.5e1",
       nullptr},
      {"GRPSTRING", [](ZVAR& v) { v.Set(GRPSTRING(u"true")); }, 8, 16, 0, 0, 0, 0, 0.0, true, "true", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZVAR var;
    c.set(var);
    EXPECT_EQ(var.GetType(), c.type);
    EXPECT_EQ(var.GetSize(), c.size);
    EXPECT_EQ(var.GetInteger(), c.asInt);
    EXPECT_EQ(var.GetDWord(), c.asDWord);
    EXPECT_EQ(var.GetLongLong(), c.asLongLong);
    EXPECT_EQ(var.GetULongLong(), c.asULongLong);
    // NaN is unequal to itself, so the ordinary comparisons below would fail even on a correct
    // result.
    if (std::isnan(c.asDouble))
      EXPECT_TRUE(std::isnan(var.GetDouble()) && std::isnan(var.GetFloat()));
    else {
      EXPECT_DOUBLE_EQ(var.GetDouble(), c.asDouble);
      EXPECT_FLOAT_EQ(var.GetFloat(), static_cast<float>(c.asDouble));
    }
    EXPECT_EQ(var.GetBoolean(), c.asBoolean);
    EXPECT_EQ(var.GetStdString(), c.stdString);
    EXPECT_EQ(GRPSTRING(var.GetWideString()).ConvertToStdString(), c.stdString);

    // The marker text shows that a refused ToStdString leaves the caller's string alone instead of
    // emptying it.
    std::string out = "untouched";
    EXPECT_EQ(var.ToStdString(out), c.toStdString != nullptr);
    EXPECT_EQ(out, c.toStdString != nullptr ? c.toStdString : "untouched");
    EXPECT_EQ(var.GetType(), c.type);  // none of the above re-types

    // GetText makes the text form the value, for good.
    EXPECT_EQ(Utf8(var.GetText()), c.stdString);
    // An 8-bit text keeps its type although GetText hands out 16-bit characters; all the other
    // types in the table become type 8.
    EXPECT_EQ(var.GetType(), c.type == 7 ? 7u : 8u);
    EXPECT_EQ(var.GetSize(), 16);
  }
}

TEST(Variant, GetTextRetypesANumberForGood) {
  ZVAR var;
  var.Set(7);
  EXPECT_EQ(var.GetStdString(), "7");
  EXPECT_EQ(var.GetType(), 1u);
  const char16_t* text = var.GetText();
  EXPECT_EQ(Utf8(text), "7");
  EXPECT_EQ(var.GetType(), 8u);
  EXPECT_EQ(var.GetSize(), 16);
  // The number is now parsed back from the text "7", since the integer block is gone.
  EXPECT_EQ(var.GetInteger(), 7);
  std::string out = "untouched";
  EXPECT_FALSE(var.ToStdString(out));  // type 8 is not written

  // A text comparison re-types as well; the UTF-8 one does not.
  ZVAR number;
  number.Set(5);
  EXPECT_TRUE(number == std::string("5"));
  // The std::string comparison only looks at the value, so the number is still an int for the next
  // comparison, which does change it.
  EXPECT_EQ(number.GetType(), 1u);
  EXPECT_TRUE(number == u"5");
  EXPECT_EQ(number.GetType(), 8u);
}

TEST(Variant, SettersReuseOrFreeTheHeldValue) {
  ZVAR var;
  var.Set(1);
  // The block's address shows whether a setter reused the storage. Setting the same type again
  // must write in place.
  void* block = var.GetData();
  var.Set(2);
  EXPECT_EQ(var.GetData(), block);
  EXPECT_EQ(var.GetInteger(), 2);

  // A text object is reused between the two text types.
  var.Set("text");
  // Here the address is that of the text object. It must survive a change from 8-bit to 16-bit and
  // back, with only the type code following the last setter.
  void* text = var.GetData();
  var.Set(u"wide");
  EXPECT_EQ(var.GetData(), text);
  EXPECT_EQ(var.GetType(), 8u);
  var.Set(std::string("narrow"));
  EXPECT_EQ(var.GetData(), text);
  EXPECT_EQ(var.GetType(), 7u);

  // An int on a text frees the text (a leak would fail under the sanitizer).
  var.Set(3);
  EXPECT_EQ(var.GetType(), 1u);
  EXPECT_EQ(var.GetInteger(), 3);

  // Null texts.
  var.Set(static_cast<const char*>(nullptr));
  // A null narrow text still makes a type 7 value that reads as empty, which is not the same as a
  // NULL variant.
  EXPECT_EQ(var.GetType(), 7u);
  EXPECT_EQ(var.GetStdString(), "");
  EXPECT_TRUE(var.SetText(nullptr));
  // After SetText(nullptr) GetText returns a null pointer, not an empty text, so a caller has to
  // check it before use. GetStdString still answers with an empty string.
  EXPECT_EQ(var.GetText(), nullptr);
  EXPECT_EQ(var.GetStdString(), "");

  EXPECT_TRUE(var.Clear());
  EXPECT_TRUE(var.IsNull());
  EXPECT_EQ(var.GetType(), 0u);
}

TEST(Variant, CopyKeepsTypeAndValue) {
  struct Case {
    const char* what;
    std::function<void(ZVAR&)> set;
  };
  // The unpaired surrogate has no valid UTF-8 form, so a copy that passed through UTF-8 could
  // alter it. The 16-bit comparison below would show that.
  const std::vector<Case> cases = {
      {"int", [](ZVAR& v) { v.Set(-7); }},         {"uint64", [](ZVAR& v) { v.Set(UINT64_MAX); }},
      {"double", [](ZVAR& v) { v.Set(2.5); }},     {"type 7", [](ZVAR& v) { v.Set("caf\xC3\xA9"); }},
      {"type 8", [](ZVAR& v) { v.Set(u"wide"); }}, {"unpaired surrogate", [](ZVAR& v) { v.Set(u"a\xD800z"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZVAR source;
    c.set(source);

    ZVAR copied(source);
    ZVAR assigned;
    // The target holds a text first, so that assigning a number has to replace a value of another
    // kind.
    assigned.Set("something else");
    assigned = source;
    for (ZVAR* copy : {&copied, &assigned}) {
      EXPECT_EQ(copy->GetType(), source.GetType());
      EXPECT_EQ(copy->GetSize(), source.GetSize());
      // Different addresses prove a deep copy; with a shared block both variants would free the
      // same memory.
      EXPECT_NE(copy->GetData(), source.GetData());
      EXPECT_EQ(copy->GetWideString(), source.GetWideString());
    }
  }

  // A NULL source empties the target; self-assignment changes nothing.
  ZVAR target;
  target.Set(9);
  ZVAR null;
  target = null;
  EXPECT_TRUE(target.IsNull());
  EXPECT_EQ(target.GetType(), 0u);
  ZVAR self;
  self.Set(4);
  ZVAR& alias = self;
  // An assignment that cleared its target before reading the source would lose the 4 here.
  self = alias;
  EXPECT_EQ(self.GetInteger(), 4);
}

TEST(Variant, SetData) {
  // The same bits are -2 as a signed int and 4294967294 as unsigned, so the result shows which
  // type code was used to read them.
  const uint32_t four = 0xFFFFFFFEu;
  const int64_t eight = -2;
  // Two bytes given to a type that reads four: the missing upper bytes must count as zero, giving
  // 0x1234 and not stray memory.
  const uint16_t two = 0x1234;
  struct Case {
    const char* what;
    uint32_t type;
    const void* bytes;
    int size;
    bool result;
    // A refused call leaves the int 99 and its type 1 in place. Type 0 or size 0 is accepted and
    // empties the variant.
    uint32_t typeAfter;
    bool null;
    int64_t asLongLong;
  };
  // Types 7 and 8 hold a text object, not loose bytes, so a raw block under those codes has to be
  // refused whatever its size.
  const std::vector<Case> cases = {
      {"unsigned block", 2, &four, 4, true, 2, false, 4294967294LL},
      {"64-bit block", 3, &eight, 8, true, 3, false, -2},
      {"no bytes gives zeros", 6, nullptr, 8, true, 6, false, 0},
      {"short block reads as zero-extended", 1, &two, 2, true, 1, false, 0x1234},
      {"type 0", 0, &four, 4, true, 0, true, 0},
      {"size 0", 2, &four, 0, true, 0, true, 0},
      {"negative size refused", 2, &four, -4, false, 1, false, 99},
      {"raw block under type 7 refused", 7, &four, 4, false, 1, false, 99},
      {"raw block under type 8 refused", 8, &four, 16, false, 1, false, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZVAR var;
    var.Set(99);
    EXPECT_EQ(var.SetData(c.type, c.bytes, c.size), c.result);
    EXPECT_EQ(var.GetType(), c.typeAfter);
    EXPECT_EQ(var.IsNull(), c.null);
    EXPECT_EQ(var.GetLongLong(), c.asLongLong);
  }

  ZVAR var;
  ASSERT_TRUE(var.SetData(2, &four, 4));
  EXPECT_EQ(var.GetDWord(), four);
  EXPECT_EQ(var.GetSize(), 4);
}

TEST(Variant, ChangedTypeCodeNeverMisreadsTheValue) {
  ZVAR number;
  number.Set(5);
  // SetType changes the code and leaves the int block as it is. The getters must not take that
  // block for a text object, so they answer 0 or false.
  number.SetType(ZVAR::TYPE_WIDESTRING);
  EXPECT_EQ(number.GetInteger(), 0);
  std::string out;
  EXPECT_FALSE(number.ToStdString(out));

  ZVAR wide;
  wide.Set(u"12");
  wide.SetType(ZVAR::TYPE_LONGLONG);
  // The other way round, the held text is still read as a text: "12" is parsed to 12 although the
  // code names a 64-bit integer.
  EXPECT_EQ(wide.GetLongLong(), 12);
  EXPECT_EQ(wide.GetStdString(), "12");
  // Both are freed by what they hold when they go (checked by the sanitizer).
}

TEST(Variant, EqualityTests) {
  ZVAR var;
  var.Set(7);
  EXPECT_TRUE(var == 7);
  EXPECT_FALSE(var == 0);
  EXPECT_TRUE(var == 7u);
  EXPECT_FALSE(var == 8);
  EXPECT_TRUE(var == 7ull);
  EXPECT_TRUE(var == 7.0f);

  ZVAR negative;
  negative.Set(-1);
  // The int -1 is sign-extended to 64 bits, which gives the same bits as UINT64_MAX.
  EXPECT_TRUE(negative == static_cast<unsigned long long>(UINT64_MAX));

  ZVAR text;
  text.Set("H\xC3\xA9roe");
  EXPECT_TRUE(text == u"H\u00E9roe");
  EXPECT_TRUE(text == GRPSTRING(u"H\u00E9roe"));
  EXPECT_TRUE(text == "H\xE9roe");  // bytes widened one by one
  // A char pointer is not decoded as UTF-8: C3 and A9 become two characters and no longer match
  // the single one held. The std::string overload below does decode.
  EXPECT_FALSE(text == "H\xC3\xA9roe");
  EXPECT_TRUE(text == std::string("H\xC3\xA9roe"));  // UTF-8
  EXPECT_FALSE(text == u"Heroe");
  EXPECT_EQ(text.GetType(), 7u);
}

TEST(Variant, DatesTravelAsText) {
  const char* old = std::getenv("TZ");
  // The value is copied because setenv may invalidate what getenv returned. Afterwards the old
  // pointer serves only to tell an unset TZ from an empty one.
  const std::string oldZone = old != nullptr ? old : "";
  setenv("TZ", "UTC", 1);
  // The C library picks up the changed TZ here; the expected text depends on it.
  tzset();

  ZDATETIME christmas;
  christmas.SetTime(1703529000, true);  // 25/12/2023 18:30:00 UTC
  ZVAR var;
  var.Set(christmas);
  EXPECT_EQ(var.GetType(), 8u);
  EXPECT_EQ(var.GetStdString(), "25/12/2023 18:30:00");
  // The text is parsed back in the same zone, so the round trip returns the same second.
  EXPECT_EQ(var.GetDateTime().GetTime(), 1703529000);

  ZVAR number;
  number.Set(3);
  // Asking a number for a date goes through its text form, which leaves it as type 8 like GetText
  // does.
  number.GetDateTime();
  EXPECT_EQ(number.GetType(), 8u);

  if (old != nullptr)
    setenv("TZ", oldZone.c_str(), 1);
  else
    unsetenv("TZ");
  // Later tests in this process must see the restored zone too.
  tzset();
}
