// The card game's application object: its data model (the deck, the sides,
// the scenes, the libraries' companions) and the few operations other game
// code calls on it. It is the program's application: its hooks (PROGRAM.cpp)
// start the load thread and the intro and run the top states and phases.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ANIMATION.h"
#include "APPLICATION.h"
#include "EXECUTION.h"
#include "INTRO.h"
#include "LOADBUDGET.h"
#include "OVERLAY.h"
#include "RECORDS.h"
#include "SCENE.h"

class SNDELEMENT;
class ZTHREAD;

namespace QUORL {
class MATERIAL;
class OBJECT;
}  // namespace QUORL

class GLOAMWICK : public QUORL::GAME, public QUORL::ANIMATION::OBSERVER {
 public:
  // The player's card piles.
  struct DECK {
    std::vector<CARD*> allCards;
    std::vector<CARD*> unused;
    std::vector<CARD*> drawPile;
    std::vector<CARD*> hand;
    std::vector<CARD*> discardPile;
    std::vector<CARD*> last;  // only emptied at teardown

    // One frame of the open deck browser at the shelves: wheel scrolling
    // (ScrollDeckBrowser) and card toggling.
    void Pick();
  };

  class INTRO : public QUORL::INTRO {};

  // The shelves stage: three shelves of encounters and the figures around them.
  struct EXPLORE {
    std::vector<ENCOUNTER> shelves[3];
    CREATURE* heroFigures[4] = {};
    QUORL::OBJECT* rewardFigures[4] = {};
    QUORL::OVERLAY* exploreOverlay = nullptr;
    QUORL::SCENE exploreUIScene;
    std::map<std::string, QUORL::OVERLAY::ITEM*> exploreItems;
  };

  enum TOPSTATE : int32_t { TOP_NONE = 0, TOP_INTRO = 1, TOP_PLAYING = 4, TOP_GAMEOVER = 5 };

  // The game's phases while playing, each named for the step PhaseDispatch
  // runs in it every frame. The numbers are the phases' own (ShownScreen
  // answers them); no phase is 2.
  enum class PHASE : int32_t {
    EXPLORATION_SETUP = 0,  // SetupExplore, one frame
    EXPLORATION = 1,        // ExplorePhase
    COMBAT = 3,             // CombatPhase
    REWARD_SCREEN = 4,      // EndOfCombat
    REWARD_SETUP = 5,       // RewardScene, one frame
    VICTORY_SETUP = 6,      // VictoryScene, one frame
    VICTORY_SCREEN = 7,     // EndOfGame
  };

  GLOAMWICK() = default;
  ~GLOAMWICK() override = default;

  // The name the game's window shows on the desktop.
  static constexpr const char* WindowTitle = "Gloamwick";

  // The game object the start hook registered; null before it.
  static GLOAMWICK* GetGame();
  // Registers the game object (the start hook's first step; tests call it).
  static void SetGame(GLOAMWICK* game);
  // Ends the game: the registered game's top state becomes game over. Logs
  // and does nothing without a registered game.
  static void GameOver();

  // Exchanges the two cards' places in the hand; nothing unless both are in it.
  void SwapHandCards(CARD* first, CARD* second);

  // Takes a dead creature off the board: out of its side, its figure and
  // overlays hidden, state dead; game over once no hero is left standing. A
  // creature already removed is left as it is, so a second call in the same
  // pass changes nothing.
  void RemoveDeadCreature(CREATURE* creature);

