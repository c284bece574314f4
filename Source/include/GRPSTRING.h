// GRPSTRING: the engine's text of 16-bit (UTF-16) units, plus the 16-bit
// text routines it is built on (formatting, scanning, number parsing, case).
//
// The text is stored as char16_t whatever the width of wchar_t. One unit is
// one character throughout the class: no member treats a surrogate pair as one
// character (only Explode into UTF-8 pieces joins pairs).
//
// A string is empty either with a buffer holding "" (default constructor,
// empty assignment) or with no buffer at all (after Empty, after assigning a
// null text); Get returns null for the second. Every member accepts both.
//
// 8-bit text has two meanings: constructors and assignments from a
// zero-terminated 8-bit text or std::string decode UTF-8; members that take
// 8-bit text unit by unit (Add, Set(bytes, n), the 8-bit Compare/IsEqual/Find)
// widen each byte to the unit of the same value (Latin-1).
//
// 16-bit format strings: "%s" and "%ls" take 16-bit text (const char16_t*),
// "%c" and "%lc" a 16-bit unit; "%hs"/"%S" take 8-bit UTF-8 text and
// "%hc"/"%C" an 8-bit character. Numbers format as in C. The engine's long is
// 32-bit: "%ld", "%lu", "%lx" take 32-bit values; use "%lld" or "%zu" for
// 64-bit ones. Write formats as u"..." literals (or TEXT16("...")).
//
// Sections: 16-bit routines; free helpers; the class (storage, assignment,
// appending, numbers, formatting, comparison, search, editing, case).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

template <class T>
class ZVECTOR;

// A 16-bit literal from a plain one, for macros that build text: TEXT16("a")
// is u"a". Literals written by hand can simply be u"...".
#define TEXT16(text) u"" text

// --- 16-bit routines ----------------------------------------------------------

// vsnprintf for 16-bit text, C99 style: writes at most capacity units
// including the terminator (always terminated when capacity > 0) and returns
// the number of units the whole output needs, without the terminator, or -1
// for a format it cannot handle (unknown conversion, "%n"). out may be null
// when capacity is 0, to measure.
int FormatUTF16(char16_t* out, size_t capacity, const char16_t* format, va_list args);
int FormatUTF16(char16_t* out, size_t capacity, const char16_t* format, ...);
// A lone nullptr argument would bind to the va_list form: pass (void*)nullptr.
int FormatUTF16(char16_t* out, size_t capacity, const char16_t* format, std::nullptr_t) = delete;

// vswscanf for 16-bit text: %d %i %u %o %x %X %p %f %e %g %a (with h, hh, l,
// ll, L, z, j, t), %s %c %[set] (16-bit targets; "%hs"/"%hc" write 8-bit
// UTF-8), %n, %% and "*" suppression with widths. "%ld" stores 32 bits, "%lf"
// a double, "%Lf" a long double. Returns the number of fields assigned, or -1
// when the text ends before the first conversion.
int ScanUTF16(const char16_t* text, const char16_t* format, va_list args);
int ScanUTF16(const char16_t* text, const char16_t* format, ...);
int ScanUTF16(const char16_t* text, const char16_t* format, std::nullptr_t) = delete;

// Number parsing over 16-bit text, as the C functions (leading white space,
// sign, base prefixes for base 0/16); end receives where parsing stopped (the
// start when nothing was read). Only ASCII can be part of a number.
// wcstol16/wcstoul16 have 32-bit long semantics: out-of-range values saturate
// at the 32-bit limits and "-1" as unsigned is 4294967295.
int32_t wcstol16(const char16_t* text, char16_t** end, int base);
uint32_t wcstoul16(const char16_t* text, char16_t** end, int base);
int64_t wcstoll16(const char16_t* text, char16_t** end, int base);
uint64_t wcstoull16(const char16_t* text, char16_t** end, int base);
float wcstof16(const char16_t* text, char16_t** end);
double wcstod16(const char16_t* text, char16_t** end);

// Classic-locale classification and case mapping of 16-bit units: only a-z
// and A-Z change case; spaces are TAB, LF, VT, FF, CR and blank.
char16_t towupper16(char16_t c);
char16_t towlower16(char16_t c);
bool iswspace16(char16_t c);
bool iswdigit16(char16_t c);
// Letters of the wide classification: ASCII, Latin-1 and Latin Extended,
// Greek, Cyrillic, kana, CJK ideographs and Hangul.
bool iswalpha16(char16_t c);

// --- free helpers -----------------------------------------------------------

