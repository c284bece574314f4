// The load task on a thread of its own, made through the platform factory as
// the game's start does, while the main thread goes on drawing frames; then
// everything it built, checked against the generated resources' data files.
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "FACTORY.h"
#include "GameHarness.h"
#include "JSON.h"
#include "LOG.h"
#include "LIGHT.h"
#include "MATERIAL.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "SCENE.h"
#include "TTF.h"
#include "ZTHREAD.h"

namespace {

using gameharness::GameHarness;
using gameharness::ScriptedGame;
using std::json::node;

// The task as the thread "load" runs it, with word of its end for the test.
struct LOADRUN {
  // Filled in on frame 1 before the thread is created, so RunLoad finds it set.
  ScriptedGame* game = nullptr;
  // Atomic because the load thread sets it while the main thread polls it each frame. A frame that
  // reads true also sees everything the task wrote before the store.
  std::atomic<bool> done{false};
};

// The harness's log capture, behind a lock while the two threads both log.
class LOCKEDPRINTER : public QUORL::DEBUG::PRINTER {
 public:
  // The inner printer is borrowed and has to outlive this one; with a null inner, lines are
  // dropped.
  explicit LOCKEDPRINTER(QUORL::DEBUG::PRINTER* inner) : inner(inner) {}
  void Print(int level, const char* source, const char* text) override {
    // Held across the forwarded call, so the two threads' lines reach the inner printer one at a
    // time. The mutex is not recursive: an inner printer must not log back through this one.
    std::lock_guard<std::mutex> hold(lock);
    if (inner) inner->Print(level, source, text);
  }
  void PrintW(int level, const char* source, const char16_t* text) override {
    std::lock_guard<std::mutex> hold(lock);
    if (inner) inner->PrintW(level, source, text);
  }

