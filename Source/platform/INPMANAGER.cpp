// The input manager singleton: device registry and code tables.
#include "INPMANAGER.h"

#include <algorithm>

#include "INPDEVICE.h"
#include "ZLAZY.h"

namespace {
constinit ZLAZY<INPMANAGER> instance;
}

INPMANAGER* INPMANAGER::Instance() {
  return instance.Get([] { return new INPMANAGER; });
}

void INPMANAGER::Destroy() {
  INPMANAGER* manager = instance.Take();
  if (!manager) return;
  manager->Clear();
  delete manager;
}

INPMANAGER::INPMANAGER() {
  const INPBUTTON::CODEINFO* table = INPBUTTON::GetCodeTable();
  for (int i = 0; i < INPBUTTON::CODE_COUNT; ++i) names[table[i].code] = table[i].name;
  for (int i = 0; i < INPBUTTON::CODE_COUNT; ++i)
    if (table[i].character != 0) characters.Add(table[i].code, table[i].character);
}

INPMANAGER::~INPMANAGER() = default;

bool INPMANAGER::Update() {
  // A device may not unregister itself while this runs: index by index, so
  // the loop never reads past a shortened registry.
  for (uint32_t i = 0; i < devices.GetSize(); ++i)
    if (INPDEVICE* device = devices.GetElement(i)) device->Update();
  return true;
}

void INPMANAGER::TakeWaitingInput() {
  for (uint32_t i = 0; i < devices.GetSize(); ++i)
    if (INPDEVICE* device = devices.GetElement(i)) device->TakeWaitingInput();
}

bool INPMANAGER::AddDevice(INPDEVICE* device) {
  if (!device) return false;
  device->SetManager(this);
  devices.Add(device->GetType(), device);
  return true;
}

bool INPMANAGER::RemoveDevice(INPDEVICE* device) {
  if (!device) return false;
  devices.Delete(device->GetType());
  return true;
}

bool INPMANAGER::Clear() {
  // Empty the registry before deleting, so that the devices' destructors
  // find nothing left to leave; a device registered twice is deleted once.
  ZVECTOR<INPDEVICE*> doomed;
  for (uint32_t i = 0; i < devices.GetSize(); ++i) {
    INPDEVICE* device = devices.GetElement(i);
    if (device && doomed.Find(device) < 0) doomed.Add(device);
  }
  devices.DeleteAll();
  for (uint32_t i = 0; i < doomed.GetSize(); ++i) doomed.Get(i)->SetManager(nullptr);
  doomed.DeleteContents();
  return true;
}

INPDEVICE* INPMANAGER::GetDeviceByIndex(int index) const {
  if (devices.IsEmpty() || index < 0 || static_cast<uint32_t>(index) >= devices.GetSize()) return nullptr;
  return devices.GetElement(static_cast<uint32_t>(index));
}

INPDEVICE* INPMANAGER::GetDevice(int32_t type) const { return devices.Get(type); }

std::string& INPMANAGER::GetButtonName(INPBUTTON::ID code) { return names[code]; }

uint8_t INPMANAGER::GetButtonCharacter(INPBUTTON::ID code) {
  return static_cast<uint8_t>(characters.GetOrAdd(code) & 0xFF);
}

void INPMANAGER::ForgetDevice(INPDEVICE* device) {
  INPMANAGER* manager = instance.Peek();
  if (!manager || !device) return;
  // Rebuilt rather than deleted by key: other devices may share the key.
  ZMAP<int32_t, INPDEVICE*> kept;
  bool found = false;
  for (uint32_t i = 0; i < manager->devices.GetSize(); ++i) {
    if (manager->devices.GetElement(i) == device)
      found = true;
    else
      kept.Add(manager->devices.GetKey(i), manager->devices.GetElement(i));
  }
  if (found) manager->devices = kept;
}

void INPMANAGER::ForgetGamepad(INPGAMEPAD* gamepad) {
  INPMANAGER* manager = instance.Peek();
  if (!manager || !gamepad) return;
  auto& list = manager->gamepads;
  list.erase(std::remove(list.begin(), list.end(), gamepad), list.end());
}
