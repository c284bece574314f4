// The program as it runs: the engine's entry with the engine's application
// (reading "resources/quorl.ini", a 640 by 480 window, dark grey frames),
// driven through the Win32 layer's test API like a user would drive it.
// Each test application is QUORL::APPLICATION (or QUORL::GAME) with a
// script in its per-frame logic; the quit key, the frame and the main loop
// are the engine's own.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "APPLICATION.h"
#include "GRPCONFIG.h"
#include "GRPNODE.h"
#include "GRPRENDERER.h"
#include "INPMANAGER.h"
#include "LOG.h"
#include "SHADER.h"
#include "STOPREQUEST.h"
#include "WIN32.h"
#include "platform/winapi/winapi_test.h"
#include "platform/windows/GRPWINDOWSSCREEN.h"
#include "temp_folder.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
#pragma GCC diagnostic pop

namespace {
std::function<QUORL::APPLICATION*()> applicationMaker;
}  // namespace

QUORL::APPLICATION* CreateApplication() { return applicationMaker ? applicationMaker() : new QUORL::APPLICATION; }

namespace {

constexpr int FrameLimit = 300;  // a script that never ends its run fails instead of hanging

class LineRecorder : public QUORL::DEBUG::PRINTER {
 public:
  void Print(int, const char* source, const char* text) override { lines.push_back(std::string(source) + "|" + text); }
  void PrintW(int, const char*, const char16_t*) override {}
  int Count(const std::string& line) const {
    int count = 0;
    for (const std::string& l : lines) count += l == line;
    return count;
  }
  std::vector<std::string> lines;
};

// The engine's application with a script run at each frame before its own
// quit key is read.
template <class BASE>
class Scripted : public BASE {
 public:
  bool UpdateLogic() override {
    ++frames;
    if (frames > FrameLimit) return false;
    if (onFrame && !onFrame(*this, frames)) return false;
    return BASE::UpdateLogic();
  }
  void DrawScenes() override {
    ++draws;
    BASE::DrawScenes();
  }
  bool OnDropFiles(std::vector<std::string>& files) override {
    drops.push_back(files);
    return true;
  }
  HWND Window() { return static_cast<GRPWINDOWSSCREEN*>(this->GetScreen())->GetWindow(); }

  int frames = 0;
  int draws = 0;
  std::vector<std::vector<std::string>> drops;
  // Answers false to end the run with reason 2.
  std::function<bool(Scripted&, int)> onFrame;
};
using ScriptedApplication = Scripted<QUORL::APPLICATION>;

// The colour at a window pixel of the frame being drawn (rows from the bottom).
std::vector<unsigned char> PixelAt(int x, int y) {
  std::vector<unsigned char> pixel(4);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("resources/quorl.ini",
                 "[SCREEN]\nisfull=no\nusefull=no\nresolutionx=640\nresolutiony=480\n[SOUND]\nisactive=no\n");
    ASSERT_NE(getcwd(savedFolder, sizeof(savedFolder)), nullptr);
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    winapi::test::ResetInput();
    winapi::test::SetDebuggerPresent(0);
    QUORL::DEBUG::SetPrinter(&recorder);
  }
  void TearDown() override {
    // The program leaves its last GL context alive (deleting the context
    // object does not delete it); the next test gets a fresh one.
    if (HGLRC left = wglGetCurrentContext()) wglDeleteContext(left);
    applicationMaker = nullptr;
    QUORL::DEBUG::SetPrinter(nullptr);
    winapi::test::SetDebuggerPresent(-1);
    winapi::test::ResetInput();
    GRPCONFIG::ResetSettings();
    ASSERT_EQ(chdir(savedFolder), 0);
  }

  // Runs the program's entry with one scripted application per run.
  void RunProgram(std::function<QUORL::APPLICATION*()> maker) {
    applicationMaker = std::move(maker);
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 1);
  }

  TempFolder folder;
  char savedFolder[4096] = {};
  LineRecorder recorder;
};

}  // namespace

