// The game as a program: the engine's hooks (configure, start, per-frame
// logic, notifications, teardown), the intro that plays while the load
// thread builds the game, the top states and the phase dispatcher.
//
// Threads: the load thread runs GLOAMWICK::Load beside the intro. The main
// thread touches what the load builds only once the load has ended: the
// arrow keys wait for it, "start" clicked while it works begins the game in
// the first frame after it has returned (the frames, and with them Escape
// and the window's close, go on meanwhile), and the teardown joins a load
// still running before it empties anything.
//
// Ending while the load runs: Escape (the stop key: the main object sets the
// stop request as its message is pumped, long work on the main thread finds
// it waiting, and the logic here ends on it), the window's close and an
// interrupt (the main object) set the stop request, at which the load gives
// up within moments. The teardown waits for it at most LoadStopMilliseconds
// of the load's own time;
// a load still running then (stuck in work that never looks at the request)
// is left alone: nothing it touches is emptied or destroyed, and the
// program ends with its usual closing line and status (ZMAIN::End).
//
// Sections: the intro's steps; the load thread; hooks; the start of a game;
// top states and phases.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>

#include "CAMERA.h"
#include "FACTORY.h"
#include "GLOAMWICK.h"
#include "GRPSCENE.h"
#include "INPBUTTON.h"
#include "INPDEVICE.h"
#include "INPMANAGER.h"
#include "GRPWIDGETPASS.h"
#include "LOADTIME.h"
#include "LOG.h"
#include "MENUPAGE.h"
#include "NODE.h"
#include "OBJECT.h"
#include "RESOURCEFOLDERS.h"
#include "SNDFACTORY.h"
#include "STOPREQUEST.h"
#include "ZMUTEX.h"

namespace {

// ================================================================ the intro's steps

struct INTROSTEP {
  int32_t milliseconds;
  int32_t kind;  // 0 wait, 1 fade in, 2 fade out, 7 sound, 9 the menu page
  const char* resource;
};

// About 40 seconds of sounds, logo and paper pictures, then the menu page.
// clang-format off
constexpr INTROSTEP introSteps[] = {
    {0, 7, "poweron.mp3"},
    {3000, 1, "quorl_logo.png"},
    {0, 7, "quorl_audio.ogg"},
    {2000, 0, ""},
    {3000, 2, "quorl_logo.png"},
    {0, 7, "Oppressive Gloom.mp3"},
    {0, 7, "intro.mp3"},
    {10000, 1, "paper1.png"},
    {15000, 1, "paper2.png"},
    {7000, 1, "paper3.png"},
    {0, 9, "gloamwick.html"},
};
// clang-format on

constexpr int WidgetClickedMessage = 38;
constexpr int KeyRightArrow = 37;
constexpr int KeyLeftArrow = 35;
constexpr float CardCameraStep = 0.1f;
constexpr const char* MenuMusic = "Oppressive Gloom.mp3";

// ================================================================ the load thread

// The game whose load has returned; the main thread reads the card scene
// only after this names it (release here, acquire there).
std::atomic<const GLOAMWICK*> loadedGame{nullptr};

// What the program's end waits for a load that was asked to stop: it gives
// up between files and inside long decodes within moments, and the program
// must close within 2 s of the request, its closing lines included; the
// rest of the 2 s is for the main thread to see the request (a frame, or a
// slow one under load) and to tear down. Counted on the load's own time
// (LOADTIME.h): what the machine's other work holds it up is not its fault.
constexpr uint32_t LoadStopMilliseconds = 1000;
// How often the end looks whether the load has returned.
constexpr uint32_t LoadLookMilliseconds = 10;

uint32_t RunLoad(void* argument) {
  LOADTIME::RecordLoadThread();
  auto* game = static_cast<GLOAMWICK*>(argument);
  const uint32_t result = GLOAMWICK::Load(game);
  loadedGame.store(game, std::memory_order_release);
  return result;
}

// Waits for the load's end (0: without a limit; else for at most that many
// milliseconds of the load's own time), then releases the thread and
// deletes its object. False, with the thread left as it is, when the load
// has not returned within the time.
bool JoinLoad(ZTHREAD*& thread, const GLOAMWICK* game, uint32_t milliseconds) {
  if (!thread) return true;
  if (milliseconds != 0) {
    LOADTIME::STOPWATCH watch;
    while (loadedGame.load(std::memory_order_acquire) != game && watch.LoadMilliseconds() < milliseconds)
      thread->Wait(LoadLookMilliseconds);
    if (loadedGame.load(std::memory_order_acquire) != game) return false;
  }
  // Returned: only the thread's own end is left.
  thread->Wait(0);
  thread->Kill();
  delete thread;
  thread = nullptr;
  return true;
}

bool LoadReturned(const GLOAMWICK* game, const ZTHREAD* thread) {
  return !thread || loadedGame.load(std::memory_order_acquire) == game;
}

// Any state but idle (a device without the button answers "no button").
bool IsActive(INPDEVICE* device, int32_t code) {
  if (!device) return false;
  const INPBUTTON::STATE state = device->GetButtonState(code);
  return state != INPBUTTON::IDLE && state != INPBUTTON::NO_BUTTON;
}

}  // namespace

