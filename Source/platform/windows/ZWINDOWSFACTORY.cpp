#include "platform/windows/ZWINDOWSFACTORY.h"

#include <new>

#include "SNDFACTORY.h"
#include "platform/windows/GRPWINDOWSFILE.h"
#include "platform/windows/ZWINDOWSSYSTEM.h"
#include "platform/windows/ZWINDOWSTHREAD.h"

namespace QUORL {
FACTORY* CreatePlatformFactory() { return new (std::nothrow) ZWINDOWSFACTORY; }
}  // namespace QUORL

GRPFILE* ZWINDOWSFACTORY::CreateFile() { return new (std::nothrow) GRPWINDOWSFILE; }

GRPDIR* ZWINDOWSFACTORY::CreateDirectory() { return new (std::nothrow) GRPWINDOWSDIR; }

ZTHREAD* ZWINDOWSFACTORY::CreateThread(const std::string& name, ZTHREADFUNCTION function, void* argument) {
  return new (std::nothrow) ZWINDOWSTHREAD(name, function, argument);
}

ZMUTEX* ZWINDOWSFACTORY::CreateMutex() { return new (std::nothrow) ZWINDOWSMUTEX; }

QUORL::TIMER* ZWINDOWSFACTORY::CreateTimer() { return new (std::nothrow) ZWINDOWSTIMER; }

ZSYSTEM* ZWINDOWSFACTORY::CreateSystem() { return new (std::nothrow) ZWINDOWSSYSTEM; }

// The graphics, input and video factories of this platform are not built
// yet: their slots stay empty.
GRPFACTORY* ZWINDOWSFACTORY::CreateGraphicsFactory() { return nullptr; }

// Only the silent factory exists so far, whatever the sound setting says.
SNDFACTORY* ZWINDOWSFACTORY::CreateSoundFactory() { return new (std::nothrow) SNDFACTORY; }

INPFACTORY* ZWINDOWSFACTORY::CreateInputFactory() { return nullptr; }

VIDEOFACTORY* ZWINDOWSFACTORY::CreateVideoFactory() { return nullptr; }