TEST_F(Program, EscapeAfterAFewFramesEndsTheEngineApplication) {
  int frames = 0;
  std::vector<unsigned char> drawn;
  RunProgram([&] {
    auto* application = new ScriptedApplication;
    application->onFrame = [&](ScriptedApplication& self, int frame) {
      frames = frame;
      if (frame == 2) drawn = PixelAt(320, 240);
      if (frame == 3) winapi::test::InjectKey(self.Window(), VK_ESCAPE, true);
      return true;
    };
    return application;
  });

  EXPECT_EQ(frames, 4) << "the key is read in the frame after it was pressed";
  EXPECT_EQ(drawn, (std::vector<unsigned char>{51, 51, 51, 255})) << "cleared to (0.2, 0.2, 0.2, 1)";
  for (const char* line :
       {"GRPAPPLICATION::InitMainScreen|WINDOWED ScreenX 640 ScreenY 480",
        "GRPAPPLICATION::WindowCreated|Main renderer created", "GRPAPPLICATION::Init|Graphics initialized",
        "ZMAIN::Run|Start run", "ZMAIN::Run|End run", "GRPAPPLICATION::End|Completed application.",
        "ZMAIN::End|Application Closed after finishing execution"})
    EXPECT_EQ(recorder.Count(line), 1) << line;
  int versionLines = 0;
  for (const std::string& line : recorder.lines)
    versionLines += line.rfind("ZMAIN::Init|Engine Version ", 0) == 0 && line.size() > 6 &&
                    line.compare(line.size() - 7, 7, " Tambel") == 0;
  EXPECT_EQ(versionLines, 1);
  EXPECT_EQ(QUORL::ScreenWidth, 640);
  EXPECT_EQ(QUORL::ScreenHeight, 480);
  EXPECT_EQ(ScreenWidth, 640);
  EXPECT_EQ(GRPNODE::FrameMilliseconds, FrameMilliseconds);
}

// An application that names Escape its stop key: long work on the main
// thread finds the key waiting in the window's queue (a frame's step in
// progress reads the request, taking no message), other keys and a program
// without a stop key ask for nothing, and once the request is set no frame
// draws. The key itself still reaches the keyboard and ends the run in the
// frame after it was pressed.
TEST_F(Program, TheStopKeyWaitingInTheQueueIsFoundByWorkInProgress) {
  struct CASE {
    int32_t stopKey;
    WORD pressed;
    bool found;
  };
  const CASE cases[] = {
      {INPBUTTON::KEY_ESCAPE, VK_ESCAPE, true},
      {INPBUTTON::KEY_ESCAPE, VK_SPACE, false},
      {-1, VK_ESCAPE, false},
  };
  for (const CASE& each : cases) {
    SCOPED_TRACE(std::to_string(each.stopKey) + " " + std::to_string(each.pressed));
    recorder.lines.clear();
    int frames = 0, draws = 0;
    bool found = false, flaggedBefore = true, foundOffTheMainThread = true;
    RunProgram([&] {
      auto* application = new ScriptedApplication;
      application->SetStopKey(each.stopKey);
      application->onFrame = [&](ScriptedApplication& self, int frame) {
        frames = frame;
        draws = self.draws;
        if (frame != 3) return frame < 8;
        winapi::test::InjectKey(self.Window(), each.pressed, true);
        flaggedBefore = QUORL::STOPREQUEST::Flagged();
        std::thread([&] { foundOffTheMainThread = QUORL::STOPREQUEST::Requested(); }).join();
        found = QUORL::STOPREQUEST::Requested();
        return true;
      };
      return application;
    });
    EXPECT_FALSE(flaggedBefore);
    EXPECT_FALSE(foundOffTheMainThread) << "only the main thread reads its window's queue";
    EXPECT_EQ(found, each.found);
    if (each.pressed == VK_ESCAPE) {
      // The engine's application ends on Escape whether or not it is the
      // stop key; one that named it draws no frame after the request.
      EXPECT_EQ(frames, 4) << "the key is still read in the frame after it was pressed";
      EXPECT_EQ(draws, each.found ? 3 : 4);
    } else {
      EXPECT_EQ(frames, 8) << "only the script ended the run";
    }
    EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed after finishing execution"), 1);
  }
}

TEST_F(Program, UnderADebuggerEscapeDoesNotEndTheApplication) {
  winapi::test::SetDebuggerPresent(1);
  int frames = 0;
  RunProgram([&] {
    auto* application = new ScriptedApplication;
    application->onFrame = [&](ScriptedApplication& self, int frame) {
      frames = frame;
      if (frame == 3) winapi::test::InjectKey(self.Window(), VK_ESCAPE, true);
      return frame < 8;
    };
    return application;
  });
  EXPECT_EQ(frames, 8) << "only the script ended the run";
  EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed after finishing execution"), 1);
}

