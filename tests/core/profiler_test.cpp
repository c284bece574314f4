// The timing probe and the frame profiler's report.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "FACTORY.h"
#include "PROFILER.h"
#include "platform/winapi/winapi_test.h"

namespace {

// Checks the printed text of a timing probe and of a frame profiler by collecting debug output in
// a string. The probe tests run on real time, while the profiler tests replace the clock with a
// counter moved by hand, so that averages come out exact. Each simulated frame moves that counter,
// calls ShowStatistics and then Reset. The profiler's settings are static and outlive a test, so
// the fixture sets them before and after each one.
struct Capture {
  std::string output;
  Capture() {
    winapi::test::SetDebugOutputSink([this](const std::string& text) { output += text; });
  }
  // The sink's lambda holds a pointer to this object, so it must be removed before the string goes
  // away.
  ~Capture() { winapi::test::SetDebugOutputSink(nullptr); }
};

class PROBE : public MEASURE {
 public:
  using MEASURE::MEASURE;
  using MEASURE::Output;
};

int64_t now = 0;
int64_t ManualClock() { return now; }

class Profiler : public ::testing::Test {
 protected:
  void SetUp() override {
    GRPPROFILER::SetClock(ManualClock);
    GRPPROFILER::ResetReports();
    GRPPROFILER::SetEnabled(true);
    GRPPROFILER::ReportInterval = 10;
    now = 0;
  }
  void TearDown() override {
    GRPPROFILER::SetClock(nullptr);
    GRPPROFILER::ResetReports();
    GRPPROFILER::SetEnabled(true);
    GRPPROFILER::ReportInterval = 10;
    QUORL::FACTORY::Destroy();
  }
  // frames calls spread evenly over the time, the last one at its end.
  static void Frames(int frames, int64_t microseconds) {
    // Each time is worked out from the start, not from the last step, so integer rounding does not
    // add up and the last frame lands exactly on from + microseconds.
    const int64_t from = now;
    for (int i = 1; i <= frames; ++i) {
      now = from + microseconds * i / frames;
      GRPPROFILER::ShowStatistics();
      GRPPROFILER::Reset();
    }
  }
};

}  // namespace

TEST(Measure, PrintsSecondsMillisecondsAndMicroseconds) {
  Capture capture;
  {
    PROBE probe("FONT_LIBRARY");
    probe.Output(2500000);
    EXPECT_EQ(capture.output, "[VERBOSE] MEASURE::Output\t\tFONT_LIBRARY us 2s 500ms 0us\n");
    capture.output.clear();
    probe.Output(12345);
    EXPECT_EQ(capture.output, "[VERBOSE] MEASURE::Output\t\tFONT_LIBRARY us 0s 12ms 345us\n");
    // Emptied before the scope ends, so that only the line printed by the probe's destructor is
    // left to match.
    capture.output.clear();
  }
  // The block's own duration depends on the machine's load: only its form is fixed.
  EXPECT_TRUE(std::regex_match(
      capture.output, std::regex("\\[VERBOSE\\] MEASURE::Output\t\tFONT_LIBRARY us \\d+s \\d{1,3}ms \\d{1,3}us\n")))
      << capture.output;
}

TEST(Measure, NestedProbesPrintInnerFirstWithMoreTabs) {
  Capture capture;
  {
    MEASURE outer("QUORL::OBJECT::clone", "cloning");
    { MEASURE inner("inner"); }
  }
  const std::string inner = "[VERBOSE] MEASURE::Output\t\t\tinner us ";
  const std::string outer = "[VERBOSE] MEASURE::Output\t\tQUORL::OBJECT::clone cloning us ";
  EXPECT_EQ(capture.output.rfind(inner, 0), 0u) << capture.output;
  EXPECT_NE(capture.output.find("\n" + outer), std::string::npos) << capture.output;
}

TEST_F(Profiler, ReportsEveryTenSecondsInTheExactFormat) {
  // Set before the first Reset, so neither value may show up in the report at the end.
  GRPPROFILER::TextureBinds = 4;
  GRPPROFILER::DrawCalls = 9;
  const uint32_t frame = GRPPROFILER::FrameNumber;
  Capture capture;
  GRPPROFILER::ShowStatistics();  // the first frame starts the interval
  GRPPROFILER::Reset();
  Frames(598, 9900000);
  EXPECT_EQ(capture.output, "") << "no report before ten seconds";
  now = 10400000;
  // Set after Frames, whose Reset calls would have cleared the binds. This is frame 600 (1 + 598 +
  // 1): 10400 ms / 600 gives 17.33, while 60.00 is 600 / 10, not 600 / 10.4.
  GRPPROFILER::Loads = 2;
  GRPPROFILER::TextureBinds = 5;
  GRPPROFILER::TexturesGenerated = 7;
  GRPPROFILER::ShowStatistics();
  EXPECT_EQ(GRPPROFILER::FrameNumber, frame + 600);
  EXPECT_EQ(GRPPROFILER::FramesInInterval, 0u);
  const std::string start =
      "[INFO] GRPPROFILER::ShowStatistics\tF(t)[17.33/600], F(r)[60.00], F(a)[60.00]  Loads:2 E:0 N:0 F:0 S:0 B:0 "
      "T:5/7 Reg:0 Mo:0 Dc:0 P:0 VBO:";
  EXPECT_EQ(capture.output.rfind(start, 0), 0u) << capture.output;
  EXPECT_NE(capture.output.find(" Mem:"), std::string::npos);
  EXPECT_NE(capture.output.find("-0 Rb:0 Fb:0 Msh:0\n"), std::string::npos) << capture.output;

  GRPPROFILER::Reset();
  EXPECT_EQ(GRPPROFILER::TextureBinds, 0);
  EXPECT_EQ(GRPPROFILER::TexturesGenerated, 7) << "totals are never reset";
  // Reset leaves this total alone, so it is put back by hand for the tests that follow.
  GRPPROFILER::TexturesGenerated = 0;
}

TEST_F(Profiler, TheTenthReportDropsTheFirstReading) {
  Capture capture;
  GRPPROFILER::ShowStatistics();
  Frames(599, 10000000);  // 600 frames: 60 per second
  EXPECT_DOUBLE_EQ(GRPPROFILER::AverageFramesPerSecond, 60.0);
  for (int report = 2; report <= 9; ++report) Frames(10, 10000000);  // 1 per second
  // One reading of 60 and eight of 1 make 68 over nine reports. The tenth adds another 1 and loses
  // the 60, which leaves exactly 1.0.
  EXPECT_DOUBLE_EQ(GRPPROFILER::AverageFramesPerSecond, 68.0 / 9.0);
  Frames(10, 10000000);
  EXPECT_DOUBLE_EQ(GRPPROFILER::AverageFramesPerSecond, 1.0);
}

TEST_F(Profiler, FrameNumberAdvancesWithoutReports) {
  Capture capture;
  const uint32_t frame = GRPPROFILER::FrameNumber;
  GRPPROFILER::ReportInterval = 0;
  Frames(100, 60000000);
  GRPPROFILER::ReportInterval = 10;
  GRPPROFILER::SetEnabled(false);
  Frames(100, 60000000);
  EXPECT_EQ(GRPPROFILER::FrameNumber, frame + 200);
  EXPECT_EQ(capture.output, "");
}
