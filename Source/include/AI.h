// The scenario state machines. A scene object owns the logic a scenario
// reader attaches to it and deletes it through the virtual destructor.
#pragma once

namespace AI {

class LOGIC {
 public:
  LOGIC() = default;
  virtual ~LOGIC() = default;
  LOGIC(const LOGIC&) = delete;
  LOGIC& operator=(const LOGIC&) = delete;
};

}  // namespace AI
