// JSON reader throughput on generated game data (1 MB and 10 MB), beside
// nlohmann::json, RapidJSON's DOM and simdjson's DOM on the same text. Before
// timing, each size checks that the engine's reader and nlohmann see the same
// tree (same keys, same element counts, same scalar texts), and that every
// peer gives the same totals (cards, effects, and the sums of a few number
// fields), so the comparison is between equal work. The trees are built and
// freed inside the loop on every side. Each reader keeps its heap between
// parses, as a program reading many documents does: the engine's reader
// keeps its per-thread slabs by itself, RapidJSON is given one kept
// allocator and document (RAPIDKEPT below), and simdjson reuses its parser,
// as it is meant to be used.
//
// The Public cases parse documents shaped like the well-known public ones
// (make_public_json.py: coordinates, catalog, timeline; minified and
// indented), written once per run into a temporary folder, beside RapidJSON;
// before timing, both trees must hold the same numbers of objects, arrays,
// members and scalars.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <simdjson.h>
#include <string>
#include <vector>

#include "JSON.h"
#include "json_cards.h"

namespace {

// True when the reader's tree holds the same data as nlohmann's.
bool SameTree(const std::json::node& ours, const nlohmann::json& theirs) {
  if (theirs.is_object()) {
    if (ours.children.size() != theirs.size() || ours.value.empty() || ours.value.front() != '{') return false;
    for (const auto& [key, value] : theirs.items()) {
      const auto it = ours.children.find(key);
      if (it == ours.children.end() || it->second.name != key || !SameTree(it->second, value)) return false;
    }
    return true;
  }
  if (theirs.is_array()) {
    if (ours.value != "array" || ours.elements.size() != theirs.size()) return false;
    for (std::size_t i = 0; i < theirs.size(); ++i)
      if (!SameTree(ours.elements[i], theirs[i])) return false;
    return true;
  }
  if (theirs.is_string()) return ours.value == theirs.get<std::string>();
  return ours.value == theirs.dump();
}

const std::string& Document(int megabytes) {
  static const std::string one = bench::GameData(std::size_t(1) << 20);
  static const std::string ten = bench::GameData(std::size_t(10) << 20);
  return megabytes == 1 ? one : ten;
}

// --- totals every reader must agree on --------------------------------------

struct TOTALS {
  long long cards = 0, effects = 0, cost = 0, effectValue = 0, artX = 0;
  bool operator==(const TOTALS&) const = default;
};

TOTALS OfQuorl(const std::json::node& root) {
  TOTALS totals;
  for (const std::json::node& card : root.children.at("cards").elements) {
    ++totals.cards;
    totals.cost += static_cast<long long>(card.children.at("cost"));
    totals.artX += static_cast<long long>(card.children.at("art").children.at("x"));
    for (const std::json::node& effect : card.children.at("effects").elements) {
      ++totals.effects;
      totals.effectValue += static_cast<long long>(effect.children.at("value"));
    }
  }
  return totals;
}

TOTALS OfRapid(const rapidjson::Document& root) {
  TOTALS totals;
  for (const auto& card : root["cards"].GetArray()) {
    ++totals.cards;
    totals.cost += card["cost"].GetInt64();
    totals.artX += card["art"]["x"].GetInt64();
    for (const auto& effect : card["effects"].GetArray()) {
      ++totals.effects;
      totals.effectValue += effect["value"].GetInt64();
    }
  }
  return totals;
}

TOTALS OfSimd(simdjson::dom::element root) {
  TOTALS totals;
  for (simdjson::dom::element card : root["cards"].get_array()) {
    ++totals.cards;
    totals.cost += int64_t(card["cost"]);
    totals.artX += int64_t(card["art"]["x"]);
    for (simdjson::dom::element effect : card["effects"].get_array()) {
      ++totals.effects;
      totals.effectValue += int64_t(effect["value"]);
    }
  }
  return totals;
}

TOTALS OfNlohmann(const nlohmann::json& root) {
  TOTALS totals;
  for (const auto& card : root["cards"]) {
    ++totals.cards;
    totals.cost += card["cost"].get<long long>();
    totals.artX += card["art"]["x"].get<long long>();
    for (const auto& effect : card["effects"]) {
      ++totals.effects;
      totals.effectValue += effect["value"].get<long long>();
    }
  }
  return totals;
}

// Checked once per size, before the first timing of that size.
bool Checked(int megabytes) {
  static int checked[2] = {0, 0};  // 0 not yet, 1 equal, 2 differ
  int& state = checked[megabytes == 1 ? 0 : 1];
  if (state == 0) {
    const std::string& text = Document(megabytes);
    const std::json::node ours = std::json::parse(text);
    const nlohmann::json theirs = nlohmann::json::parse(text);
    rapidjson::Document rapid;
    rapid.Parse(text.c_str(), text.size());
    simdjson::dom::parser simd;
    const simdjson::padded_string padded(text);
    const simdjson::dom::element simdRoot = simd.parse(padded);
    const TOTALS totals = OfQuorl(ours);
    const bool equal = ours.name == "root" && SameTree(ours, theirs) && !rapid.HasParseError() && totals.cards > 0 &&
                       totals == OfNlohmann(theirs) && totals == OfRapid(rapid) && totals == OfSimd(simdRoot);
    state = equal ? 1 : 2;
  }
  return state == 1;
}

// RapidJSON with its heap kept between parses: one pool allocator over a
// buffer that a first parse of the same text sized (with room to spare, so
// no parse takes a chunk from the C heap), cleared before each parse, which
// keeps the buffer, and one document reused. Its parse stack comes from the
// C heap, which keeps what it is given back.
class RAPIDKEPT {
 public:
  explicit RAPIDKEPT(const std::string& text) {
    rapidjson::Document sizing;
    sizing.Parse(text.c_str(), text.size());
    buffer.resize(sizing.GetAllocator().Size() + sizing.GetAllocator().Size() / 4 + (std::size_t(1) << 16));
    allocator = std::make_unique<rapidjson::MemoryPoolAllocator<>>(buffer.data(), buffer.size());
    document = std::make_unique<rapidjson::Document>(allocator.get());
  }
  // The parsed document, valid until the next parse.
  rapidjson::Document& Parse(const std::string& text) {
    allocator->Clear();
    document->Parse(text.c_str(), text.size());
    return *document;
  }

