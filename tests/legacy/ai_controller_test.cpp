// Scenario logic and controllers: the pending states served first in, first
// out, state changes and their acceptance, the fall-back to the default
// state, commands fired by buttons, variables, the relay of messages and
// what is logged without the verbose flag.
#include "MachineFixture.h"
#include "SNDMANAGER.h"
#include "ZVAR.h"

namespace machine {
namespace {

using AI::ANIMATION;
using AI::COMMAND;

// The caller gets a bare heap object. Tests that add it to the controller's command map leave it
// there, while the test that hands commands straight to Process deletes them itself.
COMMAND* MakeCommand(int32_t type, int32_t id, int32_t state = 0) {
  auto* command = new COMMAND;
  command->type = type;
  command->id = id;
  command->state = state;
  return command;
}

// ---------------------------------------------------------------- state changes

TEST_F(Machine, FirstUpdateFallsBackToTheDefaultState) {
  // One entry into a state reaches the recorder as two STARTED messages with that state as sender,
  // so a count of 2 in these tests means entered once.
  AddState(1, {Step(100, 0)});
  controller->SetDefaultState(1);
  Frame();
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::STARTED, State(1)), 2);
}

// With no current state there is nothing to ask for acceptance. The state is set all the same, but
// the answer is false, so a caller can't read false as "nothing happened". Asking for the id that
// is already current answers true and sends no further message.
TEST_F(Machine, ChangeStateWithoutACurrentStateSetsItThroughTheReentrantLock) {
  AddState(1, {Step(100)});
  EXPECT_FALSE(controller->ChangeState(1, true));
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::STARTED, State(1)), 2);
  // The same id again changes nothing.
  EXPECT_TRUE(controller->ChangeState(1, true));
  EXPECT_EQ(recorder.Count(GRPMESSAGE::STARTED, State(1)), 2);
}

// Both calls move on when the current state lists the new id, and both give the new state its
// STARTED messages. The difference is in the state being left: ChangeState makes it send ENDED,
// SetState does not.
TEST_F(Machine, AcceptedChangesLeaveTheOldStateAndOnlyChangeStateSaysSo) {
  AddState(1, {Step(100)}, {2});
  AddState(2, {Step(101)}, {3});
  AddState(3, {Step(102)});
  controller->SetState(1);
  EXPECT_TRUE(controller->ChangeState(2, true));
  EXPECT_EQ(controller->GetCurrentStateId(), 2);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED, State(1)), 1);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::STARTED, State(2)), 2);
  EXPECT_TRUE(controller->SetState(3));
  EXPECT_EQ(controller->GetCurrentStateId(), 3);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED, State(2)), 0);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::STARTED, State(3)), 2);
}

// State 1 lists only 3, so 2 is refused although it exists, and 9 fails because no such state was
// added. The two failures are logged under different methods.
TEST_F(Machine, RefusedAndUnknownChangesKeepTheCurrentState) {
  AddState(1, {Step(100)}, {3});
  AddState(2, {Step(101)});
  // The refusal is reported only by a verbose controller; the unknown id is logged as an error
  // without it too.
  controller->SetVerbose(true);
  controller->SetState(1);
  EXPECT_FALSE(controller->ChangeState(2, true));
  EXPECT_FALSE(controller->SetState(9));
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
  EXPECT_EQ(log.TextsFrom("AI::CONTROLLER::ChangeState"),
            std::vector<std::string>{"AI::CONTROLLER\tUnnaceptable : State Requested: 2 state2 Current: 1 state1"});
  EXPECT_EQ(log.TextsFrom("AI::CONTROLLER::SetState"), std::vector<std::string>{"Unknown state!"});
  EXPECT_EQ(log.From("AI::CONTROLLER::SetState")[0].level, QUORL::DEBUG::LEVEL_ERROR);
}

