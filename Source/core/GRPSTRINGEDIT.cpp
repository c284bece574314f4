// GRPSTRING: editing (insert, delete, replace, trim, copy, split, explode,
// tokens) and case changes. Every edit keeps the length and the terminator in
// step and accepts a string without a buffer.
#include "GRPSTRING.h"
#include "UTF8.h"
#include "ZVECTOR.h"

#include <cstring>

// --- insert and delete --------------------------------------------------------

bool GRPSTRING::Insert(const GRPSTRING& other, int pos) {
  // An empty other may have no buffer, so it is turned away before its text is read.
  if (other.length == 0) return false;
  // The other string may be this one: work from a copy of its units.
  const std::u16string inserted(other.text, static_cast<size_t>(other.length));
  return Insert(inserted.c_str(), pos);
}

// A pos past the end appends and a negative one inserts at the start. A pos equal to length takes
// the general path, where only the terminator has to move.
bool GRPSTRING::Insert(const char16_t* source, int pos) {
  const int count = StringLength(source);
  if (count == 0) return false;
  if (pos > length) {
    Append(source, count);
    return length > 0;
  }
  if (pos < 0) pos = 0;
  // The source may point into this string's own buffer, which Reserve can replace and the memmove
  // shifts, so its units are set aside first.
  const std::u16string inserted(source, static_cast<size_t>(count));
  if (!Reserve(static_cast<uint32_t>(length) + static_cast<uint32_t>(count) + 1)) return false;
  // The extra unit carries the terminator along: inserting 2 units at 1 in "abcd" moves 4 units,
  // "bcd" and the zero, from index 1 to index 3.
  std::memmove(text + pos + count, text + pos, static_cast<size_t>(length - pos + 1) * sizeof(char16_t));
  std::memcpy(text + pos, inserted.data(), static_cast<size_t>(count) * sizeof(char16_t));
  length += count;
  return true;
}

bool GRPSTRING::DeleteLeft(int n) {
  if (text == nullptr || n <= 0) return true;
  RemoveUnits(0, n);
  return true;
}

bool GRPSTRING::DeleteRight(int n) {
  if (text == nullptr || n <= 0) return true;
  // Comparing before subtracting keeps the length from going negative: 2 off a length of 5 leaves
  // 3, while 9 off it leaves 0.
  length = n >= length ? 0 : length - n;
  text[length] = 0;
  return true;
}

// The range runs from a up to but not including b and is clamped to the text, so 1 and 3 on
// "abcdef" remove "bc". A range left empty returns false.
bool GRPSTRING::DeleteCharacters(int a, int b) {
  if (a < 0) a = 0;
  if (b > length) b = length;
  if (a >= b) return false;
  RemoveUnits(a, b - a);
  return true;
}

// Compacts in place; kept never overtakes i, so no unit is overwritten before it is read. The
// result is the string's own buffer, or null if the string was already empty.
char16_t* GRPSTRING::DeleteCharacter(char16_t c) {
  if (length == 0) return nullptr;
  int kept = 0;
  for (int i = 0; i < length; ++i)
    if (text[i] != c) text[kept++] = text[i];
  length = kept;
  text[length] = 0;
  return text;
}

bool GRPSTRING::ReplaceCharacter(char16_t from, char16_t to) {
  for (int i = 0; i < length; ++i)
    if (text[i] == from) text[i] = to;
  return true;
}

int GRPSTRING::Replace(const char16_t* find, const char16_t* with) {
  // An empty find would be found again after every insertion.
  if (find == nullptr || find[0] == 0) return -1;
  // Both arguments may point into this text, which the loop changes, so they are copied first.
  const std::u16string what(find);
  const std::u16string replacement(with != nullptr ? with : u"");
  const int whatLength = static_cast<int>(what.size());
  const int replacementLength = static_cast<int>(replacement.size());
  // The search resumes behind the inserted text, so a replacement containing find is not matched
  // again: "a" to "aa" turns "aba" into "aabaa" and ends.
  for (int at = Find(what.c_str(), 0); at >= 0; at = Find(what.c_str(), at + replacementLength)) {
    RemoveUnits(at, whatLength);
    if (replacementLength > 0) Insert(replacement.c_str(), at);
  }
  return -1;
}

int GRPSTRING::Replace(const GRPSTRING& find, const GRPSTRING& with) {
  const std::u16string what = find.text != nullptr ? std::u16string(find.text) : std::u16string();
  const std::u16string replacement = with.text != nullptr ? std::u16string(with.text) : std::u16string();
  return Replace(what.c_str(), replacement.c_str());
}

// --- trimming ----------------------------------------------------------------------

