// The shelves drawn ahead while the menu waits: by the time "empezar" is
// clicked every texture the shelves and their interface show is uploaded,
// so their first frame uploads (and draws for the first time) nothing, and
// the drawing ahead leaves no scissor behind for the menu and the intro.
#include <set>

#include "GRPGL.h"
#include "GameHarness.h"
#include "MATERIAL.h"
#include "MatchScript.h"
#include "OBJECT.h"
#include "ProgramSupport.h"
#include "TEXTURE.h"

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

}  // namespace
