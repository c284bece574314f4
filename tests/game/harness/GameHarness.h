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
// The scripted game itself (ScriptedGame.h) is free of the test framework,
// for programs other than tests. Sections here: the fixture; drawing and
// pixel helpers; content stand-ins for the load task.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GLOAMWICK.h"
#include "LogCapture.h"
#include "ScriptedGame.h"

namespace gameharness {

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

}  // namespace gameharness