  // Combat with the mouse, encounters and rewards.
  // The per-frame step of combat; always true.
  bool CombatPhase();
  // Lays the hand out for this frame and moves the dragged card with the cursor.
  void HandleHand();
  // Moves the card camera along x by the step (the arrow keys), so far as
  // a full hand stays within the band between the status panels' columns
  // (HandRoom): no card covers a panel, and the hand never leaves the window.
  void SlideHand(float step);
  // The hand's spacing on the table and the card camera's slide that keeps a
  // full hand within that band, measured through the card camera on the
  // current screen.
  struct HANDROOM {
    float step = 0.8f;  // between two cards' places
    float lowest = 0.0f;
    float highest = 0.0f;
    float playedX = -1.0f;  // where the played card waits, on the table's x
  };
  HANDROOM HandRoom();
  // The card camera back on its own place: the hand as it is laid out.
  void ResetHandSlide();
  // Picks a hand card up: it alone is selected, and it follows the mouse.
  void SelectCard(CARD* card);
  // Drops the card, playing it past the play line; null only forgets the drag.
  void ReleaseCard(CARD* card);
  // Logs while the dragged card lies past the play line.
  void OnCardDrag(CARD* card);
  // Pays the card and queues one record per effect, then its discard.
  void OnCardExecute(CARD* card);
  // 0 with an empty queue, 1 when the creature lies within the front record's
  // range, 2 beyond it.
  int32_t CheckPickRange(CREATURE* creature);
  // Every frame of a waiting pick: drops taken targets that have fallen and,
  // once nobody is left to choose, ends the pick with those it has, or gives
  // the played card back when it has none.
  void KeepTargetPickAnswerable();
  // The played card whose pick at the front has nobody to choose, before any
  // of its effects ran: its records and its discard leave the queue, its
  // cost goes back to its hero, it goes back to the hand, and "Sin objetivo"
  // rises over the hero. False (nothing changed) for any other front.
  bool GiveBackPlayedCard();
  // The information label's word while a pick waits and no creature it may
  // take is under the pointer: "Elige un enemigo", "Elige un héroe" or
  // "Elige un objetivo", by the pick's side.
  void AskForTarget(int32_t pickMask);
  // Polls the information label, END TURN and DECK.
  void UILogic();
  // Ends the current side's turn; nothing while records are queued.
  void EndTurn();
  // Names the creature whose figure the object is in the information label;
  // null, or the figure of an encounter's creature no longer on the board,
  // hides it; another object leaves it as it was.
  void ShowHoverInfo(QUORL::OBJECT* object);
  // The card (when given) is no longer in play, and no card is played.
  void ClearPlayedCard(CARD* card);
  // Builds the stage, the heroes and the enemies of the encounter and starts
  // the player's first turn (COMBAT); always true.
  bool SetupEncounter(ENCOUNTER* encounter);
  // The stage camera's distance from the table's middle: 5, and farther in
  // a window narrower than 16:9, so that the table shows as wide as at 16:9.
  float StageCameraDistance();
  // Builds the reward screen with its four new cards (REWARD_SCREEN); always
  // true.
  bool RewardScene();
  // Shows the reward screen; its button unlocks the encounter's class and
  // returns to the shelves (EXPLORATION_SETUP); always true.
  bool EndOfCombat();
  // Adds the class's reward cards to every card the player owns.
  void AddClassRewards(int32_t classCode);

  // Exploration of the shelves and the deck browser.
  // One encounter of a shelf: books drawn from the book table for the
  // shelf's area word (empty: any area) and the encounter's place (1 to 6)
  // on its shelf, strongest first.
  static ENCOUNTER GenerateEncounter(const std::string& area, int32_t position);
  // Six generated encounters on each of the three shelves, and the final one.
  void GenerateShelfEncounters();
  // The shelves stage after its scene, light and model are set up: hero
  // figures, the generated encounters with their book figures, the final
  // encounter, the reward figures, the lich and the shelves' captions.
  void PopulateShelvesStage();
  // EXPLORATION_SETUP: the shelves' music and interface, won books hidden,
  // the heroes of unlocked classes shown and the locked ones waiting on their
  // shelves; then EXPLORATION. Always true.
  bool SetupExplore();
  // EXPLORATION, every frame: the shelves drawn, the shelf under the pointer
  // outlined and captioned and, when pressed, fought; the interface and the
  // open deck browser over them. Always true.
  bool ExplorePhase();
  // Fights the first book of the shelf (1 to 3) not yet won, or the final
  // encounter once the shelf is empty. Always true.
  bool ChooseBook(int32_t shelf);
  // Opens the deck browser when it is closed and closes it when it is open.
  bool ShowDeck(int32_t mode);
  // Closes the browser when it is open over a fight: a fight's turn or end
  // changes the piles and the table it was opened over.
  void CloseFightBrowser();
  // The cards the deck browser shows, in their order, their grey marks set
  // and applied: mode 1 every card, grey when out of the draw pile; mode 0
  // the draw pile, all in colour.
  std::vector<CARD*> DeckBrowserCards(int32_t mode);
  // The browser's grid: cards to a row, and a cell's share of the screen's
  // width (the rows 1.2 times as tall).
  static constexpr int32_t DeckColumns = 5;
  static constexpr float DeckCellWidthShare = 0.15f;
  // Scrolls the open deck browser's cards by the wheel's turn since the last
  // frame, between the first row at the top and the last row in its place;
  // the shelves' and a fight's frames both call it while it is open.
  void ScrollDeckBrowser();

