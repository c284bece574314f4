// Keyframe animation of the retained layer.
//
// Times are signed 64-bit FBX ticks, 46186158000 per second. A curve is one
// animated scalar: keys (time, value) with per-key interpolation attributes
// in the form FBX stores them. A reader fills the key times and values and
// the attribute flags, data and reference counts, calls Init once, and the
// owning layer calls Evaluate every frame.
//
// A NODE sends the curves of one property to one target; a LAYER owns nodes
// and curves and runs a clock over the range of its STACK; a CONTROL holds
// the stacks of one owner and advances them from a platform timer.
//
// An EVENT marks a span of a stack's frames and acts when clocks cross it.
//
// Sections: GRPANIMATION::CURVE, NODE, LAYER, EVENT, STACK, CONTROL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CODES.h"
#include "OBSERVER.h"
#include "ZMAP.h"

class GRPBEZIERCURVE;
class GRPANIMATABLE;

namespace QUORL {
class TIMER;
}

namespace GRPANIMATION {

inline constexpr int64_t TICKS_PER_SECOND = 46186158000LL;

class LAYER;
class STACK;
class CONTROL;
class EVENT;

// Truncation toward zero that saturates at the ends of the range, NaN giving
// 0: clocks are products of speeds, weights and dampings from outside, and a
// wild one must pin the clock, not wrap it.
inline int64_t TruncateTicks(double value) {
  if (!(value == value)) return 0;
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}
inline int32_t TruncateFrame(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}
// a + b, pinned at the ends of the range.
inline int64_t AddTicks(int64_t a, int64_t b) {
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

// ---------------------------------------------------------------- CURVE

// Aligned to a cache line: with the layout below, the members one
// evaluation reads sit in the curve's first two lines.
class alignas(64) CURVE : public virtual GRPNAMED {
 public:
  // Key attribute flag bits.
  enum FLAG : int64_t {
    CONSTANT = 0x2,
    LINEAR = 0x4,
    CUBIC = 0x8,
    TANGENT_AUTO = 0x100,
    TANGENT_TCB = 0x200,
    TANGENT_USER = 0x400,
    TANGENT_TIME_INDEPENDENT = 0x2000,
    WEIGHTED_RIGHT = 0x1000000,
    WEIGHTED_NEXT_LEFT = 0x2000000,
  };
  // The bits of a flag word that make a segment kind.
  static constexpr int32_t KIND_MASK = 0xE;

  // Subject kind 2.
  CURVE();
  ~CURVE() override;
  CURVE(const CURVE&) = delete;
  CURVE& operator=(const CURVE&) = delete;

  // Turns the attributes into one kind per segment and builds a Bezier
  // segment for every cubic one. A TCB or unknown tangent stops it with one
  // warning; the segments before keep what they got. Calling it again starts
  // over; the arrays must not change between Init and Evaluate.
  void Init();
  // Sets value for the time; false only when the curve is not active. Ends are
  // clamped (a one-key curve deactivates after its first evaluation); the
  // search starts at the current segment and wraps round to segment 0.
  bool Evaluate(int64_t time);
  float GetValue() const { return value; }

  // The members Evaluate reads come first, key arrays included, so that
  // steady playback touches two cache lines of the curve.

  // ---- evaluation state
  int32_t currentSegment = 0;

 private:
  // The evaluation kind every recorded segment shares (the usual case: a
  // curve exported all linear or all cubic), -1 when they differ: saves a
  // read of the kinds, from memory of their own, at each new segment.
  int32_t sharedKind = -1;
  // Segments Evaluate may look at, fixed by Init: those whose keys have a
  // time and a value and that Init gave a kind.
  int32_t searchableSegments = 0;

 public:
  int32_t keyCount = 0;
  int64_t firstKeyTime = INT64_MAX;
  int64_t lastKeyTime = INT64_MIN;

  // ---- filled by the readers
  std::vector<int64_t> keyTimes;
  std::vector<double> keyValues;

  // ---- evaluation state, continued
  float value = 0.0f;
  uint8_t active = 1;
  double segmentStart = 0.0;
  double segmentEnd = 0.0;
  float firstValue = 0.0f;
  float lastValue = 0.0f;

  // ---- written by Init
  // Per segment: its governing flag word AND 0xE.
  std::vector<int32_t> segmentKinds;
  // Per segment: its entry of bezierSegments, null when it has none; empty
  // when no segment is cubic.
  std::vector<GRPBEZIERCURVE*> segmentBeziers;
  // Owned; one per cubic segment, in segment order.
  std::vector<GRPBEZIERCURVE*> bezierSegments;
  int32_t bezierCount = 0;
  int32_t flagCount = 0;

  // ---- filled by the readers
  std::vector<int64_t> attributeFlags;
  // Four entries per attribute; only the low 32 bits are read: right slope
  // (float bits), next-left slope (float bits), packed weights ×10000 (right
  // in bits 0-15, next-left in 16-31), unused.
  std::vector<uint64_t> attributeData;
  // Attribute b covers the next count[b] keys.
  std::vector<int32_t> attributeRefCounts;

 private:
  // The flag word and first data index of the attribute covering the key.
  // Counts that run out before the key leave it with the last attribute.
  void LookUpAttribute(int64_t key, int64_t& flag, size_t& dataIndex) const;
  // The low 32 bits of a data entry; 0 past the end of the data.
  uint32_t DataWord(size_t index) const;
  // Init's segment kinds and Bezier segments; returns where Init stops.
  void BuildSegments();
  // Whether segment i covers t (then the value is computed and i becomes the
  // current segment) or ends a constant hold exactly at t.
  bool TakeSegment(int32_t i, int64_t t);
  void ComputeSegment(int32_t i, int64_t t);
  // Cubic, linear, constant or 0 for a segment Init gave a kind.
  int32_t KindOf(int32_t i) const;
  // Sets sharedKind from the recorded kinds.
  void FindSharedKind();
  void DeleteBeziers();
};

// ---------------------------------------------------------------- NODE

// One animated property of one target. The layer owns the curves; the node
// only maps channels to them. A subject because targets receive it as the
// source of every value.
class NODE : public GRPSUBJECT {
 public:
  // Subject kind 4; target name "NoTargetName".
  NODE();
  ~NODE() override;
  int GetSubjectType() override { return GRPKIND::ANIMATION_NODE; }
  NODE(const NODE&) = delete;
  NODE& operator=(const NODE&) = delete;

  void SetPropertyType(int32_t type) { propertyType = type; }
  int32_t GetPropertyType() const { return propertyType; }
  void SetTarget(GRPANIMATABLE* object) { target = object; }
  GRPANIMATABLE* GetTarget() const { return target; }
  void SetTargetId(int64_t id) { targetId = id; }
  int64_t GetTargetId() const { return targetId; }
  void SetTargetName(const std::string& name) { targetName = name; }
  std::string& GetTargetName() { return targetName; }
  void SetLayer(LAYER* owner) { layer = owner; }
  LAYER* GetLayer() const { return layer; }

  ZMAP<int, CURVE*>& GetCurves() { return curves; }
  ZMAP<int, float>& GetDefaultValues() { return defaultValues; }
  // The offset added to the channel's curve value; entered as 0 when new.
  float& Offset(int channel) { return offsets.GetOrAdd(channel); }

  // Appends (channel, curve); the layer receives the curve (to evaluate and
  // delete it) only when the node already belongs to one.
  bool AddCurve(int channel, CURVE* curve);
  // Sends every default value (base 0), then every active curve's value plus
  // offset with the channel's default as base, to the listeners and then the
  // target. A channel the target refuses deactivates its curve for good. The
  // time is not used.
  void Apply(int64_t time);
  // The listener receives the values of the curves whose name holds the
  // text, once per such curve, and is registered with the owning control;
  // false for null or when no curve matched. Not owned.
  bool AddListener(const std::string& text, GRPANIMATABLE* listener);

  // Text one of the model readers keeps with the node.
  std::string readerText;

 private:
  // Sends the defaults; shared with the layer's rewind.
  friend class LAYER;
  void SendDefaults();

  GRPANIMATABLE* target = nullptr;
  int64_t targetId = 0;
  std::string targetName = "NoTargetName";
  LAYER* layer = nullptr;
  int32_t propertyType = 0;
  ZMAP<int, CURVE*> curves;
  ZMAP<int, float> defaultValues;
  ZMAP<int, float> offsets;
  std::vector<GRPANIMATABLE*> listeners;
};

// ---------------------------------------------------------------- LAYER

// Owns its nodes and curves and runs a tick clock over its stack's range.
class LAYER : public virtual GRPNAMED {
 public:
  enum LOOPMODE : int32_t { CLAMP = 0, LOOP = 1, REVERSE = 2 };
  enum STATE : int32_t { PLAYING = 2, INITIAL = 3, WAITING = 4, HOLDING = 6 };

  LAYER() = default;
  // Deletes every node and every curve.
  ~LAYER() override;
  LAYER(const LAYER&) = delete;
  LAYER& operator=(const LAYER&) = delete;

  // A null node is refused.
  bool AddNode(NODE* node);
  // Appends a curve not yet listed and widens the range to its keys.
  bool AddCurve(CURVE* curve);
  std::vector<NODE*>& GetNodes() { return nodes; }
  std::vector<CURVE*>& GetCurves() { return curves; }

  void SetStart(int64_t ticks) { start = ticks; }
  int64_t GetStart() const { return start; }
  void SetEnd(int64_t ticks) { end = ticks; }
  int64_t GetEnd() const { return end; }
  void SetLoopMode(int32_t mode) { loopMode = mode; }
  int32_t GetLoopMode() const { return loopMode; }
  void SetWeight(float factor) { weight = factor; }
  float GetWeight() const { return weight; }
  void SetActive(bool on) { active = on ? 1 : 0; }
  bool IsActive() const { return active != 0; }
  bool IsFinished() const { return finished != 0; }
  void SetFinished(bool on) { finished = on ? 1 : 0; }
  bool IsAtEnd() const { return time >= end; }
  void SetState(int32_t value) { state = value; }
  int32_t GetState() const { return state; }
  int64_t GetTime() const { return time; }
  int64_t GetPreviousTime() const { return previousTime; }
  int32_t GetDirection() const { return direction; }
  // A null stack is refused.
  bool SetStack(STACK* owner);
  STACK* GetStack() const { return stack; }

  void Play();
  void Hold();
  void Deactivate() { active = 0; }
  void ReverseDirection() { direction = 1 - direction; }
  // Back to the layer's own start, the defaults sent again.
  void Rewind();
  // To the layer's own end, that pose applied.
  void JumpToEnd();

  // Advances the clock by delta ticks × weight while playing, evaluates the
  // curves, applies the nodes, then handles the end of the stack's range.
  void Update(int64_t delta);

  // Places the clock on a frame of the stack and applies that pose, even when
  // the layer is inactive.
  void SetFrame(int64_t frame);
  int32_t GetFrame() const;
  // Stretches the stack's local stop to the latest key of the curves.
  void FitStackToCurves();

 private:
  // The stack's local start and stop, 0 and 0 without a stack.
  void Range(int64_t& rangeStart, int64_t& rangeStop) const;
  void HandleRangeEnds();

  std::vector<NODE*> nodes;
  std::vector<CURVE*> curves;
  int32_t loopMode = CLAMP;
  float weight = 1.0f;
  int64_t start = 0;
  int64_t end = 0;
  int64_t time = 0;
  int64_t previousTime = 0;
  uint8_t active = 1;
  uint8_t finished = 0;
  int32_t state = INITIAL;
  STACK* stack = nullptr;
  int32_t direction = 0;
  // Set while the backward wrap applies the end pose, so that an end at or
  // before the range start does not wrap again from inside that update.
  bool wrapping = false;
};

// ---------------------------------------------------------------- EVENT

// A span of frames in a stack: notices layer clocks entering, staying in and
// leaving it, tells its observers and acts on the stack.
class EVENT : public GRPSUBJECT {
 public:
  enum ACTION : int32_t {
    REPLAY = 1,       // show the start frame; start the stack on leaving
    JUMP_TO_END = 2,  // every layer to its end, the stack finished
    SHOW_START = 3,   // show the start frame, the stack finished
    SHOW_END = 4,     // on leaving: the end frame, speed restored, finished
    SLOW_DOWN = 5,    // as 4, damped to a stop across the span first
    REVERSE = 6,      // the layers reverse on entering and on leaving
    SIGNAL = 7,       // observers get EVENT_ACTION
  };

  // Disarmed, all numbers 0, no stack.
  EVENT() = default;
  ~EVENT() override = default;
  EVENT(const EVENT&) = delete;
  EVENT& operator=(const EVENT&) = delete;

  int GetSubjectType() override { return GRPKIND::ANIMATION_EVENT; }
  virtual void SetAction(int32_t code) { action = code; }
  virtual int32_t GetAction() { return action; }
  // A layer clock entered the span: every pass-interval-th entry acts.
  virtual void OnPass(int64_t time);
  // Each update inside the span: the slow-down of action 5.
  virtual void OnInside(int64_t time);
  // A layer clock reached the end of the span.
  virtual void OnLeave(int64_t time);
  // Called by Reset with the new disarmed flag.
  virtual void OnReset(bool /*nowDisarmed*/) {}

  void SetPassInterval(int32_t interval) { passInterval = interval; }
  int32_t GetPassInterval() const { return passInterval; }
  void SetPassCount(int32_t count) { passCount = count; }
  int32_t GetPassCount() const { return passCount; }
  // Frames; converted to ticks through the stack once attached.
  void SetStart(float frame);
  void SetEnd(float frame);
  // The same, counted from the frame of the stack's range start.
  void SetStartAfterRange(float frame);
  void SetEndAfterRange(float frame);
  void SetValue(float number) { value = number; }
  float GetValue() const { return value; }
  float GetStartFrame() const { return startFrame; }
  float GetEndFrame() const { return endFrame; }
  float GetSpan() const { return span; }
  int64_t GetStartTicks() const { return startTicks; }
  int64_t GetEndTicks() const { return endTicks; }
  int64_t GetSpanTicks() const { return spanTicks; }
  STACK* GetStack() const { return stack; }
  int64_t GetLastTime() const { return lastTime; }
  void SetLastTime(int64_t time) { lastTime = time; }
  int64_t GetPreviousTime() const { return previousTime; }
  void SetPreviousTime(int64_t time) { previousTime = time; }
  bool IsInside() const { return inside != 0; }
  bool IsDisarmed() const { return disarmed != 0; }

  // Links the event to the stack and converts its frames to ticks.
  void Attach(STACK* owner);
  // Action 7 is armed; any other is disarmed unless enabled, and observers
  // hear which.
  void Reset(bool enabled);

 protected:
  // For events that replace OnPass, OnLeave or OnReset with their own.
  void SetInside(bool value) { inside = value ? 1 : 0; }
  void SetDisarmed(bool value) { disarmed = value ? 1 : 0; }

 private:
  uint8_t disarmed = 1;
  int32_t passInterval = 0;
  int32_t passCount = 0;
  float startFrame = 0.0f;
  float endFrame = 0.0f;
  float span = 0.0f;
  int64_t startTicks = 0;
  int64_t endTicks = 0;
  int64_t spanTicks = 0;
  float savedSpeed = 0.0f;
  float value = 0.0f;
  uint8_t inside = 0;
  int64_t lastTime = 0;
  int64_t previousTime = 0;
  int32_t action = 0;
  STACK* stack = nullptr;
};

// ---------------------------------------------------------------- STACK

// Owns layers; carries the range in ticks and frames and the playback speed.
class STACK : public virtual GRPNAMED {
 public:
  // Subject kind 5.
  STACK();
  // Deletes every layer and every event.
  ~STACK() override;
  STACK(const STACK&) = delete;
  STACK& operator=(const STACK&) = delete;

  // A null layer is refused.
  bool AddLayer(LAYER* layer);
  std::vector<LAYER*>& GetLayers() { return layers; }
  // Null when the current index names no layer.
  LAYER* GetCurrentLayer() const { return GetLayer(currentLayer); }
  // Null out of range.
  LAYER* GetLayer(int32_t index) const;
  void SetCurrentLayer(int32_t index) { currentLayer = index; }
  int32_t GetCurrentLayerIndex() const { return currentLayer; }

  // Appends the event and attaches it. Always true.
  bool AddEvent(EVENT* event);
  std::vector<EVENT*>& GetEvents() { return events; }
  // Null out of range.
  EVENT* GetEvent(int32_t index) const;
  // Damping 0, every event reset disabled (action 7 stays armed), the
  // layers playing, finished cleared.
  bool ResetEvents();
  // Hands every active layer clock to every armed event, both last to first.
  void ProcessEvents(int64_t step);

  int64_t GetLocalStart() const { return localStart; }
  void SetLocalStart(int64_t ticks) { localStart = ticks; }
  int64_t GetLocalStop() const { return localStop; }
  void SetLocalStop(int64_t ticks) { localStop = ticks; }
  int64_t GetRangeStart() const { return rangeStart; }
  void SetRangeStart(int64_t frame) { rangeStart = frame; }
  int64_t GetRangeEnd() const { return rangeEnd; }
  void SetRangeEnd(int64_t frame) { rangeEnd = frame; }
  // Local start and stop from frames, both converted with the stop as it was.
  bool SetRange(int64_t startFrame, int64_t endFrame);
  // The frame of the first layer's end plus 1; 0 without a first layer.
  int64_t GetFrameCount() const;

  // The control's frame rate, 30 without a control.
  double GetFrameRate() const;
  // Frames over the local stop; 0 when the stop is 0.
  int32_t TimeToFrame(int64_t ticks) const;
  int64_t FrameToTime(int64_t frame) const;

  void SetFrame(int64_t frame);
  int32_t GetFrame() const;
  // Activates the stack, places it on the frame and holds it there.
  void ShowFrame(int64_t frame);

  // Sets the flag on the stack and every layer.
  void SetActive(bool on);
  bool IsActive() const { return active != 0; }
  void SetStartActive(bool on) { startActive = on ? 1 : 0; }
  bool GetStartActive() const { return startActive != 0; }
  void SetState(int32_t value) { state = value; }
  int32_t GetState() const { return state; }
  bool IsFinished() const { return finished != 0; }
  void SetFinished(bool on) { finished = on ? 1 : 0; }
  bool IsResetMarked() const { return resetMark != 0; }
  // The mark doubles as the held flag that scenario tracks set and clear.
  void SetResetMark(bool on) { resetMark = on ? 1 : 0; }
  // A null control is refused.
  bool SetControl(CONTROL* owner);
  CONTROL* GetControl() const { return control; }
  void SetId(int32_t value) { identifier = value; }
  int32_t GetId() const { return identifier; }
  // Stored and set on every layer.
  void SetLoopMode(int32_t mode);
  int32_t GetLoopMode() const { return loopMode; }
  void SetSpeed(float value) { speed = value; }
  float GetSpeed() const { return speed; }
  void SetDamping(float value) { damping = value; }
  float GetDamping() const { return damping; }
  void SetAcceleration(float value) { acceleration = value; }
  float GetAcceleration() const { return acceleration; }
  void SetDeceleration(float value) { deceleration = value; }
  float GetDeceleration() const { return deceleration; }

  // Clears the reset mark; every active layer plays.
  bool Reset();
  // Every layer holds and the current pose is applied once.
  bool Start();
  // Every active layer is deactivated.
  bool StopLayers();
  bool Rewind();
  bool ResetLayerTimes();
  bool ReverseLayers();
  bool MarkReset();
  // The first node driving the channel of the property on the named target.
  NODE* FindNode(const std::string& targetName, int32_t propertyType, int channel) const;
  bool FitToCurves();

  // Moves a playing stack by step × speed × (1 − damping) ticks, the speed
  // first changed by acceleration and deceleration; the events see the
  // clocks before the layers move.
  void Update(int64_t step);

 private:
  uint8_t resetMark = 0;
  std::vector<LAYER*> layers;
  std::vector<EVENT*> events;
  int32_t state = LAYER::PLAYING;
  int32_t identifier = 0;
  int64_t rangeEnd = 0;
  int64_t rangeStart = 0;
  int64_t localStop = 0;
  int64_t localStart = 0;
  int32_t currentLayer = 0;
  uint8_t active = 1;
  uint8_t startActive = 0;
  float speed = 1.0f;
  float damping = 0.0f;
  float acceleration = 0.0f;
  float deceleration = 0.0f;
  uint8_t finished = 0;
  int32_t loopMode = 0;
  CONTROL* control = nullptr;
};

// ---------------------------------------------------------------- CONTROL

// The animation player of one owner: its stacks by identifier and the timer
// that measures each frame.
class CONTROL {
 public:
  enum STATE : int32_t { PLAYING = 2, STOPPED = 3, FRAME_SET = 6 };

  // Takes a timer from the platform factory and resets it.
  CONTROL();
  // Deletes the timer and every stack it ever stored.
  virtual ~CONTROL();
  CONTROL(const CONTROL&) = delete;
  CONTROL& operator=(const CONTROL&) = delete;

  // Stores the stack under the identifier, in place of any stored there.
  bool AddStack(STACK* stack, int32_t identifier);
  ZMAP<int, STACK*>& GetStacks() { return stacks; }
  STACK* GetStack(int32_t identifier) const { return stacks.Get(identifier); }
  // The stack at a storage index; null out of range.
  STACK* GetStackAt(int32_t index) const;
  STACK* GetCurrentStack() const { return stacks.Get(currentStack); }
  void SetCurrentStack(int32_t identifier) { currentStack = identifier; }
  STACK* FindStackByName(const std::string& name) const;
  bool IsStackActive(int32_t identifier) const;
  STACK* SetStackActive(int32_t identifier, bool on);
  void SetStackActiveByName(const std::string& name, bool on);
  void DeactivateAll();

  void Play();
  void Stop();
  void Rewind();
  // Freezes the current poses: later updates do nothing.
  void ApplyCurrentFrame();
  void SetFrame(int64_t frame);
  void Update();
  void UpdateFrame() { Update(); }
  void RestartTimer();
  QUORL::TIMER* GetTimer() const { return timer; }
  // Owned from now on; the previous timer is deleted. Null is refused.
  bool SetTimer(QUORL::TIMER* replacement);

  void SetTimeMode(int32_t mode) { timeMode = mode; }
  int32_t GetTimeMode() const { return timeMode; }
  void SetTimeProtocol(int32_t protocol) { timeProtocol = protocol; }
  int32_t GetTimeProtocol() const { return timeProtocol; }
  double GetFrameRate() const;

  void SetState(int32_t value) { state = value; }
  int32_t GetState() const { return state; }
  bool IsIdle() const { return state != PLAYING; }
  void SetSpeed(float value) { speed = value; }
  float GetSpeed() const { return speed; }
  void SetTime(int64_t ticks) { time = ticks; }
  int64_t GetTime() const { return time; }
  void SetSavedTime(int64_t ticks) { savedTime = ticks; }
  void SetPlayFlag(int32_t flag) { playFlag = flag; }
  int32_t GetPlayFlag() const { return playFlag; }
  void SetOwner(void* object) { owner = object; }
  void* GetOwner() const { return owner; }
  void SetReverseUpdate(int32_t reverse) { reverseUpdate = reverse; }
  int32_t GetReverseUpdate() const { return reverseUpdate; }
  uint64_t GetLastStep() const { return lastStep; }

  // The time as a fraction of stack 0's local stop, never below 0; 0 (and
  // the time unchanged) without that stack.
  int64_t SetTimeFraction(float fraction);
  // Frames of stack 0 at 25 (time mode 10) or 30 per second.
  uint64_t GetDuration() const;
  void ComputeFrameRanges();
  void FitStacksToCurves();

  // Registers a node's listener (or target); the node is not owned.
  bool AddTarget(GRPANIMATABLE* target, NODE* node);
  // Every node registered with the target loses its target. Always true.
  bool RemoveTarget(GRPANIMATABLE* target);

  void ShowAllData();
  void ShowAllNodesAndCurvesAffectingTargetByName(const std::string& name);

 private:
  void* owner = nullptr;
  int32_t state = STOPPED;
  float speed = 1.0f;
  int64_t time = 0;
  int64_t savedTime = 0;
  int32_t playFlag = 0;
  int32_t timeMode = 6;
  int32_t timeProtocol = 2;
  QUORL::TIMER* timer = nullptr;
  uint64_t lastStep = 0;
  ZMAP<GRPANIMATABLE*, NODE*> targets;
  ZMAP<int, STACK*> stacks;
  // Stacks AddStack took out of the map: deleted with the control.
  std::vector<STACK*> replacedStacks;
  int32_t currentStack = 0;
  int32_t reverseUpdate = 1;
};

}  // namespace GRPANIMATION
