// ZDATETIME: clock, fields, arithmetic, text in fixed patterns and the
// time-of-day helpers.
//
// Sections: helpers; construction and setting; fields; arithmetic; text;
// elapsed time and time of day.
#include "ZDATETIME.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "LOG.h"

// ---------------------------------------------------------------------------
// helpers

namespace {

struct PATTERNENTRY {
  int code;
  const char16_t* pattern;
};

// SetFormat matches a code whole, though many add up like flags: 8 is %H, 16 is %M and 24 is both.
// An unlisted combination gets the default pattern.
const PATTERNENTRY patterns[] = {
    {8, u"%H"},
    {16, u"%M"},
    {24, u"%H:%M"},
    {32, u"%S"},
    {48, u"%M:%S"},
    {56, u"%H:%M:%S"},
    {128, u"%d-%m-%Y"},
    {152, u"%d-%m-%Y %H:%M"},
    {184, u"%d-%m-%Y %H:%M:%S"},
    {256, u"%Y-%m-%d"},
    {280, u"%Y-%m-%d %H:%M"},
    {312, u"%Y-%m-%d %H:%M:%S"},
    {512, u"%m-%d-%Y"},
    {1280, u"%H:%M:%S %Y-%m-%d"},
    {2176, u"%d/%m/%Y"},
    {2200, u"%d/%m/%Y %H:%M"},
    {2232, u"%d/%m/%Y %H:%M:%S"},
    {2304, u"%Y/%m/%d"},
    {2560, u"%m/%d/%Y"},
    {3224, u"%H:%M %d/%m/%Y"},
    {3231, u"%H:%M:%S %d/%m/%Y"},
    {3256, u"%H:%M:%S %d/%m/%Y"},
};
const char16_t* const defaultPattern = u"%d/%m/%Y %H:%M:%S";

// Indexed by tm_wday, where 0 is Sunday, so the order must stay.
const char* const weekdayNames[] = {"Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"};

constexpr int secondsPerDay = 86400;

// Signed 64-bit sums and differences that wrap instead of overflowing: the
// calendar functions then refuse the far-off result rather than the program
// running into undefined behaviour.
int64_t WrappingAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Unlike WrappingAdd this clamps: an overflow with a < b lies below the range and gives INT64_MIN,
// otherwise INT64_MAX.
int64_t SaturatingDifference(int64_t a, int64_t b) {
  int64_t result = 0;
  if (__builtin_sub_overflow(a, b, &result)) return a < b ? INT64_MIN : INT64_MAX;
  return result;
}

// A field plus a count, kept inside int so the sum cannot overflow.
int ClampedSum(int field, int64_t n) {
  const int64_t sum = static_cast<int64_t>(field) + n;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

bool BreakDown(int64_t seconds, bool local, struct tm& out) {
  const time_t t = static_cast<time_t>(seconds);
  const struct tm* done = local ? localtime_r(&t, &out) : gmtime_r(&t, &out);
  if (done == nullptr) {
    out = {};
    return false;
  }
  return true;
}

int64_t SystemMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Atomic, so SetClock can swap the source while another thread reads it.
std::atomic<ZDATETIME::CLOCK> wallClock{SystemMilliseconds};

// Whole seconds of the one clock; a moment before 1970 rounds down, so its
// milliseconds stay 0..999.
int64_t Now() {
  const int64_t now = ZDATETIME::NowMilliseconds();
  // Division truncates toward zero: -1500 ms gives -1, and the negative remainder lowers it to -2.
  return now / 1000 - (now % 1000 < 0 ? 1 : 0);
}

// A decimal number at the start of the text (after white space), clamped to
// int; `end` receives where it stopped (the text itself when no digit).
int ReadDecimal(const char* text, const char** end) {
  char* stop = nullptr;
  const long value = std::strtol(text, &stop, 10);
  *end = stop;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

// ---------------------------------------------------------------------------
// construction and setting

ZDATETIME::ZDATETIME(int code) {
  // The format must be set first, because SetTime reads its FORMAT_LOCAL bit.
  SetFormat(code);
  SetTime(0, false);
}

// A null clock restores the system clock.
void ZDATETIME::SetClock(CLOCK clock) { wallClock = clock ? clock : SystemMilliseconds; }

int64_t ZDATETIME::NowMilliseconds() { return wallClock.load()(); }

int64_t ZDATETIME::SetNow() {
  // One reading gives both parts, so they always belong to the same moment.
  const int64_t now = NowMilliseconds();
  int64_t rest = now % 1000;
  if (rest < 0) rest += 1000;
  time = (now - rest) / 1000;
  BreakDown(time, true, fields);
  milliseconds = static_cast<int>(rest);
  return time;
}

// Fields are local only if the caller asks for it and the format has FORMAT_LOCAL; otherwise they
// are UTC. If the conversion fails, time still holds the new value and the fields are zero.
bool ZDATETIME::SetTime(int64_t seconds, bool local) {
  time = seconds;
  return BreakDown(time, local && (format & FORMAT_LOCAL) != 0, fields);
}

// mktime reads the fields as local time and normalises them in place, so out-of-range values carry
// over: day 32 of January becomes 1 February. It gives -1 for a time it cannot represent.
int64_t ZDATETIME::UpdateTime() {
  time = static_cast<int64_t>(mktime(&fields));
  return time;
}

// ---------------------------------------------------------------------------
// fields

void ZDATETIME::SetYear(int year) {
  // tm_year counts from 1900, so 2024 is stored as 124. The -1 in tm_isdst lets mktime work out
  // daylight saving for the new date.
  fields.tm_year = ClampedSum(year, -1900);
  fields.tm_isdst = -1;
  UpdateTime();
}

// The month is zero-based, as in struct tm: 0 is January, and 12 carries into January of the next
// year.
void ZDATETIME::SetMonth(int month) {
  fields.tm_mon = month;
  fields.tm_isdst = -1;
  UpdateTime();
}

void ZDATETIME::SetDay(int day) {
  fields.tm_mday = day;
  fields.tm_isdst = -1;
  UpdateTime();
}

void ZDATETIME::SetHour(int hour) {
  fields.tm_hour = hour;
  fields.tm_isdst = -1;
  UpdateTime();
}

void ZDATETIME::SetMinute(int minute) {
  fields.tm_min = minute;
  fields.tm_isdst = -1;
  UpdateTime();
}

void ZDATETIME::SetSecond(int second) {
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  UpdateTime();
}

const char* ZDATETIME::GetWeekdayName() const {
  if (fields.tm_wday < 0 || fields.tm_wday > 6) return "";
  return weekdayNames[fields.tm_wday];
}

// ---------------------------------------------------------------------------
// arithmetic

int ZDATETIME::AddYears(int n) {
  fields.tm_year = ClampedSum(fields.tm_year, n);
  fields.tm_isdst = -1;
  UpdateTime();
  return 0;
}

int ZDATETIME::AddMonths(int n) {
  // Day overflow carries: 31 January plus one month is 31 February, which becomes 2 or 3 March.
  fields.tm_mon = ClampedSum(fields.tm_mon, n);
  fields.tm_isdst = -1;
  UpdateTime();
  return 0;
}

// Adds fixed days of 86400 seconds, so the local hour can shift across a daylight saving change,
// whereas AddMonths works on the calendar fields.
int ZDATETIME::AddDays(int n) { return AddSeconds(static_cast<int64_t>(n) * secondsPerDay); }

int ZDATETIME::AddHours(int n) { return AddSeconds(static_cast<int64_t>(n) * 3600); }

int ZDATETIME::AddMinutes(int n) { return AddSeconds(static_cast<int64_t>(n) * 60); }

// Moves time first and derives local fields from it, the reverse of the setters, which go from
// fields to time.
int ZDATETIME::AddSeconds(int64_t n) {
  time = WrappingAdd(time, n);
  BreakDown(time, true, fields);
  return 0;
}

int64_t ZDATETIME::operator-(const ZDATETIME& other) const { return SaturatingDifference(time, other.time); }

// ---------------------------------------------------------------------------
// text

void ZDATETIME::SetFormat(int code) {
  format = code;
  const char16_t* chosen = defaultPattern;
  for (const PATTERNENTRY& entry : patterns)
    if (entry.code == code) chosen = entry.pattern;
  pattern.Set(chosen);
}

void ZDATETIME::SetPattern(const char16_t* text) {
  pattern.Set(text);
  format = 0;
}

bool ZDATETIME::ToText(GRPSTRING& out) {
  if (format == 0 || pattern.GetSize() == 0) SetFormat(FORMAT_DEFAULT);

  char buffer[200] = {};
  const std::string narrowPattern = pattern.ConvertToStdString();
  if (strftime(buffer, sizeof buffer, narrowPattern.c_str(), &fields) == 0)
    buffer[0] = 0;  // did not fit: the buffer's contents are undefined
  out.Set(buffer);
  return true;
}

// Fills the fields by the current pattern, then derives time through UpdateTime. On a mismatch it
// logs a warning and leaves time as it was, so a new object stays at 0.
ZDATETIME& ZDATETIME::Parse(const char* text) {
  fields = {};
  fields.tm_isdst = -1;

  std::istringstream stream(text != nullptr ? text : "");
  const std::string narrowPattern = pattern.ConvertToStdString();
  stream >> std::get_time(&fields, narrowPattern.c_str());
  if (stream.fail()) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "ZDATETIME::Parse", "Text does not match the pattern: %s",
                        text != nullptr ? text : "(null)");
    return *this;
  }

  // Day 0 means no day was read: the time of day is placed on 1970-01-01, so 08:30 becomes 08:30
  // local standard time on that date.
  if (fields.tm_mday == 0) {
    fields.tm_year = 70;
    fields.tm_mon = 0;
    fields.tm_mday = 1;
    fields.tm_isdst = 0;
  }
  UpdateTime();
  return *this;
}

ZDATETIME& ZDATETIME::SetFromText(const char16_t* text) { return Parse(GRPSTRING(text).ConvertToStdString()); }

bool ZDATETIME::ConvertFormat(std::string& text, int fromCode, int toCode) {
  if (text.empty()) return true;
  ZDATETIME date(fromCode);
  date.Parse(text);
  // Only the pattern changes and the parsed fields stay, so 05-03-2024 read with code 128 comes
  // out as 2024-03-05 with code 256.
  date.SetFormat(toCode);
  GRPSTRING written;
  date.ToText(written);
  text = written.ConvertToStdString();
  return true;
}

// ---------------------------------------------------------------------------
// elapsed time and time of day

int64_t ZDATETIME::GetElapsedSeconds() const {
  const int64_t now = Now();
  if (time > now) return 0;
  return SaturatingDifference(now, time);
}

int64_t ZDATETIME::GetElapsedText(std::string& out) const {
  out.clear();
  const int64_t now = Now();
  if (time > now) return 0;

  const int64_t elapsed = SaturatingDifference(now, time);
  const int64_t days = elapsed / secondsPerDay;
  if (days != 0) out = std::to_string(days) + " d ";

  ZDATETIME clock(FORMAT_HOURS | FORMAT_MINUTES | FORMAT_SECONDS);
  // UTC keeps the zone offset out of the duration: 90061 seconds is 1 day with 3661 left, giving 1
  // d 01:01:01.
  clock.SetTime(elapsed % secondsPerDay, false);
  GRPSTRING timeOfDay;
  clock.ToText(timeOfDay);
  out += timeOfDay.ConvertToStdString();
  return elapsed;
}

// With a pattern of %H:%M, 10:30:45 against a text of 10:00 gives 1800, not 1845; a later text
// gives a negative result.
int64_t ZDATETIME::SecondsSince(const char* text, int code) {
  // Now keeps only the precision of the pattern: a pattern of minutes drops
  // the seconds, one without a date puts now on 1970-01-01.
  ZDATETIME now(code);
  now.SetNow();
  GRPSTRING written;
  now.ToText(written);
  now.Parse(written.ConvertToStdString());

  ZDATETIME then(code);
  then.Parse(text);
  return SaturatingDifference(now.time, then.time);
}

// Second minus first, so the result is negative when the second text is earlier.
int64_t ZDATETIME::SecondsBetween(const char* first, const char* second, int code) {
  ZDATETIME from(code);
  ZDATETIME to(code);
  from.Parse(first);
  to.Parse(second);
  return SaturatingDifference(to.time, from.time);
}

// Starts from the current local date and time with seconds cleared, then replaces the parts it
// finds: a text of 7 sets the hour and keeps the current minute. Values are not range-checked
// here; mktime in IsNowBetween carries 25:00 into the next day.
struct tm ZDATETIME::ParseHourMinute(const char* text) {
  struct tm today = {};
  BreakDown(Now(), true, today);
  today.tm_sec = 0;
  if (text == nullptr) return today;