  // Combat rules: the execution queue, the effects, turns, piles and intentions.
  // The queue's clock in milliseconds and the rules' integer draw in [a, b];
  // the steady clock and the shared random engine unless tests put their own
  // in. A new clock (null: the steady clock again) also forgets the queue's
  // next due time, so the next ProcessExecutions starts counting afresh.
  using EXECUTIONCLOCK = std::function<int64_t()>;
  using RANDOMSOURCE = std::function<int(int, int)>;
  static void SetExecutionClock(EXECUTIONCLOCK clock);
  static void SetRandomSource(RANDOMSOURCE source);
  static int Random(int a, int b);
  // Runs the front record once it is due; at most one record per call.
  void ProcessExecutions();
  // False while the record must stay at the front (a pick waiting) or when it
  // has already run; true when it is done and must be removed.
  bool RunExecution(EXECUTION& record);
  // Removes the front record; the next record of the same acting creature
  // takes over its targets.
  void PopExecution();
  void AddToTarget(CREATURE* creature);
  static std::string PrintExecution(const EXECUTION& record);
  CREATURE* FindCreature(const QUORL::OBJECT* figure) const;
  std::vector<CREATURE*> GetTargets(const CREATURE* actor, int32_t sides, int32_t range) const;
  std::vector<CREATURE*> GetCreaturesByClass(int32_t classCode, int32_t sides) const;
  static int32_t GetRange(const CREATURE* a, const CREATURE* b);
  static int32_t GetBookTier(const std::string& book);
  void Strike(CREATURE* target, int32_t value, const std::string& fxName, const EFFECT& effect, CREATURE* originator);
  void Steal(CREATURE* target, int32_t value, const std::string& fxName, const EFFECT& effect, CREATURE* originator);
  void Block(CREATURE* target, int32_t value, const std::string& fxName);
  void ChangeStat(const std::string& stat, CREATURE* target, int32_t value, const std::string& fxName = {});
  void Slay(CREATURE* target, int32_t value, const std::string& fxName = {});
  void Exorcise(CREATURE* target, int32_t value, const std::string& fxName, const EFFECT& effect);
  bool StartTargetPick();
  bool EndTargetPick();
  void StartTurn();
  void DrawCard();
  void DiscardCard(CARD* card);
  void FinishPlayedCard();
  void DiscardHand();
  void Reshuffle();
  void PushIntentions(CREATURE* enemy);
  void RenumberCreatures();
  bool EncounterWon();
  // The heroes of the fight that are down (dying, taken off the board, or
  // without life) join fallenClasses: they stay out of every later fight.
  void NoteFallenHeroes();
  bool HasFallen(int32_t classCode) const { return fallenClasses.count(classCode) > 0; }
  // The final encounter won (the hook EncounterWon calls for it): the table
  // stops where it stands (no turn starts again, no hand is dealt, the
  // fight's browser closes), the win is logged and the victory screen
  // follows (VICTORY_SETUP); always true.
  bool FinalVictory();
  // VICTORY_SETUP: builds the victory screen in the reward screen's look,
  // with its title, the line that the lich has fallen and the button "fin",
  // and draws it (VICTORY_SCREEN); always true.
  bool VictoryScene();
  // VICTORY_SCREEN, every frame: shows the victory screen; its button ends the
  // program as game over does (top state 5: exit reason 2); always true.
  bool EndOfGame();
  // Data files, the load task, scenes and cameras.
  // The load task, the function of the thread "load" (its argument the
  // game): seed, font, music, card scene, materials, fx, books, class stats,
  // cards, starting deck, shelves. Always runs to its end; answers 0.
  static uint32_t Load(void* game);
  // Seeds the random generator from the text of "seed" in the resource
  // root's "seed.json" when there is one; true.
  bool LoadSeed();
  // The three data files are held to DATAFILELIMITS.h: a file outside its
  // bounds is refused whole, an entry outside them alone, each with a line.
  // Fills the book library from the file; false when the file is refused
  // (missing, unreadable, too large, empty, cut short, without its list).
  bool LoadLibrary(const std::string& path);
  // Fills the card library from the file, each card with its visual; true.
  bool LoadCards(const std::string& path);
  // The effect icons' materials and sounds from the file; true.
  bool LoadFx(const std::string& path);
  // Each class's start stats from its hero book (warned when missing).
  void SetClassStats();
  // The starting deck into allCards and the draw pile (missing ids warned).
  void DealStartingDeck();
  // The shelves' planks, the interface materials and the reward background.
  void CreateMaterials();
  // The three pieces of music, whole in memory, at half volume.
  void LoadMusic();
  // The card scene "cards" and its camera "card_Cam", looking down.
  void BuildCardScene();
  // A new UI scene with its camera, overlay and END TURN and DECK buttons,
  // and the targeting strip in the stage scene; true.
  bool BuildUIScene();
  // The deck browser's scene (its camera made once), its panel and the
  // cards of the mode laid out ten to a row; true.
  bool BuildDeckScene(int32_t mode);
  // A new exploration UI scene with its camera and overlay.
  void BuildExploreUIScene();
  // The shelves scene's camera, light and model: the first half of
  // BuildShelvesStage.
  void BuildShelvesScene();
  // The shelves scene and then the shelves' encounters and figures.
  void BuildShelvesStage();
  // Cards and the hand; creature figures, floating texts and effect icons.
  // A copy of the card (every field) whose visual is a newly built card
  // object, owned by the returned card. Safe on the load thread: no GL call.
  CARD BuildCardVisual(const CARD& card);
  // A new instance of the library card of that id, with a clone of its
  // visual, appended to the list; null (and the list unchanged) when the
  // library lacks the id. The instance owns its visual: free both with
  // DeleteCardInstance.
  CARD* CreateCardInstance(std::vector<CARD*>& cards, const std::string& id);
  // Takes the card's visual out of the game's scenes, deletes it and the card.
  void DeleteCardInstance(CARD* card);
  // Places a card just appended to the hand in the card scene.
  void LayoutHandCard(CARD* card);
  // Colour or black-and-white shaders by the card's grey flag.
  void SetCardPlayable(CARD* card);
  // A new enemy of the book on the stage spot of that name, appended to
  // enemies; null when the book's template has no figure.
  CREATURE* BuildEnemyFigure(const std::string& book, const std::string& figureName);
  // A new hero of the book on the stage spot of that name; the caller
  // appends it to heroes. Null when the book's template has no figure.
  CREATURE* BuildHeroFigure(const std::string& book, const std::string& spot);
  // A figure of the book on the shelves' node of that name, in no list; a
  // book without a figure gives a creature without one (logged).
  CREATURE* PlaceShelfHero(const std::string& book, const std::string& nodeName);
  CREATURE* PlaceShelfBook(const std::string& book, const std::string& nodeName);
  void BuildStatusIcons(CREATURE* creature);
  void BuildFxOverlay(CREATURE* creature);
  // The enemy's intention icon shows the cell of its intention's kind.
  void ShowIntention(CREATURE* creature);
  void ShowFloatingText(CREATURE* creature, const std::string& text);
  // Brings the creature's panel and icons in line with its stats.
  void RefreshFigure(CREATURE* creature);
  // The figures' per-frame work in combat: deaths, hiding, rising texts.
  void UpdateFigures();

