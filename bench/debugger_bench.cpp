// The debug geometry builders over scenes of growing size: the debugger
// pass's Setup (boxes, normals and axes for every element and node) and the
// visual debugger's Build of the same kinds as scene objects. Both run once
// per scene, so the figure that matters is that they stay linear in the
// scene's size. No GL: the lines are only built here. Only the builder is
// timed: making and deleting the scene is not its cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "GRPDEBUGGER.h"
#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "LOG.h"

namespace {

constexpr int VerticesPerMesh = 24;

GRPELEMENT* NewElement(GRPNODE* node) {
  std::vector<GRPMESH::VERTEX> vertices(VerticesPerMesh);
  std::vector<uint32_t> indices(VerticesPerMesh);
  for (int i = 0; i < VerticesPerMesh; ++i) {
    vertices[i] = {{static_cast<float>(i), static_cast<float>(i % 3), 0.0f}, {0, 0, 1}, {0, 0}};
    indices[i] = static_cast<uint32_t>(i);
  }
  GRPMESH* mesh = new GRPMESH();
  mesh->LoadModel(VerticesPerMesh, vertices.data(), VerticesPerMesh, indices.data());
  GRPELEMENT* element = new GRPELEMENT();
  element->SetMesh(mesh);
  element->SetNode(node);
  return element;
}

void Quiet() {
  QUORL::DEBUG::SetLevel(5);
  QUORL::LOG::GetInstance()->SetEnabled(false);
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
}

// n models of one element each, added as objects.
std::unique_ptr<GRPSCENE> SceneOf(int64_t n) {
  auto scene = std::make_unique<GRPSCENE>();
  scene->Init(GRPSCENE::INIT_MAIN_PASS);
  for (int64_t i = 0; i < n; ++i) {
    GRPOBJECT* object = new GRPOBJECT();
    GRPNODE* root = object->CreateNode();
    object->SetRootNode(root);
    object->AddElement(NewElement(root));
    scene->Add(object);
  }
  return scene;
}

void BM_DebuggerPassSetup(benchmark::State& state) {
  Quiet();
  for (auto _ : state) {
    std::unique_ptr<GRPSCENE> scene = SceneOf(state.range(0));
    GRPDEBUGGERPASS* pass = new GRPDEBUGGERPASS();
    pass->SetScene(scene.get());
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pass->Setup());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    delete pass;
    scene.reset();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DebuggerPassSetup)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Complexity();

void BM_VisualDebuggerBuild(benchmark::State& state) {
  Quiet();
  for (auto _ : state) {
    std::unique_ptr<GRPSCENE> scene = SceneOf(state.range(0));
    GRPVISUALDEBUGGER debugger(scene.get());
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(debugger.Build(GRPDEBUGFLAG::BOXES | GRPDEBUGFLAG::NORMALS | GRPDEBUGFLAG::NODES));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    scene.reset();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_VisualDebuggerBuild)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Complexity();

}  // namespace
