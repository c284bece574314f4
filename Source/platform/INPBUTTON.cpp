// The input codes with their display names and characters, and the button
// state machine shared by every device.
#include "INPBUTTON.h"

#include <atomic>
#include <chrono>

namespace {

using C = INPBUTTON::ID;

// Names are shown exactly as the engine has always shown them, including the
// short "KEY " of the L key, "KEY DECIMA" and "KEY EQUA".
const INPBUTTON::CODEINFO kCodes[INPBUTTON::CODE_COUNT] = {
    {C(0), "NONE", 0},
    {C(1), "VOLUME_UP", 0},
    {C(2), "VOLUME_DOWN", 0},
    {C(3), "BACKSPACE", 0},
    {C(4), "TAB", 9},
    {C(5), "RETURN", 10},
    {C(6), "INTRO", 10},
    {C(7), "ESCAPE", 0},
    {C(8), "CAPS LOCK", 0},
    {C(9), "SHIFT RIGHT", 0},
    {C(10), "SHIFT LEFT", 0},
    {C(11), "CONTROL RIGHT", 0},
    {C(12), "CONTROL LEFT", 0},
    {C(13), "ALT RIGHT", 0},
    {C(14), "ALT LEFT", 0},
    {C(15), "MENU", 0},
    {C(16), "WINDOWS LEFT", 0},
    {C(17), "WINDOWS RIGHT", 0},
    {C(18), "NN", 0},
    {C(19), "OPEN BRANCH", 123},
    {C(20), "CLOSE BRANCH", 125},
    {C(21), "ARROWS", 0},
    {C(22), "COMMA", 44},
    {C(23), "MINUS", 0},
    {C(24), "POINT", 46},
    {C(25), "SLASH", 47},
    {C(26), "BACKQUOTE", 0},
    {C(27), "OPEN BRACKET", 91},
    {C(28), "CLOSE BRACKET", 93},
    {C(29), "QUOTE", 34},
    {C(30), "SPACE", 0},
    {C(31), "PAGE UP", 0},
    {C(32), "PAGE DOWN", 0},
    {C(33), "END", 0},
    {C(34), "HOME", 0},
    {C(35), "LEFT", 0},
    {C(36), "UP", 0},
    {C(37), "RIGHT", 0},
    {C(38), "DOWN", 0},
    {C(39), "INSERT", 0},
    {C(40), "DELETE", 0},
    {C(41), "NUMBER 0", 48},
    {C(42), "NUMBER 1", 49},
    {C(43), "NUMBER 2", 50},
    {C(44), "NUMBER 3", 51},
    {C(45), "NUMBER 4", 52},
    {C(46), "NUMBER 5", 53},
    {C(47), "NUMBER 6", 54},
    {C(48), "NUMBER 7", 55},
    {C(49), "NUMBER 8", 56},
    {C(50), "NUMBER 9", 57},
    {C(51), "KEY A", 65},
    {C(52), "KEY B", 66},
    {C(53), "KEY C", 67},
    {C(54), "KEY D", 68},
    {C(55), "KEY E", 69},
    {C(56), "KEY F", 70},
    {C(57), "KEY G", 71},
    {C(58), "KEY H", 72},
    {C(59), "KEY I", 73},
    {C(60), "KEY J", 74},
    {C(61), "KEY K", 75},
    {C(62), "KEY ", 76},
    {C(63), "KEY M", 77},
    {C(64), "KEY N", 78},
    {C(65), "KEY O", 79},
    {C(66), "KEY P", 80},
    {C(67), "KEY Q", 81},
    {C(68), "KEY R", 82},
    {C(69), "KEY S", 83},
    {C(70), "KEY T", 84},
    {C(71), "KEY U", 85},
    {C(72), "KEY V", 86},
    {C(73), "KEY W", 87},
    {C(74), "KEY X", 88},
    {C(75), "KEY Y", 89},
    {C(76), "KEY Z", 90},
    {C(77), "NUMLOCK", 0},
    {C(78), "PAD 0", 48},
    {C(79), "PAD 1", 49},
    {C(80), "PAD 2", 50},
    {C(81), "PAD 3", 51},
    {C(82), "PAD 4", 52},
    {C(83), "PAD 5", 53},
    {C(84), "PAD 6", 54},
    {C(85), "PAD 7", 55},
    {C(86), "PAD 8", 56},
    {C(87), "PAD 9", 57},
    {C(88), "KEY MULTIPLY", 42},
    {C(89), "KEY ADD", 43},
    {C(90), "KEY SUBTRACT", 45},
    {C(91), "KEY DECIMA", 46},
    {C(92), "KEY DIVIDE", 47},
    {C(93), "KEY EQUA", 61},
    {C(94), "KEY F1", 0},
    {C(95), "KEY F2", 0},
    {C(96), "KEY F3", 0},
    {C(97), "KEY F4", 0},
    {C(98), "KEY F5", 0},
    {C(99), "KEY F6", 0},
    {C(100), "KEY F7", 0},
    {C(101), "KEY F8", 0},
    {C(102), "KEY F9", 0},
    {C(103), "KEY F10", 0},
    {C(104), "KEY F11", 0},
    {C(105), "KEY F12", 0},
    {C(106), "PRINT SCREEN", 0},
    {C(107), "SCROLL LOCK", 0},
    {C(108), "PAUSE", 0},
    {C(109), "MOUSE RIGHT BUTTON", 0},
    {C(110), "MOUSE LEFT BUTTON", 0},
    {C(111), "MOUSE MIDDLE BUTTON", 0},
    {C(112), "SMARTPHONE A", 0},
    {C(113), "SMARTPHONE B", 0},
    {C(114), "SMARTPHONE C", 0},
    {C(115), "SMARTPHONE START", 0},
    {C(116), "SMARTPHONE SELECT", 0},
    {C(117), "GAMEPAD A", 0},
    {C(118), "GAMEPAD B", 0},
    {C(119), "GAMEPAD X", 0},
    {C(120), "GAMEPAD Y", 0},
    {C(121), "GAMEPAD START", 0},
    {C(122), "GAMEPAD BACK", 0},
    {C(123), "GAMEPAD LEFT SHOULDER", 0},
    {C(124), "GAMEPAD RIGHT SHOULDER", 0},
    {C(125), "GAMEPAD UP", 0},
    {C(126), "GAMEPAD DOWN", 0},
    {C(127), "GAMEPAD LEFT", 0},
    {C(128), "GAMEPAD RIGHT", 0},
    {C(129), "GAMEPAD LEFT TRIGGER", 0},
    {C(130), "GAMEPAD RIGHT TRIGGER", 0},
    {C(131), "WIIMOTE A", 0},
    {C(132), "WIIMOTE B", 0},
    {C(133), "WIIMOTE MINUS", 0},
    {C(134), "WIIMOTE HOME", 0},
    {C(135), "WIIMOTE PLUS", 0},
    {C(136), "WIIMOTE ONE", 0},
    {C(137), "WIIMOTE TWO", 0},
    {C(138), "WIIMOTE UP", 0},
    {C(139), "WIIMOTE DOWN", 0},
    {C(140), "WIIMOTE LEFT", 0},
    {C(141), "WIIMOTE RIGHT", 0},
    {C(142), "WIIMOTE C", 0},
    {C(143), "WIIMOTE Z", 0},
    {C(144), "TOUCH", 0},
};

// The steady clock never runs backwards, so changing the system time cannot disturb a hold time.
int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Read by every device's thread, set only by tests between frames.
std::atomic<INPBUTTON::CLOCK> clockSource{SteadyNanoseconds};

// The first call loads the function pointer atomically, the second runs the function it points to.
int64_t Now() { return clockSource.load()(); }

}  // namespace