// Units before the terminator; 0 for null.
int StringLength(const char16_t* text);

// 0 when equal; a longer first text gives 1, a shorter -1; equal lengths that
// differ give a non-zero value. Null reads as "".
int CompareStrings(const char16_t* a, const char16_t* b);
int CompareStrings(const char* a, const char* b);

// A-Z, a-z and 0xC0-0xFF.
bool IsLatinLetter(char16_t c);
// a-z/A-Z exchanged, and á/Á é/É í/Í ñ/Ñ ó/Ó ú/Ú ü/Ü; every other unit unchanged.
char16_t SpanishToUpper(char16_t c);
char16_t SpanishToLower(char16_t c);

// --- the class ----------------------------------------------------------------

class GRPSTRING {
 public:
  // --- storage and life cycle ---------------------------------------------

  // Empty text with capacity 50 (Grow(25)).
  GRPSTRING();
  // Empty text with room for n characters: capacity 2n + 2.
  explicit GRPSTRING(int n);
  // UTF-8 decoding; null leaves the string without a buffer.
  GRPSTRING(const char* text);
  GRPSTRING(const unsigned char* text);
  // Copy; null leaves the string without a buffer.
  GRPSTRING(const char16_t* text);
  GRPSTRING(const GRPSTRING& other);
  GRPSTRING(GRPSTRING&& other) noexcept;
  GRPSTRING(const std::string& text);
  GRPSTRING(const std::u16string& text);
  // n bytes, each widened to the unit of the same value (as Set(bytes, n)).
  GRPSTRING(const char* bytes, int n);
  // No buffer.
  GRPSTRING(std::nullptr_t);
  virtual ~GRPSTRING();

  // Room for n units, terminator included; allocates 2n units when the
  // capacity is below n. False (string unchanged) when memory runs out.
  bool Reserve(uint32_t n);
  // Reserve(length + n).
  bool Grow(uint32_t n);
  // Below the length: cuts the text to n characters. Otherwise grows by n
  // units (by the length when n is 0).
  bool SetSize(int n);
  // Frees the buffer; length and capacity 0.
  GRPSTRING& Empty();

  char16_t* Get() { return text; }
  const char16_t* Get() const { return text; }
  // Address of the unit at the index (no check).
  char16_t* At(int index) { return text + index; }
  const char16_t* At(int index) const { return text + index; }
  int GetSize() const { return length; }
  uint32_t GetCapacity() const { return capacity; }

  // --- assignment -----------------------------------------------------------

  // Null empties the string (as Empty).
  bool Set(const char16_t* text);
  // The other's text up to its terminator.
  bool Set(const GRPSTRING& other);
  bool Set(const GRPSTRING* other);
  // n bytes widened one by one (Latin-1); n = 0 empties the text.
  bool Set(const char* bytes, int n);
  // UTF-8 decoding; a null text leaves the string unchanged.
  bool Set(const char* text);
  bool Set(const unsigned char* text);
  bool Set(const std::string& text);
  bool Set(const std::u16string& text);
  bool Set(std::nullptr_t);

  // UTF-8 decoding of exactly n bytes, never reading past them: a 4-byte
  // sequence gives '?', a sequence cut off by the end or a 0xF8-0xFF lead
  // gives U+FFFD. False when the bytes hold no character or memory runs out.
  bool ConvertFromUTF8(const uint8_t* bytes, int n);
  bool ConvertFromUTF8(const char* bytes, int n);

  // Copies n units to the start of the buffer; length and capacity stay.
  // Never writes past the capacity.
  void CopyCharacters(const char16_t* units, int n);

  // Assignment copies the other's length units (embedded zeros included).
  GRPSTRING& operator=(const GRPSTRING& other);
  GRPSTRING& operator=(GRPSTRING&& other) noexcept;
  GRPSTRING& operator=(const char16_t* text);
  GRPSTRING& operator=(const char* text);
  GRPSTRING& operator=(const std::string& text);
  GRPSTRING& operator=(const std::u16string& text);
  GRPSTRING& operator=(std::nullptr_t);

  // --- appending -------------------------------------------------------------

  // Characters and zero-terminated texts are appended unit by unit; 8-bit
  // ones widened byte by byte (Latin-1). Null appends nothing.
  bool Add(char c);
  bool Add(char16_t c);
  bool Add(const char16_t* text);
  bool Add(const char* text);
  // Appends the other's length units; returns the new length.
  int Add(const GRPSTRING& other);
  // Numbers appended as the ConvertFrom family writes them.
  bool Add(int value);
  bool Add(unsigned value);
  bool Add(long value);
  bool Add(unsigned long value);
  bool Add(long long value);
  bool Add(unsigned long long value);
  bool Add(float value);
  bool Add(double value);

