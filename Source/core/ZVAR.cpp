// ZVAR: the tagged value.
//
// Sections: helpers; life cycle; virtual operations; setters; getters; text
// forms; comparison.
#include "ZVAR.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "GRPSTRING.h"
#include "LOG.h"
#include "ZDATETIME.h"

// ---------------------------------------------------------------------------
// helpers

namespace {

// Holds one value of changeable type as a type code, a byte size and one untyped pointer, which
// leads either to a raw byte block or to a GRPSTRING object. The holdsText flag tells which, and
// freeing, copying and reading depend on it. Number setters end in SetNumber, text setters go
// through TextObject, and SetData stores any other block. The numeric getters read the block by
// its type code and convert, or let the held text parse itself. GetText, GetDateTime and the
// comparisons turn a number into wide text in place, so they can change the type of the value.
constexpr int textSize = 16;

// Floating values toward zero, saturating where the target cannot hold them
// (the plain conversion would be undefined there); NaN gives 0.
int64_t TruncateToInt64(double v) {
  // NaN has to go first: it fails both comparisons below and would reach the cast.
  if (std::isnan(v)) return 0;
  // The bound is 2^63 with >=, because INT64_MAX has no exact double and would round up to it.
  // Inside the range the fraction is dropped: 3.9 gives 3 and -3.9 gives -3.
  if (v >= 9223372036854775808.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(v);
}

int TruncateToInt(double v) {
  const int64_t wide = TruncateToInt64(v);
  // The 64-bit step keeps the first cast defined, so only the narrowing is left to check: 3e9
  // arrives as 3000000000 and ends as INT_MAX.
  if (wide > INT_MAX) return INT_MAX;
  if (wide < INT_MIN) return INT_MIN;
  return static_cast<int>(wide);
}

// Negative values wrap as their integer would (-1.0 gives 0xFFFFFFFF), values
// above the range saturate.
uint32_t TruncateToUInt32(double v) {
  if (v >= 4294967296.0) return UINT32_MAX;
  // Going through the signed 64-bit value makes negatives wrap. 4294967295.5 is still below the
  // bound above and gives 4294967295.
  return static_cast<uint32_t>(TruncateToInt64(v));
}

// Three ranges: from 2^64 on it saturates, from 2^63 up to there it casts directly because int64_t
// could not hold the value, and below that it goes through int64_t, so -1.0 wraps to the largest
// value.
uint64_t TruncateToUInt64(double v) {
  if (v >= 18446744073709551616.0) return UINT64_MAX;
  if (v >= 9223372036854775808.0) return static_cast<uint64_t>(v);
  return static_cast<uint64_t>(TruncateToInt64(v));
}

// Each char becomes one 16-bit unit without any decoding, so this is right for ASCII only, such as
// the digits NumberText makes.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

// ---------------------------------------------------------------------------
// life cycle

ZVAR::ZVAR(const ZVAR& other) { *this = other; }

// Makes a deep copy: the two values share no block or text object afterwards, and a block or text
// object already held here is reused where it fits.
ZVAR& ZVAR::operator=(const ZVAR& other) {
  // The same object, or both NULL: nothing to do.
  if (this == &other || value == other.value) return *this;
  if (other.IsNull()) {
    Clear();
    return *this;
  }
  if (other.holdsText) {
    // The 16-bit text is copied as it is (going through UTF-8 would drop
    // unpaired surrogates); the type keeps which kind was given.
    GRPSTRING* text = TextObject();
    text->Set(*other.HeldText());
    type = other.type;
    size = other.size;
    return *this;
  }
  // Raw blocks from SetData take this path too; SetNumber copies the bytes without looking at what
  // the code means.
  return SetNumber(other.type, other.value, other.size);
}

ZVAR::~ZVAR() {
  if (value != nullptr) Clear();
}

// ---------------------------------------------------------------------------
// virtual operations

int ZVAR::GetSize() { return size; }

void* ZVAR::GetData() { return value; }

bool ZVAR::SetData(uint32_t code, const void* bytes, int bytesSize) {
  // A raw block would later be taken (and freed) as a text object.
  if (code == TYPE_STRING || code == TYPE_WIDESTRING) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "ZVAR::SetData", "A raw block cannot be stored as text (type %u)",
                        code);
    return false;
  }
  if (bytesSize < 0) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "ZVAR::SetData", "Negative size %d", bytesSize);
    return false;
  }

  // The old content goes before the new block is made, so bytes must not point into this value's
  // own block, and a failed allocation leaves the value NULL.
  Clear();
  if (code == TYPE_NULL || bytesSize == 0) return true;

  // The non-throwing form lets a failure be reported as false; SetNumber uses the throwing one.
  unsigned char* block = new (std::nothrow) unsigned char[bytesSize];
  if (block == nullptr) return false;
  // Without source bytes the block is still made, filled with zeros.
  if (bytes != nullptr)
    std::memcpy(block, bytes, static_cast<size_t>(bytesSize));
  else
    std::memset(block, 0, static_cast<size_t>(bytesSize));
  value = block;
  type = code;
  size = bytesSize;
  return true;
}

