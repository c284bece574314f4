// Base64 and IPv4 text: free helpers beside the system service.
//
// Base64 follows the standard alphabet with "=" padding and no line breaks.
// Decoding reads until the end, the first "=" or the first character outside
// the alphabet (a line break included); whatever follows is ignored.
//
// IPv4 addresses are unsigned 32-bit numbers with the first number of the
// dotted text in the most significant byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- base64 ---------------------------------------------------------------------

std::string Base64Encode(const void* bytes, size_t length);
std::string Base64Encode(const std::vector<uint8_t>& bytes);

std::vector<uint8_t> Base64Decode(const std::string& text);

// Decodes the first length characters into a new[] array the caller frees
// with delete[]. The array holds ((length + 3) / 4) x 3 bytes, room for a
// final group of two or three characters too; decodedLength receives how many
// bytes are valid. Never null.
uint8_t* Base64DecodeToBuffer(const char* characters, size_t length, size_t& decodedLength);

// True for A-Z, a-z, 0-9, "+" and "/"; false for "=" and every other byte.
bool IsBase64(unsigned char c);

// --- IPv4 text ------------------------------------------------------------------

// Reads four decimal numbers separated by single characters (normally "."),
// white space before each skipped. Text that does not hold them, or a number
// above 255, is refused: false (address 0) and a log line.
bool TextToIPv4(const std::string& text, uint32_t& address);
// The same, answering 0 for refused text.
uint32_t TextToIPv4(const std::string& text);

// "192.168.1.1": the four bytes from the most significant down, no leading zeros.
std::string IPv4ToText(uint32_t address);

// The broadcast address of the network: address OR NOT mask, as text. An
// empty text when either is refused.
std::string GetBroadcastAddress(const std::string& address, const std::string& mask);
