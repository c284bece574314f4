// The platform factory singleton and its cache of long-lived objects.
#include "FACTORY.h"

#include "GRPFACTORY.h"
#include "INPFACTORY.h"
#include "SNDFACTORY.h"
#include "VIDEOFACTORY.h"
#include "ZSYSTEM.h"

namespace QUORL {

namespace {
FACTORY* instance = nullptr;
}

FACTORY* FACTORY::Instance() {
  if (!instance) instance = CreatePlatformFactory();
  return instance;
}

void FACTORY::Destroy() {
  delete instance;
  instance = nullptr;
}

FACTORY::~FACTORY() {
  delete soundFactory;
  soundFactory = nullptr;
  delete system;
  system = nullptr;
  delete graphicsFactory;
  graphicsFactory = nullptr;
  delete inputFactory;
  inputFactory = nullptr;
  delete videoFactory;
  videoFactory = nullptr;
}

ZSYSTEM* FACTORY::GetSystem() {
  if (!system) system = CreateSystem();
  return system;
}

GRPFACTORY* FACTORY::GetGraphicsFactory() {
  if (!graphicsFactory) graphicsFactory = CreateGraphicsFactory();
  return graphicsFactory;
}

SNDFACTORY* FACTORY::GetSoundFactory() {
  if (!soundFactory) soundFactory = CreateSoundFactory();
  return soundFactory;
}

INPFACTORY* FACTORY::GetInputFactory() {
  if (!inputFactory) inputFactory = CreateInputFactory();
  return inputFactory;
}

VIDEOFACTORY* FACTORY::GetVideoFactory() {
  if (!videoFactory) videoFactory = CreateVideoFactory();
  return videoFactory;
}

}  // namespace QUORL

ZSYSTEM* GetSystem() {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  return factory ? factory->GetSystem() : nullptr;
}
