// The Win32 calls of the engine's Windows classes: the system's own on
// Windows, our Win32-subset layer everywhere else.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "winapi.h"
#endif
