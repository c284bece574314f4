// Frame times of the game's screens as a player meets them: the intro, the
// menu, the shelves, the deck browser, five fights (each with the deck
// browser opened over its first hand) and their reward screens,
// played by the harness's match script through the engine's own entry at
// 1280 by 720 with frame pacing off. Prints per screen the median and 95th
// percentile frame time, the median processor time a frame takes, the
// longest frame round every change of screen (the stall of the click that
// caused it) and the resident memory after each fight. Run it through
// screens_frames.sh (under Xvfb).
//
// A frame's time is the wall time between two calls of the run's per-frame
// script: the game's update and draw and the buffer swap. Its processor
// time is that of the whole process over the same span, every thread
// counted (a software rasteriser shades on threads of its own). The game's own
// clocks go by the frame count (a 60th of a second a frame, the intro and
// the combat queue faster), so every run goes through the same frames.
//
// Sections: measures; the run's script; the report.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MatchScript.h"
#include "ScriptedGame.h"
#include "WIN32.h"

namespace {

using gameharness::MatchScript;
using gameharness::PLAYER;
using gameharness::SCREEN;
using gameharness::ScriptedGame;

// Frames held on each screen besides those the match script spends there.
constexpr int HeldFrames = 300;
constexpr int Fights = 5;
// The bookcases of the five fights: each bookcase's first books, then the
// second ones of the first two, so the heroes are not outmatched.
constexpr int Bookcases[Fights] = {1, 2, 3, 1, 2};
// A screen change's stall: the longest frame from this many frames before
// the change (the click) to as many after it.
constexpr int StallReach = 8;
// The game's clocks, as the playthrough drives them.
constexpr int FrameMilliseconds = 16;
constexpr int IntroSpeed = 8;
constexpr int QueueSpeed = 20;
constexpr int FrameBound = 20000;

// ============================================================ measures

// The resident set of this process in MiB.
double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

// The processor time of the whole process so far, every thread, in ms.
double ProcessMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// What the player sees: the match script's screens, the deck browser apart
// (over the shelves or over a fight).
std::string ScreenName(ScriptedGame& game) {
  const SCREEN screen = gameharness::ScreenOf(game);
  if (screen == SCREEN::LOADING) return "intro";
  if (screen == SCREEN::SHELVES && game.deckScene.visible) return "deck browser";
  if (screen == SCREEN::FIGHT && game.deckScene.visible) return "fight deck";
  return gameharness::NameOf(screen);
}

struct FRAME {
  std::string screen;
  double milliseconds;
  double processor;
};

double Percentile(std::vector<double> times, double share) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  const size_t at = std::min(times.size() - 1, static_cast<size_t>(share * static_cast<double>(times.size())));
  return times[at];
}

// ============================================================ the run's script

// Waits on the screen for the held frames.
MatchScript::STEP Hold(const std::string& screen) {
  auto counted = std::make_shared<int>(0);
  return [screen, counted](ScriptedGame& game, PLAYER&) {
    if (ScreenName(game) != screen) return false;
    return ++*counted >= HeldFrames;
  };
}

PIXEL DeckButton(ScriptedGame& game) {
  const auto deck = game.explore.exploreItems.find("deck");
  return gameharness::ItemPixel(game, deck == game.explore.exploreItems.end() ? nullptr : deck->second);
}

MatchScript::STEP ClickDeck() {
  return [](ScriptedGame& game, PLAYER& player) {
    player.Click(DeckButton(game));
    return true;
  };
}

// The fight's DECK button, which opens and closes the browser over it.
MatchScript::STEP ClickFightDeck() {
  return [](ScriptedGame& game, PLAYER& player) {
    player.Click(gameharness::ItemPixel(game, game.uiOverlay ? game.uiOverlay->Find("deck") : nullptr));
    return true;
  };
}

// The pointer away from every bookcase and button.
bool PointAway(ScriptedGame&, PLAYER& player) {
  player.MoveTo({640, 700});
  return true;
}

struct RUN {
  std::vector<FRAME> frames;
  std::vector<double> residentAfterFight;
  bool over = false;
};

void Script(MatchScript& match, RUN& run) {
  match.Then(Hold("menu"));
  match.Enter();
  match.Then(PointAway);
  match.Then(Hold("shelves"));
  match.Then(ClickDeck());
  match.Then(Hold("deck browser"));
  match.Then(ClickDeck());
  match.Then(PointAway);
  for (int bookcase : Bookcases) {
    match.ChooseBookcase(bookcase);
    match.Then(PointAway);
    match.Then(Hold("fight"));
    // The browser over the same first hand, then closed again.
    match.Then(ClickFightDeck());
    match.Then(PointAway);
    match.Then(Hold("fight deck"));
    match.Then(ClickFightDeck());
    match.PlayFight();
    match.Then([&run](ScriptedGame& game, PLAYER&) {
      run.over = gameharness::ScreenOf(game) == SCREEN::GAMEOVER;
      return true;
    });
    match.Then(Hold("reward"));
    match.TakeReward();
    match.Then(PointAway);
    match.Then([&run](ScriptedGame&, PLAYER&) {
      run.residentAfterFight.push_back(ResidentMiB());
      return true;
    });
  }
  match.Then(Hold("shelves"));
  match.Quit();
}

