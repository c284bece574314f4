// Keyframe curves in forward playback: 10,000 linear curves of 100 keys
// evaluated frame after frame beside GSL's linear interpolation (with an
// accelerator per curve) on the same keys; cubic curves timed alone.
// The values are checked equal within float precision before any timing.
#include <benchmark/benchmark.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "GRPANIMATION.h"

namespace {

using GRPANIMATION::CURVE;

constexpr int CURVES = 10000;
constexpr int KEYS = 100;
constexpr int64_t SECOND = GRPANIMATION::TICKS_PER_SECOND;
// Keys about a tenth of a second apart: a 9.9-second clip.
constexpr int64_t KEY_SPACING = SECOND / 10;
constexpr int64_t DURATION = KEY_SPACING * (KEYS - 1);
// One frame at 60 frames per second.
constexpr int64_t FRAME = SECOND / 60;

struct KEYSET {
  std::vector<double> times;
  std::vector<double> values;
};

std::vector<KEYSET> MakeKeys() {
  std::mt19937_64 random(42);
  std::uniform_int_distribution<int64_t> jitter(-KEY_SPACING / 3, KEY_SPACING / 3);
  std::uniform_real_distribution<double> value(-100.0, 100.0);
  std::vector<KEYSET> sets(CURVES);
  for (KEYSET& set : sets) {
    set.times.reserve(KEYS);
    set.values.reserve(KEYS);
    for (int k = 0; k < KEYS; ++k) {
      // First and last keys fixed, so every curve spans the whole clip.
      const int64_t offset = (k == 0 || k == KEYS - 1) ? 0 : jitter(random);
      set.times.push_back(static_cast<double>(k * KEY_SPACING + offset));
      set.values.push_back(value(random));
    }
  }
  return sets;
}

const std::vector<KEYSET>& Keys() {
  static const std::vector<KEYSET> keys = MakeKeys();
  return keys;
}

// Both sides keep their per-curve records in one array: the curves here, the
// interpolation records with their array pointers on GSL's side.
std::unique_ptr<CURVE[]> MakeCurves(int64_t flag) {
  std::unique_ptr<CURVE[]> curves(new CURVE[CURVES]);
  for (int c = 0; c < CURVES; ++c) {
    const KEYSET& set = Keys()[c];
    CURVE& curve = curves[c];
    // As a reader fills them: sized once from the file's arrays.
    curve.keyTimes.assign(set.times.begin(), set.times.end());
    curve.keyValues = set.values;
    curve.attributeFlags = {flag};
    curve.attributeRefCounts = {KEYS};
    curve.attributeData = {0, 0, 0, 0};
    curve.Init();
  }
  return curves;
}

struct GSLCURVE {
  gsl_interp* interp = nullptr;
  gsl_interp_accel* accel = nullptr;
  const double* times = nullptr;
  const double* values = nullptr;
};

std::vector<GSLCURVE> MakeGSLCurves() {
  gsl_set_error_handler_off();
  std::vector<GSLCURVE> curves;
  curves.reserve(CURVES);
  for (const KEYSET& set : Keys()) {
    GSLCURVE curve;
    curve.interp = gsl_interp_alloc(gsl_interp_linear, KEYS);
    curve.accel = gsl_interp_accel_alloc();
    curve.times = set.times.data();
    curve.values = set.values.data();
    gsl_interp_init(curve.interp, curve.times, curve.values, KEYS);
    curves.push_back(curve);
  }
  return curves;
}

void FreeGSLCurves(std::vector<GSLCURVE>& curves) {
  for (GSLCURVE& curve : curves) {
    gsl_interp_accel_free(curve.accel);
    gsl_interp_free(curve.interp);
  }
}

// The playback clock: forward by one frame, back to the start after the clip.
int64_t NextTime(int64_t time) { return time + FRAME >= DURATION ? 0 : time + FRAME; }

// Every value of a whole playback of the clip must agree within float precision.
void CheckEqual(std::unique_ptr<CURVE[]>& curves, std::vector<GSLCURVE>& reference) {
  for (int64_t time = 0;; time = NextTime(time)) {
    for (int c = 0; c < CURVES; ++c) {
      curves[c].Evaluate(time);
      const double expected = gsl_interp_eval(reference[c].interp, reference[c].times, reference[c].values,
                                              static_cast<double>(time), reference[c].accel);
      const double tolerance = 1e-6 * std::fmax(1.0, std::fabs(expected));
      if (!(std::fabs(curves[c].value - expected) <= tolerance)) {
        std::fprintf(stderr, "curve %d at %lld: %.9g, GSL %.9g\n", c, static_cast<long long>(time),
                     static_cast<double>(curves[c].value), expected);
        std::abort();
      }
    }
    if (NextTime(time) == 0) break;
  }
}

// Both sides' linear curves, built once and checked equal, so that every run
// of either benchmark sees the same memory.
struct LINEARPLAYBACK {
  std::unique_ptr<CURVE[]> curves = MakeCurves(CURVE::LINEAR);
  std::vector<GSLCURVE> reference = MakeGSLCurves();
  LINEARPLAYBACK() { CheckEqual(curves, reference); }
  ~LINEARPLAYBACK() { FreeGSLCurves(reference); }
};

LINEARPLAYBACK& Linear() {
  static LINEARPLAYBACK playback;
  return playback;
}

void BM_CurveLinear(benchmark::State& state) {
  std::unique_ptr<CURVE[]>& curves = Linear().curves;
  int64_t time = 0;
  for (auto _ : state) {
    for (int c = 0; c < CURVES; ++c) curves[c].Evaluate(time);
    benchmark::DoNotOptimize(curves[CURVES - 1].value);
    time = NextTime(time);
  }
  state.SetItemsProcessed(state.iterations() * CURVES);
}
BENCHMARK(BM_CurveLinear)->Unit(benchmark::kMicrosecond);

void BM_GSLInterpLinear(benchmark::State& state) {
  std::vector<GSLCURVE>& reference = Linear().reference;
  int64_t time = 0;
  double sink = 0.0;
  for (auto _ : state) {
    const double x = static_cast<double>(time);
    for (GSLCURVE& curve : reference) sink += gsl_interp_eval(curve.interp, curve.times, curve.values, x, curve.accel);
    benchmark::DoNotOptimize(sink);
    time = NextTime(time);
  }
  state.SetItemsProcessed(state.iterations() * CURVES);
}
BENCHMARK(BM_GSLInterpLinear)->Unit(benchmark::kMicrosecond);

void BM_CurveCubic(benchmark::State& state) {
  auto curves = MakeCurves(CURVE::CUBIC | CURVE::TANGENT_AUTO);
  int64_t time = 0;
  for (auto _ : state) {
    for (int c = 0; c < CURVES; ++c) curves[c].Evaluate(time);
    benchmark::DoNotOptimize(curves[CURVES - 1].value);
    time = NextTime(time);
  }
  state.SetItemsProcessed(state.iterations() * CURVES);
}
BENCHMARK(BM_CurveCubic)->Unit(benchmark::kMicrosecond);

}  // namespace
