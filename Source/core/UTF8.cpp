// UTF-8 text helpers (see UTF8.h).
//
// Sections: decoding and encoding; 16-bit text; length and erasure; matching
// (count, replace, remove); splitting; letters and case; last code point.
#include "UTF8.h"

namespace {

// Stands in for a sequence cut off by the end, and for decoded values that 16-bit text cannot
// hold.
constexpr uint32_t REPLACEMENT = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Number of bytes following a lead byte, or -1 for a byte that cannot lead.
int FollowingBytes(unsigned char lead) {
  if (lead < 0x80) return 0;
  if ((lead & 0xE0) == 0xC0) return 1;
  if ((lead & 0xF0) == 0xE0) return 2;
  if ((lead & 0xF8) == 0xF0) return 3;
  // Continuation bytes (0x80 to 0xBF) and 0xF8 to 0xFF end up here.
  return -1;
}

// Decodes one sequence at bytes[i]; advances i. Returns false for a skipped
// byte. The following bytes are taken whatever they are; a sequence cut off
// by the end gives U+FFFD and consumes the rest.
bool DecodeOne(const unsigned char* bytes, size_t length, size_t& i, uint32_t& codePoint) {
  const unsigned char lead = bytes[i];
  const int following = FollowingBytes(lead);
  // codePoint is left untouched for a skipped byte, so callers must test the result before using
  // it.
  if (following < 0) {
    ++i;
    return false;
  }
  // With the bytes E2 82 alone, following is 2 and 0 + 2 >= 2, so the pair gives a single U+FFFD.
  if (i + following >= length && following > 0) {
    i = length;
    codePoint = REPLACEMENT;
    return true;
  }
  // Indexed by the number of following bytes; strips the length marker from the lead byte.
  static const unsigned char leadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
  uint32_t value = lead & leadMask[following];
  // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
  for (int k = 1; k <= following; ++k) value = (value << 6) | (bytes[i + k] & 0x3F);
  i += following + 1;
  codePoint = value;
  return true;
}

using CodePoints = std::vector<uint32_t>;

// Does the searched text start at index i of text?
bool MatchesAt(const CodePoints& text, size_t i, const CodePoints& what) {
  // An empty target matches nowhere. Loops that advance by the target's size rely on this to come
  // to an end.
  if (what.empty() || i + what.size() > text.size()) return false;
  for (size_t k = 0; k < what.size(); ++k)
    if (text[i + k] != what[k]) return false;
  return true;
}

}  // namespace

// --- decoding and encoding --------------------------------------------------

std::vector<uint32_t> UTF8ToCodePoints(const char* bytes, size_t length) {
  CodePoints result;
  if (bytes == nullptr) return result;
  // A code point takes at least one byte, so this is enough room without growing.
  result.reserve(length);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  uint32_t codePoint = 0;
  while (i < length)
    if (DecodeOne(data, length, i, codePoint)) result.push_back(codePoint);
  return result;
}

std::vector<uint32_t> UTF8ToCodePoints(const std::string& text) { return UTF8ToCodePoints(text.data(), text.size()); }

namespace {

// Encodes any value up to 0x1FFFFF (the top bits of larger ones are lost).
void Encode(uint32_t c, std::string& out) {
  if (c <= 0x7F)
    out += static_cast<char>(c);
  else if (c <= 0x7FF) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0xFFFF) {
    // The reverse of the decoder's shifts: 0x20AC gives E2, 82, AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// Values above 0x10FFFF are encoded here rather than dropped, unlike in AppendUTF8.
std::string CodePointsToUTF8(const std::vector<uint32_t>& codePoints) {
  std::string result;
  result.reserve(codePoints.size() * 2);
  for (uint32_t c : codePoints) Encode(c, result);
  return result;
}

void AppendUTF8(uint32_t codePoint, std::string& text) {
  // Larger values are ignored without notice, and the text stays as it was.
  if (codePoint <= 0x10FFFF) Encode(codePoint, text);
}

void AppendUTF8(std::string& text, uint32_t codePoint) { AppendUTF8(codePoint, text); }

// --- 16-bit text ----------------------------------------------------------------

std::string UTF16ToUTF8(const char16_t* units, size_t count) {
  std::string result;
  if (units == nullptr) return result;
  // One unit needs at most three bytes; a surrogate pair needs four for its two units.
  result.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = units[i];
    // The next unit is read after the count check. A surrogate without its partner falls through
    // and is encoded by itself.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // D83D DE00 becomes (0x3D << 10 | 0x200) + 0x10000 = 0x1F600.
      c = (((c - 0xD800) << 10) | (units[i + 1] - 0xDC00u)) + 0x10000;
      // Steps over the low half, which has been used up with the high one.
      ++i;
    }
    AppendUTF8(c, result);
  }
  return result;
}