 private:
  QUORL::DEBUG::PRINTER* inner;
  std::mutex lock;
};

// Thread entry point. The argument is a LOADRUN on the test's stack, so the thread has to end
// before the test returns.
uint32_t RunLoad(void* argument) {
  auto* run = static_cast<LOADRUN*>(argument);
  const uint32_t result = GLOAMWICK::Load(run->game);
  // Raised only after Load has returned, because the main thread starts reading the libraries once
  // it sees it.
  run->done = true;
  return result;
}

// Frame 1 starts the thread, later frames draw until the flag goes up, and one last frame ends the
// thread and copies the results into locals. The checks run after Run, when the game is no longer
// at hand.
TEST_F(GameHarness, LoadOnItsThreadBuildsEverythingTheGamePlaysWith) {
  LOADRUN run;
  ZTHREAD* thread = nullptr;
  LOCKEDPRINTER printer(QUORL::DEBUG::GetPrinter());
  int framesWhileLoading = 0;
  bool loaded = false;

  // What the task built, read on the main thread once it has ended.
  size_t cards = 0, cardsWithVisual = 0, books = 0;
  std::map<std::string, std::string> figureNames;  // book id -> its figure's name
  std::map<int32_t, std::map<std::string, float>> classStats;
  std::vector<std::string> deck;
  bool drawPileIsAllCards = false;
  std::map<int32_t, std::string> interfaceMaterials;
  std::set<std::string> fxMaterials, fxSounds, music;
  bool planks = false, deckHidden = false, warriorUnlocked = false;
  std::string cardScene, cardCamera;
  QUORL::OBJECT* shelves = nullptr;

  Run(
      [&](ScriptedGame& game, int frame) {
        if (frame == 1) {
          // Made ready before the thread starts, since the waiting frames draw this scene while
          // the task works.
          game.introScene.Init();
          run.game = &game;
          // Switched before the thread exists, so even the task's first line goes through the
          // lock.
          QUORL::DEBUG::SetPrinter(&printer);
          thread = QUORL::FACTORY::Instance()->CreateThread("load", RunLoad, &run);
          EXPECT_EQ(thread->GetName(), "load");
          thread->Start();
          return true;
        }
        if (!run.done) {
          ++framesWhileLoading;
          gameharness::DrawScene(game.introScene);
          return true;
        }
        // The flag goes up before RunLoad returns, so the thread may still be finishing; it is
        // waited for before its object is deleted.
        thread->Wait(0);
        thread->Kill();
        delete thread;
        // Null tells the clean-up after Run that the thread is gone; otherwise it would be deleted
        // twice.
        thread = nullptr;
        // The lock can go only now that a single thread is left to log.
        QUORL::DEBUG::SetPrinter(&log);
        loaded = true;

        cards = cardLibrary.size();
        // Adds 1 for a card that has a visual and carries the id it is filed under, so a card
        // under a wrong key lowers the count.
        for (const auto& [id, card] : cardLibrary) cardsWithVisual += card.visual != nullptr && card.id == id;
        books = bookLibrary.size();
        for (const auto& [id, book] : bookLibrary) figureNames[id] = book.figure ? book.figure->name : "(none)";
        classStats = game.classStats;
        for (CARD* card : game.deck.allCards) deck.push_back(card->id);
        // Compares pointers in order: the pile must hold the same card instances, not equal
        // copies.
        drawPileIsAllCards = game.deck.drawPile == game.deck.allCards;
        for (const auto& [code, material] : game.uiMaterials)
          interfaceMaterials[code] = material ? material->GetName() : "(none)";
        for (const auto& [id, material] : game.fxMaterials)
          if (material) fxMaterials.insert(id);
        // Only the keys are taken, so a sound or music entry with a null element still counts.
        for (const auto& [id, element] : game.fxSounds) fxSounds.insert(id);
        for (const auto& [file, element] : game.music) music.insert(file);
        QUORL::MATERIAL::LIBRARY* library = QUORL::MATERIAL::LIBRARY::Instance();
        planks = library->Find("plank_verde") && library->Find("plank_amarillo") && library->Find("plank_morado") &&
                 library->Find("reward_bg");
        deckHidden = !game.deckScene.visible;
        // The count comes first so that the look-up cannot add the class to the map.
        warriorUnlocked = game.unlockedClasses.count(CLASS_WARRIOR) && game.unlockedClasses[CLASS_WARRIOR];
        cardScene = game.cardScene.name;
        if (!game.cardScene.GetCameras().empty()) cardCamera = game.cardScene.GetCameras().front()->GetName();
        shelves = game.shelvesScene.FindObject("shelves");

        // The stage is ready to be drawn on the main thread.
        gameharness::DrawScene(game.shelvesScene);
        return false;
      },
      [](ScriptedGame& game) {
        // A load that never ends stops the run here, leaving loaded false.
        game.frameLimit = 3000;
        // The shelves' creature records, the lich and the reward heroes among
        // them, go with the harness's leftovers.
        game.onTeardown = [](ScriptedGame& self) {
          // Copied across and then cleared, so no creature stays in both lists.
          self.extraCreatures.insert(self.extraCreatures.end(), self.shelfCreatures.begin(), self.shelfCreatures.end());
          self.shelfCreatures.clear();
        };
      });

  // A run cut short by its frame limit still ends the thread before the
  // printer it logs to goes.
  if (thread) {
    thread->Wait(0);
    thread->Kill();
    delete thread;
  }
  // Repeats the frame's own switch for a run that ended early; the locked printer is a local and
  // must not stay installed.
  QUORL::DEBUG::SetPrinter(&log);
  // The task's process-wide switches go back to their defaults for the next
  // test.
  QUORL::LIGHT::SetShadows(false);
  QUORL::TTF::SetSignedDistanceField(false);
  QUORL::OVERLAY::TextSize = 16.0f;

  ASSERT_TRUE(loaded);
  EXPECT_GT(framesWhileLoading, 0) << "the main thread drew while the task ran";

  node library = std::json::file(std::string(QUORL_GAME_RESOURCES) + "/library.json");
  node fx = std::json::file(std::string(QUORL_GAME_RESOURCES) + "/fx.json");
  EXPECT_EQ(cards, 17u);
  EXPECT_EQ(cardsWithVisual, 17u);
  EXPECT_EQ(books, 15u);
  for (node& book : library["library"].elements) {
    // A book the load left out reads as an empty name here, and one without a figure as "(none)",
    // so either fails against a real name.
    EXPECT_EQ(figureNames[book["id"].value.str()], book["name"].value.str()) << book["id"].value.str();
  }
  // Keyed by class code: 0 ranger, 1 warrior, 2 mage, 3 cleric.
  const std::map<int32_t, float> life = {{0, 45}, {1, 60}, {2, 35}, {3, 45}};
  ASSERT_EQ(classStats.size(), 4u);
  for (const auto& [classCode, value] : life) {
    EXPECT_FLOAT_EQ(classStats[classCode]["life"], value) << classCode;
    EXPECT_GT(classStats[classCode]["power"], 0) << classCode;
  }

  // Twelve cards in dealing order: 4 + 6 + 2.
  std::vector<std::string> expected(4, "warrior_sword");
  expected.insert(expected.end(), 6, "warrior_buckler");
  expected.insert(expected.end(), 2, "warrior_axe");
  EXPECT_EQ(deck, expected);
  EXPECT_TRUE(drawPileIsAllCards);

  const std::map<int32_t, std::string> codes = {
      {0, "combat_icons"}, {1, "status_icons"}, {2, "power_bg"},     {3, "backcard"},     {4, "card_background"},
      {5, "card_atlas_r"}, {6, "card_atlas_w"}, {7, "card_atlas_m"}, {8, "card_atlas_c"},
  };
  // Whole maps are compared, so an extra code fails as well as a missing or null material.
  EXPECT_EQ(interfaceMaterials, codes);
  EXPECT_TRUE(planks);
  std::set<std::string> fxIds;
  for (node& entry : fx["fx"].elements) fxIds.insert(entry["id"].value.str());
  EXPECT_EQ(fxMaterials, fxIds);
  EXPECT_EQ(fxSounds, fxIds);
  EXPECT_EQ(music, (std::set<std::string>{"Strength of the Titans.mp3", "Oppressive Gloom.mp3",
                                          "Final Battle of the Dark Wizards.mp3"}));

  EXPECT_EQ(cardScene, "cards");
  EXPECT_EQ(cardCamera, "card_Cam");
  EXPECT_TRUE(deckHidden);
  EXPECT_TRUE(warriorUnlocked);
  EXPECT_NE(shelves, nullptr);

  int starting = 0;
  for (const LogLine& line : log.From("GLOAMWICK::Load")) {
    if (line.text == "Starting------------------") {
      ++starting;
      EXPECT_EQ(line.level, 1);
    } else {
      // A warning about a missing hero book or starting card would land here.
      ADD_FAILURE() << "unexpected: " << line.text;
    }
  }
  EXPECT_EQ(starting, 1);
  int probes = 0;
  // Counts each probe name in each line; one measurement per library gives 3, and a repeated one
  // gives more.
  for (const std::string& text : log.TextsFrom("MEASURE::Output"))
    for (const char* probe : {"FONT_LIBRARY", "BOOK_LIBRARY", "CARD_LIBRARY"})
      if (text.find(probe) != std::string::npos) ++probes;
  EXPECT_EQ(probes, 3);
}

// Load runs directly on the main thread within the first frame, so no locked printer is needed.
TEST_F(GameHarness, LoadWithoutDataFilesRunsToItsEndWithEmptyLibraries) {
  bool ran = false, shelvesBuilt = false;
  size_t cards = 0, deck = 0, fx = 0, heroStats = 0, emptyTemplates = 0;
  std::set<std::string> books;
  Run(
      [&](ScriptedGame& game, int) {
        for (const char* file : {"resources/cards.json", "resources/library.json", "resources/fx.json"})
          std::remove(file);
        // The files are removed first, by names relative to the run's own working folder; a result
        // of 0 means the load reached its end.
        ran = GLOAMWICK::Load(&game) == 0;
        cards = cardLibrary.size();
        deck = game.deck.allCards.size() + game.deck.drawPile.size();
        fx = game.fxMaterials.size() + game.fxSounds.size();
        for (const auto& [id, book] : bookLibrary) {
          books.insert(id);
          // Adds 1 for a book with no figure, stats or actions; the total must equal the number of
          // books.
          emptyTemplates += !book.figure && book.stats.empty() && book.actions.empty();
        }
        // Sums the values, not the classes: a hero class may have an entry as long as it is empty.
        for (const auto& [classCode, stats] : game.classStats) heroStats += stats.size();
        shelvesBuilt = game.shelvesScene.FindObject("shelves") != nullptr;
        return false;
      },
      [](ScriptedGame& game) {
        game.onTeardown = [](ScriptedGame& self) {
          self.extraCreatures.insert(self.extraCreatures.end(), self.shelfCreatures.begin(), self.shelfCreatures.end());
          self.shelfCreatures.clear();
        };
      });
  QUORL::LIGHT::SetShadows(false);
  QUORL::TTF::SetSignedDistanceField(false);
  QUORL::OVERLAY::TextSize = 16.0f;

  EXPECT_TRUE(ran);
  EXPECT_TRUE(shelvesBuilt) << "the load goes on to the shelves";
  EXPECT_EQ(cards, 0u);
  EXPECT_EQ(deck, 0u);
  EXPECT_EQ(fx, 0u);
  EXPECT_EQ(heroStats, 0u);
  // Look-ups leave the books they asked for as empty templates, the four
  // hero books among them.
  for (const char* hero : {"cleric_book", "mage_book", "ranger_book", "warrior_book"})
    EXPECT_TRUE(books.count(hero)) << hero;
  EXPECT_EQ(emptyTemplates, books.size());
  int warnings = 0, starting = 0;
  for (const LogLine& line : log.From("GLOAMWICK::Load")) {
    warnings += line.level == QUORL::DEBUG::LEVEL_WARNING;
    starting += line.text == "Starting------------------";
  }
  // Missing cards are warned of once per kind, not per copy: sword, buckler and axe give 3, not
  // 12.
  EXPECT_EQ(warnings, 4 + 3) << "each hero book and each starting card";
  EXPECT_EQ(starting, 1);
}

}  // namespace
