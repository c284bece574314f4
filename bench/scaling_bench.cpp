// Costs that must grow in step with the work: every case runs at a size and
// at ten times that size, in one run, and the larger may take at most 15
// times the time of the smaller (a quadratic step would take about 100).
//
//   ZVectorAppend     n appends to a ZVECTOR<int> (100 000 and 1 000 000)
//   SceneNodes        AddNode of n fresh nodes (10 000 and 100 000), and
//   SceneNodesClear   the scene's Clear of them
//   SceneModels       Add of n objects of a root node and one element
//                     (1 000 and 10 000), and SceneModelsClear; the second
//                     argument of the scene cases is 1 when the caches are
//                     emptied before the timed part (see EvictCaches), 0
//                     when the members are still in them
//   Scenario          a logic with one controller of n states (one track
//                     and animation each) built, then deleted (1 000 and
//                     10 000); the second argument as for the scene cases
//   ObjLoad           GRPFILE3D::Load of a generated OBJ grid of n triangles
//                     (100 000 and 1 000 000) with transparent huge pages
//                     allowed (/1) and refused for the process (/0,
//                     PR_SET_THP_DISABLE), thread CPU time; the larger
//                     load's blocks are fresh mappings every time, the
//                     smaller one's (under the C library's 32 MB mapping
//                     threshold) come back from the heap after the first
//
// The ratios are read from the output (bench/README.md, "Linear costs").
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AI.h"
#include "GRPELEMENT.h"
#include "GRPFILE3D.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPSCENE.h"
#include "LOG.h"
#include "obj_grid.h"
#include "RESOURCEFOLDERS.h"
#include "ZVECTOR.h"

