// The input manager's registry and code tables, and the device base's
// queries, over small stand-in devices and the keyboard's key table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CODES.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "INPMANAGER.h"
#include "LOG.h"
#include "platform/windows/INPWINDOWSDEVICEGAMEPAD.h"
#include "platform/windows/INPWINDOWSDEVICEKEYBOARD.h"

namespace {

// A device that records its updates and its deletion.
class FakeDevice : public INPDEVICE {
 public:
  // A null journal makes the device silent. The type is what the manager's lookup and removal
  // compare, so several fakes may share one.
  FakeDevice(int32_t type, std::string label, std::vector<std::string>* journal)
      : label(std::move(label)), journal(journal) {
    SetType(type);
  }
  // This also runs when the manager deletes the device, so the journal has to outlive the
  // manager's Clear or Destroy.
  ~FakeDevice() override {
    if (journal) journal->push_back("deleted " + label);
  }
  bool Attach(GRPSCREEN*) override { return true; }
  bool Update() override {
    if (journal) journal->push_back("update " + label);
    return false;
  }

 private:
  std::string label;
  std::vector<std::string>* journal;
};

// A device with a button list and a cursor list of its own.
class ListDevice : public INPDEVICE {
 public:
  // The lists hold raw pointers, so the buttons and cursors are deleted here, before the list
  // members themselves go away.
  ~ListDevice() override {
    buttons.DeleteContents();
    cursors.DeleteContents();
  }
  bool Attach(GRPSCREEN*) override { return true; }
  // The base class answers its button and cursor queries through these two overrides; supplying
  // the lists is all this device does to make the lookups work.
  ZVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }
  ZVECTOR<INPCURSOR*>* GetCursors() override { return &cursors; }

  ZVECTOR<INPBUTTON*> buttons;
  ZVECTOR<INPCURSOR*> cursors;
};

// A device without lists, as the base answers.
class BareDevice : public INPDEVICE {
 public:
  bool Attach(GRPSCREEN*) override { return true; }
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

class InputManager : public ::testing::Test {
 protected:
  // The manager is a singleton, so destroying it gives the next test a fresh registry and fresh
  // tables. It also deletes the devices still registered, whose destructors write to the journal;
  // the journal is a fixture member and is still alive at this point.
  void TearDown() override { INPMANAGER::Destroy(); }
  std::vector<std::string> journal;
};

}  // namespace

TEST_F(InputManager, NamesAndCharactersComeFromTheCodeTable) {
  INPMANAGER* manager = INPMANAGER::Instance();
  EXPECT_EQ(manager, INPMANAGER::Instance());
  EXPECT_EQ(manager->GetNames().size(), 145u);
  EXPECT_EQ(manager->GetCharacters().GetSize(), 63u);
  EXPECT_EQ(manager->GetButtonName(36), "UP");
  EXPECT_EQ(manager->GetButtonName(62), "KEY ");
  EXPECT_EQ(manager->GetButtonName(91), "KEY DECIMA");
  EXPECT_EQ(manager->GetButtonName(110), "MOUSE LEFT BUTTON");
  // Code 62 is L: the letters start at 51 for A, and 62 - 51 = 11 steps from 'A' (65) gives 76.
  // Its name is just "KEY ", without the letter.
  EXPECT_EQ(manager->GetButtonCharacter(62), 76);
  EXPECT_EQ(manager->GetButtonCharacter(INPBUTTON::KEY_PAD_5), '5');

  // Unknown names and characters are entered empty.
  EXPECT_EQ(manager->GetButtonName(200), "");
  // Asking for a name has a side effect: the lookup of code 200 added an entry, taking the table
  // from 145 to 146. The character lookup of code 30 does the same, from 63 to 64, so the size
  // checks above must come before these lookups.
  EXPECT_EQ(manager->GetNames().size(), 146u);
  EXPECT_EQ(manager->GetButtonCharacter(30), 0);  // SPACE has no character
  EXPECT_EQ(manager->GetCharacters().GetSize(), 64u);
}

