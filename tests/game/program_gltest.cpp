// The game as the program: the harness runs a GLOAMWICK with its own hooks
// (start, update, notifications, teardown) and the real resources; scripts
// inject keys and clicks before the real UpdateLogic runs. Checked: Escape
// ends the intro in the frame that reads it with reason 2, asks the load to
// stop and the teardown joins it; a frame with Escape moves no camera; a held arrow moves
// the card camera 0.1 a frame during the intro; game over ends the program
// on its first frame; "exit" gives reason 3 once, also from the menu page;
// no log file is written; the window carries the game's name.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "CAMERA.h"
#include "GameHarness.h"
#include "NODE.h"
#include "ProgramSupport.h"
#include "platform/winapi/winapi_test.h"

// Last: Xlib's macros (None, Status, Bool) would change the names above.
#include <SDL2/SDL_syswm.h>

namespace {

using gameharness::ScriptedGame;

// The Win32 virtual key of the right arrow (the layer defines only a few names).
constexpr WORD VirtualKeyRight = 0x27;
constexpr const char* MainEnd = "ZMAIN::End";
constexpr const char* Finished = "Application Closed after finishing execution";
constexpr const char* ByUser = "Application Closed by User Request";
constexpr const char* LoadSource = "GLOAMWICK::Load";
constexpr const char* LoadDone = "Starting------------------";

class GameProgram : public GAMEPROGRAM {
 protected:
  bool LoadFinished() { return lockedLog.Count(LoadSource, LoadDone) == 1; }
};

// The card scene's first camera's x; NAN until the load has logged its start
// line (it sets the card scene up before that line, and the scene is the
// load thread's until then).
float CardCameraX(ScriptedGame& game, bool loadFinished) {
  if (!loadFinished || game.cardScene.GetCameras().empty()) return NAN;
  return game.cardScene.GetCameras().front()->GetNode()->GetPosition().x;
}

TEST_F(GameProgram, EscapeDuringTheIntroEndsThatFrameAndTheTeardownJoinsTheLoad) {
  int stateWhenPressed = -1;
  bool threadLeft = true;
  bool loadEndedByTeardown = false;
  RunGame(
      [&](ScriptedGame& game, int frame) {
        if (frame == 2) {
          stateWhenPressed = game.topState.load();
          winapi::test::InjectKey(game.Window(), VK_ESCAPE, true);
        }
        return true;
      },
      100, {},
      [&](ScriptedGame& game) {
        threadLeft = game.loadThread != nullptr;
        // Asked to stop by Escape, the load gave up between two steps, or
        // had already run to its end.
        loadEndedByTeardown =
            LoadFinished() != (lockedLog.Containing("the program is ending: the load stops before").size() == 1);
      });

  // The load passes through state 0 once, early; the intro is 1.
  EXPECT_TRUE(stateWhenPressed == GLOAMWICK::TOP_INTRO || stateWhenPressed == GLOAMWICK::TOP_NONE) << stateWhenPressed;
  EXPECT_EQ(framesRun, 3) << "the key is read in the frame after it went down, and ends that frame";
  EXPECT_EQ(lockedLog.Count(MainEnd, Finished), 1);
  EXPECT_FALSE(threadLeft);
  EXPECT_TRUE(loadEndedByTeardown) << "the load ended (stopped or done) before the teardown emptied what it filled";
  EXPECT_FALSE(LogFileWritten());
}

TEST_F(GameProgram, AHeldRightArrowMovesTheCardCameraEachIntroFrameButNotInTheFrameOfEscape) {
  // Once the load is over: the camera's x at the start of each frame, and
  // the top state then. The camera starts moving when the load returns.
  std::vector<float> moves;
  std::vector<int> states;
  float lastX = NAN, xAtTeardown = NAN;
  int escapeAt = 0;
  RunGame(
      [&](ScriptedGame& game, int frame) {
        if (frame == 2) winapi::test::InjectKey(game.Window(), VirtualKeyRight, true);
        const float x = CardCameraX(game, LoadFinished());
        if (!std::isnan(lastX) && (x != lastX || !moves.empty())) {
          moves.push_back(x - lastX);
          states.push_back(game.topState.load());
        }
        lastX = x;
        if (moves.size() == 6 && !escapeAt) {
          winapi::test::InjectKey(game.Window(), VK_ESCAPE, true);
          escapeAt = frame;
        }
        return true;
      },
      20000, {}, [&](ScriptedGame& game) { xAtTeardown = CardCameraX(game, true); });

  // Six moving frames, then the frame of the press (the seventh move), then
  // the frame that reads Escape, which moves nothing.
  ASSERT_EQ(moves.size(), 7u) << "the camera never moved";
  for (size_t i = 0; i < moves.size(); i++) {
    EXPECT_NEAR(moves[i], 0.1f, 1e-4f) << "moving frame " << i;
    EXPECT_EQ(states[i], GLOAMWICK::TOP_INTRO);
  }
  EXPECT_EQ(framesRun, escapeAt + 1);
  EXPECT_EQ(xAtTeardown, lastX) << "the frame reading Escape moved the camera";
  EXPECT_EQ(lockedLog.Count(MainEnd, Finished), 1);
}

TEST_F(GameProgram, GameOverEndsTheProgramOnItsFirstFrame) {
  int gameOverAt = 0;
  RunGame(
      [&](ScriptedGame& game, int frame) {
        // Once the load is over, so that only the game over decides.
        if (!gameOverAt && LoadFinished()) {
          EXPECT_EQ(GLOAMWICK::GetGame(), &game);
          GLOAMWICK::GameOver();
          gameOverAt = frame;
        }
        return true;
      },
      20000);
  ASSERT_NE(gameOverAt, 0);
  EXPECT_EQ(framesRun, gameOverAt);
  EXPECT_EQ(lockedLog.Count(MainEnd, Finished), 1);
}

TEST_F(GameProgram, ExitTwiceGivesReasonThreeOnce) {
  int reason = -1;
  RunGame(
      [&](ScriptedGame& game, int frame) {
        if (frame != 3) return true;
        GRPSUBJECT exitWidget, otherWidget;
        exitWidget.SetName("exit");
        otherWidget.SetName("credits");
        EXPECT_TRUE(game.OnNotify(38, &exitWidget));
        EXPECT_TRUE(game.OnNotify(38, &otherWidget));
        EXPECT_TRUE(game.OnNotify(37, &exitWidget));  // not a click
        EXPECT_TRUE(game.OnNotify(38, &exitWidget));
        EXPECT_TRUE(game.OnNotify(38, nullptr));
        game.SetExitReason(ZEXITREASON::FINISHED);
        reason = game.GetExitReason();
        return true;
      },
      100);
  EXPECT_EQ(reason, ZEXITREASON::USER_REQUEST);
  EXPECT_EQ(framesRun, 3) << "the main loop stops once a reason is set";
  EXPECT_EQ(lockedLog.Count("GLOAMWICK::OnNotify", "w exit"), 2);
  EXPECT_EQ(lockedLog.Count("GLOAMWICK::OnNotify", "w credits"), 1);
  EXPECT_EQ(lockedLog.LevelOf("GLOAMWICK::OnNotify", "w exit"), 1);
  EXPECT_EQ(lockedLog.Count(MainEnd, ByUser), 1);
  EXPECT_EQ(lockedLog.Count(MainEnd, Finished), 0);
  EXPECT_FALSE(LogFileWritten());
}

// The menu page after the intro, its clock sped up: a click on "salir" once
// the page's layout has settled.
TEST_F(GameProgram, TheMenusExitEndsTheProgramByUserRequest) {
  int overAt = 0;
  PIXEL at;
  PAGEBUTTON exitButton("exit");
  RunGame(
      [&](ScriptedGame& game, int frame) {
        const PIXEL now = exitButton.Settled(game);
        if (overAt && (now.x != at.x || now.y != at.y)) {
          // The layout moved under the pointer: let go and start again.
          if (frame > overAt + 2) winapi::test::InjectMouseButton(game.Window(), 1, false, at.x, at.y);
          overAt = 0;
        }
        if (!now.Found()) return true;
        if (!overAt) {
          overAt = frame;
          at = now;
        }
        // Over the button for two frames, down for two, then up.
        if (frame == overAt) winapi::test::InjectMouseMotion(game.Window(), at.x, at.y);
        if (frame == overAt + 2) winapi::test::InjectMouseButton(game.Window(), 1, true, at.x, at.y);
        if (frame == overAt + 4) winapi::test::InjectMouseButton(game.Window(), 1, false, at.x, at.y);
        return true;
      },
      3000, [](ScriptedGame& game) { SpeedUpIntro(game, 100); });
  EXPECT_NE(overAt, 0) << "the menu page never showed its exit button";
  EXPECT_EQ(lockedLog.Count("GLOAMWICK::OnNotify", "w exit"), 1);
  EXPECT_EQ(lockedLog.Count(MainEnd, ByUser), 1);
  EXPECT_FALSE(LogFileWritten());
}

// A text property of an X window as the desktop reads it; empty without one.
std::string WindowProperty(Display* display, Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, name, False);
  const int read = XGetWindowProperty(display, window, property, 0, 256, False, AnyPropertyType, &type, &format, &items,
                                      &after, &data);
  if (read != Success || !data) return {};
  std::string text(reinterpret_cast<const char*>(data), format == 8 ? items : 0);
  XFree(data);
  return text;
}

TEST_F(GameProgram, TheWindowCarriesTheGamesNameForTheDesktop) {
  std::string wmName = "?", netWmName = "?";
  RunGame(
      [&](ScriptedGame& game, int frame) {
        if (frame != 2) return true;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_Window* native = winapi::NativeWindow(game.Window());
        if (native && SDL_GetWindowWMInfo(native, &info) && info.subsystem == SDL_SYSWM_X11) {
          wmName = WindowProperty(info.info.x11.display, info.info.x11.window, "WM_NAME");
          netWmName = WindowProperty(info.info.x11.display, info.info.x11.window, "_NET_WM_NAME");
        }
        winapi::test::InjectKey(game.Window(), VK_ESCAPE, true);
        return true;
      },
      100);
  EXPECT_EQ(wmName, GLOAMWICK::WindowTitle);
  EXPECT_EQ(netWmName, GLOAMWICK::WindowTitle);
}

}  // namespace
