// The particle generators' per-frame CPU work over 10,000 live records: the
// point kind's whole frame (distance keys from a camera, emission, an
// air-pressure and a fire affector, ageing, one bubble pass) and the
// instanced kind's record work (what runs on its mapped buffer), one 16 ms
// frame per iteration on an injected clock. No GL context: the point kind
// skips only its GL state.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "CAMERA.h"
#include "LOG.h"
#include "PARTICLE.h"
#include "SCENE.h"

using namespace QUORL::PARTICLE;

namespace {

constexpr int kParticles = 10000;

uint64_t now = 0;
uint64_t Clock() { return now; }

// Every record alive with a long life, so nothing dies during the run.
template <class KIND>
void Fill(KIND& generator) {
  generator.SetMaxParticles(kParticles)->SetRate(60.0f)->SetLife(1.0e6f);
  generator.AddAffector(CreateAffector("airpressure"));
  generator.AddAffector(CreateAffector("fire"));
  generator.Init();
  for (PARTICLEDATA& record : generator.GetParticles()) generator.EmitParticle(record);
}

void BM_PointGeneratorFrame(benchmark::State& state) {
  QUORL::DEBUG::SetLevel(5);  // the missing default texture logs at Init
  GENERATOR::SetClock(Clock);
  QUORL::CAMERA camera;
  camera.SetPosition(0, 0, 10);
  camera.Update();
  QUORL::SCENE::SetProcessActiveCamera(&camera);
  POINTGENERATOR generator;
  Fill(generator);
  for (auto _ : state) {
    now += 16;
    generator.Update();
    benchmark::DoNotOptimize(generator.GetParticles().data());
  }
  QUORL::SCENE::SetProcessActiveCamera(nullptr);
  DeleteAll();
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PointGeneratorFrame)->Unit(benchmark::kMicrosecond);

void BM_InstancedRecordsFrame(benchmark::State& state) {
  QUORL::DEBUG::SetLevel(5);  // the missing default texture logs at Init
  GENERATOR::SetClock(Clock);
  INSTANCEDGENERATOR generator;
  Fill(generator);
  for (auto _ : state) {
    now += 16;
    generator.AdvanceClock();
    generator.UpdateRecords(generator.GetParticles().data());
    benchmark::DoNotOptimize(generator.GetParticles().data());
  }
  DeleteAll();
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_InstancedRecordsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
