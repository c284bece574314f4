// The application frame without a screen: start-up, the frame state machine
// driven pass by pass, exit reasons, the observer entry and shut-down.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "FACTORY.h"
#include "GRPAPPLICATION.h"
#include "GRPCONFIG.h"
#include "GRPMATERIAL.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "temp_folder.h"

namespace {

// Every line that reaches the debug printer, as "source|text".
class LineRecorder : public QUORL::DEBUG::PRINTER {
 public:
  // Joins source and text with a bar so that a test can compare both in one string; the level is
  // dropped, and 16-bit lines are not recorded at all.
  void Print(int, const char* source, const char* text) override { lines.push_back(std::string(source) + "|" + text); }
  void PrintW(int, const char*, const char16_t*) override {}
  // Compares whole lines, not parts of them, so an expected line must carry its source and its
  // full text.
  bool Has(const std::string& line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> lines;
};

// An application whose hooks count their calls and answer as scripted.
class ScriptedApplication : public GRPAPPLICATION {
 public:
  // Sets the inherited flags in the constructor body, after the base constructor has run and
  // before Init reads them. With 0 the application asks for no screen.
  explicit ScriptedApplication(uint32_t startFlags) { flags = startFlags; }

  bool Start() override {
    ++starts;
    return startAnswer;
  }
  // Counts first and compares afterwards, so passes are numbered from 1: with logicFailsAtPass at
  // 3 the third call answers false. The default of -1 is never reached, and the logic goes on.
  bool UpdateLogic() override {
    ++logicPasses;
    return logicPasses != logicFailsAtPass;
  }
  bool OnLoadingDone() override {
    ++loadingDone;
    return true;
  }
  bool OnLoaderTaskFailed(GRPSUBJECT*) override {
    ++loaderTaskFailed;
    return true;
  }
  // Counts the messages handed on to the general hook; a message may reach a special hook, this
  // one, or both.
  bool OnNotify(int, GRPSUBJECT*) override {
    ++notified;
    return true;
  }

  bool startAnswer = true;
  int logicFailsAtPass = -1;
  int starts = 0;
  int logicPasses = 0;
  int loadingDone = 0;
  int loaderTaskFailed = 0;
  int notified = 0;
};

// A subject that reports a chosen type, because the application decides by message code and
// subject type together.
class KindSubject : public GRPSUBJECT {
 public:
  explicit KindSubject(int value) : kind(value) {}
  int GetSubjectType() override { return kind; }
  int kind;
};

// Runs each test in a temporary working directory, with the log off and debug lines caught by the
// recorder. Much of the engine's state is process-wide, so it is torn down here and not by the
// tests.
class ApplicationFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(savedFolder, sizeof(savedFolder)), nullptr);
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    QUORL::LOG::GetInstance()->SetEnabled(false);
    QUORL::DEBUG::SetPrinter(&recorder);
  }
  // The printer is detached first, as the recorder is a member and dies with the fixture. The old
  // working directory is restored while the temporary folder member still exists, so the process
  // does not stay in a folder that is going away.
  void TearDown() override {
    QUORL::DEBUG::SetPrinter(nullptr);
    QUORL::LOG::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    QUORL::FACTORY::Destroy();
    GRPCONFIG::ResetSettings();
    ASSERT_EQ(chdir(savedFolder), 0);
  }

  TempFolder folder;
  char savedFolder[4096] = {};
  LineRecorder recorder;
};

}  // namespace

TEST_F(ApplicationFrame, WithoutAScreenEveryPassAfterTheFirstRunsOnlyTheLogic) {
  ScriptedApplication application(0);
  ASSERT_TRUE(application.Init());
  EXPECT_EQ(application.GetState(), GRPAPPLICATION::STATE_FIRST_FRAME);
  EXPECT_TRUE(recorder.Has("GRPAPPLICATION::Init|Graphics initialized"));
  // The resource base is derived from the working directory, which is why SetUp changes directory
  // before any application is initialised.
  EXPECT_EQ(RESOURCEFOLDERS::Instance()->GetBase(), folder.path + "/resources");

  EXPECT_TRUE(application.Update());  // the first frame: Start, no renderer
  EXPECT_EQ(application.starts, 1);
  EXPECT_EQ(application.logicPasses, 0);
  EXPECT_EQ(application.GetState(), GRPAPPLICATION::STATE_LOGIC_ONLY);
  // The first Update was spent on Start, so pass n of the logic happens in Update n + 1.
  for (int pass = 1; pass <= 5; ++pass) {
    EXPECT_TRUE(application.Update());
    EXPECT_EQ(application.logicPasses, pass);
  }
  EXPECT_EQ(application.starts, 1);
  EXPECT_EQ(application.GetExitReason(), ZEXITREASON::NONE);
}