// ================================================================ hooks

bool GLOAMWICK::Configure() {
  // Before the configuration is read: from here on lines reach only the
  // debug printer, and a run leaves no log file behind.
  QUORL::LOG::GetInstance()->SetEnabled(false);
  if (!QUORL::APPLICATION::Configure()) return false;
  // The window carries the game's name, as any desktop program's does.
  SetWindowTitle(WindowTitle);
  // Escape asks for the stop as soon as its message is pumped, and a long
  // step of a frame (the menu page's build with its pictures) finds it
  // waiting: the frame's work gives up at once rather than at its end.
  SetStopKey(INPBUTTON::KEY_ESCAPE);
  return true;
}

bool GLOAMWICK::Start() {
  SetGame(this);
  heldBudget = std::make_unique<QUORL::LOADBUDGET::SCOPE>(QUORL::LOADBUDGET::GAME_LOAD_BYTES);

  // The intro scene is set up before the load thread starts, so its first
  // set-up registers the built-in programs and the intro's first frames
  // never wait on the load's scene set-ups for the registry's lock.
  introRunning = 1;
  introScene.Init();
  introScene.DeleteLights();

  loadedGame.store(nullptr, std::memory_order_relaxed);
  loadThread = QUORL::FACTORY::Instance()->CreateThread("load", &RunLoad, this);
  if (loadThread) {
    loadThread->Start();
  } else {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GLOAMWICK::Start", "%s", "Unable to create the load thread");
  }

  intro.SetScene(&introScene);
  for (const INTROSTEP& step : introSteps) intro.AddStep(step.milliseconds, step.kind, step.resource);
  introScene.AddEntity(&intro);
  // The intro's end message reaches OnNotify, which lets it pass.
  Subscribe(&intro);

  topState = TOP_INTRO;
  return true;
}

// The frame draws before its logic reads Escape, and a draw may make a
// large texture's first upload: a frame whose keyboard holds Escape asks for
// the stop and draws nothing, and the logic ends the program in this frame.
void GLOAMWICK::DrawScenes() {
  const auto now = std::chrono::steady_clock::now();
  lastFrameLong = frameBegan != std::chrono::steady_clock::time_point{} && now - frameBegan > LongFrame;
  frameBegan = now;
  if (IsActive(keyboard, INPBUTTON::KEY_ESCAPE)) {
    QUORL::STOPREQUEST::Request();
    return;
  }
  QUORL::APPLICATION::DrawScenes();
}

bool GLOAMWICK::UpdateLogic() {
  // The quit key first, in every state: nothing else runs in its frame and
  // nothing waits for the load (it is asked to stop; the teardown joins it).
  if (IsActive(keyboard, INPBUTTON::KEY_ESCAPE)) {
    QUORL::STOPREQUEST::Request();
    return false;
  }

  // Both arrows are read every frame, the right one first.
  const bool right = IsActive(keyboard, KeyRightArrow);
  const bool left = IsActive(keyboard, KeyLeftArrow);
  const bool loadDone = LoadReturned(this, loadThread);
  if ((right || left) && loadDone) SlideHand((right ? CardCameraStep : 0.0f) - (left ? CardCameraStep : 0.0f));

  const bool going = StepTopState(loadDone);
  KeepPressesToTheShownScreen();
  return going;
}