// Stricter than GetStdString: NULL gives the word "NULL", and only TYPE_STRING, TYPE_INT and
// TYPE_FLOAT are accepted. For other types it returns false and leaves out untouched.
bool ZVAR::ToStdString(std::string& out) {
  if (IsNull()) {
    out = "NULL";
    return true;
  }
  if (holdsText) {
    if (type != TYPE_STRING) return false;
    out = HeldText()->ConvertToStdString();
    return true;
  }

  // Large enough for %f: the greatest float takes 39 digits, a point and 6 decimals, 47 characters
  // with a sign.
  char text[64];
  if (type == TYPE_INT)
    std::snprintf(text, sizeof text, "%d", GetInteger());
  else if (type == TYPE_FLOAT)
    std::snprintf(text, sizeof text, "%f", static_cast<double>(GetFloat()));
  else
    return false;
  out = text;
  return true;
}

// holdsText must be read before it is reset, since it decides between deleting a GRPSTRING and
// deleting a byte array. Deleting a null pointer does nothing, so clearing a NULL value is
// harmless.
bool ZVAR::Clear() {
  if (holdsText)
    delete static_cast<GRPSTRING*>(value);
  else
    delete[] static_cast<unsigned char*>(value);
  value = nullptr;
  holdsText = false;
  type = TYPE_NULL;
  size = 0;
  return true;
}

// ---------------------------------------------------------------------------
// setters

ZVAR& ZVAR::SetNumber(uint32_t code, const void* bytes, int bytesSize) {
  // A block of the same type and size is overwritten in place, so setting an int again and again
  // allocates once and a pointer from GetData stays good.
  const bool reusable = !IsNull() && !holdsText && type == code && size == bytesSize;
  if (!reusable) {
    Clear();
    value = new unsigned char[bytesSize];
  }
  std::memcpy(value, bytes, static_cast<size_t>(bytesSize));
  type = code;
  size = bytesSize;
  return *this;
}

ZVAR& ZVAR::Set(int number) { return SetNumber(TYPE_INT, &number, sizeof number); }

ZVAR& ZVAR::Set(unsigned int number) { return SetNumber(TYPE_DWORD, &number, sizeof number); }

// Forwarded so that a long is stored as TYPE_LONGLONG whether the platform gives it 4 or 8 bytes.
ZVAR& ZVAR::Set(long number) { return Set(static_cast<long long>(number)); }

ZVAR& ZVAR::Set(long long number) {
  const int64_t wide = number;
  return SetNumber(TYPE_LONGLONG, &wide, sizeof wide);
}

ZVAR& ZVAR::Set(unsigned long number) { return Set(static_cast<unsigned long long>(number)); }

ZVAR& ZVAR::Set(unsigned long long number) {
  const uint64_t wide = number;
  return SetNumber(TYPE_ULONGLONG, &wide, sizeof wide);
}

ZVAR& ZVAR::Set(float number) { return SetNumber(TYPE_FLOAT, &number, sizeof number); }

ZVAR& ZVAR::Set(double number) { return SetNumber(TYPE_DOUBLE, &number, sizeof number); }

// A null pointer gives empty text, not a NULL value. TextObject may just have cleared the value,
// so type and size are set after it.
ZVAR& ZVAR::Set(const char* text) {
  GRPSTRING* held = TextObject();
  if (text != nullptr)
    held->Set(text);
  else
    held->Set(u"");
  type = TYPE_STRING;
  // The size reported for text is this constant, whatever the length of the text.
  size = textSize;
  return *this;
}

ZVAR& ZVAR::Set(const std::string& text) { return Set(text.c_str()); }

ZVAR& ZVAR::Set(const char16_t* text) {
  SetText(text);
  return *this;
}

ZVAR& ZVAR::Set(const std::u16string& text) {
  // Only the pointer is passed on, without a length, so the text ends at its first zero character.
  SetText(text.c_str());
  return *this;
}

