// A fight at the window shapes a player may have, from 4:3 to 21:9, checked
// by the pixels of the frames the game draws: four enemies stand clear of
// END TURN, of each other and of the window's edges, and the arrow keys,
// held long, never bring a card over a status panel, in the next turn
// either; the panels' names and the damage numbers read; while a card asks
// for a hero, every hero stands clear of the waiting card, and a pick whose
// target fell asks again or gives the card back. Then, at 16:9, the wheel
// with the deck browser open in a fight and the hover label of the last
// enemy to fall.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ANIMATION.h"
#include "CAMERA.h"
#include "DECKCOVER.h"
#include "GLOAMWICK.h"
#include "GRPSCREEN.h"
#include "OVERLAY.h"
#include "SCENE.h"
#include "TEXT.h"
#include "LookChecks.h"
#include "ScreenRun.h"

namespace {

using namespace screenrun;
using namespace lookchecks;

// The pointer to a pixel of a window of that height, y counted from the bottom.
void PointAt(ScriptedGame& game, int x, int y) {
  winapi::test::InjectMouseMotion(game.Window(), x, game.GetScreen()->GetHeight() - y);
}

RECT2 RectOf(const REGION& region) {
  return {float(region.x), float(region.y), float(region.x + region.width), float(region.y + region.height)};
}

// An overlay item's rectangle on screen: "endturn" or "deck".
REGION ItemOf(ScriptedGame& game, const std::string& name) {
  for (QUORL::ENTITY* entity : game.uiOverlay->GetEntities()) {
    if (entity->name != name) continue;
    const GRPVECTOR at = entity->GetNode()->GetPosition();
    const GRPVECTOR size = entity->GetNode()->GetScale();
    return {static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(size.x), static_cast<int>(size.y)};
  }
  return {};
}

// The pixels of the mask that differ from the reference frame.
int Redrawn(const std::vector<bool>& mask, const PIXELS& reference, const PIXELS& now) {
  int redrawn = 0;
  for (size_t i = 0; i < mask.size(); i++) redrawn += mask[i] && reference[i] != now[i];
  return redrawn;
}

// The panel pixels any card of the hand lies on.
int PanelPixelsUnderTheHand(const std::vector<bool>& panels, int width, const std::vector<CARDSEEN>& hand) {
  int covered = 0;
  for (const CARDSEEN& card : hand) covered += MaskedIn(panels, width, card.body);
  return covered;
}

void ShowPanels(ScriptedGame& game, bool heroes, bool enemies) {
  for (CREATURE* hero : game.heroes) hero->panel->visible = heroes;
  for (CREATURE* enemy : game.enemies) enemy->panel->visible = enemies;
}

void ShowHand(ScriptedGame& game, bool shown) {
  for (CARD* card : game.deck.hand) card->visual->visible = shown;
}

// An overlay text item's rectangle on screen, through the UI scene's camera.
RECT2 TextOnScreen(ScriptedGame& game, QUORL::ENTITY* text) {
  return OnScreen(game.uiScene.GetCameras().front(), text);
}

// Every name on the status panels, then a damage number over every
// creature, each read by the pixels it changes: at least 10 pixels tall and
// at 4.5:1 against what is drawn under it. A name is read against the table
// as it stands; a number with the figures hidden, so that it stands still
// (a number rises only over a figure shown) and nothing moves under it
// between the two frames. The figures stay hidden after.
class LEGIBILITY {
 public:
  std::vector<STEP> Steps(const std::string& shape) {
    std::vector<STEP> steps;
    for (size_t i = 0; i < kCreatures; i++) Append(steps, ReadItem(shape, i, true));
    steps.push_back(Do([](ScriptedGame& game) {
      for (CREATURE* each : game.enemies) each->figure->visible = each->floatingText->visible = false;
      for (CREATURE* each : game.heroes) each->figure->visible = each->floatingText->visible = false;
    }));
    for (size_t i = 0; i < kCreatures; i++) {
      steps.push_back(Do([i](ScriptedGame& game) { game.ShowFloatingText(Creature(game, i), "12"); }));
      Append(steps, ReadItem(shape, i, false));
    }
    return steps;
  }