bool GLOAMWICK::StepTopState(bool loadDone) {
  switch (topState.load()) {
    case TOP_NONE:
      // The load passes through state 0 early in its run; the next frame is
      // the intro's again.
      GRPAPPLICATION::OnStarted();
      topState = TOP_INTRO;
      return true;
    case TOP_INTRO:
      if (startPending && loadDone) {
        startPending = false;
        BeginGame();
        return true;
      }
      // The end is asked for and its message not yet read (Escape found
      // waiting in the queue, an interrupt): nothing more is drawn ahead or
      // built; the next step of the main loop reads it.
      if (QUORL::STOPREQUEST::Requested()) return true;
      // What the load built is the main thread's from here on: the shelves
      // are drawn ahead, a part a frame, before the intro draws.
      if (loadDone && loadThread) WarmUpShelves();
      // Once the intro has finished, its plane shows nothing over the menu
      // page (the page's retained scene draws that) but was still shaded
      // over the whole screen every frame.
      if (introRunning && !intro.IsFinished()) introScene.Update();
      if (!menuPageChecked) CheckMenuPage();
      return true;
    case TOP_PLAYING:
      // Asked to end (the request found in the window's queue during a long
      // step): the frame draws nothing, and a phase's work would be for
      // nobody; the next step of the main loop reads the request.
      if (QUORL::STOPREQUEST::Requested()) return true;
      return PhaseDispatch();
    case TOP_GAMEOVER: return GameOverStep();
    default: return true;
  }
}

int32_t GLOAMWICK::ShownScreen() const {
  switch (topState.load()) {
    case TOP_PLAYING: return static_cast<int32_t>(phase);
    case TOP_GAMEOVER: return -2;
    default: return -1;  // the intro and its menu page
  }
}

void GLOAMWICK::KeepPressesToTheShownScreen() {
  // The frame's work handed over to another screen: no press is taken
  // until that screen is on the display. A press made before then (the
  // second of a double click on the button that led here) was aimed at
  // what the player saw, not at this screen or anything under it.
  INPMANAGER* input = INPMANAGER::Instance();
  const int32_t screen = ShownScreen();
  if (screen != pressScreen) {
    pressScreen = screen;
    pressScreenShown = false;
    input->TakePressesFrom(UINT64_MAX);
    return;
  }
  // A frame of the screen's own, not of its building: the frame presented
  // next is its first on the display, and presses made from then on are
  // its.
  if (pressScreenShown) return;
  pressScreenShown = true;
  input->TakePressesFrom(input->GetPresentedFrames() + 1);
}

bool GLOAMWICK::OnNotify(int message, GRPSUBJECT* subject) {
  if (message != WidgetClickedMessage || !subject) return true;
  const std::string name = static_cast<const GRPNAMED*>(subject)->GetName();
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GLOAMWICK::OnNotify", "w %s", name.c_str());
  if (name == "start") {
    // A click while the load works is kept for the frame after it has
    // returned: a main thread held in a join here would read neither
    // Escape nor the window's close until then.
    if (LoadReturned(this, loadThread))
      BeginGame();
    else
      startPending = true;
  } else if (name == "exit") {
    SetExitReason(ZEXITREASON::USER_REQUEST);
  }
  return true;
}

