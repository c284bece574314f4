// A fight as the player sees it, checked by the pixels of the frames the
// game draws: the arrow keys slide the hand, every card's texts stay on
// their card and off its class name, the hand is not cut by the window's
// edge, END TURN and the cards carry no key colour, a hovered creature is
// outlined in red, and a hero's stats far out of the integers' range play
// through a fight.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CAMERA.h"
#include "GLOAMWICK.h"
#include "GRPGL.h"
#include "MESH.h"
#include "OVERLAY.h"
#include "SCENE.h"
#include "DrawnCells.h"
#include "LookChecks.h"
#include "ScreenRun.h"

namespace {

using namespace screenrun;
using namespace lookchecks;

// The fight on the first bookcase, a few frames in.
std::vector<STEP> IntoTheFight() {
  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([](ScriptedGame& game) { game.ChooseBook(1); }));
  Append(steps, Wait(4));
  return steps;
}

// ================================================================ the hand

// The hero's power number, on its diamond at the screen's bottom left.
QUORL::ENTITY* PowerNumber(ScriptedGame& game) { return game.heroes.front()->panel->GetEntities().at(3); }
constexpr RECT2 kPowerDiamond{0, 0, 95, 100};

TEST_F(ScreenRun, CardTextsStayOnTheirCardsTheHandIsWholeAndTheHerosPowerReads) {
  std::vector<CARDSEEN> seen;
  int darkOutside = -1;
  PIXELS withPower, withoutPower;
  std::vector<STEP> steps = IntoTheFight();
  // The frame with the power number, and the next one without it.
  steps.push_back(Do([&](ScriptedGame& game) {
    withPower = PixelsOf({0, 0, kWidth, kHeight});
    PowerNumber(game)->visible = false;
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    withoutPower = PixelsOf({0, 0, kWidth, kHeight});
    PowerNumber(game)->visible = true;
  }));
  steps.push_back(nullptr);
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("hand");
    seen = SeeHand(game);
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

  ASSERT_EQ(seen.size(), 5u) << "five cards of six parts each";
  ExpectTextsOnTheirCards(seen);
  EXPECT_EQ(darkOutside, 0) << "text drawn off the cards";
  ExpectLegible(GlyphByDifference("the hero's power", withPower, withoutPower, kPowerDiamond));
}

// A warrior whose power, maximum and flight a data file set far beyond the
// 32-bit integers (and its block to no number): the fight begins, its hand
// reads as affordable every frame, a card is paid for and the next turn
// restores the power, every conversion pinned at the limit; the power's ten
// digits stay on the diamond.
TEST_F(ScreenRun, AFightRunsWithStatsBeyondTheIntegers) {
  bool affordable = false;
  float paid = 0, restored = 0;
  PIXELS withPower, withoutPower;
  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([](ScriptedGame& game) {
    std::map<std::string, float>& warrior = game.classStats[CLASS_WARRIOR];
    warrior["power"] = warrior["maxpower"] = 3e9f;
    warrior["flight"] = 1e30f;
    warrior["block"] = std::numeric_limits<float>::quiet_NaN();
    // Two ogres: no card of the hand ends the fight before the next turn.
    game.explore.shelves[0][0].books = {"ogre_book", "ogre_book"};
    game.ChooseBook(1);
  }));
  Append(steps, Wait(4));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("absurd-stats");
    affordable = !game.deck.hand.empty() && std::none_of(game.deck.hand.begin(), game.deck.hand.end(),
                                                         [](const CARD* card) { return card->unaffordable; });
    withPower = PixelsOf({0, 0, kWidth, kHeight});
    PowerNumber(game)->visible = false;
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    withoutPower = PixelsOf({0, 0, kWidth, kHeight});
    PowerNumber(game)->visible = true;
    game.OnCardExecute(game.deck.hand.front());
    paid = game.heroes.front()->stats["power"];
  }));
  steps.push_back([](ScriptedGame& game) {
    if (!game.executions.empty() || game.pickWaiting) return false;
    game.EndTurn();
    return true;
  });
  steps.push_back([&](ScriptedGame& game) {
    if (game.activeSide != 0 || !game.executions.empty()) return false;
    restored = game.heroes.front()->stats["power"];
    return true;
  });
  Play(steps, 900);

  EXPECT_TRUE(affordable) << "a card greyed for want of power";
  // The largest integer less a small price is, as a float, 2^31 again.
  EXPECT_FLOAT_EQ(paid, 2147483648.0f) << "the price taken from the pinned power";
  EXPECT_FLOAT_EQ(restored, 2147483648.0f) << "the pinned maximum restored";
  ASSERT_EQ(withPower.size(), withoutPower.size());
  int drawn = 0, off = 0;
  for (size_t i = 0; i < withPower.size(); i++) {
    if (withPower[i] == withoutPower[i]) continue;
    drawn++;
    const float x = float(i % kWidth), y = float(i / kWidth);
    off += x < kPowerDiamond.left || x > kPowerDiamond.right || y > kPowerDiamond.top;
  }
  EXPECT_GT(drawn, 10) << "the power is not drawn";
  EXPECT_EQ(off, 0) << "power pixels off its diamond";
}