  template <class T>
  GRPSTRING& operator+=(const T& value) {
    Add(value);
    return *this;
  }
  GRPSTRING& operator+=(const char16_t* text) {
    Add(text);
    return *this;
  }
  GRPSTRING& operator+=(const char* text) {
    Add(text);
    return *this;
  }

  // --- numbers ---------------------------------------------------------------

  // Replace the text with the number's text, written into the existing
  // buffer without growing it (a string without a buffer first gets the
  // default 50 units). True when something was written.
  bool ConvertFromInt(int value);              // "%d"
  bool ConvertFromDWord(uint32_t value);       // "%u"
  bool ConvertFromLong(int32_t value);         // "%ld", 32-bit
  bool ConvertFromDoubleWord(uint32_t value);  // decimal, as "%u"
  bool ConvertFromLongLong(int64_t value);     // "%lld"
  bool ConvertFromULongLong(uint64_t value);   // "%llu"
  bool ConvertFromFloat(float value);          // "%g"
  bool ConvertFromDouble(double value);        // "%Lg", same text as "%g"

  // Read from the first unit; 0 when there is no number.
  int ConvertToInt() const;         // 32-bit, saturating
  uint32_t ConvertToDWord() const;  // 32-bit, as wcstoul
  int64_t ConvertToLongLong() const;
  uint64_t ConvertToULongLong() const;
  float ConvertToFloat() const;
  double ConvertToDouble() const;
  // Exactly "true", "yes" or "si" (case-sensitive), else ConvertToInt != 0.
  bool ConvertToBoolean() const;

  // UTF-8 with every unit encoded by itself (a surrogate unit as three
  // bytes; pairs are not joined).
  std::string ConvertToStdString() const;
  // The same bytes and a zero byte into the caller's buffer (3 x length + 1
  // bytes suffice); count receives the bytes without the zero. Stops at the
  // first zero unit.
  bool ConvertToUTF8(uint8_t* buffer, int& count) const;
  bool ConvertToUTF8(char* buffer, int& count) const;

  // A new[] array of length + 1 units with the text and its terminator,
  // the two bytes of every unit exchanged when swap is true.
  bool CreateArray(char16_t*& array, bool swap) const;

  // True when no unit is a letter (iswalpha16).
  bool HasNoLetters() const;

  // --- formatting ------------------------------------------------------------

  // Formats into a temporary of 402 units allowed 401: up to 400 characters
  // are taken whole. Longer output: Format keeps its first 400 characters
  // and returns false. Empty output: an empty text and false.
  bool Format(const char16_t* format, ...);
  bool FormatV(const char16_t* format, va_list args);
  // Appends the formatted text; false (nothing appended) when the output is
  // empty or longer than 400 characters.
  bool AddFormat(const char16_t* format, ...);
  bool AddFormatV(const char16_t* format, va_list args);
  // Scans the text (ScanUTF16); the number of fields assigned.
  int UnFormat(const char16_t* format, ...);
  int UnFormatV(const char16_t* format, va_list args);
  // Formats into the existing buffer without growing it, cutting what does
  // not fit: returns the characters kept, or -1 when the output was cut. A
  // string without a buffer has room for nothing.
  int FormatInPlace(const char16_t* format, ...);
  int FormatInPlaceV(const char16_t* format, va_list args);

  // --- comparison ------------------------------------------------------------

  // 0 when equal. Lengths first: 1 when this string is longer, -1 when
  // shorter. Equal lengths: units compared from the last to the first, the
  // first difference gives 1 when this string's unit is the greater, else -1.
  int Compare(const char16_t* text) const;
  int Compare(const char16_t* units, int n) const;
  int Compare(const char* bytes, int n) const;
  int Compare(const GRPSTRING& other) const;

  // Same units up to both terminators. A string without a buffer equals only
  // a null text, and a null text only such a string.
  bool IsEqual(const char16_t* text) const;
  bool IsEqual(const char* text) const;  // each byte widened

  // Lengths, then units; two empty strings are equal.
  bool operator==(const GRPSTRING& other) const;
  bool operator==(const char16_t* text) const { return IsEqual(text); }
  bool operator==(const char* text) const { return IsEqual(text); }
  bool operator!=(const GRPSTRING& other) const { return !(*this == other); }
  bool operator!=(const char16_t* text) const { return !IsEqual(text); }
  bool operator!=(const char* text) const { return !IsEqual(text); }

