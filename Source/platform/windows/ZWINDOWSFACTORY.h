// The Windows platform factory: makes the Windows classes.
#pragma once

#include "FACTORY.h"

// Each method makes a new object and keeps no pointer to it, so a second call gives a second
// object, and null means that memory ran out.
class ZWINDOWSFACTORY : public QUORL::FACTORY {
 public:
  GRPFILE* CreateFile() override;
  GRPDIR* CreateDirectory() override;
  ZTHREAD* CreateThread(const std::string& name, ZTHREADFUNCTION function, void* argument) override;
  ZMUTEX* CreateMutex() override;
  QUORL::TIMER* CreateTimer() override;
  ZSYSTEM* CreateSystem() override;
  GRPFACTORY* CreateGraphicsFactory() override;
  SNDFACTORY* CreateSoundFactory() override;
  INPFACTORY* CreateInputFactory() override;
  VIDEOFACTORY* CreateVideoFactory() override;
};
