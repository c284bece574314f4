// The deck browser opened in a fight, at the window shapes a player may
// have, played with injected input and checked by the game's state, its
// log and the pixels of the frames it draws.
//
// One run a shape. With the browser open over a fight, a press on a hand
// card dragged up to the ogre, a click on the ogre and a click on the card
// play nothing and touch nobody, and the picture under the browser stays as
// it was; again with an arrow's pick waiting for its enemy, which the same
// click answers once the browser is closed. A sword's strike that runs
// behind the open browser shows through it, and once the table rests the
// kept picture is the table as it now stands. Opened while the enemies
// act, the browser closes as their turn ends. The fight won with the
// browser open (its last monster down, END TURN) opens the reward screen and
// then the shelves with no browser over them: a bookcase can be pointed at,
// and a card greyed in the shelves' own browser stays grey, out of the draw
// pile, when that browser is closed and opened again. Last, the next fight
// lost with the browser open (opened while the enemies act) closes it.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CAMERA.h"
#include "DECKCOVER.h"
#include "GLOAMWICK.h"
#include "GRPSCREEN.h"
#include "MatchScript.h"
#include "OVERLAY.h"
#include "SCENE.h"
#include "ScreenRun.h"

namespace {

using namespace screenrun;

using PIXELS = std::vector<std::array<uint8_t, 3>>;

int Width(ScriptedGame& game) { return game.GetScreen()->GetWidth(); }
int Height(ScriptedGame& game) { return game.GetScreen()->GetHeight(); }

// The browser's columns (its panel's left and right edges, the whole
// height), where its kept picture stands.
REGION Columns(ScriptedGame& game) {
  const int left = Width(game) / 10, right = Width(game) * 85 / 100;
  return {left, 0, right - left, Height(game)};
}

// ================================================================ input

// A pixel of the window, y counted from the bottom.
using AT = std::pair<int, int>;

void PointAt(ScriptedGame& game, AT at) {
  winapi::test::InjectMouseMotion(game.Window(), at.first, Height(game) - at.second);
}
void Button(ScriptedGame& game, AT at, bool down) {
  winapi::test::InjectMouseButton(game.Window(), 1, down, at.first, Height(game) - at.second);
}

// Moves to the pixel the function finds when the step runs, presses and
// lets go a few frames apart.
std::vector<STEP> ClickAt(std::function<AT(ScriptedGame&)> where) {
  auto at = std::make_shared<AT>();
  return {Do([where, at](ScriptedGame& game) {
            *at = where(game);
            EXPECT_GE(at->first, 0) << "nothing to click";
            PointAt(game, *at);
          }),
          nullptr, Do([at](ScriptedGame& game) { Button(game, *at, true); }), nullptr,
          Do([at](ScriptedGame& game) { Button(game, *at, false); }), nullptr};
}

// Presses on one pixel, moves to the other holding the button in a few
// moves, lets go there.
std::vector<STEP> DragBetween(const AT* from, const AT* to) {
  std::vector<STEP> steps = {Do([from](ScriptedGame& game) { PointAt(game, *from); }), nullptr,
                             Do([from](ScriptedGame& game) { Button(game, *from, true); }), nullptr, nullptr};
  for (int part = 1; part <= 3; part++) {
    steps.push_back(Do([from, to, part](ScriptedGame& game) {
      PointAt(game, {from->first + (to->first - from->first) * part / 3,
                     from->second + (to->second - from->second) * part / 3});
    }));
    steps.push_back(nullptr);
  }
  steps.push_back(Do([to](ScriptedGame& game) { Button(game, *to, false); }));
  Append(steps, Wait(2));
  return steps;
}

AT CentreOfItem(const QUORL::OVERLAY::ITEM* item) {
  if (!item || !item->GetNode()) return {-1, -1};
  const GRPVECTOR at = item->GetNode()->GetPosition(), size = item->GetNode()->GetScale();
  return {int(at.x + size.x / 2), int(at.y + size.y / 2)};
}
AT FightButton(ScriptedGame& game, const char* name) { return CentreOfItem(game.uiOverlay->Find(name)); }
AT ShelvesDeckButton(ScriptedGame& game) { return CentreOfItem(game.explore.exploreItems.at("deck")); }

// ================================================================ where things are

// The middle of the grid pixels inside the browser's columns, above its
// panel's lower edge, whose ray through the scene's first camera first hits
// the object.
AT UnderTheBrowser(ScriptedGame& game, QUORL::SCENE& scene, int32_t mask, const QUORL::OBJECT* object) {
  const REGION columns = Columns(game);
  QUORL::CAMERA* camera = scene.GetCameras().front();
  std::vector<AT> found;
  std::vector<QUORL::SCENE::HIT> hits;
  for (int y = Height(game) / 10 + 6; y < Height(game); y += 12) {
    for (int x = columns.x + 6; x < columns.x + columns.width - 6; x += 12) {
      hits.clear();
      if (scene.Pick(camera->ScreenToWorldRay(float(x), float(y)), hits, mask) > 0 && hits.front().object == object)
        found.push_back({x, y});
    }
  }
  return found.empty() ? AT{-1, -1} : found[found.size() / 2];
}

AT HandCardSpot(ScriptedGame& game) {
  return UnderTheBrowser(game, game.cardScene, 0xFFFFFF, game.deck.hand.front()->visual);
}
AT OgreSpot(ScriptedGame& game) {
  return UnderTheBrowser(game, game.GetScene(), SIDE_ALL, game.enemies.front()->figure);
}

// ================================================================ what the table holds

struct TABLE {
  std::vector<CARD*> hand, drawPile, discardPile;
  size_t queued = 0;
  int pickWaiting = 0;
  std::vector<CREATURE*> targets;
  std::vector<float> life, power;
  CARD* played = nullptr;
  CARD* dragged = nullptr;
  // Lines of the log a play or a pick writes.
  size_t sweeps = 0, executes = 0, added = 0;
  bool operator==(const TABLE&) const = default;
};

void PrintTo(const TABLE& table, std::ostream* out) {
  *out << "hand " << table.hand.size() << ", draw " << table.drawPile.size() << ", discard " << table.discardPile.size()
       << ", queued " << table.queued << ", pick " << table.pickWaiting << " with " << table.targets.size()
       << " targets, life";
  for (float life : table.life) *out << " " << life;
  *out << ", power";
  for (float power : table.power) *out << " " << power;
  *out << ", played " << table.played << ", dragged " << table.dragged << "; log: " << table.sweeps << " sweeps, "
       << table.executes << " executes, " << table.added << " targets added";
}

TABLE TableOf(ScriptedGame& game, const LogCapture& log) {
  TABLE table;
  table.hand = game.deck.hand;
  table.drawPile = game.deck.drawPile;
  table.discardPile = game.deck.discardPile;
  table.queued = game.executions.size();
  table.pickWaiting = game.pickWaiting;
  if (!game.executions.empty()) table.targets = game.executions.front().targets;
  for (const std::vector<CREATURE*>* side : {&game.heroes, &game.enemies}) {
    for (CREATURE* creature : *side) {
      table.life.push_back(creature->stats["life"]);
      table.power.push_back(creature->stats["power"]);
    }
  }
  table.played = game.playedCard;
  table.dragged = game.draggedCard;
  table.sweeps = log.TextsFrom("GLOAMWICK::CombatPhase").size();
  table.executes = log.TextsFrom("GLOAMWICK::OnCardExecute").size();
  table.added = log.TextsFrom("GLOAMWICK::AddToTarget").size();
  return table;
}

// Pixels of a small square round the pixel that are no grey: a card the
// browser leaves out of the draw pile shows none.
int ColouredPixelsAround(AT at) {
  int coloured = 0;
  for (const auto& pixel : PixelsOf({at.first - 8, at.second - 8, 16, 16}))
    coloured += std::max({pixel[0], pixel[1], pixel[2]}) - std::min({pixel[0], pixel[1], pixel[2]}) > 40;
  return coloured;
}

int Differing(const PIXELS& a, const PIXELS& b) {
  int differing = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); i++) differing += a[i] != b[i];
  return differing;
}

