#include "platform/windows/ZWINDOWSFACTORY.h"

#include <new>

#include "GRPCONFIG.h"
#include "SNDFACTORY.h"
#include "VIDEOPLAYER.h"
#include "platform/windows/GRPWINDOWSFACTORY.h"
#include "platform/windows/GRPWINDOWSFILE.h"
#include "platform/windows/INPWINDOWSFACTORY.h"
#include "platform/windows/SNDWINDOWSFACTORY.h"
#include "platform/windows/VIDEOWINDOWSFACTORY.h"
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

GRPFACTORY* ZWINDOWSFACTORY::CreateGraphicsFactory() { return new (std::nothrow) GRPWINDOWSFACTORY; }

// Sound on: the factory that plays through OpenAL; sound off: the silent
// one, which makes nothing, so no file is decoded and no device is opened.
SNDFACTORY* ZWINDOWSFACTORY::CreateSoundFactory() {
  if (SoundEnabled) return new (std::nothrow) SNDWINDOWSFACTORY;
  return new (std::nothrow) SNDFACTORY;
}

INPFACTORY* ZWINDOWSFACTORY::CreateInputFactory() { return new (std::nothrow) INPWINDOWSFACTORY; }

// The factory serves the player singleton (made here when it is not yet).
VIDEOFACTORY* ZWINDOWSFACTORY::CreateVideoFactory() {
  return new (std::nothrow) VIDEOWINDOWSFACTORY(QUORL::VIDEO::PLAYER::GetInstance());
}
