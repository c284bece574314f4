// The main object and the program's entry without a screen: quit messages
// through the layer's queue, the restart loop, the command line and the
// start-up failures, with applications that need no window.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "APPLICATION.h"
#include "GRPCONFIG.h"
#include "LOG.h"
#include "STOPREQUEST.h"
#include "WIN32.h"
#include "platform/winapi/winapi_test.h"
#include "platform/windows/ZWINDOWSMAIN.h"
#include "temp_folder.h"

namespace {
// What the program's application singleton is made with in these tests;
// unset, the engine's plain application.
std::function<QUORL::APPLICATION*()> applicationMaker;
}  // namespace

// Defined outside the unnamed namespace so that the engine can link to it. A maker that is set
// decides the result, even when it returns null; only an unset one falls back to the plain
// application.
QUORL::APPLICATION* CreateApplication() { return applicationMaker ? applicationMaker() : new QUORL::APPLICATION; }

namespace {

class LineRecorder : public QUORL::DEBUG::PRINTER {
 public:
  void Print(int, const char* source, const char* text) override { lines.push_back(std::string(source) + "|" + text); }
  void PrintW(int, const char*, const char16_t*) override {}
  // Adds each comparison as 0 or 1, so a test can demand that a line came exactly once and was not
  // repeated.
  int Count(const std::string& line) const {
    int count = 0;
    for (const std::string& l : lines) count += l == line;
    return count;
  }
  // rfind with position 0 can match only at the start of the line, which makes it a test for a
  // prefix. It serves lines whose end varies, such as the one with the engine version.
  int CountPrefix(const std::string& prefix) const {
    int count = 0;
    for (const std::string& l : lines) count += l.rfind(prefix, 0) == 0;
    return count;
  }
  std::vector<std::string> lines;
};

// An application without a window whose logic runs a script per pass and
// ends the application at a chosen pass.
class LoopApplication : public QUORL::APPLICATION {
 public:
  // Clears the flags so that no window and no configuration file is asked for, and counts itself
  // so that a test can tell how many applications a run has made.
  LoopApplication() {
    flags = 0;
    ++made;
  }
  bool Configure() override { return true; }
  // The script runs before the answer is given, so a message posted in pass 2 is already waiting
  // when the loop takes its next step. With endAtPass at -1 the logic never ends the run itself.
  bool UpdateLogic() override {
    ++passes;
    if (onPass) onPass(passes);
    return passes != endAtPass;
  }
  // Notes the stop request while the application is closing, since the request is forgotten once
  // the run has ended.
  bool Teardown() override {
    stopRequestedAtTeardown = QUORL::STOPREQUEST::Requested();
    if (leaveAThreadRunning) SetThreadsStillRunning();
    return true;
  }

  // Static because it must outlive the single application: a restart makes a second object, and
  // the count then reads 2.
  static inline int made = 0;
  int passes = 0;
  int endAtPass = -1;
  std::function<void(int)> onPass;
  // Also static, as the application is already gone when the test reads it after End.
  static inline bool stopRequestedAtTeardown = false;
  bool leaveAThreadRunning = false;
};

class MainLoop : public ::testing::Test {
 protected:
  // Empties the input queue and sets the count of applications to zero, because both outlive a
  // test and a leftover quit message would end the next loop at once.
  void SetUp() override {
    ASSERT_NE(getcwd(savedFolder, sizeof(savedFolder)), nullptr);
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    winapi::test::ResetInput();
    QUORL::DEBUG::SetPrinter(&recorder);
    LoopApplication::made = 0;
    applicationMaker = [] { return new LoopApplication; };
  }
  // Clears the maker as well, so that no later test gets a LoopApplication by accident, and
  // detaches the recorder before it is destroyed with the fixture.
  void TearDown() override {
    applicationMaker = nullptr;
    QUORL::DEBUG::SetPrinter(nullptr);
    winapi::test::ResetInput();
    GRPCONFIG::ResetSettings();
    ASSERT_EQ(chdir(savedFolder), 0);
  }

