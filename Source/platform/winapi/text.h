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
}  // namespace winapi
