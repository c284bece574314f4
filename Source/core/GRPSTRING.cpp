// GRPSTRING: storage, assignment, appending, comparison and search.
//
// Editing and case live in GRPSTRINGEDIT.cpp, conversions to and from numbers
// and UTF-8 in GRPSTRINGCONVERT.cpp, formatting and scanning in
// GRPSTRINGFORMAT.cpp and GRPSTRINGSCAN.cpp.
//
// Invariant: while a buffer exists, length < capacity and text[length] == 0.
// Reserve is the only member that grows a buffer (Assign makes a fresh one of
// the same size Reserve would, skipping the copy of text about to be replaced).
#include "GRPSTRING.h"

#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

namespace {

// Copies into a fresh buffer so text taken from this string survives the
// reallocation it may cause.
std::u16string CopyIfInside(const char16_t* units, int count, const char16_t* buffer, uint32_t capacity) {
  // The pointer test alone decides, so a range that starts in the buffer is copied and one that
  // starts elsewhere is left to the caller.
  if (buffer != nullptr && units >= buffer && units < buffer + capacity)
    return std::u16string(units, static_cast<size_t>(count));
  // An empty result tells Append and Add to keep using the pointer they were given.
  return std::u16string();
}

}  // namespace

// --- storage and life cycle ---------------------------------------------------

GRPSTRING::GRPSTRING() { Grow(25); }

// The extra unit holds the terminator, and a negative n counts as 0. With n = 10, Reserve(11)
// allocates 22 units while length stays 0.
GRPSTRING::GRPSTRING(int n) { Reserve(static_cast<uint32_t>(n > 0 ? n : 0) + 1); }

GRPSTRING::GRPSTRING(const char* source) { Set(source); }

GRPSTRING::GRPSTRING(const unsigned char* source) { Set(source); }

GRPSTRING::GRPSTRING(const char16_t* source) {
  if (source != nullptr) Assign(source, StringLength(source));
}

GRPSTRING::GRPSTRING(const GRPSTRING& other) {
  // The length is measured up to the first zero unit, so a copy of text with an embedded zero ends
  // there, while operator= takes other.length units.
  if (other.text != nullptr) Assign(other.text, StringLength(other.text));
}

// The buffer changes owner without a copy. The source must be cleared afterwards, or both
// destructors would delete the same array.
GRPSTRING::GRPSTRING(GRPSTRING&& other) noexcept : text(other.text), length(other.length), capacity(other.capacity) {
  other.text = nullptr;
  other.length = 0;
  other.capacity = 0;
}

GRPSTRING::GRPSTRING(const std::string& source) { Set(source); }

GRPSTRING::GRPSTRING(const std::u16string& source) { Set(source); }

GRPSTRING::GRPSTRING(const char* bytes, int n) { Set(bytes, n); }

// Starts with no buffer at all, unlike the default constructor, whose Grow(25) allocates 50 units.
// The overload also keeps a literal nullptr from being ambiguous between the pointer constructors.
GRPSTRING::GRPSTRING(std::nullptr_t) {}

GRPSTRING::~GRPSTRING() { Empty(); }

// Allocates twice the units asked for, so repeated small appends seldom reallocate. A false result
// leaves text, length and capacity as they were.
bool GRPSTRING::Reserve(uint32_t n) {
  if (capacity >= n) return true;
  // The product is formed in 64 bits because 2 * n can exceed 32. The largest n accepted is
  // 0x7FFFFFFF; 0x80000000 would give 2^32 units and is refused.
  const uint64_t units = 2ull * n;
  if (units > UINT32_MAX) return false;
  char16_t* fresh = new (std::nothrow) char16_t[units];
  if (fresh == nullptr) return false;
  if (text != nullptr)
    std::memcpy(fresh, text, (static_cast<size_t>(length) + 1) * sizeof(char16_t));
  else
    fresh[0] = 0;
  // The old buffer goes only after its text and terminator are copied and the allocation is known
  // to have worked.
  delete[] text;
  text = fresh;
  capacity = static_cast<uint32_t>(units);
  return true;
}