 private:
  std::vector<char> buffer;
  std::unique_ptr<rapidjson::MemoryPoolAllocator<>> allocator;
  std::unique_ptr<rapidjson::Document> document;
};

// --- benchmarks -------------------------------------------------------------

void BM_QuorlJson(benchmark::State& state) {
  const std::string& text = Document(static_cast<int>(state.range(0)));
  if (!Checked(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the readers disagree");
    return;
  }
  for (auto _ : state) {
    std::json::node root = std::json::parse(text);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_NlohmannJson(benchmark::State& state) {
  const std::string& text = Document(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    nlohmann::json root = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_RapidJson(benchmark::State& state) {
  const std::string& text = Document(static_cast<int>(state.range(0)));
  if (!Checked(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the readers disagree");
    return;
  }
  RAPIDKEPT rapid(text);
  for (auto _ : state) {
    rapidjson::Document& root = rapid.Parse(text);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_SimdJson(benchmark::State& state) {
  const std::string& text = Document(static_cast<int>(state.range(0)));
  if (!Checked(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the readers disagree");
    return;
  }
  const simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root = parser.parse(padded);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// --- public-shaped documents --------------------------------------------------

const char* const PUBLIC_NAMES[] = {"coordinates", "coordinates-indented", "catalog", "catalog-indented",
                                    "timeline",    "timeline-indented"};

const std::string& PublicDocument(int index) {
  static const std::vector<std::string> documents = [] {
    char pattern[] = "/tmp/quorlpublicjsonXXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string command = "python3 " QUORL_BENCH_SOURCE_DIR "/make_public_json.py " + folder + " 1";
    std::vector<std::string> texts;
    if (std::system(command.c_str()) == 0)
      for (const char* name : PUBLIC_NAMES) {
        std::ifstream in(folder + "/" + name + ".json", std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    std::filesystem::remove_all(folder);
    texts.resize(std::size(PUBLIC_NAMES));
    return texts;
  }();
  return documents[static_cast<std::size_t>(index)];
}

struct COUNTS {
  long long objects = 0, arrays = 0, members = 0, scalars = 0;
  bool operator==(const COUNTS&) const = default;
};

void Count(const std::json::node& n, COUNTS& counts) {
  if (n.value == "array") {
    ++counts.arrays;
    for (const std::json::node& element : n.elements) Count(element, counts);
  } else if (!n.children.empty() || (!n.value.empty() && n.value.front() == '{' && n.value.back() == '}')) {
    ++counts.objects;
    counts.members += static_cast<long long>(n.children.size());
    for (const auto& [key, child] : n.children) Count(child, counts);
  } else
    ++counts.scalars;
}

void Count(const rapidjson::Value& v, COUNTS& counts) {
  if (v.IsArray()) {
    ++counts.arrays;
    for (const auto& element : v.GetArray()) Count(element, counts);
  } else if (v.IsObject()) {
    ++counts.objects;
    counts.members += v.MemberCount();
    for (const auto& member : v.GetObject()) Count(member.value, counts);
  } else
    ++counts.scalars;
}

bool PublicChecked(int index) {
  static int checked[std::size(PUBLIC_NAMES)] = {};
  int& state = checked[index];
  if (state == 0) {
    const std::string& text = PublicDocument(index);
    COUNTS ours, theirs;
    Count(std::json::parse(text), ours);
    rapidjson::Document rapid;
    rapid.Parse(text.c_str(), text.size());
    if (!rapid.HasParseError()) Count(rapid, theirs);
    state = !text.empty() && !rapid.HasParseError() && ours.members > 0 && ours == theirs ? 1 : 2;
  }
  return state == 1;
}

// One public-shaped document per run of `parse` (which builds and frees a
// tree); MAKE makes what the reader keeps between parses from the text.
template <class MAKE, class PARSE>
void TimePublic(benchmark::State& state, MAKE make, PARSE parse) {
  const int index = static_cast<int>(state.range(0));
  state.SetLabel(PUBLIC_NAMES[index]);
  if (!PublicChecked(index)) {
    state.SkipWithError("the readers disagree");
    return;
  }
  const std::string& text = PublicDocument(index);
  auto kept = make(text);
  for (auto _ : state) parse(kept, text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_QuorlPublic(benchmark::State& state) {
  TimePublic(
      state, [](const std::string&) { return 0; },
      [](int, const std::string& text) {
        std::json::node root = std::json::parse(text);
        benchmark::DoNotOptimize(root);
      });
}

void BM_RapidPublic(benchmark::State& state) {
  TimePublic(
      state, [](const std::string& text) { return std::make_unique<RAPIDKEPT>(text); },
      [](std::unique_ptr<RAPIDKEPT>& rapid, const std::string& text) {
        rapidjson::Document& root = rapid->Parse(text);
        benchmark::DoNotOptimize(root);
      });
}

}  // namespace

BENCHMARK(BM_QuorlPublic)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidPublic)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorlJson)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannJson)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJson)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdJson)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
