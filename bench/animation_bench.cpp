// Animation playback: one control update of a stack whose layer drives many
// nodes of three linear curves each, the shape of an exported character.
#include <benchmark/benchmark.h>

#include "GRPANIMATION.h"
#include "GRPNODE.h"

namespace {

constexpr int64_t SECOND = GRPANIMATION::TICKS_PER_SECOND;

class Sink : public GRPANIMATABLE {
 public:
  bool SetAnimatedProperty(GRPSUBJECT*, int32_t, int32_t, double value, double) override {
    sum += value;
    return true;
  }
  double sum = 0.0;
};

// One attribute record serves the whole curve: its reference count equals the key count, so a
// single flag and four data values cover every key.
GRPANIMATION::CURVE* Curve(int keys) {
  auto* curve = new GRPANIMATION::CURVE;
  for (int i = 0; i < keys; ++i) {
    // Multiplying before dividing keeps rounding from building up; key 299 of 300 lands at 299/30,
    // about 9.97 seconds, just inside the stack's 10-second stop.
    curve->keyTimes.push_back(i * SECOND / 30);
    curve->keyValues.push_back(i % 7);
  }
  curve->attributeFlags = {GRPANIMATION::CURVE::LINEAR};
  curve->attributeRefCounts = {keys};
  curve->attributeData = {0, 0, 0, 0};
  curve->Init();
  return curve;
}

void BM_ControlUpdate(benchmark::State& state) {
  const auto nodes = static_cast<int>(state.range(0));
  Sink sink;
  GRPANIMATION::CONTROL control;
  auto* stack = new GRPANIMATION::STACK;
  auto* layer = new GRPANIMATION::LAYER;
  stack->AddLayer(layer);
  stack->SetLocalStop(10 * SECOND);
  // The benchmark library picks the iteration count, so the stack loops instead of ending at its
  // stop.
  stack->SetLoopMode(GRPANIMATION::LAYER::LOOP);
  for (int n = 0; n < nodes; ++n) {
    auto* node = new GRPANIMATION::NODE;
    node->SetTarget(&sink);
    layer->AddNode(node);
    for (int channel = 0; channel < 3; ++channel) node->AddCurve(channel, Curve(300));
  }
  control.AddStack(stack, 0);
  control.Play();
  for (auto _ : state) {
    control.Update();
    benchmark::DoNotOptimize(sink.sum);
  }
  // Items are nodes, not curves: with 50 nodes, one update counts 50 items for 150 curves.
  state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_ControlUpdate)->Arg(50)->Arg(500);

}  // namespace
