// The message part of the Win32-subset layer: injected events reach window
// procedures through PeekMessageW and DispatchMessageW as real ones do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WIN32.h"
#include "platform/winapi/winapi_test.h"

namespace {
// Feeds made-up keyboard, mouse, drop and close events into the layer and checks what a window
// procedure receives. An injected event waits in the queue until Drain peeks and dispatches it;
// Recorder then copies its contents into the shared list of seen messages, which the tests
// compare. The fixture makes a fresh window for each test and empties that list after the creation
// messages, so counts and positions start from zero. The gamepad test needs no window and stands
// apart.
struct Seen {
  UINT message;
  WPARAM wParam;
  RAWINPUT raw;
  std::vector<std::u16string> drop;
};
// Shared by the fixture's tests, because a window procedure has no other way to reach them; SetUp
// clears it.
std::vector<Seen> seen;

// Copies raw input and dropped paths while the message is being handled, because the handles in
// its parameters are not kept for later. The tests then read plain data.
LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Seen entry{message, wParam, {}, {}};
  if (message == WM_INPUT) {
    UINT size = 0;
    // With a null buffer the call writes the size needed; the second call fetches the record
    // itself.
    GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER));
    EXPECT_EQ(size, sizeof(RAWINPUT));
    GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, &entry.raw, &size, sizeof(RAWINPUTHEADER));
  }
  if (message == WM_DROPFILES) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      UINT length = DragQueryFileW(drop, i, nullptr, 0);
      std::u16string path(length, u'\0');
      // The length from the first call leaves out the terminating zero, so the buffer size given
      // is one more. The string keeps a place for that zero past its last character.
      DragQueryFileW(drop, i, path.data(), length + 1);
      entry.drop.push_back(path);
    }
  }
  seen.push_back(entry);
  return DefWindowProcW(window, message, wParam, lParam);
}

class WinapiMessages : public ::testing::Test {
 protected:
  HWND window = nullptr;
  void SetUp() override {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Recorder;
    windowClass.lpszClassName = u"MessageTest";
    // Runs before each test, so the class may already exist. The assertion is on the window, which
    // needs the class either way.
    RegisterClassExW(&windowClass);
    window = CreateWindowExW(0, u"MessageTest", nullptr, 0x10, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    winapi::test::ResetInput();
    // Both entries send their raw input to this window; the key and wheel tests rely on it.
    RAWINPUTDEVICE devices[2] = {{1, 6, 0, window}, {1, 2, 0, window}};
    ASSERT_TRUE(RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE)));
    // The messages of the window's creation are dispatched first and then forgotten. In the other
    // order they would be counted as the test's own.
    Drain();
    seen.clear();
  }
  void TearDown() override {
    DestroyWindow(window);
    winapi::test::ResetInput();
  }
  // One pass of a main loop's message drain; answers the WM_QUIT parameter or -1.
  long Drain() {
    MSG msg{};
    long quit = -1;
    // PeekMessageW does not block, so the loop ends when the queue is empty. A WM_QUIT is
    // remembered and the rest of the queue is still handled.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) quit = static_cast<long>(msg.wParam);
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return quit;
  }
};
}  // namespace

TEST_F(WinapiMessages, KeysArriveAsRawRecordsAndEscapeAsACharacter) {
  winapi::test::InjectKey(window, VK_ESCAPE, true);
  winapi::test::InjectKey(window, VK_ESCAPE, false);
  winapi::test::InjectKey(window, 0xA1, true);  // right shift keeps its side
  Drain();
  // Three key events give four messages: escape down, its character 27, escape up and right shift
  // down. A release and a shift key bring no character.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].message, WM_INPUT);
  EXPECT_EQ(seen[0].raw.header.dwType, RIM_TYPEKEYBOARD);
  EXPECT_EQ(seen[0].raw.data.keyboard.VKey, VK_ESCAPE);
  // RI_KEY_BREAK marks a release, so it is clear for the press and set in seen[2].
  EXPECT_EQ(seen[0].raw.data.keyboard.Flags & RI_KEY_BREAK, 0);
  EXPECT_EQ(seen[1].message, WM_CHAR);
  EXPECT_EQ(seen[1].wParam, 27u);
  EXPECT_EQ(seen[2].raw.data.keyboard.Flags & RI_KEY_BREAK, RI_KEY_BREAK);
  EXPECT_EQ(seen[3].raw.data.keyboard.VKey, 0xA1);
}