  void Expect(FRAMESIZE frame) const {
    ASSERT_EQ(reads.size(), 2 * kCreatures);
    for (const READ& read : reads) {
      SCOPED_TRACE(read.box.Show());
      ExpectLegible(GlyphByDifference(read.what, read.with, read.without, read.box, frame));
    }
  }

 private:
  // Four enemies and four heroes, the enemies first.
  static constexpr size_t kCreatures = 8;
  static CREATURE* Creature(ScriptedGame& game, size_t i) {
    return i < game.enemies.size() ? game.enemies[i] : game.heroes.at(i - game.enemies.size());
  }
  static QUORL::ENTITY* Item(CREATURE* creature, bool name) {
    return name ? creature->panel->GetEntities().at(1) : creature->floatingText->GetEntities().at(0);
  }

  // The frame with the item, then, the item hidden, the next one without.
  std::vector<STEP> ReadItem(const std::string& shape, size_t i, bool name) {
    std::vector<STEP> steps;
    steps.push_back(Do([this, shape, i, name](ScriptedGame& game) {
      CREATURE* seen = Creature(game, i);
      QUORL::ENTITY* item = Item(seen, name);
      gameharness::SaveFrameIfAsked(shape + (name ? "-name-" : "-number-") + std::to_string(i));
      const int W = game.GetScreen()->GetWidth(), H = game.GetScreen()->GetHeight();
      reads.push_back({(name ? "the name of " : "a number over ") + seen->figure->name, PixelsOf({0, 0, W, H}), {},
                       TextOnScreen(game, item)});
      item->visible = false;
    }));
    steps.push_back(Do([this, i, name](ScriptedGame& game) {
      CREATURE* seen = Creature(game, i);
      const int W = game.GetScreen()->GetWidth(), H = game.GetScreen()->GetHeight();
      reads.back().without = PixelsOf({0, 0, W, H});
      Item(seen, name)->visible = true;
      if (!name) seen->floatingText->visible = false;
    }));
    return steps;
  }