  // The application of the current run.
  static LoopApplication* Application(ZMAIN& main) { return static_cast<LoopApplication*>(main.GetApplication()); }

  TempFolder folder;
  char savedFolder[4096] = {};
  LineRecorder recorder;
};

// Indexed by exit reason, 0 to 6, so the order of the texts must follow the numbers.
const char* const closingTexts[] = {
    "Application Closed : No information provided",
    "Application Closed due to application critical error",
    "Application Closed after finishing execution",
    "Application Closed by User Request",
    "Application Closed due to SO Shutdown",
    "Application Closed by Version Updater",
    "Application Closed due to Restart",
};

}  // namespace

TEST_F(MainLoop, QuitMessagesCarryTheReasonInTheLowBitsAndTheModeInTheHighWord) {
  struct Case {
    WPARAM parameter;
    int reason;
    int mode;
    bool endAnswer;  // false: the shutdown was asked for and refused
  };
  // The reason is in the low four bits: 0x13 is 19, whose low four bits give 3, and bit 4 is
  // ignored. In 0x00010004 the low bits give 4 and the high word gives mode 1. Reason 4 is the one
  // that asks for a shutdown, so End answers false there.
  const std::vector<Case> cases = {
      {0x13, 3, 0, true},        {0x00010004, 4, 1, false}, {0x00000004, 4, 0, false},
      {0x00030004, 4, 3, false}, {0x9, 9, 0, true},
  };
  for (const Case& c : cases) {
    recorder.lines.clear();
    ZWINDOWSMAIN main;
    ASSERT_TRUE(main.Init());
    // Posted after Init and before Run, so the loop finds the message on its first look at the
    // queue.
    winapi::test::PostQuit(c.parameter);
    EXPECT_TRUE(main.Run());
    // Has to be read before End, which gives the application up; the null check further down shows
    // that.
    EXPECT_EQ(Application(main)->passes, 0) << "the quit is seen before the first frame";
    EXPECT_EQ(main.End(), c.endAnswer) << std::hex << c.parameter;
    EXPECT_EQ(main.GetExitReason(), c.reason) << std::hex << c.parameter;
    EXPECT_EQ(main.GetShutdownMode(), c.mode) << std::hex << c.parameter;
    EXPECT_EQ(main.GetApplication(), nullptr);

    // Checks all seven texts, not just the expected one. Reason 9 has no text, so for that row
    // none of them may appear.
    for (int reason = 0; reason <= 6; ++reason)
      EXPECT_EQ(recorder.Count(std::string("ZMAIN::End|") + closingTexts[reason]), reason == c.reason ? 1 : 0)
          << std::hex << c.parameter;
    EXPECT_EQ(recorder.CountPrefix("ZWINDOWSMAIN::Shutdown|Operating-system shutdown requested"),
              c.reason == 4 ? 1 : 0);
  }
}

TEST_F(MainLoop, AQuitWithReasonZeroDoesNotEndTheLoop) {
  ZWINDOWSMAIN main;
  ASSERT_TRUE(main.Init());
  // Gives the loop another way to finish: a quit with reason 0 stores nothing, and without this
  // limit Run would go on forever.
  Application(main)->endAtPass = 3;
  winapi::test::PostQuit(0);
  main.Run();
  EXPECT_EQ(Application(main)->passes, 3);
  main.End();
  EXPECT_EQ(main.GetExitReason(), ZEXITREASON::FINISHED);
  EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed after finishing execution"), 1);
}

TEST_F(MainLoop, ALaterQuitKeepsTheFirstReasonButRecordsItsMode) {
  ZWINDOWSMAIN main;
  ASSERT_TRUE(main.Init());
  winapi::test::PostQuit(3);
  // Carries reason 2 and mode 2. Reason 3 is already stored and stays, but the mode is taken over;
  // since the reason is not 4, no shutdown is tried and End answers true.
  winapi::test::PostQuit(0x00020002);
  main.Run();
  EXPECT_TRUE(main.End());
  EXPECT_EQ(main.GetExitReason(), ZEXITREASON::USER_REQUEST);
  EXPECT_EQ(main.GetShutdownMode(), 2);
}