// State 1 accepts both 5 and 6, so the order of the queue alone decides that 5 comes first. A
// frame serves one pending id: after the first, 6 is still waiting, and the second takes it
// because state 5 lists it.
TEST_F(Machine, PendingStatesAreServedFirstInFirstOut) {
  AddState(1, {Step(100)}, {5, 6});
  AddState(5, {Step(105)}, {6});
  AddState(6, {Step(106)});
  controller->SetState(1);
  controller->PushState(5);
  controller->PushState(6);
  Frame();
  EXPECT_EQ(controller->GetCurrentStateId(), 5);
  ASSERT_EQ(controller->GetPendingStates().GetSize(), 1u);
  EXPECT_EQ(controller->GetPendingStates().Get(0), 6);
  Frame();
  EXPECT_EQ(controller->GetCurrentStateId(), 6);
  EXPECT_TRUE(controller->GetPendingStates().IsEmpty());
}

// Covers a pending id equal to the current state's. Listed as accepted or as rejected, it is taken
// off the queue; listed as neither, it stays there.
TEST_F(Machine, APendingCurrentIdWaitsUnlessAcceptedOrRejected) {
  struct Case {
    const char* name;
    std::initializer_list<int32_t> accepts;
    std::initializer_list<int32_t> rejects;
    // Number of ids still pending after the two frames.
    uint32_t left;
  };
  const Case cases[] = {
      {"neither", {2}, {}, 1},
      {"accepted", {1}, {}, 0},
      {"rejected", {2}, {1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The states are deleted through the map's pointers before the map itself is emptied; the
    // other way round the pointers would be gone. Each case then builds its own state 1 with its
    // own lists.
    controller->GetStates().DeleteElementContents();
    controller->GetStates().DeleteAll();
    controller->GetPendingStates().DeleteAll();
    AddState(1, {Step(100, 0)}, c.accepts, c.rejects);
    controller->SetState(1);
    // Setting the state has already sent STARTED messages. Clearing them makes the count below
    // cover only what the pushed id causes.
    recorder.heard.clear();
    controller->PushState(1);
    // Two frames, so that an id left in the queue is seen to wait and not just to be served one
    // frame late.
    Frame();
    Frame();
    EXPECT_EQ(controller->GetCurrentStateId(), 1);
    EXPECT_EQ(controller->GetPendingStates().GetSize(), c.left);
    // Accepted or not, the current state is never entered again.
    EXPECT_EQ(recorder.Count(GRPMESSAGE::STARTED, State(1)), 0);
  }
}

TEST_F(Machine, AnUnknownPendingIdIsDropped) {
  AddState(1, {Step(100)}, {2});
  controller->SetState(1);
  controller->PushState(42);
  Frame();
  EXPECT_TRUE(controller->GetPendingStates().IsEmpty());
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
}

// State 1 plays stack 100 once, so finishing that stack ends its only track, and the next update
// leaves for the default state with one ENDED message.
TEST_F(Machine, EndedTracksFallBackToTheDefaultStateAndRearmTheStacks) {
  AddState(1, {Step(100)}, {2});
  AddState(2, {Step(101, 0)});
  controller->SetDefaultState(2);
  controller->SetState(1);
  auto* event = new GRPANIMATION::EVENT;
  event->SetAction(GRPANIMATION::EVENT::REPLAY);
  // Stack 103 belongs to no step of either state. A change in its event therefore shows that the
  // reset covers the object's stacks and not just those being played.
  AddStack(103)->AddEvent(event);
  // Leaves the event armed, which the assertion confirms; otherwise the final check would pass
  // without the fall-back having done anything.
  event->Reset(true);
  ASSERT_FALSE(event->IsDisarmed());
  Finish(100);
  Frame();
  EXPECT_EQ(controller->GetCurrentStateId(), 2);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED, State(1)), 1);
  EXPECT_TRUE(event->IsDisarmed()) << "every stack's events were reset";
}

// The fall-back needs a track that has ended. State 1 has no steps and so no track to end, and it
// stays current although a default state is set.
TEST_F(Machine, AStateWithoutTracksNeverFallsBack) {
  AddState(1, {});
  AddState(2, {Step(101, 0)});
  controller->SetDefaultState(2);
  controller->SetState(1);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
}

