// A framebuffer to draw into and read back: a colour texture of the asked
// format and, on request, a depth texture, all of one size. It is bound when
// made and deleted with the object (the default framebuffer is bound again
// if it was still in use).
//
// It is built with plain GL calls so that a fault in the wrapper under test
// cannot break the harness, and it puts back the texture binding it borrowed:
// the wrapper's unit table stays true. Drawing state (viewport and the like)
// is the test's to set.
#pragma once

#include <array>

class OffscreenTarget {
 public:
  enum class Colour { RGBA8, RGBA32F };
  enum class Depth { None, Texture };

  OffscreenTarget(int width, int height, Colour colour = Colour::RGBA8, Depth depth = Depth::None);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  bool IsComplete() const;
  unsigned int Framebuffer() const { return framebuffer; }

  // One pixel of this target, whichever framebuffer is bound for drawing.
  std::array<unsigned char, 4> ReadRGBA8(int x, int y) const;
  std::array<float, 4> ReadRGBA32F(int x, int y) const;
  float ReadDepth(int x, int y) const;

 private:
  void Read(int x, int y, unsigned int format, unsigned int type, void* pixel) const;

  unsigned int framebuffer = 0;
  unsigned int colour = 0;
  unsigned int depth = 0;
};
