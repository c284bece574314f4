// The keyboard and the mouse on a real window: events injected into SDL's
// queue reach them through the message drain, as a user's would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GRPSCREEN.h"
#include "INPCURSOR.h"
#include "INPMANAGER.h"
#include "LOG.h"
#include "WIN32.h"
#include "platform/windows/GRPWINDOWSSCREEN.h"
#include "platform/windows/INPWINDOWSDEVICEKEYBOARD.h"
#include "platform/windows/INPWINDOWSDEVICEMOUSE.h"
#include "platform/winapi/winapi_test.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 100;

// The screen as the devices see it: a window handle, a position and a size.
class TestScreen : public GRPSCREEN {
 public:
  explicit TestScreen(HWND window) {
    handle = window;
    width = kWidth;
    height = kHeight;
    WINDOWINFO info{};
    info.cbSize = sizeof(info);
    if (GetWindowInfo(window, &info)) {
      x = info.rcClient.left;
      y = info.rcClient.top;
    }
  }
  int ShowCursor(bool) override { return 0; }
  bool Show(bool) override { return true; }
  bool Create() override { return true; }
  bool SwapBuffers() override { return true; }
  bool Destroy() override { return true; }
};

// Every line of the debug printer, "level|source|text".
class LineRecorder : public QUORL::DEBUG::PRINTER {
 public:
  void Print(int level, const char* source, const char* text) override {
    lines.push_back(std::to_string(level) + "|" + source + "|" + text);
  }
  void PrintW(int, const char*, const char16_t*) override {}
  std::vector<std::string> lines;
};

// The screen window's own procedure: it keeps the characters it receives and
// answers WM_USER with a mark, so a test sees what the hooks passed on.
std::vector<WPARAM> charactersReceived;
constexpr LRESULT kUserAnswer = 42;

LRESULT CALLBACK ScreenProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR) charactersReceived.push_back(wParam);
  if (message == WM_USER) return kUserAnswer;
  return DefWindowProcW(window, message, wParam, lParam);
}

class InputDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::test::ResetInput();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = ScreenProcedure;
    windowClass.lpszClassName = u"InputTest";
    RegisterClassExW(&windowClass);
    window = CreateWindowExW(0, u"InputTest", nullptr, 0x10, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    savedMainWindow = MainWindowHandle;
    MainWindowHandle = &window;
    screen = new TestScreen(window);
    QUORL::LOG::GetInstance()->SetEnabled(false);
    QUORL::DEBUG::SetPrinter(&recorder);
    keyboard = new INPWINDOWSDEVICEKEYBOARD(screen);
    mouse = new INPWINDOWSDEVICEMOUSE(screen);
    Drain();
    recorder.lines.clear();
    charactersReceived.clear();
  }

  void TearDown() override {
    delete keyboard;
    delete mouse;
    INPMANAGER::Destroy();
    DestroyWindow(window);
    delete screen;
    MainWindowHandle = savedMainWindow;
    QUORL::DEBUG::SetPrinter(nullptr);
    winapi::test::ResetInput();
  }

  // The message drain of one pass of the main loop.
  void Drain() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  void Key(WORD virtualKey, bool down) { winapi::test::InjectKey(window, virtualKey, down); }

  INPBUTTON::STATE Escape() { return keyboard->GetButtonState(INPBUTTON::KEY_ESCAPE); }
  INPBUTTON::STATE Left() { return mouse->GetButtonState(INPBUTTON::MOUSE_LEFT_BUTTON); }
  INPCURSOR* Pointer() { return mouse->GetCursor(0); }

  HWND window = nullptr;
  HWND* savedMainWindow = nullptr;
  TestScreen* screen = nullptr;
  INPWINDOWSDEVICEKEYBOARD* keyboard = nullptr;
  INPWINDOWSDEVICEMOUSE* mouse = nullptr;
  LineRecorder recorder;
};

}  // namespace

// ---- keyboard ----------------------------------------------------------------------------------

