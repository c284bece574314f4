// The system's text for a Win32 error code, as UTF-8.
#pragma once

#include <string>

#include "WIN32.h"

// Empty when the system has no text for the code.
std::string WindowsErrorText(DWORD code);
