// A resource root for the scenario tests: "fonts" holds DejaVuSans.ttf,
// "graphics" the hand-written documents of tests/data/scenario/. The font
// manager (the geometry builder's) starts empty and goes with the fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "DejaVuFontsFolder.h"
#include "GRPOBJECTBUILDER.h"
#include "LogCapture.h"

namespace scenario {

inline std::string FixtureText(const std::string& name) {
  std::ifstream in(std::string(QUORL_TEST_DATA_DIR "/scenario/") + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScenarioFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fonts.ready);
    GRPOBJECTBUILDER::DestroyInstance();
    std::error_code error;
    std::filesystem::create_directory(fonts.root + "/graphics", error);
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORL_TEST_DATA_DIR "/scenario"), error))
      std::filesystem::copy_file(entry.path(), fonts.root + "/graphics/" + entry.path().filename().string(), error);
    ASSERT_FALSE(error);
  }
  void TearDown() override { GRPOBJECTBUILDER::DestroyInstance(); }

  // Puts a document of the given text into "graphics".
  void WriteDocument(const std::string& name, const std::string& text) const {
    std::ofstream out(fonts.root + "/graphics/" + name, std::ios::binary);
    out << text;
  }

  DejaVuFontsFolder fonts;
  LogCapture log;
};

}  // namespace scenario
