// The debug printer: level filter, prefixes, the 499-byte cut and the listener.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LOG.h"
#include "platform/winapi/winapi_test.h"

namespace {
// Collects what the printer writes to the debug output. The sink holds this object's address, so
// it must be removed before the object dies. The destructor also resets the level and the
// listener, which are shared by the whole process and would otherwise leak into the next test.
struct Capture {
  std::string output;
  Capture() {
    winapi::test::SetDebugOutputSink([this](const std::string& text) { output += text; });
  }
  ~Capture() {
    winapi::test::SetDebugOutputSink(nullptr);
    QUORL::DEBUG::SetLevel(0);
    QUORL::DEBUG::SetPrinter(nullptr);
  }
};

struct Listener : QUORL::DEBUG::PRINTER {
  std::vector<std::string> lines;
  void Print(int level, const char* source, const char* text) override {
    // Joins the three arguments so that one comparison checks level, source and text.
    lines.push_back(std::to_string(level) + "|" + source + "|" + text);
  }
  void PrintW(int, const char*, const char16_t*) override {}
};
}  // namespace

TEST(DebugPrinter, PrefixesByLevel) {
  struct Case {
    int level;
    const char* expected;
  };
  // Level 2 and the unknown level 9 get no prefix.
  for (Case c : {Case{0, "[VERBOSE] S\tx\n"}, Case{1, "[INFO] S\tx\n"}, Case{2, "S\tx\n"}, Case{3, "[WARNING] S\tx\n"},
                 Case{4, "[ERROR] S\tx\n"}, Case{9, "S\tx\n"}}) {
    Capture capture;
    QUORL::DEBUG::Print(c.level, "S", "%s", "x");
    EXPECT_EQ(capture.output, c.expected) << "level " << c.level;
  }
}

TEST(DebugPrinter, CutsFormattedTextTo499Bytes) {
  Capture capture;
  std::string long_text(600, 'a');
  QUORL::DEBUG::Print(2, "S", "%s", long_text.c_str());
  // The cut applies to the formatted text alone: source, tab and newline still come through whole.
  EXPECT_EQ(capture.output, "S\t" + std::string(499, 'a') + "\n");
}

TEST(DebugPrinter, DropsLinesBelowTheMinimumAndFeedsTheListener) {
  Capture capture;
  Listener listener;
  QUORL::DEBUG::SetPrinter(&listener);
  QUORL::DEBUG::SetLevel(3);
  QUORL::DEBUG::Print(1, "GRPSCENE::Add", "dropped %d", 1);
  QUORL::DEBUG::Print(4, "GRPSCENE::Add", "kept %d", 2);
  EXPECT_EQ(capture.output, "[ERROR] GRPSCENE::Add\tkept 2\n");
  ASSERT_EQ(listener.lines.size(), 1u);
  // The listener gets the bare text, without prefix or newline.
  EXPECT_EQ(listener.lines[0], "4|GRPSCENE::Add|kept 2");
}