TEST_F(InputDevices, EscapeReadsPressedThenHeldThenReleasedThenIdle) {
  ASSERT_TRUE(keyboard->IsActive());
  EXPECT_EQ(keyboard->GetScreen(), screen);
  Key(VK_ESCAPE, true);
  Drain();
  EXPECT_EQ(Escape(), INPBUTTON::PRESSED);
  EXPECT_TRUE(keyboard->IsButtonPressed(INPBUTTON::KEY_ESCAPE));
  keyboard->Update();
  EXPECT_EQ(Escape(), INPBUTTON::HELD);

  // Auto-repeat records of the held key change nothing and log nothing.
  Key(VK_ESCAPE, true);
  Key(VK_ESCAPE, true);
  Drain();
  EXPECT_EQ(Escape(), INPBUTTON::HELD);
  keyboard->Update();
  EXPECT_EQ(Escape(), INPBUTTON::HELD);

  Key(VK_ESCAPE, false);
  Drain();
  EXPECT_EQ(Escape(), INPBUTTON::RELEASED);
  keyboard->Update();
  EXPECT_EQ(Escape(), INPBUTTON::IDLE);
  keyboard->Update();
  EXPECT_EQ(Escape(), INPBUTTON::IDLE);

  EXPECT_EQ(recorder.lines, (std::vector<std::string>{
                                "0|INPWINDOWSDEVICEKEYBOARD::ProcessRawInput|Key  27 ESCAPE [PRESSED] ",
                                "0|INPWINDOWSDEVICEKEYBOARD::Update|Key  7 ESCAPE [HOLD] ",
                                "0|INPWINDOWSDEVICEKEYBOARD::ProcessRawInput|Key  27 ESCAPE [RELEASED] ",
                                "0|INPWINDOWSDEVICEKEYBOARD::Update|Key  7 ESCAPE [IDLE] ",
                            }));
}

TEST_F(InputDevices, KeyPressedAndReleasedWithinOneDrainReadsReleasedThenIdle) {
  Key('Q', true);
  Key('Q', false);
  Drain();
  EXPECT_EQ(keyboard->GetButtonState(INPBUTTON::KEY_Q), INPBUTTON::RELEASED);
  keyboard->Update();
  EXPECT_EQ(keyboard->GetButtonState(INPBUTTON::KEY_Q), INPBUTTON::IDLE);
}

TEST_F(InputDevices, SidedModifiersHaveTheirOwnButtonsAndUnknownKeysChangeNothing) {
  Key(0xA1, true);  // right shift
  Key(0xA2, true);  // left control
  Key(0x5B, true);  // left Windows key: no button has it
  Drain();
  EXPECT_EQ(keyboard->GetButtonState(INPBUTTON::KEY_SHIFT_RIGHT), INPBUTTON::PRESSED);
  EXPECT_EQ(keyboard->GetButtonState(INPBUTTON::KEY_SHIFT_LEFT), INPBUTTON::IDLE);
  EXPECT_EQ(keyboard->GetButtonState(INPBUTTON::KEY_CONTROL_LEFT), INPBUTTON::PRESSED);
  EXPECT_EQ(keyboard->GetButtonState(INPBUTTON::KEY_WINDOWS_LEFT), INPBUTTON::NO_BUTTON);
  for (uint32_t i = 0; i < keyboard->GetButtonCount(); ++i) {
    INPBUTTON* button = keyboard->GetButtonByIndex(i);
    if (button->GetID() != INPBUTTON::KEY_SHIFT_RIGHT && button->GetID() != INPBUTTON::KEY_CONTROL_LEFT) {
      EXPECT_EQ(button->PeekState(), INPBUTTON::IDLE) << button->GetName();
    }
  }
}

