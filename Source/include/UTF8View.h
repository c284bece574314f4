// UTF8View: a read-only walk over the code points of a UTF-8 std::string,
// for range-for loops in the text layout and the widget text.
//
//   for (uint32_t c : UTF8View(text)) ...
//
// The view does not own the string, which must outlive it and stay
// unchanged while it is walked. Decoding never reads past the end and never
// fails: a byte that does not start a well-formed sequence (a stray
// continuation byte, 0xF8-0xFF, a lead byte whose followers are not all
// continuation bytes or are cut off by the end) stands for U+FFFD and moves
// one byte. Overlong forms and surrogates pass through as decoded.
#pragma once

#include <cstdint>
#include <string>

class UTF8View {
 public:
  static constexpr uint32_t Replacement = 0xFFFD;

  // The code point at position, which moves past it; 0 at or past the end
  // (position unchanged).
  static uint32_t Decode(const std::string& text, int32_t& position) {
    const int64_t n = int64_t(text.size());
    const int64_t p = position;
    if (p < 0 || p >= n) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + p;
    const uint32_t b = bytes[0];
    if (b < 0x80) {
      position += 1;
      return b;
    }
    int32_t length = 0;
    uint32_t value = 0;
    if ((b & 0xE0) == 0xC0) {
      length = 2;
      value = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
      value = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
      value = b & 0x07;
    }
    if (length == 0 || p + length > n) {
      position += 1;
      return Replacement;
    }
    for (int32_t i = 1; i < length; ++i) {
      if ((bytes[i] & 0xC0) != 0x80) {
        position += 1;
        return Replacement;
      }
      value = (value << 6) | (bytes[i] & 0x3F);
    }
    position += length;
    return value;
  }

  // Decodes once per step: the code point under the iterator is kept with
  // the position after it.
  class iterator {
   public:
    iterator(const std::string* text, int32_t position) : text(text), position(position), next(position) {
      value = Decode(*text, next);
    }
    uint32_t operator*() const { return value; }
    // At the end the iterator stays where it is.
    iterator& operator++() {
      position = next;
      value = Decode(*text, next);
      return *this;
    }
    bool operator!=(const iterator& other) const { return position != other.position; }
    bool operator==(const iterator& other) const { return position == other.position; }
    int32_t Position() const { return position; }

   private:
    const std::string* text;
    int32_t position;
    int32_t next;  // past the code point at position
    uint32_t value;
  };

  explicit UTF8View(const std::string& text) : text(&text) {}
  iterator begin() const { return iterator(text, 0); }
  iterator end() const { return iterator(text, int32_t(text->size())); }

 private:
  const std::string* text;
};