TEST_F(MainLoop, APostedCloseEndsWithReasonThree) {
  ZWINDOWSMAIN main;
  ASSERT_TRUE(main.Init());
  Application(main)->onPass = [](int pass) {
    // The close is handled only when the loop next pumps messages, so pass 2 still completes and
    // pass 3 never begins.
    if (pass == 2) PostMessageW(nullptr, WM_CLOSE, 0, 0);
  };
  main.Run();
  EXPECT_EQ(Application(main)->passes, 2);
  main.End();
  EXPECT_EQ(main.GetExitReason(), ZEXITREASON::USER_REQUEST);
  EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed by User Request"), 1);
}

TEST_F(MainLoop, TheCloseAndAnInterruptAskLongWorkToStopAndEndByUserRequest) {
  for (const bool interrupt : {false, true}) {
    SCOPED_TRACE(interrupt ? "SIGINT" : "WM_CLOSE");
    recorder.lines.clear();
    ZWINDOWSMAIN main;
    ASSERT_TRUE(main.Init());
    // Filled inside the pass through the lambda's references, because the state during the pass is
    // gone by the time Run returns.
    bool requestedInPass = false, flaggedInPass = false;
    Application(main)->onPass = [&](int pass) {
      if (pass != 2) return;
      if (interrupt)
        raise(SIGINT);  // the handler runs before raise returns
      else
        PostMessageW(nullptr, WM_CLOSE, 0, 0);
      // Read before Requested is called, so this shows the bare flag. An interrupt has set it by
      // now, while a posted close is still only a message in the queue and has not.
      flaggedInPass = QUORL::STOPREQUEST::Flagged();
      // True in both cases: for the close it takes the waiting message into account, so work that
      // blocks the loop can still learn that it should stop.
      requestedInPass = QUORL::STOPREQUEST::Requested();
    };
    // Static, so the first turn of this loop would leave it true and hide a failure in the second.
    LoopApplication::stopRequestedAtTeardown = false;
    main.Run();
    EXPECT_EQ(Application(main)->passes, 2) << "the next step of the loop ends it";
    main.End();
    EXPECT_EQ(flaggedInPass, interrupt) << "an interrupt asks at once; a close when its message is pumped";
    EXPECT_TRUE(requestedInPass) << "long work on the main thread finds the close waiting in the queue";
    EXPECT_TRUE(LoopApplication::stopRequestedAtTeardown);
    EXPECT_FALSE(QUORL::STOPREQUEST::Requested()) << "forgotten once the run has ended";
    EXPECT_EQ(main.GetExitReason(), ZEXITREASON::USER_REQUEST);
    EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed by User Request"), 1);
  }
}

TEST_F(MainLoop, AThreadLeftRunningEndsTheProcessAfterTheClosingLineWithTheEntrysAnswer) {
  // In this style the child runs the test binary afresh and executes this test up to the death
  // statement. It therefore has its own fixture, its own temporary folder and its own copy of
  // every static.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The codes 98 and 99 mark the wrong ways out, a return from End and a failed Init, so neither
  // is taken for the entry's answer. In the pattern the dot after End stands for the bar, which as
  // a regular expression would mean a choice.
  EXPECT_EXIT(
      {
        ZWINDOWSMAIN main;
        if (!main.Init()) std::_Exit(99);
        Application(main)->leaveAThreadRunning = true;
        Application(main)->onPass = [](int pass) {
          if (pass == 1) PostMessageW(nullptr, WM_CLOSE, 0, 0);
        };
        main.Run();
        // The child's own copy of the fixture's folder, empty: the process
        // ends inside End, without the fixture's teardown.
        std::filesystem::remove_all(folder.path);
        main.End();
        std::_Exit(98);  // not reached: End ends the process
      },
      ::testing::ExitedWithCode(ZMAIN::EntryAnswer),
      "A thread of the application is still running: nothing is torn down.*"
      "ZMAIN::End.Application Closed by User Request");
}