TEST_F(InputDevices, KeysAreIgnoredWhileAnotherWindowIsInTheForeground) {
  HWND other = CreateWindowExW(0, u"InputTest", nullptr, 0x10, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  if (GetForegroundWindow() == window) {
    DestroyWindow(other);
    GTEST_SKIP() << "the display gives the test window the focus";
  }
  Key(VK_ESCAPE, true);
  Drain();
  EXPECT_EQ(Escape(), INPBUTTON::IDLE);
  DestroyWindow(other);
}

TEST_F(InputDevices, OtherMessagesStillReachTheWindowProcedureAndADeletedKeyboardUnhooks) {
  EXPECT_EQ(GetWindowLongW(window, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&INPWINDOWSDEVICEKEYBOARD::WindowProc));
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), kUserAnswer);
  // Characters pass both hooks: typed text, and the control keys whose
  // characters the message translation makes.
  winapi::test::InjectText(window, "a");
  Key(VK_ESCAPE, true);
  Key(VK_BACK, true);
  Drain();
  EXPECT_EQ(charactersReceived, (std::vector<WPARAM>{'a', 27, 8}));
  EXPECT_EQ(Escape(), INPBUTTON::PRESSED);
  delete keyboard;
  keyboard = nullptr;
  EXPECT_EQ(GetWindowLongW(window, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&ScreenProcedure));
  EXPECT_EQ(GetWindowLongW(window, GWL_USERDATA), 0);
  Key(VK_ESCAPE, true);
  Drain();  // nobody listens, nothing breaks

  // A second keyboard hooks the window again without calling itself.
  keyboard = new INPWINDOWSDEVICEKEYBOARD(screen);
  auto* third = new INPWINDOWSDEVICEKEYBOARD(screen);
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), kUserAnswer);
  Key('A', true);
  Drain();
  EXPECT_EQ(third->GetButtonState(INPBUTTON::KEY_A), INPBUTTON::PRESSED);
  delete third;
}

TEST_F(InputDevices, TheManagerUpdatesEveryDeviceOncePerFrame) {
  INPMANAGER* manager = INPMANAGER::Instance();
  manager->AddDevice(keyboard);
  manager->AddDevice(mouse);
  Key(VK_SPACE, true);
  winapi::test::InjectMouseButton(window, 1, true, 5, 5);
  Drain();
  EXPECT_EQ(keyboard->GetButtonState(INPBUTTON::KEY_SPACE), INPBUTTON::PRESSED);
  EXPECT_EQ(Left(), INPBUTTON::IDLE);  // the mouse changes in the update, after the frame step
  EXPECT_TRUE(manager->Update());
  EXPECT_EQ(keyboard->GetButtonState(INPBUTTON::KEY_SPACE), INPBUTTON::HELD);
  EXPECT_EQ(Left(), INPBUTTON::PRESSED);
  INPMANAGER::Destroy();  // deletes both devices
  keyboard = nullptr;
  mouse = nullptr;
}

// ---- mouse ---------------------------------------------------------------------------------------

TEST_F(InputDevices, LeftButtonMovesThroughItsStatesInTheUpdate) {
  ASSERT_TRUE(mouse->IsActive());
  ASSERT_EQ(mouse->GetButtonCount(), 3u);
  EXPECT_EQ(mouse->GetButtonByIndex(0)->GetID(), INPBUTTON::MOUSE_RIGHT_BUTTON);
  EXPECT_EQ(mouse->GetButtonByIndex(1)->GetID(), INPBUTTON::MOUSE_LEFT_BUTTON);
  EXPECT_EQ(mouse->GetButtonByIndex(2)->GetID(), INPBUTTON::MOUSE_MIDDLE_BUTTON);
  EXPECT_EQ(mouse->GetCursorById(1), Pointer());

  winapi::test::InjectMouseButton(window, 1, true, 40, 30);
  Drain();
  EXPECT_EQ(Left(), INPBUTTON::IDLE);
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::PRESSED);
  EXPECT_TRUE(mouse->GetCursor(1)->GetMotionRecorder().IsTracking());
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::HELD);
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::HELD);
  winapi::test::InjectMouseButton(window, 1, false, 40, 30);
  Drain();
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::RELEASED);
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::IDLE);
  EXPECT_EQ(mouse->GetButtonState(INPBUTTON::MOUSE_RIGHT_BUTTON), INPBUTTON::IDLE);

  INPCURSORMOTION& recorder = mouse->GetCursor(1)->GetMotionRecorder();
  EXPECT_FALSE(recorder.IsTracking());
  EXPECT_EQ(recorder.GetPointCount(), 0u);
  EXPECT_FALSE(recorder.IsComplete());
}

