// Date and time: the pattern table, parsing, fields, calendar arithmetic,
// elapsed-time text and the time-of-day helpers. Runs in UTC (set by the
// fixture), with one case in a zone that keeps daylight saving.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "GRPSTRING.h"
#include "ZDATETIME.h"

namespace {

// Sets the process's zone for one test and puts the old one back.
class ZoneScope {
 public:
  // getenv returns a pointer into the environment, which setenv may overwrite, so the old value is
  // copied into oldZone before TZ changes. tzset then makes the C library read the new zone.
  explicit ZoneScope(const char* zone) {
    const char* old = std::getenv("TZ");
    hadZone = old != nullptr;
    if (hadZone) oldZone = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    // An unset TZ and an empty one mean different things to the C library, so a variable that was
    // absent is removed again rather than set to an empty text.
    if (hadZone)
      setenv("TZ", oldZone.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool hadZone = false;
  std::string oldZone;
};

class DateTime : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the zone is set before the test body runs and put
  // back after it, also when an assertion ends the body early.
  ZoneScope zone{"UTC"};
};

// Gives the expected moments without going through the class under test. Months count from 1 here,
// while ZDATETIME's GetMonth and SetMonth count from 0.
int64_t UTCSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // timegm reads the fields as UTC whatever TZ says, which mktime would not do.
  return static_cast<int64_t>(timegm(&t));
}

// Passes true to SetTime, as do the other places here that go on to read fields or text. The calls
// with false are followed by comparisons and differences of seconds alone.
ZDATETIME At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             int code = ZDATETIME::FORMAT_DEFAULT) {
  ZDATETIME date(code);
  date.SetTime(UTCSeconds(year, month, day, hour, minute, second), true);
  return date;
}

// Takes the date by non-const reference because ToText can change it: a date with code 0 comes out
// of it with code 2207.
std::string Text(ZDATETIME& date) {
  GRPSTRING text;
  date.ToText(text);
  return text.ConvertToStdString();
}

// Holds the class's clock at one moment (milliseconds since 1970) while it
// lives, then gives the system clock back.
class FixedClock {
 public:
  // The moment is static, so two living FixedClocks would share it, and the first to be destroyed
  // would bring the system clock back for both. Keep one at a time.
  explicit FixedClock(int64_t milliseconds) { Set(milliseconds); }
  ~FixedClock() { ZDATETIME::SetClock(nullptr); }
  void Set(int64_t milliseconds) {
    // The moment is stored before the clock is installed, so the first reading through it already
    // sees the new value. The lambda captures nothing and outlives no object, since it reads the
    // static member.
    moment = milliseconds;
    ZDATETIME::SetClock([] { return moment.load(); });
  }

 private:
  static inline std::atomic<int64_t> moment{0};
};

// Runs a check that reads "now" at fixed moments, among them the last
// millisecond of a second and of a year, where two readings of a moving
// clock would disagree; the check gets the moment's whole second.
template <class F>
void AtFixedMoments(F check) {
  const int64_t moments[] = {UTCSeconds(2024, 3, 5, 9, 4, 7) * 1000 + 42, UTCSeconds(2024, 3, 5, 9, 4, 7) * 1000 + 999,
                             UTCSeconds(2024, 12, 31, 23, 59, 59) * 1000 + 999};
  for (const int64_t moment : moments) {
    SCOPED_TRACE(moment);
    FixedClock clock(moment);
    // Integer division drops the milliseconds: 1709629447999 / 1000 is 1709629447. The moments are
    // all after 1970, so truncating and rounding down agree. The check runs while the clock is
    // still held.
    EXPECT_TRUE(check(moment / 1000));
  }
}

}  // namespace

TEST_F(DateTime, DefaultDateIsTheEpochInUTC) {
  ZDATETIME date;
  EXPECT_EQ(date.GetTime(), 0);
  EXPECT_EQ(date.GetFormat(), 2207);
  EXPECT_EQ(date.GetYear(), 1970);
  // Months count from 0, as in tm_mon, so January is 0 here while the text below writes 01.
  EXPECT_EQ(date.GetMonth(), 0);
  EXPECT_EQ(date.GetDay(), 1);
  EXPECT_EQ(date.GetMilliseconds(), 0);
  EXPECT_STREQ(date.GetWeekdayName(), "Jueves");
  EXPECT_EQ(Text(date), "01/01/1970 00:00:00");
}