TEST_F(MainLoop, RequestRestartSetsReasonSixUnlessAReasonIsStored) {
  ZWINDOWSMAIN main;
  ASSERT_TRUE(main.Init());
  // Asked for before Run, with no reason stored yet, so reason 6 is free to be taken.
  EXPECT_TRUE(main.RequestRestart());
  main.Run();
  main.End();
  EXPECT_EQ(main.GetExitReason(), ZEXITREASON::RESTART);
  EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed due to Restart"), 1);
  // A restart closes the application through the ordinary End, once; making the next one is the
  // entry's work, not that of this object.
  EXPECT_EQ(recorder.Count("GRPAPPLICATION::End|Closing the application ..."), 1);
}

TEST_F(MainLoop, WithoutAnApplicationInitFailsAndEndKeepsReasonOne) {
  // A maker that returns null stands for a program without an application; Init must then report
  // failure and not use the pointer.
  applicationMaker = [] { return nullptr; };
  ZWINDOWSMAIN main;
  EXPECT_FALSE(main.Init());
  EXPECT_EQ(main.GetExitReason(), ZEXITREASON::CRITICAL_ERROR);
  EXPECT_EQ(recorder.Count("ZMAIN::Init|Unable to start application!"), 1);
  // End still succeeds and writes its closing line with no application present. The application's
  // own closing line is absent, as there was nothing to close.
  EXPECT_TRUE(main.End());
  EXPECT_EQ(main.GetExitReason(), ZEXITREASON::CRITICAL_ERROR);
  EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed due to application critical error"), 1);
  EXPECT_EQ(recorder.Count("GRPAPPLICATION::End|Closing the application ..."), 0);
}

TEST_F(MainLoop, TheEntryRunsTheWholeCycleAgainAfterARestart) {
  // The constructor has already raised made when it is tested, so 1 means the first application.
  // That one asks for a restart in its second pass; the second one ends normally after two.
  applicationMaker = [] {
    auto* application = new LoopApplication;
    if (LoopApplication::made == 1)
      application->onPass = [](int pass) {
        if (pass == 2) winapi::test::PostQuit(ZEXITREASON::RESTART);
      };
    else
      application->endAtPass = 2;
    return application;
  };
  // The entry keeps making and running applications while the reason is a restart, and returns
  // after the first run that ends otherwise.
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(LoopApplication::made, 2);
  EXPECT_EQ(recorder.CountPrefix("ZMAIN::Init|Engine Version "), 2);
  EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed due to Restart"), 1);
  EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed after finishing execution"), 1);
  // Appears once although two applications closed: the first ended with reason 6, for which the
  // application has no line of its own.
  EXPECT_EQ(recorder.Count("GRPAPPLICATION::End|Completed application."), 1);
}

TEST_F(MainLoop, AMissingConfigurationEndsTheProgramWithReasonOne) {
  applicationMaker = nullptr;  // the engine's own application, which reads "quorl.ini"
  // The same answer as after a normal run, so the return value does not show the failure; only the
  // recorded lines do.
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(recorder.Count("GRPAPPLICATION::LoadConfigurationFromFile|Unable to open config file: quorl.ini"), 1);
  EXPECT_EQ(recorder.Count("ZMAIN::Init|Application Init failed!"), 1);
  EXPECT_EQ(recorder.Count("GRPAPPLICATION::End|Application closed by a serious error."), 1);
  EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed due to application critical error"), 1);
  // The version line is written only after the application has been initialised, so a failed start
  // does not show it.
  EXPECT_EQ(recorder.CountPrefix("ZMAIN::Init|Engine Version"), 0);
}

