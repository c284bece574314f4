// The builder's primitives as the widget UI uses them: one background
// (rounded rectangle) and one border per widget, and the full-screen plane.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"

namespace {

void RoundedRectangle(benchmark::State& state) {
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  for (auto _ : state) {
    std::unique_ptr<GRPELEMENT> element(builder->CreateRoundedRectangle(100, 60, 10, 1, 1, 0, 0));
    benchmark::DoNotOptimize(element.get());
  }
}
BENCHMARK(RoundedRectangle);

void RoundedRectangleBorder(benchmark::State& state) {
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  for (auto _ : state) {
    std::unique_ptr<GRPELEMENT> element(builder->CreateRoundedRectangleBorder(100, 60, 10, 2, 15, 1, 1, 0, 0));
    benchmark::DoNotOptimize(element.get());
  }
}
BENCHMARK(RoundedRectangleBorder);

void Plane(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<GRPELEMENT> element(GRPOBJECTBUILDER::CreatePlane(1, false));
    benchmark::DoNotOptimize(element.get());
  }
}
BENCHMARK(Plane);

// A glyph-sized outline: a closed polygon of n points, mitred.
void StrokeMitre(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  GRPSHAPE shape;
  GRPSPLINE* contour = new GRPSPLINE;
  for (int i = 0; i <= n; ++i) {
    const float a = -6.2831853f * static_cast<float>(i % n) / static_cast<float>(n);
    contour->AddPoint(std::cos(a) * 50, std::sin(a) * 50, 0);
  }
  shape.AddContour(contour);
  GRPOBJECTBUILDERALGORITHMSTROKE stroke;
  stroke.SetOuterWidth(2);
  stroke.SetInnerWidth(0);
  stroke.SetJoinMode(GRPOBJECTBUILDERALGORITHMSTROKE::JOIN_MITRE);
  for (auto _ : state) {
    std::unique_ptr<GRPMESH> mesh(stroke.BuildMesh(&shape));
    benchmark::DoNotOptimize(mesh.get());
    // Freeing the face list checks every pair of faces for duplicates: time
    // the build alone.
    state.PauseTiming();
    mesh.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(StrokeMitre)->Arg(64)->Arg(1024);

}  // namespace
