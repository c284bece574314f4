// GRPSPRITE: a scene element that the scene steps once per frame (GRPSCENE::
// AddSprite), after every node has its world matrix and before the passes
// draw, so a step can place or change the sprite from where the scene
// stands this frame. It draws as any element does; the base step only
// counts the frames the sprite has been stepped, and kinds that animate
// themselves override it.
#pragma once

#include <cstdint>

#include "GRPELEMENT.h"

class GRPSPRITE : public GRPELEMENT {
 public:
  GRPSPRITE() = default;
  ~GRPSPRITE() override = default;

  // The per-frame step.
  virtual void Update() { ++frames; }
  uint64_t GetFrameCount() const { return frames; }

 private:
  uint64_t frames = 0;
};