TEST_F(WinapiMessages, TextBecomesOneCharacterPerUTF16Unit) {
  winapi::test::InjectText(window, "ñ\xF0\x9F\x98\x80");
  Drain();
  std::u16string chars;
  for (const Seen& s : seen)
    if (s.message == WM_CHAR) chars += static_cast<char16_t>(s.wParam);
  // Three characters arrive: one for the first letter and two surrogates for the emoji, which
  // together equal the UTF-16 literal.
  EXPECT_EQ(chars, u"ñ\U0001F600");
}

TEST_F(WinapiMessages, WheelNotchesCarryTheirDelta) {
  winapi::test::InjectWheel(window, 3);
  Drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].raw.header.dwType, RIM_TYPEMOUSE);
  EXPECT_EQ(seen[0].raw.data.mouse.usButtonFlags & RI_MOUSE_WHEEL, RI_MOUSE_WHEEL);
  // A notch is 120, so three give 360. The field is unsigned and carries a signed amount, hence
  // the cast.
  EXPECT_EQ(static_cast<SHORT>(seen[0].raw.data.mouse.usButtonData), 360);
}

TEST_F(WinapiMessages, MouseButtonsLatchPressesUntilQueried) {
  winapi::test::InjectMouseButton(window, 1, true, 10, 20);
  Drain();
  // The top bit means held now, the lowest bit pressed since the last query. The first query gives
  // 0x8001 and uses up the low bit, so the next gives 0x8000. The cast avoids comparing a negative
  // SHORT with an unsigned number.
  EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_LBUTTON)), 0x8001u);
  EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_LBUTTON)), 0x8000u);
  winapi::test::InjectMouseButton(window, 1, false, 10, 20);
  Drain();
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  // A click that begins and ends between two queries leaves only the latch.
  winapi::test::InjectMouseButton(window, 3, true, 1, 1);
  winapi::test::InjectMouseButton(window, 3, false, 1, 1);
  Drain();
  EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_RBUTTON)), 0x0001u);

  POINT point{};
  WINDOWINFO info{};
  // The structure's size must be filled in before the call.
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetWindowInfo(window, &info));
  ASSERT_TRUE(GetCursorPos(&point));
  // The cursor position is in screen coordinates, so the client area's origin is taken off to get
  // back the injected 1, 1.
  EXPECT_EQ(point.x - info.rcClient.left, 1);
  EXPECT_EQ(point.y - info.rcClient.top, 1);
}

TEST_F(WinapiMessages, DroppedFilesArriveAsOneListInOrder) {
  winapi::test::InjectDrop(window, {"/tmp/a.png", "/tmp/b c.glb", "/tmp/ñ.ogg"});
  Drain();
  // Three files make one message, and the space in the second path does not split it.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_DROPFILES);
  EXPECT_EQ(seen[0].drop, (std::vector<std::u16string>{u"/tmp/a.png", u"/tmp/b c.glb", u"/tmp/ñ.ogg"}));
}

TEST_F(WinapiMessages, CloseAndQuitTravelThroughTheQueue) {
  winapi::test::InjectClose(window);
  Drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_CLOSE);
  PostQuitMessage(3);
  EXPECT_EQ(Drain(), 3);
  winapi::test::PostQuit(0x00010004);
  // The value needs more than 16 bits, so it shows that the parameter passes through whole.
  EXPECT_EQ(Drain(), 0x00010004);
}

TEST_F(WinapiMessages, OnlyWindowIsTheForegroundWindow) { EXPECT_EQ(GetForegroundWindow(), window); }

TEST(WinapiGamepad, FakeWordsAndAbsentPads) {
  XINPUT_STATE state{};
  winapi::test::SetGamepadButtons(0, XINPUT_GAMEPAD_A);
  EXPECT_EQ(XInputGetState(0, &state), ERROR_SUCCESS);
  EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_A);
  winapi::test::SetGamepadButtons(0, -1);
  // Pad 3 was given no word and must be reported as absent, whatever was set for pad 0.
  EXPECT_EQ(XInputGetState(3, &state), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(MapVirtualKeyA('Q', MAPVK_VK_TO_CHAR), static_cast<UINT>('Q'));
  // A key that types no character answers 0.
  EXPECT_EQ(MapVirtualKeyA(0x70, MAPVK_VK_TO_CHAR), 0u);
}
