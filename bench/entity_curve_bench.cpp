// QUORL::ANIMATION::CURVE::Evaluate over 10,000 curves of 100 keys each,
// linear and quaternion, played forward one 16 ms frame per iteration (every
// curve evaluated once per frame), beside a peer built from GLM: the same
// keys in plain arrays, std::upper_bound to find the segment, glm::mix and
// glm::slerp to interpolate, with the same first-key and last-key rules.
// Before timing, both are compared over a sweep of times covering every
// segment and both ends; a difference above 1e-5 ends the run with status 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "ANIMATION.h"
#include "LOG.h"

using QUORL::ANIMATION;

namespace {

// Builds two sets of random key tracks, copies each into engine curves, and times the engine's
// evaluation against a GLM lookup of the same keys. Everything hangs on one DATA object, built on
// first use and shared by the comparison and the benchmarks. Evaluating an engine curve changes
// that shared object, since the result and the cursor are stored in the curve, so each engine run
// resets the cursors before it starts. The comparison runs once per process, ahead of the first
// timing loop.
constexpr int kCurves = 10000;
constexpr int kKeys = 100;
constexpr int64_t kMs = ANIMATION::TicksPerMillisecond;
constexpr int64_t kFrame = 16 * kMs;

struct KEYS {
  std::vector<int64_t> times;
  std::vector<glm::dvec4> values;
};

// Key times 20-40 ms apart; values in [-10, 10] or unit quaternions.
std::vector<KEYS> MakeKeys(bool quaternion, unsigned seed) {
  // A fixed seed gives the same keys on every run with one standard library, so timings can be
  // compared.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> gap(20 * kMs, 40 * kMs);
  std::uniform_real_distribution<double> value(-10, 10);
  // Four independent normal values scaled to length 1 spread evenly over all rotations; uniform
  // values would crowd towards the corners of a cube.
  std::normal_distribution<double> axis(0, 1);
  std::vector<KEYS> curves(kCurves);
  for (KEYS& keys : curves) {
    int64_t t = 0;
    for (int i = 0; i < kKeys; i++) {
      // The time is stored before the gap is added, so the first key sits at 0. Gaps of at least
      // 20 ms keep the times strictly rising, and the peers rely on that when they divide by the
      // length of a segment.
      keys.times.push_back(t);
      t += gap(random);
      if (quaternion) {
        glm::dvec4 q(axis(random), axis(random), axis(random), axis(random));
        keys.values.push_back(q / glm::length(q));
      } else {
        keys.values.push_back(glm::dvec4(value(random), 0, 0, 0));
      }
    }
  }
  return curves;
}

// Copies each key track into an engine curve, giving every key the same interpolation kind. The
// range is updated once all keys are in, and the component count follows the kind: 1 for linear, 4
// for a quaternion, the same counts that Check compares.
std::vector<ANIMATION::CURVE> MakeEngine(const std::vector<KEYS>& source, int32_t kind) {
  std::vector<ANIMATION::CURVE> curves(source.size());
  for (size_t c = 0; c < source.size(); c++) {
    for (int i = 0; i < kKeys; i++) {
      const glm::dvec4& v = source[c].values[size_t(i)];
      curves[c].AddKey(source[c].times[size_t(i)], v.x, v.y, v.z, v.w, kind);
    }
    curves[c].UpdateRange();
    curves[c].components = kind == ANIMATION::INTERPOLATION_LINEAR ? 1 : 4;
  }
  return curves;
}

// The peer: the segment by binary search, the value by GLM.
glm::dvec4 PeerLinear(const KEYS& keys, int64_t t) {
  // The end test has to come before the search: at or after the last key upper_bound returns the
  // end, and keys.times[i + 1] would lie past the array.
  if (t >= keys.times.back()) return keys.values.back();
  if (t <= keys.times.front()) return keys.values.front();
  // upper_bound finds the first key later than t, so the one before it opens the segment. With
  // keys at 0, 30 and 55 ms, t = 30 finds index 2, giving i = 1 and u = 0; t = 40 gives u = 10 /
  // 25 = 0.4.
  const size_t i = size_t(std::upper_bound(keys.times.begin(), keys.times.end(), t) - keys.times.begin()) - 1;
  const double u = double(t - keys.times[i]) / double(keys.times[i + 1] - keys.times[i]);
  return glm::dvec4(glm::mix(keys.values[i].x, keys.values[i + 1].x, u), 0, 0, 0);
}

glm::dvec4 PeerQuaternion(const KEYS& keys, int64_t t) {
  if (t >= keys.times.back()) return keys.values.back();
  if (t <= keys.times.front()) return keys.values.front();
  const size_t i = size_t(std::upper_bound(keys.times.begin(), keys.times.end(), t) - keys.times.begin()) - 1;
  const double u = double(t - keys.times[i]) / double(keys.times[i + 1] - keys.times[i]);
  const glm::dvec4& a = keys.values[i];
  const glm::dvec4& b = keys.values[i + 1];
  // The keys hold x, y, z, w but the glm::dquat constructor takes w first. glm::slerp negates one
  // end when the dot product is negative and so takes the shorter arc, a case random quaternions
  // often hit.
  const glm::dquat q = glm::slerp(glm::dquat(a.w, a.x, a.y, a.z), glm::dquat(b.w, b.x, b.y, b.z), u);
  return glm::dvec4(q.x, q.y, q.z, q.w);
}

// Members are initialised in the order they are declared, so each key set must stay above the
// engine curves built from it.
struct DATA {
  std::vector<KEYS> linearKeys = MakeKeys(false, 11);
  std::vector<KEYS> quaternionKeys = MakeKeys(true, 12);
  std::vector<ANIMATION::CURVE> linear = MakeEngine(linearKeys, ANIMATION::INTERPOLATION_LINEAR);
  std::vector<ANIMATION::CURVE> quaternion = MakeEngine(quaternionKeys, ANIMATION::INTERPOLATION_QUATERNION);
  int64_t length = 0;  // the longest curve