// ================================================================ the keys

TEST_F(ScreenRun, TheArrowKeysSlideTheHandSideways) {
  const REGION row = kHandRow;
  std::vector<std::array<uint8_t, 3>> start, afterLeft, afterRight;
  std::vector<STEP> steps = IntoTheFight();
  steps.push_back(Do([&](ScriptedGame& game) {
    start = PixelsOf(row);
    winapi::test::InjectKey(game.Window(), kVirtualKeyLeft, true);
  }));
  Append(steps, Wait(6));
  steps.push_back(Do([&](ScriptedGame& game) { winapi::test::InjectKey(game.Window(), kVirtualKeyLeft, false); }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("hand-left");
    afterLeft = PixelsOf(row);
    winapi::test::InjectKey(game.Window(), kVirtualKeyRight, true);
  }));
  Append(steps, Wait(12));
  steps.push_back(Do([&](ScriptedGame& game) { winapi::test::InjectKey(game.Window(), kVirtualKeyRight, false); }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame&) { afterRight = PixelsOf(row); }));
  Play(steps);

  // At 16:9 the hand starts nearer the heroes' panels than the enemies':
  // Left has the room to show the slide, Right stops soon past the start.
  const int left = BestShift(start, afterLeft, 300);
  const int right = BestShift(start, afterRight, 300);
  EXPECT_GT(left, kArrowSlide) << "Left moves the view left: the hand slides right";
  EXPECT_LT(right, 0) << "Right held longer brings it back and past its start";
}

// The keys held a second each way, as a player leans on them: the hand
// stops with every card in the window, and the next fight deals its hand
// in the first one's places.
TEST_F(ScreenRun, HeldArrowsStopWithTheHandInTheWindowAndTheNextFightStartsInPlace) {
  const RECT2 window{0, 0, float(kWidth), float(kHeight)};
  std::vector<CARDSEEN> start, next;
  std::vector<std::vector<CARDSEEN>> held;
  std::vector<int> lastSecondShift;
  std::vector<std::array<uint8_t, 3>> rowBefore;
  std::vector<STEP> steps = IntoTheFight();
  steps.push_back(Do([&](ScriptedGame& game) { start = SeeHand(game); }));
  for (const auto& [key, frames] : {std::pair{kVirtualKeyRight, 60}, {kVirtualKeyLeft, 120}, {kVirtualKeyRight, 60}}) {
    const WORD pressed = key;
    steps.push_back(Do([pressed](ScriptedGame& game) { winapi::test::InjectKey(game.Window(), pressed, true); }));
    Append(steps, Wait(frames - 20));
    steps.push_back(Do([&](ScriptedGame&) { rowBefore = PixelsOf(kHandRow); }));
    Append(steps, Wait(20));
    steps.push_back(Do([&, pressed](ScriptedGame& game) {
      winapi::test::InjectKey(game.Window(), pressed, false);
      lastSecondShift.push_back(BestShift(rowBefore, PixelsOf(kHandRow), 300));
      held.push_back(SeeHand(game));
      gameharness::SaveFrameIfAsked(pressed == kVirtualKeyRight ? "hand-held-right" : "hand-held-left");
    }));
    Append(steps, Wait(3));
  }
  // Won at once; the reward taken; the first bookcase's next book.
  Append(steps, WinToTheReward());
  Append(steps, Click([](ScriptedGame& game) { return CentreOf(game.rewardButton); }));
  steps.push_back([](ScriptedGame& game) { return game.phase == GLOAMWICK::PHASE::EXPLORATION; });
  Append(steps, Wait(3));
  steps.push_back(Do([](ScriptedGame& game) { game.ChooseBook(1); }));
  Append(steps, Wait(4));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("hand-next-fight");
    next = SeeHand(game);
  }));
  Play(steps, 900);

  ASSERT_EQ(held.size(), 3u);
  for (size_t i = 0; i < held.size(); i++) {
    SCOPED_TRACE("after hold " + std::to_string(i + 1));
    EXPECT_EQ(lastSecondShift[i], 0) << "still sliding after two thirds of a second";
    ASSERT_EQ(held[i].size(), 5u);
    for (const CARDSEEN& card : held[i]) EXPECT_TRUE(card.body.Inside(window)) << card.body.Show();
  }
  ASSERT_EQ(start.size(), 5u);
  ASSERT_EQ(next.size(), 5u);
  for (size_t i = 0; i < 5; i++) {
    EXPECT_NEAR(next[i].body.left, start[i].body.left, 0.5f) << "card " << i;
    EXPECT_NEAR(next[i].body.bottom, start[i].body.bottom, 0.5f) << "card " << i;
  }
}

