// Input codes and the button state machine.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ButtonClock.h"
#include "INPBUTTON.h"

// Checks that a code is also its index in the table, which is what makes the lookup
// table[row.code] further down valid. The loop covers the whole table for order and unique names,
// then the rows pin exact names and characters for a sample.
TEST(InputCodes, TableHoldsEveryCodeInOrderWithItsName) {
  const INPBUTTON::CODEINFO* table = INPBUTTON::GetCodeTable();
  int characters = 0;
  std::set<std::string> names;
  for (int i = 0; i < INPBUTTON::CODE_COUNT; ++i) {
    EXPECT_EQ(table[i].code, i);
    ASSERT_NE(table[i].name, nullptr);
    if (table[i].character != 0) ++characters;
    // A copied row would give two codes one name.
    EXPECT_TRUE(names.insert(table[i].name).second) << "name of code " << i << " repeats: " << table[i].name;
  }
  // The total catches a character gained or lost by a code that is not among the sampled rows.
  EXPECT_EQ(characters, 63);

  struct ROW {
    INPBUTTON::ID code;
    const char* name;
    int character;
  };
  // Names are compared exactly as stored, shortened ones such as "KEY DECIMA" included. A
  // character does not identify a code: RETURN and INTRO both give 10, and SPACE gives 0 like the
  // keys without one.
  const ROW rows[] = {
      {INPBUTTON::NONE, "NONE", 0},
      {INPBUTTON::KEY_TAB, "TAB", 9},
      {INPBUTTON::KEY_RETURN, "RETURN", 10},
      {INPBUTTON::KEY_INTRO, "INTRO", 10},
      {INPBUTTON::KEY_NN, "NN", 0},
      {INPBUTTON::KEY_OPEN_BRANCH, "OPEN BRANCH", '{'},
      {INPBUTTON::KEY_QUOTE, "QUOTE", '"'},
      {INPBUTTON::KEY_SPACE, "SPACE", 0},
      {INPBUTTON::KEY_UP, "UP", 0},
      {INPBUTTON::KEY_0, "NUMBER 0", '0'},
      {INPBUTTON::KEY_L, "KEY ", 'L'},  // the short name of the L key, trailing blank kept
      {INPBUTTON::KEY_Z, "KEY Z", 'Z'},
      {INPBUTTON::KEY_PAD_9, "PAD 9", '9'},
      {INPBUTTON::KEY_DECIMAL, "KEY DECIMA", '.'},
      {INPBUTTON::KEY_EQUAL, "KEY EQUA", '='},
      {INPBUTTON::KEY_F12, "KEY F12", 0},
      {INPBUTTON::MOUSE_LEFT_BUTTON, "MOUSE LEFT BUTTON", 0},
      {INPBUTTON::GAMEPAD_A, "GAMEPAD A", 0},
      {INPBUTTON::WIIMOTE_Z, "WIIMOTE Z", 0},
      {INPBUTTON::TOUCH, "TOUCH", 0},
  };
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(std::string(table[row.code].name), row.name);
    EXPECT_EQ(table[row.code].character, row.character);
  }
}

TEST(InputButton, StartsIdleUpReadAndCountsHoldTimeFromCreation) {
  ButtonClock clock;
  // The clock moves before the button exists, so a hold time counted from zero instead of from
  // creation would read 1000 below.
  clock.Advance(1000);
  INPBUTTON button;
  EXPECT_EQ(button.PeekState(), INPBUTTON::IDLE);
  EXPECT_FALSE(button.PeekDown());
  EXPECT_TRUE(button.IsRead());
  EXPECT_FALSE(button.GetReleaseOnRead());
  EXPECT_EQ(button.GetID(), INPBUTTON::NONE);
  EXPECT_EQ(button.GetNativeCode(), 0);
  EXPECT_EQ(button.GetValue(), 0.0f);
  EXPECT_TRUE(button.GetName().empty());
  EXPECT_EQ(button.GetHoldTime(), 0);
  clock.Advance(3);
  EXPECT_EQ(button.GetHoldTime(), 3);
}

