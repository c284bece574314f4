// The console pass in a scene on a real context: lines printed through the
// debug printer move into its page one a frame, coloured by level and shown
// as written; the body keeps at most 31 children; a released TAB hides and
// shows it; lines from another thread arrive whole and in order.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DejaVuFontsFolder.h"
#include "GLFixture.h"
#include "GRPGL.h"
#include "GRPCONSOLE.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPPASSMANAGER.h"
#include "GRPSCENE.h"
#include "GRPSCREEN.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "INPBUTTON.h"
#include "INPDEVICE.h"
#include "INPMANAGER.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "SPRITE.h"

namespace {

constexpr int W = 480;
constexpr int H = 320;

using RGBA = std::array<unsigned char, 4>;

class CONSOLESCREEN : public GRPSCREEN {
 public:
  CONSOLESCREEN() {
    width = W;
    height = H;
  }
  int ShowCursor(bool) override { return 0; }
  bool Show(bool) override { return true; }
  bool Create() override { return true; }
  bool SwapBuffers() override { return true; }
  bool Destroy() override { return true; }
};

// A keyboard whose TAB key the test sets.
class SCRIPTEDKEYBOARD : public INPDEVICE {
 public:
  SCRIPTEDKEYBOARD() {
    SetType(TYPE_KEYBOARD);
    AddButton(9, INPBUTTON::KEY_TAB);
  }
  ~SCRIPTEDKEYBOARD() override { buttons.DeleteContents(); }
  bool Attach(GRPSCREEN*) override { return true; }
  ZVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }
  void Tab(INPBUTTON::STATE state) { GetButton(INPBUTTON::KEY_TAB)->SetState(state); }

  ZVECTOR<INPBUTTON*> buttons;
};

class ConsoleGL : public GLFixture {
 protected:
  ConsoleGL() : GLFixture(W, H) {}

  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    ASSERT_TRUE(fonts.ready);
    keyboard = new SCRIPTEDKEYBOARD();
    INPMANAGER::Instance()->AddDevice(keyboard);
    scene = new GRPSCENE(&screen);
    ASSERT_TRUE(scene->Init(GRPSCENE::INIT_ALL));
    scene->GetMainPass()->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
    scene->GetMainPass()->SetClearMask(GRPGL::ClearAllBits);
    console = dynamic_cast<GRPCONSOLE*>(GRPPASSMANAGER::GetInstance()->Create("console", 0));
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(scene->AddPass(console, false));
    // Set-up, then the page opens and the lines of both are shown.
    Frame();
    ASSERT_EQ(QUORL::DEBUG::GetPrinter(), console);
    ASSERT_NE(console->GetBody(), nullptr);
    Drain();
  }

  void TearDown() override {
    delete scene;  // and the console with it
    GRPPASSMANAGER::DestroyInstance();
    INPMANAGER::Destroy();
    QUORL::SPRITE::SHEET::DestroyRegistry();
    GRPOBJECTBUILDER::DestroyInstance();
    GRPMATERIALLIBRARY::DestroyInstance();
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }

  void Frame() {
    scene->Render();
    glFinish();
  }
  // Frames until the queue stays empty.
  void Drain() {
    for (int i = 0; i < 200 && console->GetQueuedCount() > 0; i++) Frame();
    ASSERT_EQ(console->GetQueuedCount(), 0u);
  }

  GRPWIDGET* Body() { return console->GetBody(); }
  GRPWIDGET* LastParagraph() { return Body()->GetChildren().empty() ? nullptr : Body()->GetChildren().back(); }

  // The pixel at page coordinates (x, y), y down.
  static RGBA At(float x, float y) {
    RGBA pixel{};
    glReadPixels(int(x), H - 1 - int(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }
  // Pixels of the paragraph's first line (its words' height) whose red and
  // green both stand well above their blue.
  static int YellowPixels(GRPWIDGET* widget) {
    const GRPVECTOR at = widget->GetWorldPosition();
    float line = 0.0f;
    for (GRPWIDGET* word : widget->GetChildren()) line = std::max(line, word->GetHeight());
    int count = 0;
    for (int y = int(at.y); y < int(at.y + line) && y < H; y++) {
      for (int x = int(at.x); x < int(at.x + widget->GetWidth()) && x < W; x++) {
        const RGBA pixel = At(float(x), float(y));
        if (pixel[0] > 100 && pixel[1] > 100 && pixel[2] + 60 < pixel[0] && pixel[2] + 60 < pixel[1]) count++;
      }
    }
    return count;
  }

  DejaVuFontsFolder fonts;
  CONSOLESCREEN screen;
  GRPSCENE* scene = nullptr;
  GRPCONSOLE* console = nullptr;
  SCRIPTEDKEYBOARD* keyboard = nullptr;
};

}  // namespace