// n is counted on top of the current length and must include room for the terminator.
bool GRPSTRING::Grow(uint32_t n) { return Reserve(static_cast<uint32_t>(length) + n); }

// Cuts the text when n is below length; otherwise it just makes room and length stays the same.
// With length 10, n = 4 leaves four units, while n = 30 reserves 40.
bool GRPSTRING::SetSize(int n) {
  if (n < 0) n = 0;
  if (n < length) {
    length = n;
    text[length] = 0;
    return true;
  }
  return Grow(static_cast<uint32_t>(n == 0 ? length : n));
}

// Frees the buffer rather than just clearing the text, so text is null afterwards and pointers
// into it become invalid.
GRPSTRING& GRPSTRING::Empty() {
  delete[] text;
  text = nullptr;
  length = 0;
  capacity = 0;
  return *this;
}

bool GRPSTRING::Assign(const char16_t* units, int count) {
  if (count < 0) count = 0;
  const uint32_t needed = static_cast<uint32_t>(count) + 1;
  if (capacity >= needed) {
    // units may point into this string's own text, so the ranges can overlap and memcpy would not
    // do.
    if (count > 0) std::memmove(text, units, static_cast<size_t>(count) * sizeof(char16_t));
  } else {
    const uint64_t units2 = 2ull * needed;
    if (units2 > UINT32_MAX) return false;
    char16_t* fresh = new (std::nothrow) char16_t[units2];
    if (fresh == nullptr) return false;
    if (count > 0) std::memcpy(fresh, units, static_cast<size_t>(count) * sizeof(char16_t));
    // Deleting must follow the copy, since units may lie in the old buffer.
    delete[] text;
    text = fresh;
    capacity = static_cast<uint32_t>(units2);
  }
  // Written after the move, because a zero placed earlier could overwrite a unit still to be read
  // from this same buffer.
  text[count] = 0;
  length = count;
  return true;
}

bool GRPSTRING::Append(const char16_t* units, int count) {
  if (units == nullptr || count <= 0) return true;
  // Reserve may delete the buffer that units points into, so such text is saved first.
  const std::u16string own = CopyIfInside(units, count, text, capacity);
  if (!own.empty()) units = own.data();
  // Added as unsigned values: two lengths of 2^31 - 1 plus 1 still fit in 32 bits, and Reserve
  // then refuses the size.
  if (!Reserve(static_cast<uint32_t>(length) + static_cast<uint32_t>(count) + 1)) return false;
  std::memcpy(text + length, units, static_cast<size_t>(count) * sizeof(char16_t));
  length += count;
  text[length] = 0;
  return true;
}

void GRPSTRING::RemoveUnits(int index, int count) {
  if (text == nullptr || count <= 0 || index < 0 || index >= length) return;
  // Comparing with length - index avoids the overflow that index + count could cause for a large
  // count.
  if (count > length - index) count = length - index;
  // The extra unit carries the terminator along. Removing 2 units at index 2 of "abcdef" moves
  // three units, "ef" and the zero, giving "abef".
  std::memmove(text + index, text + index + count, static_cast<size_t>(length - index - count + 1) * sizeof(char16_t));
  length -= count;
}

// --- assignment -------------------------------------------------------------------

bool GRPSTRING::Set(const char16_t* source) {
  // Null releases the buffer and counts as success, whereas an empty source leaves a buffer
  // holding just the terminator. IsEqual tells these two states apart.
  if (source == nullptr) {
    Empty();
    return true;
  }
  return Assign(source, StringLength(source));
}

bool GRPSTRING::Set(const GRPSTRING& other) { return Set(other.text); }

bool GRPSTRING::Set(const GRPSTRING* other) { return Set(other != nullptr ? other->text : nullptr); }