// Each row sits at the index equal to its own code, so a code can be used directly as an index.
// The table is static and must not be freed.
const INPBUTTON::CODEINFO* INPBUTTON::GetCodeTable() { return kCodes; }

// Null brings the steady clock back. A replacement must count in nanoseconds, since GetHoldTime
// divides by a million. Press times already stored came from the previous clock, so a hold time
// mixes the two until the button changes or is reset.
void INPBUTTON::SetClock(CLOCK clock) { clockSource = clock ? clock : SteadyNanoseconds; }

// Starting from the present keeps the hold time of a button not yet pressed small, counted from
// its creation.
INPBUTTON::INPBUTTON() : pressTime(Now()) {}

INPBUTTON::~INPBUTTON() = default;

// Not a plain getter: it marks the current press as read, a mark that the next SetDown(true)
// clears.
INPBUTTON::STATE INPBUTTON::GetState() {
  read = true;
  return state;
}

// Refines only HELD and stores nothing: with a threshold of 500, a hold of 499 ms answers HELD and
// one of 500 ms answers HELD_PAST_THRESHOLD. Unlike GetState, it does not mark the press as read.
INPBUTTON::STATE INPBUTTON::GetStateWithThreshold(int32_t milliseconds) {
  if (state != HELD) return state;
  return GetHoldTime() >= static_cast<int64_t>(milliseconds) ? HELD_PAST_THRESHOLD : HELD;
}

// Whole milliseconds since down last changed or the time was reset, so after a release it counts
// the time spent up. The division drops the remainder: 1,999,999 ns gives 1.
int64_t INPBUTTON::GetHoldTime() const { return (Now() - pressTime) / 1000000; }

// The answer is true whether or not the time was restarted.
bool INPBUTTON::ResetHoldTime(bool keep) {
  if (!keep) pressTime = Now();
  return true;
}

void INPBUTTON::SetDown(bool value) {
  // Compared before down is overwritten. Only a real change restarts the time, so a device that
  // repeats SetDown(true) during a hold lets the hold time keep growing.
  if (value != down) pressTime = Now();
  down = value;
  // A release leaves the mark alone, so it still tells whether the last press was read.
  if (value) read = false;
}

bool INPBUTTON::IsDown() {
  read = true;
  // Taken before the release below, so the reader still sees the press that this very read ends.
  bool answer = down;
  if (releaseOnRead) {
    SetDown(false);
    releaseOnRead = false;
  }
  return answer;
}

// Lets one press be acted on once: the first call answers true and releases the button, and the
// next answers false until SetDown(true) comes again. If IsDown has already released it, the
// second SetDown(false) finds no change and leaves the press time as it is.
bool INPBUTTON::ConsumeDown() {
  if (!IsDown()) return false;
  SetDown(false);
  return true;
}
