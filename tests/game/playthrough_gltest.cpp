// A whole match, played as a player would: the program runs the game with
// its own hooks, sound on through OpenAL Soft's file-writing back end and a
// fixed seed, and a per-frame script (MatchScript) reads the game's state
// and the frames it draws and answers only through the Win32-subset layer's
// input injection (motion, buttons, wheel, keys). The game's clocks go by
// the frame count, not the machine's speed.
//
// The player waits out the intro (its clock sped up) and clicks "empezar";
// points at the first bookcase and clicks it; slides the hand with the
// arrow keys; plays every affordable card past the play line and presses
// END TURN when nothing is left to play; takes the reward; opens the deck
// browser, scrolls it with the wheel, brings a reward card and an arrow of
// the new ranger into the draw pile and leaves every warrior card but a
// sword out; wins a second fight with those three, choosing a creature for
// the arrow; starts a third and presses Escape in the middle of it. At each screen it checks a
// few pixels of what the screen must look like (LookChecks.h).
//
// A second player meets the largest encounter, four enemies: holds an
// arrow key for a second, sees END TURN clear of the enemies, and then
// only ends turns until the party falls and the game ends itself.
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "LookChecks.h"
#include "MatchScript.h"
#include "PngWriter.h"
#include "ProgramSupport.h"
#include "WaveCapture.h"

namespace {

using gameharness::MatchScript;
using gameharness::PLAYER;
using gameharness::SCREEN;
using gameharness::ScriptedGame;
using namespace lookchecks;

constexpr int Width = 1280;
constexpr int Height = 720;
// The game's clocks go by the frame count: a frame is a 60th of a second,
// except that the intro's 40 s pass in about 30 frames and the combat
// queue's records (a second each) in three or four.
constexpr int IntroSpeed = 80;
constexpr int QueueSpeed = 20;
// The run takes about 650 frames besides those drawn while the load works
// (not counted: ProgramSupport.h); a stuck one fails well before the
// suite's time-out.
constexpr int FrameBound = 3000;

// The look checks count rows from the bottom, the player's pixels from the top.
PIXEL Pointer(screenrun::SPOT spot) { return {spot.x, Height - spot.y}; }

// Pixels of a small square round the pointer's pixel that are no grey: a
// card the browser leaves out of the draw pile shows none.
int ColouredPixelsAround(PIXEL at) {
  int coloured = 0;
  for (const auto& pixel : screenrun::PixelsOf({at.x - 8, Height - at.y - 8, 16, 16})) {
    coloured += std::max({pixel[0], pixel[1], pixel[2]}) - std::min({pixel[0], pixel[1], pixel[2]}) > 40;
  }
  return coloured;
}

bool Holds(const std::vector<CARD*>& pile, const CARD* card) {
  return std::find(pile.begin(), pile.end(), card) != pile.end();
}

class Playthrough : public GAMEPROGRAM {
 protected:
  void WriteRunSettings() {
    const std::string resources = folder + "/resources";
    std::ofstream(resources + "/quorl.ini", std::ios::binary)
        << "[SCREEN]\nisfull=no\nusefull=no\nresolutionx=" << Width << "\nresolutiony=" << Height
        << "\n[SOUND]\nisactive=yes\ngeneralvolume=100\n";
    std::ofstream(resources + "/seed.json", std::ios::binary) << "{\"seed\":\"estantes\"}";
  }

