// The platform factory: the one place where the engine obtains objects that
// depend on the operating system. Engine code asks the singleton for an
// interface object and never names a platform class.
//
// Files, folders, threads, mutexes and timers are new on every request and
// belong to the caller. The system service and the graphics, sound, input
// and video factories are made on first request and kept (a null result
// leaves the slot empty so the next request asks again); the platform factory
// deletes them when it is destroyed. The singleton and each cached object are
// built once however many threads ask first (see ZLAZY.h).
#pragma once

#include <string>

#include "ZLAZY.h"
#include "ZTHREAD.h"

class GRPFILE;
class GRPDIR;
class ZMUTEX;
class ZSYSTEM;
class GRPFACTORY;
class SNDFACTORY;
class INPFACTORY;
class VIDEOFACTORY;

namespace QUORL {

class TIMER;

class FACTORY {
 public:
  // The singleton, made through CreatePlatformFactory on first request.
  // Destroy is for shut-down, when no other thread uses the factory.
  static FACTORY* Instance();
  // Deletes the singleton with its cached objects and forgets it.
  static void Destroy();

  FACTORY() = default;
  FACTORY(const FACTORY&) = delete;
  FACTORY& operator=(const FACTORY&) = delete;
  // Deletes the cached objects: sound factory, system service, graphics,
  // input and video factories, in this order.
  virtual ~FACTORY();

  virtual GRPFILE* CreateFile() = 0;      // a new closed file
  virtual GRPDIR* CreateDirectory() = 0;  // a new folder object
  // A new thread holding the three values, not yet started.
  virtual ZTHREAD* CreateThread(const std::string& name, ZTHREADFUNCTION function, void* argument) = 0;
  virtual ZMUTEX* CreateMutex() = 0;  // a new unlocked mutex
  virtual TIMER* CreateTimer() = 0;   // a new timer counting from now
  virtual ZSYSTEM* CreateSystem() = 0;
  virtual GRPFACTORY* CreateGraphicsFactory() = 0;
  // The sound back end when sound is enabled, otherwise the silent
  // SNDFACTORY that plays nothing.
  virtual SNDFACTORY* CreateSoundFactory() = 0;
  virtual INPFACTORY* CreateInputFactory() = 0;
  virtual VIDEOFACTORY* CreateVideoFactory() = 0;

  ZSYSTEM* GetSystem();
  GRPFACTORY* GetGraphicsFactory();
  SNDFACTORY* GetSoundFactory();
  // Puts this sound factory in the slot, owned, in place of the one made or
  // to be made (deleted): what tests use to see what reaches the sound
  // service. Null empties the slot.
  void SetSoundFactory(SNDFACTORY* factory);
  INPFACTORY* GetInputFactory();
  VIDEOFACTORY* GetVideoFactory();

 private:
  ZLAZY<ZSYSTEM> system;
  ZLAZY<GRPFACTORY> graphicsFactory;
  ZLAZY<SNDFACTORY> soundFactory;
  ZLAZY<INPFACTORY> inputFactory;
  ZLAZY<VIDEOFACTORY> videoFactory;
};

// Makes the platform's factory (the Windows one, over our Win32 layer).
FACTORY* CreatePlatformFactory();

}  // namespace QUORL
