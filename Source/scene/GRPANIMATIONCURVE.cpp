// Keyframe curves: attribute lookup, Init (segment kinds and cubic Bezier
// segments) and Evaluate (clamped ends, remembered segment, wrap-around
// search).
#include <algorithm>
#include <cstring>

#include "CODES.h"
#include "GRPANIMATION.h"
#include "GRPBEZIERSPLINE.h"
#include "GRPSTRING.h"
#include "LOG.h"

namespace GRPANIMATION {

namespace {

// Tick to frame at 30 frames per second.
constexpr double TICKS_TO_FRAMES = 30.0 / 46186158000.0;
constexpr float AUTOMATIC_WEIGHT = 0.33f;

float FloatFromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The kind a segment evaluates as: cubic before linear before constant.
int32_t EffectiveKind(int32_t kind) {
  if (kind & CURVE::CUBIC) return CURVE::CUBIC;
  if (kind & CURVE::LINEAR) return CURVE::LINEAR;
  if (kind & CURVE::CONSTANT) return CURVE::CONSTANT;
  return 0;
}

}  // namespace

// ================================================================ lifetime

CURVE::CURVE() { type = GRPKIND::ANIMATION_CURVE; }

CURVE::~CURVE() { DeleteBeziers(); }

void CURVE::DeleteBeziers() {
  for (GRPBEZIERCURVE* bezier : bezierSegments) delete bezier;
  bezierSegments.clear();
}

// ================================================================ attributes

void CURVE::LookUpAttribute(int64_t key, int64_t& flag, size_t& dataIndex) const {
  flag = 0;
  dataIndex = 0;
  if (attributeRefCounts.empty() || attributeRefCounts[0] == 0) return;
  size_t b = 0;
  while (key >= attributeRefCounts[b]) {
    // Counts from the file that stop short of the key: the last attribute
    // goes on covering the remaining keys.
    if (b + 1 == attributeRefCounts.size()) break;
    key -= attributeRefCounts[b];
    ++b;
  }
  if (b < attributeFlags.size())
    flag = attributeFlags[b];
  else if (!attributeFlags.empty())
    flag = attributeFlags.back();
  dataIndex = 4 * b;
}

uint32_t CURVE::DataWord(size_t index) const {
  return index < attributeData.size() ? static_cast<uint32_t>(attributeData[index] & 0xFFFFFFFFu) : 0u;
}

// ================================================================ Init

void CURVE::Init() {
  DeleteBeziers();
  segmentKinds.clear();
  segmentBeziers.clear();
  currentSegment = 0;
  sharedKind = -1;

  firstKeyTime = lastKeyTime = 0;
  if (!keyTimes.empty()) {
    firstKeyTime = keyTimes.front();
    lastKeyTime = keyTimes.back();
  }
  if (!keyValues.empty()) {
    firstValue = static_cast<float>(keyValues.front());
    lastValue = static_cast<float>(keyValues.back());
  }
  flagCount = static_cast<int32_t>(attributeFlags.size());
  keyCount = static_cast<int32_t>(keyValues.size());
  bezierCount = 0;

  BuildSegments();
  // Keys with both a time and a value, and a kind: the arrays are not read
  // past them, whatever their sizes.
  const size_t keys = std::min({keyTimes.size(), keyValues.size(), segmentKinds.size() + 1});
  searchableSegments = keys < 2 ? 0 : static_cast<int32_t>(keys - 1);
}

void CURVE::BuildSegments() {
  if (keyTimes.size() == 1) {
    if (!attributeFlags.empty()) attributeFlags[0] = CONSTANT;
    segmentKinds.push_back(CONSTANT);
    sharedKind = CONSTANT;
    return;
  }

  const int64_t segments = static_cast<int64_t>(keyTimes.size()) - 1;
  for (int64_t i = 0; i < segments; ++i) {
    const int64_t t0 = keyTimes[i];
    const int64_t t1 = keyTimes[i + 1];
    const double y0 = static_cast<size_t>(i) < keyValues.size() ? keyValues[i] : 0.0;
    const double y1 = static_cast<size_t>(i + 1) < keyValues.size() ? keyValues[i + 1] : 0.0;
    // Modular like the 64-bit difference of sane data; times from a broken
    // file must not make it undefined.
    const int64_t dt = static_cast<int64_t>(static_cast<uint64_t>(t1) - static_cast<uint64_t>(t0));

    int64_t flag = 0;
    size_t data = 0;
    LookUpAttribute(i, flag, data);
    segmentKinds.push_back(static_cast<int32_t>(flag & KIND_MASK));
    if (flag & (CONSTANT | LINEAR)) continue;

    // The right side of key i.
    float rightSlope = 0.0f, rightWeight = AUTOMATIC_WEIGHT;
    uint32_t weights = 0;
    const bool automatic = (flag & TANGENT_AUTO) != 0;
    if (!automatic && (flag & TANGENT_USER)) {
      rightSlope = FloatFromBits(DataWord(data));
      if (flag & WEIGHTED_RIGHT) weights = DataWord(data + 2);
      rightWeight = static_cast<float>(weights & 0xFFFF) / 10000.0f;
    } else if (!automatic && (flag & TANGENT_TCB)) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPANIMATION::CURVE::Init",
                          "GRPANIMATION::CURVE:: Warning! Unsupported TCB Curve detected on node %lld %s on index %lld",
                          static_cast<long long>(id), name.c_str(), static_cast<long long>(i));
      return;
    } else if (!automatic) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPANIMATION::CURVE::Init",
                          "GRPANIMATION::CURVE:: Warning! unknown flag type %lld on curve  %lld:%s on index %lld",
                          static_cast<long long>(flag), static_cast<long long>(id), name.c_str(),
                          static_cast<long long>(i));
      return;
    }

    // The next-left side: FBX keeps it with key i too.
    float leftSlope = 0.0f, leftWeight = AUTOMATIC_WEIGHT;
    if (!(flag & (TANGENT_TIME_INDEPENDENT | TANGENT_AUTO))) {
      // Not reached while a known right side implies a known left side; the
      // two sides are still checked each on its own.
      if (!(flag & TANGENT_USER)) {
        const GRPSTRING curveName(name.c_str());
        QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, "GRPANIMATION::CURVE::Init",
                             u"GRPANIMATION::CURVE:: Warning! unknown flag type %lld on curve  %lld:%s on index %d",
                             static_cast<long long>(flag), static_cast<long long>(id),
                             curveName.Get() != nullptr ? curveName.Get() : u"", static_cast<int>(i));
        return;
      }
      leftSlope = FloatFromBits(DataWord(data + 1));
      leftWeight = static_cast<float>((weights >> 16) & 0xFFFF) / 10000.0f;
    }

    GRPBEZIERCURVE* bezier = new GRPBEZIERCURVE;
    // Made with the first cubic segment: curves without one need no slots.
    if (segmentBeziers.empty()) segmentBeziers.resize(static_cast<size_t>(segments), nullptr);
    segmentBeziers[static_cast<size_t>(i)] = bezier;
    bezierSegments.push_back(bezier);
    const float frames = static_cast<float>(static_cast<double>(dt) * TICKS_TO_FRAMES);
    const float ticks = static_cast<float>(dt);
    bezier->P0.x = static_cast<float>(static_cast<double>(t0) * TICKS_TO_FRAMES);
    bezier->P0.y = static_cast<float>(y0);
    bezier->P3.x = static_cast<float>(static_cast<double>(t1) * TICKS_TO_FRAMES);
    bezier->P3.y = static_cast<float>(y1);
    bezier->P1.x = bezier->P0.x + frames * rightWeight;
    bezier->P1.y = static_cast<float>(static_cast<double>(bezier->P0.y) +
                                      static_cast<double>(ticks * rightWeight * rightSlope) / 46186158000.0);
    bezier->P2.x = bezier->P3.x - frames * leftWeight;
    bezier->P2.y = static_cast<float>(static_cast<double>(bezier->P3.y) -
                                      static_cast<double>(ticks * leftWeight * leftSlope) / 46186158000.0);
  }
  bezierCount = static_cast<int32_t>(bezierSegments.size());
  FindSharedKind();
}

