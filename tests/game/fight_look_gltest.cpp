// A fight as the player sees it, checked by the pixels of the frames the
// game draws: the arrow keys slide the hand, every card's texts stay on
// their card and off its class name, the hand is not cut by the window's
// edge, and a hovered creature is outlined in red.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "GLOAMWICK.h"
#include "GRPGL.h"
#include "MESH.h"
#include "SCENE.h"
#include "ScreenRun.h"

namespace {

using namespace screenrun;

// ================================================================ geometry

// A rectangle on screen, y up from the bottom.
struct RECT2 {
  float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
  bool Inside(const RECT2& outer, float slack = 0.5f) const {
    return left >= outer.left - slack && right <= outer.right + slack && bottom >= outer.bottom - slack &&
           top <= outer.top + slack;
  }
  bool Overlaps(const RECT2& other) const {
    return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
  }
  std::string Show() const {
    return "[" + std::to_string(int(left)) + ".." + std::to_string(int(right)) + "] x [" +
           std::to_string(int(bottom)) + ".." + std::to_string(int(top)) + "]";
  }
};

// Where the entity's mesh bounds land on screen through the camera.
RECT2 OnScreen(QUORL::CAMERA* camera, QUORL::ENTITY* entity) {
  RECT2 rect;
  for (const GRPVECTOR& world : WorldCorners(entity)) {
    GRPVECTOR screen;
    camera->WorldToScreen(world.x, world.y, world.z, 1.0f, screen);
    rect.left = std::min(rect.left, screen.x);
    rect.right = std::max(rect.right, screen.x);
    rect.bottom = std::min(rect.bottom, screen.y);
    rect.top = std::max(rect.top, screen.y);
  }
  return rect;
}

QUORL::CAMERA* CardCamera(ScriptedGame& game) { return game.cardScene.GetCameras().front(); }

// The fight on the first bookcase, a few frames in.
std::vector<STEP> IntoTheFight() {
  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([](ScriptedGame& game) { game.ChooseBook(1); }));
  Append(steps, Wait(4));
  return steps;
}

// ================================================================ the hand

TEST_F(ScreenRun, CardTextsStayOnTheirCardsAndTheHandIsWhole) {
  struct CARDSEEN {
    std::string id;
    RECT2 body, title, description, cost;
  };
  std::vector<CARDSEEN> seen;
  int darkOutside = -1;
  std::vector<STEP> steps = IntoTheFight();
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("hand");
    QUORL::CAMERA* camera = CardCamera(game);
    for (CARD* card : game.deck.hand) {
      const std::vector<QUORL::ENTITY*>& parts = card->visual->GetEntities();
      ASSERT_EQ(parts.size(), 5u);
      seen.push_back({card->id, OnScreen(camera, parts[0]), OnScreen(camera, parts[2]), OnScreen(camera, parts[3]),
                      OnScreen(camera, parts[4])});
    }
    // The card scene alone over a key colour: no dark text pixel beside the cards.
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    GRPGL::Clear(GRPGL::ClearAllBits);
    gameharness::DrawScene(game.cardScene);
    gameharness::SaveFrameIfAsked("hand-alone");
    darkOutside = 0;
    const std::vector<std::array<uint8_t, 3>> pixels = PixelsOf({0, 0, kWidth, 200});
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < kWidth; x++) {
        const auto& pixel = pixels[static_cast<size_t>(y * kWidth + x)];
        const bool onACard = std::any_of(seen.begin(), seen.end(), [&](const CARDSEEN& card) {
          return x >= card.body.left - 1 && x <= card.body.right + 1 && y >= card.body.bottom - 1 &&
                 y <= card.body.top + 1;
        });
        darkOutside += !onACard && pixel[0] < 60 && pixel[1] < 60 && pixel[2] < 60;
      }
  }));
  Play(steps);

  ASSERT_EQ(seen.size(), 5u);
  for (const CARDSEEN& card : seen) {
    SCOPED_TRACE(card.id + " on " + card.body.Show());
    EXPECT_GE(card.body.bottom, 10.0f) << "cut by the window's edge";
    const float height = card.body.top - card.body.bottom;
    // The class name is written across the card's top tenth.
    const RECT2 className{card.body.left, card.body.top - 0.09f * height, card.body.right, card.body.top};
    EXPECT_TRUE(card.title.Inside(card.body)) << "title " << card.title.Show();
    EXPECT_FALSE(card.title.Overlaps(className)) << "title " << card.title.Show() << " over the class name";
    EXPECT_TRUE(card.description.Inside(card.body)) << "description " << card.description.Show();
    EXPECT_LE(card.description.top, card.body.bottom + 0.33f * height)
        << "description " << card.description.Show() << " off its panel";
    EXPECT_TRUE(card.cost.Inside(card.body)) << "cost " << card.cost.Show();
  }
  EXPECT_EQ(darkOutside, 0) << "text drawn off the cards";
}


