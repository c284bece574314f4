// INPFACTORY: the input factory, made once by the platform factory and kept
// there. It makes the input devices by name for a screen; the caller
// registers them with the input manager, which then owns them.
#pragma once

class GRPSCREEN;
class INPDEVICE;

class INPFACTORY {
 public:
  INPFACTORY() = default;
  virtual ~INPFACTORY() = default;
  INPFACTORY(const INPFACTORY&) = delete;
  INPFACTORY& operator=(const INPFACTORY&) = delete;

  // The device of that exact name ("keyboard", "mouse", "gamepad"), or null
  // for any other name.
  virtual INPDEVICE* CreateDevice(const char16_t* name, GRPSCREEN* screen) = 0;
};