  // Runs the game with its clocks driven, the match deciding every frame;
  // `atEnd` sees the game as the run ends.
  void PlayMatch(MatchScript& match, std::function<void(ScriptedGame&)> atEnd = {}) {
    RunGame(
        [&](ScriptedGame& game, int) {
          match.Frame(game);
          return true;
        },
        FrameBound,
        [&](ScriptedGame& game) {
          game.scriptAfterGame = true;
          game.DriveClocks(DrivenFrameMilliseconds, IntroSpeed * DrivenFrameMilliseconds,
                           QueueSpeed * DrivenFrameMilliseconds);
        },
        std::move(atEnd));
  }
};

// What the run saw on its way.
struct SEEN {
  // The shelves: the middle panel's brightness on the first visit and after
  // each fight; red and white with the pointer away from and on a bookcase.
  double panelFirst = -1, panelAfterFirst = -1, panelAfterSecond = -1;
  int redAway = -1, redHovered = -1, whiteHovered = -1;
  // The first hand, and how far the arrow keys slid it.
  std::vector<CARDSEEN> hand, handHeld, secondHand;
  int slideLeft = 0, slideBack = 0;
  int banner = -1;
  // The cards before and after the first fight.
  size_t cardsAtStart = 0, cardsAtEnd = 0;
  bool encounterDone = false, rangerUnlocked = false;
  // The deck browser: a reward card and a ranger's arrow it brings in.
  CARD* rewardCard = nullptr;
  CARD* arrow = nullptr;
  int notchShift = 0;
  std::string rewardId;
  int rewardColouredBefore = -1, rewardColouredAfter = -1;
  // The draw pile when the browser closed (the cards are gone after the run).
  bool rewardCardDrawn = false, arrowDrawn = false;
  size_t drawPileSize = 0;
  // The second fight.
  bool rewardCardInHand = false, rewardCardPlayed = false;
  int targetsBeforeSecond = -1, targetsAfterSecond = -1;
  // The third, left with Escape.
  bool midFightAtEscape = false;
  std::optional<GLOAMWICK::PHASE> phaseAtEnd;
};

// The reward screen's four cards are the newest of all the cards; the
// first whose class fights in the next encounter (the warrior's, or the
// ranger's that this fight unlocks) so that it can be played, else the
// first.
CARD* PlayableRewardCard(ScriptedGame& game) {
  const std::vector<CARD*>& all = game.deck.allCards;
  if (all.size() < 4) return nullptr;
  for (size_t i = all.size() - 4; i < all.size(); i++) {
    const int32_t cardClass = all[i]->cardClass;
    if (cardClass == CLASS_WARRIOR || cardClass == CLASS_RANGER) return all[i];
  }
  return all[all.size() - 4];
}

PIXEL DeckButton(ScriptedGame& game) {
  const auto deck = game.explore.exploreItems.find("deck");
  return gameharness::ItemPixel(game, deck == game.explore.exploreItems.end() ? nullptr : deck->second);
}

// The pointer above the bookcases, the frame settled.
bool PointAway(ScriptedGame&, PLAYER& player) {
  player.MoveTo(Pointer(kAboveTheBookcases));
  player.Wait(3);
  return true;
}

TEST_F(Playthrough, TwoFightsWithTheRewardsTakenThenEscapeInTheThird) {
  WaveCapture& capture = WaveCapture::Instance();  // before the program opens its device
  WriteRunSettings();
  SEEN seen;
  MatchScript match;
  match.Enter();

  // The shelves on the first visit, the first bookcase hovered.
  match.Then(PointAway);
  match.Then([&](ScriptedGame& game, PLAYER& player) {
    gameharness::SaveFrameIfAsked("shelves");
    seen.panelFirst = screenrun::BrightnessOf(kMiddlePanel);
    seen.redAway = RedPixels(kBookcases);
    seen.cardsAtStart = game.deck.allCards.size();
    player.MoveTo(gameharness::BookcasePixel(game, 1));
    player.Wait(3);
    return true;
  });
  match.Then([&](ScriptedGame&, PLAYER&) {
    gameharness::SaveFrameIfAsked("shelves-hover");
    seen.redHovered = RedPixels(kBookcases);
    seen.whiteHovered = WhitePixels(kBookcases);
    return true;
  });

  // The first fight: the hand's texts, the arrow keys, then every card.
  match.ChooseBookcase(1);
  std::vector<std::array<uint8_t, 3>> handRow;
  match.Then([&](ScriptedGame&, PLAYER& player) {
    player.Wait(3);
    return true;
  });
  match.Then([&](ScriptedGame& game, PLAYER& player) {
    gameharness::SaveFrameIfAsked("hand");
    seen.hand = SeeHand(game);
    handRow = screenrun::PixelsOf(kHandRow);
    player.Key(kVirtualKeyLeft, 6);
    player.Wait(3);
    return true;
  });
  match.Then([&](ScriptedGame&, PLAYER& player) {
    seen.slideLeft = screenrun::BestShift(handRow, screenrun::PixelsOf(kHandRow), 300);
    player.Key(kVirtualKeyRight, 6);
    player.Wait(3);
    return true;
  });
  match.Then([&](ScriptedGame&, PLAYER& player) {
    seen.slideBack = screenrun::BestShift(handRow, screenrun::PixelsOf(kHandRow), 300);
    // Right held for a second: the hand stops with every card in the window.
    player.Key(kVirtualKeyRight, 60);
    player.Wait(3);
    return true;
  });
  match.Then([&](ScriptedGame& game, PLAYER&) {
    gameharness::SaveFrameIfAsked("hand-held");
    seen.handHeld = SeeHand(game);
    return true;
  });
  match.PlayFight();
  match.Then([&](ScriptedGame&, PLAYER& player) {
    player.Wait(2);
    return true;
  });
  match.Then([&](ScriptedGame& game, PLAYER&) {
    gameharness::SaveFrameIfAsked("reward");
    seen.banner = BannerPixels();
    seen.rewardCard = PlayableRewardCard(game);
    if (seen.rewardCard) seen.rewardId = seen.rewardCard->id;
    return true;
  });
  match.TakeReward();

  // Back on the shelves: the same shade, the ranger's cards, the deck browser.
  match.Then(PointAway);
  match.Then([&](ScriptedGame& game, PLAYER& player) {
    gameharness::SaveFrameIfAsked("shelves-after");
    seen.panelAfterFirst = screenrun::BrightnessOf(kMiddlePanel);
    seen.cardsAtEnd = game.deck.allCards.size();
    seen.encounterDone = !game.explore.shelves[0].empty() && game.explore.shelves[0][0].done;
    const auto ranger = game.unlockedClasses.find(CLASS_RANGER);
    seen.rangerUnlocked = ranger != game.unlockedClasses.end() && ranger->second;
    player.Click(DeckButton(game));
    return true;
  });
  std::vector<std::array<uint8_t, 3>> column;
  match.Then([&](ScriptedGame& game, PLAYER& player) {
    if (!game.deckScene.visible) return false;
    player.Wait(2);
    return true;
  });
  match.Then([&](ScriptedGame&, PLAYER& player) {
    gameharness::SaveFrameIfAsked("deck");
    column = screenrun::PixelsOf(kFirstColumn);
    player.Wheel(-1);
    player.Wait(3);
    return true;
  });
  match.Then([&](ScriptedGame&, PLAYER& player) {
    seen.notchShift = screenrun::BestShift(column, screenrun::PixelsOf(kFirstColumn), 150);
    player.Wheel(1);
    player.Wait(3);
    return true;
  });
  // In: the reward card and an arrow. Out: every warrior card but a sword.
  // The browser shows three rows of five: each pass clicks the chosen cards
  // in view, then scrolls a row (three notches) down to the next ones.
  PIXEL rewardAt;
  std::vector<const CARD*> toClick;
  int rowsDown = 0, rewardRows = 0;
  match.Then([&](ScriptedGame& game, PLAYER&) {
    bool swordKept = false;
    if (seen.rewardCard) toClick.push_back(seen.rewardCard);
    for (CARD* card : game.deck.allCards) {
      if (card == seen.rewardCard) continue;
      if (card->id == "ranger_arrow" && !seen.arrow) {
        seen.arrow = card;
        toClick.push_back(card);
      } else if (card->id == "warrior_sword" && !swordKept) {
        swordKept = true;
      } else if (card->cardClass == CLASS_WARRIOR) {
        toClick.push_back(card);
      }
    }
    return true;
  });
  match.Then([&](ScriptedGame& game, PLAYER& player) {
    if (!seen.rewardCard) return true;
    const std::map<const CARD*, PIXEL> pixels = gameharness::DeckCardPixels(game);
    for (auto card = toClick.begin(); card != toClick.end();) {
      const auto at = pixels.find(*card);
      if (at == pixels.end()) {
        ++card;
        continue;
      }
      if (*card == seen.rewardCard) {
        rewardAt = at->second;
        rewardRows = rowsDown;
        seen.rewardColouredBefore = ColouredPixelsAround(rewardAt);
      }
      player.Click(at->second);
      card = toClick.erase(card);
    }
    if (toClick.empty() || rowsDown == 8) return true;
    player.Wheel(-3);
    player.Wait(3);
    rowsDown++;
    return false;
  });
  // Back to the rows that showed the reward card when it was clicked.
  match.Then([&](ScriptedGame&, PLAYER& player) {
    if (rowsDown > rewardRows) player.Wheel(3 * (rowsDown - rewardRows));
    player.Wait(3);
    return true;
  });
  match.Then([&](ScriptedGame& game, PLAYER& player) {
    gameharness::SaveFrameIfAsked("deck-chosen");
    seen.rewardColouredAfter = ColouredPixelsAround(rewardAt);
    player.Click(DeckButton(game));
    return true;
  });
  match.Then([&](ScriptedGame& game, PLAYER&) {
    if (game.deckScene.visible) return false;
    const std::vector<CARD*>& pile = game.deck.drawPile;
    seen.rewardCardDrawn = Holds(pile, seen.rewardCard);
    seen.arrowDrawn = Holds(pile, seen.arrow);
    seen.drawPileSize = pile.size();
    seen.targetsBeforeSecond = match.Record().targetsChosen;
    return true;
  });

  // The second fight, on the first bookcase's next book: its hand stands
  // where the first one stood, whatever the arrows did in the first.
  match.ChooseBookcase(1);
  match.Then([&](ScriptedGame& game, PLAYER&) {
    seen.secondHand = SeeHand(game);
    return true;
  });
  match.PlayFight();
  match.TakeReward();
  match.Then(PointAway);
  match.Then([&](ScriptedGame&, PLAYER&) {
    seen.panelAfterSecond = screenrun::BrightnessOf(kMiddlePanel);
    seen.targetsAfterSecond = match.Record().targetsChosen;
    return true;
  });

  // The third, left after one card.
  match.ChooseBookcase(2);
  match.PlayFight(1);
  match.Then([&](ScriptedGame& game, PLAYER&) {
    seen.midFightAtEscape = gameharness::ScreenOf(game) == SCREEN::FIGHT && !game.enemies.empty();
    return true;
  });
  match.Quit();

  const auto started = std::chrono::steady_clock::now();
  RunGame(
      [&](ScriptedGame& game, int) {
        match.Frame(game);
        if (match.Record().fightsStarted == 2 && seen.rewardCard && match.Screen() == SCREEN::FIGHT) {
          seen.rewardCardInHand |= Holds(game.deck.hand, seen.rewardCard);
          seen.rewardCardPlayed |= game.playedCard == seen.rewardCard;
        }
        return true;
      },
      FrameBound,
      [&](ScriptedGame& game) {
        game.scriptAfterGame = true;
        game.DriveClocks(DrivenFrameMilliseconds, IntroSpeed * DrivenFrameMilliseconds,
                         QueueSpeed * DrivenFrameMilliseconds);
      },
      [&](ScriptedGame& game) { seen.phaseAtEnd = game.phase; });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const gameharness::MATCHRECORD& record = match.Record();
  EXPECT_GE(record.menuClicks, 1);
  EXPECT_EQ(record.fightsStarted, 3);
  EXPECT_EQ(record.fightsWon, 2);
  EXPECT_EQ(record.rewardsTaken, 2);
  EXPECT_GT(record.cardsPlayed, 0);
  EXPECT_TRUE(record.escapePressed);

  // The shelves: lit, the same after the fights, the hovered bookcase red.
  EXPECT_GT(seen.panelFirst, 25.0) << "the panel is lit";
  EXPECT_NEAR(seen.panelAfterFirst, seen.panelFirst, 8.0) << "a fight changed the shelves' shade";
  EXPECT_NEAR(seen.panelAfterSecond, seen.panelFirst, 8.0) << "a second fight changed the shelves' shade";
  EXPECT_EQ(seen.redAway, 0);
  EXPECT_GT(seen.redHovered, 500) << "no red outline";
  EXPECT_LT(seen.whiteHovered, 200) << "the outline is drawn white";

  // The first fight and its reward.
  ASSERT_EQ(seen.hand.size(), 5u) << "five cards of six parts each";
  ExpectTextsOnTheirCards(seen.hand);
  EXPECT_GT(seen.slideLeft, kArrowSlide) << "Left did not slide the hand";
  EXPECT_NEAR(seen.slideBack, 0, 2) << "Right for as long did not bring it back";
  const RECT2 window{0, 0, float(Width), float(Height)};
  ASSERT_EQ(seen.handHeld.size(), 5u);
  for (const CARDSEEN& card : seen.handHeld) EXPECT_TRUE(card.body.Inside(window)) << "held Right: " << card.body.Show();
  // The deck browser left three cards to draw: the second hand holds those.
  ASSERT_EQ(seen.secondHand.size(), 3u);
  for (size_t i = 0; i < seen.secondHand.size(); i++)
    EXPECT_NEAR(seen.secondHand[i].body.left, seen.hand[i].body.left, 0.5f) << "the second fight's card " << i;
  EXPECT_GT(seen.banner, kBannerShown) << "\"Victoria!\" is hidden";
  EXPECT_TRUE(seen.encounterDone);
  EXPECT_TRUE(seen.rangerUnlocked);
  EXPECT_EQ(seen.cardsAtEnd, seen.cardsAtStart + 4 + 14) << "four reward cards and the ranger's own";

  // The deck browser: a notch scrolls a third of a row; the new cards start
  // grey, out of the draw pile, and a click brings them in.
  EXPECT_NEAR(seen.notchShift, kNotchShift, 3) << "one notch down";
  ASSERT_NE(seen.rewardCard, nullptr);
  ASSERT_NE(seen.arrow, nullptr);
  EXPECT_EQ(seen.rewardColouredBefore, 0) << "the reward card is not grey before its click";
  EXPECT_GT(seen.rewardColouredAfter, 20) << "the click left the reward card grey";
  EXPECT_TRUE(seen.rewardCardDrawn);
  EXPECT_TRUE(seen.arrowDrawn);
  EXPECT_EQ(seen.drawPileSize, 3u) << "the reward card, the arrow and a sword";

  // The second fight: the reward card in play, a creature chosen for an arrow.
  EXPECT_TRUE(seen.rewardCardInHand) << seen.rewardId << " never reached the hand";
  EXPECT_TRUE(seen.rewardCardPlayed) << seen.rewardId << " was never played";
  EXPECT_GT(seen.targetsAfterSecond, seen.targetsBeforeSecond) << "no creature chosen";

  // Escape in the middle of the third: the program ends cleanly.
  EXPECT_TRUE(seen.midFightAtEscape);
  EXPECT_EQ(seen.phaseAtEnd, GLOAMWICK::PHASE::COMBAT);
  EXPECT_LT(framesRun - loadingFrames, FrameBound);
  EXPECT_EQ(lockedLog.Count("ZMAIN::End", "Application Closed after finishing execution"), 1);
  EXPECT_TRUE(lockedLog.Containing("Unable to open").empty()) << lockedLog.Containing("Unable to open").front();
  EXPECT_TRUE(lockedLog.Containing("Error opening file").empty());
  EXPECT_FALSE(std::filesystem::exists(folder + "/resources/log.log"));

  WaveSamples wave;
  ASSERT_TRUE(capture.Read(wave));
  EXPECT_GT(NonSilentSpan(wave, 0).Length(), 0) << "the run played no sound";
  RecordProperty("frames", framesRun);
  RecordProperty("seconds", std::to_string(seconds));
}

// The first bookcase whose next encounter is four books, or 0.
int BookcaseOfFour(ScriptedGame& game) {
  for (int shelf = 0; shelf < 3; shelf++)
    for (const ENCOUNTER& encounter : game.explore.shelves[shelf])
      if (!encounter.done) {
        if (encounter.books.size() == 4) return shelf + 1;
        break;
      }
  return 0;
}

// The END TURN button's rectangle on screen, rows from the bottom.
RECT2 EndTurnRect(ScriptedGame& game) {
  QUORL::OVERLAY::ITEM* button = game.uiOverlay ? game.uiOverlay->Find("endturn") : nullptr;
  if (!button) return {};
  const GRPVECTOR at = button->GetNode()->GetPosition(), size = button->GetNode()->GetScale();
  return {at.x, at.y, at.x + size.x, at.y + size.y};
}

TEST_F(Playthrough, FourEnemiesAndAFightLostToItsEnd) {
  WriteRunSettings();
  // This seed's first bookcase starts with three ogres and a kobold.
  std::ofstream(folder + "/resources/seed.json", std::ios::binary) << "{\"seed\":\"derrota\"}";
  MatchScript match;
  match.Enter();
  int bookcase = 0;
  size_t enemiesMet = 0;
  std::vector<CARDSEEN> held;
  std::vector<RECT2> enemyRects;
  RECT2 endTurn;
  int topStateAtEnd = -1;
  match.Then([&](ScriptedGame& game, PLAYER& player) {
    bookcase = BookcaseOfFour(game);
    if (!bookcase) return true;
    player.Click(gameharness::BookcasePixel(game, bookcase));
    return true;
  });
  match.Then([&](ScriptedGame& game, PLAYER& player) {
    if (!bookcase) return true;
    if (gameharness::ScreenOf(game) != SCREEN::FIGHT || game.activeSide != 0 || game.deck.hand.empty()) return false;
    enemiesMet = game.enemies.size();
    player.Key(kVirtualKeyRight, 60);
    player.Wait(3);
    return true;
  });
  match.Then([&](ScriptedGame& game, PLAYER&) {
    if (!bookcase) return true;
    gameharness::SaveFrameIfAsked("four-held");
    held = SeeHand(game);
    endTurn = EndTurnRect(game);
    QUORL::CAMERA* camera = game.GetScene().GetCameras().front();
    for (CREATURE* enemy : game.enemies) {
      for (QUORL::ENTITY* part : enemy->figure->GetEntities()) enemyRects.push_back(OnScreen(camera, part));
      // A status panel is 0.05 W tall from its foot, at its bar's start.
      const GRPVECTOR panel = enemy->panel->GetRootNode()->GetPosition();
      enemyRects.push_back({panel.x + 0.05f * Width, panel.y, panel.x + 0.2f * Width, panel.y + 0.05f * Width});
    }
    return true;
  });
  // Nothing played: END TURN whenever the party may act, to the end.
  int turnsEnded = 0;
  match.Then([&](ScriptedGame& game, PLAYER& player) {
    if (gameharness::ScreenOf(game) != SCREEN::FIGHT) return gameharness::ScreenOf(game) == SCREEN::GAMEOVER;
    if (game.activeSide != 0 || !game.executions.empty() || game.pickWaiting) return false;
    player.Click(gameharness::ItemPixel(game, game.uiOverlay->Find("endturn")));
    player.Wait(5);
    turnsEnded++;
    return false;
  });

  PlayMatch(match, [&](ScriptedGame& game) { topStateAtEnd = game.topState.load(); });

  ASSERT_NE(bookcase, 0) << "no bookcase starts with four books";
  EXPECT_EQ(enemiesMet, 4u);
  const RECT2 window{0, 0, float(Width), float(Height)};
  ASSERT_EQ(held.size(), 5u);
  for (const CARDSEEN& card : held) EXPECT_TRUE(card.body.Inside(window)) << "held Right: " << card.body.Show();
  EXPECT_GT(endTurn.right, endTurn.left);
  for (const RECT2& rect : enemyRects) EXPECT_FALSE(rect.Overlaps(endTurn)) << rect.Show() << " on END TURN";
  EXPECT_GT(turnsEnded, 1);
  EXPECT_EQ(match.Record().cardsPlayed, 0);
  // Lost: the game ends itself on its game over, before the frame bound.
  EXPECT_EQ(topStateAtEnd, GLOAMWICK::TOP_GAMEOVER);
  EXPECT_LT(framesRun - loadingFrames, FrameBound);
  EXPECT_EQ(lockedLog.Count("ZMAIN::End", "Application Closed after finishing execution"), 1);
}

}  // namespace