std::string UTF16ToUTF8(const std::u16string& text) { return UTF16ToUTF8(text.data(), text.size()); }

std::u16string UTF8ToUTF16(const char* bytes, size_t length) {
  std::u16string result;
  if (bytes == nullptr) return result;
  result.reserve(length);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  uint32_t c = 0;
  while (i < length) {
    if (!DecodeOne(data, length, i, c)) continue;
    // Surrogate values and those above 0x10FFFF have no 16-bit form, so each becomes one U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT;
    if (c > 0xFFFF) {
      // The remaining 20 bits are split in two halves of ten: 0x1F600 leaves 0xF600, giving D83D
      // and DE00.
      c -= 0x10000;
      result += static_cast<char16_t>(0xD800 + (c >> 10));
      result += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else
      result += static_cast<char16_t>(c);
  }
  return result;
}

std::u16string UTF8ToUTF16(const std::string& text) { return UTF8ToUTF16(text.data(), text.size()); }

// --- length and erasure -----------------------------------------------------

int UTF8Length(const std::string& text) {
  // Counts bytes that are not continuations, without decoding. For malformed text this can differ
  // from the number of decoded code points: a byte FF counts here, but the decoder skips it.
  int count = 0;
  for (char byte : text)
    if (!IsContinuation(static_cast<unsigned char>(byte))) ++count;
  return count;
}

void UTF8Erase(std::string& text, int start, int count) {
  if (start < 0 || count <= 0) return;
  // Byte index of the code point with the given number (its lead byte), or
  // the text's size when there are fewer code points.
  auto byteOf = [&text](long long wanted) {
    // Starts at -1 so that the first lead byte gets number 0.
    long long seen = -1;
    for (size_t i = 0; i < text.size(); ++i)
      if (!IsContinuation(static_cast<unsigned char>(text[i])) && ++seen == wanted) return i;
    return text.size();
  };
  const size_t from = byteOf(start);
  if (from >= text.size()) return;
  // Added as long long because start + count may exceed an int. An end past the text gives its
  // size, which erases the whole tail. In bytes 61 C3 B1 62, start 1 and count 1 give from 1 and
  // to 3.
  const size_t to = byteOf(static_cast<long long>(start) + count);
  text.erase(from, to - from);
}

// Removes the given range, and what remains in text is everything outside it.
void UTF8SubString(std::string& text, int start, int count) { UTF8Erase(text, start, count); }

// --- matching ---------------------------------------------------------------

int UTF8Count(const std::string& text, const std::string& what) {
  const CodePoints target = UTF8ToCodePoints(what);
  if (target.empty()) return 0;
  const CodePoints source = UTF8ToCodePoints(text);
  int count = 0;
  for (size_t i = 0; i + target.size() <= source.size();) {
    if (MatchesAt(source, i, target)) {
      ++count;
      // Skips the whole match, so matches do not overlap: "aa" is found once in "aaa" and twice in
      // "aaaa".
      i += target.size();
    } else
      ++i;
  }
  return count;
}

// The result is the number of occurrences, not an ordering; 0 means not found.
int UTF8Compare(const std::string& text, const std::string& what) { return UTF8Count(text, what); }

std::string UTF8ReplaceAll(const std::string& text, const std::string& find, const std::string& with) {
  const CodePoints target = UTF8ToCodePoints(find);
  // Here the text returns byte for byte. Otherwise it is rebuilt from code points, which drops
  // undecodable bytes even when nothing matches.
  if (target.empty()) return text;
  const CodePoints source = UTF8ToCodePoints(text);
  const CodePoints replacement = UTF8ToCodePoints(with);
  CodePoints result;
  result.reserve(source.size());
  for (size_t i = 0; i < source.size();) {
    if (MatchesAt(source, i, target)) {
      // The inserted text goes straight to the result and is not searched again, so replacing "a"
      // with "aa" ends.
      result.insert(result.end(), replacement.begin(), replacement.end());
      i += target.size();
    } else
      result.push_back(source[i++]);
  }
  return CodePointsToUTF8(result);
}

// Mode 0 removes every match, 1 the repeated matches at the start, 2 those at the end. Another
// mode, or an empty target, returns the text unchanged.
std::string UTF8Remove(const std::string& text, const std::string& what, int mode) {
  const CodePoints target = UTF8ToCodePoints(what);
  if (target.empty() || mode < 0 || mode > 2) return text;
  const CodePoints source = UTF8ToCodePoints(text);
  CodePoints result;
  result.reserve(source.size());
  if (mode == 0) {
    // A single pass: matches that form when the remains close up are kept, so taking "ab" out of
    // "aabb" leaves "ab".
    for (size_t i = 0; i < source.size();) {
      if (MatchesAt(source, i, target))
        i += target.size();
      else
        result.push_back(source[i++]);
    }
  } else if (mode == 1) {
    size_t i = 0;
    while (MatchesAt(source, i, target)) i += target.size();
    result.assign(source.begin() + static_cast<std::ptrdiff_t>(i), source.end());
  } else {
    // The size test in the loop comes first because end - target.size() is unsigned and would wrap
    // below zero.
    size_t end = source.size();
    while (end >= target.size() && MatchesAt(source, end - target.size(), target)) end -= target.size();
    result.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return CodePointsToUTF8(result);
}

// Takes no replacement text; matches are removed as in UTF8Remove.
std::string UTF8Replace(const std::string& text, const std::string& what, int mode) {
  return UTF8Remove(text, what, mode);
}

// --- splitting --------------------------------------------------------------

bool SplitString(const std::string& text, const std::string& delimiter, std::vector<std::string>& pieces) {
  // An empty delimiter would be found at start each time and the loop would not advance. pieces
  // keeps its old content in this case.
  if (delimiter.empty()) return false;
  pieces.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t at = text.find(delimiter, start);
    if (at == std::string::npos) at = text.size();
    // Empty pieces are left out: ",a,,b" split at "," gives "a" and "b".
    if (at > start) pieces.push_back(text.substr(start, at - start));
    start = at + delimiter.size();
  }
  return true;
}

int SplitFirst(const std::string& text, std::string& head, const std::string& separator, std::string& tail) {
  // Positions are in bytes. An empty separator is found at 0, which leaves head empty and puts the
  // whole text in tail.
  const size_t at = text.find(separator);
  if (at == std::string::npos) {
    head = text;
    tail.clear();
    return -1;
  }
  // Both parts are copied before either output is written, so head or tail may be the same string
  // as text.
  std::string before = text.substr(0, at);
  std::string after = text.substr(at + separator.size());
  head = std::move(before);
  tail = std::move(after);
  return static_cast<int>(at);
}

// --- letters and case ---------------------------------------------------------

bool IsDigits(const std::string& text) {
  // Empty text is not a number, and a sign or a space also fails below.
  if (text.empty()) return false;
  for (char byte : text)
    if (byte < '0' || byte > '9') return false;
  return true;
}

uint32_t CodePointToLower(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // Just the listed letters have a lower case here; others, such as 0xC4, come back unchanged.
  switch (c) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC7:
    case 0xC8:
    case 0xC9:
    case 0xCA:
    case 0xCB:
    case 0xCD:
    case 0xCE:
    case 0xCF:
    case 0xD1:
    case 0xD3:
    case 0xD4:
    case 0xD9:
    case 0xDA:
    case 0xDB:
    case 0xDC: return c + 0x20;
    // This pair lies outside the fixed distance of 0x20, so both directions name it separately.
    case 0x178: return 0xFF;
    default: return c;
  }
}

