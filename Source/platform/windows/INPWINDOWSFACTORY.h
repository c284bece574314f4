// The Windows input factory: keyboard, mouse and XInput gamepads.
#pragma once

#include "INPFACTORY.h"

class INPWINDOWSFACTORY : public INPFACTORY {
 public:
  // "keyboard" and "mouse" attach to the screen; a "gamepad" is numbered by
  // the gamepads the input manager already lists and joins that list.
  INPDEVICE* CreateDevice(const char16_t* name, GRPSCREEN* screen) override;
};
