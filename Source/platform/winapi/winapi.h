// Our Win32-subset layer: the Win32 types, constants and functions that the
// engine's Windows classes call, with their names, signatures and return
// conventions, implemented over POSIX and SDL2. Only what those classes use is
// here; each area has its own header.
#pragma once

#include "kernel.h"
#include "window.h"
#include "messages.h"
#include "files.h"
#include "threads.h"
#include "system.h"
#include "process.h"