TEST_F(InputManager, LooksDevicesUpByTypeAndIndexAndUpdatesThemInOrder) {
  INPMANAGER* manager = INPMANAGER::Instance();
  EXPECT_TRUE(manager->Update());  // empty: nothing to do
  EXPECT_FALSE(manager->AddDevice(nullptr));
  auto* keyboard = new FakeDevice(1, "keyboard", &journal);
  auto* mouse = new FakeDevice(2, "mouse", &journal);
  auto* pad0 = new FakeDevice(3, "pad0", &journal);
  auto* pad1 = new FakeDevice(3, "pad1", &journal);
  for (INPDEVICE* device : {static_cast<INPDEVICE*>(keyboard), static_cast<INPDEVICE*>(mouse),
                            static_cast<INPDEVICE*>(pad0), static_cast<INPDEVICE*>(pad1)})
    EXPECT_TRUE(manager->AddDevice(device));
  EXPECT_EQ(keyboard->GetManager(), manager);
  EXPECT_EQ(manager->GetDeviceCount(), 4u);
  // Two devices have type 3, and the one registered first wins. The second is reached by index.
  EXPECT_EQ(manager->GetDevice(3), pad0);
  EXPECT_EQ(manager->GetDevice(9), nullptr);
  EXPECT_EQ(manager->GetDeviceByIndex(1), mouse);
  // With four devices the valid indexes are 0 to 3; both the one past the end and a negative index
  // give null.
  EXPECT_EQ(manager->GetDeviceByIndex(4), nullptr);
  EXPECT_EQ(manager->GetDeviceByIndex(-1), nullptr);

  // Each fake returns false from its own update, yet the manager returns true and goes on to the
  // next device, so a device's result neither stops the round nor reaches the caller.
  EXPECT_TRUE(manager->Update());
  EXPECT_EQ(journal, (std::vector<std::string>{"update keyboard", "update mouse", "update pad0", "update pad1"}));
}

TEST_F(InputManager, RemoveDropsTheFirstEntryOfTheTypeNotNecessarilyTheGivenDevice) {
  INPMANAGER* manager = INPMANAGER::Instance();
  auto* pad0 = new FakeDevice(3, "pad0", &journal);
  auto* pad1 = new FakeDevice(3, "pad1", &journal);
  auto* pad2 = new FakeDevice(3, "pad2", &journal);
  manager->AddDevice(pad0);
  manager->AddDevice(pad1);
  manager->AddDevice(pad2);
  EXPECT_FALSE(manager->RemoveDevice(nullptr));
  // The argument only supplies the type to search for. pad2 is passed, but pad0 is the first entry
  // of type 3 and is the one dropped, leaving pad1 and pad2 in their old order.
  EXPECT_TRUE(manager->RemoveDevice(pad2));
  EXPECT_EQ(manager->GetDeviceCount(), 2u);
  EXPECT_EQ(manager->GetDeviceByIndex(0), pad1);
  EXPECT_EQ(manager->GetDeviceByIndex(1), pad2);
  EXPECT_TRUE(journal.empty());  // nothing deleted
  delete pad0;                   // no longer the manager's
}

TEST_F(InputManager, ClearAndDestroyDeleteEveryDeviceOnce) {
  INPMANAGER* manager = INPMANAGER::Instance();
  auto* keyboard = new FakeDevice(1, "keyboard", &journal);
  manager->AddDevice(keyboard);
  manager->AddDevice(keyboard);  // twice registered, deleted once
  manager->AddDevice(new FakeDevice(2, "mouse", &journal));
  EXPECT_TRUE(manager->Clear());
  EXPECT_EQ(manager->GetDeviceCount(), 0u);
  // The keyboard sits in two entries but is deleted once, and the order follows the first
  // registration. A delete per entry would free it twice.
  EXPECT_EQ(journal, (std::vector<std::string>{"deleted keyboard", "deleted mouse"}));

  // Emptying the journal keeps the two deletions by Clear out of the next comparison. The manager
  // still accepts devices after Clear.
  journal.clear();
  manager->AddDevice(new FakeDevice(3, "pad", &journal));
  INPMANAGER::Destroy();
  EXPECT_EQ(journal, (std::vector<std::string>{"deleted pad"}));
  INPMANAGER::Destroy();  // nothing left: nothing happens
}