// The id -1 makes the Step helper create no stack, so the track ends in the first frame without a
// call to Finish. The fall-back then asks for state 7, which does not exist: SetState logs it once
// and state 1 remains current.
TEST_F(Machine, AMissingStackEndsTheStateAndAMissingDefaultIsLogged) {
  AddState(1, {Step(-1)}, {2});
  controller->SetDefaultState(7);
  controller->SetState(1);
  Frame();
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
  EXPECT_EQ(log.TextsFrom("AI::CONTROLLER::SetState"), std::vector<std::string>{"Unknown state!"});
}

// A default state is set and could be entered, so it is the lack of an object that stops the
// update.
TEST_F(Machine, WithoutAnObjectTheControllerDoesNothing) {
  AddState(1, {Step(100)});
  controller->SetDefaultState(1);
  controller->SetObject(nullptr);
  EXPECT_FALSE(controller->Update());
  EXPECT_EQ(controller->GetCurrent(), nullptr);
}

// Interrupt ends the current state at once and puts its id ahead of those already waiting: 5
// becomes 3, 5. Neither id names an existing state, so queuing does not depend on a lookup.
TEST_F(Machine, InterruptLeavesTheCurrentStateAndQueuesTheIdFirst) {
  AddState(1, {Step(100)});
  controller->SetState(1);
  controller->PushState(5);
  EXPECT_TRUE(controller->Interrupt(3));
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED, State(1)), 1);
  ASSERT_EQ(controller->GetPendingStates().GetSize(), 2u);
  EXPECT_EQ(controller->GetPendingStates().Get(0), 3);
  EXPECT_EQ(controller->GetPendingStates().Get(1), 5);
}

// The step index counts from zero: index 1 of the stacks 101, 102, 103 enters at 102. The restart
// succeeds although state 1 does not list 2 as accepted. An unknown id answers false, logs one
// line and leaves the current state alone.
TEST_F(Machine, RestartAtEntersAtTheStepAndIgnoresUnknownStates) {
  AddState(1, {Step(100)});
  AddState(2, {Step(101), Step(102), Step(103)});
  controller->SetState(1);
  EXPECT_FALSE(controller->RestartAt(9, 0));
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
  EXPECT_EQ(log.From("AI::CONTROLLER::RestartAt").size(), 1u);

  EXPECT_TRUE(controller->RestartAt(2, 1));
  EXPECT_EQ(controller->GetCurrentStateId(), 2);
  EXPECT_EQ(State(2)->GetCurrentAnimation()->GetStackId(), 102);
  EXPECT_TRUE(Stack(102)->IsActive());

  // JumpTo is called on a state but moves the controller that holds it, here back to the first
  // step of state 1.
  EXPECT_TRUE(State(2)->JumpTo(1, 0));
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
}

// ---------------------------------------------------------------- commands

TEST_F(Machine, ACommandFiresInTheFrameItsButtonIsPressedOnly) {
  // State 1 accepts 2, so a command fired by a held or released button would show as a change of
  // state.
  AddState(1, {Step(100, 0)}, {2});
  AddState(2, {Step(101, 0)});
  controller->SetDefaultState(1);
  // The key in the command map is the code of the button that fires the command.
  controller->GetCommands().Add(65, MakeCommand(COMMAND::CHANGE_STATE, 65, 2));
  ScriptedDevice device;
  device.Set(65, INPBUTTON::HELD);
  // This first update also enters the default state. The answer is false here and again below when
  // the command does fire, so it says nothing about whether a command ran.
  EXPECT_FALSE(logic->Update(&device));
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
  device.Set(65, INPBUTTON::RELEASED);
  Frame(&device);
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
  device.Set(65, INPBUTTON::PRESSED);
  EXPECT_FALSE(logic->Update(&device));
  EXPECT_EQ(controller->GetCurrentStateId(), 2);
}

// Two controllers under one logic, each with its own default state, must both have entered it
// after a single update with no device.
TEST_F(Machine, UpdateWithoutADeviceStillUpdatesEveryController) {
  auto* second = new AI::CONTROLLER;
  second->SetObject(&object);
  logic->AddController(second);
  AddState(1, {Step(100, 0)});
  controller->SetDefaultState(1);
  // Built by hand because the AddState helper puts its states into the fixture's controller.
  second->AddState(4, new AI::STATE(4, "other"));
  second->SetDefaultState(4);
  EXPECT_FALSE(logic->Update(nullptr));
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
  EXPECT_EQ(second->GetCurrentStateId(), 4);
  EXPECT_EQ(logic->FindController("STATE"), controller);
}

