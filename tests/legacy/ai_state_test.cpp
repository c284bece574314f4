// Scenario states, tracks and overlays: acceptance by the last step of the
// first track, entering, the plays of a step and what its end does, held
// stacks, and overlays moved through their statuses and links.
#include "MachineFixture.h"

namespace machine {
namespace {

using AI::ANIMATION;
using AI::OVERLAY;

// ---------------------------------------------------------------- acceptance

TEST(StateAcceptance, ByTheLastStepOfTheFirstTrack) {
  // One row per acceptance mode. `finished` and `listed` are the two inputs besides the mode, and
  // `accepted` is the expected answer.
  struct Case {
    const char* name;
    int32_t mode;
    bool finished;
    bool listed;
    bool accepted;
  };
  const Case cases[] = {
      {"never", ANIMATION::ACCEPT_NEVER, true, true, false},
      {"always, listed", ANIMATION::ACCEPT_ALWAYS, false, true, true},
      {"always, not listed", ANIMATION::ACCEPT_ALWAYS, false, false, false},
      {"when finished, not yet", ANIMATION::ACCEPT_WHEN_FINISHED, false, true, false},
      {"when finished, finished", ANIMATION::ACCEPT_WHEN_FINISHED, true, true, true},
      {"unknown mode", 9, true, true, false},
  };
  AI::STATE next(2, "next");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AI::STATE state(1, "state");
    // The arguments are the stack id, the number of plays and the index of a milestone event, -1
    // for none.
    auto* first = new ANIMATION(100, 1, -1);
    auto* last = new ANIMATION(101, 1, -1);
    // The first step would accept always. If it were asked instead of the last one, the row
    // "never" would come out as accepted.
    first->accept = ANIMATION::ACCEPT_ALWAYS;
    last->accept = c.mode;
    last->finished = c.finished ? 1 : 0;
    state.AddAnimation(first);
    state.AddAnimation(last);
    // Being listed is needed on top of the mode: ACCEPT_ALWAYS still refuses a state whose id is
    // not in the list.
    if (c.listed) state.GetAcceptList().Add(2);
    EXPECT_EQ(state.Accepts(&next), c.accepted);
    EXPECT_FALSE(state.Accepts(nullptr));
  }
}

TEST(StateAcceptance, AStateWithoutStepsAcceptsEveryState) {
  AI::STATE next(2, "next");
  AI::STATE noTracks(1, "no tracks");
  AI::STATE emptyTrack(1, "empty track");
  emptyTrack.AddTrack(new AI::TRACK);
  // Neither state lists anything. Without a last step there is no mode to go by, and the empty
  // accept list does not block the change.
  EXPECT_TRUE(noTracks.Accepts(&next));
  EXPECT_TRUE(emptyTrack.Accepts(&next));
  // Rejection has a list of its own and needs no steps, so a state that accepts everything can
  // still reject one by its id.
  emptyTrack.GetRejectList().Add(2);
  EXPECT_TRUE(emptyTrack.Rejects(&next));
  EXPECT_FALSE(noTracks.Rejects(&next));
}

TEST_F(Machine, ModeTwoAcceptsOnlyOnceTheStepHasPaused) {
  AddState(1, {Step(100, 1, ANIMATION::END_PAUSE, ANIMATION::ACCEPT_WHEN_FINISHED)}, {2});
  AddState(2, {Step(101)});
  // State 2 is the default, so there is a state to go to; staying in state 1 after its only step
  // has ended is the work of the pause.
  controller->SetDefaultState(2);
  controller->SetState(1);
  // State 2 is in the accept list, but the step has not finished yet, so the change is refused and
  // state 1 stays current.
  EXPECT_FALSE(controller->ChangeState(2, true));
  Finish(100);
  Frame();
  // The pause keeps the state current with the step finished.
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
  EXPECT_EQ(State(1)->GetCurrentAnimation()->finished, 1);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED, State(1)), 1);
  // One more frame shows that the pause lasts. State 2 is entered only when ChangeState asks for
  // it.
  Frame();
  EXPECT_EQ(controller->GetCurrentStateId(), 1);
  EXPECT_TRUE(controller->ChangeState(2, true));
}

// ---------------------------------------------------------------- entering and playing

