// The game's GL harness: a GLOAMWICK run through the engine's own entry
// (WinMain: window, GL context, frame, main loop), with a script called at
// every frame, in a temporary working folder that holds the generated game
// resources and a quorl.ini of its own (a 1280 by 720 window, sound off).
//
// The harness supplies CreateApplication for the game's gl tests, so every
// *_gltest.cpp of tests/game/ runs its game through GameHarness::Run:
//
//   TEST_F(GameHarness, Something) {
//     Run([](ScriptedGame& game, int frame) {
//       if (frame == 1) { RegisterGameMaterials(game); ... }
//       ... draw scenes, read pixels ...
//       return frame < 3;  // false ends the run (exit reason 2)
//     });
//   }
//
// The script runs in the update hook, after the frame was cleared and
// before it is presented, so pixels read in it are that frame's. By default
// the game's own hooks (start, update, teardown) are not run: the script
// drives the game's operations itself. Set runGameHooks in the configure
// callback to run them after the script.
//
// Sections: the scripted game; the fixture; drawing and pixel helpers;
// content stand-ins for the load task.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GLOAMWICK.h"
#include "LogCapture.h"
#include "WIN32.h"

namespace gameharness {

// ============================================================ the scripted game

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
  bool runGameHooks = false;
  // A run that has not ended by then fails instead of hanging.
  int frameLimit = 600;
  int frames = 0;

  // The game's time by the frame count instead of the machine's clock, so a
  // run goes through the same frames however fast the machine is. From the
  // call (made in the configure callback) to the end of the run, each frame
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

// ============================================================ the fixture

class GameHarness : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the engine's entry once with a new scripted game; `configure` sees
  // the game before its first frame.
  void Run(ScriptedGame::SCRIPT script, std::function<void(ScriptedGame&)> configure = {});

  // The working folder of the run (its "resources" holds the game's files).
  std::string folder;
  LogCapture log;
  // Frames the last run went through.
  int framesRun = 0;

 private:
  char savedFolder[4096] = {};
};

// ============================================================ drawing and pixel helpers

// A pixel of the frame being drawn, rows counted from the bottom.
std::array<uint8_t, 4> PixelAt(int x, int y);
// True when every channel is within the tolerance of the colour.
bool Near(const std::array<uint8_t, 4>& pixel, int r, int g, int b, int tolerance = 12);
// True when the three colour channels are within the tolerance of each other.
bool Grey(const std::array<uint8_t, 4>& pixel, int tolerance = 6);
// Draws a scene as the game's phases do: its first camera becomes the
// active one, then the scene's update renders it.
void DrawScene(QUORL::SCENE& scene);
// The depth clear the game puts between layered scenes.
void ClearDepth();
// Writes the frame being drawn to <folder>/<name>.png when the environment
// variable GLOAMWICK_TEST_FRAMES names a folder, to look at what a test
// checks; nothing otherwise.
void SaveFrameIfAsked(const std::string& name);

// ============================================================ content stand-ins for the load task

// The materials the load task registers (planks, interface sheets, card
// back and background, class atlases, reward background), with the coded
// ones in uiMaterials.
void RegisterGameMaterials(GLOAMWICK& game);
// The key colour the resource generator paints at the centre of sprite cell k.
std::array<uint8_t, 3> KeyColour(int cell);

}  // namespace gameharness
