// The data-file readers against broken files: a fixed-seed mutation loop
// (bit flips, truncations, removed runs, inserted quotes, brackets, braces,
// commas, colons and backslashes) over each hand-written fixture, fed through
// the reading rules, LoadLibrary and LoadSeed. Nothing may crash, read out of
// bounds (ASan) or hang; every reader answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "DATAFILES.h"
#include "GLOAMWICK.h"
#include "JSON.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "OBJECT.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using std::json::node;

constexpr int kMutationsPerFixture = 2500;
// Through files on disk: each one is written and read again.
constexpr int kFileMutations = 1000;

std::string ReadFixture(const std::string& name) {
  std::ifstream stream(std::string(QUORL_TEST_DATA_DIR "/../game/data/") + name, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// One to four edits of the text, drawn from the generator.
std::string Mutate(std::string text, std::mt19937& random) {
  static const char kInserted[] = "\"[]{},:\\";
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < edits && !text.empty(); ++i) {
    const size_t at = random() % text.size();
    switch (random() % 4) {
      case 0: text[at] = static_cast<char>(text[at] ^ (1u << (random() % 8))); break;
      case 1: text.resize(at); break;
      case 2: text.insert(at, 1, kInserted[random() % (sizeof kInserted - 1)]); break;
      default: text.erase(at, 1 + random() % 16); break;
    }
  }
  return text;
}

// Everything the readers take from a tree, as the loaders walk it.
void ReadEverything(node& root) {
  for (node& card : root["cards"].elements) DATAFILES::ReadCard(card);
  for (node& book : root["library"].elements) {
    std::string id, name;
    DATAFILES::ReadBook(book, id, name);
  }
  for (node& entry : root["fx"].elements) {
    DATAFILES::FXENTRY fx;
    DATAFILES::ReadFxEntry(entry, fx);
  }
}

// A resource root and texture root of its own, with no figures in it, and the
// debug printer quiet: thousands of broken files log thousands of lines.
class LoadFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempFolder("gloamwick_fuzz_");
    ASSERT_FALSE(root.empty());
    savedBase = RESOURCEFOLDERS::Instance()->GetBase();
    RESOURCEFOLDERS::Instance()->SetBase(root.string());
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(root.string());
    savedLevel = QUORL::DEBUG::GetLevel();
    QUORL::DEBUG::SetLevel(QUORL::DEBUG::LEVEL_ERROR + 1);
  }
  void TearDown() override {
    QUORL::DEBUG::SetLevel(savedLevel);
    for (auto& [id, book] : bookLibrary) delete book.figure;
    bookLibrary.clear();
    QUORL::MATERIAL::LIBRARY::Destroy();
    RESOURCEFOLDERS::Instance()->SetBase(savedBase);
    fs::remove_all(root);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (root / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }

  fs::path root;
  std::string savedBase;
  int savedLevel = 0;
  GLOAMWICK game;
};

TEST_F(LoadFuzz, ReadingRulesSurviveMutatedFixtures) {
  std::mt19937 random(0x61);
  for (const char* fixture : {"cards_rules.json", "library_rules.json", "fx_rules.json"}) {
    const std::string text = ReadFixture(fixture);
    ASSERT_FALSE(text.empty()) << fixture;
    for (int i = 0; i < kMutationsPerFixture; ++i) {
      node tree = std::json::parse(Mutate(text, random));
      ReadEverything(tree);
    }
  }
}

TEST_F(LoadFuzz, LibraryAndSeedFilesSurviveMutation) {
  std::mt19937 random(0x6103);
  const std::string library = ReadFixture("library_rules.json");
  for (int i = 0; i < kFileMutations; ++i) {
    game.LoadLibrary(Write("library.json", Mutate(library, random)));
  }
  const std::string seed = "{ \"seed\": \"gloamwick\", \"other\": [ 1, { \"seed\": 2 }] }";
  for (int i = 0; i < kFileMutations; ++i) {
    Write("seed.json", Mutate(seed, random));
    EXPECT_TRUE(game.LoadSeed());
  }
}

}  // namespace
