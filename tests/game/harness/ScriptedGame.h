// A GLOAMWICK run through the engine's own entry (WinMain: window, GL
// context, frame, main loop) with a script called at every frame. Free of
// the test framework, so a benchmark or any other program may link it
// (ScriptedGame.cpp, with QUORL_GAME_RESOURCES naming the resource root);
// the test fixture is GameHarness.h.
//
// This file supplies the engine's CreateApplication: the entry makes the
// game SetGameMaker names, a plain ScriptedGame without one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "GLOAMWICK.h"
#include "WIN32.h"

namespace gameharness {

class ScriptedGame : public GLOAMWICK {
 public:
  // Answers false to end the run.
  using SCRIPT = std::function<bool(ScriptedGame& game, int frame)>;

  bool Start() override;
  bool UpdateLogic() override;
  bool Teardown() override;

  // The window's handle for the Win32 layer's input injection.
  HWND Window();

  SCRIPT onFrame;
  // Runs after the game's teardown hook (or in its place), before the
  // application's stores go.
  std::function<void(ScriptedGame&)> onTeardown;
  // Told when the run reaches frameLimit; the run then ends.
  std::function<void(ScriptedGame&)> onFrameLimit;
  bool runGameHooks = false;
  // With the game's hooks: the script runs after the game's update instead
  // of before it, so the pixels it reads are the frame the game just drew.
  // Input it injects reaches the game at the next frame either way.
  bool scriptAfterGame = false;
  // A run that has not ended by then is cut short instead of hanging.
  int frameLimit = 600;
  int frames = 0;

  // The game's time by the frame count instead of the machine's clock, so a
  // run goes through the same frames however fast the machine is. From the
  // call (made before the first frame) to the end of the run, each frame
  // moves on the frame timer (FrameMilliseconds: the widget pages' and the
  // nodes' animations), the scenes' clock (the models' animations) and the
  // buttons' hold times by frameMilliseconds, the intro's clock by
  // introMilliseconds and the combat queue's by queueMilliseconds.
  void DriveClocks(int frameMilliseconds, int introMilliseconds, int queueMilliseconds);
  // Creature records a script made and that no side list holds any more;
  // freed at the end of the run with the ones still on the sides.
  std::vector<CREATURE*> extraCreatures;

 private:
  // Frees what the game's own teardown does not: card instances and their
  // visuals, the libraries' visuals and figures, the creature records of the
  // sides, of the shelves and of extraCreatures. The models' animation sets
  // are the animation registry's, deleted by the application's teardown.
  void ReleaseLeftovers();
  // Puts the engine's shared clocks back on the machine's clock.
  void ReleaseClocks();

  bool clocksDriven = false;
  int frameStep = 0;
};

// The game object the engine's entry makes next; null for a plain
// ScriptedGame.
void SetGameMaker(std::function<ScriptedGame*()> maker);

// Fills a working folder for a run: its "resources" links the generated
// pictures, sounds and fonts, holds copies of the data files (a run may
// write its own) and a quorl.ini with a 1280 by 720 window and sound off.
// Empty when done, else what went wrong.
std::string PrepareGameFolder(const std::string& folder);

}  // namespace gameharness
