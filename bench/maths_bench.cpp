// Matrix product, inverse and LookAtUp beside GLM's scalar code and GLM's
// SIMD build (GLM_FORCE_INTRINSICS with aligned types, maths_glm_simd.cpp)
// on the same inputs. Before timing, every result is checked against GLM's
// scalar one (within 1e-5, relative to the size of the value), and the SIMD
// build's against it too; a mismatch ends the run with status 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "GRPMATRIX.h"
#include "maths_glm_simd.h"

namespace {

// Inputs per batch: the three arrays of a batch fit in the first-level cache
// (a GRPMATRIX is 80 bytes with its flag and alignment, a glm::mat4 64), so
// the batches time the arithmetic, not the memory traffic.
constexpr int kCount = 64;

// The same kCount cases held twice: index i of a, b, eye, target and up has the same numbers as
// index i of ga, gb, geye, gtarget and gup. The checks and the timings pair them by index, so the
// arrays must grow together.
struct INPUTS {
  std::vector<GRPMATRIX> a, b;
  std::vector<glm::mat4> ga, gb;
  std::vector<GRPVECTOR> eye, target, up;
  std::vector<glm::vec3> geye, gtarget, gup;
};

// Copies the 16 floats in storage order without transposing. GLM stores columns one after another,
// so elements[12] becomes row 0 of column 3.
glm::mat4 ToGlm(const GRPMATRIX& m) { return glm::make_mat4(m.elements); }

// Rotation × scale × translation with a little perspective: invertible and
// well conditioned, every element in use.
GRPMATRIX RandomTransform(std::mt19937& random) {
  // Scale factors start at 0.5, so no axis collapses to zero and leaves a matrix without an
  // inverse.
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f), scale(0.5f, 2.0f), offset(-10.0f, 10.0f),
      small(-0.1f, 0.1f);
  GRPMATRIX r, s, t;
  r.RotateXYZ(angle(random), angle(random), angle(random));
  s.Scale(scale(random), scale(random), scale(random));
  t.Translate(offset(random), offset(random), offset(random));
  GRPMATRIX m = t * r * s;
  // In column order, elements 3, 7 and 11 are the bottom row of the first three columns, the
  // perspective terms. They are set after the product so that they go in exactly as drawn.
  m.elements[3] = small(random);
  m.elements[7] = small(random);
  m.elements[11] = small(random);
  return m;
}

// Built on the first call and shared from then on. The fixed seed gives every run the same inputs,
// and the order of the draws is part of that: adding or moving one changes all later values.
const INPUTS& Inputs() {
  static const INPUTS inputs = [] {
    INPUTS in;
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f), direction(-1.0f, 1.0f);
    for (int i = 0; i < kCount; i++) {
      in.a.push_back(RandomTransform(random));
      in.b.push_back(RandomTransform(random));
      in.ga.push_back(ToGlm(in.a.back()));
      in.gb.push_back(ToGlm(in.b.back()));
      GRPVECTOR eye(coordinate(random), coordinate(random), coordinate(random));
      GRPVECTOR target(coordinate(random), coordinate(random), coordinate(random));
      // With y fixed at 1 the up vector can't have zero length, whatever x and z are drawn.
      GRPVECTOR up(direction(random), 1.0f, direction(random));
      in.eye.push_back(eye);
      in.target.push_back(target);
      in.up.push_back(up);
      in.geye.emplace_back(eye.x, eye.y, eye.z);
      in.gtarget.emplace_back(target.x, target.y, target.z);
      in.gup.emplace_back(up.x, up.y, up.z);
    }
    return in;
  }();
  return inputs;
}

// Compares element by element and stops at the first mismatch. The tolerance is absolute up to
// magnitude 1 and relative above it: where GLM gives 200 a difference of 0.002 passes, where it
// gives 0.01 the limit stays 0.00001.
bool Same(const char* what, int index, const GRPMATRIX& ours, const glm::mat4& theirs) {
  const float* g = glm::value_ptr(theirs);
  for (int e = 0; e < 16; e++) {
    const float scale = std::fmax(1.0f, std::fabs(g[e]));
    // Written as a negated <= so that a NaN on either side counts as a mismatch; a plain > would
    // be false for NaN and let it pass.
    if (!(std::fabs(ours.elements[e] - g[e]) <= 1e-5f * scale)) {
      std::fprintf(stderr, "%s %d: element %d is %.9g, GLM gives %.9g\n", what, index, e, ours.elements[e], g[e]);
      return false;
    }
  }
  return true;
}

// The SIMD build's inputs, from the same matrices and vectors.
void LoadSimd() {
  const INPUTS& in = Inputs();
  std::vector<float> a, b, eye, target, up;
  for (int i = 0; i < kCount; i++) {
    // Matrices are packed end to end, so matrix i starts at float 16 * i; the vectors below take
    // three floats each, starting at 3 * i.
    a.insert(a.end(), glm::value_ptr(in.ga[i]), glm::value_ptr(in.ga[i]) + 16);
    b.insert(b.end(), glm::value_ptr(in.gb[i]), glm::value_ptr(in.gb[i]) + 16);
    // The address held in v tells which of the three vectors this is, and so which array receives
    // it.
    for (const auto* v : {&in.geye[i], &in.gtarget[i], &in.gup[i]}) {
      std::vector<float>& into = v == &in.geye[i] ? eye : v == &in.gtarget[i] ? target : up;
      into.insert(into.end(), {v->x, v->y, v->z});
    }
  }
  // The arrays are locals, so these pointers are good only until LoadSimd returns.
  maths_glm_simd::Load(a.data(), b.data(), eye.data(), target.data(), up.data(), kCount);
}