TEST_F(MainLoop, TheCommandLineIsKeptAsASetOfUTF8Arguments) {
  const char* arguments[] = {"/opt/quorl/gloamwick", "-fast", "-fast", "two words", "\xC3\xBCn\xC3\xAF"};
  winapi::SetCommandLine(5, arguments);
  ZWINDOWSMAIN main;
  // Answers the number of arguments on the line, 5 with the program path, while the set keeps 4
  // because -fast occurs twice.
  EXPECT_EQ(main.ParseCommandLine(), 5);
  EXPECT_EQ(main.GetArguments().size(), 4u);
  for (const char* argument : arguments) EXPECT_TRUE(main.HasArgument(argument)) << argument;
  // The lookup compares whole arguments and respects case, so neither another spelling nor the
  // first word of "two words" is found.
  EXPECT_FALSE(main.HasArgument("-FAST"));
  EXPECT_FALSE(main.HasArgument("two"));
}

// ---- the engine's application ------------------------------------------------------------------

namespace {
// The counterpart of LineRecorder: it keeps the 16-bit lines, with their level, and drops the
// narrow ones.
class WideRecorder : public QUORL::DEBUG::PRINTER {
 public:
  void Print(int, const char*, const char*) override {}
  void PrintW(int level, const char* source, const char16_t* text) override {
    // Built as narrow text and then widened char by char, which is right only while the source
    // name is plain ASCII.
    std::string prefix = std::to_string(level) + "|" + source + "|";
    lines.push_back(std::u16string(prefix.begin(), prefix.end()) + text);
  }
  std::vector<std::u16string> lines;
};
}  // namespace

TEST_F(MainLoop, TheSingletonIsMadeOnceUntilDestroyAll) {
  QUORL::APPLICATION* first = QUORL::APPLICATION::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(QUORL::APPLICATION::Instance(), first);
  EXPECT_EQ(LoopApplication::made, 1);
  QUORL::APPLICATION::DestroyAll();
  ASSERT_NE(QUORL::APPLICATION::Instance(), nullptr);
  // Counts constructions and does not compare addresses, since the allocator may place the second
  // application where the first one was.
  EXPECT_EQ(LoopApplication::made, 2);
  QUORL::APPLICATION::DestroyAll();
}

TEST_F(MainLoop, TheEngineApplicationSetsItsDefaults) {
  QUORL::APPLICATION application;
  EXPECT_EQ(application.GetFlags(), 0x54u);
  // Configure replaces the 960 by 540 window set by the base constructor with 640 by 480, so the
  // size checks must come after this call.
  ASSERT_TRUE(application.Configure());
  EXPECT_EQ(application.GetName(), "Quorl Engine");
  EXPECT_EQ(application.GetMajorVersion(), 1);
  EXPECT_EQ(application.GetMinorVersion(), 0);
  EXPECT_EQ(application.GetConfigFileName(), "quorl.ini");
  EXPECT_TRUE(GRPCONFIG::Windowed);
  EXPECT_EQ(GRPCONFIG::ResolutionX, 640);
  EXPECT_EQ(GRPCONFIG::ResolutionY, 480);
  EXPECT_EQ(GRPCONFIG::PositionX, 0);
  EXPECT_TRUE(application.UpdateLogic()) << "no keyboard: the quit key cannot be pressed";
  // The build date changes with each build, so only the length of its fixed format is compared.
  EXPECT_EQ(application.GetBuildDate().size(), std::string("Jul 24 2026 07:20:59").size());
}

TEST_F(MainLoop, TraceFormatsSixteenBitTextAndAnswersFalse) {
  WideRecorder wide;
  QUORL::DEBUG::SetPrinter(&wide);
  QUORL::APPLICATION application;
  // The %s argument is 16-bit text like the format itself. The answer is false even though the
  // line was printed, so it must not be read as a failure.
  EXPECT_FALSE(application.Trace(3, u"%d cards in %s", 12, u"hand"));
  // Switches back before the local recorder goes out of scope, so that the printer never points to
  // a destroyed object.
  QUORL::DEBUG::SetPrinter(&recorder);
  ASSERT_EQ(wide.lines.size(), 1u);
  EXPECT_EQ(wide.lines[0], u"3|QUORL::APPLICATION::Trace|12 cards in hand");
}