void CURVE::FindSharedKind() {
  sharedKind = -1;
  if (segmentKinds.empty()) return;
  const int32_t first = EffectiveKind(segmentKinds[0]);
  for (int32_t kind : segmentKinds)
    if (EffectiveKind(kind) != first) return;
  sharedKind = first;
}

// ================================================================ Evaluate

bool CURVE::TakeSegment(int32_t i, int64_t t) {
  if (keyTimes[i] <= t && t < keyTimes[i + 1]) {
    ComputeSegment(i, t);
    currentSegment = i;
    return true;
  }
  // A hold that ends exactly at t gives the next key's value.
  if (keyTimes[i + 1] == t && KindOf(i) == CONSTANT) {
    value = static_cast<float>(keyValues[i + 1]);
    return true;
  }
  return false;
}

int32_t CURVE::KindOf(int32_t i) const {
  if (sharedKind >= 0) return sharedKind;
  return static_cast<size_t>(i) < segmentKinds.size() ? EffectiveKind(segmentKinds[i]) : 0;
}

void CURVE::ComputeSegment(int32_t i, int64_t t) {
  segmentStart = static_cast<double>(keyTimes[i]);
  segmentEnd = static_cast<double>(keyTimes[i + 1]);
  switch (KindOf(i)) {
    case CUBIC: {
      const double d = segmentEnd - segmentStart;
      if (d == 0.0) return;
      GRPBEZIERCURVE* bezier = static_cast<size_t>(i) < segmentBeziers.size() ? segmentBeziers[i] : nullptr;
      if (bezier == nullptr) return;
      const float u = static_cast<float>((static_cast<double>(t) - segmentStart) / d);
      // The segment's own curve, called directly: the same point GetPoint gives.
      value = bezier->Evaluate(nullptr, u).y;
      return;
    }
    case LINEAR: {
      const double y0 = keyValues[i];
      const double y1 = keyValues[i + 1];
      value =
          static_cast<float>(y0 + (static_cast<double>(t) - segmentStart) * (y1 - y0) / (segmentEnd - segmentStart));
      return;
    }
    case CONSTANT: value = static_cast<float>(keyValues[i]); return;
    default: return;
  }
}

bool CURVE::Evaluate(int64_t t) {
  if (!active) return false;
  if (t >= lastKeyTime || t <= firstKeyTime) {
    value = t >= lastKeyTime ? lastValue : firstValue;
    if (keyCount == 1) active = 0;
    return true;
  }
  const int32_t segments = searchableSegments;
  const int32_t start = currentSegment >= 0 && currentSegment < segments ? currentSegment : segments;
  // Steady playback stays in the current segment most frames.
  if (start < segments && keyTimes[start] <= t && t < keyTimes[start + 1]) {
    ComputeSegment(start, t);
    return true;
  }
  for (int32_t i = start; i < segments; ++i)
    if (TakeSegment(i, t)) return true;
  for (int32_t i = 0; i < start; ++i)
    if (TakeSegment(i, t)) return true;
  currentSegment = 0;
  return true;
}

}  // namespace GRPANIMATION
