// A scene object with a logic and one controller over hand-made stacks, for
// the state-machine tests. Nothing advances the animation control: a test
// ends a stack's play by setting its finished flag, and tells a rewind by
// the layer's clock going back to its start.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "AI.h"
#include "CODES.h"
#include "GRPANIMATION.h"
#include "GRPOBJECT.h"
#include "INPDEVICE.h"
#include "LOG.h"
#include "LogCapture.h"

namespace machine {

using GRPANIMATION::LAYER;
using GRPANIMATION::STACK;

constexpr int64_t SECOND = GRPANIMATION::TICKS_PER_SECOND;

struct Heard {
  int message;
  GRPSUBJECT* subject;
};

// Records every message it hears.
class Recorder : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    heard.push_back({message, subject});
    return true;
  }
  // The messages heard with the subject as sender, in order.
  std::vector<int> From(GRPSUBJECT* subject) const {
    std::vector<int> messages;
    for (const Heard& h : heard)
      if (h.subject == subject) messages.push_back(h.message);
    return messages;
  }
  int Count(int message, GRPSUBJECT* subject) const {
    int count = 0;
    for (const Heard& h : heard) count += h.message == message && h.subject == subject;
    return count;
  }
  std::vector<Heard> heard;
};

// A device whose buttons the test sets.
class ScriptedDevice : public INPDEVICE {
 public:
  ~ScriptedDevice() override { buttons.DeleteContents(); }
  bool Attach(GRPSCREEN*) override { return true; }
  ZVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }
  void Set(int32_t code, INPBUTTON::STATE state) {
    if (!HasButton(code)) AddButton(static_cast<uint16_t>(code), code);
    GetButton(code)->SetState(state);
  }
  ZVECTOR<INPBUTTON*> buttons;
};

class Machine : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORL::DEBUG::SetLevel(QUORL::DEBUG::LEVEL_VERBOSE);
    logic = new AI::LOGIC;
    object.SetLogic(logic);
    object.SetName("machine");
    controller = new AI::CONTROLLER;
    controller->SetObject(&object);
    logic->AddController(controller);
    recorder.Subscribe(logic);
  }

  GRPANIMATION::CONTROL* Control() { return object.GetAnimationControl(); }

  // A one-second stack of one layer under the id.
  STACK* AddStack(int32_t id, int32_t loopMode = LAYER::CLAMP) {
    auto* stack = new STACK;
    auto* layer = new LAYER;
    layer->SetEnd(SECOND);
    stack->AddLayer(layer);
    stack->SetLocalStop(SECOND);
    stack->SetLoopMode(loopMode);
    stack->SetName(("stack" + std::to_string(id)).c_str());
    Control()->AddStack(stack, id);
    return stack;
  }
  STACK* Stack(int32_t id) { return Control()->GetStack(id); }

  // A step over the stack (made when missing).
  AI::ANIMATION* Step(int32_t stackId, int32_t loops = 1, int32_t onEnd = AI::ANIMATION::END_NONE,
                      int32_t accept = AI::ANIMATION::ACCEPT_ALWAYS) {
    if (stackId != -1 && !Stack(stackId)) AddStack(stackId);
    auto* step = new AI::ANIMATION(stackId, loops, -1);
    step->onStart = 0;
    step->onEnd = onEnd;
    step->accept = accept;
    return step;
  }

  // A state of one track with the steps, accepting the listed ids.
  AI::STATE* AddState(int32_t id, std::initializer_list<AI::ANIMATION*> steps,
                      std::initializer_list<int32_t> accepts = {}, std::initializer_list<int32_t> rejects = {}) {
    auto* state = new AI::STATE(id, ("state" + std::to_string(id)).c_str());
    for (AI::ANIMATION* step : steps) state->AddAnimation(step);
    for (int32_t next : accepts) state->GetAcceptList().Add(next);
    for (int32_t next : rejects) state->GetRejectList().Add(next);
    controller->AddState(id, state);
    return state;
  }
  AI::STATE* State(int32_t id) { return controller->GetStates().Get(id); }

  // Ends the stack's current play.
  void Finish(int32_t stackId) { Stack(stackId)->SetFinished(true); }
  // Moves the stack's clock off its start, so that a rewind shows.
  void Displace(int32_t stackId) { Stack(stackId)->GetLayer(0)->SetFrame(10); }
  bool AtStart(int32_t stackId) { return Stack(stackId)->GetLayer(0)->GetTime() == 0; }

  void Frame(INPDEVICE* device = nullptr) { logic->Update(device); }

  // Lines logged by the state machines.
  std::vector<std::string> MachineLines() const {
    std::vector<std::string> texts;
    for (const LogLine& line : log.lines)
      if (line.source.rfind("AI::", 0) == 0) texts.push_back(line.text);
    return texts;
  }

  LogCapture log;
  GRPOBJECT object;
  AI::LOGIC* logic = nullptr;
  AI::CONTROLLER* controller = nullptr;
  Recorder recorder;
};

}  // namespace machine