  struct READ {
    std::string what;
    PIXELS with, without;
    RECT2 box;
  };
  std::vector<READ> reads;
};

// ================================================================ the shapes

class FightShapes : public ShapedScreenRun {};

// The largest encounter, four enemies (three ogres and a kobold, as the
// first bookcase deals them), against the whole party; at the end, the
// names and damage numbers read.
TEST_P(FightShapes, FourEnemiesStandClearAndHeldArrowsKeepTheHandOffThePanels) {
  const int W = GetParam().width, H = GetParam().height;
  const REGION all{0, 0, W, H};
  const RECT2 window{0, 0, float(W), float(H)};
  PIXELS reference;
  std::vector<bool> panels, enemyPanels;
  REGION endTurn{};
  std::vector<RECT2> figures;
  struct HELD {
    std::string when;
    int redrawn;
    std::vector<CARDSEEN> hand;
  };
  std::vector<HELD> held;
  auto look = [&](const char* when) {
    return Do([&, when](ScriptedGame& game) {
      gameharness::SaveFrameIfAsked(std::string(GetParam().name) + "-" + when);
      held.push_back({when, Redrawn(panels, reference, PixelsOf(all)), SeeHand(game)});
    });
  };
  auto hold = [&](WORD key, int frames) {
    std::vector<STEP> steps{Do([key](ScriptedGame& game) { winapi::test::InjectKey(game.Window(), key, true); })};
    Append(steps, Wait(frames));
    steps.push_back(Do([key](ScriptedGame& game) { winapi::test::InjectKey(game.Window(), key, false); }));
    Append(steps, Wait(3));
    return steps;
  };

  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([&](ScriptedGame& game) {
    game.explore.shelves[0][0].books = {"ogre_book", "ogre_book", "ogre_book", "kobold_book"};
    for (int32_t c : {CLASS_RANGER, CLASS_MAGE, CLASS_CLERIC}) game.unlockedClasses[c] = true;
    game.ChooseBook(1);
  }));
  Append(steps, Wait(3));
  // The pointer above everything; the panels drawn without the hand, then
  // without the enemies' panels, then without any.
  steps.push_back(Do([&](ScriptedGame& game) {
    PointAt(game, W / 2, H - 4);
    ShowHand(game, false);
  }));
  Append(steps, Wait(3));
  PIXELS noEnemyPanels;
  steps.push_back(Do([&](ScriptedGame& game) {
    reference = PixelsOf(all);
    ShowPanels(game, true, false);
  }));
  steps.push_back(nullptr);
  steps.push_back(Do([&](ScriptedGame& game) {
    noEnemyPanels = PixelsOf(all);
    ShowPanels(game, false, false);
  }));
  steps.push_back(nullptr);
  steps.push_back(Do([&](ScriptedGame& game) {
    panels = Changed(reference, PixelsOf(all));
    enemyPanels = Changed(reference, noEnemyPanels);
    ShowPanels(game, true, true);
    ShowHand(game, true);
    endTurn = ItemOf(game, "endturn");
    QUORL::CAMERA* camera = game.GetScene().GetCameras().front();
    for (CREATURE* enemy : game.enemies) {
      RECT2 figure;
      for (QUORL::ENTITY* part : enemy->figure->GetEntities()) {
        const RECT2 seen = OnScreen(camera, part);
        figure = {std::min(figure.left, seen.left), std::min(figure.bottom, seen.bottom),
                  std::max(figure.right, seen.right), std::max(figure.top, seen.top)};
      }
      figures.push_back(figure);
    }
  }));
  Append(steps, Wait(2));
  steps.push_back(look("rest"));
  // A card in play waits above the hand.
  steps.push_back(Do([](ScriptedGame& game) { game.deck.hand.front()->inPlay = 1; }));
  Append(steps, Wait(2));
  steps.push_back(look("in play"));
  steps.push_back(Do([](ScriptedGame& game) { game.deck.hand.front()->inPlay = 0; }));
  // Left held, then Right, long past where they stop.
  Append(steps, hold(kVirtualKeyLeft, 45));
  steps.push_back(look("left"));
  Append(steps, hold(kVirtualKeyRight, 75));
  steps.push_back(look("right"));
  // The enemies' turn, and the player's next hand: the slide stays.
  steps.push_back(Do([](ScriptedGame& game) { game.EndTurn(); }));
  steps.push_back([](ScriptedGame& game) { return game.activeSide == 0 && game.deck.hand.size() == 5; });
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked(std::string(GetParam().name) + "-next-turn");
    held.push_back({"next turn", -1, SeeHand(game)});
  }));
  LEGIBILITY legibility;
  Append(steps, legibility.Steps(GetParam().name));
  Play(steps, 900);

  // The enemies: each figure whole in the window and off END TURN; their
  // panels (names, bars, icons) off END TURN and the window's edge.
  ASSERT_EQ(figures.size(), 4u);
  ASSERT_GT(endTurn.width, 0);
  for (size_t a = 0; a < figures.size(); a++) {
    SCOPED_TRACE("enemy " + std::to_string(a + 1) + " at " + figures[a].Show());
    EXPECT_TRUE(figures[a].Inside(window, 0.0f)) << "cut by the window's edge";
    EXPECT_FALSE(figures[a].Overlaps(RectOf(endTurn))) << "under END TURN";
  }
  EXPECT_GT(std::count(enemyPanels.begin(), enemyPanels.end(), true), 2000) << "the enemies' panels not drawn";
  EXPECT_EQ(MaskedIn(enemyPanels, W, RectOf(endTurn)), 0) << "an enemy's panel on END TURN";
  EXPECT_EQ(MaskedIn(enemyPanels, W, {float(W - 1), 0, float(W - 1), float(H - 1)}), 0) << "cut by the right edge";

  // The hand: at rest, with a card in play, after each held key and in the
  // next turn, every card in the window and off every panel; the panels
  // drawn as without a hand.
  ASSERT_EQ(held.size(), 5u);
  for (const HELD& seen : held) {
    SCOPED_TRACE(seen.when);
    ASSERT_EQ(seen.hand.size(), 5u);
    for (const CARDSEEN& card : seen.hand) EXPECT_TRUE(card.body.Inside(window)) << card.body.Show();
    EXPECT_EQ(PanelPixelsUnderTheHand(panels, W, seen.hand), 0) << "a card over a status panel";
    if (seen.redrawn >= 0) {
      EXPECT_EQ(seen.redrawn, 0) << "panel pixels drawn over";
    }
  }

  // The panels' names and the damage numbers read.
  legibility.Expect({W, H});
}

