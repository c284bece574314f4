// The shelves drawn ahead while the menu waits: by the time "empezar" is
// clicked every texture the shelves and their interface show is uploaded,
// so their first frame uploads (and draws for the first time) nothing, and
// the drawing ahead leaves no scissor behind for the menu and the intro.
// Escape pressed in the middle of a step of it ends the step at its next
// figure.
#include <set>
#include <thread>

#include "GRPGL.h"
#include "GameHarness.h"
#include "MATERIAL.h"
#include "MatchScript.h"
#include "OBJECT.h"
#include "ProgramSupport.h"
#include "TEXTURE.h"
#include "ThreadClock.h"
#include "platform/winapi/winapi_test.h"

namespace {

using gameharness::MatchScript;
using gameharness::PLAYER;
using gameharness::ScriptedGame;

constexpr int IntroSpeed = 80;
constexpr int FrameBound = 3000;

using TEXTURES = std::set<const QUORL::TEXTURE*>;

// The uploaded textures of the materials of every entity the scene holds.
void CollectUploaded(QUORL::SCENE& scene, TEXTURES& uploaded) {
  auto add = [&](const QUORL::ENTITY* entity) {
    const QUORL::MATERIAL* material = entity ? entity->GetMaterial() : nullptr;
    if (!material) return;
    for (const auto& [slot, texture] : material->GetTextures())
      if (texture && texture->IsUploaded()) uploaded.insert(texture);
  };
  for (QUORL::ENTITY* entity : scene.GetEntities()) add(entity);
  for (QUORL::OBJECT* object : scene.GetObjects())
    if (object)
      for (QUORL::ENTITY* entity : object->GetEntities()) add(entity);
}

TEXTURES ShelvesTextures(GLOAMWICK& game) {
  TEXTURES uploaded;
  CollectUploaded(game.shelvesScene, uploaded);
  CollectUploaded(game.explore.exploreUIScene, uploaded);
  return uploaded;
}

class ShelvesAhead : public GAMEPROGRAM {};

TEST_F(ShelvesAhead, TheShelvesFirstFrameUploadsNothing) {
  TEXTURES beforeStart;
  bool warmAtMenu = false;
  bool scissorLeft = false;
  TEXTURES onShelves;
  int shelvesFrames = 0;

  MatchScript match;
  // The load's end, and so the drawing ahead, takes as many frames as the
  // machine needs: the player waits for it before going to the menu.
  match.Then([&](ScriptedGame& game, PLAYER&) { return game.shelvesWarm; });
  match.Enter();
  match.Then([&](ScriptedGame& game, PLAYER&) {
    if (++shelvesFrames < 3) return false;
    onShelves = ShelvesTextures(game);
    return true;
  });
  match.Quit();

  RunGame(
      [&](ScriptedGame& game, int) {
        // Read before the game's own frame: what the last one left.
        scissorLeft = scissorLeft || GRPGL::GetScissorCount() != 0 || GRPGL::ScissorTest;
        if (game.topState.load() == GLOAMWICK::TOP_INTRO && game.shelvesWarm) {
          warmAtMenu = true;
          beforeStart = ShelvesTextures(game);
        }
        match.Frame(game);
        return true;
      },
      FrameBound, [&](ScriptedGame& game) { SpeedUpIntro(game, IntroSpeed); });

  ASSERT_GE(shelvesFrames, 3) << "the shelves were never reached";
  EXPECT_TRUE(warmAtMenu) << "the shelves were not drawn ahead before the menu's click";
  EXPECT_FALSE(scissorLeft);
  EXPECT_FALSE(onShelves.empty());
  for (const QUORL::TEXTURE* texture : onShelves)
    EXPECT_TRUE(beforeStart.count(texture)) << texture->GetName() << " was first uploaded on the shelves";
}

// Escape goes in as a step of the drawing ahead uploads the cover of one of
// its figures (on the main thread, before the upload goes on): the step
// draws no figure after the one in progress and is not finished, the run
// ends in the next frame, and the main thread's own time after the key
// stays under the bound, whatever else keeps the machine busy.
TEST_F(ShelvesAhead, EscapeInTheMiddleOfAStepEndsItAtItsNextFigure) {
  const std::shared_ptr<threadclock::THREADCLOCK> clock = threadclock::THREADCLOCK::OfThisThread();
  threadclock::AFTERREQUEST afterKey;
  ScriptedGame* running = nullptr;
  const std::thread::id mainThread = std::this_thread::get_id();
  int keyFrame = 0;
  size_t stepAtKey = 0, stepAtEnd = 0;
  std::string keyLine;
  lockedLog.onLine = [&](const std::string& source, const std::string& text) {
    if (keyFrame || !running || std::this_thread::get_id() != mainThread) return;
    if (running->shelvesWarm || running->shelvesWarmStep < 2 || source != "QUORL::TEXTURE::LoadAsImage") return;
    keyLine = text;
    keyFrame = running->frames;
    stepAtKey = running->shelvesWarmStep;
    afterKey.Request(clock->Nanoseconds());
    winapi::test::InjectKey(running->Window(), VK_ESCAPE, true);
  };
  std::unique_ptr<threadclock::BUSYCORES> busy;
  RunGame(
      [&](ScriptedGame& game, int) {
        // The other cores busy from the first step of the drawing ahead.
        if (!busy && game.shelvesWarmStep > 0) busy = std::make_unique<threadclock::BUSYCORES>();
        return true;
      },
      FrameBound,
      [&](ScriptedGame& game) {
        running = &game;
        SpeedUpIntro(game, IntroSpeed);
      },
      [&](ScriptedGame& game) {
        stepAtEnd = game.shelvesWarmStep;
        running = nullptr;  // the game goes next, and logs as it goes
      });
  afterKey.End(clock->Nanoseconds());
  busy.reset();
  lockedLog.onLine = nullptr;
  ASSERT_GT(keyFrame, 0) << "no step of the drawing ahead uploaded a figure's cover";
  std::printf("Escape at \"%s\" in step %zu: the main thread ran %.3f s of its own time after it\n",
              keyLine.c_str(), stepAtKey, afterKey.Seconds());
  EXPECT_TRUE(threadclock::HeldAtMost(afterKey, "the main thread"));
  EXPECT_EQ(stepAtEnd, stepAtKey) << "the step the key came in is left unfinished";
  EXPECT_LE(framesRun, keyFrame + 1) << "Escape, pressed in a frame, ends the run in the next";
  EXPECT_EQ(lockedLog.Count("ZMAIN::End", "Application Closed after finishing execution"), 1);
}

}  // namespace
