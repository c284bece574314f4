// A game run through its screens as the player sees them: the game's own
// load task run on the first frame (with a fixed seed), then, every frame,
// the game's phase dispatcher followed by one scripted step, so a step that
// reads pixels reads the frame the phase has just drawn, and input a step
// injects reaches the phases of the frames after it.
//
// Pixels are read with rows counted from the bottom, as GL and the cursor
// count them.
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ANIMATION.h"
#include "GameHarness.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "RANDOM.h"
#include "STILLIMAGE.h"
#include "platform/winapi/winapi_test.h"

namespace screenrun {

using gameharness::ScriptedGame;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// ================================================================ pixels

// A rectangle of the frame, rows counted from the bottom.
struct REGION {
  int x, y, width, height;
};

// The whole-frame scans below are defined in harness/PixelScans.cpp, which
// the sanitizer build optimises: they go over every pixel of a frame, many
// times a run.

// The region's pixels, RGB, row after row from the bottom.
std::vector<std::array<uint8_t, 3>> PixelsOf(const REGION& region);

// The mean brightness of the region, 0 to 255.
double BrightnessOf(const REGION& region);

// How many pixels of the region are within the tolerance of the colour.
int CountNear(const REGION& region, int r, int g, int b, int tolerance);

// How far a line of pixels moved along itself between two frames: the
// shift (towards the line's end positive) under which the later line
// matches the earlier one best, searched within the reach.
int BestShift(const std::vector<std::array<uint8_t, 3>>& earlier, const std::vector<std::array<uint8_t, 3>>& later,
              int reach);

// ================================================================ geometry

// The eight corners of an entity's mesh bounds, in the world.
inline std::vector<GRPVECTOR> WorldCorners(QUORL::ENTITY* entity) {
  std::vector<GRPVECTOR> corners;
  const QUORL::BOUNDINGBOX& box = entity->GetMesh()->GetBounds();
  const GRPMATRIX model = entity->GetModelMatrix();
  for (float x : {box.minX, box.maxX})
    for (float y : {box.minY, box.maxY})
      for (float z : {box.minZ, box.maxZ}) corners.push_back(model.TransformVector4(x, y, z, 1.0f));
  return corners;
}

// ================================================================ input

// A pixel, y counted from the bottom.
struct SPOT {
  int x = -1;
  int y = -1;
  bool Found() const { return x >= 0; }
};

inline void MoveTo(ScriptedGame& game, SPOT at) {
  winapi::test::InjectMouseMotion(game.Window(), at.x, kHeight - at.y);
}
inline void Press(ScriptedGame& game, SPOT at) {
  winapi::test::InjectMouseButton(game.Window(), 1, true, at.x, kHeight - at.y);
}
inline void Lift(ScriptedGame& game, SPOT at) {
  winapi::test::InjectMouseButton(game.Window(), 1, false, at.x, kHeight - at.y);
}

// The middle of an overlay item's rectangle.
inline SPOT CentreOf(const QUORL::OVERLAY::ITEM* item) {
  if (!item || !item->GetNode()) return {};
  const GRPVECTOR& position = item->GetNode()->GetPosition();
  const GRPVECTOR& scale = item->GetNode()->GetScale();
  return {static_cast<int>(position.x + scale.x / 2), static_cast<int>(position.y + scale.y / 2)};
}

// ================================================================ steps

// One frame's scripted work: true when done, false to be asked again.
using STEP = std::function<bool(ScriptedGame&)>;

inline STEP Do(std::function<void(ScriptedGame&)> work) {
  return [work](ScriptedGame& game) {
    work(game);
    return true;
  };
}

inline std::vector<STEP> Wait(int frames) { return std::vector<STEP>(static_cast<size_t>(frames)); }

inline void Append(std::vector<STEP>& steps, std::vector<STEP> more) {
  steps.insert(steps.end(), more.begin(), more.end());
}

// Moves to the pixel the function finds when the step runs, presses and
// lets go a few frames apart (injected input reaches the devices' states a
// frame or two later).
inline std::vector<STEP> Click(std::function<SPOT(ScriptedGame&)> where) {
  auto at = std::make_shared<SPOT>();
  return {Do([where, at](ScriptedGame& game) {
            *at = where(game);
            EXPECT_TRUE(at->Found()) << "nothing to click";
            MoveTo(game, *at);
          }),
          nullptr, Do([at](ScriptedGame& game) { Press(game, *at); }), nullptr,
          Do([at](ScriptedGame& game) { Lift(game, *at); }), nullptr};
}

// Ends the fight at once: every enemy struck down and its death clip over.
inline void StrikeDownEnemies(ScriptedGame& game) {
  for (CREATURE* enemy : std::vector<CREATURE*>(game.enemies)) {
    if (enemy->state != CREATURE_DYING) game.Strike(enemy, 1000, "", EFFECT(), nullptr);
    if (enemy->figure) {
      for (int32_t clip : {8, 9, 10}) enemy->figure->GetPlayer().SetState(clip, QUORL::ANIMATION::STATE_FINISHED);
    }
  }
}

// Wins the fight at once and waits on the reward screen: the enemies struck
// down, the next turn ended (it finds nobody to fight), two frames to show it.
inline std::vector<STEP> WinToTheReward() {
  std::vector<STEP> steps;
  steps.push_back([](ScriptedGame& game) {
    StrikeDownEnemies(game);
    return game.enemies.empty();
  });
  steps.push_back([](ScriptedGame& game) {
    if (game.executions.empty() && game.phase == GLOAMWICK::PHASE::COMBAT) game.EndTurn();
    return game.phase == GLOAMWICK::PHASE::REWARD_SCREEN;
  });
  Append(steps, Wait(2));
  return steps;
}

// ================================================================ the run

class ScreenRun : public gameharness::GameHarness {
 protected:
  void TearDown() override {
    GLOAMWICK::SetExecutionClock(nullptr);
    GameHarness::TearDown();
  }

