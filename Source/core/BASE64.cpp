// Base64 (standard alphabet, "=" padding, no line breaks) and IPv4 text.
#include "BASE64.h"

#include <cstdio>

#include "LOG.h"

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Position of each byte value in the alphabet, -1 outside it.
struct DECODETABLE {
  signed char position[256];

  constexpr DECODETABLE() : position() {
    for (int i = 0; i < 256; ++i) position[i] = -1;
    for (int i = 0; i < 64; ++i) position[static_cast<unsigned char>(ALPHABET[i])] = static_cast<signed char>(i);
  }
};

constexpr DECODETABLE DECODE;

// Characters before the first one outside the alphabet ("=", a line break,
// a zero byte ...) within the first length.
size_t ValidLength(const char* characters, size_t length) {
  size_t valid = 0;
  while (valid < length && IsBase64(static_cast<unsigned char>(characters[valid]))) ++valid;
  return valid;
}

// Decodes valid alphabet characters into out, which has room for
// ((valid + 3) / 4) * 3 bytes. A final group of two or three characters gives
// one or two bytes; a single leftover character gives nothing.
size_t DecodeValid(const char* characters, size_t valid, uint8_t* out) {
  size_t written = 0;
  for (size_t i = 0; i < valid; i += 4) {
    const size_t group = valid - i < 4 ? valid - i : 4;
    uint8_t p[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < group; ++k)
      p[k] = static_cast<uint8_t>(DECODE.position[static_cast<unsigned char>(characters[i + k])]);
    const uint8_t bytes[3] = {
        static_cast<uint8_t>((p[0] << 2) + ((p[1] & 48) >> 4)),
        static_cast<uint8_t>(((p[1] & 15) << 4) + ((p[2] & 60) >> 2)),
        static_cast<uint8_t>(((p[2] & 3) << 6) + p[3]),
    };
    const size_t produced = group - 1;  // 4 -> 3, 3 -> 2, 2 -> 1, 1 -> 0
    for (size_t k = 0; k < produced; ++k) out[written++] = bytes[k];
  }
  return written;
}

}  // namespace

// --- base64 -----------------------------------------------------------------------

bool IsBase64(unsigned char c) { return DECODE.position[c] >= 0; }

std::string Base64Encode(const void* bytes, size_t length) {
  std::string text;
  if (bytes == nullptr || length == 0) return text;
  const auto* data = static_cast<const uint8_t*>(bytes);
  text.reserve((length + 2) / 3 * 4);
  for (size_t i = 0; i < length; i += 3) {
    const size_t group = length - i < 3 ? length - i : 3;
    const uint8_t x = data[i];
    const uint8_t y = group > 1 ? data[i + 1] : 0;
    const uint8_t z = group > 2 ? data[i + 2] : 0;
    const char characters[4] = {
        ALPHABET[x >> 2],
        ALPHABET[((x & 3) << 4) + (y >> 4)],
        ALPHABET[((y & 15) << 2) + (z >> 6)],
        ALPHABET[z & 63],
    };
    text.append(characters, group + 1);
    text.append(3 - group, '=');
  }
  return text;
}

std::string Base64Encode(const std::vector<uint8_t>& bytes) { return Base64Encode(bytes.data(), bytes.size()); }

std::vector<uint8_t> Base64Decode(const std::string& text) {
  const size_t valid = ValidLength(text.data(), text.size());
  std::vector<uint8_t> bytes((valid + 3) / 4 * 3);
  bytes.resize(DecodeValid(text.data(), valid, bytes.data()));
  return bytes;
}

// The array is sized for every group, a final short one included: three bytes
// per four characters only would leave a final 2-3-character group no room.
uint8_t* Base64DecodeToBuffer(const char* characters, size_t length, size_t& decodedLength) {
  if (characters == nullptr) length = 0;
  auto* bytes = new uint8_t[(length + 3) / 4 * 3];
  decodedLength = DecodeValid(characters, ValidLength(characters, length), bytes);
  return bytes;
}

// --- IPv4 text ----------------------------------------------------------------------

bool TextToIPv4(const std::string& text, uint32_t& address) {
  address = 0;
  const char* p = text.c_str();
  auto skipSpace = [&p]() {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  };
  uint32_t result = 0;
  for (int part = 0; part < 4; ++part) {
    skipSpace();
    if (*p < '0' || *p > '9') {
      QUORL::DEBUG::Print(3, "TextToIPv4", "Not an IPv4 address: %s", text.c_str());
      return false;
    }
    unsigned value = 0;
    while (*p >= '0' && *p <= '9' && value <= 255) value = value * 10 + static_cast<unsigned>(*p++ - '0');
    if (value > 255) {
      QUORL::DEBUG::Print(3, "TextToIPv4", "IPv4 number above 255: %s", text.c_str());
      return false;
    }
    result = (result << 8) | value;
    if (part < 3) {
      // One separating character, whatever it is (normally ".").
      skipSpace();
      if (*p == '\0') {
        QUORL::DEBUG::Print(3, "TextToIPv4", "Not an IPv4 address: %s", text.c_str());
        return false;
      }
      ++p;
    }
  }
  address = result;
  return true;
}

uint32_t TextToIPv4(const std::string& text) {
  uint32_t address = 0;
  TextToIPv4(text, address);
  return address;
}

std::string IPv4ToText(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", (address >> 24) & 255, (address >> 16) & 255, (address >> 8) & 255,
                address & 255);
  return text;
}

std::string GetBroadcastAddress(const std::string& address, const std::string& mask) {
  uint32_t host = 0;
  uint32_t netmask = 0;
  if (!TextToIPv4(address, host) || !TextToIPv4(mask, netmask)) return std::string();
  return IPv4ToText(host | ~netmask);
}
