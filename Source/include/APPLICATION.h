// QUORL::APPLICATION: the engine's application. It sets the engine's
// defaults (name "Quorl Engine", version 1.0.0, a 640 by 480 window at 0, 0,
// the configuration file "quorl.ini"), clears each frame to dark grey, ends
// with reason 2 when Escape is pressed (not under a debugger), and owns the
// application singleton together with the clean-up of the entity layer's
// shared stores at the end of each run.
//
// QUORL::GAME is the base of the game's class: an application with one
// entity-layer scene.
//
// The game supplies CreateApplication, which makes its own application; the
// engine never names the game's class. A program linked without a game
// gets the engine's default, which makes a plain QUORL::APPLICATION.
#pragma once

#include <string>

#include "GRPAPPLICATION.h"
#include "SCENE.h"

namespace QUORL {

// The main screen's size for the entity layer's cameras and
// post-processing buffers (640 by 480 before the window exists).
extern int ScreenWidth;
extern int ScreenHeight;

class APPLICATION : public GRPAPPLICATION {
 public:
  // Flags 0x54: read the configuration file, make the main screen, make the
  // input devices.
  APPLICATION();
  ~APPLICATION() override = default;

  // The singleton; the first call (and the first after DestroyAll) makes it
  // with CreateApplication, once whatever the threads do. A null answer is
  // not kept: the next call asks again.
  static APPLICATION* Instance();
  // Deletes the singleton and forgets it, then empties the entity layer's
  // shared stores.
  static void DestroyAll();

  // Stores the screen's size in QUORL::ScreenWidth and ScreenHeight.
  bool OnWindowCreated() override;
  bool Configure() override;
  // Clear colour (0.2, 0.2, 0.2, 1).
  bool Start() override;
  bool Teardown() override { return true; }
  // Escape (code 7) read as pressed ends the application, unless a
  // debugger is attached.
  bool UpdateLogic() override;
  // A kept scene picture still waiting to be copied reaches the frame first
  // (STILLIMAGE::FinishFrame), then the buffers are swapped.
  bool Present() override;
  // 31 (loading done) → OnLoadingDone; anything else true.
  bool OnNotify(int message, GRPSUBJECT* subject) override;
  bool OnReboot() override;
  // Formats the 16-bit text and prints it at the level; answers false.
  virtual bool Trace(int level, const char16_t* format, ...);
  // The build date and time, "Jul 24 2026 07:20:59".
  virtual std::string GetBuildDate();
};

class GAME : public APPLICATION {
 public:
  GAME() = default;
  ~GAME() override = default;

  SCENE& GetScene() { return scene; }

 protected:
  SCENE scene;
};

}  // namespace QUORL

// Makes the application object; the game supplies it. Null when it cannot.
QUORL::APPLICATION* CreateApplication();