INSTANTIATE_TEST_SUITE_P(Shapes, FightShapes, ::testing::ValuesIn(kShapes),
                         ShapeName);

// ================================================================ picks

// The party of one to four heroes, always with the ranger, whose cards ask
// for a hero (the potion) or an enemy (the arrow).
void UnlockParty(ScriptedGame& game, int heroes) {
  game.unlockedClasses.clear();
  game.unlockedClasses[CLASS_RANGER] = true;
  const int32_t others[] = {CLASS_WARRIOR, CLASS_MAGE, CLASS_CLERIC};
  for (int i = 0; i + 1 < heroes; i++) game.unlockedClasses[others[i]] = true;
}

// Where a creature's whole figure lands on screen through the stage camera.
RECT2 FigureOnScreen(ScriptedGame& game, const CREATURE* creature) {
  QUORL::CAMERA* camera = game.GetScene().GetCameras().front();
  RECT2 figure;
  for (QUORL::ENTITY* part : creature->figure->GetEntities()) {
    const RECT2 seen = OnScreen(camera, part);
    figure = {std::min(figure.left, seen.left), std::min(figure.bottom, seen.bottom),
              std::max(figure.right, seen.right), std::max(figure.top, seen.top)};
  }
  return figure;
}

// The middle of a creature's figure on screen.
std::pair<int, int> MiddleOf(ScriptedGame& game, const CREATURE* creature) {
  const RECT2 figure = FigureOnScreen(game, creature);
  return {int((figure.left + figure.right) / 2), int((figure.bottom + figure.top) / 2)};
}

// Puts a card of the id into the hand in place of the first one, pays
// nothing for it (every hero's power is ample) and plays it.
CARD* PlayCard(ScriptedGame& game, const std::string& id) {
  game.DiscardCard(game.deck.hand.front());
  game.deck.drawPile.push_back(game.CreateCardInstance(game.deck.allCards, id));
  game.DrawCard();
  CARD* card = game.deck.hand.back();
  for (CREATURE* hero : game.heroes) hero->stats["power"] = 9;
  game.OnCardExecute(card);
  return card;
}

// The next fight of the first bookcase, with its books and party: the cards
// of the last one leave the hand first, as a turn's end takes them.
void NextFight(ScriptedGame& game, const std::vector<std::string>& books, int heroes) {
  game.DiscardHand();
  game.explore.shelves[0][0].books = books;
  UnlockParty(game, heroes);
  game.ChooseBook(1);
}

// A click of the left button at a pixel of a window of the run's shape, y
// counted from the bottom: the pointer moves there, presses, lets go.
std::vector<STEP> ClickAt(std::function<std::pair<int, int>(ScriptedGame&)> where) {
  auto at = std::make_shared<std::pair<int, int>>();
  auto button = [at](ScriptedGame& game, bool down) {
    winapi::test::InjectMouseButton(game.Window(), 1, down, at->first, game.GetScreen()->GetHeight() - at->second);
  };
  return {Do([where, at](ScriptedGame& game) {
            *at = where(game);
            PointAt(game, at->first, at->second);
          }),
          nullptr, Do([button](ScriptedGame& game) { button(game, true); }), nullptr,
          Do([button](ScriptedGame& game) { button(game, false); }), nullptr};
}

std::string LabelText(ScriptedGame& game) {
  auto* mesh = dynamic_cast<QUORL::TEXT*>(game.uiOverlay->GetEntities()[0]->GetMesh());
  return mesh && game.uiOverlay->GetEntities()[0]->visible ? mesh->GetText() : std::string();
}

// The targeting strip's in-range colour, as drawn.
int StripPixels(const PIXELS& frame) {
  return static_cast<int>(std::count_if(frame.begin(), frame.end(), [](const std::array<uint8_t, 3>& pixel) {
    return std::abs(pixel[0] - 231) <= 12 && std::abs(pixel[1] - 223) <= 12 && std::abs(pixel[2] - 110) <= 12;
  }));
}

