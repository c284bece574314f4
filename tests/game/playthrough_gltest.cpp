// A whole match, played as a player would: the program runs the game with
// its own hooks, sound on through OpenAL Soft's file-writing back end and a
// fixed seed, and a per-frame script reads the game's state and answers
// only through the Win32-subset layer's input injection (motion, buttons,
// keys) before the real UpdateLogic runs (MatchScript). The game's clocks go
// by the frame count, not the machine's speed. The script waits out the
// intro (its clock sped up), clicks "empezar" on the menu page, clicks the
// first bookcase, plays every affordable card past the play line (choosing
// a creature in range when a card asks for one) and presses END TURN when
// nothing is left to play, takes the reward, and presses Escape back at the
// shelves.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameHarness.h"
#include "MatchScript.h"
#include "ProgramSupport.h"
#include "WaveCapture.h"

namespace {

using gameharness::MatchScript;
using gameharness::PLAYER;
using gameharness::ScriptedGame;

constexpr int Width = 1280;
constexpr int Height = 720;
// The game's clocks go by the frame count: a frame is a 60th of a second,
// except that the intro's 40 s pass in about 30 frames and the combat
// queue's records (a second each) in three or four.
constexpr int IntroSpeed = 80;
constexpr int QueueSpeed = 20;
constexpr int FrameBound = 30000;

class Playthrough : public GAMEPROGRAM {
 protected:
  void WriteRunSettings() {
    const std::string resources = folder + "/resources";
    std::ofstream(resources + "/quorl.ini", std::ios::binary)
        << "[SCREEN]\nisfull=no\nusefull=no\nresolutionx=" << Width << "\nresolutiony=" << Height
        << "\n[SOUND]\nisactive=yes\ngeneralvolume=100\n";
    std::ofstream(resources + "/seed.json", std::ios::binary) << "{\"seed\":\"estantes\"}";
  }
};

TEST_F(Playthrough, FromTheTitlePageToTheEndOfAMatch) {
  WaveCapture& capture = WaveCapture::Instance();  // before the program opens its device
  WriteRunSettings();
  // What the shelves hold before and after the fight.
  size_t cardsAtStart = 0;
  size_t cardsAtEnd = 0;
  bool encounterDone = false;
  bool rangerUnlocked = false;
  int phaseAtEnd = -1;

  MatchScript match;
  match.Enter();
  match.Then([&](ScriptedGame& game, PLAYER&) {
    gameharness::SaveFrameIfAsked("shelves");
    cardsAtStart = game.deck.allCards.size();
    return true;
  });
  match.Fight(1);
  match.Then([&](ScriptedGame& game, PLAYER& player) {
    cardsAtEnd = game.deck.allCards.size();
    encounterDone = !game.explore.shelves[0].empty() && game.explore.shelves[0][0].done;
    const auto ranger = game.unlockedClasses.find(CLASS_RANGER);
    rangerUnlocked = ranger != game.unlockedClasses.end() && ranger->second;
    player.Wait(3);
    return true;
  });
  match.Quit();

  const auto started = std::chrono::steady_clock::now();
  RunGame(
      [&](ScriptedGame& game, int) {
        match.Frame(game);
        return true;
      },
      FrameBound,
      [&](ScriptedGame& game) {
        game.DriveClocks(DrivenFrameMilliseconds, IntroSpeed * DrivenFrameMilliseconds,
                         QueueSpeed * DrivenFrameMilliseconds);
      },
      [&](ScriptedGame& game) { phaseAtEnd = game.phase; });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const gameharness::MATCHRECORD& record = match.Record();
  EXPECT_GE(record.menuClicks, 1);
  EXPECT_EQ(record.fightsStarted, 1);
  EXPECT_GT(record.cardsPlayed, 0);
  EXPECT_EQ(record.rewardsTaken, 1);
  EXPECT_TRUE(record.escapePressed);
  EXPECT_TRUE(encounterDone);
  EXPECT_TRUE(rangerUnlocked);
  EXPECT_EQ(cardsAtEnd, cardsAtStart + 4 + 14) << "four reward cards and the ranger's own";
  EXPECT_LT(framesRun, FrameBound);
  EXPECT_EQ(phaseAtEnd, 1);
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

}  // namespace
