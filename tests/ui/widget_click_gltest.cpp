// The road of a click: a real window of the Win32-subset layer, its mouse,
// a scene drawing a widget pass with the menu page; a press and release
// injected over a button reach the pass's observers as one click (38) with
// that button, and a press where no ":active" rule is written reaches them
// as none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "GRPMATERIAL.h"
#include "GRPSCENE.h"
#include "GRPSCREEN.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "GRPWIDGETPASS.h"
#include "INPMANAGER.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "WIN32.h"
#include "platform/windows/GRPWINDOWSSCREEN.h"
#include "platform/winapi/winapi_test.h"
#include "platform/windows/INPWINDOWSDEVICEMOUSE.h"
#include "TempDirectory.h"

namespace {

constexpr int W = 480;
constexpr int H = 320;

class WINDOWSCREEN : public GRPSCREEN {
 public:
  explicit WINDOWSCREEN(HWND window) {
    handle = window;
    width = W;
    height = H;
  }
  int ShowCursor(bool) override { return 0; }
  bool Show(bool) override { return true; }
  bool Create() override { return true; }
  bool SwapBuffers() override { return true; }
  bool Destroy() override { return true; }
};

class CLICKS : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    if (message == GRPMESSAGE::WIDGET_ACTION) clicked.push_back(subject ? subject->GetName() : "(none)");
    return true;
  }
  std::vector<std::string> clicked;
};

class WidgetClickGL : public GLFixture {
 protected:
  WidgetClickGL() : GLFixture(W, H) {}

  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    folder = MakeTempFolder("quorlclick");
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder + "/graphics");
    std::filesystem::copy_file(QUORL_TEST_DATA_DIR "/ui/menu.html", folder + "/graphics/menu.html");
    RESOURCEFOLDERS::Instance()->SetBase(folder);

    winapi::test::ResetInput();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"WidgetClickTest";
    RegisterClassExW(&windowClass);
    hwnd = CreateWindowExW(0, u"WidgetClickTest", nullptr, 0x10, 0, 0, W, H, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    savedMainWindow = MainWindowHandle;
    MainWindowHandle = &hwnd;
    screen = new WINDOWSCREEN(hwnd);
    mouse = new INPWINDOWSDEVICEMOUSE(screen);
    INPMANAGER::Instance()->AddDevice(mouse);

    scene = new GRPSCENE(screen);
    ASSERT_TRUE(scene->Init(GRPSCENE::INIT_ALL));
    pass = new GRPWIDGETPASS();
    page = pass->AddPage(0, "menu.html");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetCursors().size(), 1u);  // the mouse
    ASSERT_TRUE(scene->AddPass(pass, false));
    clicks.Subscribe(pass);
    // The first frame sets the pass up (loads the page), the second opens it.
    Frame();
    Frame();
  }

  void TearDown() override {
    delete scene;           // and its passes
    INPMANAGER::Destroy();  // and the mouse
    if (hwnd) DestroyWindow(hwnd);
    delete screen;
    MainWindowHandle = savedMainWindow;
    winapi::test::ResetInput();
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    std::filesystem::remove_all(folder);
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }

  // One turn of the main loop: messages, input, the scene.
  void Frame() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    INPMANAGER::Instance()->Update();
    scene->Render();
  }

  // Moves over the widget's laid-out centre, presses and releases there,
  // and runs a few frames after each step.
  void ClickOn(GRPWIDGET* widget) {
    const GRPVECTOR centre = widget->GetCenter();
    const int x = int(centre.x), y = int(centre.y);
    winapi::test::InjectMouseMotion(hwnd, x, y);
    for (int i = 0; i < 2; i++) Frame();
    winapi::test::InjectMouseButton(hwnd, 1, true, x, y);
    for (int i = 0; i < 2; i++) Frame();
    winapi::test::InjectMouseButton(hwnd, 1, false, x, y);
    for (int i = 0; i < 3; i++) Frame();
  }

  std::string folder;
  HWND hwnd = nullptr;
  HWND* savedMainWindow = nullptr;
  WINDOWSCREEN* screen = nullptr;
  INPWINDOWSDEVICEMOUSE* mouse = nullptr;
  GRPSCENE* scene = nullptr;
  GRPWIDGETPASS* pass = nullptr;
  GRPWIDGETPAGE* page = nullptr;
  CLICKS clicks;
};

}  // namespace

TEST_F(WidgetClickGL, APressOnStartReachesThePassObserverOnce) {
  ASSERT_EQ(page->GetState(), 3);  // loaded by Setup, opened by the first draw
  GRPWIDGET* start = page->FindWidgetByName("start");
  ASSERT_NE(start, nullptr);
  ASSERT_GT(start->GetWidth(), 100.0f);
  ClickOn(start);
  EXPECT_EQ(clicks.clicked, std::vector<std::string>({"start"}));
  EXPECT_EQ(start->GetState(), GRPWIDGETSTATE::HOVER);  // released, the pointer still over it

  clicks.clicked.clear();
  ClickOn(page->FindWidgetByName("exit"));
  EXPECT_EQ(clicks.clicked, std::vector<std::string>({"exit"}));
}

TEST_F(WidgetClickGL, APressWhereNoActiveRuleIsWrittenIsNoClick) {
  GRPWIDGET* title = page->GetRoot()->FindByTag("h1");
  ASSERT_NE(title, nullptr);
  ClickOn(title);
  EXPECT_TRUE(clicks.clicked.empty());
}