TEST_F(Machine, EnteringBroadcastsStartedTwiceAndStartsTheFirstSteps) {
  AI::STATE* state = AddState(1, {Step(100), Step(101)});
  AI::TRACK* second = new AI::TRACK;
  // Each track runs its own steps, so entering the state has to start stack 102 as well as 100,
  // while 101 waits for its turn in the first track.
  state->AddTrack(second);
  second->AddAnimation(Step(102));
  // The stacks are switched off and stack 100 is moved off its start, so that the checks after
  // SetState show what entering did and not how the stacks were created.
  Stack(100)->SetActive(false);
  Stack(101)->SetActive(false);
  Displace(100);
  controller->SetState(1);
  EXPECT_EQ(recorder.From(state), (std::vector<int>{GRPMESSAGE::STARTED, GRPMESSAGE::STARTED}));
  EXPECT_TRUE(Stack(100)->IsActive());
  EXPECT_TRUE(Stack(102)->IsActive());
  EXPECT_FALSE(Stack(101)->IsActive());
  EXPECT_TRUE(AtStart(100));
}

TEST_F(Machine, AStepPlaysItsLoopsThenTheTrackAdvances) {
  AI::ANIMATION* first = Step(100, 3, ANIMATION::END_NOTIFY);
  // A step with 0 plays repeats without end, which keeps the track on it while the test looks.
  AI::ANIMATION* second = Step(101, 0);
  AddState(1, {first, second});
  controller->SetState(1);
  for (int play = 0; play < 3; ++play) {
    Displace(100);
    Finish(100);
    Frame();
    // Only a repeated play starts over. After the third the step has ended, and END_NOTIFY does
    // not rewind the stack.
    if (play < 2) {
      EXPECT_TRUE(AtStart(100)) << "repeated plays start over";
    }
  }
  // Three plays make two restarts and one end: RESTARTED is sent between plays, ENDED after the
  // last.
  EXPECT_EQ(recorder.From(first), (std::vector<int>{GRPMESSAGE::RESTARTED, GRPMESSAGE::RESTARTED, GRPMESSAGE::ENDED}));
  EXPECT_EQ(recorder.From(second), std::vector<int>{GRPMESSAGE::STARTED});
  EXPECT_EQ(State(1)->GetCurrentAnimation(), second);
  EXPECT_TRUE(Stack(101)->IsActive());
  EXPECT_FALSE(Stack(100)->IsActive());
  // The track has moved from its first step to its second but has not run through its last one, so
  // no pass is counted.
  EXPECT_EQ(State(1)->GetTracks().Get(0)->passes, 0);
}

TEST_F(Machine, ReenteringAStateStartsItsPlaysAgain) {
  AI::ANIMATION* twice = Step(100, 2);
  AddState(1, {twice}, {2});
  AddState(2, {Step(101, 0)}, {1});
  controller->SetState(1);
  Finish(100);
  Frame();
  controller->ChangeState(2, true);
  controller->ChangeState(1, true);
  // Of two plays, one was finished in the first visit. Had that count been kept, this finish would
  // be the second and would send ENDED; a fresh count sends RESTARTED again.
  Finish(100);
  Frame();
  EXPECT_EQ(recorder.Count(GRPMESSAGE::RESTARTED, twice), 2) << "plays of the earlier visit do not count";
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED, twice), 0);
}

TEST_F(Machine, EndlessStepsRepeatUntilHeld) {
  AI::ANIMATION* endless = Step(100, 0);
  AI::ANIMATION* held = Step(101, 3);
  AddState(1, {endless}, {2});
  AddState(2, {held}, {1});
  controller->SetState(1);
  for (int play = 0; play < 4; ++play) {
    Finish(100);
    Frame();
  }
  EXPECT_EQ(recorder.Count(GRPMESSAGE::RESTARTED, endless), 4);
  EXPECT_EQ(controller->GetCurrentStateId(), 1);

  // Held with loops 0: no further play and no 13.
  State(1)->Hold();
  EXPECT_TRUE(Stack(100)->IsResetMarked());
  Finish(100);
  Frame();
  EXPECT_EQ(recorder.Count(GRPMESSAGE::RESTARTED, endless), 4);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED, endless), 1);

  // Held with plays left: 13 is still said, but the stack does not restart.
  controller->ChangeState(2, true);
  // State(2) is held and finished next. If the change had been refused, the checks would look at a
  // state that is not running.
  ASSERT_EQ(controller->GetCurrentStateId(), 2);
  State(2)->Hold();
  Displace(101);
  Finish(101);
  Frame();
  // The step has three plays and only the first is done, so this one finish sends both RESTARTED
  // and ENDED: the count goes on as usual, while the hold ends the step.
  EXPECT_EQ(recorder.Count(GRPMESSAGE::RESTARTED, held), 1);
  EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED, held), 1);
  EXPECT_FALSE(Stack(101)->IsActive());
}