uint32_t CodePointToUpper(uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c == 0xFF) return 0x178;
  // Asks the lower-case table backwards, so the two directions agree: 0xE9 gives 0xC9, while 0xE4
  // stays because 0xC4 is not listed.
  if (c >= 0xE0 && c <= 0xFC && CodePointToLower(c - 0x20) == c) return c - 0x20;
  return c;
}

bool IsLetter(uint32_t c) {
  // Outside ASCII a letter is a code point that one of the two case mappings changes, so 0xDF does
  // not count as one.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || CodePointToLower(c) != c || CodePointToUpper(c) != c;
}

bool UTF8IsAlpha(const std::string& text) {
  const CodePoints points = UTF8ToCodePoints(text);
  if (points.empty()) return false;
  for (uint32_t c : points)
    if (!IsLetter(c)) return false;
  return true;
}

namespace {

// Calls map once per code point, in text order; the title and sentence mappings carry state from
// one call to the next and depend on that order.
template <class MAP>
std::string MapCodePoints(const std::string& text, MAP map) {
  CodePoints points = UTF8ToCodePoints(text);
  for (uint32_t& c : points) c = map(c);
  return CodePointsToUTF8(points);
}

// Punctuation does not break a word, so title case turns "o'neil" into "O'neil".
bool IsWordBreak(uint32_t c) { return c == ' ' || c == '\t' || c == '\n'; }

// Building a std::string from a null pointer is undefined, so null is turned into empty text
// first.
std::string FromNullable(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

std::string UTF8ToLowerCase(const std::string& text) { return MapCodePoints(text, CodePointToLower); }

std::string UTF8ToUpperCase(const std::string& text) { return MapCodePoints(text, CodePointToUpper); }

std::string UTF8ToTitleCase(const std::string& text) {
  bool startOfWord = true;
  return MapCodePoints(text, [&startOfWord](uint32_t c) {
    if (IsWordBreak(c)) {
      startOfWord = true;
      return c;
    }
    // The first character of a word uses up the capital even if it has no case: "3D" becomes "3d".
    const uint32_t mapped = startOfWord ? CodePointToUpper(c) : CodePointToLower(c);
    startOfWord = false;
    return mapped;
  });
}

std::string UTF8ToSentenceCase(const std::string& text) {
  bool startOfSentence = true;
  return MapCodePoints(text, [&startOfSentence](uint32_t c) {
    if (c == '.') {
      startOfSentence = true;
      return c;
    }
    if (!startOfSentence) return CodePointToLower(c);
    // White space after a full stop keeps the flag set, so the capital waits for the next
    // character: "hi. you" becomes "Hi. You".
    if (IsWordBreak(c)) return c;
    startOfSentence = false;
    return CodePointToUpper(c);
  });
}

std::string UTF8ToLowerCase(const char* text) { return UTF8ToLowerCase(FromNullable(text)); }
std::string UTF8ToUpperCase(const char* text) { return UTF8ToUpperCase(FromNullable(text)); }
std::string UTF8ToTitleCase(const char* text) { return UTF8ToTitleCase(FromNullable(text)); }
std::string UTF8ToSentenceCase(const char* text) { return UTF8ToSentenceCase(FromNullable(text)); }

// --- last code point ----------------------------------------------------------

int UTF8FindLeadByte(const std::string& text, int byteIndex) {
  // Also the answer for empty text, where 0 is not a readable index.
  if (text.empty() || byteIndex <= 0) return 0;
  // An index past the end is pulled back to the last byte before the walk to the lead byte.
  int i = byteIndex < static_cast<int>(text.size()) ? byteIndex : static_cast<int>(text.size()) - 1;
  while (i > 0 && IsContinuation(static_cast<unsigned char>(text[static_cast<size_t>(i)]))) --i;
  return i;
}

std::string UTF8PopLast(std::string& text) {
  if (text.empty()) return std::string();
  // Starts from the lead byte so that a character of several bytes is taken off whole: C3 B1 at
  // the end leaves together.
  const size_t start = static_cast<size_t>(UTF8FindLeadByte(text, static_cast<int>(text.size()) - 1));
  std::string last = text.substr(start);
  text.erase(start);
  return last;
}

std::string UTF8PopLast(std::string* text) { return text != nullptr ? UTF8PopLast(*text) : std::string(); }
