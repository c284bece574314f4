// Paths between the engine's UTF-8 texts and the system's 16-bit names.
//
// A path names a file by its bytes, so it never goes through the text class's
// lenient decoder (which reads the overlong C0 AE as "." and drops what it
// cannot read): valid UTF-8 is decoded strictly, and each byte that is not
// part of a valid sequence becomes the lone low surrogate U+DC00 + byte, a
// unit no valid UTF-8 gives. Names found in a folder come back through the
// same escape, so a name that is not UTF-8 (a Latin-1 "caf\xE9.txt") lists
// and reopens byte for byte.
#pragma once

#include <string>

#include "WIN32.h"

// False (with a log line from `source`) for a path holding a zero byte,
// which no system call could pass on whole.
bool WindowsPath(const std::string& path, std::u16string& wide, const char* source);

// A name or path the system gave back, as the bytes it stands for.
std::string PathFromWindows(const char16_t* wide);