TEST_F(Machine, EndCodesActOnTheFinishedStack) {
  struct Case {
    const char* name;
    int32_t onEnd;
    bool active;
    bool rewound;
  };
  // Every end stops the stack first; rewind and stop add their own step.
  const Case cases[] = {
      {"notify", ANIMATION::END_NOTIFY, false, false},
      {"rewind", ANIMATION::END_REWIND, false, true},
      {"stop", ANIMATION::END_STOP, false, false},
      {"a combination matches none", ANIMATION::END_REWIND | ANIMATION::END_STOP, false, false},
  };
  int32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two stack ids for each state: 102 and 103 for id 1, 104 and 105 for id 2, so that no row
    // shares a stack with another.
    const int32_t stack = 100 + 2 * id;
    AI::ANIMATION* step = Step(stack, 1, c.onEnd);
    AddState(id, {step, Step(stack + 1, 0)});
    // The states list no successors, so ChangeState would be refused by the state of the row
    // before. RestartAt enters the next one directly.
    controller->RestartAt(id, 0);
    Displace(stack);
    Finish(stack);
    Frame();
    EXPECT_EQ(State(id)->GetCurrentAnimation()->GetStackId(), stack + 1) << "the track moved on";
    EXPECT_EQ(Stack(stack)->IsActive(), c.active);
    // The end code is compared as a whole and not bit by bit, so REWIND combined with STOP does
    // not rewind.
    EXPECT_EQ(AtStart(stack), c.rewound);
    EXPECT_EQ(recorder.Count(GRPMESSAGE::ENDED, step), 1);
    ++id;
  }
}

TEST_F(Machine, MilestonesAreRearmedWhenTheirStepBecomesCurrent) {
  AI::ANIMATION* first = Step(100);
  // The third argument, 1, is the index of the milestone among the stack's events, counted from 0,
  // so it means the second event added below.
  auto* second = new ANIMATION(101, 1, 1);
  second->onStart = 0;
  AddStack(101);
  auto* other = new GRPANIMATION::EVENT;
  auto* milestone = new GRPANIMATION::EVENT;
  Stack(101)->AddEvent(other);
  Stack(101)->AddEvent(milestone);
  AddState(1, {first, second});
  controller->SetState(1);
  // The milestone has to be disarmed while the first step plays, or the check after the advance
  // would prove nothing.
  ASSERT_TRUE(milestone->IsDisarmed());
  Finish(100);
  Frame();
  EXPECT_FALSE(milestone->IsDisarmed());
  EXPECT_TRUE(other->IsDisarmed());
}

TEST_F(Machine, AttachedStacksFollowTheirStep) {
  AI::ANIMATION* step = Step(100, 2);
  AddStack(110);
  // The attached stack belongs to the step and not to the track: it has no turn of its own and
  // starts, restarts and stops along with stack 100.
  step->AddAttached(new ANIMATION(110, 0, -1));
  AddState(1, {step}, {2});
  AddState(2, {Step(101)});
  controller->SetState(1);
  EXPECT_TRUE(Stack(110)->IsActive());
  Displace(110);
  // Only stack 100 is finished. Stack 110 goes back to its start because its step is repeated,
  // wherever it was in its own animation.
  Finish(100);
  Frame();
  EXPECT_TRUE(Stack(110)->IsActive()) << "restarted with the repeated step";
  EXPECT_TRUE(AtStart(110));
  controller->ChangeState(2, true);
  EXPECT_FALSE(Stack(110)->GetLayer(0)->IsActive()) << "stopped with its state";
}