TEST(InputButton, ThresholdTurnsOnlyAHeldButtonIntoFour) {
  ButtonClock clock;
  INPBUTTON button;
  // Thresholds of 0 and -1000 are met by any hold time, so only the state itself can keep these
  // three from changing.
  for (INPBUTTON::STATE state : {INPBUTTON::IDLE, INPBUTTON::RELEASED, INPBUTTON::PRESSED}) {
    button.SetState(state);
    EXPECT_EQ(button.GetStateWithThreshold(0), state);
    EXPECT_EQ(button.GetStateWithThreshold(-1000), state);
  }
  button.SetState(INPBUTTON::HELD);
  EXPECT_EQ(button.GetStateWithThreshold(0), INPBUTTON::HELD_PAST_THRESHOLD);
  EXPECT_EQ(button.GetStateWithThreshold(1), INPBUTTON::HELD);
  // The hold time is now 50: a threshold of 50 is reached, one of 51 is not. The comparison is
  // therefore "at least", not "more than".
  clock.Advance(50);
  EXPECT_EQ(button.GetStateWithThreshold(50), INPBUTTON::HELD_PAST_THRESHOLD) << "held for the threshold exactly";
  EXPECT_EQ(button.GetStateWithThreshold(51), INPBUTTON::HELD);
  EXPECT_EQ(button.PeekState(), INPBUTTON::HELD);  // never stored
}

TEST(InputButton, GetStateMarksReadAndGoingDownClearsIt) {
  INPBUTTON button;
  // Going down marks the button unread, although a new button starts out as read. The flag stays
  // clear until GetState is called below.
  button.SetDown(true);
  EXPECT_FALSE(button.IsRead());
  button.SetState(INPBUTTON::PRESSED);
  EXPECT_EQ(button.GetState(), INPBUTTON::PRESSED);
  EXPECT_TRUE(button.IsRead());
}

TEST(InputButton, OnlyAChangeOfTheDownFlagStampsThePressTime) {
  ButtonClock clock;
  INPBUTTON button;
  button.SetDown(true);
  const int64_t pressed = button.GetPressTime();
  clock.Advance(2);
  // Repeating the same flag is not a change, so the stamp stays at the first press although the
  // clock has moved by 2.
  button.SetDown(true);
  EXPECT_EQ(button.GetPressTime(), pressed);
  button.SetDown(false);
  // Letting go stamps the time as well. Press times are a million times finer than the clock's
  // steps and the hold time: an advance of 2 adds 2 000 000 here.
  EXPECT_EQ(button.GetPressTime(), pressed + 2000000);

  const int64_t released = button.GetPressTime();
  EXPECT_TRUE(button.ResetHoldTime(true));
  EXPECT_EQ(button.GetPressTime(), released);
  clock.Advance(2);
  // With false the stamp moves to the present, 2 steps after the release, and so the hold time
  // falls back to 0.
  EXPECT_TRUE(button.ResetHoldTime(false));
  EXPECT_EQ(button.GetPressTime(), released + 2000000);
  EXPECT_EQ(button.GetHoldTime(), 0);
}

TEST(InputButton, ReleaseOnReadAnswersTheOldFlagOnceThenLeavesTheButtonUp) {
  INPBUTTON button;
  button.SetDown(true);
  EXPECT_TRUE(button.SetReleaseOnRead(true));
  // This one read returns the flag as it was, then clears both the down flag and the request
  // itself. The checks after it depend on that order, and a second IsDown would already answer
  // false.
  EXPECT_TRUE(button.IsDown());
  EXPECT_FALSE(button.GetReleaseOnRead());
  EXPECT_FALSE(button.PeekDown());
  EXPECT_FALSE(button.IsDown());
}

// Unlike release on read, this needs no arming beforehand: the call that answers true uses the
// press up itself. On a button that is not down it answers false.
TEST(InputButton, ConsumeDownAnswersTrueOncePerPress) {
  INPBUTTON button;
  EXPECT_FALSE(button.ConsumeDown());
  button.SetDown(true);
  EXPECT_TRUE(button.ConsumeDown());
  EXPECT_FALSE(button.ConsumeDown());
}