TEST_F(InputManager, ADeviceDeletedElsewhereLeavesTheRegistryAndTheGamepadList) {
  INPMANAGER* manager = INPMANAGER::Instance();
  auto* mouse = new FakeDevice(2, "mouse", &journal);
  auto* pad = new INPWINDOWSDEVICEGAMEPAD(0);
  // Adding a device to the registry and listing it as a gamepad are separate steps here, so the
  // pad has to be taken out of both places when it is deleted.
  manager->GetGamepads().push_back(pad);
  manager->AddDevice(mouse);
  manager->AddDevice(pad);
  // The pad's destruction has to remove its pointer from both lists. A pointer left behind would
  // be used after the delete by the Update below, and deleted again by the Destroy in TearDown.
  delete pad;
  EXPECT_TRUE(manager->GetGamepads().empty());
  EXPECT_EQ(manager->GetDeviceCount(), 1u);
  EXPECT_EQ(manager->GetDeviceByIndex(0), mouse);
  EXPECT_TRUE(manager->Update());
}

TEST_F(InputManager, DevicesAreSubjectsOfTheInputKind) {
  BareDevice device;
  EXPECT_EQ(device.GetSubjectType(), GRPKIND::INPUT_DEVICE);
  EXPECT_EQ(device.GetType(), 0);
  EXPECT_FALSE(device.IsActive());
}

TEST_F(InputManager, BaseDeviceWithoutListsAnswersTheEmptyValues) {
  BareDevice device;
  LineRecorder recorder;
  QUORL::DEBUG::SetPrinter(&recorder);
  EXPECT_TRUE(device.Update());
  // The recorder is local to this test, so the printer must let go of it before the test returns.
  QUORL::DEBUG::SetPrinter(nullptr);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"1|INPDEVICE::Update|Update()"}));

  int dx = 7, dy = 8;
  // The false result comes with both outputs untouched, so a caller has to set them beforehand or
  // check the result before using them.
  EXPECT_FALSE(device.GetRelativeMotion(dx, dy));
  EXPECT_EQ(dx, 7);
  EXPECT_EQ(dy, 8);
  EXPECT_FALSE(device.CenterCursor());
  EXPECT_FALSE(device.ReleaseAll());
  EXPECT_TRUE(device.ReservedArea(1, 2, 3, 4));
  EXPECT_TRUE(device.ReservedHook());
  EXPECT_EQ(device.GetButtonCount(), 0u);
  EXPECT_EQ(device.GetButtonState(7), INPBUTTON::NO_BUTTON);
  // Without a button list the range 0 to 10 gives 5, which differs from the keyboard's answer when
  // nothing is active: the last code plus one, here 11.
  EXPECT_EQ(device.GetFirstActiveInRange(0, 10), 5);
  // Button lookups fall back to the device's dummy button and not to null, while the search for a
  // down button and the cursor lookups do return null. Callers need a null check for the second
  // group only.
  EXPECT_EQ(device.GetButtonByIndex(0), device.GetDummyButton());
  EXPECT_EQ(device.GetFirstDownButton(), nullptr);
  EXPECT_EQ(device.GetCursorCount(), 0u);
  EXPECT_EQ(device.GetCursor(0), nullptr);
  EXPECT_EQ(device.GetCursorById(1), nullptr);
  EXPECT_EQ(device.GetMovedCursor(), nullptr);
  EXPECT_FALSE(device.AddButton(1, 1));
}