namespace {

bool IsTrimSpace(char16_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

}  // namespace

namespace {

// Removes units matching the test: mode 0 at the start, 1 at the end,
// 2 everywhere. Returns the new length.
template <class TEST>
int TrimUnits(char16_t* text, int length, int mode, TEST isTrimmed) {
  // Without a buffer there is no place for the terminator written at the end.
  if (text == nullptr) return 0;
  int kept = length;
  if (mode == 0) {
    int lead = 0;
    while (lead < length && isTrimmed(text[lead])) ++lead;
    // The terminator is not moved here; it is written below at kept. For "  ab", lead is 2, two
    // units move and kept becomes 2.
    std::memmove(text, text + lead, static_cast<size_t>(length - lead) * sizeof(char16_t));
    kept = length - lead;
  } else if (mode == 1) {
    while (kept > 0 && isTrimmed(text[kept - 1])) --kept;
  } else if (mode == 2) {
    kept = 0;
    for (int i = 0; i < length; ++i)
      if (!isTrimmed(text[i])) text[kept++] = text[i];
  }
  text[kept] = 0;
  return kept;
}

}  // namespace

bool GRPSTRING::Trim(int mode) {
  length = TrimUnits(text, length, mode, IsTrimSpace);
  return true;
}

// First drops skip units, from the end in mode 1 and otherwise from the start, then trims the
// units in set: "##007" with skip 2, set "0" and mode 0 gives "7". A null set trims nothing.
const char16_t* GRPSTRING::TrimCharacters(const char16_t* set, int skip, int mode) {
  if (length == 0) return u"";
  if (mode < 0 || mode > 2) return text;
  if (skip > 0) {
    if (mode == 1)
      DeleteRight(skip);
    else
      DeleteLeft(skip);
  }
  const char16_t* units = set != nullptr ? set : u"";
  length = TrimUnits(text, length, mode, [units](char16_t c) {
    for (const char16_t* p = units; *p != 0; ++p)
      if (*p == c) return true;
    return false;
  });
  return text;
}

// --- copying and splitting -------------------------------------------------------

int GRPSTRING::Copy(int start, int end, GRPSTRING& target) const {
  if (end > length) end = length;
  if (start < 0) start = 0;
  // An empty range leaves the target untouched.
  if (start >= end) return -1;
  target.Assign(text + start, end - start);
  return length;
}

int GRPSTRING::Copy(int start, GRPSTRING& target) const { return Copy(start, length, target); }

// Cuts at the first c, which goes to neither side: "a=b=c" gives "a" and "b=c". Without a c, left
// gets the whole text and right is emptied.
bool GRPSTRING::Split(GRPSTRING& left, char16_t c, GRPSTRING& right) const {
  const int at = FindCharacter(c, 0);
  if (at < 0) {
    if (&left != this) left.Assign(text, length);
    right.Empty();
    return false;
  }
  // Either target may be this string, so both halves are copied before the first Assign.
  const std::u16string before(text, static_cast<size_t>(at));
  const std::u16string after(text + at + 1, static_cast<size_t>(length - at - 1));
  left.Assign(before.data(), static_cast<int>(before.size()));
  right.Assign(after.data(), static_cast<int>(after.size()));
  return true;
}

namespace {

// Calls piece(start, count) for every non-empty piece between separators.
template <class PIECE>
void ForEachPiece(const char16_t* text, int length, char16_t separator, PIECE piece) {
  int start = 0;
  // The step at i == length closes the last piece without reading a unit there. For ",a,,b" the
  // calls are (1, 1) and (4, 1).
  for (int i = 0; i <= length; ++i) {
    if (i == length || text[i] == separator) {
      if (i > start) piece(start, i - start);
      start = i + 1;
    }
  }
}

}  // namespace

// Adds to pieces without clearing it, unlike the overload below. The objects come from new and no
// pointer is kept here, so their release falls to the holder of the vector.
bool GRPSTRING::Explode(char16_t c, ZVECTOR<GRPSTRING*>& pieces) const {
  ForEachPiece(text, length, c, [this, &pieces](int start, int count) {
    auto* piece = new GRPSTRING(count);
    piece->Assign(text + start, count);
    pieces.Add(piece);
  });
  return true;
}

bool GRPSTRING::Explode(char c, std::vector<std::string>& pieces) const {
  pieces.clear();
  // Going through unsigned char keeps a byte such as 0xE9 at U+00E9 where char is signed, instead
  // of extending it to 0xFFE9.
  ForEachPiece(text, length, static_cast<char16_t>(static_cast<unsigned char>(c)),
               [this, &pieces](int start, int count) {
                 pieces.push_back(UTF16ToUTF8(text + start, static_cast<size_t>(count)));
               });
  return true;
}

// Returns how many units were consumed, for the caller to advance by. The separator ending an
// unquoted token is not consumed, so a source starting with one gives an empty token and 0.
int GRPSTRING::ReadToken(const char16_t* source) {
  if (source == nullptr) {
    Assign(u"", 0);
    return 0;
  }
  int i = 0;
  if (source[0] == u'"') {
    i = 1;
    while (source[i] != 0 && source[i] != u'"') ++i;
    // With a closing quote, i is its index: for "ab" in quotes i is 3, two units are kept and 4
    // are consumed.
    Assign(source + 1, i - 1);
    return i + 1;
  }
  while (source[i] != 0 && source[i] != u',' && source[i] != u' ' && source[i] != u'\n' && source[i] != u'\t' &&
         source[i] != u'\r')
    ++i;
  Assign(source, i);
  return i;
}

// --- case ------------------------------------------------------------------------

bool GRPSTRING::ToUpperCase() {
  for (int i = 0; i < length; ++i) text[i] = towupper16(text[i]);
  return true;
}

bool GRPSTRING::ToLowerCase() {
  for (int i = 0; i < length; ++i) text[i] = towlower16(text[i]);
  return true;
}

// Only the start and a space begin a word, and other letters keep their case: "hello wORLD"
// becomes "Hello WORLD".
bool GRPSTRING::Capitalize() {
  for (int i = 0; i < length; ++i)
    if (i == 0 || text[i - 1] == u' ') text[i] = towupper16(text[i]);
  return true;
}

bool GRPSTRING::ToSentenceCase() {
  // Stays set across blanks and digits until a letter uses it, so "hola. ADIOS" becomes "Hola.
  // Adios".
  bool capitalizeNext = true;
  for (int i = 0; i < length && text[i] != 0; ++i) {
    const char16_t c = text[i];
    if (c == u'\n' || c == u'.')
      capitalizeNext = true;
    else if (IsLatinLetter(c)) {
      text[i] = capitalizeNext ? SpanishToUpper(c) : SpanishToLower(c);
      capitalizeNext = false;
    }
  }
  return true;
}
