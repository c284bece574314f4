// QUORL::ANIMATION: the entity layer's keyframe animation.
//
// So far this holds what the animated targets read: the channel record that
// routes a value to a target, the current value of a curve, and the
// interface every target implements. Sets, clips, keys, players and the
// registry join as the animation code arrives.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace QUORL {

class ANIMATION {
 public:
  class CURVE;

  // What a channel sets on its target.
  enum PROPERTY : int32_t {
    PROPERTY_TRANSLATION = 1,
    PROPERTY_ROTATION = 2,  // Euler angles in degrees
    PROPERTY_SCALE = 3,
    PROPERTY_VISIBILITY = 4,  // read from the fourth value
    PROPERTY_WEIGHTS = 5,     // morph target weights
    PROPERTY_QUATERNION = 6,
    PROPERTY_MATERIALCOLOR = 7,
  };

  // Routes the value of a clip's curves (and fixed components) to one
  // target: a node, a material or a morph target set.
  struct CHANNEL {
    std::string name;
    std::string secondName;
    std::string targetKind;  // "material", "morpher", anything else a node
    std::string targetName;
    int32_t property = 0;
    std::map<int32_t, double> constants;  // component index -> fixed value
    std::map<int32_t, CURVE*> curves;     // not owned: the clip owns its curves
    int32_t boundIndex = -1;
    float value[4] = {0, 0, 0, 0};
  };

  // A key curve; so far the value its evaluation leaves for the targets.
  class CURVE {
   public:
    std::string name;
    float value[4] = {0, 0, 0, 0};  // the current value
    int32_t components = 1;         // 1: drives one component; else all four
  };

  // Everything a channel can drive.
  class ANIMABLE {
   public:
    // Reads the channel's property and value; a null channel does nothing.
    virtual void Animate(const CHANNEL* channel) = 0;
    virtual ~ANIMABLE() = default;
  };
};

}  // namespace QUORL
