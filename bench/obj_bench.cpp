// The OBJ reader beside tinyobjloader on a generated grid model of about
// 100 000 triangles (one "# object" section, every corner with position,
// texture and normal indices). tinyobjloader only parses into flat arrays;
// GRPFILE3DOBJ also builds the face records and the mesh's vertex and index
// arrays. The target, within 1.5x of tinyobjloader's time as a one-off load
// pays it, is measured by bench/obj_cold_load.sh.
//
// Before timing, both readers must agree on the counts (faces and corners).
// The figure "heap/byte" is the heap the loaded object holds per byte of the
// file, at two sizes, to show memory linear in the input.
//
// BM_ObjPaired loads with both readers in turn in one process (the order
// swapped every round) and reports each reader's median thread CPU time and
// their ratio, so that both see the same machine load. From the second round
// on both readers mostly reuse heap the round before freed, so this is not
// what a program that loads a model once pays: bench/obj_cold_load.sh
// measures that, one load per fresh process, first touches of fresh pages
// included.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tiny_obj_loader.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPFILE3D.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPOBJECT.h"
#include "LOG.h"
#include "obj_grid.h"
#include "RESOURCEFOLDERS.h"
#include "process_status.h"

namespace {

// A temporary resource root holding grid<N>.obj below "graphics".
class GRIDFILES {
 public:
  GRIDFILES() {
    char pattern[] = "/tmp/quorlobjbenchXXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    root = pattern;
    std::filesystem::create_directories(root + "/graphics");
    RESOURCEFOLDERS::Instance()->SetBase(root);
    QUORL::DEBUG::SetLevel(2);  // the reader's per-line trace is not what is measured
  }
  ~GRIDFILES() { std::filesystem::remove_all(root); }

  // N x N quads, two triangles each; the relative name below "graphics".
  std::string Grid(int n) {
    const std::string name = "grid" + std::to_string(n) + ".obj";
    const std::string path = root + "/graphics/" + name;
    if (std::filesystem::exists(path)) return name;
    WriteObjGrid(path, n, n);
    return name;
  }

  std::string Path(const std::string& name) const { return root + "/graphics/" + name; }

 private:
  std::string root;
};

GRIDFILES& Files() {
  static GRIDFILES files;
  return files;
}

constexpr int GridSide = 224;  // 2 x 224 x 224 = 100 352 triangles

struct COUNTS {
  size_t faces = 0;
  size_t corners = 0;
};

// Heap in use, blocks the heap maps on their own included.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

COUNTS LoadWithEngine(const std::string& name, size_t* heapBytes = nullptr) {
  const size_t before = HeapInUse();
  GRPFILE3D loader;
  std::unique_ptr<GRPOBJECT> object(loader.Load(name));
  COUNTS counts;
  if (!object) return counts;
  if (heapBytes) *heapBytes = HeapInUse() - before;
  for (uint32_t i = 0; i < object->GetElements().GetSize(); i++) {
    GRPMESH* mesh = object->GetElements().Get(i)->GetMesh();
    counts.faces += mesh->GetFaces().GetSize();
    counts.corners += size_t(mesh->GetIndexCount());
  }
  return counts;
}

COUNTS LoadWithTinyObj(const std::string& path) {
  tinyobj::ObjReaderConfig config;
  config.triangulate = false;
  tinyobj::ObjReader reader;
  COUNTS counts;
  if (!reader.ParseFromFile(path, config)) return counts;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    counts.faces += shape.mesh.num_face_vertices.size();
    counts.corners += shape.mesh.indices.size();
  }
  return counts;
}

// Both readers must see the same model before either is timed.
bool CountsAgree(benchmark::State& state, const std::string& name) {
  const COUNTS engine = LoadWithEngine(name);
  const COUNTS tiny = LoadWithTinyObj(Files().Path(name));
  if (engine.faces == 0 || engine.faces != tiny.faces || engine.corners != tiny.corners) {
    state.SkipWithError("the readers disagree on the model's faces or corners");
    return false;
  }
  state.counters["faces"] = double(engine.faces);
  return true;
}

void BM_ObjReader(benchmark::State& state) {
  const std::string name = Files().Grid(GridSide);
  if (!CountsAgree(state, name)) return;
  for (auto _ : state) {
    COUNTS counts = LoadWithEngine(name);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(Files().Path(name))));
  GRPMATERIALLIBRARY::DestroyInstance();
}

void BM_TinyObjLoader(benchmark::State& state) {
  const std::string name = Files().Grid(GridSide);
  if (!CountsAgree(state, name)) return;
  const std::string path = Files().Path(name);
  for (auto _ : state) {
    COUNTS counts = LoadWithTinyObj(path);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// One load by each reader per round, in turn; the iteration time is the
// pair's.
void BM_ObjPaired(benchmark::State& state) {
  const std::string name = Files().Grid(GridSide);
  if (!CountsAgree(state, name)) return;
  const std::string path = Files().Path(name);
  std::vector<double> engine, tiny;
  for (auto _ : state) {
    const bool engineFirst = engine.size() % 2 == 0;
    double times[2];
    for (int turn = 0; turn < 2; turn++) {
      const bool engineTurn = (turn == 0) == engineFirst;
      const double start = ThreadMilliseconds();
      COUNTS counts = engineTurn ? LoadWithEngine(name) : LoadWithTinyObj(path);
      benchmark::DoNotOptimize(counts);
      times[engineTurn ? 0 : 1] = ThreadMilliseconds() - start;
    }
    engine.push_back(times[0]);
    tiny.push_back(times[1]);
    state.SetIterationTime((times[0] + times[1]) / 1e3);
  }
  const double ours = Median(engine), theirs = Median(tiny);
  state.counters["engine_ms"] = ours;
  state.counters["engine_min_ms"] = *std::min_element(engine.begin(), engine.end());
  state.counters["tinyobj_ms"] = theirs;
  state.counters["tinyobj_min_ms"] = *std::min_element(tiny.begin(), tiny.end());
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  GRPMATERIALLIBRARY::DestroyInstance();
}

// Heap held by the loaded object per byte of file, for a grid of side N.
void BM_ObjReaderMemory(benchmark::State& state) {
  const std::string name = Files().Grid(int(state.range(0)));
  size_t heap = 0;
  for (auto _ : state) {
    COUNTS counts = LoadWithEngine(name, &heap);
    benchmark::DoNotOptimize(counts);
  }
  state.counters["heap/byte"] = double(heap) / double(std::filesystem::file_size(Files().Path(name)));
}

}  // namespace

BENCHMARK(BM_ObjReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyObjLoader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjPaired)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjReaderMemory)->Arg(GridSide / 2)->Arg(GridSide)->Unit(benchmark::kMillisecond)->Iterations(3);
