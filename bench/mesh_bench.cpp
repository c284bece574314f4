// The retained layer's per-draw material upload and mesh building, CPU side:
// the material block uploaded unchanged (every element draw) and changed,
// face records flattened into arrays, per-vertex normals from faces, and a
// mesh made and deleted (the registry lock).
#include <benchmark/benchmark.h>

#include "GRPMATERIALATTRIBUTES.h"
#include "GRPMESH.h"

namespace {

// A strip of n triangles whose corner numbers share vertices, as model
// readers number them.
void FillStrip(GRPMESH& mesh, int n) {
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i);
    auto* face = new GRPFACE(GRPPOINT(x, 0, 0, i), GRPPOINT(x + 1, 0, 0, i + 1), GRPPOINT(x, 1, 0, i + 2));
    for (int j = 0; j < 3; ++j) {
      face->SetNormal(j, 0, 0, 1);
      face->SetTexCoord(j, x, 1);
    }
    face->ComputeNormal();
    mesh.GetFaces().Add(face);
  }
}

void MaterialUploadUnchanged(benchmark::State& state) {
  GRPMATERIALATTRIBUTES block;
  block.SetDiffuse(GRPCOLOR(0.2f, 0.4f, 0.6f, 1.0f));
  float scale = 0.5f;
  for (auto _ : state) {
    block.Upload(scale, 1.0f, nullptr);
    benchmark::DoNotOptimize(block.GetMatrix()[13]);
  }
}
BENCHMARK(MaterialUploadUnchanged);

void MaterialUploadChanged(benchmark::State& state) {
  GRPMATERIALATTRIBUTES block;
  for (auto _ : state) {
    block.SetOpacity(0.5f);
    block.Upload(1.0f, 1.0f, nullptr);
    benchmark::DoNotOptimize(block.GetMatrix()[14]);
  }
}
BENCHMARK(MaterialUploadChanged);

void SetFaceBuffers(benchmark::State& state) {
  GRPMESH mesh;
  FillStrip(mesh, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    mesh.SetFaceBuffers();
    benchmark::DoNotOptimize(mesh.GetVertices());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SetFaceBuffers)->Arg(1000)->Arg(100000);

void ComputeNormals(benchmark::State& state) {
  GRPMESH mesh;
  FillStrip(mesh, static_cast<int>(state.range(0)));
  mesh.SetFaceBuffers();
  for (auto _ : state) {
    mesh.ComputeNormals();
    benchmark::DoNotOptimize(mesh.GetVertices());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ComputeNormals)->Arg(1000)->Arg(100000);

void MeshCreateDelete(benchmark::State& state) {
  for (auto _ : state) {
    auto* mesh = new GRPMESH;
    benchmark::DoNotOptimize(mesh);
    delete mesh;
  }
}
BENCHMARK(MeshCreateDelete);

}  // namespace
