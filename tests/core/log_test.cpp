// The log file and the 16-bit entries of the debug printer: exact line
// format with a fixed clock, the cuts, the enabled switch and threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../platform/temp_folder.h"
#include "FACTORY.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "platform/winapi/winapi_test.h"

namespace {

// 2024-03-05 09:04:07.042 in UTC.
int64_t FixedClock() {
  // Zeroing the struct leaves the fields not set below at 0, daylight saving included.
  tm moment{};
  moment.tm_year = 2024 - 1900;
  // Months count from 0, so 2 is March, just as the year above counts from 1900.
  moment.tm_mon = 2;
  moment.tm_mday = 5;
  moment.tm_hour = 9;
  moment.tm_min = 4;
  moment.tm_sec = 7;
  // timegm reads the fields as UTC, whatever TZ says. Its seconds become milliseconds, and the
  // added 42 is what shows up as "::042" in the stamp.
  return static_cast<int64_t>(timegm(&moment)) * 1000 + 42;
}

// The padding belongs to the fixed part of a line. After it the source is right-aligned in 20
// columns, so the 16 characters of QUORL::LOG::Init get 4 more spaces.
const std::string stamp = "2024-03-05 09:04:07::042" + std::string(22, ' ');

// Records each printer call as "level|source|text". 16-bit calls carry an extra "W" field, so a
// test can tell which entry was used.
struct Listener : QUORL::DEBUG::PRINTER {
  std::vector<std::string> lines;
  void Print(int level, const char* source, const char* text) override {
    lines.push_back(std::to_string(level) + "|" + source + "|" + text);
  }
  void PrintW(int level, const char* source, const char16_t* text) override {
    std::string narrow;
    // Dropping the high byte is enough here because the tests that install a listener print only
    // ASCII text.
    for (const char16_t* c = text; *c; ++c) narrow += static_cast<char>(*c);
    lines.push_back(std::to_string(level) + "|" + source + "|W|" + narrow);
  }
};

// Gives each test a fresh log in its own temporary folder, with the fixed clock and UTC, and
// collects the debug output in a string. TearDown undoes the global settings made in SetUp.
class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = getenv("TZ");
    hadZone = zone != nullptr;
    // Copied now, because the setenv below may invalidate the pointer that getenv returned.
    if (zone) oldZone = zone;
    setenv("TZ", "UTC", 1);
    tzset();
    // Singletons left by an earlier test would keep their old path and state, so they go before
    // the new base folder is set.
    QUORL::LOG::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    RESOURCEFOLDERS::Instance()->SetBase(folder.path);
    QUORL::LOG::SetClock(FixedClock);
    winapi::test::SetDebugOutputSink([this](const std::string& text) { debug += text; });
  }
  void TearDown() override {
    // The sink captures this fixture, and the printer may be a Listener local to the test body,
    // which has ended by now. Both are detached before the singletons are destroyed, so nothing
    // printed on the way out can reach them.
    winapi::test::SetDebugOutputSink(nullptr);
    QUORL::DEBUG::SetPrinter(nullptr);
    QUORL::LOG::SetClock(nullptr);
    QUORL::LOG::DestroyInstance();
    QUORL::FACTORY::Destroy();
    RESOURCEFOLDERS::Destroy();
    if (hadZone)
      setenv("TZ", oldZone.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library takes up the restored TZ only when told to read it again.
    tzset();
  }
  std::string File() const { return TempFolder::Read(folder / "log.log"); }

  TempFolder folder;
  std::string debug;
  bool hadZone = false;
  std::string oldZone;
};

}  // namespace

TEST_F(Log, WritesByteExactLinesAfterItsOwnInitLine) {
  QUORL::LOG::GetInstance()->Print("GRPSCENE::Add", 1, "added %d", 3);
  // The first Print initialises the log, so the init line comes before the caller's line in the
  // file.
  EXPECT_EQ(File(), stamp + "    QUORL::LOG::Init Initializing log log\r\n" +  //
                        stamp + "       GRPSCENE::Add added 3\r\n");
  // Level 1 is printed with the [INFO] prefix. The order is the reverse of the file's.
  EXPECT_EQ(debug, "[INFO] GRPSCENE::Add\tadded 3\n[VERBOSE] QUORL::LOG::Init\tInitializing log log\n")
      << "the line reaches the debug printer before the file is set up";
  EXPECT_EQ(QUORL::LOG::GetInstance()->GetPath(), folder / "log.log");
}

