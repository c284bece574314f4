// One queued step of combat, held by value in the game's execution queue.
// Copies follow the records' rule: the originator and the targets are shared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RECORDS.h"

struct EXECUTION {
  enum KIND : int32_t { DISCARD = 0, EFFECTSTEP = 1, PICK = 2, INTENTIONEND = 3 };

  uint8_t started = 0;
  int32_t kind = EFFECTSTEP;
  EFFECT effect;
  int32_t delay = 0;  // ms after the record ahead of it
  int32_t animation = 0;
  std::string fxName;
  CREATURE* originator = nullptr;
  std::vector<CREATURE*> targets;
  int32_t wanted = 1;
  int32_t pickMask = 2;
  std::string name;
};