// A push is compared with the last pending id only, not with the whole queue. Pushing 5, 5, 6, 5
// leaves 5, 6, 5, which makes three. The skipped push still answers true; an unknown command id
// and a null command answer false.
TEST_F(Machine, APushOfTheLastPendingIdAddsNothing) {
  AddState(1, {Step(100)});
  controller->SetState(1);
  COMMAND* push5 = MakeCommand(COMMAND::PUSH_STATE, 30, 5);
  COMMAND* push6 = MakeCommand(COMMAND::PUSH_STATE, 31, 6);
  controller->GetCommands().Add(30, push5);
  controller->GetCommands().Add(31, push6);
  EXPECT_TRUE(controller->ProcessById(30));
  EXPECT_TRUE(controller->ProcessById(30));
  EXPECT_EQ(controller->GetPendingStates().GetSize(), 1u);
  EXPECT_TRUE(controller->ProcessById(31));
  EXPECT_TRUE(controller->ProcessById(30));
  EXPECT_EQ(controller->GetPendingStates().GetSize(), 3u);
  EXPECT_FALSE(controller->ProcessById(99));
  EXPECT_FALSE(controller->Process(nullptr));
}

// The command carries four properties, but only ids 1, 2 and 3 exist as variables, so three
// messages are heard. A variable takes over the type along with the value.
TEST_F(Machine, AlteredVariablesAreCopiedWithOneMessageEach) {
  for (int32_t id : {1, 2, 3}) controller->GetVariables().Add(id, new ZVAR);
  COMMAND* command = MakeCommand(COMMAND::ALTER_PROPERTIES, 40);
  // Set returns the variable itself, so a new one can be filled and its address stored in a single
  // expression.
  command->properties.Add(1, &(new ZVAR)->Set(7));
  command->properties.Add(2, &(new ZVAR)->Set(2.5f));
  command->properties.Add(3, &(new ZVAR)->Set(-3));
  command->properties.Add(8, &(new ZVAR)->Set(1));  // no such variable
  controller->GetCommands().Add(40, command);
  EXPECT_TRUE(controller->ProcessById(40));
  EXPECT_EQ(recorder.Count(GRPMESSAGE::VARIABLES_SET, controller), 3);
  ZMAP<int32_t, ZVAR*>& variables = controller->GetVariables();
  EXPECT_EQ(variables.Get(1)->GetType(), ZVAR::TYPE_INT);
  EXPECT_EQ(variables.Get(1)->GetInteger(), 7);
  EXPECT_EQ(variables.Get(2)->GetType(), ZVAR::TYPE_FLOAT);
  EXPECT_FLOAT_EQ(variables.Get(2)->GetFloat(), 2.5f);
  EXPECT_EQ(variables.Get(3)->GetInteger(), -3);
  // Find answers -1 for a missing key: the property without a variable did not create one.
  EXPECT_EQ(variables.Find(8), -1);
}

// The overlay id without an overlay is skipped and the command still answers true.
TEST_F(Machine, CommandsSetOverlayStatusesAndStatesByType) {
  auto* overlay = new AI::OVERLAY;
  controller->AddOverlay(200, overlay);
  AddState(1, {Step(100)});
  AddState(2, {Step(101)});

  COMMAND* overlays = MakeCommand(COMMAND::CHANGE_OVERLAYS, 1);
  overlays->overlays.Add(200, AI::OVERLAY::STOPPED);
  overlays->overlays.Add(201, AI::OVERLAY::STARTED);  // no such overlay
  EXPECT_TRUE(controller->Process(overlays));
  EXPECT_EQ(overlay->GetStatus(), AI::OVERLAY::STOPPED);

  COMMAND* set = MakeCommand(COMMAND::SET_STATE, 2, 2);
  EXPECT_FALSE(controller->Process(set)) << "no current state: set, answering false";
  EXPECT_EQ(controller->GetCurrentStateId(), 2);

  // Type 4 has no effect on the state: its state field names 1, yet 2 stays current and the answer
  // is true.
  COMMAND* inert = MakeCommand(4, 3, 1);
  EXPECT_TRUE(controller->Process(inert));
  EXPECT_EQ(controller->GetCurrentStateId(), 2);
  // These commands were not put into the controller's map, so the test has to free them.
  for (COMMAND* command : {overlays, set, inert}) delete command;
}