// ---------------------------------------------------------------- overlays

class Overlays : public Machine {
 protected:
  // Overlays move only while their controller has a current state, so one is entered here, with an
  // endless step on stack 100 that does not end during a test.
  void SetUp() override {
    Machine::SetUp();
    AddState(1, {Step(100, 0)});
    controller->SetState(1);
  }
  OVERLAY* AddOverlay(int32_t stackId, int32_t status, int32_t loopMode = LAYER::CLAMP) {
    // An existing stack is kept as it is, and `loopMode` has no effect then; it counts only for a
    // stack created here.
    if (!Stack(stackId)) AddStack(stackId, loopMode);
    auto* overlay = new OVERLAY;
    overlay->SetStackId(stackId);
    overlay->SetStatus(status);
    // The overlay is registered under the id of its stack. Links name overlays by this id.
    controller->AddOverlay(stackId, overlay);
    return overlay;
  }
};

TEST_F(Overlays, StartingRewindsOnlyWhenTheRequirementHolds) {
  struct Case {
    const char* name;
    int32_t required;
    bool rewound;
    int started;
  };
  // 100 is the stack of the step the fixture keeps playing, so the requirement holds; 101 is not
  // playing. A failed requirement does not stop the overlay from starting, it only leaves out the
  // rewind and the second STARTED.
  const Case cases[] = {{"requirement holds", 100, true, 2}, {"requirement fails", 101, false, 1}};
  int32_t stack = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OVERLAY* overlay = AddOverlay(stack, OVERLAY::STARTED);
    overlay->GetRequirements().Add(c.required);
    Stack(stack)->SetActive(false);
    Displace(stack);
    Frame();
    EXPECT_EQ(overlay->GetStatus(), OVERLAY::PLAYING);
    EXPECT_TRUE(Stack(stack)->IsActive());
    EXPECT_EQ(AtStart(stack), c.rewound);
    EXPECT_EQ(recorder.Count(GRPMESSAGE::STARTED, overlay), c.started);
    // Overlays of earlier rows stay with the controller, so each row gets a stack of its own.
    ++stack;
  }
}

TEST_F(Overlays, ANonLoopingStackFinishesAfterOnePlay) {
  OVERLAY* overlay = AddOverlay(200, OVERLAY::PLAYING);
  // The stack is clamped, so the 5 loops are not used and the first finish already ends the
  // overlay.
  overlay->loops = 5;
  Finish(200);
  Frame();
  EXPECT_EQ(overlay->GetStatus(), OVERLAY::FINISHED);
  EXPECT_EQ(recorder.From(overlay), std::vector<int>{GRPMESSAGE::ENDED});
  // FINISHED lasts for one frame, in which others can see it. The next one makes the overlay
  // INACTIVE, stops the stack and sets the play count back to 0.
  Frame();
  EXPECT_EQ(overlay->GetStatus(), OVERLAY::INACTIVE);
  EXPECT_FALSE(Stack(200)->IsActive());
  EXPECT_EQ(overlay->counter, 0);
}

TEST_F(Overlays, ALoopingStackPlaysItsLoops) {
  OVERLAY* overlay = AddOverlay(200, OVERLAY::PLAYING, LAYER::LOOP);
  // On a looping stack `loops` does count: the first finish rewinds and sends RESTARTED, the
  // second ends the overlay.
  overlay->loops = 2;
  Displace(200);
  Finish(200);
  Frame();
  EXPECT_EQ(overlay->GetStatus(), OVERLAY::PLAYING);
  EXPECT_TRUE(AtStart(200));
  Finish(200);
  Frame();
  EXPECT_EQ(overlay->GetStatus(), OVERLAY::FINISHED);
  EXPECT_EQ(recorder.From(overlay), (std::vector<int>{GRPMESSAGE::RESTARTED, GRPMESSAGE::ENDED}));
}