namespace {

const bool quiet = [] {
  QUORL::DEBUG::SetLevel(5);
  QUORL::LOG::GetInstance()->SetEnabled(false);
  return true;
}();

// The members a case works on were just made, so at the smaller size they
// are still in the processor's caches and at the larger they are not: the
// step between the two sizes would then measure the caches (a plain write
// to each of 10 000 fresh nodes takes 4 ns a node, to each of 100 000, 9).
// Writing over a block larger than the caches before each timed part puts
// both sizes in the same place, so the ratio shows the work.
void EvictCaches() {
  static std::vector<char> block(size_t(256) << 20);
  for (size_t i = 0; i < block.size(); i += 64) block[i] = static_cast<char>(block[i] + 1);
  benchmark::ClobberMemory();
}

// ---------------------------------------------------------------- ZVECTOR

void BM_ZVectorAppend(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ZVECTOR<int> list;
    for (int i = 0; i < n; ++i) list.Add(i);
    benchmark::DoNotOptimize(list.GetData());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ZVectorAppend)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- retained scene

std::unique_ptr<GRPSCENE> NewScene() {
  auto scene = std::make_unique<GRPSCENE>();
  scene->Init(GRPSCENE::INIT_MAIN_PASS | GRPSCENE::INIT_DEFAULT_CAMERA);
  return scene;
}

std::vector<GRPNODE*> NewNodes(int n) {
  std::vector<GRPNODE*> nodes(static_cast<size_t>(n));
  for (GRPNODE*& node : nodes) node = new GRPNODE;
  return nodes;
}

std::vector<GRPOBJECT*> NewModels(int n) {
  std::vector<GRPOBJECT*> models(static_cast<size_t>(n));
  for (GRPOBJECT*& model : models) {
    model = new GRPOBJECT;
    model->SetRootNode(model->CreateNode());
    model->CreateElement();
  }
  return models;
}

void AddTo(GRPSCENE& scene, GRPNODE* node) { scene.AddNode(node); }
void AddTo(GRPSCENE& scene, GRPOBJECT* model) { scene.Add(model); }

// Times the additions of n fresh members to a scene, or (clear) the
// scene's Clear of them; the scene is made and deleted outside the timing.
template <class MEMBER>
void SceneCase(benchmark::State& state, std::vector<MEMBER*> (*make)(int), bool clear) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<GRPSCENE> scene = NewScene();
    const std::vector<MEMBER*> members = make(n);
    if (clear)
      for (MEMBER* member : members) AddTo(*scene, member);
    if (state.range(1)) EvictCaches();
    state.ResumeTiming();
    if (clear)
      scene->Clear();
    else
      for (MEMBER* member : members) AddTo(*scene, member);
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_SceneNodes(benchmark::State& state) { SceneCase(state, NewNodes, false); }
void BM_SceneNodesClear(benchmark::State& state) { SceneCase(state, NewNodes, true); }
void BM_SceneModels(benchmark::State& state) { SceneCase(state, NewModels, false); }
void BM_SceneModelsClear(benchmark::State& state) { SceneCase(state, NewModels, true); }
BENCHMARK(BM_SceneNodes)->ArgsProduct({{10000, 100000}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneNodesClear)->ArgsProduct({{10000, 100000}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneModels)->ArgsProduct({{1000, 10000}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneModelsClear)->ArgsProduct({{1000, 10000}, {1, 0}})->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- scenario state machine

void BM_Scenario(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (state.range(1)) {
      // The pool the states come from keeps the blocks of the last round.
      state.PauseTiming();
      EvictCaches();
      state.ResumeTiming();
    }
    auto* logic = new AI::LOGIC;
    auto* controller = new AI::CONTROLLER;
    logic->AddController(controller);
    for (int id = 0; id < n; ++id) {
      auto* machineState = new AI::STATE(id, "state");
      machineState->AddAnimation(new AI::ANIMATION(id % 100, 1, -1));
      controller->AddState(id, machineState);
    }
    benchmark::DoNotOptimize(controller->GetStates().GetSize());
    delete logic;
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Scenario)->ArgsProduct({{1000, 10000}, {1, 0}})->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- OBJ reader

// A temporary resource root holding grid files below "graphics".
class GRIDFILES {
 public:
  GRIDFILES() {
    char pattern[] = "/tmp/quorlscalingXXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    root = pattern;
    std::filesystem::create_directories(root + "/graphics");
    RESOURCEFOLDERS::Instance()->SetBase(root);
  }
  ~GRIDFILES() { std::filesystem::remove_all(root); }

  // A grid of w x h quads, two triangles each, every corner with position,
  // texture and normal indices; the name below "graphics".
  std::string Grid(int w, int h) {
    const std::string name = "grid" + std::to_string(w) + "x" + std::to_string(h) + ".obj";
    const std::string path = root + "/graphics/" + name;
    if (std::filesystem::exists(path)) return name;
    WriteObjGrid(path, w, h);
    return name;
  }

 private:
  std::string root;
};

GRIDFILES& Files() {
  static GRIDFILES files;
  return files;
}

size_t FacesOf(GRPOBJECT* object) {
  size_t faces = 0;
  for (uint32_t i = 0; object && i < object->GetElements().GetSize(); i++)
    faces += object->GetElements().Get(i)->GetMesh()->GetFaces().GetSize();
  return faces;
}

// Args: triangles, huge pages allowed (1) or refused (0).
void BM_ObjLoad(benchmark::State& state) {
  const int triangles = static_cast<int>(state.range(0));
  const bool hugePages = state.range(1) != 0;
  const int w = triangles == 100000 ? 250 : 1000;
  const int h = triangles / (2 * w);
  const std::string name = Files().Grid(w, h);
  if (prctl(PR_SET_THP_DISABLE, hugePages ? 0 : 1, 0, 0, 0) != 0) {
    state.SkipWithError("PR_SET_THP_DISABLE refused");
    return;
  }
  for (auto _ : state) {
    GRPFILE3D loader;
    std::unique_ptr<GRPOBJECT> object(loader.Load(name));
    if (FacesOf(object.get()) != static_cast<size_t>(triangles)) {
      state.SkipWithError("wrong face count");
      break;
    }
    state.PauseTiming();
    object.reset();
    state.ResumeTiming();
  }
  prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
  state.SetItemsProcessed(state.iterations() * triangles);
}
BENCHMARK(BM_ObjLoad)
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