// ================================================================ the keys

constexpr WORD kVirtualKeyLeft = 0x25;
constexpr WORD kVirtualKeyRight = 0x27;

TEST_F(ScreenRun, TheArrowKeysSlideTheHandSideways) {
  // A row across the hand, through the cards' pictures.
  const REGION row{0, 110, kWidth, 1};
  std::vector<std::array<uint8_t, 3>> start, afterRight, afterLeft;
  std::vector<STEP> steps = IntoTheFight();
  steps.push_back(Do([&](ScriptedGame& game) {
    start = PixelsOf(row);
    winapi::test::InjectKey(game.Window(), kVirtualKeyRight, true);
  }));
  Append(steps, Wait(6));
  steps.push_back(Do([&](ScriptedGame& game) { winapi::test::InjectKey(game.Window(), kVirtualKeyRight, false); }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("hand-right");
    afterRight = PixelsOf(row);
    winapi::test::InjectKey(game.Window(), kVirtualKeyLeft, true);
  }));
  Append(steps, Wait(12));
  steps.push_back(Do([&](ScriptedGame& game) { winapi::test::InjectKey(game.Window(), kVirtualKeyLeft, false); }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame&) { afterLeft = PixelsOf(row); }));
  Play(steps);

  const int right = BestShift(start, afterRight, 300);
  const int left = BestShift(start, afterLeft, 300);
  EXPECT_LT(right, -30) << "Right moves the view right: the hand slides left";
  EXPECT_GT(left, 30) << "Left held longer brings it back and past its start";
}

// ================================================================ the stage

TEST_F(ScreenRun, AHoveredCreatureIsOutlinedInRedAndAHerosIconsLeaveItsDiamond) {
  REGION around{};
  int redBefore = -1, redHovered = -1;
  std::vector<std::array<uint8_t, 3>> diamondBefore, diamondWithIcon;
  int rowChanged = -1;
  // The hero's panel (at 0.01 W, 0.01 H): its power diamond, and the row
  // above its name right of the diamond.
  const REGION diamond{0, 0, 90, 95};
  const REGION pastTheBar{110, 40, 120, 40};
  std::vector<std::array<uint8_t, 3>> rowBefore;
  std::vector<STEP> steps = IntoTheFight();
  steps.push_back(Do([&](ScriptedGame& game) {
    QUORL::CAMERA* camera = game.GetScene().GetCameras().front();
    const GRPVECTOR at = game.enemies.front()->figure->GetRootNode()->GetWorldPosition();
    GRPVECTOR screen;
    ASSERT_TRUE(camera->WorldToScreen(at.x, at.y, at.z, 1.0f, screen));
    around = {static_cast<int>(screen.x) - 90, static_cast<int>(screen.y) - 40, 180, 220};
    redBefore = CountNear(around, 255, 0, 0, 40);
    MoveTo(game, {static_cast<int>(screen.x), static_cast<int>(screen.y) + 60});
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("creature-hover");
    redHovered = CountNear(around, 255, 0, 0, 40);
    MoveTo(game, {640, 700});
    diamondBefore = PixelsOf(diamond);
    rowBefore = PixelsOf(pastTheBar);
    game.heroes.front()->stats["stun"] = 1;
    game.RefreshFigure(game.heroes.front());
  }));
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame&) {
    gameharness::SaveFrameIfAsked("hero-icon");
    diamondWithIcon = PixelsOf(diamond);
    const std::vector<std::array<uint8_t, 3>> row = PixelsOf(pastTheBar);
    rowChanged = 0;
    for (size_t i = 0; i < row.size(); i++) rowChanged += row[i] != rowBefore[i];
  }));
  Play(steps);

  EXPECT_EQ(redBefore, 0);
  EXPECT_GT(redHovered, 100) << "no red outline round the creature";
  EXPECT_EQ(diamondWithIcon, diamondBefore) << "a status icon drawn on the power diamond";
  EXPECT_GT(rowChanged, 50) << "the stun icon is not above the name";
}

}  // namespace
