// The platform factory singleton and its cache of long-lived objects.
#include "FACTORY.h"

#include "GRPFACTORY.h"
#include "INPFACTORY.h"
#include "SNDFACTORY.h"
#include "VIDEOFACTORY.h"
#include "ZSYSTEM.h"

namespace QUORL {

namespace {
// constinit guarantees initialisation before any code runs, so other static constructors may
// already ask for the factory.
constinit ZLAZY<FACTORY> instance;
}

FACTORY* FACTORY::Instance() { return instance.Get(CreatePlatformFactory); }

void FACTORY::Destroy() { delete instance.Take(); }

FACTORY::~FACTORY() {
  // Take empties each slot and hands over its object, so a service nobody asked for is just a null
  // delete.
  delete soundFactory.Take();
  delete system.Take();
  delete graphicsFactory.Take();
  delete inputFactory.Take();
  delete videoFactory.Take();
}

ZSYSTEM* FACTORY::GetSystem() {
  return system.Get([this] { return CreateSystem(); });
}

GRPFACTORY* FACTORY::GetGraphicsFactory() {
  return graphicsFactory.Get([this] { return CreateGraphicsFactory(); });
}

SNDFACTORY* FACTORY::GetSoundFactory() {
  return soundFactory.Get([this] { return CreateSoundFactory(); });
}

void FACTORY::SetSoundFactory(SNDFACTORY* factory) {
  // The old factory dies here, so pointers to it must no longer be used. The new one becomes this
  // object's to delete; after null, the next GetSoundFactory makes the platform's own.
  delete soundFactory.Take();
  if (factory) soundFactory.Get([factory] { return factory; });
}

INPFACTORY* FACTORY::GetInputFactory() {
  return inputFactory.Get([this] { return CreateInputFactory(); });
}

VIDEOFACTORY* FACTORY::GetVideoFactory() {
  return videoFactory.Get([this] { return CreateVideoFactory(); });
}

}  // namespace QUORL

ZSYSTEM* GetSystem() {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  return factory ? factory->GetSystem() : nullptr;
}