TEST_F(InputDevices, EachSdlButtonDrivesItsOwnCode) {
  struct CASE {
    int sdlButton;
    int32_t code;
  };
  const CASE cases[] = {
      {1, INPBUTTON::MOUSE_LEFT_BUTTON}, {2, INPBUTTON::MOUSE_MIDDLE_BUTTON}, {3, INPBUTTON::MOUSE_RIGHT_BUTTON}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.code);
    winapi::test::InjectMouseButton(window, c.sdlButton, true, 10, 10);
    Drain();
    mouse->Update();
    for (const CASE& other : cases)
      EXPECT_EQ(mouse->GetButtonState(other.code), other.code == c.code ? INPBUTTON::PRESSED : INPBUTTON::IDLE);
    winapi::test::InjectMouseButton(window, c.sdlButton, false, 10, 10);
    Drain();
    mouse->Update();
    mouse->Update();
  }
}

TEST_F(InputDevices, ANewPressOfAHeldButtonKeepsItHeld) {
  winapi::test::InjectMouseButton(window, 1, true, 10, 10);
  Drain();
  mouse->Update();
  mouse->Update();
  ASSERT_EQ(Left(), INPBUTTON::HELD);
  // Let go and pressed again between two updates: down and newly pressed.
  winapi::test::InjectMouseButton(window, 1, false, 10, 10);
  winapi::test::InjectMouseButton(window, 1, true, 10, 10);
  Drain();
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::HELD);
}

// A quick click on a slow frame: down and up between two updates. It is
// still a click: pressed for one update, released at the next.
TEST_F(InputDevices, AClickBetweenTwoUpdatesReadsPressedThenReleased) {
  winapi::test::InjectMouseButton(window, 1, true, 10, 10);
  winapi::test::InjectMouseButton(window, 1, false, 10, 10);
  Drain();
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::PRESSED);
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::RELEASED);
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::IDLE);
}

// Two presses between two updates (a click and then another, quicker than a
// frame): each is served in its own update, in the order made, with the
// pointer where it was made, and the poll takes over once they are served.
TEST_F(InputDevices, PressesBetweenTwoUpdatesAreServedOneAnUpdateInOrderWhereTheyWereMade) {
  struct EVENT {
    int sdlButton;
    bool down;
    int x, y;  // client, y down
  };
  struct READ {
    int32_t code;
    INPBUTTON::STATE state;
    float x, y;  // cursor 0, y up
  };
  struct CASE {
    const char* name;
    std::vector<EVENT> events;  // all within one drain
    std::vector<READ> reads;    // one an update
  };
  constexpr int32_t L = INPBUTTON::MOUSE_LEFT_BUTTON, R = INPBUTTON::MOUSE_RIGHT_BUTTON;
  const CASE cases[] = {
      {"a click, then a press held",
       {{1, true, 20, 30}, {1, false, 20, 30}, {1, true, 150, 60}},
       {{L, INPBUTTON::PRESSED, 20, 70},
        {L, INPBUTTON::RELEASED, 20, 70},
        {L, INPBUTTON::PRESSED, 150, 40},
        {L, INPBUTTON::HELD, 150, 40}}},
      {"two clicks",
       {{1, true, 20, 30}, {1, false, 25, 30}, {1, true, 150, 60}, {1, false, 150, 60}},
       {{L, INPBUTTON::PRESSED, 20, 70},
        {L, INPBUTTON::RELEASED, 25, 70},
        {L, INPBUTTON::PRESSED, 150, 40},
        {L, INPBUTTON::RELEASED, 150, 40},
        {L, INPBUTTON::IDLE, 150, 40}}},
      {"a right click, then a left click",
       {{3, true, 10, 10}, {3, false, 10, 10}, {1, true, 90, 50}, {1, false, 90, 50}},
       {{R, INPBUTTON::PRESSED, 10, 90},
        {R, INPBUTTON::RELEASED, 10, 90},
        {L, INPBUTTON::PRESSED, 90, 50},
        {L, INPBUTTON::RELEASED, 90, 50},
        {L, INPBUTTON::IDLE, 90, 50}}},
  };
  // Either the main loop dispatched the messages, or a look for a close in
  // the middle of a frame only took the events into the queue: the key
  // state then shows the presses before their messages are dispatched.
  const auto nothing = [](const MSG&) { return false; };
  for (const bool dispatched : {true, false}) {
    for (const CASE& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dispatched ? ", dispatched" : ", only looked at in the queue"));
      for (const EVENT& event : c.events)
        winapi::test::InjectMouseButton(window, event.sdlButton, event.down, event.x, event.y);
      if (dispatched) {
        Drain();
      } else {
        EXPECT_FALSE(winapi::AnyQueued(nothing));
      }
      for (size_t i = 0; i < c.reads.size(); i++) {
        SCOPED_TRACE("update " + std::to_string(i + 1));
        mouse->Update();
        EXPECT_EQ(mouse->GetButtonState(c.reads[i].code), c.reads[i].state);
        EXPECT_EQ(Pointer()->GetX(), c.reads[i].x);
        EXPECT_EQ(Pointer()->GetY(), c.reads[i].y);
      }
      // Caught up: the poll reads the button as it stands.
      winapi::test::InjectMouseButton(window, 1, false, 0, 0);
      Drain();
      mouse->Update();
      mouse->Update();
      EXPECT_EQ(Left(), INPBUTTON::IDLE);
    }
  }
}