// "Poción de brío" played with one to four heroes: while it waits for its
// hero, the label asks for one, the card waits in the view's middle above
// the hand, every hero's figure stands clear of it (by their bounds on
// screen, and by the pixels: hiding the card changes none of theirs), and
// a click on the hero farthest from the hand takes that hero. Then an
// arrow aimed at an ogre that falls before the click: the strip goes, the
// label asks for another enemy, a click where the ogre stood takes nobody;
// the last enemy falls too and the card comes back to the hand with its
// cost; END TURN then ends the fight.
TEST_P(FightShapes, AHerosPickShowsEveryHeroAndAPickWhoseTargetFellAsksAgainOrComesBack) {
  const int W = GetParam().width, H = GetParam().height;
  const REGION all{0, 0, W, H};
  const std::string shape = GetParam().name;
  struct HEROPICK {
    int heroes = 0;
    std::string label;
    RECT2 card;
    std::vector<RECT2> figures;
    std::vector<int> changedUnderFigures;
    CREATURE* clicked = nullptr;
    std::vector<CREATURE*> taken;
  };
  std::vector<HEROPICK> picks;
  PIXELS withCard;
  std::vector<STEP> steps = Wait(3);
  for (int heroes = 1; heroes <= 4; heroes++) {
    steps.push_back(Do([&, heroes](ScriptedGame& game) {
      NextFight(game, {"ogre_book", "ogre_book", "ogre_book", "kobold_book"}, heroes);
      PointAt(game, W / 2, H - 4);
    }));
    Append(steps, Wait(3));
    steps.push_back(Do([&, heroes](ScriptedGame& game) {
      picks.emplace_back();
      picks.back().heroes = heroes;
      ASSERT_EQ(game.heroes.size(), size_t(heroes));
      ASSERT_EQ(PlayCard(game, "ranger_potion"), game.playedCard);
    }));
    steps.push_back([](ScriptedGame& game) { return game.pickWaiting == 1; });
    Append(steps, Wait(2));
    steps.push_back(Do([&](ScriptedGame& game) {
      gameharness::SaveFrameIfAsked("hero-pick-" + shape + "-" + std::to_string(picks.back().heroes));
      HEROPICK& pick = picks.back();
      pick.label = LabelText(game);
      pick.card = OnScreen(game.cardScene.GetCameras().front(), game.playedCard->visual->GetEntities().front());
      for (const CREATURE* hero : game.heroes) pick.figures.push_back(FigureOnScreen(game, hero));
      withCard = PixelsOf(all);
      game.playedCard->visual->visible = false;
    }));
    steps.push_back(Do([&](ScriptedGame& game) {
      const std::vector<bool> changed = Changed(withCard, PixelsOf(all));
      for (const RECT2& figure : picks.back().figures)
        picks.back().changedUnderFigures.push_back(MaskedIn(changed, W, figure));
      game.playedCard->visual->visible = true;
      picks.back().clicked = game.heroes.back();
    }));
    Append(steps, ClickAt([](ScriptedGame& game) { return MiddleOf(game, game.heroes.back()); }));
    steps.push_back([&](ScriptedGame& game) {
      if (game.pickWaiting != 0) return false;
      picks.back().taken = game.executions.empty() ? std::vector<CREATURE*>() : game.executions.front().targets;
      return true;
    });
  }

  // The arrow: two heroes, an ogre and a kobold.
  CARD* arrow = nullptr;
  CREATURE* ranger = nullptr;
  PIXELS noLabel;
  std::string aimedLabel, fallenLabel;
  int aimedStrip = 0, fallenStrip = -1, wantedAfterFall = 0;
  bool stripShownAimed = false, stripShownFallen = true, waitsAfterClick = false;
  std::vector<CREATURE*> takenAfterClick;
  REGION labelBand{0, H * 93 / 100, W, H * 7 / 100};
  PIXELS labelFallen;
  steps.push_back(Do([&](ScriptedGame& game) {
    NextFight(game, {"ogre_book", "kobold_book"}, 2);
    PointAt(game, W / 2, H - 4);
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    noLabel = PixelsOf(labelBand);
    arrow = PlayCard(game, "ranger_arrow");
    ranger = game.GetCreaturesByClass(CLASS_RANGER, SIDE_PARTY).front();
  }));
  steps.push_back([](ScriptedGame& game) { return game.pickWaiting == 1; });
  std::pair<int, int> ogreAt;
  steps.push_back(Do([&](ScriptedGame& game) {
    ogreAt = MiddleOf(game, game.enemies.front());
    PointAt(game, ogreAt.first, ogreAt.second);
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("arrow-aimed-" + shape);
    aimedLabel = LabelText(game);
    stripShownAimed = game.targetingStrip->visible;
    aimedStrip = StripPixels(PixelsOf(all));
    // The ogre falls where the pointer rests.
    CREATURE* ogre = game.enemies.front();
    game.Strike(ogre, 1000, "", EFFECT(), nullptr);
    for (int32_t clip : {8, 9, 10}) ogre->figure->GetPlayer().SetState(clip, QUORL::ANIMATION::STATE_FINISHED);
  }));
  steps.push_back([](ScriptedGame& game) { return game.enemies.size() == 1; });
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("arrow-target-fell-" + shape);
    fallenLabel = LabelText(game);
    stripShownFallen = game.targetingStrip->visible;
    fallenStrip = StripPixels(PixelsOf(all));
    labelFallen = PixelsOf(labelBand);
    wantedAfterFall = game.executions.empty() ? -1 : game.executions.front().wanted;
  }));
  // A click where the ogre stood takes nobody.
  Append(steps, ClickAt([&](ScriptedGame&) { return ogreAt; }));
  steps.push_back(Do([&](ScriptedGame& game) {
    waitsAfterClick = game.pickWaiting == 1;
    takenAfterClick = game.executions.empty() ? std::vector<CREATURE*>{nullptr} : game.executions.front().targets;
    StrikeDownEnemies(game);
  }));
  steps.push_back([](ScriptedGame& game) { return game.enemies.empty(); });
  Append(steps, Wait(2));
  bool cardBack = false, arrowInHand = false, inDiscard = true, floatingShown = false;
  float power = 0;
  std::string floatingText;
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("arrow-given-back-" + shape);
    cardBack = std::count(game.deck.hand.begin(), game.deck.hand.end(), arrow) == 1 && arrow->inPlay == 0 &&
               game.playedCard == nullptr && game.executions.empty() && game.pickWaiting == 0 &&
               !game.targetingStrip->visible;
    // Laid out in its place in the hand again, and drawn there.
    const std::vector<CARDSEEN> hand = SeeHand(game);
    const auto seen = std::find_if(hand.begin(), hand.end(), [](const CARDSEEN& card) { return card.id == "ranger_arrow"; });
    arrowInHand = arrow->visual->visible && arrow->visual->GetRootNode()->GetPosition().z == 0.0f &&
                  seen != hand.end() && seen->body.Inside({0, 0, float(W), float(H)}) && seen->body.top < H / 2.0f;
    inDiscard = std::count(game.deck.discardPile.begin(), game.deck.discardPile.end(), arrow) != 0;
    power = ranger->stats["power"];
    floatingShown = ranger->floatingText->visible;
    auto* mesh = dynamic_cast<QUORL::TEXT*>(ranger->floatingText->GetEntities().front()->GetMesh());
    floatingText = mesh ? mesh->GetText() : "";
  }));
  Append(steps, ClickAt([](ScriptedGame& game) {
    const REGION button = ItemOf(game, "endturn");
    return std::make_pair(button.x + button.width / 2, button.y + button.height / 2);
  }));
  steps.push_back([](ScriptedGame& game) { return game.phase == GLOAMWICK::PHASE::REWARD_SCREEN; });
  Play(steps, 1500);

  ASSERT_EQ(picks.size(), 4u);
  for (const HEROPICK& pick : picks) {
    SCOPED_TRACE(std::to_string(pick.heroes) + " heroes, the waiting card at " + pick.card.Show());
    EXPECT_EQ(pick.label, "Elige un h\xC3\xA9roe");
    EXPECT_TRUE(pick.card.Inside({0, 0, float(W), float(H)}));
    ASSERT_EQ(pick.figures.size(), size_t(pick.heroes));
    ASSERT_EQ(pick.changedUnderFigures.size(), size_t(pick.heroes));
    for (size_t h = 0; h < pick.figures.size(); h++) {
      SCOPED_TRACE("hero " + std::to_string(h + 1) + " at " + pick.figures[h].Show());
      EXPECT_FALSE(pick.figures[h].Overlaps(pick.card)) << "under the waiting card";
      EXPECT_EQ(pick.changedUnderFigures[h], 0) << "figure pixels the card drew over";
    }
    EXPECT_EQ(pick.taken, std::vector<CREATURE*>{pick.clicked}) << "the click on the figure took that hero";
  }

  EXPECT_NE(aimedLabel.find("Ogro"), std::string::npos) << aimedLabel;
  EXPECT_TRUE(stripShownAimed);
  EXPECT_GT(aimedStrip, 20) << "the strip drawn to the ogre";
  EXPECT_EQ(fallenLabel, "Elige un enemigo");
  EXPECT_NE(labelFallen, noLabel) << "the label's word not drawn";
  EXPECT_FALSE(stripShownFallen);
  EXPECT_EQ(fallenStrip, 0) << "the strip still drawn to the empty spot";
  EXPECT_EQ(wantedAfterFall, 1) << "the kobold is still to be had";
  EXPECT_TRUE(waitsAfterClick);
  EXPECT_TRUE(takenAfterClick.empty());
  EXPECT_TRUE(cardBack) << "the arrow back in the hand, its records gone";
  EXPECT_TRUE(arrowInHand) << "the arrow drawn in its place in the hand";
  EXPECT_FALSE(inDiscard);
  EXPECT_FLOAT_EQ(power, 9.0f) << "the arrow's cost given back";
  EXPECT_TRUE(floatingShown);
  EXPECT_EQ(floatingText, "Sin objetivo");
}