// A link planted where the log file goes (to a file elsewhere, or
// dangling) is never written through: the lines reach the debug printer
// only, the other file keeps its bytes and the dangling target is not made.
TEST_F(Log, ALinkNamedLikeTheLogIsNotWrittenThrough) {
  TempFolder elsewhere;
  const std::string kept = elsewhere.Write("kept.txt", "kept");
  // The first target exists and must keep its bytes; the second does not, and must not be created
  // through the link.
  for (const std::string& target : {kept, elsewhere / "made.txt"}) {
    SCOPED_TRACE(target);
    // Removes the link left by the previous round, not its target. In the first round there is
    // nothing to remove.
    std::filesystem::remove(folder / "log.log");
    ASSERT_EQ(symlink(target.c_str(), (folder / "log.log").c_str()), 0);
    debug.clear();
    QUORL::LOG::GetInstance()->Print("GRPSCENE::Add", 1, "added %d", 3);
    // The next round needs a new log object, so that initialisation meets the new link.
    QUORL::LOG::DestroyInstance();
    EXPECT_NE(debug.find("GRPSCENE::Add\tadded 3"), std::string::npos);
  }
  EXPECT_EQ(TempFolder::Read(kept), "kept");
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "made.txt"));
}

TEST_F(Log, LongSourceIsWrittenWholeAndTextIsNeverAFormat) {
  QUORL::LOG* log = QUORL::LOG::GetInstance();
  // Write takes the text before the source and does no formatting, so %s and %n must come out
  // literally.
  log->Write(4, "100% %s %n", "QUORL::SHADER::CompileProgram");
  std::string file = File();
  // The source has 29 characters, more than the 20-column field, so it follows the stamp with no
  // padding and is not cut.
  EXPECT_NE(file.find(stamp + "QUORL::SHADER::CompileProgram 100% %s %n\r\n"), std::string::npos) << file;
}

TEST_F(Log, DisabledLinesReachOnlyTheDebugPrinter) {
  Listener listener;
  QUORL::DEBUG::SetPrinter(&listener);
  QUORL::LOG* log = QUORL::LOG::GetInstance();
  // Switched off before the first line, so the Print below never triggers initialisation and no
  // file is made.
  log->SetEnabled(false);
  log->Print("GLOAMWICK::Configure", 2, "%s", "quiet");
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"2|GLOAMWICK::Configure|quiet"}));
  EXPECT_EQ(debug, "GLOAMWICK::Configure\tquiet\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "log.log"));
  EXPECT_FALSE(log->IsInitialised());
}

TEST_F(Log, NarrowCutsDifferBetweenPrinterAndLog) {
  // 600 characters lie between the two limits: the debug printer keeps 499, the log 1999.
  const std::string long_text(600, 'n');
  QUORL::DEBUG::Print(2, "S", "%s", long_text.c_str());
  EXPECT_EQ(debug, "S\t" + std::string(499, 'n') + "\n");
  debug.clear();
  QUORL::LOG::GetInstance()->Print("S", 2, "%s", long_text.c_str());
  // 603 is the source and tab (2), the text (600) and the newline (1). The init line of the log
  // follows and is left out of the comparison.
  EXPECT_EQ(debug.substr(0, 603), "S\t" + long_text + "\n");
  EXPECT_NE(File().find(" S " + long_text + "\r\n"), std::string::npos);

  const std::string huge(2500, 'h');
  QUORL::LOG::GetInstance()->Print("S", 2, "%s", huge.c_str());
  // The line end right after the 1999th character proves the cut; a longer text would not match.
  EXPECT_NE(File().find(" S " + std::string(1999, 'h') + "\r\n"), std::string::npos);
}

TEST_F(Log, NarrowFormatThatFailsPrintsTheFormatThenAQuestionMark) {
  Listener listener;
  QUORL::DEBUG::SetPrinter(&listener);
  // A wide character outside the C locale cannot be converted: the formatter fails.
  QUORL::DEBUG::Print(4, "S", "%ls", L"\u0100");
  EXPECT_EQ(debug, "[ERROR] S\t%ls\n[ERROR] S\t?\n");
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"4|S|%ls", "4|S|?"}));
}