TEST_F(DateTime, EveryFormatCodeWritesItsPattern) {
  struct Case {
    int code;
    const char* text;
  };
  // Many codes read as sums: 152 is 128 (day first, dashes) + 8 (hour) + 16 (minute), and 2048
  // turns dashes into slashes. The rule does not cover the whole table: 1280 is 1024 + 256 and
  // still writes a time, so each code is checked by itself.
  const std::vector<Case> cases = {
      {8, "18"},
      {16, "30"},
      {24, "18:30"},
      {32, "05"},
      {48, "30:05"},
      {56, "18:30:05"},
      {128, "25-12-2023"},
      {152, "25-12-2023 18:30"},
      {184, "25-12-2023 18:30:05"},
      {256, "2023-12-25"},
      {280, "2023-12-25 18:30"},
      {312, "2023-12-25 18:30:05"},
      {512, "12-25-2023"},
      {1280, "18:30:05 2023-12-25"},
      {2176, "25/12/2023"},
      {2200, "25/12/2023 18:30"},
      {2232, "25/12/2023 18:30:05"},
      {2304, "2023/12/25"},
      {2560, "12/25/2023"},
      {3224, "18:30 25/12/2023"},
      {3231, "18:30:05 25/12/2023"},
      {3256, "18:30:05 25/12/2023"},
      // Codes without a pattern of their own take the default one.
      {2207, "25/12/2023 18:30:05"},
      {640, "25/12/2023 18:30:05"},
      {1, "25/12/2023 18:30:05"},
      {-1, "25/12/2023 18:30:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ZDATETIME date = At(2023, 12, 25, 18, 30, 5, c.code);
    EXPECT_EQ(Text(date), c.text);

    // What a code writes, it reads back: dates to the same moment, times
    // of day onto 1 January 1970.
    ZDATETIME back(c.code);
    // Parsing starts from a fresh date with the same code, so nothing of the first date can help
    // the round trip. Comparing the text again covers each field that the pattern holds.
    back.Parse(c.text);
    EXPECT_EQ(Text(back), c.text);
    const bool hasDate = std::string(c.text).size() > 8;  // longer than "HH:MM:SS"
    // For a date the day shows that the calendar part arrived. For a time alone the seconds must
    // stay within the first day: 18:30:05 is 66605, and 66605 / 86400 is 0.
    if (hasDate)
      EXPECT_EQ(back.GetDay(), 25);
    else
      EXPECT_EQ(back.GetTime() / 86400, 0);
  }
}

TEST_F(DateTime, CodeZeroAndCallersPatternsWriteTheDefault) {
  ZDATETIME date = At(2023, 12, 25, 18, 30, 0, 184);
  // Setting a pattern turns the code from 184 to 0. ToText then writes with the default pattern
  // and leaves 2207 as the code, so GetFormat has to be checked both before and after the text is
  // made.
  date.SetPattern(u"%Y");
  EXPECT_EQ(date.GetFormat(), 0);
  EXPECT_EQ(Text(date), "25/12/2023 18:30:00");
  EXPECT_EQ(date.GetFormat(), 2207);

  // Parse does read with the caller's pattern.
  ZDATETIME compact;
  compact.SetPattern(u"%Y%m%d");
  // There are no separators, so each field must stop at its own width: 2024, 03, 01. A reader that
  // took digits greedily would swallow the whole text as the year.
  compact.Parse("20240301");
  EXPECT_EQ(compact.GetTime(), UTCSeconds(2024, 3, 1));

  ZDATETIME zero(0);
  EXPECT_EQ(Text(zero), "01/01/1970 00:00:00");
}

TEST_F(DateTime, ParseReadsTimesOfDayAndStopsOnMismatch) {
  ZDATETIME evening(24);
  evening.Parse("18:30");
  // 18:30 is 64800 + 1800 = 66600 seconds, counted from 1 January 1970 because the pattern has no
  // date.
  EXPECT_EQ(evening.GetTime(), 18 * 3600 + 30 * 60);
  EXPECT_EQ(evening.GetYear(), 1970);

  ZDATETIME wide;
  wide.SetFromText(u"29/02/2024 23:59:58");
  EXPECT_EQ(wide.GetTime(), UTCSeconds(2024, 2, 29, 23, 59, 58));
  EXPECT_STREQ(wide.GetWeekdayName(), "Jueves");

  // A text that stops matching keeps the time and what was read.
  ZDATETIME broken = At(2000, 1, 1, 0, 0, 0, 184);
  // The day and month match before the x fails as a year. The fields now say 25 December while the
  // seconds still say 1 January 2000, so after a failed Parse the fields and GetTime can disagree.
  broken.Parse("25-12-x");
  EXPECT_EQ(broken.GetTime(), UTCSeconds(2000, 1, 1));
  EXPECT_EQ(broken.GetDay(), 25);
  EXPECT_EQ(broken.GetMonth(), 11);
  EXPECT_EQ(broken.GetHour(), 0);
  broken.Parse(nullptr);
  EXPECT_EQ(broken.GetTime(), UTCSeconds(2000, 1, 1));
}

TEST_F(DateTime, ConvertFormatRewritesText) {
  std::string text = "25-12-2023 18:30:00";
  // The text is rewritten in place, and the next call reads this result, so its source code must
  // be the 312 just written.
  EXPECT_TRUE(ZDATETIME::ConvertFormat(text, 184, 312));
  EXPECT_EQ(text, "2023-12-25 18:30:00");
  EXPECT_TRUE(ZDATETIME::ConvertFormat(text, 312, 3224));
  // Code 3224 has no seconds, so they are lost in this step and could not be brought back by
  // converting again.
  EXPECT_EQ(text, "18:30 25/12/2023");
  std::string empty;
  // An empty text counts as converted and stays empty, rather than turning into the epoch.
  EXPECT_TRUE(ZDATETIME::ConvertFormat(empty, 184, 312));
  EXPECT_EQ(empty, "");
}

TEST_F(DateTime, FieldSettersRecomputeTheTime) {
  struct Case {
    const char* what;
    // A lambda without captures converts to a plain function pointer, which lets each row carry
    // its own setter call.
    void (*set)(ZDATETIME&);
    const char* text;
  };
  const std::vector<Case> cases = {
      {"month 11 is December", [](ZDATETIME& d) { d.SetMonth(11); }, "15/12/2023 10:20:30"},
      {"year", [](ZDATETIME& d) { d.SetYear(1999); }, "15/06/1999 10:20:30"},
      {"day 31 of June spills into July", [](ZDATETIME& d) { d.SetDay(31); }, "01/07/2023 10:20:30"},
      {"hour 25 is the next day", [](ZDATETIME& d) { d.SetHour(25); }, "16/06/2023 01:20:30"},
      {"minute -1", [](ZDATETIME& d) { d.SetMinute(-1); }, "15/06/2023 09:59:30"},
      {"second 60", [](ZDATETIME& d) { d.SetSecond(60); }, "15/06/2023 10:21:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZDATETIME date = At(2023, 6, 15, 10, 20, 30);
    c.set(date);
    EXPECT_EQ(Text(date), c.text);
    // The text shows that the fields were normalised, and the parsed copy shows that the seconds
    // moved with them. A setter that updated just one of the two would fail one of these checks.
    ZDATETIME check;
    check.Parse(c.text);
    EXPECT_EQ(date.GetTime(), check.GetTime());
  }
  ZDATETIME december = At(2023, 6, 15);
  december.SetMonth(11);
  EXPECT_EQ(december.GetMonth(), 11);
}

TEST_F(DateTime, CalendarArithmetic) {
  struct Case {
    const char* what;
    int64_t start;
    void (*add)(ZDATETIME&);
    int64_t expected;
  };
  // Overflowing days carry on into the next month instead of being cut to its end: 31 January plus
  // a month is 31 February, which in 2023 (28 days) is 3 March. In the same way 29 February 2025
  // becomes 1 March. The 5000000000 seconds do not fit in 32 bits.
  const std::vector<Case> cases = {
      {"a day back from 1 March 2024 is 29 February", UTCSeconds(2024, 3, 1, 12), [](ZDATETIME& d) { d.AddDays(-1); },
       UTCSeconds(2024, 2, 29, 12)},
      {"a month after 31 January runs into March", UTCSeconds(2023, 1, 31), [](ZDATETIME& d) { d.AddMonths(1); },
       UTCSeconds(2023, 3, 3)},
      {"twelve months make a year", UTCSeconds(2023, 5, 5), [](ZDATETIME& d) { d.AddMonths(12); },
       UTCSeconds(2024, 5, 5)},
      {"a year after 29 February", UTCSeconds(2024, 2, 29), [](ZDATETIME& d) { d.AddYears(1); },
       UTCSeconds(2025, 3, 1)},
      {"hours", UTCSeconds(2023, 12, 31, 23), [](ZDATETIME& d) { d.AddHours(2); }, UTCSeconds(2024, 1, 1, 1)},
      {"minutes", UTCSeconds(2024, 1, 1), [](ZDATETIME& d) { d.AddMinutes(-1); }, UTCSeconds(2023, 12, 31, 23, 59)},
      {"seconds", 0, [](ZDATETIME& d) { d.AddSeconds(5000000000LL); }, 5000000000LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZDATETIME date;
    date.SetTime(c.start, true);
    c.add(date);
    EXPECT_EQ(date.GetTime(), c.expected);
    // A second date is built from the expected seconds alone. Equal texts show that adding also
    // refreshed the fields and did not just move the seconds.
    ZDATETIME fields;
    fields.SetTime(c.expected, true);
    EXPECT_EQ(Text(date), Text(fields));
  }

  ZDATETIME date;
  // The Add methods answer 0 on success, not the new time.
  EXPECT_EQ(date.AddDays(1), 0);
  EXPECT_EQ(date.AddYears(1), 0);
  EXPECT_EQ(date.AddSeconds(1), 0);
}

TEST_F(DateTime, ArithmeticFarOutsideTheCalendarIsHarmless) {
  ZDATETIME date;
  date.SetTime(INT64_MAX, true);
  // A year this far away does not fit in tm_year, so the fields are cleared. Year 0 of struct tm
  // is 1900.
  EXPECT_EQ(date.GetYear(), 1900);  // every field zero
  // A plain signed sum would overflow here and in the calls below, which is undefined behaviour.
  // They have no expectations of their own: they must just return.
  date.AddSeconds(INT64_MAX);
  date.AddYears(INT32_MAX);
  date.SetYear(INT32_MIN);
  date.SetTime(1, false);
  ZDATETIME early;
  early.SetTime(INT64_MIN, false);
  // The true difference, INT64_MIN - 1, does not fit in 64 bits, so the subtraction stops at the
  // smallest value instead of wrapping to a positive one.
  EXPECT_EQ(early - date, INT64_MIN);
}

TEST_F(DateTime, ComparisonUsesTheSecondsAlone) {
  ZDATETIME now;
  now.SetNow();
  ZDATETIME same;
  // The copy gets whole seconds without the milliseconds that SetNow stored in the other date, so
  // equality holds just because the milliseconds are left out of it.
  same.SetTime(now.GetTime(), false);
  EXPECT_TRUE(now == same);
  EXPECT_FALSE(now != same);
  EXPECT_TRUE(now <= same && now >= same);

  ZDATETIME later(same);
  later.AddSeconds(90);
  EXPECT_TRUE(same < later && later > same && same != later);
  EXPECT_EQ(later - same, 90);
  EXPECT_EQ(same - later, -90);
  EXPECT_GE(now.GetMilliseconds(), 0);
  EXPECT_LT(now.GetMilliseconds(), 1000);
}

TEST_F(DateTime, WeekdayNamesAreSpanishWithoutAccents) {
  const char* const names[] = {"Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"};
  for (int i = 0; i < 7; ++i) {
    // The seven days 24 to 30 stay within December, and the index i is also the weekday number,
    // with Sunday as 0.
    ZDATETIME date = At(2023, 12, 24 + i);  // 24 December 2023 was a Sunday
    EXPECT_EQ(date.GetWeekday(), i);
    EXPECT_STREQ(date.GetWeekdayName(), names[i]);
  }
}

TEST_F(DateTime, ElapsedTimeAndItsText) {
  AtFixedMoments([](int64_t now) {
    ZDATETIME date;
    date.SetTime(now - 90, true);
    std::string text;
    // Both methods read the clock themselves. With the clock held they see the same instant, so
    // the two answers must agree exactly.
    return date.GetElapsedText(text) == 90 && text == "00:01:30" && date.GetElapsedSeconds() == 90;
  });
  AtFixedMoments([](int64_t now) {
    ZDATETIME date;
    date.SetTime(now - (2 * 86400 + 3 * 3600 + 4 * 60 + 5), true);
    std::string text;
    // 172800 + 10800 + 240 + 5 = 183845 seconds. The day count is written from the first full day
    // on: the case above, 90 seconds, has no "0 d".
    return date.GetElapsedText(text) == 183845 && text == "2 d 03:04:05";
  });

  ZDATETIME future;
  future.SetNow();
  // The system clock is good enough here: an hour ahead leaves far more room than the test needs
  // to run. A moment still to come counts as 0 elapsed and clears the text left in the argument.
  future.AddHours(1);
  std::string text = "left over";
  EXPECT_EQ(future.GetElapsedText(text), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(future.GetElapsedSeconds(), 0);
}

TEST_F(DateTime, SecondsBetweenAndSince) {
  // The result is the second text minus the first, so it is negative when the second is earlier,
  // as in the next line.
  EXPECT_EQ(ZDATETIME::SecondsBetween("01-01-2024", "02-01-2024", 128), 86400);
  EXPECT_EQ(ZDATETIME::SecondsBetween("10:00", "09:30", 24), -1800);

  AtFixedMoments([](int64_t now) {
    ZDATETIME hourAgo(312);
    hourAgo.SetTime(now - 3600, true);
    return ZDATETIME::SecondsSince(Text(hourAgo).c_str(), 312) == 3600;
  });
  // A pattern of minutes drops the seconds of now as well.
  AtFixedMoments([](int64_t now) {
    ZDATETIME thisMinute(152);
    thisMinute.SetTime(now, true);
    // At 09:04:07 the text says 09:04 and parses to 09:04:00. Now is cut to the minute too, so the
    // answer is 0 and not 7.
    return ZDATETIME::SecondsSince(Text(thisMinute).c_str(), 152) == 0;
  });
}

TEST_F(DateTime, ParseHourMinuteKeepsTodaysDate) {
  AtFixedMoments([](int64_t now) {
    const struct tm evening = ZDATETIME::ParseHourMinute("18:07");
    ZDATETIME today;
    today.SetTime(now, true);
    // The date must be that of the held clock. The last fixed moment, 31 December, would show a
    // date taken one instant too late as 1 January.
    return evening.tm_hour == 18 && evening.tm_min == 7 && evening.tm_sec == 0 && evening.tm_mday == today.GetDay() &&
           evening.tm_mon == today.GetMonth();
  });
  AtFixedMoments([](int64_t now) {
    ZDATETIME today;
    today.SetTime(now, true);
    const struct tm partial = ZDATETIME::ParseHourMinute("x:5");  // the hour is not a number: kept
    return partial.tm_hour == today.GetHour() && partial.tm_min == 5;
  });
}

TEST_F(DateTime, IsNowBetweenDailyWindows) {
  struct Case {
    const char* what;
    const char* start;
    const char* end;
    int64_t dayOffset;  // the moment tested: today's midnight plus this
    bool inside;
  };
  const int64_t h = 3600;
  const std::vector<Case> cases = {
      {"inside", "10:00", "12:00", 11 * h, true},
      {"at the start", "10:00", "12:00", 10 * h, true},
      {"at the end", "10:00", "12:00", 12 * h, true},
      {"just after", "10:00", "12:00", 12 * h + 1, false},
      {"before", "10:00", "12:00", 9 * h, false},
      {"overnight, late", "22:00", "02:00", 23 * h, true},
      {"overnight, after midnight", "22:00", "02:00", 25 * h, true},
      {"overnight, in the gap", "22:00", "02:00", 21 * h, false},
      {"midnight start begins the day before", "00:00", "01:00", -12 * h, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AtFixedMoments([&](int64_t now) {
      const int64_t midnight = now - now % 86400;  // UTC
      // The third argument is an offset in seconds added to now, so subtracting now makes the
      // tested moment independent of the clock. At 09:04:07, testing 11:00 gives 39600 - 32647 =
      // 6953. Both ends of a window belong to it, to the second: 12:00:00 is inside and 12:00:01
      // is outside.
      return ZDATETIME::IsNowBetween(c.start, c.end, midnight + c.dayOffset - now) == c.inside;
    });
  }
}

TEST_F(DateTime, AlarmFiresOnceInItsMinute) {
  // The alarm remembers its last answers for the whole process: each run
  // of this test starts on a day of its own.
  static int run = 0;
  // Repeating the test in one process moves it on by a day each time, because an alarm remembered
  // from the run before would silence this one at the same moment.
  const int64_t nineFour = (UTCSeconds(2024, 3, 5, 9, 4, 7) + 86400 * run++) * 1000;
  FixedClock clock(nineFour);
  EXPECT_FALSE(ZDATETIME::IsAlarmTime("09-04")) << "only ':' separates hour and minute";

  // Each new question moves the clock by at least a second, since a second call within one second
  // answers false whatever the text says and would hide the reason being tested.
  clock.Set(nineFour + 1000);
  EXPECT_FALSE(ZDATETIME::IsAlarmTime("09:05")) << "another minute";
  clock.Set(nineFour + 2000);
  EXPECT_TRUE(ZDATETIME::IsAlarmTime("09:04"));
  EXPECT_FALSE(ZDATETIME::IsAlarmTime("09:04")) << "a second call in the same second";
  clock.Set(nineFour + 3000);
  EXPECT_FALSE(ZDATETIME::IsAlarmTime("09:04")) << "within a minute of firing";

  // The alarm fired at +2 seconds, so +62 is exactly 60 seconds later and the pause is over.
  clock.Set(nineFour + 62000);  // 09:05:09, a minute after firing
  EXPECT_TRUE(ZDATETIME::IsAlarmTime("09:05"));
  clock.Set(nineFour + 63000);
  EXPECT_FALSE(ZDATETIME::IsAlarmTime(nullptr));
}

TEST_F(DateTime, NowComesFromOneInjectableClock) {
  {
    // The inner block ends this clock's life, and its destructor brings the system clock back for
    // the checks below.
    FixedClock clock(UTCSeconds(2024, 3, 5, 9, 4, 7) * 1000 + 999);
    ZDATETIME now;
    EXPECT_EQ(now.SetNow(), UTCSeconds(2024, 3, 5, 9, 4, 7));
    EXPECT_EQ(now.GetMilliseconds(), 999);
    EXPECT_EQ(now.GetSecond(), 7);
    EXPECT_EQ(ZDATETIME::NowMilliseconds(), UTCSeconds(2024, 3, 5, 9, 4, 7) * 1000 + 999);

    // Times before 1970 round down: -1 ms is second -1 plus 999 ms. Truncating division would give
    // second 0 and -1 ms.
    clock.Set(-1);  // the last millisecond before 1970
    EXPECT_EQ(now.SetNow(), -1);
    EXPECT_EQ(now.GetMilliseconds(), 999);
  }
  // Back on the system clock.
  const int64_t before = static_cast<int64_t>(::time(nullptr));
  ZDATETIME now;
  now.SetNow();
  // The lower bound leaves a second for clock sources that round differently, the upper one a
  // minute for a slow machine.
  EXPECT_GE(now.GetTime(), before - 1);
  EXPECT_LE(now.GetTime(), before + 60);
}

// Local time in a zone with daylight saving (central European rules, given
// as a POSIX zone so no zone database is needed).
TEST(DateTimeZone, LocalFieldsFollowTheZone) {
  // POSIX signs run the other way round, so CET-1 means one hour east of UTC. Summer time starts
  // on the last Sunday of March and ends on the last Sunday of October at 03:00.
  ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");

  ZDATETIME local;
  local.SetTime(0, true);
  EXPECT_EQ(Text(local), "01/01/1970 01:00:00");

  // Without a local bit in the code the fields stay UTC.
  ZDATETIME utc(184);
  utc.SetTime(0, true);
  EXPECT_EQ(Text(utc), "01-01-1970 00:00:00");

  ZDATETIME evening(24);
  evening.Parse("18:30");
  // 18:30 is read as local time, one hour ahead of UTC on 1 January 1970, so the moment is 17:30
  // UTC, or 63000 seconds.
  EXPECT_EQ(evening.GetTime(), 17 * 3600 + 30 * 60);

  // Across the spring change: a day of seconds moves the clock by 25 hours,
  // a calendar day (fields) keeps the hour.
  ZDATETIME bySeconds;
  bySeconds.Parse("30/03/2024 12:00:00");
  ZDATETIME byFields(bySeconds);
  bySeconds.AddDays(1);
  byFields.SetDay(31);
  EXPECT_EQ(Text(bySeconds), "31/03/2024 13:00:00");
  EXPECT_EQ(Text(byFields), "31/03/2024 12:00:00");
  // 12:00 in summer time is 10:00 UTC, and 13:00 is 11:00 UTC, so the date moved by its fields is
  // an hour earlier.
  EXPECT_EQ(byFields - bySeconds, -3600);
}
