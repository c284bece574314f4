// The scenario state machines that a scenario reader attaches to a scene
// object: the object owns its LOGIC and deletes it through the virtual
// destructor.
//
//   LOGIC       the controllers of one object; one Update a frame fires the
//               commands whose input buttons were pressed
//   CONTROLLER  states, overlays, commands and variables of one machine; it
//               plays the current state, serves the pending states first in,
//               first out (the log lines call them the stack) and steps the
//               overlays
//   COMMAND     one action a button or a script fires
//   TRANSITION  the accept and reject lists of a state or overlay
//   STATE       tracks of animation steps played together
//   TRACK       animation steps played one after another
//   ANIMATION   one step: a stack of the object's animation control, played
//               `loops` times, with further stacks attached to it
//   OVERLAY     a stack that plays beside the states with a status of its own
//
// Messages (GRPMESSAGE): 10 started, 12 finished, 13 played again, 17 still
// running, 30 variables set. A state hands what its animations say to its
// controller, the controller relays what it hears to its observers and the
// logic to its own, always with the first sender as subject.
//
// Locking: ChangeState, SetState and SetCurrentState hold the controller's
// re-entrant lock (ChangeState calls SetState while holding it); Update,
// Process, the overlay steps and PushState take none.
//
// Sections: POOLED, COMMAND, TRANSITION, ANIMATION, TRACK, STATE, OVERLAY,
// CONTROLLER, LOGIC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "CODES.h"
#include "OBSERVER.h"
#include "ZMAP.h"
#include "ZVECTOR.h"

class GRPOBJECT;
class INPDEVICE;
class ZMUTEX;
class ZVAR;

namespace GRPANIMATION {
class CONTROL;
class STACK;
}  // namespace GRPANIMATION

namespace AI {

class CONTROLLER;
class STATE;

// ---------------------------------------------------------------- POOLED

// A machine's states, tracks and steps are made in one pass by a reader and
// deleted together with their controller, so they are cut in order from the
// shared block pool (see JSON.h) rather than taken one by one from the heap.
// Each is still deleted on its own, with delete, by whoever owns it. OBJECT
// is the pooled class itself (defined for STATE, TRACK and ANIMATION).
template <class OBJECT>
class POOLED {
 public:
  static void* operator new(std::size_t size);
  // Null when the memory is exhausted.
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;
  // For a constructor that throws inside `new (std::nothrow)`.
  static void operator delete(void* block, const std::nothrow_t&) noexcept;
};

// ---------------------------------------------------------------- COMMAND

class COMMAND {
 public:
  enum TYPE : int32_t {
    CHANGE_STATE = 1,
    CHANGE_OVERLAYS = 2,
    ALTER_PROPERTIES = 3,
    PUSH_STATE = 6,
    SET_STATE = 7,
  };

  COMMAND() = default;
  // Deletes the property values.
  ~COMMAND();
  COMMAND(const COMMAND&) = delete;
  COMMAND& operator=(const COMMAND&) = delete;

  // Any type but 1, 2, 3, 6 and 7 does nothing when run.
  int32_t type = CHANGE_STATE;
  // Also the input code of the button that fires the command.
  int32_t id = 0;
  // The target state of types 1, 6 and 7.
  int32_t state = 0;
  // The id as the file wrote it.
  std::string name;
  // Type 2: overlay key -> status.
  ZMAP<int32_t, int32_t> overlays;
  // Type 3: variable id -> value (owned).
  ZMAP<int32_t, ZVAR*> properties;
};

// ---------------------------------------------------------------- TRANSITION

class TRANSITION : public GRPSUBJECT {
 public:
  TRANSITION() = default;
  ~TRANSITION() override = default;
  TRANSITION(const TRANSITION&) = delete;
  TRANSITION& operator=(const TRANSITION&) = delete;

  ZVECTOR<int32_t>& GetAcceptList() { return acceptList; }
  ZVECTOR<int32_t>& GetRejectList() { return rejectList; }
  bool IsAccepted(int32_t id) const { return acceptList.Find(id) >= 0; }
  bool IsRejected(int32_t id) const { return rejectList.Find(id) >= 0; }

 private:
  ZSMALLVECTOR<int32_t, 2> acceptList;  // mostly a transition or two
  ZVECTOR<int32_t> rejectList;
};

// ---------------------------------------------------------------- ANIMATION

class ANIMATION : public GRPSUBJECT, public POOLED<ANIMATION> {
 public:
  // Acceptance modes of the step that ends track 0 (see STATE::Accepts).
  enum ACCEPT : int32_t { ACCEPT_NEVER = 0, ACCEPT_ALWAYS = 1, ACCEPT_WHEN_FINISHED = 2 };
  // What the end of the step's plays does to its stack.
  enum END : int32_t { END_NONE = 0, END_PAUSE = 2, END_REWIND = 4, END_FORWARD = 8, END_STOP = 16, END_NOTIFY = 64 };

