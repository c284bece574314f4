// Keyframe animation of the retained layer.
//
// Times are signed 64-bit FBX ticks, 46186158000 per second. A curve is one
// animated scalar: keys (time, value) with per-key interpolation attributes
// in the form FBX stores them. A reader fills the key times and values and
// the attribute flags, data and reference counts, calls Init once, and the
// owning layer calls Evaluate every frame.
//
// Sections: GRPANIMATION::CURVE.
#pragma once

#include <cstdint>
#include <vector>

#include "OBSERVER.h"

class GRPBEZIERCURVE;

namespace GRPANIMATION {

inline constexpr int64_t TICKS_PER_SECOND = 46186158000LL;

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

}  // namespace GRPANIMATION
