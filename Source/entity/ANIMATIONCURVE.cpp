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

// Four doubles to unit length; a zero quaternion stays as it is.
void Normalize(double q[4]) {
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (length <= 0.0) return;
  for (int i = 0; i < 4; i++) q[i] /= length;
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
  if (keys.empty()) {
    firstTime = lastTime = 0;
    firstValue = lastValue = 0.0;
    return;
  }
  firstTime = keys.front().time;
  lastTime = keys.back().time;
  firstValue = keys.front().values[0];
  lastValue = keys.back().values[0];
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

void ANIMATION::CURVE::Interpolate(int32_t i, int64_t t) {
  const CURVEKEY& from = keys[static_cast<size_t>(i)];
  const CURVEKEY& to = keys[static_cast<size_t>(i) + 1];
  const double t0 = static_cast<double>(from.time);
  const double t1 = static_cast<double>(to.time);
  const double u = (static_cast<double>(t) - t0) / (t1 - t0);

  switch (from.interpolation) {
    case INTERPOLATION_CONSTANT:
      for (int c = 0; c < 4; c++) value[c] = static_cast<float>(from.values[c]);
      break;
    case INTERPOLATION_LINEAR: {
      const double a = from.values[0], b = to.values[0];
      value[0] = static_cast<float>(a + (static_cast<double>(t) - t0) * (b - a) / (t1 - t0));
      break;
    }
    case INTERPOLATION_BEZIER:
      if (t1 == t0 || static_cast<size_t>(i) >= segments.size()) break;
      value[0] = segments[static_cast<size_t>(i)].Evaluate(static_cast<float>(u)).y;
      break;
    case INTERPOLATION_QUATERNION: {
      double q0[4], q1[4];
      std::copy(from.values, from.values + 4, q0);
      std::copy(to.values, to.values + 4, q1);
      Normalize(q0);
      Normalize(q1);
      double cosine = q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3];
      if (cosine < 0.0) {
        for (double& c : q1) c = -c;
        cosine = -cosine;
      }
      double result[4];
      if (cosine > 0.9995) {
        for (int c = 0; c < 4; c++) result[c] = q0[c] + (q1[c] - q0[c]) * u;
      } else {
        const double angle = std::acos(cosine);
        const double sine = std::sin(angle);
        const double w0 = std::sin((1.0 - u) * angle) / sine;
        const double w1 = std::sin(u * angle) / sine;
        for (int c = 0; c < 4; c++) result[c] = w0 * q0[c] + w1 * q1[c];
      }
      Normalize(result);
      for (int c = 0; c < 4; c++) value[c] = static_cast<float>(result[c]);
      break;
    }
    case INTERPOLATION_VECTOR:
      for (int c = 0; c < 3; c++) value[c] = static_cast<float>((1.0 - u) * from.values[c] + u * to.values[c]);
      value[3] = 0.0f;
      break;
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

  if (t >= lastTime) {
    for (int c = 0; c < 4; c++) value[c] = static_cast<float>(keys.back().values[c]);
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