TEST_F(InputManager, DeviceQueriesFindTheFirstMatchOrTheDummy) {
  ListDevice device;
  EXPECT_TRUE(device.AddButton(0x41, INPBUTTON::KEY_A));
  EXPECT_TRUE(device.AddButton(0x42, INPBUTTON::KEY_B));
  EXPECT_TRUE(device.AddButton(0x1B, INPBUTTON::KEY_ESCAPE));
  EXPECT_TRUE(device.AddButton(0x99, INPBUTTON::KEY_B));  // a second B is never found by code
  EXPECT_EQ(device.GetButtonCount(), 4u);

  // The list is searched from the front, so the B added first, with native code 0x42, hides the
  // later one with 0x99. The later one still counts towards the four buttons.
  EXPECT_EQ(device.GetButton(INPBUTTON::KEY_B)->GetNativeCode(), 0x42);
  EXPECT_EQ(device.GetButtonByNativeCode(0x1B)->GetID(), INPBUTTON::KEY_ESCAPE);
  EXPECT_TRUE(device.HasButton(INPBUTTON::KEY_ESCAPE));
  EXPECT_FALSE(device.HasButton(INPBUTTON::MOUSE_LEFT_BUTTON));
  INPBUTTON* missing = device.GetButton(INPBUTTON::MOUSE_LEFT_BUTTON);
  // A failed lookup can be dereferenced, but a caller has to compare with the dummy, or look at
  // its NONE code or NO_BUTTON state, to learn that the button is missing.
  EXPECT_EQ(missing, device.GetDummyButton());
  EXPECT_EQ(missing->GetState(), INPBUTTON::NO_BUTTON);
  EXPECT_EQ(missing->GetID(), INPBUTTON::NONE);
  EXPECT_EQ(device.GetButtonByNativeCode(0x77), device.GetDummyButton());
  EXPECT_EQ(device.GetButtonByIndex(4), device.GetDummyButton());
  EXPECT_EQ(device.GetButtonState(INPBUTTON::MOUSE_LEFT_BUTTON), INPBUTTON::NO_BUTTON);

  device.GetButton(INPBUTTON::KEY_ESCAPE)->SetState(INPBUTTON::PRESSED);
  // Only the PRESSED state counts as pressed. Once the button is HELD the answer is false, so this
  // query reports the start of a press and not its duration.
  EXPECT_TRUE(device.IsButtonPressed(INPBUTTON::KEY_ESCAPE));
  device.GetButton(INPBUTTON::KEY_ESCAPE)->SetState(INPBUTTON::HELD);
  EXPECT_FALSE(device.IsButtonPressed(INPBUTTON::KEY_ESCAPE));

  INPBUTTON* a = device.GetButton(INPBUTTON::KEY_A);
  // Going down clears the read flag and going up again leaves it clear, so A enters the search
  // below as an unread button that is up.
  a->SetDown(true);
  a->SetDown(false);
  EXPECT_FALSE(a->IsRead());
  device.GetButton(INPBUTTON::KEY_B)->SetDown(true);
  // The search runs in list order: it meets A first, finds it up, marks it read and goes on to B.
  // The query therefore changes buttons it does not return.
  EXPECT_EQ(device.GetFirstDownButton(), device.GetButton(INPBUTTON::KEY_B));
  EXPECT_TRUE(a->IsRead());  // passed on the way
}

TEST_F(InputManager, CursorsAreFoundByIndexIdAndMovedFlag) {
  ListDevice device;
  // The id 8 occurs twice, as the last two cursors. A lookup by id reaches index 2 only; index 3
  // is found by its index or by its moved flag.
  for (int id : {6, 7, 8, 8}) {
    auto* cursor = new INPCURSOR;
    cursor->SetId(id);
    device.cursors.Add(cursor);
  }
  EXPECT_EQ(device.GetCursorCount(), 4u);
  EXPECT_EQ(device.GetCursorById(8), device.GetCursor(2));
  EXPECT_EQ(device.GetCursorById(1), nullptr);
  EXPECT_EQ(device.GetCursor(4), nullptr);
  EXPECT_EQ(device.GetMovedCursor(), nullptr);
  device.GetCursor(3)->SetMoved(true);
  EXPECT_EQ(device.GetMovedCursor(), device.GetCursor(3));
}