ZVAR& ZVAR::Set(const GRPSTRING& text) {
  SetText(text.Get());
  return *this;
}

ZVAR& ZVAR::Set(const ZDATETIME& date) {
  ZDATETIME copy(date);  // ToText may settle the format of the copy
  GRPSTRING text;
  copy.ToText(text);
  SetText(text.Get());
  return *this;
}

bool ZVAR::SetText(const char16_t* text) {
  GRPSTRING* held = TextObject();
  // A null pointer empties the held text and counts as success. Type and size are set even when
  // the text could not be stored; only the result tells.
  const bool made = text != nullptr ? held->Set(text) : (held->Empty(), true);
  type = TYPE_WIDESTRING;
  size = textSize;
  return made;
}

// Returns the held text object, or replaces a number by a new empty one. In that case Clear has
// left the type at TYPE_NULL and the size at 0, so the caller must set both.
GRPSTRING* ZVAR::TextObject() {
  if (!holdsText) {
    Clear();
    value = new GRPSTRING();
    holdsText = true;
  }
  return static_cast<GRPSTRING*>(value);
}

const GRPSTRING* ZVAR::HeldText() const { return holdsText ? static_cast<const GRPSTRING*>(value) : nullptr; }

// ---------------------------------------------------------------------------
// getters

namespace {

// The first bytes of a number block as T; a block shorter than T (a raw
// SetData of a smaller size) is read with zeros after its end.
template <class T>
T ReadBlock(const void* block, int blockSize) {
  T number{};
  // Copying the smaller of the two sizes never reads past the block. On a little-endian machine
  // the two bytes FF FF read as int32_t give 65535, not -1, because the missing bytes are zero.
  const size_t n = static_cast<size_t>(blockSize) < sizeof(T) ? static_cast<size_t>(blockSize) : sizeof(T);
  std::memcpy(&number, block, n);
  return number;
}

}  // namespace

int ZVAR::GetInteger() const {
  if (IsNull()) return 0;
  if (holdsText) return HeldText()->ConvertToInt();
  switch (type) {
    case TYPE_INT:
    case TYPE_DWORD:
    case TYPE_LONGLONG:
    // Wider integers are cut to their first four bytes, on a little-endian machine the low half:
    // 4294967297 gives 1. Unlike floating values they do not saturate.
    case TYPE_ULONGLONG: return ReadBlock<int32_t>(value, size);
    case TYPE_FLOAT: return TruncateToInt(ReadBlock<float>(value, size));
    case TYPE_DOUBLE: return TruncateToInt(ReadBlock<double>(value, size));
    default: return 0;
  }
}

uint32_t ZVAR::GetDWord() const {
  if (IsNull()) return 0;
  if (holdsText) return HeldText()->ConvertToDWord();
  switch (type) {
    case TYPE_INT:
    case TYPE_DWORD:
    case TYPE_LONGLONG:
    case TYPE_ULONGLONG: return ReadBlock<uint32_t>(value, size);
    case TYPE_FLOAT: return TruncateToUInt32(ReadBlock<float>(value, size));
    case TYPE_DOUBLE: return TruncateToUInt32(ReadBlock<double>(value, size));
    default: return 0;
  }
}

int64_t ZVAR::GetLongLong() const {
  if (IsNull()) return 0;
  if (holdsText) return HeldText()->ConvertToLongLong();
  switch (type) {
    case TYPE_INT: return ReadBlock<int32_t>(value, size);
    // Read unsigned before widening: 0xFFFFFFFF gives 4294967295, whereas a TYPE_INT of -1 stays
    // -1.
    case TYPE_DWORD: return ReadBlock<uint32_t>(value, size);
    case TYPE_LONGLONG:
    case TYPE_ULONGLONG: return ReadBlock<int64_t>(value, size);
    case TYPE_FLOAT: return TruncateToInt64(ReadBlock<float>(value, size));
    case TYPE_DOUBLE: return TruncateToInt64(ReadBlock<double>(value, size));
    default: return 0;
  }
}

uint64_t ZVAR::GetULongLong() const {
  if (IsNull()) return 0;
  if (holdsText) return HeldText()->ConvertToULongLong();
  switch (type) {
    case TYPE_INT:  // sign-extended: -1 gives the largest value
      return static_cast<uint64_t>(static_cast<int64_t>(ReadBlock<int32_t>(value, size)));
    case TYPE_DWORD: return ReadBlock<uint32_t>(value, size);
    case TYPE_LONGLONG:
    case TYPE_ULONGLONG: return ReadBlock<uint64_t>(value, size);
    case TYPE_FLOAT: return TruncateToUInt64(ReadBlock<float>(value, size));
    case TYPE_DOUBLE: return TruncateToUInt64(ReadBlock<double>(value, size));
    default: return 0;
  }
}

