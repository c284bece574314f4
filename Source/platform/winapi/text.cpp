/*
 * Converts between UTF-8 and UTF-16 in two ways, one for text and one for file names. ToUTF8 and
 * ToUTF16 replace what they cannot decode by U+FFFD, so the original is lost. PathToUTF16 and
 * PathToBytes carry undecodable bytes through as lone low surrogates and restore them. Both ways
 * pass through code points, which AppendUTF8 and AppendUTF16 encode, and no state is kept between
 * calls. The two must not be mixed on a path: ToUTF8 would turn an escaped byte into U+FFFD.
 */
#include "text.h"

namespace winapi {

namespace {
// Encodes without checking, so callers must filter surrogates and values above U+10FFFF first.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUTF8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUTF16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // The 20 bits left are split in halves: U+1F600 becomes 0xF600, giving D83D and DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}
}  // namespace

std::string ToUTF8(const char16_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      AppendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      // Each unpaired half gets its own replacement, and the unit after it is examined afresh.
      AppendUTF8(out, 0xFFFD);
    } else {
      AppendUTF8(out, unit);
    }
  }
  return out;
}

std::string ToUTF8(const char16_t* text) {
  if (!text) return {};
  size_t length = 0;
  while (text[length]) ++length;
  return ToUTF8(text, length);
}

std::u16string ToUTF16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    unsigned char lead = bytes[i];
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra < 0) {
      AppendUTF16(out, 0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits: 0x1F for one extra byte, 0x0F for two, 0x07 for
    // three.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= size || (bytes[i + k] & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (bytes[i + k] & 0x3F);
    }
    if (!valid || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
      AppendUTF16(out, 0xFFFD);
      // Only the lead is skipped, so the bytes after it are examined again: E2 82 41 gives two
      // U+FFFD and then "A".
      ++i;
      continue;
    }
    AppendUTF16(out, cp);
    i += extra + 1;
  }
  return out;
}

std::u16string ToUTF16(const char* text) { return text ? ToUTF16(std::string(text)) : std::u16string(); }

namespace {
// The length of the strictly valid UTF-8 sequence at bytes[i], or 0.
size_t StrictSequence(const unsigned char* bytes, size_t i, size_t size, char32_t& cp) {
  const unsigned char lead = bytes[i];
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below
    if (lead == 0xED) high = 0x9F;  // surrogates above
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF above
  } else {
    return 0;
  }
  // Must come before the reads below, or a cut sequence would be read past its end.
  if (i + length > size) return 0;
  if (bytes[i + 1] < low || bytes[i + 1] > high) return 0;
  cp = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((bytes[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (bytes[i + k] & 0x3F);
  }
  return length;
}
}  // namespace

std::u16string PathToUTF16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t length = StrictSequence(bytes, i, text.size(), cp);
    if (length == 0) {
      // ASCII is accepted above, so only bytes from 0x80 up arrive here: FF becomes U+DCFF.
      out += static_cast<char16_t>(0xDC00 + bytes[i]);
      ++i;
      continue;
    }
    AppendUTF16(out, cp);
    i += length;
  }
  return out;
}

bool PathToBytes(const char16_t* path, std::string& bytes) {
  bytes.clear();
  if (!path) return true;
  for (size_t i = 0; path[i]; ++i) {
    const char32_t unit = path[i];
    // Pairs are tested before escapes, since the low half of a real pair may also lie in
    // DC80-DCFF. Reading path[i + 1] stays within the text, as path[i] is not the terminator.
    if (unit >= 0xD800 && unit < 0xDC00 && path[i + 1] >= 0xDC00 && path[i + 1] < 0xE000) {
      AppendUTF8(bytes, 0x10000 + ((unit - 0xD800) << 10) + (path[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      bytes += static_cast<char>(unit - 0xDC00);
    } else if (unit >= 0xD800 && unit < 0xE000) {
      // bytes then holds the part converted so far and must not be used as a path.
      return false;
    } else {
      AppendUTF8(bytes, unit);
    }
  }
  return true;
}

}  // namespace winapi
