// A match played as a player plays it, one frame at a time: a script that
// reads the game's state and answers only through the Win32-subset layer's
// input injection (motion, buttons, keys), so the game's own UpdateLogic
// sees what a player's mouse and keyboard would send. Free of the test
// framework: a benchmark drives the screens with it as a test does.
//
//   MatchScript match;
//   match.Enter();     // waits out the intro, clicks "empezar"
//   match.Fight();     // a bookcase, the fight, the reward, the shelves again
//   match.Fight();
//   match.Quit();      // Escape
//   ... in the run's per-frame script: match.Frame(game); ...
//
// Orders are carried out in turn, each from where the last one left the
// game; Then adds a step of the caller's own between them. A fight is three
// orders (ChooseBookcase, PlayFight, TakeReward) that Fight gives in a row,
// so a caller may look at the screens between them. Screen tells which
// screen the game shows.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "PageButton.h"
#include "ScriptedGame.h"
#include "WIN32.h"

namespace gameharness {

enum class SCREEN { LOADING, MENU, SHELVES, FIGHT, REWARD, VICTORY, GAMEOVER };

// The screen the game shows now.
SCREEN ScreenOf(GLOAMWICK& game);
const char* NameOf(SCREEN screen);

// Input queued a step a frame: what the player does next.
class PLAYER {
 public:
  bool Busy() const { return !steps.empty(); }
  // Carries out the next step (input to the game's window, or nothing).
  void Step(HWND window);
  void Wait(int frames);
  void MoveTo(PIXEL at);
  void Button(PIXEL at, bool down);
  void Click(PIXEL at);
  // Presses on one pixel, moves to another holding the button, lets go there.
  void Drag(PIXEL from, PIXEL to);
  // A key pressed, held for some frames and let go.
  void Key(WORD key, int framesHeld = 2);
  void Wheel(int notches);

 private:
  std::deque<std::function<void(HWND)>> steps;
};

// What the script did over the whole run.
struct MATCHRECORD {
  int menuClicks = 0;
  int fightsStarted = 0;  // bookcases clicked
  int fightsWon = 0;      // reward (or victory) screens reached
  int cardsPlayed = 0;
  int turnsEnded = 0;
  int targetsChosen = 0;
  int rewardsTaken = 0;
  bool escapePressed = false;
};

class MatchScript {
 public:
  // Waits out the intro and clicks "empezar": done on the shelves.
  void Enter();
  // From the shelves: clicks the bookcase (1 to 3); done once the fight
  // shows the player's first hand.
  void ChooseBookcase(int bookcase = 1);
  // Plays every affordable card past the play line (clicking a creature in
  // reach when a card asks for one) and END TURN when nothing is left to
  // play. The cards played least in this fight go first, and of those the
  // ones that ask for a target. Done once the reward screen shows (or the
  // game is over or won), or, with a card count, mid-fight once that many cards
  // have been played.
  void PlayFight(int cards = -1);
  // Clicks "continuar" on the reward screen; done back on the shelves.
  void TakeReward();
  // The three above: one fight from the shelves back to the shelves.
  void Fight(int bookcase = 1);
  // Presses Escape.
  void Quit();
  // A step of the caller's own, asked every frame (with the player to queue
  // input on) until it answers true.
  using STEP = std::function<bool(ScriptedGame& game, PLAYER& player)>;
  void Then(STEP step);

  // One frame: the player's next queued input, or the current order's next
  // decision. Call it from the run's per-frame script.
  void Frame(ScriptedGame& game);
  // Every order carried out.
  bool Done() const { return orders.empty() && !player.Busy(); }
  SCREEN Screen() const { return screen; }
  const MATCHRECORD& Record() const { return record; }

 private:
  // An order's decision for this frame: true once the order is done.
  using ORDER = std::function<bool(ScriptedGame& game)>;
  // The next move of a fight: a target, a card, or END TURN.
  void DecideInFight(ScriptedGame& game);

  std::deque<ORDER> orders;
  PLAYER player;
  PAGEBUTTON startButton{"start"};
  // How often each card was played in the current fight.
  std::map<const CARD*, int> playedThisFight;
  MATCHRECORD record;
  SCREEN screen = SCREEN::LOADING;
};

// Where to click, found with the game's own cameras and picks (window
// pixels, y from the top; not found when the screen shows none).
PIXEL BookcasePixel(ScriptedGame& game, int bookcase);
PIXEL CardPixel(ScriptedGame& game, const CARD* card);
PIXEL PastThePlayLine(ScriptedGame& game);
PIXEL PickableCreaturePixel(ScriptedGame& game);
// The cards the open deck browser shows, each with a pixel well inside it.
std::map<const CARD*, PIXEL> DeckCardPixels(ScriptedGame& game);
// The centre of an overlay item.
PIXEL ItemPixel(ScriptedGame& game, const QUORL::OVERLAY::ITEM* item);

}  // namespace gameharness