TEST_F(InputManager, KeyboardTableHas92NamedKeysWithCharacters) {
  // The keyboard accepts a null screen, so its key table can be checked without a window.
  INPWINDOWSDEVICEKEYBOARD keyboard(nullptr);
  EXPECT_TRUE(keyboard.IsActive());
  EXPECT_EQ(keyboard.GetType(), 1);
  EXPECT_EQ(keyboard.GetScreen(), nullptr);
  // An assertion that stops the test is used because the index loop below relies on this count;
  // beyond it the lookups would return the dummy button.
  ASSERT_EQ(keyboard.GetButtonCount(), 92u);

  struct KEY {
    int32_t code;
    uint16_t virtualKey;
    const char* name;
    char16_t character;
  };
  const KEY keys[] = {
      {INPBUTTON::KEY_BACKSPACE, 0x08, "BACKSPACE", 8},
      {INPBUTTON::KEY_ESCAPE, 0x1B, "ESCAPE", 27},
      {INPBUTTON::KEY_SHIFT_RIGHT, 0xA1, "SHIFT RIGHT", 0},
      {INPBUTTON::KEY_ALT_LEFT, 0xA4, "ALT LEFT", 0},
      {INPBUTTON::KEY_POINT, 0xBE, "POINT", '.'},
      {INPBUTTON::KEY_DOWN, 0x28, "DOWN", 0},
      {INPBUTTON::KEY_9, 0x39, "NUMBER 9", '9'},
      {INPBUTTON::KEY_L, 0x4C, "KEY ", 'L'},
      {INPBUTTON::KEY_ADD, 0x6B, "KEY ADD", '+'},
      {INPBUTTON::KEY_DIVIDE, 0x6F, "KEY DIVIDE", '/'},
      {INPBUTTON::KEY_F12, 0x7B, "KEY F12", 0},
      {INPBUTTON::KEY_PAUSE, 0x13, "PAUSE", 0},
  };
  // These samples spell out names and characters literally, which the table walk below cannot do,
  // as it compares names with the manager's. Keys without a character carry 0.
  for (const KEY& key : keys) {
    SCOPED_TRACE(key.name);
    INPBUTTON* button = keyboard.GetButton(key.code);
    EXPECT_EQ(button->GetNativeCode(), key.virtualKey);
    EXPECT_EQ(button->GetName(), key.name);
    EXPECT_EQ(button->GetCharacter(), key.character);
  }
  // Every key, in table order: runs of virtual keys mapped in step onto runs
  // of input codes, each key named after its code.
  struct RUN {
    uint16_t firstKey, lastKey;
    int32_t firstCode;
  };
  // A new run starts wherever keys and codes stop rising together. The shift, control and alt
  // pairs need single entries because the right key comes first: 0xA1 maps to 9, then 0xA0 to 10.
  // 0x6C is absent between two runs, yet the codes go on from 89 to 90.
  const RUN runs[] = {
      {0x08, 0x09, 3},  {0x0D, 0x0D, 5},   {0x1B, 0x1B, 7},   {0x14, 0x14, 8},   {0xA1, 0xA1, 9},  {0xA0, 0xA0, 10},
      {0xA3, 0xA3, 11}, {0xA2, 0xA2, 12},  {0xA5, 0xA5, 13},  {0xA4, 0xA4, 14},  {0xBC, 0xBE, 22}, {0x20, 0x28, 30},
      {0x2D, 0x2E, 39}, {0x30, 0x39, 41},  {0x41, 0x5A, 51},  {0x90, 0x90, 77},  {0x60, 0x6B, 78}, {0x6D, 0x6F, 90},
      {0x70, 0x7B, 94}, {0x2C, 0x2C, 106}, {0x91, 0x91, 107}, {0x13, 0x13, 108},
  };
  INPMANAGER* manager = INPMANAGER::Instance();
  uint32_t index = 0;
  for (const RUN& run : runs) {
    // The index is not reset between runs, so it follows the keyboard's own list while the key
    // restarts at each run's first value.
    for (uint16_t key = run.firstKey; key <= run.lastKey; ++key, ++index) {
      SCOPED_TRACE(index);
      INPBUTTON* button = keyboard.GetButtonByIndex(index);
      EXPECT_EQ(button->GetNativeCode(), key);
      // For L, the run starting at 0x41 with code 51 gives 51 + (0x4C - 0x41) = 62.
      EXPECT_EQ(button->GetID(), run.firstCode + (key - run.firstKey));
      EXPECT_EQ(button->GetName(), manager->GetButtonName(button->GetID()));
      EXPECT_EQ(button->PeekState(), INPBUTTON::IDLE);
    }
  }
  // The run lengths add up to 92, the size of the list, so no key was left unchecked.
  EXPECT_EQ(index, 92u);
  // Codes that no key of the table produces.
  for (int32_t code : {6, 15, 16, 17, 25, 26, 93, 109, 110, 117}) EXPECT_FALSE(keyboard.HasButton(code)) << code;
  EXPECT_EQ(keyboard.GetButtonState(110), INPBUTTON::NO_BUTTON);
  EXPECT_EQ(keyboard.GetCursors(), nullptr);
  EXPECT_EQ(keyboard.GetCursor(0), nullptr);
}