bool GRPSTRING::Set(const char* bytes, int n) {
  // No bytes means empty text in the existing buffer; unlike a null 16-bit source, this does not
  // free it.
  if (bytes == nullptr || n <= 0) {
    if (text != nullptr) {
      length = 0;
      text[0] = 0;
    }
    return true;
  }
  std::u16string widened(static_cast<size_t>(n), u'\0');
  // Each byte becomes one unit without UTF-8 decoding. The unsigned cast keeps 0xE9 as 0x00E9
  // instead of sign-extending it to 0xFFE9.
  for (int i = 0; i < n; ++i) widened[static_cast<size_t>(i)] = static_cast<unsigned char>(bytes[i]);
  return Assign(widened.data(), n);
}

bool GRPSTRING::Set(const char* source) {
  // A null here reports failure and leaves the old text in place, so assigning a null const char*
  // through operator= changes nothing.
  if (source == nullptr) return false;
  return DecodeUTF8(reinterpret_cast<const uint8_t*>(source), std::strlen(source));
}

bool GRPSTRING::Set(const unsigned char* source) { return Set(reinterpret_cast<const char*>(source)); }

bool GRPSTRING::Set(const std::string& source) {
  return DecodeUTF8(reinterpret_cast<const uint8_t*>(source.data()), source.size());
}

// Passing c_str() makes the copy stop at the first zero unit, even if source.size() is larger.
bool GRPSTRING::Set(const std::u16string& source) { return Set(source.c_str()); }

bool GRPSTRING::Set(std::nullptr_t) {
  Empty();
  return true;
}

// Overwrites the front of the buffer, at most capacity units, without changing length or adding a
// terminator.
void GRPSTRING::CopyCharacters(const char16_t* units, int n) {
  if (text == nullptr || units == nullptr || n <= 0) return;
  if (static_cast<uint32_t>(n) > capacity) n = static_cast<int>(capacity);
  std::memmove(text, units, static_cast<size_t>(n) * sizeof(char16_t));
}

GRPSTRING& GRPSTRING::operator=(const GRPSTRING& other) {
  if (this != &other) {
    // A missing buffer is carried over as such, so the copy is also null for IsEqual.
    if (other.text == nullptr)
      Empty();
    else
      Assign(other.text, other.length);
  }
  return *this;
}

GRPSTRING& GRPSTRING::operator=(GRPSTRING&& other) noexcept {
  // Without this test a self-move would delete the buffer and then clear the pointer to it.
  if (this != &other) {
    delete[] text;
    text = other.text;
    length = other.length;
    capacity = other.capacity;
    other.text = nullptr;
    other.length = 0;
    other.capacity = 0;
  }
  return *this;
}

GRPSTRING& GRPSTRING::operator=(const char16_t* source) {
  Set(source);
  return *this;
}

GRPSTRING& GRPSTRING::operator=(const char* source) {
  Set(source);
  return *this;
}

GRPSTRING& GRPSTRING::operator=(const std::string& source) {
  Set(source);
  return *this;
}

GRPSTRING& GRPSTRING::operator=(const std::u16string& source) {
  Set(source);
  return *this;
}

GRPSTRING& GRPSTRING::operator=(std::nullptr_t) {
  Empty();
  return *this;
}

// --- appending ----------------------------------------------------------------------

bool GRPSTRING::Add(char16_t c) {
  // Asks for 25 units though two are written, which spaces out reallocations. From a 50-unit
  // buffer, lengths up to 25 fit; at 26 the request for 51 allocates 102.
  if (!Grow(25)) return false;
  text[length++] = c;
  text[length] = 0;
  return true;
}

bool GRPSTRING::Add(char c) { return Add(static_cast<char16_t>(static_cast<unsigned char>(c))); }

bool GRPSTRING::Add(const char16_t* source) {
  if (source == nullptr) return true;
  // Adding a string to itself needs this snapshot: each Add overwrites the terminator the loop is
  // looking for, and growing may free the text being read.
  const std::u16string own = CopyIfInside(source, StringLength(source), text, capacity);
  if (!own.empty()) source = own.c_str();
  for (; *source != 0; ++source)
    if (!Add(*source)) return false;
  return true;
}