  // The program: the engine's hooks, the start of a game, the phases.
  // Switches the log file off, then the engine's defaults.
  bool Configure() override;
  // Registers the game, starts the load thread and the intro; top state 1.
  bool Start() override;
  // Escape ends the program; the arrows move the card camera; then the top
  // state's step.
  bool UpdateLogic() override;
  // Reads Escape before the frame draws (see PROGRAM.cpp).
  void DrawScenes() override;
  // The menu page's clicks (message 38): "start" begins the game, "exit"
  // ends the program with reason 3.
  bool OnNotify(int message, GRPSUBJECT* subject) override;
  // Asks a load still running to stop and joins it (a bounded time: a load
  // that has not ended by then is left running, nothing is emptied and the
  // application is marked to end without tearing down), then lets go of the
  // piles, scenes and libraries.
  bool Teardown() override;
  // Once the intro has added the menu page: a page file that is unreadable
  // or has no "start" or "exit" button gives way to a plain menu (logged).
  void CheckMenuPage();
  // Joins the load, which has returned, takes the menu page and the intro
  // away; EXPLORATION_SETUP.
  void BeginGame();
  // Runs the current phase's step; true.
  bool PhaseDispatch();
  // The top state's step of the frame (UpdateLogic after the keys).
  bool StepTopState(bool loadDone);
  // The screen the frame showed: the phase's number while playing, -1 the
  // intro and its menu page, -2 game over.
  int32_t ShownScreen() const;
  // After each frame's logic: a screen that takes over takes presses made
  // only once its first frame of its own is on the display (INPMANAGER).
  void KeepPressesToTheShownScreen();
  // Once the load has ended, at each frame of the intro and menu: draws the
  // next part of the shelves, then their interface, where nobody sees it
  // (WARMUP.cpp), so the shelves' first frame compiles and uploads nothing.
  // True once all is drawn. It draws only in spare time: nothing in a
  // frame that has already run long, or that follows a long one.
  bool WarmUpShelves();
  // Top state 5: exit reason 2; false.
  bool GameOverStep();