// Puts a card of the id into the hand in place of the first one and plays it.
void PlayNew(ScriptedGame& game, const std::string& id) {
  game.DiscardCard(game.deck.hand.front());
  game.deck.drawPile.push_back(game.CreateCardInstance(game.deck.allCards, id));
  game.DrawCard();
  for (CREATURE* hero : game.heroes) hero->stats["power"] = 9;
  game.OnCardExecute(game.deck.hand.back());
}

bool AnyBookcaseOutlined(ScriptedGame& game) {
  for (QUORL::OBJECT* object : game.shelvesScene.GetObjects())
    for (QUORL::ENTITY* entity : object->GetEntities())
      if (entity && entity->tag != 0 && entity->outlineOn) return true;
  return false;
}

// ================================================================ the run

class FightDeck : public ShapedScreenRun {};

TEST_P(FightDeck, TheFightsBrowserTakesNoPressShowsTheTableAndEndsWithTheFight) {
  AT hand, ogre;
  TABLE before, during;
  PIXELS opened, pressed;
  // With the arrow's pick waiting.
  TABLE pickBefore, pickDuring;
  size_t addedAfterClose = 0;
  // The sword's strike behind the browser.
  float ogreLife = 0;
  PIXELS beforeStrike, afterStrike, kept, whole;
  // The enemies' turn ended with the browser open.
  bool openOverEnemiesTurn = false, openAtNextTurn = true;
  size_t nextHand = 0;
  // The fight won with the browser open, then the shelves.
  bool openAtWin = true, openOnShelves = true, bookcaseOutlined = false;
  int shelvesMode = -1;
  size_t shownOnShelves = 0, cardsOwned = 0;
  CARD* greyed = nullptr;
  AT greyedAt;
  int colouredBefore = -1, colouredAfterClick = -1, colouredReopened = -1;
  bool greyedDrawnAtClose = true, greyedMarkReopened = false, greyedDrawnAtEnd = true;
  // The fight lost with the browser open.
  bool openWhileEnemiesAct = false, openAtLoss = true;

  auto deckButton = [](ScriptedGame& game) { return FightButton(game, "deck"); };
  auto browserOpen = [](ScriptedGame& game) { return game.deckScene.visible; };
  auto browserClosed = [](ScriptedGame& game) { return !game.deckScene.visible; };

  std::vector<STEP> steps = Wait(3);
  // The middle bookcase: an ogre and a kobold against the warrior and the
  // ranger; the fight rewards the mage.
  steps.push_back(Do([](ScriptedGame& game) {
    ENCOUNTER& encounter = game.explore.shelves[1][0];
    encounter.books = {"ogre_book", "kobold_book"};
    encounter.rewardClass = CLASS_MAGE;
    game.unlockedClasses[CLASS_RANGER] = true;
    game.ChooseBook(2);
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    hand = HandCardSpot(game);
    ogre = OgreSpot(game);
    before = TableOf(game, log);
  }));

  // A press dragged from a hand card to the ogre, a click on the ogre and
  // one on the card, all on the open browser.
  Append(steps, ClickAt(deckButton));
  steps.push_back(browserOpen);
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) { opened = PixelsOf(Columns(game)); }));
  Append(steps, DragBetween(&hand, &ogre));
  Append(steps, ClickAt([&](ScriptedGame&) { return ogre; }));
  Append(steps, ClickAt([&](ScriptedGame&) { return hand; }));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked(std::string(GetParam().name) + "-pressed");
    during = TableOf(game, log);
    pressed = PixelsOf(Columns(game));
  }));
  Append(steps, ClickAt(deckButton));
  steps.push_back(browserClosed);

  // Again with an arrow's pick waiting for its enemy.
  steps.push_back(Do([](ScriptedGame& game) { PlayNew(game, "ranger_arrow"); }));
  steps.push_back([](ScriptedGame& game) { return game.pickWaiting == 1; });
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    hand = HandCardSpot(game);
    ogre = OgreSpot(game);
    pickBefore = TableOf(game, log);
  }));
  Append(steps, ClickAt(deckButton));
  steps.push_back(browserOpen);
  Append(steps, ClickAt([&](ScriptedGame&) { return ogre; }));
  Append(steps, DragBetween(&hand, &ogre));
  steps.push_back(Do([&](ScriptedGame& game) { pickDuring = TableOf(game, log); }));
  Append(steps, ClickAt(deckButton));
  steps.push_back(browserClosed);
  Append(steps, ClickAt([&](ScriptedGame&) { return ogre; }));
  steps.push_back(Do([&](ScriptedGame&) { addedAfterClose = log.TextsFrom("GLOAMWICK::AddToTarget").size(); }));
  steps.push_back([](ScriptedGame& game) { return game.executions.empty() && !game.playedCard; });

  // A sword's strike behind the open browser, then the table at rest.
  Append(steps, ClickAt(deckButton));
  steps.push_back(browserOpen);
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    beforeStrike = PixelsOf(Columns(game));
    ogreLife = game.enemies.front()->stats["life"];
    PlayNew(game, "warrior_sword");
  }));
  steps.push_back([&](ScriptedGame& game) { return game.enemies.front()->stats["life"] < ogreLife; });
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked(std::string(GetParam().name) + "-struck");
    afterStrike = PixelsOf(Columns(game));
  }));
  steps.push_back([](ScriptedGame& game) {
    if (!game.executions.empty()) return false;
    for (CREATURE* enemy : game.enemies)
      if (enemy->floatingText->visible || enemy->fxOverlay->GetEntities().front()->visible) return false;
    return true;
  });
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    kept = PixelsOf(Columns(game));
    DECKCOVER::Forget();
  }));
  steps.push_back(Do([&](ScriptedGame& game) { whole = PixelsOf(Columns(game)); }));
  Append(steps, ClickAt(deckButton));
  steps.push_back(browserClosed);

  // The browser opened while the enemies act: their turn's end, which
  // draws the next hand from the pile it shows, closes it.
  Append(steps, ClickAt([](ScriptedGame& game) { return FightButton(game, "endturn"); }));
  steps.push_back([](ScriptedGame& game) { return game.activeSide == 1; });
  Append(steps, ClickAt(deckButton));
  steps.push_back([&](ScriptedGame& game) {
    if (!game.deckScene.visible) return false;
    openOverEnemiesTurn = game.activeSide == 1;
    return true;
  });
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame&) { gameharness::SaveFrameIfAsked(std::string(GetParam().name) + "-enemies"); }));
  steps.push_back([&](ScriptedGame& game) {
    if (game.activeSide != 0) return false;
    openAtNextTurn = game.deckScene.visible;
    nextHand = game.deck.hand.size();
    return true;
  });

  // The last monster down, the browser opened, END TURN.
  steps.push_back([](ScriptedGame& game) {
    StrikeDownEnemies(game);
    return game.enemies.empty() && game.executions.empty();
  });
  Append(steps, ClickAt(deckButton));
  steps.push_back(browserOpen);
  Append(steps, ClickAt([](ScriptedGame& game) { return FightButton(game, "endturn"); }));
  steps.push_back([&](ScriptedGame& game) {
    if (game.phase == GLOAMWICK::PHASE::COMBAT) return false;
    openAtWin = game.deckScene.visible;
    return true;
  });
  steps.push_back(
      [](ScriptedGame& game) { return game.phase == GLOAMWICK::PHASE::REWARD_SCREEN && game.rewardButton; });
  Append(steps, Wait(2));
  Append(steps, ClickAt([](ScriptedGame& game) { return CentreOfItem(game.rewardButton); }));
  steps.push_back([](ScriptedGame& game) { return game.phase == GLOAMWICK::PHASE::EXPLORATION; });
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked(std::string(GetParam().name) + "-shelves");
    openOnShelves = game.deckScene.visible;
    const PIXEL bookcase = gameharness::BookcasePixel(game, 1);
    PointAt(game, {bookcase.x, Height(game) - bookcase.y});
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) { bookcaseOutlined = AnyBookcaseOutlined(game); }));

  // The shelves' browser: a card in colour clicked grey, closed, opened again.
  Append(steps, ClickAt(ShelvesDeckButton));
  steps.push_back(browserOpen);
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    shelvesMode = game.deckBrowserMode;
    shownOnShelves = game.deckScene.GetObjects().size();
    cardsOwned = game.deck.allCards.size();
    // The first card of the deck, in its own order, that is drawn in colour
    // where it is clicked (some cards' pictures are grey at their middle).
    const auto pixels = gameharness::DeckCardPixels(game);
    for (CARD* card : game.deck.allCards) {
      const auto at = pixels.find(card);
      if (card->unaffordable != 0 || at == pixels.end()) continue;
      const AT point{at->second.x, Height(game) - at->second.y};
      const int coloured = ColouredPixelsAround(point);
      if (coloured <= colouredBefore) continue;
      greyed = card, greyedAt = point, colouredBefore = coloured;
      if (coloured > 20) break;
    }
    ASSERT_NE(greyed, nullptr) << "no card in colour";
  }));
  Append(steps, ClickAt([&](ScriptedGame&) { return greyedAt; }));
  steps.push_back(Do([&](ScriptedGame&) {
    gameharness::SaveFrameIfAsked(std::string(GetParam().name) + "-greyed");
    colouredAfterClick = ColouredPixelsAround(greyedAt);
  }));
  Append(steps, ClickAt(ShelvesDeckButton));
  steps.push_back(browserClosed);
  steps.push_back(Do([&](ScriptedGame& game) {
    greyedDrawnAtClose = std::count(game.deck.drawPile.begin(), game.deck.drawPile.end(), greyed) > 0;
  }));
  Append(steps, ClickAt(ShelvesDeckButton));
  steps.push_back(browserOpen);
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    greyedMarkReopened = greyed->unaffordable == 1;
    const auto pixels = gameharness::DeckCardPixels(game);
    const auto at = pixels.find(greyed);
    ASSERT_NE(at, pixels.end()) << "the greyed card is not shown";
    colouredReopened = ColouredPixelsAround({at->second.x, Height(game) - at->second.y});
  }));
  Append(steps, ClickAt(ShelvesDeckButton));
  steps.push_back(browserClosed);
  steps.push_back(Do([&](ScriptedGame& game) {
    greyedDrawnAtEnd = std::count(game.deck.drawPile.begin(), game.deck.drawPile.end(), greyed) > 0;
  }));

  // The next fight, lost with the browser opened while the enemies act.
  steps.push_back(Do([](ScriptedGame& game) {
    game.explore.shelves[0][0].books = {"ogre_book"};
    game.ChooseBook(1);
  }));
  steps.push_back([](ScriptedGame& game) { return game.phase == GLOAMWICK::PHASE::COMBAT && !game.deck.hand.empty(); });
  Append(steps, Wait(2));
  Append(steps, ClickAt([](ScriptedGame& game) { return FightButton(game, "endturn"); }));
  steps.push_back([](ScriptedGame& game) { return game.activeSide == 1; });
  Append(steps, ClickAt(deckButton));
  steps.push_back([&](ScriptedGame& game) {
    if (!game.deckScene.visible) return false;
    openWhileEnemiesAct = game.activeSide == 1;
    for (CREATURE* hero : std::vector<CREATURE*>(game.heroes)) {
      game.Strike(hero, 1000, "", EFFECT(), nullptr);
      for (int32_t clip : {8, 9, 10}) hero->figure->GetPlayer().SetState(clip, QUORL::ANIMATION::STATE_FINISHED);
    }
    return true;
  });
  steps.push_back([&](ScriptedGame& game) {
    if (game.topState.load() != GLOAMWICK::TOP_GAMEOVER) return false;
    openAtLoss = game.deckScene.visible;
    return true;
  });
  Play(steps, 900);

  SCOPED_TRACE(GetParam().name);
  // Nothing under the open browser reached: no card played, nobody hit.
  ASSERT_GE(hand.first, 0) << "no pixel of the hand's first card under the browser";
  ASSERT_GE(ogre.first, 0) << "no pixel of the ogre under the browser";
  EXPECT_EQ(during, before) << "a press on the browser reached the hand or the table";
  EXPECT_EQ(Differing(opened, pressed), 0) << "the picture under the browser changed";
  EXPECT_EQ(pickBefore.pickWaiting, 1);
  EXPECT_TRUE(pickBefore.targets.empty());
  EXPECT_EQ(pickDuring, pickBefore) << "a press on the browser answered the pick or played a card";
  EXPECT_EQ(addedAfterClose, pickBefore.added + 1) << "the ogre clicked with the browser closed";

  // The strike behind the browser shows through it; at rest, the kept
  // picture is the table as it stands (only what moves by itself, a fifth
  // of it, may differ from the browser drawn whole).
  EXPECT_GT(Differing(beforeStrike, afterStrike), 50) << "the strike behind the browser did not show";
  ASSERT_EQ(kept.size(), whole.size());
  int apart = 0;
  for (size_t i = 0; i < kept.size(); i++)
    for (int c = 0; c < 3; c++) apart = std::max(apart, std::abs(kept[i][c] - whole[i][c]));
  EXPECT_LE(apart, 60) << "the kept picture differs from the table drawn whole";
  EXPECT_LT(Differing(kept, whole), static_cast<int>(kept.size()) / 10);

  // The enemies' turn ended with the browser open: it closed, the hand drawn.
  EXPECT_TRUE(openOverEnemiesTurn);
  EXPECT_FALSE(openAtNextTurn) << "the next hand was drawn from the pile the browser showed";
  EXPECT_EQ(nextHand, 5u);

  // Won with the browser open: the shelves open as the shelves.
  EXPECT_FALSE(openAtWin) << "the fight ended with its browser open";
  EXPECT_FALSE(openOnShelves);
  EXPECT_TRUE(bookcaseOutlined) << "no bookcase can be pointed at";
  EXPECT_EQ(shelvesMode, 1);
  EXPECT_EQ(shownOnShelves, cardsOwned + 1) << "every card the player owns, and the panel";
  EXPECT_GT(colouredBefore, 20) << "the card chosen is not in colour";
  EXPECT_EQ(colouredAfterClick, 0) << "the click left the card in colour";
  EXPECT_FALSE(greyedDrawnAtClose) << "the choice was thrown away";
  EXPECT_TRUE(greyedMarkReopened);
  EXPECT_EQ(colouredReopened, 0) << "opened again, the browser shows the card in colour";
  EXPECT_FALSE(greyedDrawnAtEnd);

  // Lost with the browser open: it closes with the fight.
  EXPECT_TRUE(openWhileEnemiesAct);
  EXPECT_FALSE(openAtLoss) << "the fight was lost with its browser open";
}

INSTANTIATE_TEST_SUITE_P(Shapes, FightDeck, ::testing::ValuesIn(kShapes),
                         ShapeName);

}  // namespace