// ================================================================ the largest encounter

// An encounter has at most four books: drawing stops at four, and the final
// one is four. The biggest forest four, as the first bookcase can give it,
// against the whole party.
std::vector<STEP> IntoAFightOfFour() {
  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([](ScriptedGame& game) {
    game.explore.shelves[0][0].books = {"ogre_book", "ogre_book", "ogre_book", "kobold_book"};
    for (int32_t c : {CLASS_RANGER, CLASS_MAGE, CLASS_CLERIC}) game.unlockedClasses[c] = true;
    game.ChooseBook(1);
  }));
  Append(steps, Wait(4));
  return steps;
}

// A button's rectangle on screen: "endturn" or "deck".
REGION ButtonOf(ScriptedGame& game, const std::string& name) {
  for (QUORL::ENTITY* entity : game.uiOverlay->GetEntities()) {
    if (entity->name != name) continue;
    const GRPVECTOR at = entity->GetNode()->GetPosition();
    const GRPVECTOR size = entity->GetNode()->GetScale();
    return {static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(size.x), static_cast<int>(size.y)};
  }
  return {};
}

void ShowEnemies(ScriptedGame& game, bool figures, int panelShown) {
  for (size_t i = 0; i < game.enemies.size(); i++) {
    CREATURE* enemy = game.enemies[i];
    enemy->figure->visible = figures;
    for (QUORL::OVERLAY* overlay : {enemy->intentionOverlay, enemy->floatingText}) overlay->visible = figures;
    enemy->panel->visible = static_cast<int>(i) == panelShown;
  }
}

// Every enemy of the largest encounter with every status icon up and its
// floating text shown: its figure and the icons over it stay off END TURN,
// and its status panel off the button and off every other panel.
TEST_F(ScreenRun, FourEnemiesLeaveEndTurnAndEachOthersPanelsClear) {
  REGION button{};
  const REGION right{kWidth / 2, 0, kWidth / 2, kHeight};
  std::vector<std::array<uint8_t, 3>> buttonShown, buttonAlone, bare;
  std::vector<std::vector<bool>> panels;
  std::vector<RECT2> figures, heroFigures;
  REGION deck{};
  size_t heroes = 0;
  std::vector<STEP> steps = IntoAFightOfFour();
  steps.push_back(Do([&](ScriptedGame& game) {
    button = ButtonOf(game, "endturn");
    deck = ButtonOf(game, "deck");
    for (CREATURE* enemy : game.enemies) {
      for (const char* stat : {"block", "attack", "magic", "stun", "poison", "flight"}) enemy->stats[stat] = 1;
      game.RefreshFigure(enemy);
      game.ShowFloatingText(enemy, "-12");
    }
  }));
  steps.push_back(nullptr);
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("four-enemies");
    buttonShown = PixelsOf(button);
    QUORL::CAMERA* camera = game.GetScene().GetCameras().front();
    for (CREATURE* enemy : game.enemies)
      for (QUORL::ENTITY* part : enemy->figure->GetEntities()) figures.push_back(OnScreen(camera, part));
    heroes = game.heroes.size();
    for (CREATURE* hero : game.heroes)
      for (QUORL::ENTITY* part : hero->figure->GetEntities()) heroFigures.push_back(OnScreen(camera, part));
    ShowEnemies(game, false, -1);
  }));
  steps.push_back(nullptr);
  steps.push_back(Do([&](ScriptedGame&) {
    buttonAlone = PixelsOf(button);
    bare = PixelsOf(right);
  }));
  for (int shown = 0; shown < 4; shown++) {
    steps.push_back(Do([shown](ScriptedGame& game) { ShowEnemies(game, false, shown); }));
    steps.push_back(nullptr);
    steps.push_back(Do([&](ScriptedGame&) {
      const std::vector<std::array<uint8_t, 3>> pixels = PixelsOf(right);
      std::vector<bool> drawn(pixels.size());
      for (size_t i = 0; i < pixels.size(); i++) drawn[i] = pixels[i] != bare[i];
      panels.push_back(drawn);
    }));
  }
  Play(steps);

  ASSERT_EQ(figures.size(), 4u);
  ASSERT_EQ(panels.size(), 4u);
  EXPECT_GT(button.width, 0);
  EXPECT_EQ(buttonShown, buttonAlone) << "something of the enemies drawn on END TURN";
  const RECT2 buttonRect{float(button.x), float(button.y), float(button.x + button.width),
                         float(button.y + button.height)};
  for (const RECT2& figure : figures) EXPECT_FALSE(figure.Overlaps(buttonRect)) << "a figure at " << figure.Show();
  // The whole party on the other side stays off the DECK button.
  EXPECT_EQ(heroes, 4u);
  const RECT2 deckRect{float(deck.x), float(deck.y), float(deck.x + deck.width), float(deck.y + deck.height)};
  for (const RECT2& figure : heroFigures) EXPECT_FALSE(figure.Overlaps(deckRect)) << "a hero at " << figure.Show();
  for (int a = 0; a < 4; a++) {
    int drawn = 0, onButton = 0;
    for (size_t i = 0; i < panels[a].size(); i++) {
      if (!panels[a][i]) continue;
      drawn++;
      const int x = right.x + static_cast<int>(i) % right.width, y = static_cast<int>(i) / right.width;
      onButton += x >= button.x && x < button.x + button.width && y >= button.y && y < button.y + button.height;
    }
    EXPECT_GT(drawn, 500) << "panel " << a << " not drawn";
    EXPECT_EQ(onButton, 0) << "panel " << a << " on END TURN";
    for (int b = a + 1; b < 4; b++) {
      int shared = 0;
      for (size_t i = 0; i < panels[a].size(); i++) shared += panels[a][i] && panels[b][i];
      EXPECT_EQ(shared, 0) << "panels " << a << " and " << b << " overlap";
    }
  }
}

