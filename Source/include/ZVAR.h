// ZVAR: a tagged value that holds nothing, an integer of 32 or 64 bits of
// either sign, a float, a double or a text, knows which, and converts between
// them on request.
//
// Type codes: 0 NULL, 1 int32, 2 uint32, 3 int64, 4 uint64, 5 float,
// 6 double, 7 text given as UTF-8, 8 text given as 16-bit. Both text types
// hold a GRPSTRING; the code only records which kind was given last. A date
// is stored as its text, type 8.
//
// A variant is NULL exactly when it holds no value, whatever its type code
// says; every getter answers NULL with 0, false or an empty text.
//
// Watch out: GetText (and GetDateTime, and the text comparisons) turn a
// number or NULL into its text for good (type 8), so that the returned
// pointer outlives the call.
//
// Sections: life cycle; virtual operations; setters; getters; text forms;
// comparison.
#pragma once

#include <cstdint>
#include <string>

class GRPSTRING;
class ZDATETIME;

class ZVAR {
 public:
  enum TYPE : uint32_t {
    TYPE_NULL = 0,
    TYPE_INT = 1,
    TYPE_DWORD = 2,
    TYPE_LONGLONG = 3,
    TYPE_ULONGLONG = 4,
    TYPE_FLOAT = 5,
    TYPE_DOUBLE = 6,
    TYPE_STRING = 7,      // given as UTF-8
    TYPE_WIDESTRING = 8,  // given as 16-bit text
  };

  // --- life cycle --------------------------------------------------------------

  ZVAR() = default;
  ZVAR(const ZVAR& other);
  // Takes over the other's size and type and rebuilds the value; a NULL
  // source leaves this variant NULL with type 0.
  ZVAR& operator=(const ZVAR& other);
  virtual ~ZVAR();

  uint32_t GetType() const { return type; }
  // The type code alone; the held value keeps its own kind, so a variant
  // whose code was changed never reads its value as something it is not.
  void SetType(uint32_t code) { type = code; }
  bool IsNull() const { return value == nullptr; }

  // --- virtual operations ---------------------------------------------------

  // Bytes of the value: 4 or 8 for numbers, 16 for a text.
  virtual int GetSize();
  virtual void* GetData();
  // Replaces the value with a raw block for the number types 1-6: size
  // bytes copied from `bytes` (zeros when null). Type 0 (or size 0) leaves
  // the variant NULL with type 0. A raw block under a text type (7, 8) or a
  // negative size is refused with false, the variant unchanged.
  virtual bool SetData(uint32_t code, const void* bytes, int bytesSize);
  // "NULL" for NULL, the decimal text of type 1, "%f" of type 5, the UTF-8
  // of type 7; true. Types 2, 3, 4, 6 and 8: false, out untouched.
  virtual bool ToStdString(std::string& out);
  // Frees the value; type, size and value become 0, 0 and null. True.
  virtual bool Clear();

  // --- setters (each returns the variant) -------------------------------------

  ZVAR& Set(int number);                 // type 1
  ZVAR& Set(unsigned int number);        // type 2
  ZVAR& Set(long number);                // type 3
  ZVAR& Set(long long number);           // type 3
  ZVAR& Set(unsigned long number);       // type 4
  ZVAR& Set(unsigned long long number);  // type 4
  ZVAR& Set(float number);               // type 5
  ZVAR& Set(double number);              // type 6
  // UTF-8, type 7; null gives an empty text.
  ZVAR& Set(const char* text);
  ZVAR& Set(const std::string& text);
  // 16-bit, type 8 (through SetText).
  ZVAR& Set(const char16_t* text);
  ZVAR& Set(const std::u16string& text);
  ZVAR& Set(const GRPSTRING& text);
  // The date's text in its own format, type 8.
  ZVAR& Set(const ZDATETIME& date);

  // The 16-bit text setter: type 8, size 16; a null text leaves the held
  // string without a buffer. False when the string cannot be made.
  bool SetText(const char16_t* text);

  // --- getters ----------------------------------------------------------------

  // Integers between widths are cut to their low bits or extended by their
  // own signedness; floating values are truncated toward zero (saturating
  // outside the target's range, NaN gives 0); texts are parsed as base-10
  // or floating numbers, 0 when they are not numbers.
  int GetInteger() const;
  uint32_t GetDWord() const;
  int64_t GetLongLong() const;
  uint64_t GetULongLong() const;
  float GetFloat() const;
  double GetDouble() const;
  // Numbers: GetInteger is not 0 (0.5 gives false). Texts: exactly "true".
  bool GetBoolean() const;

  // --- text forms -------------------------------------------------------------

  // Numbers as "%d", "%u", "%lld", "%llu", "%g", "%Lg" for types 1-6; texts
  // as UTF-8; "" for NULL.
  std::string GetStdString() const;
  std::u16string GetWideString() const;
  // The held text; a number or NULL is first replaced by its text (type 8),
  // so the pointer stays valid until the variant changes. Null when a null
  // 16-bit text was set.
  const char16_t* GetText();
  // A date read from GetText (the variant becomes text as GetText does).
  ZDATETIME GetDateTime();

  // --- comparison -------------------------------------------------------------

  // All comparisons are non-const alike, since the text ones go through
  // GetText: mixing const and non-const overloads would make `var == 0`
  // ambiguous.
  bool operator==(int number) { return GetInteger() == number; }
  bool operator==(unsigned int number) { return GetInteger() == static_cast<int>(number); }
  bool operator==(unsigned long long number) { return GetULongLong() == number; }
  bool operator==(float number) { return GetFloat() == number; }
  // The text forms compare GetText, so a number becomes text (type 8).
  bool operator==(const char16_t* text);
  bool operator==(const GRPSTRING& text);
  // Each byte widened to one unit (Latin-1).
  bool operator==(const char* text);
  // GetStdString against the UTF-8 bytes; the variant keeps its type.
  bool operator==(const std::string& utf8) { return GetStdString() == utf8; }

 private:
  // Stores a number block, reusing the held one when type and size match.
  ZVAR& SetNumber(uint32_t code, const void* bytes, int bytesSize);
  // The held text object, made (and the old value freed) when missing.
  GRPSTRING* TextObject();
  const GRPSTRING* HeldText() const;
  // The number's text of types 1-6; "" for anything else.
  std::string NumberText() const;

  uint32_t type = TYPE_NULL;
  int size = 0;
  void* value = nullptr;
  bool holdsText = false;  // value is a GRPSTRING, else a byte block
};
