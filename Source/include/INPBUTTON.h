// INPBUTTON: one key, mouse button or gamepad button of an input device.
//
// Every input the engine knows has a fixed input code (INPBUTTON::ID, 0 to
// 144); the table of codes with their display names and characters is
// INPBUTTON::GetCodeTable. A device owns one button per input it supports and
// moves the button's state; the rest of the engine reads the state once per
// frame:
//
//   0 idle      up, and it was up at the previous update
//   1 released  went up since the previous update
//   2 pressed   went down since the previous update
//   3 held      down, and it was already pressed before
//   4 held past a threshold: answered by GetStateWithThreshold only, never stored
//   5 no such button: what a device answers for a code it has no button for
#pragma once

#include <cstdint>
#include <string>

class INPBUTTON {
 public:
  enum ID : int32_t {
    NONE = 0,
    VOLUME_UP = 1,
    VOLUME_DOWN = 2,
    KEY_BACKSPACE = 3,
    KEY_TAB = 4,
    KEY_RETURN = 5,
    KEY_INTRO = 6,
    KEY_ESCAPE = 7,
    KEY_CAPS_LOCK = 8,
    KEY_SHIFT_RIGHT = 9,
    KEY_SHIFT_LEFT = 10,
    KEY_CONTROL_RIGHT = 11,
    KEY_CONTROL_LEFT = 12,
    KEY_ALT_RIGHT = 13,
    KEY_ALT_LEFT = 14,
    KEY_MENU = 15,
    KEY_WINDOWS_LEFT = 16,
    KEY_WINDOWS_RIGHT = 17,
    KEY_NN = 18,
    KEY_OPEN_BRANCH = 19,
    KEY_CLOSE_BRANCH = 20,
    KEY_ARROWS = 21,
    KEY_COMMA = 22,
    KEY_MINUS = 23,
    KEY_POINT = 24,
    KEY_SLASH = 25,
    KEY_BACKQUOTE = 26,
    KEY_OPEN_BRACKET = 27,
    KEY_CLOSE_BRACKET = 28,
    KEY_QUOTE = 29,
    KEY_SPACE = 30,
    KEY_PAGE_UP = 31,
    KEY_PAGE_DOWN = 32,
    KEY_END = 33,
    KEY_HOME = 34,
    KEY_LEFT = 35,
    KEY_UP = 36,
    KEY_RIGHT = 37,
    KEY_DOWN = 38,
    KEY_INSERT = 39,
    KEY_DELETE = 40,
    KEY_0 = 41,
    KEY_1,
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    KEY_A = 51,
    KEY_B,
    KEY_C,
    KEY_D,
    KEY_E,
    KEY_F,
    KEY_G,
    KEY_H,
    KEY_I,
    KEY_J,
    KEY_K,
    KEY_L,
    KEY_M,
    KEY_N,
    KEY_O,
    KEY_P,
    KEY_Q,
    KEY_R,
    KEY_S,
    KEY_T,
    KEY_U,
    KEY_V,
    KEY_W,
    KEY_X,
    KEY_Y,
    KEY_Z,
    KEY_NUMLOCK = 77,
    KEY_PAD_0 = 78,
    KEY_PAD_1,
    KEY_PAD_2,
    KEY_PAD_3,
    KEY_PAD_4,
    KEY_PAD_5,
    KEY_PAD_6,
    KEY_PAD_7,
    KEY_PAD_8,
    KEY_PAD_9,
    KEY_MULTIPLY = 88,
    KEY_ADD = 89,
    KEY_SUBTRACT = 90,
    KEY_DECIMAL = 91,
    KEY_DIVIDE = 92,
    KEY_EQUAL = 93,
    KEY_F1 = 94,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_F9,
    KEY_F10,
    KEY_F11,
    KEY_F12,
    KEY_PRINT_SCREEN = 106,
    KEY_SCROLL_LOCK = 107,
    KEY_PAUSE = 108,
    MOUSE_RIGHT_BUTTON = 109,
    MOUSE_LEFT_BUTTON = 110,
    MOUSE_MIDDLE_BUTTON = 111,
    SMARTPHONE_A = 112,
    SMARTPHONE_B = 113,
    SMARTPHONE_C = 114,
    SMARTPHONE_START = 115,
    SMARTPHONE_SELECT = 116,
    GAMEPAD_A = 117,
    GAMEPAD_B = 118,
    GAMEPAD_X = 119,
    GAMEPAD_Y = 120,
    GAMEPAD_START = 121,
    GAMEPAD_BACK = 122,
    GAMEPAD_LEFT_SHOULDER = 123,
    GAMEPAD_RIGHT_SHOULDER = 124,
    GAMEPAD_UP = 125,
    GAMEPAD_DOWN = 126,
    GAMEPAD_LEFT = 127,
    GAMEPAD_RIGHT = 128,
    GAMEPAD_LEFT_TRIGGER = 129,
    GAMEPAD_RIGHT_TRIGGER = 130,
    WIIMOTE_A = 131,
    WIIMOTE_B = 132,
    WIIMOTE_MINUS = 133,
    WIIMOTE_HOME = 134,
    WIIMOTE_PLUS = 135,
    WIIMOTE_ONE = 136,
    WIIMOTE_TWO = 137,
    WIIMOTE_UP = 138,
    WIIMOTE_DOWN = 139,
    WIIMOTE_LEFT = 140,
    WIIMOTE_RIGHT = 141,
    WIIMOTE_C = 142,
    WIIMOTE_Z = 143,
    TOUCH = 144,
  };
  static constexpr int CODE_COUNT = 145;