  // Frame 1 runs the load task; each later frame runs the game's own
  // per-frame logic (the keys it reads, then the phase), then the current
  // step. The queue's clock moves 100 ms a frame. The run ends after the
  // last step or, with untilTheGameEnds, once the game's own logic ends it
  // (endedByGame, with the exit reason the game had set then).
  void Play(std::vector<STEP> steps, int frameLimit = 600, bool untilTheGameEnds = false) {
    size_t index = 0;
    now = 0;
    endedByGame = false;
    exitReasonAtEnd = -1;
    GLOAMWICK::SetExecutionClock([this] { return now; });
    Run(
        [&](ScriptedGame& game, int frame) {
          if (frame == 1) {
            RandomSetSeed(20261215);
            GLOAMWICK::Load(&game);
            game.topState = GLOAMWICK::TOP_PLAYING;
            game.phase = GLOAMWICK::PHASE::EXPLORATION_SETUP;
            return true;
          }
          if (index >= steps.size() && !untilTheGameEnds) return false;
          now += 100;
          if (!game.GLOAMWICK::UpdateLogic()) {
            endedByGame = true;
            exitReasonAtEnd = game.GetExitReason();
            if (onEnded) onEnded(game);
            return false;
          }
          if (index < steps.size() && (!steps[index] || steps[index](game))) index++;
          return true;
        },
        [frameLimit](ScriptedGame& game) {
          game.frameLimit = frameLimit;
          game.onTeardown = [](ScriptedGame& ended) {
            ended.extraCreatures.insert(ended.extraCreatures.end(), ended.encounterCreatures.begin(),
                                        ended.encounterCreatures.end());
            ended.encounterCreatures.clear();
            ended.extraCreatures.insert(ended.extraCreatures.end(), ended.shelfCreatures.begin(),
                                        ended.shelfCreatures.end());
            ended.shelfCreatures.clear();
            ended.explore.exploreUIScene.GetObjects().clear();
          };
        });
    // A run the game ends may end before the steps after the press that
    // ended it (a button let go of) have run.
    if (!(untilTheGameEnds && endedByGame)) {
      EXPECT_EQ(index, steps.size()) << "every step was done";
    }
  }

  int64_t now = 0;
  bool endedByGame = false;
  int32_t exitReasonAtEnd = -1;
  // Told in the frame whose logic ends the run, before the teardown.
  std::function<void(ScriptedGame&)> onEnded;
};

// ================================================================ window shapes

// A window's shape and size, within the 1280 by 1024 screen the tests run on.
struct SHAPE {
  const char* name;
  int width, height;
};

// 4:3, 16:10, 16:9 and 21:9 (21:9 at the screen's width would not fit it).
inline constexpr SHAPE kShapes[] = {
    {"4to3", 960, 720}, {"16to10", 1152, 720}, {"16to9", 1280, 720}, {"21to9", 1260, 540}};

inline std::string ShapeName(const ::testing::TestParamInfo<SHAPE>& shape) { return shape.param.name; }

// A run in a window of the parameter's shape, without sound.
class ShapedScreenRun : public ScreenRun, public ::testing::WithParamInterface<SHAPE> {
 protected:
  void SetUp() override {
    ScreenRun::SetUp();
    std::ofstream(folder + "/resources/quorl.ini", std::ios::binary)
        << "[SCREEN]\nisfull=no\nusefull=no\nresolutionx=" << GetParam().width
        << "\nresolutiony=" << GetParam().height << "\n[SOUND]\nisactive=no\n";
  }
};

}  // namespace screenrun