TEST_F(ConsoleGL, ABurstOfLinesIsShownOneAFrameAndTheBodyStaysBounded) {
  for (int i = 0; i < 40; i++) QUORL::DEBUG::Print(1, "TEST::Burst", "line %d", i);
  ASSERT_EQ(console->GetQueuedCount(), 40u);
  for (int i = 0; i < 40; i++) {
    Frame();
    EXPECT_EQ(console->GetQueuedCount(), size_t(39 - i));
    ASSERT_NE(LastParagraph(), nullptr);
    EXPECT_EQ(LastParagraph()->GetText(), "TEST::Burst line " + std::to_string(i));
    EXPECT_LE(Body()->GetChildren().size(), 31u);
  }
  EXPECT_EQ(Body()->GetChildren().size(), 31u);
  // The oldest went first: the earliest burst line still shown is the tenth.
  EXPECT_EQ(Body()->GetChildren()[1]->GetText(), "TEST::Burst line 10");
}

TEST_F(ConsoleGL, ALineIsAParagraphInItsLevelsColourShownAsWritten) {
  // Earlier lines would push the new one below the screen.
  Body()->RemoveAllChildren();
  QUORL::DEBUG::Print(3, "TEST::Warn", "%s", "<b>&amp; 100%");
  Frame();
  GRPWIDGET* warning = LastParagraph();
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->GetTag(), "p");
  EXPECT_EQ(warning->GetAttribute("style"), "color:yellow");
  EXPECT_EQ(warning->GetText(), "TEST::Warn <b>&amp; 100%");
  EXPECT_EQ(console->GetCurrentPage()->FindWidgetByTag("b"), nullptr);
  Frame();  // laid out and drawn
  EXPECT_GT(YellowPixels(warning), 10);
  // The body is dark over the blue the scene clears to.
  const GRPVECTOR body = Body()->GetWorldPosition();
  const RGBA inside = At(body.x + Body()->GetWidth() - 10, body.y + 5);
  EXPECT_LT(inside[2], 128);

  QUORL::DEBUG::Print(2, "TEST::Plain", "plain");
  Frame();
  EXPECT_EQ(LastParagraph()->GetAttribute("style"), "color:");
  EXPECT_EQ(LastParagraph()->GetText(), "TEST::Plain plain");
  QUORL::DEBUG::Print(4, "TEST::Error", "bad");
  Frame();
  EXPECT_EQ(LastParagraph()->GetAttribute("style"), "color:red");
}

TEST_F(ConsoleGL, ReleasingTabHidesAndShowsTheConsole) {
  const GRPVECTOR body = Body()->GetWorldPosition();
  const float x = body.x + Body()->GetWidth() - 10, y = body.y + 5;
  Frame();
  EXPECT_LT(At(x, y)[2], 128);
  keyboard->Tab(INPBUTTON::RELEASED);
  Frame();
  keyboard->Tab(INPBUTTON::IDLE);
  EXPECT_FALSE(console->IsEnabled());
  Frame();
  EXPECT_FALSE(console->IsEnabled());
  EXPECT_GT(At(x, y)[2], 200);  // only the scene's blue
  // Lines still queue while hidden, and are shown once it is back.
  QUORL::DEBUG::Print(1, "TEST::Hidden", "later");
  Frame();
  EXPECT_EQ(console->GetQueuedCount(), 0u);
  keyboard->Tab(INPBUTTON::RELEASED);
  Frame();
  keyboard->Tab(INPBUTTON::IDLE);
  EXPECT_TRUE(console->IsEnabled());
  Frame();
  EXPECT_LT(At(x, y)[2], 128);
}

TEST_F(ConsoleGL, LinesFromAnotherThreadWhileDrawingArriveWholeAndInOrder) {
  constexpr int Count = 60;
  std::atomic<bool> done{false};
  std::thread writer([&done] {
    for (int i = 0; i < Count; i++) {
      QUORL::DEBUG::Print(1, "TEST::Thread", "line %d", i);
      if (i % 7 == 0) std::this_thread::yield();
    }
    done = true;
  });
  std::vector<std::string> shown;
  for (int frame = 0; frame < 400 && (!done || console->GetQueuedCount() > 0); frame++) {
    const size_t before = Body()->GetChildren().size();
    GRPWIDGET* last = LastParagraph();
    Frame();
    if (LastParagraph() != last || Body()->GetChildren().size() != before) {
      const std::string text = LastParagraph()->GetText();
      if (text.rfind("TEST::Thread ", 0) == 0) shown.push_back(text);
    }
  }
  writer.join();
  ASSERT_EQ(shown.size(), size_t(Count));
  for (int i = 0; i < Count; i++) EXPECT_EQ(shown[size_t(i)], "TEST::Thread line " + std::to_string(i));
}