// ---------------------------------------------------------------- the logic

TEST(Logic, WithoutAControllerItsStateOperationsDoNothing) {
  // A logic made here and not by the fixture, whose set-up would already have added a controller.
  // Queries answer -1 for the current state and 0 for the queue size, and a null controller is
  // refused.
  AI::LOGIC logic;
  AI::STATE state(3, "lonely");
  EXPECT_FALSE(logic.ChangeState(1, true));
  EXPECT_FALSE(logic.SetState(1));
  EXPECT_FALSE(logic.SetCurrentState(&state));
  EXPECT_FALSE(logic.PushState(1));
  EXPECT_FALSE(logic.PushState(&state));
  EXPECT_EQ(logic.GetCurrentState(), -1);
  EXPECT_EQ(logic.GetStackSize(), 0);
  EXPECT_FALSE(logic.Update(nullptr));
  EXPECT_FALSE(logic.AddController(nullptr));
}

// Each call on the logic shows its effect on the fixture's only controller, with the same answers:
// the first SetState is false because no state was current. States can be pushed or set by pointer
// as well as by id.
TEST_F(Machine, TheLogicAddressesControllerZero) {
  AddState(1, {Step(100)}, {2});
  AddState(2, {Step(101)});
  EXPECT_FALSE(logic->SetState(1));
  EXPECT_EQ(logic->GetCurrentState(), 1);
  EXPECT_TRUE(logic->PushState(State(2)));
  EXPECT_EQ(logic->GetStackSize(), 1);
  EXPECT_TRUE(logic->ChangeState(2, true));
  EXPECT_EQ(logic->GetCurrentState(), 2);
  EXPECT_TRUE(logic->SetCurrentState(State(1)));
  EXPECT_EQ(logic->GetCurrentState(), 1);
}

// The recorder subscribes to the logic alone, yet messages arrive with the step or state that
// first sent them as subject, not with the controller or logic that passed them on. With two
// loops, the first finish of stack 100 restarts the step instead of ending it.
TEST_F(Machine, ObserversOfTheLogicHearTheFirstSender) {
  AI::ANIMATION* step = Step(100, 2);
  AddState(1, {step}, {2});
  AddState(2, {Step(101)});
  controller->SetState(1);
  Finish(100);
  Frame();
  controller->ChangeState(2, true);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::RESTARTED, step), 1);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED, State(1)), 1);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED, controller), 0);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED, logic), 0);
}

// Subscribing twice must not double the messages. Of the two events only the one whose action is
// SIGNAL is relayed; the REPLAY event is left out. The events are notified by hand because nothing
// plays the animation.
TEST_F(Machine, SignallingEventsReachTheLogicOnce) {
  AddStack(100);
  auto* signal = new GRPANIMATION::EVENT;
  signal->SetAction(GRPANIMATION::EVENT::SIGNAL);
  auto* replay = new GRPANIMATION::EVENT;
  replay->SetAction(GRPANIMATION::EVENT::REPLAY);
  Stack(100)->AddEvent(signal);
  Stack(100)->AddEvent(replay);
  controller->SubscribeAnimationEvents();
  controller->SubscribeAnimationEvents();
  signal->Notify(GRPMESSAGE::EVENT_ACTION);
  replay->Notify(GRPMESSAGE::EVENT_ACTION);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::EVENT_ACTION, signal), 1);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::EVENT_ACTION, replay), 0);
}