// Runs compute once for the whole batch, then fetches each result into a GRPMATRIX so that Same
// can judge it like the engine's own.
bool SimdMatches(const char* what, void (*compute)(), const std::vector<glm::mat4>& scalar) {
  compute();
  bool ok = true;
  for (int i = 0; i < kCount; i++) {
    GRPMATRIX simd;
    maths_glm_simd::Result(i, simd.elements);
    // &= doesn't short-circuit, so every differing case is reported, not just the first.
    ok &= Same(what, i, simd, scalar[static_cast<std::size_t>(i)]);
  }
  return ok;
}

bool ResultsMatchGlm() {
  const INPUTS& in = Inputs();
  bool ok = true;
  // Must come before any SIMD call. The GlmSimd benchmarks load nothing themselves and time the
  // inputs left here.
  LoadSimd();
  std::vector<glm::mat4> products, inverses, views;
  for (int i = 0; i < kCount; i++) {
    products.push_back(in.ga[i] * in.gb[i]);
    inverses.push_back(glm::inverse(in.ga[i]));
    views.push_back(glm::lookAtRH(in.geye[i], in.gtarget[i], in.gup[i]));
  }
  ok &= SimdMatches("SIMD product", maths_glm_simd::Products, products);
  ok &= SimdMatches("SIMD inverse", maths_glm_simd::Inverses, inverses);
  ok &= SimdMatches("SIMD LookAt", maths_glm_simd::LookAts, views);
  for (int i = 0; i < kCount; i++) {
    GRPMATRIX product;
    product.SetProduct(in.a[i], in.b[i]);
    ok &= Same("product", i, product, in.ga[i] * in.gb[i]);

    // Inverse works in place, so it gets a copy and the shared input stays intact.
    GRPMATRIX inverse = in.a[i];
    inverse.Inverse();
    ok &= Same("inverse", i, inverse, glm::inverse(in.ga[i]));

    GRPMATRIX view;
    view.LookAtUp(in.eye[i], in.target[i], in.up[i]);
    ok &= Same("LookAtUp", i, view, glm::lookAtRH(in.geye[i], in.gtarget[i], in.gup[i]));
  }
  return ok;
}

// ---------------------------------------------------------------- product

void BM_Product_Quorl(benchmark::State& state) {
  const INPUTS& in = Inputs();
  // Allocated outside the loop, so the timing holds no heap work.
  std::vector<GRPMATRIX> out(kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; i++) out[i].SetProduct(in.a[i], in.b[i]);
    // Together these two make the compiler treat the results as read, so it can't drop the stores
    // or the arithmetic behind them.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Counts matrices, not batches: 1,000 iterations report 64,000 items.
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Product_Quorl);

void BM_Product_Glm(benchmark::State& state) {
  const INPUTS& in = Inputs();
  std::vector<glm::mat4> out(kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; i++) out[i] = in.ga[i] * in.gb[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Product_Glm);

void BM_Product_GlmSimd(benchmark::State& state) {
  for (auto _ : state) {
    maths_glm_simd::Products();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Product_GlmSimd);

// ---------------------------------------------------------------- inverse

void BM_Inverse_Quorl(benchmark::State& state) {
  const INPUTS& in = Inputs();
  std::vector<GRPMATRIX> out(kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; i++) {
      // The copy is part of the timed work. Without it, each iteration would invert the previous
      // one's result instead of the input.
      out[i] = in.a[i];
      out[i].Inverse();
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Inverse_Quorl);

void BM_Inverse_Glm(benchmark::State& state) {
  const INPUTS& in = Inputs();
  std::vector<glm::mat4> out(kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; i++) out[i] = glm::inverse(in.ga[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Inverse_Glm);

void BM_Inverse_GlmSimd(benchmark::State& state) {
  for (auto _ : state) {
    maths_glm_simd::Inverses();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Inverse_GlmSimd);

// ---------------------------------------------------------------- LookAtUp

void BM_LookAtUp_Quorl(benchmark::State& state) {
  const INPUTS& in = Inputs();
  std::vector<GRPMATRIX> out(kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; i++) out[i].LookAtUp(in.eye[i], in.target[i], in.up[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_LookAtUp_Quorl);

void BM_LookAtUp_Glm(benchmark::State& state) {
  const INPUTS& in = Inputs();
  std::vector<glm::mat4> out(kCount);
  for (auto _ : state) {
    // The right-handed form is named outright, as in the check, so GLM's handedness setting can't
    // change what is timed.
    for (int i = 0; i < kCount; i++) out[i] = glm::lookAtRH(in.geye[i], in.gtarget[i], in.gup[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_LookAtUp_Glm);

void BM_LookAtUp_GlmSimd(benchmark::State& state) {
  for (auto _ : state) {
    maths_glm_simd::LookAts();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_LookAtUp_GlmSimd);

}  // namespace

int main(int argc, char** argv) {
  // Runs before the benchmark flags are read, so every start pays for the check. It also builds
  // the shared inputs and loads the SIMD side, keeping that out of the timings.
  if (!ResultsMatchGlm()) return 1;
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows from argv, so whatever remains is a mistake
  // and ends the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