// ================================================================ the pictures

// The pixels inside a rectangle on screen, one in from each edge.
REGION Inside(const RECT2& rect) {
  const int x = static_cast<int>(std::ceil(rect.left)) + 1, y = static_cast<int>(std::ceil(rect.bottom)) + 1;
  return {x, y, static_cast<int>(std::floor(rect.right)) - 1 - x, static_cast<int>(std::floor(rect.top)) - 1 - y};
}

// What a player sees of END TURN, away and under the pointer, and of the
// hand's cards carries no flat patch of a key colour; the hovered button
// shows its own face.
TEST_F(ScreenRun, EndTurnAwayAndHoveredAndTheHandShowNoKeyColour) {
  REGION button{};
  sheetcells::PICTURE away, hovered;
  std::vector<sheetcells::PICTURE> cards;
  int hoverState = -1;
  std::vector<STEP> steps = IntoTheFight();
  steps.push_back(Do([&](ScriptedGame& game) {
    button = ButtonOf(game, "endturn");
    away = drawncells::Drawn(button);
    for (const CARDSEEN& card : SeeHand(game)) cards.push_back(drawncells::Drawn(Inside(card.body)));
    MoveTo(game, CentreOf(game.uiOverlay->Find("endturn")));
  }));
  steps.push_back([](ScriptedGame& game) { return game.uiOverlay->Find("endturn")->GetState() == 1; });
  steps.push_back(nullptr);  // a frame drawn in the hovered state
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("end-turn-hovered");
    hovered = drawncells::Drawn(button);
    hoverState = game.uiOverlay->Find("endturn")->GetState();
    MoveTo(game, {640, 700});
  }));
  Play(steps);

  // Drawn through a texture's filter a flat fill stays flat within a unit.
  auto marks = [](const sheetcells::PICTURE& picture) { return sheetcells::FlatKeyPatches(picture, 4, 1, 8); };
  ASSERT_GT(button.width, 0);
  EXPECT_EQ(hoverState, 1);
  EXPECT_EQ(marks(away), 0) << "END TURN away from the pointer";
  EXPECT_EQ(marks(hovered), 0) << "END TURN under the pointer";
  ASSERT_EQ(cards.size(), 5u);
  for (size_t i = 0; i < cards.size(); i++) {
    EXPECT_GT(cards[i].width * cards[i].height, 2000) << "card " << i;
    EXPECT_EQ(marks(cards[i]), 0) << "card " << i;
  }
  const std::vector<sheetcells::COLOUR> states =
      drawncells::SheetSignatures("gloamwick/EndTurn.png", 1, 4, sheetcells::kFace);
  ASSERT_EQ(states.size(), 4u);
  const std::vector<sheetcells::COLOUR> shown = {states[0], states[1], states[2]};
  EXPECT_EQ(sheetcells::NearestCell(shown, sheetcells::Signature(away, sheetcells::kFace)), 0);
  EXPECT_EQ(sheetcells::NearestCell(shown, sheetcells::Signature(hovered, sheetcells::kFace)), 1);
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
