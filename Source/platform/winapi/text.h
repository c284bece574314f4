// UTF-8 <-> UTF-16 conversion inside the Win32-subset layer, which sits below
// the engine library and cannot use its text class. Invalid input becomes
// U+FFFD; nothing is read past the given text.
#pragma once

#include <string>

namespace winapi {
std::string ToUTF8(const char16_t* text);
std::string ToUTF8(const char16_t* text, size_t length);
std::u16string ToUTF16(const char* text);
std::u16string ToUTF16(const std::string& text);

// File names on this system are bytes, and a path must reach the file of
// exactly its bytes. Paths therefore cross into 16-bit text by a reversible
// escape instead: valid UTF-8 is decoded strictly (no overlong forms, no
// surrogates, nothing above U+10FFFF, no cut sequence), and every other byte
// 0x80-0xFF becomes the lone low surrogate U+DC00 + byte, which no valid
// UTF-8 can yield. PathToBytes undoes it; a lone surrogate outside
// U+DC80-U+DCFF names no file here, and answers false.
std::u16string PathToUTF16(const std::string& bytes);
bool PathToBytes(const char16_t* path, std::string& bytes);
}  // namespace winapi