TEST_F(ApplicationFrame, FalseLogicEndsWithReasonTwoAndStopsEveryFurtherStep) {
  ScriptedApplication application(0);
  // Takes four Updates to reach: the first runs Start, the next two are logic passes 1 and 2, and
  // the fourth is pass 3, which answers false.
  application.logicFailsAtPass = 3;
  ASSERT_TRUE(application.Init());
  EXPECT_TRUE(application.Update());
  EXPECT_TRUE(application.Update());
  EXPECT_TRUE(application.Update());
  EXPECT_FALSE(application.Update());
  EXPECT_EQ(application.GetExitReason(), ZEXITREASON::FINISHED);
  // A further Update answers false again without calling the logic, so the count stays at 3.
  EXPECT_FALSE(application.Update());
  EXPECT_EQ(application.logicPasses, 3);
}

TEST_F(ApplicationFrame, FailedStartEndsWithReasonOneBeforeAnyLogic) {
  ScriptedApplication application(0);
  application.startAnswer = false;
  ASSERT_TRUE(application.Init());
  EXPECT_FALSE(application.Update());
  EXPECT_EQ(application.GetExitReason(), ZEXITREASON::CRITICAL_ERROR);
  // The stored reason also blocks a second attempt: Start is not retried, and its count stays at
  // 1.
  EXPECT_FALSE(application.Update());
  EXPECT_EQ(application.starts, 1);
  EXPECT_EQ(application.logicPasses, 0);

  // End succeeds even after a failed start, so the closing path can be taken whatever the reason
  // was.
  EXPECT_TRUE(application.End());
  EXPECT_TRUE(recorder.Has("GRPAPPLICATION::End|Closing the application ..."));
  EXPECT_TRUE(recorder.Has("GRPAPPLICATION::End|Application closed by a serious error."));
}

TEST_F(ApplicationFrame, TheFirstExitReasonWins) {
  ScriptedApplication application(0);
  // Storing NONE leaves the slot open, so the next real reason is still accepted; from then on
  // later reasons are ignored.
  application.SetExitReason(ZEXITREASON::NONE);
  EXPECT_EQ(application.GetExitReason(), ZEXITREASON::NONE);
  application.SetExitReason(ZEXITREASON::USER_REQUEST);
  application.SetExitReason(ZEXITREASON::FINISHED);
  EXPECT_EQ(application.GetExitReason(), ZEXITREASON::USER_REQUEST);
  EXPECT_FALSE(application.Update()) << "a stored reason stops the frame whatever the state";
  EXPECT_EQ(application.starts, 0);
}