  // onStart starts as 4: readers set it from the file.
  ANIMATION(int32_t stackId, int32_t loops, int32_t milestone);
  // Deletes the attached animations.
  ~ANIMATION() override;
  ANIMATION(const ANIMATION&) = delete;
  ANIMATION& operator=(const ANIMATION&) = delete;

  int GetSubjectType() override { return GRPKIND::AI_ANIMATION; }

  int32_t GetStackId() const { return stackId; }
  // -1 names no stack.
  void SetStackId(int32_t id) { stackId = id; }
  STATE* GetState() const { return state; }
  void SetState(STATE* owner) { state = owner; }
  ZVECTOR<ANIMATION*>& GetAttached() { return attached; }
  // Owned from now on; null is refused.
  bool AddAttached(ANIMATION* animation);
  // Rewinds, or marks held, the current stack of the owning state.
  bool RewindStateStack();
  bool HoldStateStack();

  // Set when the step ended (read by acceptance), cleared on entering.
  uint8_t finished = 0;
  // Plays of the step, 0 without end.
  int32_t loops = 0;
  // The event of the step's stack re-armed when the step becomes current;
  // -1 for none.
  int32_t milestone = -1;
  // Only zero or not matters: a non-zero step rewinds and stops its stack
  // when its state is left.
  int32_t onStart = 4;
  int32_t onEnd = END_NONE;
  int32_t accept = ACCEPT_NEVER;

 private:
  ZVECTOR<ANIMATION*> attached;
  STATE* state = nullptr;
  int32_t stackId = -1;
};

// ---------------------------------------------------------------- TRACK

class TRACK : public POOLED<TRACK> {
 public:
  TRACK() = default;
  // Deletes its animations.
  ~TRACK();
  TRACK(const TRACK&) = delete;
  TRACK& operator=(const TRACK&) = delete;

  // Sets the animation's state to the track's and appends it; null is
  // refused. The track owns it from now on.
  bool AddAnimation(ANIMATION* animation);
  ZVECTOR<ANIMATION*>& GetAnimations() { return animations; }
  // The step at `index`; null outside the list.
  ANIMATION* GetCurrentAnimation() const { return animations.Get(static_cast<uint32_t>(index)); }

  // One poll of the current step; false when the track has ended (or its
  // stack is missing), which ends the state's play.
  bool Update();
  // The current step's stack finished a play.
  bool OnStackEnd(GRPANIMATION::STACK* stack);
  // Starts another play of the step unless its plays are done or the stack
  // is held.
  bool Repeat(GRPANIMATION::STACK* stack, ANIMATION* animation);
  // Applies the step's onEnd and moves to the next step; false after the
  // last one.
  bool ManageEnd(GRPANIMATION::STACK* stack);
  // Re-arms the milestone events of the current step and its attachments.
  void ResetMilestones();

  int32_t index = 0;
  int32_t passes = 0;
  std::string name;
  STATE* state = nullptr;

 private:
  GRPANIMATION::STACK* FindStack(const ANIMATION* animation) const;
  GRPANIMATION::CONTROL* GetControl() const;
  bool IsVerbose() const;

  ZSMALLVECTOR<ANIMATION*, 4> animations;
};

// ---------------------------------------------------------------- STATE

class STATE : public TRANSITION, public GRPOBSERVER, public POOLED<STATE> {
 public:
  STATE(int32_t id, const char* name);
  // Deletes its tracks.
  ~STATE() override;
  STATE(const STATE&) = delete;
  STATE& operator=(const STATE&) = delete;

  int GetSubjectType() override { return GRPKIND::AI_STATE; }
  // Hands what its animations say to the controller; true without one.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

  // Sets the track's state and appends it (owned); null is refused.
  bool AddTrack(TRACK* track);
  // Appends to the last track (making one when there is none), observes the
  // animation and sets its state; null is refused.
  bool AddAnimation(ANIMATION* animation);
  ZVECTOR<TRACK*>& GetTracks() { return tracks; }
  int32_t GetId() const { return id; }
  void SetController(CONTROLLER* owner) { controller = owner; }
  CONTROLLER* GetController() const { return controller; }

  // Neighbours in track 0; null outside the list.
  ANIMATION* GetCurrentAnimation() const;
  ANIMATION* GetPreviousAnimation() const;
  ANIMATION* GetNextAnimation() const;
  // The stack of the current animation of track 0, or null.
  GRPANIMATION::STACK* GetCurrentStack() const;

