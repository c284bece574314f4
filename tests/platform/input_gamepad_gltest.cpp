// The gamepad polls a fake controller word once per update.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LOG.h"
#include "WIN32.h"
#include "platform/windows/INPWINDOWSDEVICEGAMEPAD.h"
#include "platform/winapi/winapi_test.h"

namespace {

class LineRecorder : public QUORL::DEBUG::PRINTER {
 public:
  void Print(int level, const char* source, const char* text) override {
    // Level, source and text joined by bars make one string per call, so a single vector
    // comparison checks wording and order together.
    lines.push_back(std::to_string(level) + "|" + source + "|" + text);
  }
  void PrintW(int, const char*, const char16_t*) override {}
  std::vector<std::string> lines;
};

class InputGamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::test::ResetInput();
    QUORL::LOG::GetInstance()->SetEnabled(false);
    QUORL::DEBUG::SetPrinter(&recorder);
  }
  void TearDown() override {
    // The printer was given a pointer to the fixture's own recorder, so it is reset here, while
    // the recorder still exists.
    QUORL::DEBUG::SetPrinter(nullptr);
    winapi::test::ResetInput();
  }
  // One update with the console lines it wrote.
  std::string UpdateCapturingStdout(INPWINDOWSDEVICEGAMEPAD& pad) {
    // Text buffered before the redirect could otherwise be flushed into the capture and counted as
    // output of this update.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(pad.Update());
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }
  LineRecorder recorder;
};

}  // namespace

TEST_F(InputGamepad, APressMovesButtonAThroughPressedHeldReleasedAndIdle) {
  INPWINDOWSDEVICEGAMEPAD pad(0);
  auto a = [&] { return pad.GetButtonState(INPBUTTON::GAMEPAD_A); };
  EXPECT_EQ(a(), INPBUTTON::IDLE);
  // 0x1000 is XInput's A bit. It stays set for three updates, which read as PRESSED, HELD and
  // HELD; clearing it gives RELEASED for one update and then IDLE, which writes no line.
  winapi::test::SetGamepadButtons(0, 0x1000);
  EXPECT_FALSE(pad.Update());
  EXPECT_EQ(a(), INPBUTTON::PRESSED);
  pad.Update();
  EXPECT_EQ(a(), INPBUTTON::HELD);
  pad.Update();
  EXPECT_EQ(a(), INPBUTTON::HELD);
  winapi::test::SetGamepadButtons(0, 0);
  pad.Update();
  EXPECT_EQ(a(), INPBUTTON::RELEASED);
  pad.Update();
  EXPECT_EQ(a(), INPBUTTON::IDLE);
  EXPECT_EQ(pad.GetButtonState(INPBUTTON::GAMEPAD_B), INPBUTTON::IDLE);

  // The buttons have no names, so the lines carry an empty one.
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{
                                "0|INPWINDOWSDEVICEGAMEPAD::OnPressed| PRESSED",
                                "0|INPWINDOWSDEVICEGAMEPAD::OnPressed| HOLD",
                                "0|INPWINDOWSDEVICEGAMEPAD::OnPressed| HOLD",
                                "0|INPWINDOWSDEVICEGAMEPAD::OnRelased| RELEASED",
                            }));
}

TEST_F(InputGamepad, EachPadReadsItsOwnWord) {
  INPWINDOWSDEVICEGAMEPAD first(0);
  INPWINDOWSDEVICEGAMEPAD second(1);
  // Writing 0 still selects the fake word, a pad with nothing pressed; -1 is the value that hands
  // the index back to real hardware.
  winapi::test::SetGamepadButtons(0, 0);
  // 0x8000 is Y and 0x2000 is B, so X, which is 0x4000, must stay idle on the second pad.
  winapi::test::SetGamepadButtons(1, 0x8000 | 0x2000);
  first.Update();
  second.Update();
  EXPECT_EQ(first.GetButtonState(INPBUTTON::GAMEPAD_Y), INPBUTTON::IDLE);
  EXPECT_EQ(second.GetButtonState(INPBUTTON::GAMEPAD_Y), INPBUTTON::PRESSED);
  EXPECT_EQ(second.GetButtonState(INPBUTTON::GAMEPAD_B), INPBUTTON::PRESSED);
  EXPECT_EQ(second.GetButtonState(INPBUTTON::GAMEPAD_X), INPBUTTON::IDLE);
}

TEST_F(InputGamepad, OtherButtonsOnlyWriteTheirConsoleLines) {
  INPWINDOWSDEVICEGAMEPAD pad(2);
  winapi::test::SetGamepadButtons(2, 0x0010 | 0x0020 | 0x0100 | 0x0200 | 0x000F);
  // The bits stay set over three updates and the same text is expected each time, so these lines
  // repeat while a button is held instead of appearing on the press alone.
  for (int frame = 0; frame < 3; ++frame) {
    std::string printed = UpdateCapturingStdout(pad);
    // The escape \xF3 is one Latin-1 byte, an o with an acute accent, so the comparison is on
    // bytes and would fail for UTF-8 output.
    EXPECT_EQ(printed,
              "Bot\xF3n START presionado\n"
              "Bot\xF3n BACK presionado\n"
              "Bot\xF3n LB presionado\n"
              "Bot\xF3n RB presionado\n"
              "D-Pad Arriba\nD-Pad Abajo\nD-Pad Izquierda\nD-Pad Derecha\n");
  }
  for (uint32_t i = 0; i < pad.GetButtonCount(); ++i)
    EXPECT_EQ(pad.GetButtonByIndex(i)->PeekState(), INPBUTTON::IDLE) << i;
}

TEST_F(InputGamepad, AnAbsentControllerChangesNothing) {
  INPWINDOWSDEVICEGAMEPAD pad(3);
  winapi::test::SetGamepadButtons(3, 0x1000);
  // This update leaves A at PRESSED, so the failed polls below start from a state that an unwanted
  // step would turn into HELD.
  pad.Update();
  winapi::test::SetGamepadButtons(3, -1);  // back to the real pads
  XINPUT_STATE state{};
  if (XInputGetState(3, &state) == ERROR_SUCCESS) GTEST_SKIP() << "a real controller is connected as pad 3";
  EXPECT_EQ(XInputGetState(3, &state), 1167u);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(UpdateCapturingStdout(pad), "");
    EXPECT_EQ(pad.GetButtonState(INPBUTTON::GAMEPAD_A), INPBUTTON::PRESSED);
  }
  INPWINDOWSDEVICEGAMEPAD invalid(9);  // outside XInput's four pads
  EXPECT_FALSE(invalid.Update());
}