TEST_F(ApplicationFrame, ObserverMessagesReachTheirHooks) {
  struct Case {
    int message;
    int kind;
    int loaderTaskFailed;
    int loadingDone;
    int notified;
  };
  // Each row gives the message and the subject's type, then the expected calls of the three hooks.
  // Message 20 from type 35 reaches both OnLoadingDone and OnNotify, while message 31 stops at
  // OnLoadingDone.
  const std::vector<Case> cases = {
      {12, 34, 1, 0, 1},                     // a loader task failed
      {12, 27, 0, 0, 1},                     // the same code from another kind of subject
      {20, 35, 0, 1, 1},                     // the loader finished
      {20, 34, 0, 0, 1}, {31, 50, 0, 1, 0},  // loading done: not passed on
      {7, 35, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // A new application for each row starts all counters at zero, so the columns are absolute
    // counts.
    ScriptedApplication application(0);
    KindSubject subject(c.kind);
    EXPECT_TRUE(application.Notify(c.message, &subject));
    EXPECT_EQ(application.loaderTaskFailed, c.loaderTaskFailed) << c.message << "/" << c.kind;
    EXPECT_EQ(application.loadingDone, c.loadingDone) << c.message << "/" << c.kind;
    EXPECT_EQ(application.notified, c.notified) << c.message << "/" << c.kind;
  }
}

TEST_F(ApplicationFrame, TheVersionTextIsBuiltOnceForTheProcess) {
  ScriptedApplication application(0);
  // An earlier application in the same process may already have built the text. The test therefore
  // compares with what it finds and expects no fixed version or name.
  std::string before = application.GetVersionString();
  application.SetVersion(1, 2, 3);
  application.SetName("Other");
  EXPECT_EQ(application.GetVersionString(), before);
  EXPECT_NE(before.find(GRPAPPLICATION::BuildDate()), std::string::npos);
}

TEST_F(ApplicationFrame, EndLogsTheReasonLineForReasonsUpToFour) {
  const std::vector<std::pair<int, const char*>> cases = {
      {0, "No information provided."},
      {1, "Application closed by a serious error."},
      {2, "Completed application."},
      {3, "Application closed by user."},
      {4, "Application closed by S.O. shutdown."},
      {5, nullptr},
      {6, nullptr},
  };
  // Reasons 5 and 6 print only the opening line, hence the check for exactly one line; the others
  // must also print their own text.
  for (const auto& [reason, text] : cases) {
    recorder.lines.clear();
    ScriptedApplication application(0);
    application.SetExitReason(reason);
    EXPECT_TRUE(application.End());
    // Guards the front() call below, which is undefined on an empty vector.
    ASSERT_FALSE(recorder.lines.empty());
    EXPECT_EQ(recorder.lines.front(), "GRPAPPLICATION::End|Closing the application ...");
    if (text)
      EXPECT_TRUE(recorder.Has(std::string("GRPAPPLICATION::End|") + text)) << reason;
    else
      EXPECT_EQ(recorder.lines.size(), 1u) << reason;
  }
}

TEST_F(ApplicationFrame, AMissingConfigurationFileFailsStartUp) {
  ScriptedApplication application(GRPAPPLICATION::FLAG_READ_CONFIG_FILE);
  application.SetConfigFileName("missing.ini");
  EXPECT_FALSE(application.Init());
  EXPECT_TRUE(recorder.Has("GRPAPPLICATION::LoadConfigurationFromFile|Unable to open config file: missing.ini"));
  // The missing file stops Init before the graphics step, so a caller cannot count on anything
  // that is set up after the configuration.
  EXPECT_FALSE(recorder.Has("GRPAPPLICATION::Init|Graphics initialized"));

  ScriptedApplication unnamed(GRPAPPLICATION::FLAG_READ_CONFIG_FILE);
  EXPECT_TRUE(unnamed.Init()) << "without a name no file is read";
}

TEST_F(ApplicationFrame, TheConfigurationFileSetsSoundAndLighting) {
  // The two quality keys disagree on purpose: lighting says yes and lightningdetail says 0. The
  // file lies under resources/ because a bare file name is looked up from the resource base.
  folder.Write("resources/settings.ini", "[SOUND]\nisactive=no\n[QUALITY]\nlighting=yes\nlightningdetail=0\n");
  ScriptedApplication application(GRPAPPLICATION::FLAG_READ_CONFIG_FILE);
  application.SetConfigFileName("settings.ini");
  ASSERT_TRUE(application.Init());
  EXPECT_FALSE(SoundEnabled);
  EXPECT_FALSE(GRPCONFIG::Lighting) << "lighting follows the lighting detail, not its own key";
}

TEST_F(ApplicationFrame, TheConstructorSetsA960By540WindowAt00) {
  // Puts other values in place first, so the checks below can pass only if the constructor writes
  // these process-wide settings itself.
  GRPCONFIG::ResolutionX = 1;
  GRPCONFIG::PositionX = 7;
  ScriptedApplication application(0);
  EXPECT_EQ(GRPCONFIG::ResolutionX, 960);
  EXPECT_EQ(GRPCONFIG::ResolutionY, 540);
  EXPECT_EQ(GRPCONFIG::PositionX, 0);
  EXPECT_EQ(GRPCONFIG::PositionY, 0);
  EXPECT_NE(application.GetMainTimer(), nullptr);
  EXPECT_EQ(application.GetName(), "unnamed");
  EXPECT_EQ(application.GetFlags(), 0u);
}

TEST_F(ApplicationFrame, DestructionEndsTheMaterialLibraryLeftByNoRenderer) {
  {
    // The inner block ends the application while the library still holds the material, with no
    // renderer that could have cleaned it up.
    ScriptedApplication application(0);
    GRPMATERIALLIBRARY::GetInstance()->CreateMaterial("left");
  }
  // LeakSanitizer holds the rest: the material went with the library.
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindMaterial("left"), nullptr);
  // The lookup above called GetInstance, which makes a new, empty library after the old one has
  // gone; this ends that one too.
  GRPMATERIALLIBRARY::DestroyInstance();
}