// A press made before the frame the manager takes presses from is refused:
// dropped with its release, alone or among others, the button stays up; a
// press made after that frame was presented is served. A button down whose
// release never reached the window is let go once the key state shows it up.
TEST_F(InputDevices, RefusedPressesLeaveTheButtonUpAndALostReleaseLetsGo) {
  INPMANAGER* manager = INPMANAGER::Instance();
  manager->AddDevice(mouse);
  manager->TakePressesFrom(manager->GetPresentedFrames() + 1);
  const std::vector<std::vector<bool>> refused = {{true, false}, {true, false, true, false}, {true}};
  for (const std::vector<bool>& events : refused) {
    SCOPED_TRACE(events.size());
    for (bool down : events) winapi::test::InjectMouseButton(window, 1, down, 10, 10);
    Drain();
    for (size_t i = 0; i < events.size(); i++) {
      mouse->Update();
      EXPECT_EQ(Left(), INPBUTTON::IDLE);
    }
  }
  winapi::test::InjectMouseButton(window, 1, false, 10, 10);
  Drain();
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::IDLE) << "the release of a refused press";

  manager->FramePresented();
  winapi::test::InjectMouseButton(window, 1, true, 10, 10);
  Drain();
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::PRESSED);
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::HELD);
  // The release is lost: the layer forgets the button without a message.
  winapi::test::ResetInput();
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::RELEASED);
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::IDLE);
  INPMANAGER::Destroy();  // deletes the mouse
  mouse = nullptr;
}

// The update takes only the window's button messages out of the queue: a
// close or a key behind them stays for the main loop and the stop request.
TEST_F(InputDevices, TheMouseTakesItsButtonMessagesAndLeavesTheRestQueued) {
  winapi::test::InjectMouseButton(window, 1, true, 20, 30);
  winapi::test::InjectMouseButton(window, 1, false, 20, 30);
  Key(VK_ESCAPE, true);
  winapi::test::InjectClose(window);
  winapi::test::InjectMouseButton(window, 1, true, 150, 60);
  EXPECT_TRUE(winapi::AnyQueued([](const MSG& message) { return message.message == WM_CLOSE; }));
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::PRESSED);
  EXPECT_EQ(Pointer()->GetX(), 20.0f);
  std::vector<UINT> left;
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) left.push_back(msg.message);
  EXPECT_EQ(left, (std::vector<UINT>{WM_INPUT, WM_CHAR, WM_CLOSE}));
}

TEST_F(InputDevices, ThreeWheelNotchesAddThreeToTheFirstCursorsZ) {
  winapi::test::InjectWheel(window, 3);
  Drain();
  EXPECT_FLOAT_EQ(Pointer()->GetZ(), 3.0f);
  winapi::test::InjectWheel(window, -1);
  Key(VK_ESCAPE, true);  // keyboard records pass the mouse untouched
  Drain();
  EXPECT_FLOAT_EQ(Pointer()->GetZ(), 2.0f);
  EXPECT_EQ(mouse->GetCursor(1)->GetZ(), 0.0f);
  EXPECT_EQ(Escape(), INPBUTTON::PRESSED);
}

