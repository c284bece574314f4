// QUORL::ANIMATION: key curves and their Bezier segments.
#include <algorithm>
#include <cmath>

#include "ANIMATION.h"

namespace QUORL {

namespace {

ANIMATION::POINT2 Lerp(const ANIMATION::POINT2& p, const ANIMATION::POINT2& q, float u) {
  return {(1.0f - u) * p.x + u * q.x, (1.0f - u) * p.y + u * q.y};
}

float Factorial(float n) {
  float product = 1.0f;
  for (float i = 2.0f; i <= n; i += 1.0f) product *= i;
  return product;
}

// The scale that brings four doubles to unit length; 1 for a zero
// quaternion, which stays as it is.
double InverseLength(const double q[4]) {
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  return length > 0.0 ? 1.0 / length : 1.0;
}

}  // namespace

// ============================================================ SEGMENT

ANIMATION::POINT2 ANIMATION::SEGMENT::Evaluate(float u) {
  scratch = Lerp(p1, p2, u);
  const POINT2 a = Lerp(p0, p1, u);
  const POINT2 b = Lerp(p2, p3, u);
  const POINT2 c = Lerp(scratch, b, u);
  const POINT2 e = Lerp(a, scratch, u);
  return Lerp(e, c, u);
}

float ANIMATION::SEGMENT::Binomial(float n, float k) {
  const float divisor = Factorial(k) * Factorial(n - k);
  if (divisor == 0.0f) return 0.0f;
  return Factorial(n) / divisor;
}

// ============================================================ CURVE

void ANIMATION::CURVE::AddKey(int64_t time, double v0, double v1, double v2, double v3, int32_t interpolation) {
  CURVEKEY key;
  key.time = time;
  key.values[0] = v0;
  key.values[1] = v1;
  key.values[2] = v2;
  key.values[3] = v3;
  key.interpolation = interpolation;
  keys.push_back(key);
}

void ANIMATION::CURVE::UpdateRange() {
  keyCount = static_cast<int32_t>(keys.size());
  span.index = -1;
  if (keys.empty()) {
    firstTime = lastTime = 0;
    firstValue = lastValue = 0.0;
    return;
  }
  firstTime = keys.front().time;
  lastTime = keys.back().time;
  firstValue = keys.front().values[0];
  lastValue = keys.back().values[0];
  ascending = true;
  for (size_t i = 1; i < keys.size() && ascending; i++) ascending = keys[i - 1].time < keys[i].time;
}

void ANIMATION::CURVE::CopyFrom(const CURVE& source) {
  if (&source == this) return;
  keys = source.keys;
  name = source.name;
  std::copy(source.value, source.value + 4, value);
  segments = source.segments;
  segmentStart = source.segmentStart;
  segmentEnd = source.segmentEnd;
  cursor = source.cursor;
  components = source.components;
  UpdateRange();
}

void ANIMATION::CURVE::Prepare(int32_t i) {
  span.index = i;
  const CURVEKEY& from = keys[static_cast<size_t>(i)];
  if (from.interpolation != INTERPOLATION_QUATERNION) return;
  const CURVEKEY& to = keys[static_cast<size_t>(i) + 1];
  span.scale0 = InverseLength(from.values);
  span.scale1 = InverseLength(to.values);
  double cosine = 0.0;
  for (int c = 0; c < 4; c++) cosine += from.values[c] * span.scale0 * to.values[c] * span.scale1;
  if (cosine < 0.0) {
    span.scale1 = -span.scale1;
    cosine = -cosine;
  }
  span.nearlyEqual = cosine > 0.9995;
  span.cosine = cosine;
  span.angle = span.nearlyEqual ? 0.0 : std::acos(cosine);
  // sin(acos(c)), at least 0.0316 here.
  span.inverseSine = span.nearlyEqual ? 0.0 : 1.0 / std::sqrt(1.0 - cosine * cosine);
}

// Segment i, whose key times are segmentStart and segmentEnd.
void ANIMATION::CURVE::Interpolate(int32_t i, int64_t t) {
  if (span.index != i) Prepare(i);
  const CURVEKEY& from = keys[static_cast<size_t>(i)];
  const CURVEKEY& to = keys[static_cast<size_t>(i) + 1];
  const double t0 = static_cast<double>(segmentStart);
  const double t1 = static_cast<double>(segmentEnd);
  const double elapsed = static_cast<double>(t) - t0;

  switch (from.interpolation) {
    case INTERPOLATION_CONSTANT:
      for (int c = 0; c < 4; c++) value[c] = static_cast<float>(from.values[c]);
      break;
    case INTERPOLATION_LINEAR: {
      const double a = from.values[0], b = to.values[0];
      value[0] = static_cast<float>(a + elapsed * (b - a) / (t1 - t0));
      break;
    }
    case INTERPOLATION_BEZIER:
      if (t1 == t0 || static_cast<size_t>(i) >= segments.size()) break;
      value[0] = segments[static_cast<size_t>(i)].Evaluate(static_cast<float>(elapsed / (t1 - t0))).y;
      break;
    case INTERPOLATION_QUATERNION: {
      const double u = elapsed / (t1 - t0);
      double q0[4], q1[4], result[4];
      for (int c = 0; c < 4; c++) {
        q0[c] = from.values[c] * span.scale0;
        q1[c] = to.values[c] * span.scale1;
      }
      if (span.nearlyEqual) {
        for (int c = 0; c < 4; c++) result[c] = q0[c] + (q1[c] - q0[c]) * u;
      } else {
        // sin((1 - u) a) = sin a cos ua - cos a sin ua: one angle per frame.
        const double sine = std::sin(u * span.angle), cosine = std::cos(u * span.angle);
        const double w0 = cosine - span.cosine * sine * span.inverseSine;
        const double w1 = sine * span.inverseSine;
        for (int c = 0; c < 4; c++) result[c] = w0 * q0[c] + w1 * q1[c];
      }
      const double scale = InverseLength(result);
      for (int c = 0; c < 4; c++) value[c] = static_cast<float>(result[c] * scale);
      break;
    }
    case INTERPOLATION_VECTOR: {
      const double u = elapsed / (t1 - t0);
      for (int c = 0; c < 3; c++) value[c] = static_cast<float>((1.0 - u) * from.values[c] + u * to.values[c]);
      value[3] = 0.0f;
      break;
    }
    default: break;
  }
}

// One step of both key searches: true when t lies in [key i, key i+1). A
// constant key followed by a key at exactly t takes that key's values and
// lets the search go on.
bool ANIMATION::CURVE::FindSegment(int32_t i, int64_t t) {
  const CURVEKEY& from = keys[static_cast<size_t>(i)];
  const CURVEKEY& to = keys[static_cast<size_t>(i) + 1];
  if (from.time <= t && t < to.time) {
    segmentStart = from.time;
    segmentEnd = to.time;
    Interpolate(i, t);
    cursor = i;
    return true;
  }
  if (from.interpolation == INTERPOLATION_CONSTANT && t == to.time)
    for (int c = 0; c < 4; c++) value[c] = static_cast<float>(to.values[c]);
  return false;
}

void ANIMATION::CURVE::Evaluate(int64_t t) {
  const int32_t n = static_cast<int32_t>(keys.size());
  if (n == 0) return;
  if (keyCount != n) UpdateRange();

  // Still inside the segment at the cursor (and clear of both end rules):
  // the search would stop there at once.
  if (span.index == cursor && cursor >= 0 && cursor <= n - 2 && t > firstTime && t < lastTime && segmentStart <= t &&
      t < segmentEnd) {
    Interpolate(cursor, t);
    return;
  }

  if (t >= lastTime) {
    for (int c = 0; c < 4; c++) value[c] = static_cast<float>(keys.back().values[c]);
    // With strictly ascending keys no segment holds the last time, and the
    // constant rule could only take the last key's values again: the whole
    // search would end with the cursor at 0, every frame a clip holds past
    // this curve's end.
    if (ascending) {
      cursor = 0;
      return;
    }
    t = lastTime;
  } else if (t <= firstTime) {
    for (int c = 0; c < 4; c++) value[c] = static_cast<float>(keys.front().values[c]);
    t = firstTime;
  }

  // From the cursor on: forward playback finds its segment at once.
  for (int32_t i = std::max(cursor, 0); i <= n - 2; i++)
    if (FindSegment(i, t)) return;
  // Then the keys before the cursor (after a wrap or a jump back).
  const int32_t before = std::min(cursor, n - 1);
  for (int32_t j = 0; j < before; j++)
    if (FindSegment(j, t)) return;
  cursor = 0;
}

}  // namespace QUORL
