// INPMANAGER: the process-wide registry of input devices and the tables of
// input codes.
//
// Devices are registered under their type (1 keyboard, 2 mouse, 3 gamepad);
// a type may be registered more than once (the four gamepads) and lookups by
// type find the first one. The manager owns every registered device and
// updates them once per frame in registration order. It also keeps the
// code-to-name and code-to-character maps, and the list of gamepads made so
// far, whose length numbers the next gamepad.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "INPBUTTON.h"
#include "ZMAP.h"

class INPDEVICE;
class INPGAMEPAD;

class INPMANAGER {
 public:
  // The singleton, made on first use.
  static INPMANAGER* Instance();
  // Clears and deletes the singleton; nothing when there is none.
  static void Destroy();

  INPMANAGER(const INPMANAGER&) = delete;
  INPMANAGER& operator=(const INPMANAGER&) = delete;

  // Calls every registered device's Update in registration order. True.
  virtual bool Update();
  virtual ~INPMANAGER();

  // Registers the device under its type and becomes its manager; false for
  // null.
  bool AddDevice(INPDEVICE* device);
  // Drops the first entry registered under the device's type (which need not
  // be this device) without deleting it; false for null.
  bool RemoveDevice(INPDEVICE* device);
  // Deletes every registered device and empties the registry. True.
  bool Clear();
  uint32_t GetDeviceCount() const { return devices.GetSize(); }
  // The device at the registration index, or null.
  INPDEVICE* GetDeviceByIndex(int index) const;
  // The first device registered under the type, or null.
  INPDEVICE* GetDevice(int32_t type) const;

  // The name of the code; a code without one gets an empty name entered.
  std::string& GetButtonName(INPBUTTON::ID code);
  std::string& GetButtonName(int32_t code) { return GetButtonName(static_cast<INPBUTTON::ID>(code)); }
  // The low 8 bits of the code's character; a code without one gets an
  // entry of 0.
  uint8_t GetButtonCharacter(INPBUTTON::ID code);
  uint8_t GetButtonCharacter(int32_t code) { return GetButtonCharacter(static_cast<INPBUTTON::ID>(code)); }
  const std::map<INPBUTTON::ID, std::string>& GetNames() const { return names; }
  const ZMAP<INPBUTTON::ID, int32_t>& GetCharacters() const { return characters; }

  // The gamepads made so far, oldest first (not owned): the input factory
  // numbers a new gamepad with the list's length and appends it.
  std::vector<INPGAMEPAD*>& GetGamepads() { return gamepads; }

  // A device being destroyed leaves the registry of the singleton (every
  // entry of it), and a gamepad its list, so no dangling pointer is kept.
  static void ForgetDevice(INPDEVICE* device);
  static void ForgetGamepad(INPGAMEPAD* gamepad);

  // Presses and the frames on the display. Just before each swap the
  // application lets every device take in the input waiting for it
  // (TakeWaitingInput), and after it counts the frame (FramePresented): a
  // press a device takes in is stamped with the frames presented by then,
  // so its stamp tells which frame was on the display when it was made.
  // A screen that takes over takes only presses made after its first frame
  // was presented: TakePressesFrom(n) refuses every press made before the
  // n-th frame was presented (the largest number: every press, until a
  // later call), and the devices ask TakesPress as they serve one.
  void TakeWaitingInput();
  void FramePresented() { presentedFrames++; }
  uint64_t GetPresentedFrames() const { return presentedFrames; }
  void TakePressesFrom(uint64_t frame) { firstFrameTakingPresses = frame; }
  bool TakesPress(uint64_t stamp) const { return stamp >= firstFrameTakingPresses; }

 private:
  INPMANAGER();

  uint64_t presentedFrames = 0;
  uint64_t firstFrameTakingPresses = 0;

  std::vector<INPGAMEPAD*> gamepads;
  std::map<INPBUTTON::ID, std::string> names;
  ZMAP<INPBUTTON::ID, int32_t> characters;
  ZMAP<int32_t, INPDEVICE*> devices;
};