TEST_F(Log, WideTextIsCutTo1999UnitsInTheFile) {
  const std::u16string huge(2500, u'w');
  QUORL::LOG::GetInstance()->PrintW("S", 2, u"%s", huge.c_str());
  EXPECT_NE(File().find(" S " + std::string(1999, 'w') + "\r\n"), std::string::npos);
  // U+00E9 is one 16-bit unit but two bytes in the file, C3 A9.
  QUORL::LOG::GetInstance()->WriteW(2, u"caf\u00e9", "S");
  EXPECT_NE(File().find(" S caf\xC3\xA9\r\n"), std::string::npos) << "16-bit text is written as UTF-8";
}

TEST_F(Log, WideDebugLinesHaveNoPrefixAndBecomeAQuestionMarkPast500) {
  Listener listener;
  QUORL::DEBUG::SetPrinter(&listener);
  QUORL::DEBUG::PrintW(4, "S", u"%s", std::u16string(600, u'x').c_str());
  QUORL::DEBUG::PrintW(4, "S", u"%s", std::u16string(500, u'y').c_str());
  QUORL::DEBUG::PrintW(4, "S", u"%s", std::u16string(499, u'z').c_str());
  QUORL::DEBUG::PrintW(4, "S", u"bad %y conversion");
  // 600 units become "?", 500 lose their last unit, 499 pass whole, and the unknown conversion %y
  // also gives "?". Level 4 adds no [ERROR] prefix here, unlike the narrow entry.
  EXPECT_EQ(debug, "S\t?\nS\t" + std::string(499, 'y') + "\nS\t" + std::string(499, 'z') + "\nS\t?\n");
  ASSERT_EQ(listener.lines.size(), 4u);
  EXPECT_EQ(listener.lines[0], "4|S|W|?");

  debug.clear();
  // Level 2 is below the threshold of 3, so both 16-bit entries must stay silent.
  QUORL::DEBUG::SetLevel(3);
  QUORL::DEBUG::PrintW(2, "S", u"%d", 1);
  QUORL::DEBUG::PrintLineW(2, "S", u"dropped");
  // TearDown does not reset the level, so it is put back here for the tests that follow.
  QUORL::DEBUG::SetLevel(0);
  EXPECT_EQ(debug, "");
}

TEST_F(Log, InitNamesTheFileInLowerCase) {
  QUORL::LOG* log = QUORL::LOG::GetInstance();
  log->SetEnabled(false);
  // An explicit Init works even while the log is disabled, and a later Init replaces the path.
  log->Init("MyLog");
  EXPECT_EQ(log->GetPath(), folder / "mylog.log");
  EXPECT_TRUE(log->IsInitialised());

  RESOURCEFOLDERS::Instance()->SetBase("");
  log->Init("log");
  EXPECT_EQ(log->GetPath(), "log.log") << "without a resource root, the working folder";
}

TEST_F(Log, ThreadsWriteWholeLines) {
  QUORL::LOG* log = QUORL::LOG::GetInstance();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([log, t] {
      for (int i = 0; i < 50; ++i) log->Print("THREAD", 2, "thread %d line %02d", t, i);
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::string file = File();
  size_t lines = 0, start = 0;
  // Each step moves past one line end, so start finishes just after the last one. If that is the
  // file size, no partial line trails.
  for (size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = file.substr(start, end - start);
    // Interleaved writes would leave some line without the stamp at its front.
    EXPECT_EQ(line.rfind(stamp, 0), 0u) << line;
    ++lines;
  }
  EXPECT_EQ(start, file.size());
  EXPECT_EQ(lines, 201u) << "the init line and 200 lines";
}

TEST_F(Log, SixteenThreadsFirstLineBuildOneLogThatInitialisesOnce) {
  constexpr int count = 16;
  std::latch start(count);
  // Sized up front: each thread writes only its own slot, so no lock is needed, and the slots are
  // read after the joins.
  std::vector<QUORL::LOG*> seen(count, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();  // every thread makes its first call at once
      seen[t] = QUORL::LOG::GetInstance();
      seen[t]->Print("THREAD", 2, "first line of %d", t);
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(std::set<QUORL::LOG*>(seen.begin(), seen.end()).size(), 1u);
  const std::string file = File();
  size_t inits = 0, lines = 0;
  for (size_t at = 0; (at = file.find("Initializing log", at)) != std::string::npos; ++at) ++inits;
  for (size_t at = 0; (at = file.find("\r\n", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(inits, 1u) << file;
  EXPECT_EQ(lines, count + 1u) << "no line lost to a second log object";
}