  // The animation players' reports: heard, nothing to do. The application's
  // own OnStarted() stays callable beside the player's.
  using GRPAPPLICATION::OnStarted;
  bool OnStarted(QUORL::OBJECT*) override { return true; }
  bool OnFinished(QUORL::OBJECT*, QUORL::ANIMATION*) override { return true; }
  bool OnEvent(QUORL::OBJECT*, QUORL::ANIMATION*) override { return true; }
  bool OnLooped(QUORL::OBJECT*, QUORL::ANIMATION*) override { return true; }

  int32_t handSize = 5;
  PHASE phase = PHASE::EXPLORATION_SETUP;
  uint8_t pickWaiting = 0;
  QUORL::OBJECT* targetingStrip = nullptr;
  int32_t activeSide = 0;  // 0 the heroes act, 1 the enemies
  // END TURN was pressed while the queue still ran: the player's turn ends
  // as soon as it is empty.
  bool endTurnWaiting = false;
  std::deque<EXECUTION> executions;
  std::map<int32_t, bool> unlockedClasses;
  // The classes whose hero fell in a fight: no figure, panel, target or
  // card of theirs in the fights that follow, nor on the shelves.
  std::set<int32_t> fallenClasses;
  std::vector<CREATURE*> heroes;
  std::vector<CREATURE*> enemies;
  INTRO intro;
  QUORL::SCENE introScene;
  QUORL::OVERLAY* uiOverlay = nullptr;
  QUORL::SCENE uiScene;
  QUORL::SCENE cardScene;
  QUORL::SCENE deckScene;
  ENCOUNTER* currentEncounter = nullptr;
  CARD* draggedCard = nullptr;
  CARD* playedCard = nullptr;
  DECK deck;
  std::map<int32_t, QUORL::MATERIAL*> uiMaterials;
  std::map<std::string, QUORL::MATERIAL*> fxMaterials;
  std::map<std::string, SNDELEMENT*> fxSounds;
  uint8_t introRunning = 1;
  bool menuPageChecked = false;
  // "start" was clicked while the load still worked: the game begins in the
  // first frame after the load has returned.
  bool startPending = false;
  // The drawing ahead of the shelves: its next step (WARMUP.cpp), and
  // whether all of it, the interface too, has been drawn.
  size_t shelvesWarmStep = 0;
  bool shelvesWarm = false;
  // When this frame's drawing began, and whether the frame before it ran
  // long (DrawScenes keeps both; the drawing ahead reads them). A frame is
  // long past a quarter of a second: a stall, not a slow machine's ordinary
  // frame.
  static constexpr std::chrono::milliseconds LongFrame{250};
  std::chrono::steady_clock::time_point frameBegan{};
  bool lastFrameLong = false;
  std::atomic<int32_t> topState{TOP_NONE};  // the load thread writes it
  QUORL::SCENE shelvesScene;
  QUORL::SCENE rewardScene;
  QUORL::OVERLAY::ITEM* rewardButton = nullptr;
  // The final victory's screen and its button; set once the game is won,
  // after which no turn ends and no hand is dealt.
  QUORL::SCENE victoryScene;
  QUORL::OVERLAY::ITEM* victoryButton = nullptr;
  bool gameWon = false;
  // The screen whose presses the mouse serves, and whether a frame of its
  // own has been presented (KeepPressesToTheShownScreen).
  int32_t pressScreen = INT32_MIN;
  bool pressScreenShown = false;
  EXPLORE explore;
  ENCOUNTER finalEncounter;
  std::map<int32_t, std::map<std::string, float>> classStats;
  ZTHREAD* loadThread = nullptr;
  // What the program holds decoded and uploaded (LOADBUDGET.h), from the
  // start hook to the game's end: the load, the intro, the menu page and
  // every fight draw on it.
  std::unique_ptr<QUORL::LOADBUDGET::SCOPE> heldBudget;
  std::map<std::string, SNDELEMENT*> music;
  // Every creature built for the current encounter, the ones already taken
  // off the board too: the next set-up deletes them.
  std::vector<CREATURE*> encounterCreatures;
  int32_t deckBrowserMode = 1;  // the mode the open deck browser was opened with
  float handSlide = 0.0f;       // how far the arrow keys moved the card camera along x
  // Every creature the shelves stage placed (heroes, books, rewards, the
  // lich), whatever else points at it: the list teardown frees them from.
  std::vector<CREATURE*> shelfCreatures;
};