  DATA() {
    // The last key's time is the sum of 99 gaps, so a curve lasts between 1980 and 3960 ms.
    for (const KEYS& keys : linearKeys) length = std::max(length, keys.times.back());
    for (const KEYS& keys : quaternionKeys) length = std::max(length, keys.times.back());
  }
};

DATA& Data() {
  static DATA data;
  return data;
}

// Forward playback through every segment, past both ends and back round.
bool Check(std::vector<ANIMATION::CURVE>& engine, const std::vector<KEYS>& keys, int components,
           glm::dvec4 (*peer)(const KEYS&, int64_t), const char* what) {
  // The sweep starts 16 ms before the first key and runs up to 32 ms past the longest curve. A
  // step of 7 ms is shorter than the smallest gap of 20 ms, so every segment is sampled at least
  // twice.
  for (int64_t t = -kFrame; t <= Data().length + 2 * kFrame; t += 7 * kMs) {
    // Every 97th curve is enough: indices 0, 97 and so on to 9991, 104 curves in all.
    for (size_t c = 0; c < engine.size(); c += 97) {
      engine[c].Evaluate(t);
      const glm::dvec4 expected = peer(keys[c], t);
      for (int i = 0; i < components; i++) {
        if (std::fabs(engine[c].value[i] - expected[i]) > 1e-5) {
          std::fprintf(stderr, "%s curve %zu at %lld: component %d is %.9f, GLM gives %.9f\n", what, c,
                       static_cast<long long>(t), i, double(engine[c].value[i]), expected[i]);
          return false;
        }
      }
    }
  }
  return true;
}

void CheckOnce() {
  // The static's initialiser runs on the first call only, so every benchmark can call this and
  // later calls cost next to nothing.
  static const bool checked = [] {
    QUORL::LOG::GetInstance()->SetEnabled(false);
    DATA& data = Data();
    const bool same = Check(data.linear, data.linearKeys, 1, PeerLinear, "linear") &&
                      Check(data.quaternion, data.quaternionKeys, 4, PeerQuaternion, "quaternion");
    if (!same) std::exit(1);
    return true;
  }();
  (void)checked;
}

void BM_EngineCurve(benchmark::State& state, bool quaternion) {
  CheckOnce();
  DATA& data = Data();
  std::vector<ANIMATION::CURVE>& curves = quaternion ? data.quaternion : data.linear;
  // The comparison and earlier runs leave the cursors where their last evaluation put them, while
  // time starts again at 0 here.
  for (ANIMATION::CURVE& curve : curves) curve.cursor = 0;
  int64_t t = 0;
  for (auto _ : state) {
    float sum = 0;
    for (ANIMATION::CURVE& curve : curves) {
      curve.Evaluate(t);
      sum += curve.value[0];
    }
    benchmark::DoNotOptimize(sum);
    t += kFrame;
    // Time wraps only after the longest curve has ended, so shorter curves spend the last frames
    // of each round held at their last key.
    if (t > data.length) t = 0;
  }
  state.SetItemsProcessed(state.iterations() * kCurves);
}

void BM_GlmCurve(benchmark::State& state, bool quaternion) {
  CheckOnce();
  DATA& data = Data();
  const std::vector<KEYS>& keys = quaternion ? data.quaternionKeys : data.linearKeys;
  glm::dvec4 (*peer)(const KEYS&, int64_t) = quaternion ? PeerQuaternion : PeerLinear;
  // Four floats per curve for both kinds, allocated before the loop so that the allocation is not
  // timed.
  std::vector<float> values(keys.size() * 4);
  int64_t t = 0;
  for (auto _ : state) {
    float sum = 0;
    for (size_t c = 0; c < keys.size(); c++) {
      const glm::dvec4 v = peer(keys[c], t);
      for (int i = 0; i < 4; i++) values[c * 4 + size_t(i)] = float(v[i]);  // stored as the engine stores
      sum += values[c * 4];
    }
    benchmark::DoNotOptimize(sum);
    t += kFrame;
    if (t > data.length) t = 0;
  }
  state.SetItemsProcessed(state.iterations() * kCurves);
}

BENCHMARK_CAPTURE(BM_EngineCurve, linear, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GlmCurve, linear, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EngineCurve, quaternion, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GlmCurve, quaternion, true)->Unit(benchmark::kMicrosecond);

}  // namespace