// ================================================================ the wheel and the hover label

// The first card the browser shows, by its place: the highest row's first.
float FirstCardHeight(ScriptedGame& game) {
  float top = -1e9f;
  for (QUORL::OBJECT* object : game.deckScene.GetObjects())
    if (object->name.find("Overlay") == std::string::npos) top = std::max(top, object->GetRootNode()->GetPosition().y);
  return top;
}

// The deck browser opened in a fight with two rows of cards: kept as one
// picture, it shows what it shows drawn whole; the wheel scrolls the cards
// (not past the first row) and leaves the table's camera where it stands,
// also once the browser closes. Then the pointer rests on the
// only enemy's spot as it falls: its hover label goes with it.
TEST_F(ScreenRun, TheBrowsersWheelLeavesTheTableAndAFallenEnemysLabelGoes) {
  GRPVECTOR eyeBefore, eyeOpen, eyeClosed;
  float firstRow = 0, afterForward = 0, afterBack = 0;
  int forwardShift = -1, backShift = 0;
  PIXELS column;
  const REGION labelBand{0, kHeight * 93 / 100, kWidth, kHeight * 7 / 100};
  PIXELS labelBefore, labelHovered, labelAfter;
  // The browser's columns as kept and as drawn whole.
  const REGION kColumns{kWidth / 10, 0, kWidth * 3 / 4, kHeight};
  PIXELS columnsKept, columnsWhole;
  bool labelShown = false, labelHidden = false;
  auto stageEye = [](ScriptedGame& game) { return game.GetScene().GetCameras().front()->GetEye(); };
  auto deckButton = [](ScriptedGame& game) {
    const REGION deck = ItemOf(game, "deck");
    return SPOT{deck.x + deck.width / 2, deck.y + deck.height / 2};
  };

  std::vector<STEP> steps = Wait(3);
  steps.push_back(Do([](ScriptedGame& game) {
    game.explore.shelves[0][0].books = {"kobold_book"};
    game.ChooseBook(1);
    // Two rows in the browser: eight more cards in the draw pile.
    for (int i = 0; i < 8; i++) game.deck.drawPile.push_back(game.CreateCardInstance(game.deck.allCards, "warrior_sword"));
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    eyeBefore = stageEye(game);
    labelBefore = PixelsOf(labelBand);
  }));
  Append(steps, Click(deckButton));
  steps.push_back([](ScriptedGame& game) { return game.deckScene.visible; });
  Append(steps, Wait(2));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("fight-deck");
    firstRow = FirstCardHeight(game);
    column = PixelsOf(kFirstColumn);
    columnsKept = PixelsOf(kColumns);
    // The next frame draws the browser whole again.
    DECKCOVER::Forget();
  }));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("fight-deck-whole");
    columnsWhole = PixelsOf(kColumns);
    winapi::test::InjectWheel(game.Window(), 1);  // forward, at the top already
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    afterForward = FirstCardHeight(game);
    forwardShift = BestShift(column, PixelsOf(kFirstColumn), 150);
    winapi::test::InjectWheel(game.Window(), -1);  // back: the rows move up
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("fight-deck-scrolled");
    afterBack = FirstCardHeight(game);
    backShift = BestShift(column, PixelsOf(kFirstColumn), 150);
    eyeOpen = stageEye(game);
    winapi::test::InjectWheel(game.Window(), -3);  // left for the close
  }));
  Append(steps, Wait(2));
  Append(steps, Click(deckButton));
  steps.push_back([](ScriptedGame& game) { return !game.deckScene.visible; });
  Append(steps, Wait(3));
  // The enemy under the pointer, then struck down where it stands.
  steps.push_back(Do([&](ScriptedGame& game) {
    eyeClosed = stageEye(game);
    QUORL::CAMERA* camera = game.GetScene().GetCameras().front();
    const GRPVECTOR at = game.enemies.front()->figure->GetRootNode()->GetWorldPosition();
    GRPVECTOR screen;
    ASSERT_TRUE(camera->WorldToScreen(at.x, at.y, at.z, 1.0f, screen));
    MoveTo(game, {static_cast<int>(screen.x), static_cast<int>(screen.y)});
  }));
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("enemy-hovered");
    labelShown = game.uiOverlay->GetEntities()[0]->visible;
    labelHovered = PixelsOf(labelBand);
    StrikeDownEnemies(game);
  }));
  steps.push_back([](ScriptedGame& game) { return game.enemies.empty(); });
  Append(steps, Wait(3));
  steps.push_back(Do([&](ScriptedGame& game) {
    gameharness::SaveFrameIfAsked("enemy-fallen");
    labelHidden = !game.uiOverlay->GetEntities()[0]->visible;
    labelAfter = PixelsOf(labelBand);
  }));
  Play(steps);

  // Kept, the browser shows what it shows drawn whole; only the table seen
  // through its panel (a fifth of it) may have moved on.
  ASSERT_EQ(columnsKept.size(), columnsWhole.size());
  int same = 0, apart = 0;
  for (size_t i = 0; i < columnsKept.size(); i++) {
    same += columnsKept[i] == columnsWhole[i];
    for (int c = 0; c < 3; c++) apart = std::max(apart, std::abs(columnsKept[i][c] - columnsWhole[i][c]));
  }
  EXPECT_LE(apart, 60) << "the kept browser differs from the browser drawn whole";
  EXPECT_GT(same, static_cast<int>(columnsKept.size()) * 9 / 10);

  EXPECT_EQ(afterForward, firstRow) << "the first row left the top: an empty band above it";
  EXPECT_EQ(forwardShift, 0);
  EXPECT_NEAR(afterBack - firstRow, GLOAMWICK::DeckCellWidthShare * kWidth * 1.2f / 3.0f, 0.01f) << "a notch back moves a third of a row";
  EXPECT_NEAR(backShift, kNotchShift, 3);
  for (const GRPVECTOR& eye : {eyeOpen, eyeClosed}) {
    EXPECT_FLOAT_EQ(eye.x, eyeBefore.x);
    EXPECT_FLOAT_EQ(eye.y, eyeBefore.y);
    EXPECT_FLOAT_EQ(eye.z, eyeBefore.z);
  }

  EXPECT_TRUE(labelShown);
  EXPECT_NE(labelHovered, labelBefore) << "the label was not drawn";
  EXPECT_TRUE(labelHidden);
  EXPECT_EQ(labelAfter, labelBefore) << "the fallen enemy's label is still drawn";
}

}  // namespace
