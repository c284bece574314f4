// ZDATETIME: a date and time value.
//
// Seconds since 1970-01-01 00:00:00 UTC together with their broken-down
// calendar form (kept in step by every operation that changes either, except
// a Parse that fails), milliseconds (SetNow only) and a format code choosing
// the strftime pattern used to write and read text. Local time is the
// process's time zone; nothing here sets it.
//
// Sections: construction and setting; fields; arithmetic and comparison;
// text; elapsed time and time of day.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "GRPSTRING.h"

class ZDATETIME {
 public:
  // Format code bits. Only the codes of the pattern table have patterns of
  // their own; every other code writes "%d/%m/%Y %H:%M:%S".
  enum FORMAT {
    FORMAT_LOCAL = 7,  // any of bits 0-2: SetTime may use local time
    FORMAT_HOURS = 8,
    FORMAT_MINUTES = 16,
    FORMAT_SECONDS = 32,
    FORMAT_DAY_MONTH_YEAR = 128,
    FORMAT_YEAR_MONTH_DAY = 256,
    FORMAT_MONTH_DAY_YEAR = 512,
    FORMAT_TIME_FIRST = 1024,
    FORMAT_SLASHES = 2048,
    FORMAT_DEFAULT = 2207,
  };

  // --- construction and setting --------------------------------------------

  // SetFormat(code), then SetTime(0, false): 1970-01-01 00:00:00 UTC.
  explicit ZDATETIME(int format = FORMAT_DEFAULT);
  ZDATETIME(const ZDATETIME& other) = default;
  ZDATETIME& operator=(const ZDATETIME& other) = default;
  virtual ~ZDATETIME() = default;

  // Every "now" of this class (SetNow, the elapsed time, the time-of-day
  // helpers) reads one wall clock, in milliseconds since 1970: the system's
  // real-time clock unless a clock is set (tests set a fixed one; null
  // restores the system's).
  typedef int64_t (*CLOCK)();
  static void SetClock(CLOCK clock);
  static int64_t NowMilliseconds();

  // The clock's current second (local fields) and milliseconds; returns
  // the time.
  int64_t SetNow();
  // Local fields when `local` is set and the code has one of bits 0-2, UTC
  // fields otherwise. A time the calendar cannot hold zeroes the nine
  // fields and answers false.
  bool SetTime(int64_t seconds, bool local);
  // The time recomputed from the fields read as local time (normalising
  // them as mktime does); returns it.
  int64_t UpdateTime();

  int64_t GetTime() const { return time; }
  const struct tm& GetFields() const { return fields; }

  // --- fields ----------------------------------------------------------------

  // Each setter writes its field, leaves daylight saving to the conversion
  // and recomputes the time (UpdateTime).
  int GetYear() const { return fields.tm_year + 1900; }
  void SetYear(int year);
  int GetMonth() const { return fields.tm_mon; }  // 0-11
  void SetMonth(int month);
  int GetDay() const { return fields.tm_mday; }
  void SetDay(int day);
  int GetHour() const { return fields.tm_hour; }
  void SetHour(int hour);
  int GetMinute() const { return fields.tm_min; }
  void SetMinute(int minute);
  int GetSecond() const { return fields.tm_sec; }
  void SetSecond(int second);
  int GetMilliseconds() const { return milliseconds; }
  int GetWeekday() const { return fields.tm_wday; }  // 0 Sunday
  // "Domingo" ... "Sabado" (without accents); "" for any other weekday.
  const char* GetWeekdayName() const;

  // --- arithmetic and comparison ---------------------------------------------

  // Added to the fields, then the time recomputed; 0.
  int AddYears(int n);
  int AddMonths(int n);
  // Added to the time; the fields become its local time. 0.
  int AddDays(int n);
  int AddHours(int n);
  int AddMinutes(int n);
  int AddSeconds(int64_t n);

  // The time alone is compared (milliseconds and fields are ignored).
  bool operator==(const ZDATETIME& other) const { return time == other.time; }
  bool operator!=(const ZDATETIME& other) const { return time != other.time; }
  bool operator<(const ZDATETIME& other) const { return time < other.time; }
  bool operator<=(const ZDATETIME& other) const { return time <= other.time; }
  bool operator>(const ZDATETIME& other) const { return time > other.time; }
  bool operator>=(const ZDATETIME& other) const { return time >= other.time; }
  // This time minus the other's, in seconds.
  int64_t operator-(const ZDATETIME& other) const;

  // --- text ------------------------------------------------------------------

  // Stores the code and its pattern from the table.
  void SetFormat(int code);
  // A pattern of the caller's, with the code 0. ToText does not use it (a
  // code of 0 writes with the default pattern); Parse does.
  void SetPattern(const char16_t* pattern);
  int GetFormat() const { return format; }
  const GRPSTRING& GetPattern() const { return pattern; }

  // Writes the fields with strftime and the pattern (the default code and
  // pattern are set first when the code is 0 or the pattern empty). True.
  bool ToText(GRPSTRING& out);
  // Reads the text with the pattern: the fields start cleared; a pattern of
  // time only puts the date on 1970-01-01; the time is then recomputed as
  // local time. Text that does not match stops the reading: the time keeps
  // its value and the fields keep what was read (the others 0).
  ZDATETIME& Parse(const char* text);
  ZDATETIME& Parse(const std::string& text) { return Parse(text.c_str()); }
  ZDATETIME& SetFromText(const char16_t* text);
  // A non-empty text read with the first code's pattern and rewritten with
  // the second's; true.
  static bool ConvertFormat(std::string& text, int fromCode, int toCode);

  // --- elapsed time and time of day -------------------------------------------

  // Now minus this time; 0 when this date lies in the future.
  int64_t GetElapsedSeconds() const;
  // "D d HH:MM:SS" (the days only when there are any) of the elapsed time,
  // which is returned; an empty text and 0 for a future date.
  int64_t GetElapsedText(std::string& out) const;
  // Now, written and read back with the code's pattern, minus the text read
  // with the same pattern.
  static int64_t SecondsSince(const char* text, int code);
  // The second text minus the first, both read with the code's pattern.
  static int64_t SecondsBetween(const char* first, const char* second, int code);
  // Today's local date, seconds 0, with the hour and minute of "HH:MM" (each
  // part only when it starts with a digit).
  static struct tm ParseHourMinute(const char* text);
  // Now + offset lies from start to end ("HH:MM" today, both included); a
  // start of 00:00 begins the day before, an end before the start ends the
  // day after.
  static bool IsNowBetween(const char* start, const char* end, int64_t offset);
  // True once when the local clock shows the "HH:MM" of the text: false for
  // a second call within the same second and within 60 seconds of the last
  // true answer. Process-wide state, for one thread.
  static bool IsAlarmTime(const char* text);

 private:
  int64_t time = 0;
  struct tm fields = {};
  int milliseconds = 0;
  int format = 0;
  GRPSTRING pattern;
};
