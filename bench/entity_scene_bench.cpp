// QUORL::SCENE::Pick: the ray pick the card game runs at every press of the
// button, over scenes of 10 to 400 objects of four box entities each, every
// object passing the mask (the worst case: each one refreshes the scene's
// nodes and tests all its boxes).
#include <benchmark/benchmark.h>

#include <vector>

#include "ENTITY.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SCENE.h"

using QUORL::ENTITY;
using QUORL::MESH;
using QUORL::NODE;
using QUORL::OBJECT;
using QUORL::SCENE;

namespace {

void Pick(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  {
    SCENE scene;
    for (int i = 0; i < 8; i++) scene.CreateNode();
    for (int i = 0; i < objects; i++) {
      OBJECT* object = new OBJECT;
      object->GetRootNode()->SetPosition(static_cast<float>(i % 20) - 10.0f, 0, -static_cast<float>(i / 20) - 3.0f);
      for (int e = 0; e < 4; e++) {
        ENTITY* entity = object->AddEntity(ENTITY::Create());
        entity->SetMesh(MESH::Box(false));
        entity->GetNode()->SetPosition(0, 0.5f * static_cast<float>(e), 0);
        entity->GetNode()->SetUniformScale(0.2f);
      }
      scene.Add(object);
    }
    const GRPRAY ray(0.1f, 0.3f, 5, 0, 0, -1);
    std::vector<SCENE::HIT> hits;
    for (auto _ : state) {
      benchmark::DoNotOptimize(scene.Pick(ray, hits, 1));
      benchmark::ClobberMemory();
    }
    state.counters["hits"] = static_cast<double>(hits.size());
    state.counters["entities/s"] =
        benchmark::Counter(static_cast<double>(objects) * 4, benchmark::Counter::kIsIterationInvariantRate);
  }
  ENTITY::DeleteAll();
  NODE::DeleteAll();
  MESH::LIBRARY::Destroy();
}
BENCHMARK(Pick)->Arg(10)->Arg(100)->Arg(400);

}  // namespace