// Bytes are added one unit each, not decoded as Set(const char*) does, so the UTF-8 pair C3 A9
// becomes two units. If growing fails midway, the units already added remain.
bool GRPSTRING::Add(const char* source) {
  if (source == nullptr) return true;
  for (; *source != 0; ++source)
    if (!Add(*source)) return false;
  return true;
}

// Returns the resulting length rather than a success flag. Adding a string to itself works because
// Append saves the source first.
int GRPSTRING::Add(const GRPSTRING& other) {
  Append(other.text, other.length);
  return length;
}

namespace {

template <class CONVERT>
bool AddNumber(GRPSTRING& target, CONVERT convert) {
  // The digits are built in a separate string, so the conversion does not touch the text already
  // in target.
  GRPSTRING number;
  convert(number);
  return target.Add(number) >= number.GetSize();
}

}  // namespace

bool GRPSTRING::Add(int value) {
  return AddNumber(*this, [value](GRPSTRING& s) { s.ConvertFromInt(value); });
}

bool GRPSTRING::Add(unsigned value) {
  return AddNumber(*this, [value](GRPSTRING& s) { s.ConvertFromDWord(value); });
}

// A long of this platform is 64-bit; its whole value is written (a value that
// fits 32 bits gives the same text as the 32-bit "%ld").
bool GRPSTRING::Add(long value) {
  return AddNumber(*this, [value](GRPSTRING& s) { s.ConvertFromLongLong(value); });
}

bool GRPSTRING::Add(unsigned long value) {
  return AddNumber(*this, [value](GRPSTRING& s) { s.ConvertFromULongLong(value); });
}

bool GRPSTRING::Add(long long value) {
  return AddNumber(*this, [value](GRPSTRING& s) { s.ConvertFromLongLong(value); });
}

bool GRPSTRING::Add(unsigned long long value) {
  return AddNumber(*this, [value](GRPSTRING& s) { s.ConvertFromULongLong(value); });
}

bool GRPSTRING::Add(float value) {
  return AddNumber(*this, [value](GRPSTRING& s) { s.ConvertFromFloat(value); });
}

bool GRPSTRING::Add(double value) {
  return AddNumber(*this, [value](GRPSTRING& s) { s.ConvertFromDouble(value); });
}

// --- comparison ----------------------------------------------------------------------

namespace {

// Lengths first, then the units from the last to the first.
template <class UNIT>
int CompareBackwards(const char16_t* text, int length, const UNIT* units, int n) {
  // A longer text is greater whatever it contains: "b" comes before "aa".
  if (length != n) return length > n ? 1 : -1;
  // The last differing unit decides, so "ba" is less than "ab". This is not alphabetical order;
  // operator< provides that.
  for (int i = n - 1; i >= 0; --i) {
    const char16_t other = static_cast<char16_t>(static_cast<std::make_unsigned_t<UNIT>>(units[i]));
    if (text[i] != other) return text[i] > other ? 1 : -1;
  }
  return 0;
}

}  // namespace

int GRPSTRING::Compare(const char16_t* source) const {
  return CompareBackwards(text, length, source, StringLength(source));
}

int GRPSTRING::Compare(const char16_t* units, int n) const {
  // A null pointer is compared as an empty text, whatever n says.
  if (units == nullptr || n < 0) n = 0;
  return CompareBackwards(text, length, units, n);
}

int GRPSTRING::Compare(const char* bytes, int n) const {
  if (bytes == nullptr || n < 0) n = 0;
  return CompareBackwards(text, length, bytes, n);
}

int GRPSTRING::Compare(const GRPSTRING& other) const {
  return CompareBackwards(text, length, other.text, other.length);
}

