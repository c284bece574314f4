// The shelves and the deck browser as the player uses them: the exploration
// frame run once per frame on the shelves built from the generated
// resources, the mouse moved, pressed and turned through the Win32 layer,
// and the pixels to point at found by picking with the game's own cameras.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "GameHarness.h"
#include "NODE.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "RANDOM.h"
#include "SCENE.h"
#include "SHADER.h"
#include "TEXT.h"
#include "platform/winapi/winapi_test.h"

namespace {

using gameharness::GameHarness;
using gameharness::ScriptedGame;

// The grid scans and the flip of y both count in these numbers, so they have to agree with the
// size of the window the harness opens.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// ================================================================ content

// What the load task makes before the shelves are explored (the cards
// aside), with the warrior unlocked as a new game starts.
void LoadShelves(ScriptedGame& game) {
  // A fixed seed makes whatever the load draws at random the same on every run.
  RandomSetSeed(20261215);
  game.CreateMaterials();
  game.LoadLibrary("resources/library.json");
  game.SetClassStats();
  game.BuildCardScene();
  game.BuildShelvesScene();
  game.PopulateShelvesStage();
  game.deckScene.visible = false;  // the browser starts closed
  game.unlockedClasses[CLASS_WARRIOR] = true;
}

// What the game's teardown lets go of: the shelves' creature records, and
// the exploration overlay, which the UI scene owns and the exploration UI
// scene only lists.
void FreeShelfCreatures(ScriptedGame& game) {
  // The harness frees each record once, however many lists hold it.
  game.extraCreatures.insert(game.extraCreatures.end(), game.shelfCreatures.begin(), game.shelfCreatures.end());
  // From here on the records are reached through extraCreatures, where they were just added.
  game.shelfCreatures.clear();
  game.explore.exploreUIScene.GetObjects().clear();
}

// ================================================================ input and geometry

struct PIXEL {
  // The default of -1 means no pixel was found. The scans below start at 4 or 8, so a found pixel
  // has a positive x, and Found need only test that.
  int x = -1;
  int y = -1;  // up from the bottom, as the cursor reads it
  bool Found() const { return x >= 0; }
};

// The window layer counts y down from the top while PIXEL counts up from the bottom: y = 100 is
// injected as 720 - 100 = 620.
void MoveTo(ScriptedGame& game, PIXEL at) { winapi::test::InjectMouseMotion(game.Window(), at.x, kHeight - at.y); }
// The button stays down until Lift, so every press in these tests is paired with a Lift once the
// game has had time to read it.
void Press(ScriptedGame& game, PIXEL at) {
  winapi::test::InjectMouseButton(game.Window(), 1, true, at.x, kHeight - at.y);
}
void Lift(ScriptedGame& game, PIXEL at) {
  winapi::test::InjectMouseButton(game.Window(), 1, false, at.x, kHeight - at.y);
}

// Null when the scene has no camera. Both pixel searches test for that in their outer loop and
// then find nothing.
QUORL::CAMERA* FirstCamera(QUORL::SCENE& scene) {
  return scene.GetCameras().empty() ? nullptr : scene.GetCameras().front();
}

// A pixel whose shelves ray meets the shelf of that number before any
// other shelf: the middle one of those found on a 16-pixel grid.
PIXEL PixelOfShelf(ScriptedGame& game, int32_t shelf) {
  QUORL::CAMERA* camera = FirstCamera(game.shelvesScene);
  std::vector<PIXEL> found;
  std::vector<QUORL::SCENE::HIT> hits;
  for (int y = 8; camera && y < kHeight; y += 16) {
    for (int x = 8; x < kWidth; x += 16) {
      // Emptied for every ray, so hits of the previous pixel cannot be taken for this one's.
      hits.clear();
      game.shelvesScene.Pick(camera->ScreenToWorldRay(x, y), hits, 255);
      // Entities with tag 0 are no shelf, so a book or other thing standing in front is passed
      // over and the first tagged entity decides.
      const auto first = std::find_if(hits.begin(), hits.end(),
                                      [](const QUORL::SCENE::HIT& hit) { return hit.entity && hit.entity->tag != 0; });
      if (first != hits.end() && first->entity->tag == shelf) found.push_back({x, y});
    }
  }
  // The middle entry of the list, in scan order, is likely to lie away from the shelf's first and
  // last rows. Unlike an average of all the pixels, it is one whose ray is known to have met the
  // shelf.
  return found.empty() ? PIXEL{} : found[found.size() / 2];
}

// A pixel whose deck-scene ray hits the object first.
PIXEL PixelShowing(QUORL::SCENE& scene, const QUORL::OBJECT* object) {
  QUORL::CAMERA* camera = FirstCamera(scene);
  std::vector<QUORL::SCENE::HIT> hits;
  for (int y = 4; camera && y < kHeight; y += 8) {
    for (int x = 4; x < kWidth; x += 8) {
      hits.clear();
      // Stricter than the shelf search: the object must be the very first hit, since anything in
      // front would take the press. The count is tested before front(), which needs a non-empty
      // list. The scan runs upwards from the bottom left and stops at the first match.
      if (scene.Pick(camera->ScreenToWorldRay(x, y), hits, 15) > 0 && hits.front().object == object) return {x, y};
    }
  }
  return {};
}

// The middle of an overlay item's rectangle.
PIXEL PixelOfItem(const QUORL::OVERLAY::ITEM* item) {
  // An item's position is its corner and its scale is its size in pixels, so a position of 100 and
  // a scale of 60 give 130.
  const GRPVECTOR& position = item->GetNode()->GetPosition();
  const GRPVECTOR& scale = item->GetNode()->GetScale();
  return {static_cast<int>(position.x + scale.x / 2), static_cast<int>(position.y + scale.y / 2)};
}

// Returns a marker text when the label or its text mesh is missing, so that a failed lookup cannot
// pass for an empty caption.
std::string Caption(ScriptedGame& game) {
  QUORL::OVERLAY::ITEM* label = game.explore.exploreItems["mouseover"];
  auto* text = label ? dynamic_cast<QUORL::TEXT*>(label->GetMesh()) : nullptr;
  return text ? text->GetText() : std::string("<no label>");
}

// Matches on the entity's tag, which numbers the shelves from 1, while game.explore.shelves is
// indexed from 0: tag 3 belongs to shelves[2].
QUORL::ENTITY* ShelfEntity(ScriptedGame& game, int32_t shelf) {
  QUORL::OBJECT* shelves = game.shelvesScene.FindObject("shelves");
  if (!shelves) return nullptr;
  for (QUORL::ENTITY* entity : shelves->GetEntities()) {
    if (entity && entity->tag == shelf) return entity;
  }
  return nullptr;
}

int OutlinedEntities(ScriptedGame& game) {
  QUORL::OBJECT* shelves = game.shelvesScene.FindObject("shelves");
  int outlined = 0;
  // A missing shelves object gives an empty list and so a count of 0. Null entities add nothing.
  for (QUORL::ENTITY* entity : shelves ? shelves->GetEntities() : std::vector<QUORL::ENTITY*>()) {
    outlined += entity && entity->outlineOn;
  }
  return outlined;
}

// ================================================================ the shelves stage

TEST_F(GameHarness, ShelvesStageStandsItsBooksHeroesAndCaptionsOnTheModel) {
  // The game is reachable only inside the callbacks, so what the frame function finds is copied
  // into these locals and checked after Run. One frame is enough, because everything examined is
  // built by the load.
  int shelfFigures[3] = {};
  int expectedFigures[3] = {};
  bool stacked = true;
  std::vector<std::string> captions;
  std::vector<int32_t> tags;
  bool heroes = true, rewards = true, lichTurned = false;
  Run(
      [&](ScriptedGame& game, int frame) {
        LoadShelves(game);
        for (int s = 0; s < 3; ++s) {
          for (const ENCOUNTER& encounter : game.explore.shelves[s]) {
            // Every book an encounter lists must have a figure on the shelf. Both numbers are
            // summed per shelf, so a failure names the shelf that is short.
            expectedFigures[s] += static_cast<int>(encounter.books.size());
            shelfFigures[s] += static_cast<int>(encounter.shelfFigures.size());
            for (size_t k = 0; k < encounter.shelfFigures.size(); ++k) {
              // The figure's root hangs on a parent node that carries the height and scale of its
              // place in the pile: book 0 at y = 0, book 1 at 0.2, book 2 at 0.4.
              QUORL::NODE* stack = encounter.shelfFigures[k]->figure->GetRootNode()->GetParent();
              stacked = stacked && stack && stack->GetPosition().y == 0.2f * static_cast<float>(k) &&
                        stack->GetScale().x == 0.8f;
            }
          }
        }
        for (int32_t shelf = 1; shelf <= 3; ++shelf) {
          // A missing shelf is recorded as an empty caption and tag 0, which fails the comparison
          // after Run instead of crashing here.
          QUORL::ENTITY* entity = ShelfEntity(game, shelf);
          captions.push_back(entity ? entity->name : "");
          tags.push_back(entity ? entity->tag : 0);
        }
        for (int c = 0; c < 4; ++c)
          heroes = heroes && game.explore.heroFigures[c] && game.explore.heroFigures[c]->figure;
        // Indexed by class, like heroFigures. Slot 1, the warrior, must be empty, as no shelf
        // offers that class; the three rewardClass checks below tie shelves one to three to
        // classes 0, 2 and 3.
        rewards = !game.explore.rewardFigures[1] && game.explore.rewardFigures[0] && game.explore.rewardFigures[2] &&
                  game.explore.rewardFigures[3];
        EXPECT_EQ(game.explore.shelves[0][0].rewardClass, 0);
        EXPECT_EQ(game.explore.shelves[1][0].rewardClass, 2);
        EXPECT_EQ(game.explore.shelves[2][0].rewardClass, 3);
        for (CREATURE* creature : game.shelfCreatures) {
          const GRPVECTOR& turn = creature->figure->GetRootNode()->GetRotation();
          // One creature with this turn is enough, so the result is gathered with "or" over the
          // whole list.
          lichTurned = lichTurned || (turn.x == 90.0f && turn.y == 0.0f && turn.z == 90.0f);
        }
        (void)frame;
        return false;
      },
      [](ScriptedGame& game) { game.onTeardown = FreeShelfCreatures; });

  for (int s = 0; s < 3; ++s) EXPECT_EQ(shelfFigures[s], expectedFigures[s]) << "shelf " << s + 1;
  EXPECT_TRUE(stacked) << "books stacked 0.2 apart at scale 0.8";
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Estante de los Valientes", "Estante de los Heroes", "Estante de la Muerte"}));
  EXPECT_EQ(tags, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(heroes);
  EXPECT_TRUE(rewards) << "rewards for the ranger, the mage and the cleric only";
  EXPECT_TRUE(lichTurned);
}

// ================================================================ exploring

TEST_F(GameHarness, HoveringTheDeathShelfOutlinesItAndAPressFightsItsFirstOpenBook) {
  // Frame plan: load on 1, find the shelf and point at it on 2, read the outline and caption and
  // press on 5, then wait for the phase to change to combat.
  PIXEL shelf;
  bool outlined = false;
  int outlinedCount = 0;
  std::string caption;
  std::optional<GLOAMWICK::PHASE> phaseBeforePress;
  // Both are addresses of encounters inside the game and are only compared after Run, not
  // followed.
  ENCOUNTER* chosen = nullptr;
  ENCOUNTER* expected = nullptr;
  int pressFrame = 0, chosenFrame = 0;
  Run(
      [&](ScriptedGame& game, int frame) {
        if (frame == 1) {
          LoadShelves(game);
          game.explore.shelves[2][0].done = 1;  // its first book already won
          // With the first encounter of the third shelf won, the press must pass over it and
          // choose the second.
          expected = &game.explore.shelves[2][1];
          game.SetupExplore();
          return true;
        }
        // The exploration frame runs only during exploration; once the press has started the fight
        // it must not be called again.
        if (game.phase == GLOAMWICK::PHASE::EXPLORATION) game.ExplorePhase();
        if (frame == 2) {
          shelf = PixelOfShelf(game, 3);
          if (!shelf.Found()) return false;
          MoveTo(game, shelf);
        }
        // Three frames after the move, ExplorePhase has seen the pointer on the shelf and set the
        // outline and caption.
        if (frame == 5) {
          QUORL::ENTITY* entity = ShelfEntity(game, 3);
          outlined = entity && entity->outlineOn && entity->outlineColor.r == 1.0f && entity->outlineColor.g == 0.0f &&
                     entity->outlineColor.a == 1.0f && entity->outlineWidth == 2.0f;
          outlinedCount = OutlinedEntities(game);
          caption = Caption(game);
          gameharness::SaveFrameIfAsked("explore_hover");
          phaseBeforePress = game.phase;
          Press(game, shelf);
          pressFrame = frame;
        }
        // pressFrame is 0 until the press is made, so a fight that began before it would not be
        // accepted as the answer.
        if (pressFrame && game.phase == GLOAMWICK::PHASE::COMBAT) {
          chosen = game.currentEncounter;
          chosenFrame = frame;
          Lift(game, shelf);
          return false;
        }
        // Gives up after frame 12, so a press that starts no fight ends in a failed check rather
        // than an endless run.
        return frame < 12;
      },
      [](ScriptedGame& game) { game.onTeardown = FreeShelfCreatures; });

  ASSERT_TRUE(shelf.Found()) << "no pixel shows the third shelf";
  EXPECT_TRUE(outlined) << "red outline of width 2";
  EXPECT_EQ(outlinedCount, 1);
  EXPECT_EQ(caption, "Estante de la Muerte");
  EXPECT_EQ(phaseBeforePress, GLOAMWICK::PHASE::EXPLORATION);
  EXPECT_EQ(chosen, expected);
  // The press is injected after ExplorePhase has run on frame 5, so frame 6 is the earliest that
  // can read it; the limit leaves one frame to spare.
  EXPECT_LE(chosenFrame - pressFrame, 2) << "the fight starts on the frame the press is read";
}

// A shelf with no open encounter left leads to the final encounter. The same set-up checks what
// SetupExplore shows: won books vanish, a hero stands only if the class is unlocked, and a reward
// waits only while it is locked.
TEST_F(GameHarness, AnEmptiedShelfStartsTheFinalFightAndWonBooksAreHidden) {
  PIXEL shelf;
  ENCOUNTER* chosen = nullptr;
  ENCOUNTER* expected = nullptr;
  bool wonHidden = true, openShown = true;
  bool heroShown[4] = {};
  bool rewardShown[4] = {};
  Run(
      [&](ScriptedGame& game, int frame) {
        if (frame == 1) {
          LoadShelves(game);
          game.unlockedClasses[CLASS_MAGE] = true;
          // Every encounter of the third shelf counts as won, and below one of the first shelf
          // does too, so the hiding is also tested on a shelf that still has open books.
          for (ENCOUNTER& encounter : game.explore.shelves[2]) encounter.done = 1;
          game.explore.shelves[0][3].done = 1;
          expected = &game.finalEncounter;
          game.SetupExplore();
          for (int s = 0; s < 3; ++s) {
            for (const ENCOUNTER& encounter : game.explore.shelves[s]) {
              for (const CREATURE* book : encounter.shelfFigures) {
                // Both flags are narrowed over all books, so a single figure wrongly shown or
                // hidden turns its flag false.
                if (encounter.done) wonHidden = wonHidden && !book->figure->visible;
                if (!encounter.done) openShown = openShown && book->figure->visible;
              }
            }
          }
          for (int c = 0; c < 4; ++c) {
            heroShown[c] = game.explore.heroFigures[c]->figure->visible;
            // The warrior has no reward figure; the null test makes that slot read as not shown.
            rewardShown[c] = game.explore.rewardFigures[c] && game.explore.rewardFigures[c]->visible;
          }
          return true;
        }
        if (game.phase == GLOAMWICK::PHASE::EXPLORATION) game.ExplorePhase();
        if (frame == 2) {
          shelf = PixelOfShelf(game, 3);
          if (!shelf.Found()) return false;
          MoveTo(game, shelf);
        }
        // Two frames after the move, so that the pointer is known to be on the shelf when the
        // press arrives.
        if (frame == 4) Press(game, shelf);
        if (game.phase == GLOAMWICK::PHASE::COMBAT) {
          chosen = game.currentEncounter;
          Lift(game, shelf);
          return false;
        }
        return frame < 12;
      },
      [](ScriptedGame& game) { game.onTeardown = FreeShelfCreatures; });

  ASSERT_TRUE(shelf.Found());
  EXPECT_EQ(chosen, expected);
  EXPECT_TRUE(wonHidden);
  EXPECT_TRUE(openShown);
  EXPECT_FALSE(heroShown[CLASS_RANGER]);
  EXPECT_TRUE(heroShown[CLASS_WARRIOR]);
  EXPECT_TRUE(heroShown[CLASS_MAGE]);
  EXPECT_FALSE(heroShown[CLASS_CLERIC]);
  EXPECT_TRUE(rewardShown[CLASS_RANGER]);
  EXPECT_FALSE(rewardShown[CLASS_MAGE]) << "an unlocked class waits on no shelf";
  EXPECT_TRUE(rewardShown[CLASS_CLERIC]);
}

// The pointer first names the third shelf, then opens the browser with the deck button, then
// points at and presses the first shelf. With the browser open that last press must do nothing to
// the shelves, so the caption is still the third shelf's.
TEST_F(GameHarness, WithTheBrowserOpenNoShelfIsOutlinedOrChosenAndTheCaptionStays) {
  PIXEL first, other;
  std::string captionBefore, captionAfter;
  // Starts true so that a run that never reaches frame 12 fails the check instead of passing by
  // default.
  bool otherOutlined = true;
  std::optional<GLOAMWICK::PHASE> phase;
  bool opened = false;
  Run(
      [&](ScriptedGame& game, int frame) {
        if (frame == 1) {
          LoadShelves(game);
          game.SetupExplore();
          return true;
        }
        if (game.phase == GLOAMWICK::PHASE::EXPLORATION) game.ExplorePhase();
        if (frame == 2) {
          // Both shelf pixels are looked up before the browser opens, while the pointer has not
          // been moved yet.
          first = PixelOfShelf(game, 3);
          other = PixelOfShelf(game, 1);
          if (!first.Found() || !other.Found()) return false;
          MoveTo(game, first);
        }
        if (frame == 4) {
          captionBefore = Caption(game);
          MoveTo(game, PixelOfItem(game.explore.exploreItems["deck"]));
        }
        if (frame == 6) Press(game, PixelOfItem(game.explore.exploreItems["deck"]));
        if (frame == 8) {
          Lift(game, PixelOfItem(game.explore.exploreItems["deck"]));
          // Read two frames after the press on the button, which gives ExplorePhase time to act on
          // it.
          opened = game.deckScene.visible;
          MoveTo(game, other);
        }
        if (frame == 10) Press(game, other);
        if (frame == 12) {
          Lift(game, other);
          // The entity is known to exist, because frame 2 found a pixel whose ray met the shelf
          // with this tag.
          otherOutlined = ShelfEntity(game, 1)->outlineOn;
          captionAfter = Caption(game);
          phase = game.phase;
          return false;
        }
        return true;
      },
      [](ScriptedGame& game) { game.onTeardown = FreeShelfCreatures; });

  ASSERT_TRUE(first.Found() && other.Found());
  EXPECT_TRUE(opened) << "the deck button opens the browser";
  EXPECT_EQ(captionBefore, "Estante de la Muerte");
  EXPECT_EQ(captionAfter, "Estante de la Muerte");
  EXPECT_FALSE(otherOutlined);
  EXPECT_EQ(phase, GLOAMWICK::PHASE::EXPLORATION);
}

// A press on an overlay button is the button's: with DECK moved over the
// first shelf, the pointer on it outlines and names no shelf (the caption
// keeps the last one), and a press opens the browser, not a fight.
TEST_F(GameHarness, AButtonOverAShelfTakesThePointerAndThePress) {
  // The third shelf is hovered first to give the caption a text to keep. If the covered first
  // shelf were picked through the button, the caption would change to its name and the outline
  // count would not drop to 0.
  PIXEL named, under, button;
  std::string captionBefore, captionOnButton;
  // The counts start at -1, which neither check expects, so frames that were never reached show up
  // as failures.
  int outlinedBefore = -1, outlinedOnButton = -1;
  bool opened = false;
  std::optional<GLOAMWICK::PHASE> phase;
  ENCOUNTER* chosen = nullptr;
  Run(
      [&](ScriptedGame& game, int frame) {
        if (frame == 1) {
          LoadShelves(game);
          game.SetupExplore();
          return true;
        }
        if (game.phase == GLOAMWICK::PHASE::EXPLORATION) game.ExplorePhase();
        if (frame == 2) {
          QUORL::OVERLAY::ITEM* deck = game.explore.exploreItems["deck"];
          named = PixelOfShelf(game, 3);
          under = PixelOfShelf(game, 1);
          if (!named.Found() || !under.Found()) return false;
          const GRPVECTOR& size = deck->GetNode()->GetScale();
          // The position is the item's corner, so half the size is taken off to centre the button
          // on the shelf pixel. With under.x = 640 and a width of 200 the corner goes to 540, and
          // PixelOfItem then gives 640 again.
          deck->GetNode()->SetPosition(under.x - size.x / 2, under.y - size.y / 2, 0);
          button = PixelOfItem(deck);
          MoveTo(game, named);
        }
        if (frame == 4) {
          captionBefore = Caption(game);
          outlinedBefore = OutlinedEntities(game);
          MoveTo(game, button);
        }
        if (frame == 6) {
          captionOnButton = Caption(game);
          // Counted over all shelf entities, so the earlier outline on the third shelf must be
          // gone too.
          outlinedOnButton = OutlinedEntities(game);
          Press(game, button);
        }
        if (frame == 8) {
          // A fight started by the press would have deleted the button.
          Lift(game, button);
          opened = game.deckScene.visible;
          phase = game.phase;
          // Null as long as no fight was started, which is what the press on the button must leave
          // behind.
          chosen = game.currentEncounter;
          return false;
        }
        return true;
      },
      [](ScriptedGame& game) { game.onTeardown = FreeShelfCreatures; });

  ASSERT_TRUE(named.Found() && under.Found());
  EXPECT_EQ(captionBefore, "Estante de la Muerte");
  EXPECT_EQ(outlinedBefore, 1);
  EXPECT_EQ(outlinedOnButton, 0) << "the shelf under the button is outlined";
  EXPECT_EQ(captionOnButton, "Estante de la Muerte") << "the shelf under the button is named";
  EXPECT_TRUE(opened) << "the button's press did not open the browser";
  EXPECT_EQ(phase, GLOAMWICK::PHASE::EXPLORATION);
  EXPECT_EQ(chosen, nullptr) << "the press chose the shelf under the button";
}

// ================================================================ the deck browser

// Twelve cards owned, the first eight dealt into the draw pile in reverse.
const std::vector<std::string> kTwelve = {"warrior_sword",   "warrior_buckler", "warrior_axe",     "warrior_sword",
                                          "warrior_buckler", "warrior_axe",     "warrior_sword",   "warrior_buckler",
                                          "warrior_axe",     "warrior_sword",   "warrior_buckler", "warrior_axe"};

void DealTwelve(ScriptedGame& game) {
  // The card definitions are loaded first, since the instances below are created from their ids.
  game.LoadCards("resources/cards.json");
  for (const std::string& id : kTwelve) game.CreateCardInstance(game.deck.allCards, id);
  // Walking backwards from rbegin() + 4 skips indices 11 to 8 and copies 7 down to 0. The pile
  // thus starts out of allCards order, which lets a test see whether closing the browser puts it
  // in order.
  game.deck.drawPile.assign(game.deck.allCards.rbegin() + 4, game.deck.allCards.rend());
}

// A card counts as grey when its first entity uses the black-and-white shader. A card without
// entities is not grey.
bool ShownGrey(const CARD* card) {
  const std::vector<QUORL::ENTITY*>& entities = card->visual->GetEntities();
  return !entities.empty() && entities[0]->GetShader() == QUORL::SHADER::Get("multimaterial_bn");
}

// Browsing from the shelves shows all twelve cards, with those outside the draw pile in grey.
// Closing rebuilds the pile from the cards that are not grey, in allCards order. A click on a grey
// card brings it in.
TEST_F(GameHarness, BrowsingFromTheShelvesGreysCardsOutAndClosingKeepsAllCardsOrder) {
  size_t shownObjects = 0;
  int grey = -1;
  std::vector<CARD*> keptAfterFirstClose, expectedFirst, keptAfterSecondClose, expectedSecond;
  PIXEL greyCard;
  // Starts at 9, a value the game does not use for the mark, so a click step that was never
  // reached cannot look like a cleared mark.
  uint8_t markAfterClick = 9;
  Run(
      [&](ScriptedGame& game, int frame) {
        if (frame == 1) {
          LoadShelves(game);
          DealTwelve(game);
          game.SetupExplore();
          // Opened and closed at once: the draw pile becomes the eight in allCards order.
          game.ShowDeck(1);
          shownObjects = game.deckScene.GetObjects().size();
          // Twelve cards less the eight in the draw pile leaves indices 8 to 11 in grey.
          grey = static_cast<int>(std::count_if(game.deck.allCards.begin(), game.deck.allCards.end(), ShownGrey));
          game.ShowDeck(1);
          keptAfterFirstClose = game.deck.drawPile;
          expectedFirst.assign(game.deck.allCards.begin(), game.deck.allCards.begin() + 8);
          // Opened a third time and left open, so that the following frames can click on a card.
          game.ShowDeck(1);
          return true;
        }
        game.ExplorePhase();
        if (frame == 2) {
          // Index 10 is one of the four grey cards. The search requires its visual to be the first
          // thing hit, so the press cannot land on a neighbour.
          greyCard = PixelShowing(game.deckScene, game.deck.allCards[10]->visual);
          if (!greyCard.Found()) return false;
          MoveTo(game, greyCard);
        }
        if (frame == 4) Press(game, greyCard);
        if (frame == 6) {
          Lift(game, greyCard);
          // While browsing from the shelves, unaffordable marks a card as left out of the draw
          // pile, so the click must bring it from 1 to 0.
          markAfterClick = game.deck.allCards[10]->unaffordable;
          game.ShowDeck(1);
          keptAfterSecondClose = game.deck.drawPile;
          expectedSecond = expectedFirst;
          // The pile is rebuilt in allCards order, so the card with index 10 comes after indices 0
          // to 7.
          expectedSecond.push_back(game.deck.allCards[10]);
          return false;
        }
        return true;
      },
      [](ScriptedGame& game) { game.onTeardown = FreeShelfCreatures; });

  EXPECT_EQ(shownObjects, 13u) << "twelve cards and the panel";
  EXPECT_EQ(grey, 4);
  EXPECT_EQ(keptAfterFirstClose, expectedFirst);
  ASSERT_TRUE(greyCard.Found()) << "no pixel shows the eleventh card";
  EXPECT_EQ(markAfterClick, 0);
  EXPECT_EQ(keptAfterSecondClose, expectedSecond);
  // The button is held from frame 4 to frame 6, yet the card is picked once: a repeat on each held
  // frame would turn the mark back again and log more lines.
  EXPECT_EQ(log.TextsFrom("GLOAMWICK::DECK::Pick").size(), 1u);
}

// Opened during a fight, the browser shows only the draw pile, and the unaffordable marks then
// mean cost, not membership. All are set to 1 here, so closing it the way the shelves do would
// leave an empty pile if it were rebuilt from those marks.
TEST_F(GameHarness, BrowsingInAFightShowsTheDrawPileInColourAndClosingAtTheShelvesKeepsIt) {
  size_t shownObjects = 0;
  int grey = -1;
  bool sorted = false;
  std::vector<CARD*> before, after;
  Run(
      [&](ScriptedGame& game, int frame) {
        LoadShelves(game);
        DealTwelve(game);
        for (CARD* card : game.deck.allCards) card->unaffordable = 1;  // a fight's affordability marks
        game.phase = GLOAMWICK::PHASE::COMBAT;
        game.ShowDeck(0);
        shownObjects = game.deckScene.GetObjects().size();
        std::vector<CARD*> drawn = game.deck.drawPile;
        // Every card is marked unaffordable, so a count of 0 shows that the marks do not turn
        // cards grey in this mode.
        grey = static_cast<int>(std::count_if(drawn.begin(), drawn.end(), ShownGrey));
        // Laid out in card order: ten a row from the top left.
        std::vector<CARD*> laid = drawn;
        // Turns the layout back into a list: higher y first, then smaller x, which is reading
        // order. The y values are compared exactly, so cards of one row must share the same y.
        std::sort(laid.begin(), laid.end(), [](const CARD* a, const CARD* b) {
          const GRPVECTOR& pa = a->visual->GetRootNode()->GetPosition();
          const GRPVECTOR& pb = b->visual->GetRootNode()->GetPosition();
          return pa.y != pb.y ? pa.y > pb.y : pa.x < pb.x;
        });
        // The order on screen is checked against CardOrder, while the draw pile itself may be in
        // any order and must stay as it was.
        sorted =
            std::is_sorted(laid.begin(), laid.end(), [](const CARD* a, const CARD* b) { return CardOrder(*a, *b); });
        before = game.deck.drawPile;
        // The fight ends with the browser open; the shelves' button closes it.
        game.phase = GLOAMWICK::PHASE::EXPLORATION;
        // Closed with the shelves' argument although it was opened with the fight's 0, because the
        // phase changed in between.
        game.ShowDeck(1);
        after = game.deck.drawPile;
        (void)frame;
        return false;
      },
      [](ScriptedGame& game) { game.onTeardown = FreeShelfCreatures; });

  EXPECT_EQ(shownObjects, 9u) << "the eight cards of the draw pile and the panel";
  EXPECT_EQ(grey, 0);
  EXPECT_TRUE(sorted);
  EXPECT_EQ(after, before);
}

// The first card's height stands for all cards and is sampled after each turn of the wheel; the
// panel's height is sampled beside it and must not change.
TEST_F(GameHarness, TheWheelScrollsTheCardsNotThePanelBetweenTheFirstAndLastRows) {
  std::vector<float> cardY;
  std::vector<float> panelY;
  Run(
      [&](ScriptedGame& game, int frame) {
        if (frame == 1) {
          LoadShelves(game);
          DealTwelve(game);
          game.SetupExplore();
          game.ShowDeck(1);
          return true;
        }
        game.ExplorePhase();
        QUORL::OBJECT* panel = nullptr;
        for (QUORL::OBJECT* object : game.deckScene.GetObjects()) {
          // The panel is told from the card visuals by its name; all other objects in the scene
          // are passed over.
          if (object->name.find("Overlay") != std::string::npos) panel = object;
        }
        // True on frames 2, 5, 8 and 11, which gives four samples. Each is taken before that
        // frame's wheel turn is injected, so it shows the effect of the previous turn after three
        // frames.
        if (frame % 3 == 2) {
          cardY.push_back(game.deck.allCards[0]->visual->GetRootNode()->GetPosition().y);
          panelY.push_back(panel ? panel->GetRootNode()->GetPosition().y : -1.0f);
        }
        // Frame 2 is the start; then 2 notches back, 20 more (past the two
        // rows of five below the first: 2 x 0.15 x 1280 x 1.2 = 460.8
        // pixels), 7 forward (past the first row). A notch moves the cards a
        // third of a row, 76.8 pixels.
        if (frame == 2) winapi::test::InjectWheel(game.Window(), -2);
        if (frame == 5) winapi::test::InjectWheel(game.Window(), -20);
        if (frame == 8) winapi::test::InjectWheel(game.Window(), 7);
        return frame < 11;
      },
      [](ScriptedGame& game) { game.onTeardown = FreeShelfCreatures; });

  ASSERT_EQ(cardY.size(), 4u);
  // Two notches of 76.8 pixels each.
  EXPECT_NEAR(cardY[1] - cardY[0], 153.6f, 1e-2f);
  // Twenty-two notches would come to 1689.6 pixels, but the scroll stops at 460.8, which is six
  // notches.
  EXPECT_NEAR(cardY[2] - cardY[0], 460.8f, 1e-2f) << "the last row where the first stood, no further";
  // Seven notches forward are 537.6 pixels, more than the 460.8 there are to go back, so the cards
  // must stop exactly where they began.
  EXPECT_FLOAT_EQ(cardY[3], cardY[0]) << "back at the first row, no band above it";
  EXPECT_EQ(panelY.front(), panelY.back());
}

}  // namespace