TEST_F(InputManager, FirstActiveInRangeCountsFromTheStartOfTheRange) {
  INPWINDOWSDEVICEKEYBOARD keyboard(nullptr);
  // With nothing active the result is the last code plus one, 76 + 1 = 77. It is a code and not an
  // offset, unlike the result of a successful search.
  EXPECT_EQ(keyboard.GetFirstActiveInRange(INPBUTTON::KEY_A, INPBUTTON::KEY_Z), 77);
  keyboard.GetButton(INPBUTTON::KEY_E)->SetState(INPBUTTON::PRESSED);
  keyboard.GetButton(INPBUTTON::KEY_X)->SetState(INPBUTTON::RELEASED);
  // E is code 55 and A is 51, so the offset is 4. It must be added to the start of the range to
  // get the code back.
  EXPECT_EQ(keyboard.GetFirstActiveInRange(INPBUTTON::KEY_A, INPBUTTON::KEY_Z), 4);
  // Starting at F leaves the pressed E out, and the next match is X, at 74 - 56 = 18. X is in
  // state RELEASED, so a button just let go still counts as active.
  EXPECT_EQ(keyboard.GetFirstActiveInRange(INPBUTTON::KEY_F, INPBUTTON::KEY_Z), INPBUTTON::KEY_X - INPBUTTON::KEY_F);
  EXPECT_EQ(keyboard.GetFirstActiveInRange(INPBUTTON::KEY_F1, INPBUTTON::KEY_F12), INPBUTTON::KEY_F12 + 1);
  // The in-range buttons passed on the way are marked read, the others not.
  for (int32_t code : {INPBUTTON::KEY_SPACE, INPBUTTON::KEY_A, INPBUTTON::KEY_D, INPBUTTON::KEY_F})
    keyboard.GetButton(code)->SetDown(true);  // going down clears the read flag
  // A and D are down but their states are still idle, so the answer stays at E: the search looks
  // at the state and not at the down flag.
  EXPECT_EQ(keyboard.GetFirstActiveInRange(INPBUTTON::KEY_A, INPBUTTON::KEY_Z), 4);
  EXPECT_TRUE(keyboard.GetButton(INPBUTTON::KEY_A)->IsRead());
  EXPECT_TRUE(keyboard.GetButton(INPBUTTON::KEY_D)->IsRead());
  EXPECT_FALSE(keyboard.GetButton(INPBUTTON::KEY_F)->IsRead());      // after the answer
  EXPECT_FALSE(keyboard.GetButton(INPBUTTON::KEY_SPACE)->IsRead());  // outside the range
  // Extreme ranges do not overflow: the offset wraps to 32 bits.
  const int32_t wrapped = static_cast<int32_t>(int64_t{INPBUTTON::KEY_E} - INT32_MIN);
  // The expected value is worked out in 64 bits: 55 + 2147483648 = 2147483703, which becomes
  // -2147483593 in 32 bits. Subtracting directly in 32 bits would be a signed overflow.
  EXPECT_EQ(keyboard.GetFirstActiveInRange(INT32_MIN, INT32_MAX), wrapped);
}