  // Button states (see the top of this file).
  typedef uint32_t STATE;
  static constexpr STATE IDLE = 0;
  static constexpr STATE RELEASED = 1;
  static constexpr STATE PRESSED = 2;
  static constexpr STATE HELD = 3;
  static constexpr STATE HELD_PAST_THRESHOLD = 4;
  static constexpr STATE NO_BUTTON = 5;

  // One row of the code table: the code, its display name and its character
  // (0 when the code has none).
  struct CODEINFO {
    ID code;
    const char* name;
    int32_t character;
  };
  // The CODE_COUNT rows, in code order.
  static const CODEINFO* GetCodeTable();

  INPBUTTON();
  virtual ~INPBUTTON();

  // Marks the state read and answers it.
  STATE GetState();
  // The stored state, leaving the read flag alone (for the owning device).
  STATE PeekState() const { return state; }
  // Only the owning device moves the state.
  void SetState(STATE value) { state = value; }
  // The stored state, except that a held button answers 4 once it has been
  // held for at least the given number of milliseconds.
  STATE GetStateWithThreshold(int32_t milliseconds);
  // Milliseconds since the press time, truncated.
  int64_t GetHoldTime() const;
  // The press time: nanoseconds of the buttons' clock.
  int64_t GetPressTime() const { return pressTime; }

  // The clock every button stamps and measures hold times by, in
  // nanoseconds: the steady clock unless tests put their own in (null: the
  // steady clock again).
  using CLOCK = int64_t (*)();
  static void SetClock(CLOCK clock);
  // Stamps the press time to now unless keep is set. True.
  bool ResetHoldTime(bool keep);

  // A change of the down flag stamps the press time; going down clears the
  // read flag.
  void SetDown(bool value);
  // Marks the button read and answers the down flag; a pending release on
  // read then puts the button up.
  bool IsDown();
  // True once for a button that is down, which is put up.
  bool ConsumeDown();
  // The down flag, leaving the read flag alone (for the owning device).
  bool PeekDown() const { return down; }

  ID GetID() const { return code; }
  void SetID(ID value) { code = value; }
  uint16_t GetNativeCode() const { return nativeCode; }
  void SetNativeCode(uint16_t value) { nativeCode = value; }
  float GetValue() const { return value; }
  void SetValue(float v) { value = v; }
  bool IsRead() const { return read; }
  bool GetReleaseOnRead() const { return releaseOnRead; }
  bool SetReleaseOnRead(bool on) {
    releaseOnRead = on;
    return true;
  }
  char16_t GetCharacter() const { return character; }
  void SetCharacter(char16_t value) { character = value; }
  const std::string& GetName() const { return name; }
  void SetName(const std::string& value) { name = value; }

 private:
  STATE state = IDLE;
  char16_t character = 0;
  std::string name;
  bool down = false;
  ID code = NONE;
  uint16_t nativeCode = 0;
  float value = 0.0f;
  bool read = true;
  bool releaseOnRead = false;
  int64_t pressTime = 0;
};
