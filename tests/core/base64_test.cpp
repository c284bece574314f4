// Base64 encoding and decoding (with its stop rules and the room of the
// decode buffer) and IPv4 text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BASE64.h"

namespace {

// Pins down a Base64 codec and the IPv4 text helpers by comparing them with hand-written literals,
// then with each other. The decoder that returns a vector and the one that fills a new[] buffer
// are held to the same results, with the buffer's length reported through a reference and the
// buffer released here by delete[]. Byte vectors are the common form for comparing decoded output,
// which this helper builds from text.
std::vector<uint8_t> BytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(Base64, EncodesWithPadding) {
  struct CASE {
    const char* bytes;
    const char* expected;
  };
  const std::vector<CASE> cases = {
      {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}, {"hola mundo", "aG9sYSBtdW5kbw=="},
  };
  for (const CASE& c : cases) EXPECT_EQ(Base64Encode(c.bytes, std::string(c.bytes).size()), c.expected) << c.bytes;
  // These two bytes reach the last two symbols, which the texts above never produce: the bits
  // regroup as 111110, 111111, 111100, that is 62, 63 and 60, giving "+", "/" and "8", then one
  // pad.
  EXPECT_EQ(Base64Encode(std::vector<uint8_t>{0xFB, 0xFF}), "+/8=");
}

TEST(Base64, DecodingStopsAtPaddingLineBreaksAndStrangers) {
  struct CASE {
    std::string text;
    std::string expected;
  };
  const std::vector<CASE> cases = {
      {"YWI=", "ab"},
      {"YWJj\nYWJj", "abc"},
      {"YWJjYQ==YWJj", "abca"},
      {"YWJj*YWJj", "abc"},
      {"YWJjY", "abc"},      // a single leftover character gives nothing
      {"YWJjYWI", "abcab"},  // a final group of three gives two bytes
      {"", ""},
  };
  for (const CASE& c : cases) EXPECT_EQ(Base64Decode(c.text), BytesOf(c.expected)) << c.text;
}

TEST(Base64, DecodeToBufferHasRoomForShortFinalGroups) {
  // Starts at a wrong count, so the check fails unless the call writes it.
  size_t decoded = 99;
  uint8_t* bytes = Base64DecodeToBuffer("YWI=", 4, decoded);
  EXPECT_EQ(decoded, 2u);
  EXPECT_EQ(bytes[0], 'a');
  EXPECT_EQ(bytes[1], 'b');
  delete[] bytes;

  // Lengths that are not a multiple of four: the final group still has room
  // (AddressSanitizer checks the writes).
  for (const char* text : {"YWI", "YQ", "YWJjYWI", "Y"}) {
    const std::string source(text);
    uint8_t* out = Base64DecodeToBuffer(source.data(), source.size(), decoded);
    EXPECT_EQ(std::vector<uint8_t>(out, out + decoded), Base64Decode(source)) << text;
    delete[] out;
  }

  // A null source counts as no bytes even with a length of 8; delete[] accepts null, so either
  // kind of result may come back.
  uint8_t* none = Base64DecodeToBuffer(nullptr, 8, decoded);
  EXPECT_EQ(decoded, 0u);
  delete[] none;
}

TEST(Base64, RoundTripsEveryLength) {
  std::mt19937 random(42);
  // Drawn as int and narrowed later, since the standard distribution does not allow byte types.
  std::uniform_int_distribution<int> byteValue(0, 255);
  for (size_t length = 0; length < 70; ++length) {
    std::vector<uint8_t> bytes(length);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(byteValue(random));
    const std::string text = Base64Encode(bytes);
    // Each started group of three bytes takes four characters: 4 bytes give 6 / 3 * 4 = 8, and 0
    // bytes give 0.
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
    EXPECT_EQ(Base64Decode(text), bytes);
    size_t decoded = 0;
    uint8_t* buffer = Base64DecodeToBuffer(text.data(), text.size(), decoded);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + decoded), bytes);
    delete[] buffer;
  }
}

TEST(Base64, Alphabet) {
  // An int counter, because an unsigned char would wrap at 255 and never end the loop.
  for (int c = 0; c < 256; ++c) {
    const bool expected =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    EXPECT_EQ(IsBase64(static_cast<unsigned char>(c)), expected) << c;
  }
  EXPECT_FALSE(IsBase64('='));
}

TEST(IPv4Text, RoundTripAndBroadcast) {
  // The first octet sits in the highest byte; the unsigned literals keep 192 << 24 from
  // overflowing a signed int.
  const uint32_t address = (192u << 24) | (168u << 16) | (1u << 8) | 1u;
  EXPECT_EQ(IPv4ToText(address), "192.168.1.1");
  EXPECT_EQ(TextToIPv4("192.168.1.1"), address);
  EXPECT_EQ(IPv4ToText(0), "0.0.0.0");
  EXPECT_EQ(IPv4ToText(0xFFFFFFFFu), "255.255.255.255");
  // The host bits left clear by the mask are all set: here the last octet, 1, becomes 255.
  EXPECT_EQ(GetBroadcastAddress("192.168.1.1", "255.255.255.0"), "192.168.1.255");
  EXPECT_EQ(GetBroadcastAddress("10.1.2.3", "255.0.0.0"), "10.255.255.255");
}

TEST(IPv4Text, ReadsLikeAStreamAndRefusesBadNumbers) {
  struct CASE {
    const char* text;
    bool valid;
    uint32_t expected;
  };
  const std::vector<CASE> cases = {
      {" 10. 0 .0.  7", true, 0x0A000007u},
      {"10-0-0-7", true, 0x0A000007u},  // the separators are taken whatever they are
      {"10.0.0.7 trailing", true, 0x0A000007u},
      {"192.168.1.256", false, 0},  // refused, never spilled into the next octet
      {"1.2.3", false, 0},
      {"a.b.c.d", false, 0},
      {"-1.0.0.0", false, 0},
      {"99999999999.0.0.0", false, 0},
      {"", false, 0},
  };
  for (const CASE& c : cases) {
    // A nonzero start shows that a refused text also sets the address to 0.
    uint32_t address = 123;
    EXPECT_EQ(TextToIPv4(c.text, address), c.valid) << c.text;
    EXPECT_EQ(address, c.expected) << c.text;
  }
  EXPECT_EQ(GetBroadcastAddress("192.168.1.300", "255.255.255.0"), "");
}

}  // namespace
