/*
 * Converts paths both ways between bytes and 16-bit units so that a round trip gives the same
 * bytes back. WindowsPath walks the bytes by the lengths StrictSequence answers and escapes each
 * byte it rejects; PathFromWindows joins surrogate pairs and undoes the escape.
 */
#include "platform/windows/WINDOWSPATH.h"

#include "LOG.h"
#include "UTF8.h"

namespace {

// The length of the strictly valid UTF-8 sequence at bytes[i] (its code
// point in `cp`), or 0.
size_t StrictSequence(const unsigned char* bytes, size_t i, size_t size, char32_t& cp) {
  const unsigned char lead = bytes[i];
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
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
  // The length test comes first, so a sequence cut short by the path's end answers 0 before its
  // second byte is read.
  if (i + length > size || bytes[i + 1] < low || bytes[i + 1] > high) return 0;
  // Keeps the lead's payload bits: for E2 82 AC the mask is 0x0F, leaving 2, and the loop builds
  // 0x82, then 0x20AC.
  cp = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((bytes[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (bytes[i + k] & 0x3F);
  }
  return length;
}

}  // namespace

bool WindowsPath(const std::string& path, std::u16string& wide, const char* source) {
  wide.clear();
  if (path.find('\0') != std::string::npos) {
    QUORL::DEBUG::Print(4, source, "Path with a zero byte refused: %s", path.c_str());
    return false;
  }
  wide.reserve(path.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(path.data());
  for (size_t i = 0; i < path.size();) {
    char32_t cp = 0;
    const size_t length = StrictSequence(bytes, i, path.size(), cp);
    if (length == 0) {
      // ASCII never fails, so the byte is at least 0x80 and the unit lies in DC80 to DCFF. Only
      // one byte is skipped; the next may start a valid sequence.
      wide += static_cast<char16_t>(0xDC00 + bytes[i]);
      ++i;
    } else if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      wide += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      wide += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      i += length;
    } else {
      wide += static_cast<char16_t>(cp);
      i += length;
    }
  }
  return true;
}

std::string PathFromWindows(const char16_t* wide) {
  std::string bytes;
  if (!wide) return bytes;
  for (size_t i = 0; wide[i]; ++i) {
    const char32_t unit = wide[i];
    // Pairs are tested before escapes, since a pair's low half can also lie in DC80 to DCFF. The
    // look ahead reads at most the terminator, which fails the test.
    if (unit >= 0xD800 && unit < 0xDC00 && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
      AppendUTF8(bytes, 0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      bytes += static_cast<char>(unit - 0xDC00);
    } else {
      // Any other lone surrogate has no bytes; it keeps its place as U+FFFD.
      AppendUTF8(bytes, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
  }
  return bytes;
}