TEST_F(InputManager, KeyboardReleaseAllPutsKeysUpOnTheirNextRead) {
  INPWINDOWSDEVICEKEYBOARD keyboard(nullptr);
  INPBUTTON* escape = keyboard.GetButton(INPBUTTON::KEY_ESCAPE);
  // The down flag and the state are separate, so both are set by hand to make the key look held.
  escape->SetDown(true);
  escape->SetState(INPBUTTON::HELD);
  EXPECT_TRUE(keyboard.ReleaseAll());
  EXPECT_FALSE(escape->PeekDown());
  // ReleaseAll clears the down flag at once and sets this mark for the next read; the state does
  // not move during the call itself.
  EXPECT_TRUE(escape->GetReleaseOnRead());
  EXPECT_EQ(escape->PeekState(), INPBUTTON::HELD);  // states are left alone
}

TEST_F(InputManager, GamepadHasTwelveButtonsAndFourCursors) {
  INPWINDOWSDEVICEGAMEPAD pad(2);
  EXPECT_EQ(pad.GetType(), 3);
  EXPECT_EQ(pad.GetPadIndex(), 2);
  EXPECT_FALSE(pad.IsActive());
  ASSERT_EQ(pad.GetButtonCount(), 12u);
  EXPECT_EQ(pad.GetButtonByIndex(0)->GetNativeCode(), 0x1000);
  EXPECT_EQ(pad.GetButtonByIndex(0)->GetID(), INPBUTTON::GAMEPAD_A);
  EXPECT_EQ(pad.GetButtonByIndex(11)->GetNativeCode(), 0x0008);
  EXPECT_EQ(pad.GetButtonByIndex(11)->GetID(), INPBUTTON::GAMEPAD_RIGHT);
  // Unlike the keyboard's keys, this pad button has no name, which is why its debug lines begin
  // with an empty one.
  EXPECT_TRUE(pad.GetButtonByIndex(0)->GetName().empty());
  ASSERT_EQ(pad.GetCursorCount(), 4u);
  EXPECT_EQ(pad.GetCursor(0)->GetId(), 6);
  EXPECT_EQ(pad.GetCursor(3)->GetId(), 8);
  int dx = 1, dy = 2;
  // The pad answers true without writing to dx, so here a true result does not mean that a motion
  // was delivered; the base device answers false.
  EXPECT_TRUE(pad.GetRelativeMotion(dx, dy));
  EXPECT_EQ(dx, 1);
  EXPECT_TRUE(pad.Attach(nullptr));
  // Presses and releases of codes the pad lacks change nothing.
  EXPECT_TRUE(pad.OnPressed(INPBUTTON::KEY_A));
  // Both calls return true for a code that is not on the pad, so the result does not tell whether
  // a button was found.
  EXPECT_TRUE(pad.OnRelased(INPBUTTON::KEY_A));
}
