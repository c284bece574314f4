// The text FBX reader on broken files: the corpus of tests/data/fbx/malformed/
// (tools/fbxgen.py's broken forms) and a fixed-seed mutation loop over a
// whole generated model. A broken file fails with a log line or loads in
// part; it never crashes, hangs or reads outside its text (ASan/UBSan runs).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "GRPFILE3DFBX.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECT.h"
#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

namespace {

class FbxMalformed : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempFolder("quorlfbxbroken");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/graphics");
    RESOURCEFOLDERS::Instance()->SetBase(root);
  }
  void TearDown() override {
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    std::filesystem::remove_all(root);
  }

  std::string Read(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root + "/graphics/" + name, std::ios::binary) << text;
  }

  std::string root;
};

TEST_F(FbxMalformed, TheCorpusFailsClearly) {
  struct Case {
    const char* file;
    bool loads;
    const char* message;  // a part of the error line, or null
  };
  const Case cases[] = {
      {"negative_count", false, "Array of -5 values"},
      {"huge_count", false, "Array of 999999999999 values"},
      {"overflowing_count", false, "Array of 9223372036854775807 values"},
      {"short_values", true, "holds 12 of 20 values"},
      {"unclosed_blocks", false, "FBX: Error no Connections Node"},
      {"truncated", false, nullptr},
      {"truncated_in_array", false, nullptr},
      {"deep_nesting", false, "nested deeper than 256 levels"},
      {"deep_skipped_nesting", false, "nested deeper than 256 levels"},
      {"binary_header", false, "FBX: Error loading header data"},
      {"only_braces", false, "nested deeper than 256 levels"},
      {"empty", false, "FBX: Error loading header data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Write("broken.fbx", Read(std::string(QUORL_TEST_DATA_DIR "/fbx/malformed/") + c.file + ".fbx"));
    GRPOBJECT target;
    GRPFILE3DFBX reader;
    reader.SetObject(&target);
    reader.SetLogFlags(0x1 | 0x2);
    LogCapture log;
    EXPECT_EQ(reader.Load("broken.fbx") != nullptr, c.loads);
    bool found = c.message == nullptr;
    for (const LogLine& line : log.lines) found = found || line.text.find(c.message) != std::string::npos;
    EXPECT_TRUE(found);
    if (!c.loads) {
      EXPECT_EQ(log.LastLevel(), 4);
    }
    EXPECT_LE(reader.GetLineIndex(), reader.GetLineCount());
  }
}

// Bytes replaced, inserted and deleted with the characters the grammar
// turns on, lines repeated and files cut, under every load mask family.
TEST_F(FbxMalformed, MutantsNeverCrash) {
  // Made under the graphics folder: the generator puts one file beside that
  // folder, which is then still inside the test's own.
  const std::string command = "/usr/bin/python3 " QUORL_TEST_DATA_DIR "/fbx/make_fixtures.py " + root + "/graphics/gen";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string original = Read(root + "/graphics/gen/full.fbx");
  ASSERT_GT(original.size(), 1000u);

  std::mt19937 random(71);
  const std::string alphabet = "{}*\",:;-+.eE0123456789\n\r \tPCaO";
  const uint32_t masks[] = {1021, 0x3FF, 0x8, 0x4, 0x1 | 0x100, 0};
  // A fixed count, not a time budget: what runs must not depend on how
  // busy the machine is.
  int loaded = 0, mutants = 0;
  for (; mutants < 150; mutants++) {
    std::string text = original;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !text.empty(); e++) {
      const size_t at = random() % text.size();
      switch (random() % 6) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        case 1: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        case 2: text.erase(at, 1 + random() % 40); break;
        case 3: {  // a line repeated
          const size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
          const size_t end = text.find('\n', at);
          text.insert(start, text.substr(start, (end == std::string::npos ? text.size() : end + 1) - start));
          break;
        }
        case 4: text.resize(at); break;
        default:  // an array count made wild
          if (size_t star = text.find('*', at); star != std::string::npos)
            text.insert(star + 1, std::to_string(static_cast<int>(random())));
      }
    }
    Write("mutant.fbx", text);
    GRPOBJECT target;
    GRPFILE3DFBX reader;
    reader.SetObject(&target);
    reader.SetLoadFlags(masks[mutants % std::size(masks)]);
    reader.SetLogFlags(0);
    loaded += reader.Load("mutant.fbx") != nullptr;
    ASSERT_LE(reader.GetLineIndex(), reader.GetLineCount());
  }
  RecordProperty("mutants", mutants);
  RecordProperty("loaded", loaded);
  EXPECT_GT(loaded, 0);
  EXPECT_LT(loaded, mutants);
}

}  // namespace