  // Starts every track at its first step (EnterAt: at the index), broadcasting
  // 10 twice.
  void Enter();
  void EnterAt(int32_t index);
  // Broadcasts 12 when asked, stops the current stacks and puts the tracks
  // back at their first step.
  void Leave(bool notify);
  // Polls every track; false as soon as one has ended.
  bool UpdateTracks();
  // Whether this state lets `next` follow it, by the acceptance mode of the
  // last step of track 0.
  bool Accepts(STATE* next) const;
  bool Rejects(STATE* next) const;

  void PrepareStacks();
  void Resume();
  void StopStacks();
  void Hold();
  bool IsHeld() const { return held != 0; }
  // Restarts the controller at state `stateId` with every track at `index`.
  bool JumpTo(int32_t stateId, int32_t index);

  GRPANIMATION::STACK* FindStack(int32_t stackId) const;

 private:
  friend class TRACK;

  uint8_t held = 0;
  int32_t id = 0;
  ZSMALLVECTOR<TRACK*, 1> tracks;
  CONTROLLER* controller = nullptr;
};

// ---------------------------------------------------------------- OVERLAY

class OVERLAY : public TRANSITION {
 public:
  enum STATUS : int32_t {
    STARTED = 1,
    PLAYING = 2,
    STOPPED = 3,
    FINISHED = 4,
    RELEASED = 5,
    PAUSED = 6,
    INACTIVE = 7,
  };

  OVERLAY() = default;
  ~OVERLAY() override = default;
  OVERLAY(const OVERLAY&) = delete;
  OVERLAY& operator=(const OVERLAY&) = delete;

  int GetSubjectType() override { return GRPKIND::AI_OVERLAY; }

  int32_t GetStackId() const { return stackId; }
  void SetStackId(int32_t id) { stackId = id; }
  int32_t GetStatus() const { return status; }
  void SetStatus(int32_t value) { status = value; }
  int32_t GetInitialStatus() const { return initialStatus; }
  void SetInitialStatus(int32_t value) { initialStatus = value; }
  CONTROLLER* GetController() const { return controller; }
  void SetController(CONTROLLER* owner) { controller = owner; }
  // Stack ids: the overlay acts only while the current state's current
  // animation plays one of them (an empty list requires nothing).
  ZVECTOR<int32_t>& GetRequirements() { return requirements; }
  // Overlay key -> status applied to that overlay when this one starts,
  // stops or ends.
  ZMAP<int32_t, int32_t>& GetLinks() { return links; }

  // Plays, 0 without end; only a looping stack plays more than once.
  int32_t loops = 0;
  int32_t counter = 0;
  // The file's play range, kept for the build; the runtime ignores it.
  int32_t rangeEnd = 0;
  int32_t rangeStart = 0;

 private:
  ZVECTOR<int32_t> requirements;
  ZMAP<int32_t, int32_t> links;
  int32_t stackId = -1;
  int32_t status = 0;
  int32_t initialStatus = 0;
  CONTROLLER* controller = nullptr;
};

// ---------------------------------------------------------------- CONTROLLER

class CONTROLLER : public GRPSUBJECT, public GRPOBSERVER {
 public:
  // Named "STATE"; its lock comes from the platform factory.
  CONTROLLER();
  // Deletes its states, commands, overlays, variable values and lock.
  ~CONTROLLER() override;
  CONTROLLER(const CONTROLLER&) = delete;
  CONTROLLER& operator=(const CONTROLLER&) = delete;

  int GetSubjectType() override { return GRPKIND::AI_CONTROLLER; }
  // One frame: the states, then the overlays; false without an object.
  virtual bool Update();
  // The observer callback: relays (message, subject) to this controller's
  // observers.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;
  bool OnNotify(int message, GRPSUBJECT* subject);

  void SetObject(GRPOBJECT* value) { object = value; }
  GRPOBJECT* GetObject() const { return object; }
  void SetVerbose(bool on) { verbose = on ? 1 : 0; }
  bool IsVerbose() const { return verbose != 0; }
  void SetDefaultState(int32_t id) { defaultState = id; }
  int32_t GetDefaultState() const { return defaultState; }
  int32_t GetCurrentStateId() const { return current; }
  // The state whose id is current; null when the map has none.
  STATE* GetCurrent() const { return states.Get(current); }

  // Take ownership, set the item's controller and observe it; false for
  // null or when the map refuses the key.
  bool AddState(int32_t id, STATE* state);
  bool AddOverlay(int32_t key, OVERLAY* overlay);

  ZMAP<int32_t, COMMAND*>& GetCommands() { return commands; }
  ZMAP<int32_t, STATE*>& GetStates() { return states; }
  ZMAP<int32_t, OVERLAY*>& GetOverlays() { return overlays; }
  ZMAP<int32_t, ZVAR*>& GetVariables() { return variables; }
  ZVECTOR<int32_t>& GetPendingStates() { return pending; }
  STATE* FindState(const std::string& name) const;
  OVERLAY* FindOverlay(const std::string& name) const;

