// The game's load task, step by step, on the game's own data files and
// generated resources: the reading rules alone (text to records), the book
// library with its figures read cold, the card library with its 17 card
// visuals and the starting deck, and the materials with the fx icons decoded
// cold. The task runs on the thread "load" while a 40-second intro plays, so
// its whole cost must stay far below that; the figures say how far.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "DATAFILELIMITS.h"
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

// A cards.json at the data files' limits, written once into a scratch
// folder: `count` cards, each with a title and a description of the given
// lengths (words of the game's own cards, a line break now and then) and
// `effects` effects, the whole file under kMaxFileBytes.
std::string CardsAtTheLimits(const char* name, size_t count, size_t titleBytes, size_t descriptionBytes,
                             size_t effects) {
  const char* words[] = {"Golpea", "al", "primero", "por", "6", "enemigo", "que", "tienes", "delante.",
                         "Te", "cubres:", "bloqueas", "daño", "hasta", "tu", "próximo", "turno.", "envenenada"};
  uint32_t state = 12345;
  auto text = [&](size_t bytes) {
    std::string out;
    while (out.size() < bytes) {
      state = state * 1103515245u + 12345u;
      out += words[(state >> 16) % 18];
      out += (state >> 8) % 11 == 0 ? "\\n" : " ";
    }
    // Cut at a character's start, not inside a two-byte letter or a "\n".
    size_t end = std::min(bytes, out.size());
    while (end > 0 && ((static_cast<unsigned char>(out[end]) & 0xC0) == 0x80 || out[end - 1] == '\\')) end--;
    return out.substr(0, end);
  };
  std::string json = "{\"cards\":[";
  for (size_t i = 0; i < count; i++) {
    json += i ? "," : "";
    json += "{\"id\":\"c" + std::to_string(i) + "\",\"type\":\"warrior\",\"title\":\"" + text(titleBytes) +
            "\",\"description\":\"" + text(descriptionBytes) +
            "\",\"cost\":1,\"iconindex\":0,\"animation\":1,\"fx\":\"slash1\",\"effects\":[";
    for (size_t e = 0; e < effects; e++) json += std::string(e ? "," : "") + "{\"type\":\"strike\",\"value\":6}";
    json += "]}";
  }
  json += "]}";
  if (json.size() > DATAFILES::kMaxFileBytes) return "";
  const std::string folder = "/tmp/quorl_load_bench";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + name + ".json";
  std::ofstream(path, std::ios::binary) << json;
  return path;
}

// The card library from a file at the limits: every card's visual built,
// its title and description fitted to their frames. The load must end
// within seconds whatever the file holds.
void BM_CardsAtTheLimits(benchmark::State& state, const char* name, size_t count, size_t titleBytes,
                         size_t descriptionBytes, size_t effects) {
  Prepare();
  const std::string path = CardsAtTheLimits(name, count, titleBytes, descriptionBytes, effects);
  if (path.empty()) {
    state.SkipWithError("the file is over the size limit");
    return;
  }
  GLOAMWICK game;
  game.CreateMaterials();
  for (auto _ : state) {
    state.PauseTiming();
    Forget(game);
    QUORL::MODEL::ClearCache();
    QUORL::ENTITY::DeleteAll();
    QUORL::MESH::LIBRARY::Destroy();
    state.ResumeTiming();
    game.LoadCards(path);
  }
  if (cardLibrary.size() != count) state.SkipWithError("not every card was read");
  state.counters["cards"] = static_cast<double>(cardLibrary.size());
  state.counters["file KB"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
  Forget(game);
}
// The file: 447 cards with 2,000-byte descriptions (999 KB).
BENCHMARK_CAPTURE(BM_CardsAtTheLimits, descriptions, "descriptions", 447, 8, 2000, 1)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
// Titles and descriptions both at 2,000 bytes, 32 effects a card.
BENCHMARK_CAPTURE(BM_CardsAtTheLimits, titles_and_descriptions, "both", 190, 2000, 2000, 32)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
// The most entries a file may hold, each with what room is left.
BENCHMARK_CAPTURE(BM_CardsAtTheLimits, most_entries, "entries", 1000, 100, 700, 1)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