// The same rule for sound listeners, which sit among a stack's events: the playlist type is
// relayed once despite the second subscription, the type that plays at the start is not.
TEST_F(Machine, PlaylistSoundListenersReachTheLogicOnce) {
  AddStack(100);
  auto* playlist = new SNDANIMATIONLISTENER;
  playlist->SetType(SNDANIMATIONLISTENER::PLAY_PLAYLIST);
  auto* single = new SNDANIMATIONLISTENER;
  single->SetType(SNDANIMATIONLISTENER::PLAY_AT_START);
  Stack(100)->AddEvent(playlist);
  Stack(100)->AddEvent(single);
  controller->SubscribeAnimationEvents();
  controller->SubscribeAnimationEvents();
  playlist->Notify(GRPMESSAGE::SOUND_STARTED);
  single->Notify(GRPMESSAGE::SOUND_STARTED);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::SOUND_STARTED, playlist), 1);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::SOUND_STARTED, single), 0);
}

// ---------------------------------------------------------------- logging

TEST_F(Machine, WithoutVerboseOnlyUnknownStatesAndThePendingListAreLogged) {
  // State 1 accepts 2 and rejects 3, so the two pushes below give one refusal and one acceptance,
  // a frame apart.
  AddState(1, {Step(100, 1, ANIMATION::END_NONE), Step(101)}, {2}, {3});
  AddState(2, {Step(102)}, {1});
  AddState(3, {Step(103)});
  controller->SetDefaultState(1);
  Frame();                           // sequence error, fall back
  controller->ChangeState(9, true);  // unknown
  controller->ChangeState(3, true);  // refused
  controller->PushState(3);          // rejected when popped
  controller->PushState(2);          // accepted when popped
  Frame();
  Frame();
  Finish(102);
  Frame();  // back to the default
  Finish(100);
  Frame();  // the track switches stacks
  Finish(101);
  Frame();  // the track finishes
  // The unknown state comes from the request for 9. Each push then prints the whole queue between
  // its markers: first 3 alone, then 3 and 2. The refusal, the pops, the fall-backs and the stack
  // switch add no line.
  const std::vector<std::string> expected = {"Unknown state!", "[STACK]", "[3]", "[/STACK]",
                                             "[STACK]",        "[3]",     "[2]", "[/STACK]"};
  EXPECT_EQ(MachineLines(), expected);
}

// Much the same run as the test above without the direct ChangeState calls, so what is logged
// comes from the updates.
TEST_F(Machine, VerboseControllersExplainEveryChange) {
  controller->SetVerbose(true);
  AddState(1, {Step(100), Step(101)}, {2}, {3});
  AddState(2, {Step(102)}, {1});
  AddState(3, {Step(103)});
  controller->SetDefaultState(1);
  Frame();
  controller->PushState(3);
  controller->PushState(2);
  Frame();
  Frame();
  Finish(102);
  Frame();
  Finish(100);
  Frame();
  Finish(101);
  Frame();
  const std::vector<std::string> states = log.TextsFrom("AI::CONTROLLER::UpdateStates");
  // The fall-back is reported three times: in the first frame, after stack 102 ends state 2, and
  // after stack 101 ends the last step of state 1, where the default is the very state that ended.
  const std::vector<std::string> expected = {
      "AI::CONTROLLER::Update()  <machine> SEQUENCE ERROR : requested[0] turned out not valid [maximun animation "
      "id<4]",
      "AI::CONTROLLER::Update()  going back to default: state1",
      "---- POP STATE: 3 state3 [REJECTED]",
      "---- POP STATE: 2 state2",
      "AI::CONTROLLER::Update()  going back to default: state1",
      "AI::CONTROLLER::Update()  going back to default: state1",
  };
  EXPECT_EQ(states, expected);
  // One line for each Finish. Stack 100 logs a switch instead of an end because state 1 still has
  // a step to play.
  EXPECT_EQ(log.TextsFrom("AI::TRACK::ManageEnd"),
            (std::vector<std::string>{"AI::TRACK\tfinished state : 102",
                                      "AI::TRACK\tSwitched stack to [101] stack101 milestone: -1",
                                      "AI::TRACK\tfinished state : 101"}));
  // Only the accepted pending state is logged here; the rejected 3 and the returns to the default
  // state leave no line under ChangeState.
  EXPECT_EQ(log.TextsFrom("AI::CONTROLLER::ChangeState"),
            std::vector<std::string>{"AI::CONTROLLER\tAccepted state! 2 state2"});
}

}  // namespace
}  // namespace machine