bool GLOAMWICK::Teardown() {
  // Escape during the intro leaves the load running: it must end before the
  // libraries and scenes it fills are emptied. Whatever ends the program,
  // what the load still has to build is no longer wanted.
  QUORL::STOPREQUEST::Request();
  if (!JoinLoad(loadThread, this, LoadStopMilliseconds)) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GLOAMWICK::Teardown",
                        "the load has not stopped within %u ms: the program ends without emptying what it fills",
                        LoadStopMilliseconds);
    SetThreadsStillRunning();
    return true;
  }

  // The scenes that only list what others own let go of it; the stage and
  // shelves scenes keep the figures they own and delete them with themselves.
  // The card scene lists the hand's visuals, which their cards own.
  explore.exploreUIScene.GetObjects().clear();

  // Every card instance is in allCards; the other piles share them.
  std::set<CARD*> cards(deck.allCards.begin(), deck.allCards.end());
  for (std::vector<CARD*>* pile :
       {&deck.allCards, &deck.drawPile, &deck.discardPile, &deck.last, &deck.hand, &deck.unused}) {
    cards.insert(pile->begin(), pile->end());
    pile->clear();
  }
  draggedCard = nullptr;
  playedCard = nullptr;
  for (CARD* card : cards) DeleteCardInstance(card);

  // The libraries own their cards' visuals and their books' figures.
  for (auto& [id, card] : cardLibrary) delete card.visual;
  cardLibrary.clear();
  for (auto& [id, creature] : bookLibrary) delete creature.figure;
  bookLibrary.clear();

  // The creature records of the fight and of the shelves; their figures
  // belong to the stage and shelves scenes.
  std::set<CREATURE*> creatures(encounterCreatures.begin(), encounterCreatures.end());
  creatures.insert(heroes.begin(), heroes.end());
  creatures.insert(enemies.begin(), enemies.end());
  creatures.insert(shelfCreatures.begin(), shelfCreatures.end());
  for (CREATURE* hero : explore.heroFigures) creatures.insert(hero);
  for (std::vector<ENCOUNTER>& shelf : explore.shelves) {
    for (ENCOUNTER& encounter : shelf) {
      creatures.insert(encounter.shelfFigures.begin(), encounter.shelfFigures.end());
      encounter.shelfFigures.clear();
    }
  }
  creatures.insert(finalEncounter.shelfFigures.begin(), finalEncounter.shelfFigures.end());
  finalEncounter.shelfFigures.clear();
  creatures.erase(nullptr);
  shelfCreatures.clear();
  encounterCreatures.clear();
  heroes.clear();
  enemies.clear();
  for (CREATURE*& hero : explore.heroFigures) hero = nullptr;
  executions.clear();
  for (CREATURE* creature : creatures) delete creature;
  return true;
}

// ================================================================ the menu page

void GLOAMWICK::CheckMenuPage() {
  GRPWIDGETPASS* pass = intro.GetPagePass();
  // The intro adds the page at its first update; until then there is
  // nothing to check.
  GRPSCENE* mainRetainedScene = GetMainScene();
  ZMUTEXLOCK hold(mainRetainedScene ? mainRetainedScene->GetMutex() : nullptr);
  if (!pass || !pass->FindPage(MENUPAGE::kFile)) return;
  menuPageChecked = true;
  MENUPAGE::ReplaceUnsoundPage(pass, RESOURCEFOLDERS::Instance()->GetFolder("graphics"));
}

// ================================================================ the start of a game

void GLOAMWICK::BeginGame() {
  // The load has returned (OnNotify keeps an earlier click for later): only
  // the thread's own end is left to join.
  JoinLoad(loadThread, this, 0);
  // Asked to end meanwhile (an interrupt): the load gave up part way, and
  // the program ends at the next step of its loop.
  if (QUORL::STOPREQUEST::Requested()) return;

  // The renderer draws the main retained scene under this mutex: once it is
  // inactive the menu page is no longer drawn.
  GRPSCENE* mainRetainedScene = GetMainScene();
  ZMUTEXLOCK hold(mainRetainedScene ? mainRetainedScene->GetMutex() : nullptr);
  if (mainRetainedScene) mainRetainedScene->SetActive(false);

  const auto menuMusic = music.find(MenuMusic);
  if (menuMusic != music.end() && menuMusic->second) {
    if (SNDFACTORY* sound = QUORL::FACTORY::Instance()->GetSoundFactory()) sound->StopSound(menuMusic->second);
  }

  topState = TOP_PLAYING;

  intro.visible = false;
  introScene.GetEntities().clear();
  introScene.visible = false;

  phase = PHASE::EXPLORATION_SETUP;
}

// ================================================================ top states and phases

bool GLOAMWICK::PhaseDispatch() {
  // A value that names no phase runs nothing. The phases' answers are not read.
  switch (phase) {
    case PHASE::EXPLORATION_SETUP: SetupExplore(); break;
    case PHASE::EXPLORATION: ExplorePhase(); break;
    case PHASE::COMBAT: CombatPhase(); break;
    case PHASE::REWARD_SCREEN: EndOfCombat(); break;
    case PHASE::REWARD_SETUP: RewardScene(); break;
    case PHASE::VICTORY_SETUP: VictoryScene(); break;
    case PHASE::VICTORY_SCREEN: EndOfGame(); break;
    default: break;
  }
  return true;
}

bool GLOAMWICK::GameOverStep() {
  SetExitReason(ZEXITREASON::FINISHED);
  return false;
}