  const char* hour = text;
  const char* colon = std::strchr(text, ':');
  const char* stop = nullptr;
  if (*hour >= '0' && *hour <= '9') today.tm_hour = ReadDecimal(hour, &stop);
  if (colon != nullptr && colon[1] >= '0' && colon[1] <= '9') today.tm_min = ReadDecimal(colon + 1, &stop);
  return today;
}

bool ZDATETIME::IsNowBetween(const char* start, const char* end, int64_t offset) {
  struct tm from = ParseHourMinute(start);
  struct tm to = ParseHourMinute(end);
  if (from.tm_hour == 0 && from.tm_min == 0) from.tm_mday -= 1;
  from.tm_isdst = -1;
  to.tm_isdst = -1;
  const int64_t fromTime = static_cast<int64_t>(mktime(&from));
  int64_t toTime = static_cast<int64_t>(mktime(&to));
  // An end before the start moves to the next day: 22:00 to 06:00 runs from today's 22:00 to
  // tomorrow's 06:00. Daylight saving is asked for again because the first mktime filled it in for
  // today.
  if (toTime < fromTime) {
    to.tm_mday += 1;
    to.tm_isdst = -1;
    toTime = static_cast<int64_t>(mktime(&to));
  }
  // The offset, in seconds, shifts the current moment and not the window; both ends are inclusive.
  const int64_t now = WrappingAdd(Now(), offset);
  return fromTime <= now && now <= toTime;
}

// Reports a matching local minute once. The two statics are shared by all callers, so a second
// call within the same second returns false whatever its text.
bool ZDATETIME::IsAlarmTime(const char* text) {
  static int64_t lastAsked = 0;
  static int64_t lastFired = 0;

  const int64_t now = Now();
  if (now == lastAsked) return false;
  lastAsked = now;
  // After firing at 07:30:05 it stays silent until 07:31:05, past the end of that minute.
  if (SaturatingDifference(now, lastFired) < 60) return false;
  if (text == nullptr) return false;

  // A number, one character that must be ":", a number.
  const char* at = nullptr;
  const int hour = ReadDecimal(text, &at);
  // Without digits the stop position equals the start, which tells a missing number from a real 0.
  if (at == text || *at != ':') return false;
  const char* minuteText = at + 1;
  const int minute = ReadDecimal(minuteText, &at);
  if (at == minuteText) return false;

  struct tm local = {};
  if (!BreakDown(now, true, local) || local.tm_hour != hour || local.tm_min != minute) return false;
  lastFired = now;
  return true;
}