  // The object's animation control and its stack with the id; null when
  // either is missing (and for id -1).
  GRPANIMATION::CONTROL* GetAnimationControl() const;
  GRPANIMATION::STACK* FindStack(int32_t stackId) const;

  // ---- state changes
  // To the state if the current one accepts it; with no current state it is
  // set (result false). "Unknown state!" for an id not in the map.
  bool ChangeState(int32_t id, bool notify);
  // As ChangeState; the old state is left without its message 12.
  bool SetState(int32_t id);
  // Enters the state and makes it current without leaving the previous one.
  bool SetCurrentState(STATE* state);
  // Appends to the pending states and logs them all.
  bool PushState(int32_t id);
  bool ChangeToDefault() { return ChangeState(defaultState, true); }
  // Makes the state current without asking, entered at the step index.
  bool RestartAt(int32_t id, int32_t index);
  // Leaves the current state and puts the id first among the pending ones.
  bool Interrupt(int32_t id);

  // ---- commands
  bool Process(COMMAND* command);
  bool ProcessById(int32_t id);

  // Observes, once each, every event of the object's stacks that signals
  // (action 7) and every sound listener that plays a playlist (type 8);
  // call it after the stacks exist.
  void SubscribeAnimationEvents();

  // ---- overlays (each given the current state, which may be null)
  void UpdateOverlays();
  // One update of the overlay by its status.
  void StepOverlay(STATE* state, OVERLAY* overlay);
  bool StartOverlay(STATE* state, OVERLAY* overlay);
  bool RepeatOverlay(STATE* state, OVERLAY* overlay);
  bool StopOverlay(STATE* state, OVERLAY* overlay);
  bool PauseOverlay(STATE* state, OVERLAY* overlay);
  bool DeactivateOverlay(STATE* state, OVERLAY* overlay);
  bool FinishOverlay(STATE* state, OVERLAY* overlay);
  // Applies the overlay's links to the linked overlays; a linked overlay
  // already reached in the same walk is not visited again, so links that
  // name each other end.
  bool ApplyOverlayLinks(STATE* state, OVERLAY* overlay);

 protected:
  bool UpdateStates();

 private:
  // The overlays one link walk has reached.
  using LINKWALK = std::vector<OVERLAY*>;

  bool ChangeTo(int32_t id, bool notify, bool byChange);
  bool RequirementHolds(STATE* state, OVERLAY* overlay) const;
  bool StartOverlay(STATE* state, OVERLAY* overlay, LINKWALK& walk);
  bool StopOverlay(STATE* state, OVERLAY* overlay, LINKWALK& walk);
  bool ApplyOverlayLinks(STATE* state, OVERLAY* overlay, LINKWALK& walk);

  uint8_t verbose = 0;
  ZMAP<int32_t, COMMAND*> commands;
  ZMAP<int32_t, STATE*> states;
  ZMAP<int32_t, OVERLAY*> overlays;
  ZMAP<int32_t, ZVAR*> variables;
  GRPOBJECT* object = nullptr;
  int32_t current = 0;
  int32_t defaultState = 0;
  ZMUTEX* lock = nullptr;
  ZVECTOR<int32_t> pending;
};

// ---------------------------------------------------------------- LOGIC

class LOGIC : public GRPOBSERVER, public GRPSUBJECT {
 public:
  LOGIC() = default;
  // Deletes its controllers; its observers then hear message 2.
  ~LOGIC() override;
  LOGIC(const LOGIC&) = delete;
  LOGIC& operator=(const LOGIC&) = delete;

  int GetSubjectType() override { return GRPKIND::AI_LOGIC; }
  // Relays (message, subject) to the logic's observers.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

  // Updates every controller; with a device, runs every command whose
  // button was pressed in this frame. Always false.
  virtual bool Update(INPDEVICE* device);

  // Controller 0's operations. Without a controller they do nothing and
  // answer false (GetCurrentState -1, GetStackSize 0).
  virtual bool ChangeState(int32_t id, bool notify);
  virtual int32_t GetCurrentState();
  virtual bool SetCurrentState(STATE* state);
  virtual bool SetState(int32_t id);
  virtual int32_t GetStackSize();
  virtual bool PushState(STATE* state);
  virtual bool PushState(int32_t id);

  // Owned from now on; the logic observes it (once). False for null.
  bool AddController(CONTROLLER* controller);
  ZVECTOR<CONTROLLER*>& GetControllers() { return controllers; }
  CONTROLLER* FindController(const std::string& name) const;

 private:
  CONTROLLER* First() const { return controllers.Get(0); }

  ZVECTOR<CONTROLLER*> controllers;
};

}  // namespace AI