TEST_F(InputDevices, CursorCountsUpFromTheClientBottomAndTheClientPositionDown) {
  struct CASE {
    int clientX, clientY;    // as the pointer stands, y down
    float cursorX, cursorY;  // y up from the bottom
    float normalisedX, normalisedY;
  };
  const CASE cases[] = {
      {30, 20, 30.0f, 80.0f, 0.15f, 0.2f},
      {0, 100, 0.0f, 0.0f, 0.0f, 1.0f},
      {-10, -20, -10.0f, 120.0f, -0.05f, -0.2f},  // outside: nothing is clamped
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.clientX);
    winapi::test::InjectMouseMotion(window, c.clientX, c.clientY);
    Drain();
    mouse->Update();
    INPCURSOR* pointer = Pointer();
    EXPECT_EQ(pointer->GetX(), c.cursorX);
    EXPECT_EQ(pointer->GetY(), c.cursorY);
    EXPECT_EQ(pointer->GetClientPosition().x, static_cast<float>(c.clientX));
    EXPECT_EQ(pointer->GetClientPosition().y, static_cast<float>(c.clientY));
    EXPECT_FLOAT_EQ(pointer->GetNormalisedPosition().x, c.normalisedX);
    EXPECT_FLOAT_EQ(pointer->GetNormalisedPosition().y, c.normalisedY);
    int x = 0, y = 0;
    screen->GetPosition(x, y);
    EXPECT_EQ(pointer->GetScreenPosition().x, static_cast<float>(x + c.clientX));
    EXPECT_EQ(pointer->GetScreenPosition().y, static_cast<float>(y + c.clientY));
    // Every button's cursor follows.
    EXPECT_EQ(mouse->GetCursor(2)->GetX(), c.cursorX);
    EXPECT_EQ(mouse->GetCursor(2)->GetY(), c.cursorY);
  }

  winapi::test::InjectMouseMotion(window, 50, 50);
  Drain();
  mouse->Update();
  EXPECT_TRUE(Pointer()->IsMoved());
  EXPECT_EQ(mouse->GetMovedCursor(), Pointer());
  EXPECT_EQ(Pointer()->GetMotion().x, 60.0f);
  EXPECT_EQ(Pointer()->GetMotion().y, 70.0f);
  mouse->Update();
  EXPECT_FALSE(Pointer()->IsMoved());
  EXPECT_EQ(mouse->GetMovedCursor(), nullptr);
  EXPECT_EQ(Pointer()->GetMotion().x, 0.0f);
}

TEST_F(InputDevices, RelativeMotionMeasuresFromTheCentreAndRecentres) {
  winapi::test::InjectMouseButton(window, 1, true, 130, 20);
  Drain();
  mouse->Update();
  EXPECT_EQ(Left(), INPBUTTON::PRESSED);
  int dx = 0, dy = 0;
  EXPECT_FALSE(mouse->GetRelativeMotion(dx, dy));
  EXPECT_EQ(Left(), INPBUTTON::HELD);  // it ran the update a second time
  EXPECT_EQ(dx, 130 - kWidth / 2);
  EXPECT_EQ(dy, (kHeight - 20) - kHeight / 2);

  int x = 0, y = 0;
  screen->GetPosition(x, y);
  POINT point{};
  ASSERT_TRUE(GetCursorPos(&point));
  EXPECT_EQ(point.x, x + kWidth / 2);
  EXPECT_EQ(point.y, y + kHeight / 2);
  mouse->Update();
  EXPECT_EQ(Pointer()->GetX(), kWidth / 2);
  EXPECT_EQ(Pointer()->GetY(), kHeight / 2);
}

TEST_F(InputDevices, AMouseWithoutAScreenStaysAtTheOrigin) {
  INPWINDOWSDEVICEMOUSE bare(nullptr);
  EXPECT_TRUE(bare.IsActive());
  EXPECT_EQ(bare.GetScreen(), nullptr);
  winapi::test::InjectMouseMotion(window, 30, 30);
  Drain();
  EXPECT_TRUE(bare.Update());
  EXPECT_EQ(bare.GetCursor(0)->GetX(), 0.0f);
  EXPECT_EQ(bare.GetCursor(0)->GetClientPosition().x, 0.0f);
  EXPECT_FALSE(bare.CenterCursor());
}

TEST_F(InputDevices, ADeletedMouseLeavesTheWindow) {
  delete mouse;
  mouse = nullptr;
  winapi::test::InjectWheel(window, 2);
  Key(VK_ESCAPE, true);
  Drain();
  EXPECT_EQ(Escape(), INPBUTTON::PRESSED);
}