bool GRPSTRING::IsEqual(const char16_t* source) const {
  // Null equals only null here, not an empty text, which is stricter than operator==.
  if (text == nullptr || source == nullptr) return text == nullptr && source == nullptr;
  int i = 0;
  for (; text[i] != 0 && source[i] != 0; ++i)
    if (text[i] != source[i]) return false;
  // The loop stops at the first zero on either side, so the texts match only if both end here. For
  // "ab" and "abc" it compares 0 with 'c'.
  return text[i] == source[i];
}

bool GRPSTRING::IsEqual(const char* source) const {
  if (text == nullptr || source == nullptr) return text == nullptr && source == nullptr;
  int i = 0;
  for (; text[i] != 0 && source[i] != 0; ++i)
    if (text[i] != static_cast<unsigned char>(source[i])) return false;
  return text[i] == 0 && source[i] == 0;
}

bool GRPSTRING::operator==(const GRPSTRING& other) const {
  if (length != other.length) return false;
  // Length 0 is settled before memcmp, so a string without a buffer equals an empty one and no
  // null pointer is passed on.
  return length == 0 || std::memcmp(text, other.text, static_cast<size_t>(length) * sizeof(char16_t)) == 0;
}

namespace {

std::u16string_view View(const char16_t* text, int length) {
  // A string without a buffer sorts like an empty one.
  return text != nullptr ? std::u16string_view(text, static_cast<size_t>(length)) : std::u16string_view();
}

}  // namespace

// Orders by the first differing unit, a prefix coming first. "aa" is below "b" here, while Compare
// puts it above, so the two must not be mixed in one sorted container.
bool GRPSTRING::operator<(const GRPSTRING& other) const { return View(text, length) < View(other.text, other.length); }

bool GRPSTRING::operator>(const GRPSTRING& other) const { return other < *this; }

bool GRPSTRING::operator<(const char16_t* source) const {
  return View(text, length) < View(source, StringLength(source));
}

bool GRPSTRING::operator>(const char16_t* source) const {
  return View(text, length) > View(source, StringLength(source));
}

// --- search --------------------------------------------------------------------------

namespace {

int FindUnits(const char16_t* text, int length, const char16_t* what, int whatLength, int start) {
  if (start < 0) start = 0;
  // The sum is taken in 64 bits so that a start near the int limit cannot wrap and pass the check.
  if (static_cast<long long>(start) + whatLength > length) return -1;
  // An empty search text is found at the end, not at start: searching "abc" for it gives 3.
  if (whatLength == 0) return length;
  // The result counts from the beginning of the text, not from start: "abc" in "abcabc" with start
  // 1 gives 3.
  const size_t at =
      View(text, length).find(std::u16string_view(what, static_cast<size_t>(whatLength)), static_cast<size_t>(start));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

int GRPSTRING::Find(const char16_t* what, int start) const {
  return FindUnits(text, length, what, StringLength(what), start);
}

int GRPSTRING::Find(const char* what, int start) const {
  std::u16string widened;
  for (const char* p = what; p != nullptr && *p != 0; ++p)
    widened += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return FindUnits(text, length, widened.data(), static_cast<int>(widened.size()), start);
}

int GRPSTRING::Find(const GRPSTRING& what, int start) const {
  return FindUnits(text, length, what.text, what.length, start);
}

int GRPSTRING::FindCharacter(char16_t c, int start) const {
  for (int i = start < 0 ? 0 : start; i < length; ++i)
    if (text[i] == c) return i;
  return -1;
}

int GRPSTRING::FindCharacterFromEnd(char16_t c, int offset) const {
  // offset is the number of units skipped at the end. With length 5, offset 1 starts at index 3;
  // an offset of 5 or more gives a negative index and so -1.
  int i = length - offset - 1;
  // A negative offset would start beyond the text, so it is pulled back to the last unit.
  if (i >= length) i = length - 1;
  for (; i >= 0; --i)
    if (text[i] == c) return i;
  return -1;
}

int GRPSTRING::Count(char16_t c) const {
  int count = 0;
  for (int i = 0; i < length; ++i)
    if (text[i] == c) ++count;
  return count;
}