  // Unit-by-unit order (as the units' values), a shorter prefix first.
  bool operator<(const GRPSTRING& other) const;
  bool operator>(const GRPSTRING& other) const;
  bool operator<(const char16_t* text) const;
  bool operator>(const char16_t* text) const;

  // --- search ------------------------------------------------------------------

  // First index at or after start where the text occurs; -1 when start + its
  // length exceeds the length or when absent; an empty text is found at the
  // length.
  int Find(const char16_t* text, int start = 0) const;
  int Find(const char* text, int start = 0) const;  // each byte widened
  int Find(const GRPSTRING& text, int start = 0) const;
  // First index at or after start holding c; -1 when none.
  int FindCharacter(char16_t c, int start = 0) const;
  // Last index at or below length - offset - 1 holding c; -1 when none.
  int FindCharacterFromEnd(char16_t c, int offset = 0) const;
  // Units equal to c.
  int Count(char16_t c) const;

  // --- editing -----------------------------------------------------------------

  // Inserts at pos; a pos past the length appends (true when the text is
  // then not empty). An empty insertion changes nothing and gives false.
  bool Insert(const GRPSTRING& other, int pos);
  bool Insert(const char16_t* text, int pos);
  // Remove the first / last n characters (n at or past the length empties).
  bool DeleteLeft(int n);
  bool DeleteRight(int n);
  // Removes the characters from a up to b (b clamped to the length).
  bool DeleteCharacters(int a, int b);
  // Removes every unit equal to c; the buffer, or null on an empty string.
  char16_t* DeleteCharacter(char16_t c);
  bool ReplaceCharacter(char16_t from, char16_t to);
  // Every occurrence of find replaced, left to right, each search resuming
  // after the text just inserted; an empty find does nothing. Returns -1.
  int Replace(const char16_t* find, const char16_t* with);
  int Replace(const GRPSTRING& find, const GRPSTRING& with);
  // White space (TAB, LF, CR, blank): mode 0 at the start, 1 at the end,
  // 2 everywhere; other modes change nothing. True.
  bool Trim(int mode);
  // As Trim with the units of set, after dropping skip characters at the
  // trimmed end (modes 0 and 2 at the start, 1 at the end). Returns the
  // buffer; an empty string returns "" and changes nothing.
  const char16_t* TrimCharacters(const char16_t* set, int skip, int mode);
  // target receives the characters from start up to end (end clamped to the
  // length); returns this length, or -1 (target untouched) when start is not
  // below end.
  int Copy(int start, int end, GRPSTRING& target) const;
  int Copy(int start, GRPSTRING& target) const;
  // left = the text before the first c, right = the text after it; true.
  // Without a c: left = the whole text, right emptied (no buffer), false.
  bool Split(GRPSTRING& left, char16_t c, GRPSTRING& right) const;
  // A new heap string for every non-empty piece between occurrences of c,
  // added in order (the caller owns them); true.
  bool Explode(char16_t c, ZVECTOR<GRPSTRING*>& pieces) const;
  // Clears pieces, then every non-empty piece between occurrences of the
  // ASCII character c, as UTF-8 with surrogate pairs joined; true.
  bool Explode(char c, std::vector<std::string>& pieces) const;
  // One token from a zero-terminated text: a double-quoted text (quotes
  // dropped; returns the closing quote's index + 1) or the text up to a
  // comma, blank, LF, TAB, CR or the end (returns its length). Null gives 0.
  int ReadToken(const char16_t* source);

  // --- case ----------------------------------------------------------------------

  bool ToUpperCase();  // towupper16 on every unit
  bool ToLowerCase();  // towlower16 on every unit
  // The first unit and every unit after a blank through towupper16.
  bool Capitalize();
  // After the start, LF and "." the next Latin letter goes upper case, the
  // others lower case (Spanish letters included).
  bool ToSentenceCase();

 private:
  // Replaces the whole text by count units (which may lie in this buffer).
  bool Assign(const char16_t* units, int count);
  // Appends count units (which may lie in this buffer).
  bool Append(const char16_t* units, int count);
  // Decodes UTF-8 up to n bytes or the first zero byte.
  bool DecodeUTF8(const uint8_t* bytes, size_t n);
  // Writes ASCII number text into the existing buffer.
  bool WriteNumber(const char* ascii, int count);
  // Removes count units at index.
  void RemoveUnits(int index, int count);

  char16_t* text = nullptr;
  int length = 0;
  uint32_t capacity = 0;
};