// "empezar" clicked while the load still works (kept busy by 1000 effect
// pictures of noise, one file under many names): the frames go on, the game
// begins in the first frame after the load has returned, and the shelves
// take the click on a bookcase.
TEST_F(Playthrough, StartClickedDuringTheLoadStillReachesAFight) {
  namespace fs = std::filesystem;
  WriteRunSettings();
  const fs::path resources = fs::path(folder) / "resources";
  const fs::path shared = fs::canonical(resources / "graphics");
  fs::remove(resources / "graphics");
  fs::copy(shared, resources / "graphics", fs::copy_options::recursive);
  fs::create_directory(resources / "graphics" / "busy");
  pngfixture::Picture noise;
  noise.width = noise.height = 256;
  noise.pixels.resize(std::size_t(256) * 256 * 4);
  uint32_t seed = 12345;
  for (uint8_t& byte : noise.pixels) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  const pngfixture::Bytes png = pngfixture::StillPNG(noise);
  std::ofstream(resources / "graphics" / "busy" / "noise.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::string fx = "{ \"fx\": [\n";
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "busy" + std::to_string(i) + ".png";
    fs::create_hard_link(resources / "graphics" / "busy" / "noise.png", resources / "graphics" / "busy" / name);
    fx += std::string(i ? ",\n" : "") + "{ \"id\": \"busy" + std::to_string(i) + "\", \"file\": \"busy/" + name +
          "\", \"x\": 1, \"y\": 1, \"sound\": \"slash1.wav\" }";
  }
  std::ofstream(resources / "fx.json", std::ios::binary) << fx << "\n] }\n";

  MatchScript match;
  match.Enter();
  match.ChooseBookcase(1);
  match.Quit();
  PlayMatch(match);

  EXPECT_EQ(match.Record().fightsStarted, 1);
  EXPECT_TRUE(match.Record().escapePressed);
  EXPECT_LT(framesRun - loadingFrames, FrameBound);
  // A fast build may end the load before the menu can be clicked: the run
  // then shows the ordinary start only.
  const long clicked = lockedLog.FirstHolding("w start");
  ASSERT_GE(clicked, 0);
  if (clicked > lockedLog.FirstHolding("Pictures and sounds decoded"))
    GTEST_SKIP() << "the load ended before the menu was clicked";
}