float ZVAR::GetFloat() const {
  if (IsNull()) return 0.0f;
  if (holdsText) return HeldText()->ConvertToFloat();
  switch (type) {
    case TYPE_INT: return static_cast<float>(ReadBlock<int32_t>(value, size));
    case TYPE_FLOAT: return ReadBlock<float>(value, size);
    case TYPE_DWORD:
    case TYPE_LONGLONG:
    case TYPE_ULONGLONG:
    case TYPE_DOUBLE: return static_cast<float>(GetDouble());
    default: return 0.0f;
  }
}

double ZVAR::GetDouble() const {
  if (IsNull()) return 0.0;
  if (holdsText) return HeldText()->ConvertToDouble();
  switch (type) {
    case TYPE_INT: return ReadBlock<int32_t>(value, size);
    case TYPE_DWORD: return ReadBlock<uint32_t>(value, size);
    case TYPE_LONGLONG: return static_cast<double>(ReadBlock<int64_t>(value, size));
    case TYPE_ULONGLONG: return static_cast<double>(ReadBlock<uint64_t>(value, size));
    case TYPE_FLOAT: return ReadBlock<float>(value, size);
    case TYPE_DOUBLE: return ReadBlock<double>(value, size);
    default: return 0.0;
  }
}

bool ZVAR::GetBoolean() const {
  if (IsNull()) return false;
  // Text is compared with this one word and not parsed as a number, so "1" gives false.
  if (holdsText) return HeldText()->IsEqual(u"true");
  return GetInteger() != 0;
}

// ---------------------------------------------------------------------------
// text forms

std::string ZVAR::NumberText() const {
  // Held text must leave here, because value then points to a GRPSTRING object and not to number
  // bytes.
  if (IsNull() || holdsText) return std::string();
  char text[64];
  switch (type) {
    case TYPE_INT: std::snprintf(text, sizeof text, "%d", ReadBlock<int32_t>(value, size)); break;
    case TYPE_DWORD: std::snprintf(text, sizeof text, "%u", ReadBlock<uint32_t>(value, size)); break;
    case TYPE_LONGLONG:
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(ReadBlock<int64_t>(value, size)));
      break;
    case TYPE_ULONGLONG:
      std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(ReadBlock<uint64_t>(value, size)));
      break;
    // %g keeps six significant digits, so 1234567.0f becomes "1.23457e+06" and 0.5f becomes "0.5",
    // where ToStdString writes "0.500000".
    case TYPE_FLOAT: std::snprintf(text, sizeof text, "%g", static_cast<double>(ReadBlock<float>(value, size))); break;
    case TYPE_DOUBLE:
      std::snprintf(text, sizeof text, "%Lg", static_cast<long double>(ReadBlock<double>(value, size)));
      break;
    default: return std::string();
  }
  return text;
}

std::string ZVAR::GetStdString() const {
  if (holdsText) return HeldText()->ConvertToStdString();
  return NumberText();
}

std::u16string ZVAR::GetWideString() const {
  if (holdsText) {
    const GRPSTRING* text = HeldText();
    if (text->Get() == nullptr) return std::u16string();
    return std::u16string(text->Get(), static_cast<size_t>(text->GetSize()));
  }
  return Widen(NumberText());
}

// Converts the value itself, not a copy: an integer 5 becomes the wide text "5", and NULL becomes
// empty text. The number's text is built before SetText frees the block. The pointer belongs to
// the held text and lasts no longer than that.
const char16_t* ZVAR::GetText() {
  if (!holdsText) SetText(Widen(NumberText()).c_str());
  return HeldText()->Get();
}

ZDATETIME ZVAR::GetDateTime() {
  ZDATETIME date;
  date.SetFromText(GetText());
  return date;
}

// ---------------------------------------------------------------------------
// comparison

bool ZVAR::operator==(const char16_t* text) { return GRPSTRING(GetText()).IsEqual(text); }

// Like the other two comparisons this goes through GetText, so a number is wide text after being
// compared, and GetInteger then parses it.
bool ZVAR::operator==(const GRPSTRING& text) { return GRPSTRING(GetText()) == text; }

bool ZVAR::operator==(const char* text) { return GRPSTRING(GetText()).IsEqual(text); }