TEST_F(Overlays, PausedAndInactiveOverlaysStopTheirStacks) {
  OVERLAY* paused = AddOverlay(200, OVERLAY::PAUSED);
  OVERLAY* inactive = AddOverlay(201, OVERLAY::INACTIVE);
  // RELEASED is the contrast to the other two: the overlay leaves its stack alone, so the stack
  // stays active.
  OVERLAY* released = AddOverlay(202, OVERLAY::RELEASED);
  Frame();
  EXPECT_FALSE(Stack(200)->IsActive());
  EXPECT_FALSE(Stack(201)->IsActive());
  EXPECT_TRUE(Stack(202)->IsActive());
  EXPECT_EQ(paused->GetStatus(), OVERLAY::PAUSED);
  EXPECT_EQ(inactive->GetStatus(), OVERLAY::INACTIVE);
  EXPECT_EQ(released->GetStatus(), OVERLAY::RELEASED);
}

TEST_F(Overlays, LinksThatNameEachOtherEnd) {
  OVERLAY* first = AddOverlay(200, OVERLAY::STOPPED);
  OVERLAY* second = AddOverlay(201, OVERLAY::PLAYING);
  // A link hands a status to the overlay it names: the stopped first one takes the playing second
  // one with it. The second names the first in return, and the frame has to end in spite of this
  // circle.
  first->GetLinks().Add(201, OVERLAY::STOPPED);
  second->GetLinks().Add(200, OVERLAY::STOPPED);
  Frame();
  EXPECT_EQ(first->GetStatus(), OVERLAY::STOPPED);
  EXPECT_EQ(second->GetStatus(), OVERLAY::STOPPED);
  EXPECT_FALSE(Stack(201)->GetLayer(0)->IsActive());

  OVERLAY* third = AddOverlay(202, OVERLAY::STARTED);
  OVERLAY* fourth = AddOverlay(203, OVERLAY::INACTIVE);
  third->GetLinks().Add(203, OVERLAY::STARTED);
  fourth->GetLinks().Add(202, OVERLAY::STARTED);
  // On top of the circle through 203, the overlay names itself, the shortest way back to an
  // overlay that is just being started.
  third->GetLinks().Add(202, OVERLAY::STARTED);
  Frame();
  EXPECT_EQ(third->GetStatus(), OVERLAY::PLAYING);
  // Two STARTED are what a single start sends when no requirement fails; a second start through
  // the links would raise the count.
  EXPECT_EQ(recorder.Count(GRPMESSAGE::STARTED, third), 2) << "started once, not again through the links";
}

TEST_F(Overlays, NothingMovesWithoutACurrentStateOrAStack) {
  OVERLAY* missing = AddOverlay(200, OVERLAY::STARTED);
  // The overlay stays registered under 200 but plays on a stack that does not exist. It keeps
  // STARTED instead of moving on to PLAYING.
  missing->SetStackId(299);
  Frame();
  EXPECT_EQ(missing->GetStatus(), OVERLAY::STARTED);

  // This controller has no current state of its own, and the one the fixture entered on the other
  // controller does not help it. Stack 200 exists, so the lack of a state is all that holds the
  // overlay back.
  AI::CONTROLLER* idle = new AI::CONTROLLER;
  idle->SetObject(&object);
  logic->AddController(idle);
  auto* overlay = new OVERLAY;
  overlay->SetStackId(200);
  overlay->SetStatus(OVERLAY::STARTED);
  idle->AddOverlay(200, overlay);
  Frame();
  EXPECT_EQ(overlay->GetStatus(), OVERLAY::STARTED);
  // Without a state FinishOverlay still answers true, so the answer alone does not tell that an
  // overlay was finished.
  EXPECT_TRUE(idle->FinishOverlay(nullptr, overlay));
}

TEST_F(Overlays, FinishingRewindsAndStops) {
  OVERLAY* overlay = AddOverlay(200, OVERLAY::PLAYING);
  Displace(200);
  // Called directly, FinishOverlay does not wait for the stack to reach its end: in one call it
  // sets the status, stops and rewinds the stack and sends ENDED, with no frame in between.
  EXPECT_TRUE(controller->FinishOverlay(State(1), overlay));
  EXPECT_EQ(overlay->GetStatus(), OVERLAY::FINISHED);
  EXPECT_FALSE(Stack(200)->IsActive());
  EXPECT_TRUE(AtStart(200));
  EXPECT_EQ(recorder.From(overlay), std::vector<int>{GRPMESSAGE::ENDED});
}

}  // namespace
}  // namespace machine
