// The game's load task, step by step, on the game's own data files and
// generated resources: the reading rules alone (text to records), the book
// library with its figures read cold, the card library with its 17 card
// visuals and the starting deck, and the materials with the fx icons decoded
// cold. The task runs on the thread "load" while a 40-second intro plays, so
// its whole cost must stay far below that; the figures say how far.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "DATAFILES.h"
#include "ENTITY.h"
#include "FACTORY.h"
#include "FONT.h"
#include "GLOAMWICK.h"
#include "IMAGE.h"
#include "JSON.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "OBJECT.h"
#include "RESOURCEFOLDERS.h"
#include "SNDFACTORY.h"

namespace {

const std::string kResources = QUORL_BENCH_RESOURCES;

std::string ReadText(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// The game's resource root, the silent sound service and a quiet log, once.
void Prepare() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  QUORL::DEBUG::SetLevel(QUORL::DEBUG::LEVEL_ERROR + 1);
  RESOURCEFOLDERS::Instance()->SetBase(kResources);
  QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(kResources + "/graphics");
  QUORL::FACTORY::Instance()->SetSoundFactory(new SNDFACTORY);
}

// Everything the steps made, so that the next iteration starts cold.
void Forget(GLOAMWICK& game) {
  for (CARD* card : game.deck.allCards) game.DeleteCardInstance(card);
  game.deck = {};
  for (auto& [id, card] : cardLibrary) delete card.visual;
  cardLibrary.clear();
  for (auto& [id, book] : bookLibrary) delete book.figure;
  bookLibrary.clear();
  game.uiMaterials.clear();
  game.fxMaterials.clear();
  game.fxSounds.clear();
}

void BM_ReadingRules(benchmark::State& state) {
  const std::string cards = ReadText(kResources + "/cards.json");
  const std::string library = ReadText(kResources + "/library.json");
  const std::string fx = ReadText(kResources + "/fx.json");
  for (auto _ : state) {
    std::json::node cardTree = std::json::parse(cards);
    for (std::json::node& card : cardTree["cards"].elements) benchmark::DoNotOptimize(DATAFILES::ReadCard(card));
    std::json::node bookTree = std::json::parse(library);
    for (std::json::node& book : bookTree["library"].elements) {
      std::string id, name;
      benchmark::DoNotOptimize(DATAFILES::ReadBook(book, id, name));
    }
    std::json::node fxTree = std::json::parse(fx);
    for (std::json::node& entry : fxTree["fx"].elements) {
      DATAFILES::FXENTRY read;
      benchmark::DoNotOptimize(DATAFILES::ReadFxEntry(entry, read));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(cards.size() + library.size() + fx.size()));
}
BENCHMARK(BM_ReadingRules)->Unit(benchmark::kMicrosecond);

// The 15 books, every figure model read from its file (the model cache
// emptied before each round).
void BM_BookLibraryCold(benchmark::State& state) {
  Prepare();
  GLOAMWICK game;
  for (auto _ : state) {
    state.PauseTiming();
    Forget(game);
    QUORL::MODEL::ClearCache();
    QUORL::ENTITY::DeleteAll();
    state.ResumeTiming();
    game.LoadLibrary(kResources + "/library.json");
    game.SetClassStats();
  }
  if (bookLibrary.size() != 15) state.SkipWithError("the book library is not the game's 15 books");
  Forget(game);
}
BENCHMARK(BM_BookLibraryCold)->Unit(benchmark::kMillisecond);

// The 17 cards with their visuals (the card model read once per round, as
// at load) and the starting deck's 12 instances.
void BM_CardLibrary(benchmark::State& state) {
  Prepare();
  GLOAMWICK game;
  game.CreateMaterials();
  for (auto _ : state) {
    state.PauseTiming();
    Forget(game);
    QUORL::MODEL::ClearCache();
    QUORL::ENTITY::DeleteAll();
    state.ResumeTiming();
    game.LoadCards(kResources + "/cards.json");
    game.DealStartingDeck();
  }
  if (cardLibrary.size() != 17 || game.deck.allCards.size() != 12)
    state.SkipWithError("not the game's 17 cards and 12 starting cards");
  Forget(game);
}
BENCHMARK(BM_CardLibrary)->Unit(benchmark::kMillisecond);

// The game's 13 materials and the fx icons, every picture decoded from its
// file (the material library and image cache emptied before each round).
void BM_MaterialsAndFxCold(benchmark::State& state) {
  Prepare();
  GLOAMWICK game;
  for (auto _ : state) {
    state.PauseTiming();
    Forget(game);
    QUORL::FONT::LIBRARY::Destroy();
    QUORL::MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(kResources + "/graphics");
    state.ResumeTiming();
    game.CreateMaterials();
    game.LoadFx(kResources + "/fx.json");
  }
  if (game.uiMaterials.size() != 9 || game.fxMaterials.empty()) state.SkipWithError("materials missing");
  Forget(game);
}
BENCHMARK(BM_MaterialsAndFxCold)->Unit(benchmark::kMillisecond);

}  // namespace