RUN Play() {
  RUN run;
  MatchScript match;
  Script(match, run);
  auto last = std::chrono::steady_clock::now();
  double lastProcessor = ProcessMilliseconds();
  gameharness::SetGameMaker([&] {
    auto* game = new ScriptedGame;
    game->runGameHooks = true;
    game->scriptAfterGame = true;
    game->frameLimit = FrameBound;
    game->DriveClocks(FrameMilliseconds, IntroSpeed * FrameMilliseconds, QueueSpeed * FrameMilliseconds);
    game->onFrame = [&](ScriptedGame& self, int) {
      const auto now = std::chrono::steady_clock::now();
      const double processor = ProcessMilliseconds();
      run.frames.push_back(
          {ScreenName(self), std::chrono::duration<double, std::milli>(now - last).count(), processor - lastProcessor});
      last = now;
      lastProcessor = processor;
      match.Frame(self);
      return !run.over;
    };
    return game;
  });
  WinMain(nullptr, nullptr, nullptr, 0);
  gameharness::SetGameMaker(nullptr);
  return run;
}

// ============================================================ the report

void Report(const RUN& run) {
  // The first frame of the run holds the start-up.
  std::map<std::string, std::vector<double>> byScreen, processorByScreen;
  for (size_t i = 1; i < run.frames.size(); i++) {
    byScreen[run.frames[i].screen].push_back(run.frames[i].milliseconds);
    processorByScreen[run.frames[i].screen].push_back(run.frames[i].processor);
  }
  std::printf("%-13s %7s %10s %10s %10s %12s\n", "screen", "frames", "median ms", "p95 ms", "fps", "cpu ms/frame");
  for (const char* screen : {"intro", "menu", "shelves", "deck browser", "fight", "fight deck", "reward"}) {
    const std::vector<double>& times = byScreen[screen];
    const double median = Percentile(times, 0.5);
    std::printf("%-13s %7zu %10.2f %10.2f %10.1f %12.2f\n", screen, times.size(), median, Percentile(times, 0.95),
                median > 0 ? 1000.0 / median : 0.0, Percentile(processorByScreen[screen], 0.5));
  }
  // The browser over a fight against the fight beside it.
  const double fight = Percentile(processorByScreen["fight"], 0.5);
  const double fightDeck = Percentile(processorByScreen["fight deck"], 0.5);
  if (fight > 0) std::printf("\nfight deck / fight, processor time a frame: %.2f\n", fightDeck / fight);

  std::printf("\nscene changes (longest frame within %d frames of the change)\n", StallReach);
  for (size_t i = 1; i < run.frames.size(); i++) {
    if (run.frames[i].screen == run.frames[i - 1].screen) continue;
    double longest = 0;
    const size_t from = i > StallReach ? i - StallReach : 1;
    for (size_t j = from; j < std::min(run.frames.size(), i + StallReach + 1); j++)
      longest = std::max(longest, run.frames[j].milliseconds);
    std::printf("  %-13s -> %-13s %8.1f ms\n", run.frames[i - 1].screen.c_str(), run.frames[i].screen.c_str(),
                longest);
  }

  std::printf("\nresident memory after each fight\n");
  for (size_t i = 0; i < run.residentAfterFight.size(); i++)
    std::printf("  fight %zu  %7.1f MiB\n", i + 1, run.residentAfterFight[i]);
  if (run.over) std::printf("\nthe heroes fell: the run ended early\n");
}

}  // namespace

int main() {
  char folder[] = "/tmp/screens-frames-XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string problem = gameharness::PrepareGameFolder(folder);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  // Pacing off, sound off, and the playthrough's seed, so the shelves hold
  // the same books at every run.
  const std::string resources = std::string(folder) + "/resources";
  std::ofstream(resources + "/quorl.ini", std::ios::binary)
      << "[SCREEN]\nisfull=no\nusefull=no\nresolutionx=1280\nresolutiony=720\nframerate=0\n[SOUND]\nisactive=no\n";
  std::ofstream(resources + "/seed.json", std::ios::binary) << "{\"seed\":\"estantes\"}";
  if (chdir(folder) != 0) {
    std::perror("chdir");
    return 1;
  }
  const RUN run = Play();
  Report(run);
  std::filesystem::remove_all(folder);
  return run.residentAfterFight.size() == Fights ? 0 : 1;
}