TEST_F(Program, ClosingTheWindowEndsWithReasonThree) {
  RunProgram([] {
    auto* application = new ScriptedApplication;
    application->onFrame = [](ScriptedApplication& self, int frame) {
      if (frame == 2) winapi::test::InjectClose(self.Window());
      return true;
    };
    return application;
  });
  EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed by User Request"), 1);
  EXPECT_EQ(recorder.Count("GRPAPPLICATION::End|Application closed by user."), 1);
}

TEST_F(Program, AQuitWithReasonSixRestartsTheWholeEngineOnce) {
  struct Run {
    int gamepads = -1;
    bool builtInsRegistered = false;
    HGLRC context = nullptr;
  };
  std::vector<Run> runs;
  RunProgram([&] {
    auto* application = new Scripted<QUORL::GAME>;
    runs.emplace_back();
    size_t run = runs.size() - 1;
    application->onFrame = [&runs, run](Scripted<QUORL::GAME>& self, int frame) {
      if (frame == 1) {
        self.GetScene().Init();
        runs[run].gamepads = static_cast<int>(INPMANAGER::Instance()->GetGamepads().size());
        runs[run].builtInsRegistered = !QUORL::SHADER::Get("basic")->sources.empty();
        runs[run].context = wglGetCurrentContext();
      }
      if (frame == 2 && run == 0) winapi::test::PostQuit(ZEXITREASON::RESTART);
      return !(frame == 2 && run == 1);
    };
    return application;
  });

  ASSERT_EQ(runs.size(), 2u);
  // Ending a run deletes the context object but leaves its GL context
  // alive; the one the first run left behind is released here.
  EXPECT_NE(runs[0].context, runs[1].context);
  wglDeleteContext(runs[0].context);
  for (const Run& run : runs) {
    EXPECT_EQ(run.gamepads, 4) << "a new input manager each run";
    EXPECT_TRUE(run.builtInsRegistered);
  }
  EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed due to Restart"), 1);
  EXPECT_EQ(recorder.Count("ZMAIN::End|Application Closed after finishing execution"), 1);
  EXPECT_EQ(recorder.Count("GRPAPPLICATION::InitMainScreen|WINDOWED ScreenX 640 ScreenY 480"), 2);
}

TEST_F(Program, DroppedFilesReachTheApplicationAsUTF8PathsInOrder) {
  const std::vector<std::string> paths = {"/tmp/first file.txt", "/tmp/\xC3\xBC\xC3\xA9.png", "/data/third"};
  std::vector<std::vector<std::string>> drops;
  RunProgram([&] {
    auto* application = new ScriptedApplication;
    application->onFrame = [&](ScriptedApplication& self, int frame) {
      if (frame == 2) winapi::test::InjectDrop(self.Window(), paths);
      drops = self.drops;
      return self.drops.empty();
    };
    return application;
  });
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0], paths);
}

TEST_F(Program, ASnapshotOfTheRunningWindowIsSavedUpright) {
  std::string base64;
  RunProgram([&] {
    auto* application = new ScriptedApplication;
    application->onFrame = [&](ScriptedApplication& self, int frame) {
      if (frame == 2) {
        // The top half red, so the file shows which way up it was written.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 240, 640, 240);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        self.GetRenderer()->RequestSnapShot(GRPRENDERER::SNAPSHOT_PNG_FILE, nullptr);
      }
      if (frame == 3) {
        EXPECT_FALSE(self.GetRenderer()->IsSnapShotRequested());
        self.GetRenderer()->RequestSnapShot(GRPRENDERER::SNAPSHOT_BASE64, "unused.png");
      }
      if (frame == 4) base64 = self.GetRenderer()->GetSnapShotBase64();
      return frame < 4;
    };
    return application;
  });

  EXPECT_FALSE(base64.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "resources/unused.png"));
  int width = 0, height = 0, channels = 0;
  unsigned char* image = stbi_load((folder / "resources/snapshot.png").c_str(), &width, &height, &channels, 4);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  auto pixel = [&](int x, int y) {
    const unsigned char* p = image + (static_cast<size_t>(y) * width + x) * 4;
    return std::vector<unsigned char>(p, p + 4);
  };
  EXPECT_EQ(pixel(320, 10), (std::vector<unsigned char>{255, 0, 0, 255})) << "the first row is the top";
  EXPECT_EQ(pixel(320, 470), (std::vector<unsigned char>{51, 51, 51, 255})) << "the clear colour below";
  stbi_image_free(image);
}
