// A resource root of its own whose "fonts" folder holds DejaVu Sans, its bold
// face and the variants tests/data/gen/make_fonts.py derives from them
// (renamed families, Mac and Windows name records, a CFF-only font and a
// text file). Made once per test program; the log file stays off.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

class FontFolder {
 public:
  static void Make() {
    if (!root.empty()) return;
    root = MakeTempFolder("quorlfonts");
    const std::string command =
        "/usr/bin/python3 " QUORL_TEST_DATA_DIR "/gen/make_fonts.py " + root + "/fonts 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    QUORL::LOG::GetInstance()->SetEnabled(false);
    RESOURCEFOLDERS::Instance()->SetBase(root);
  }
  static void Remove() {
    if (root.empty()) return;
    std::filesystem::remove_all(root);
    RESOURCEFOLDERS::Destroy();
    root.clear();
  }
  static std::string Path(const std::string& name) { return root + "/fonts/" + name; }

 private:
  static inline std::string root;
};
