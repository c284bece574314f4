// A line of text as the text boxes handle it: glyph elements laid out by the
// array align tool, then merged into one element (fresh glyphs each round,
// made outside the timing).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "GRPARRAYALIGNTOOL.h"
#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"

namespace {

// An object of `count` glyph quads (4 vertices, 6 indices) with advance
// widths, each on a node of its own.
std::unique_ptr<GRPOBJECT> MakeLine(int count) {
  auto object = std::make_unique<GRPOBJECT>();
  object->SetRootNode(object->CreateNode());
  const GRPMESH::VERTEX corners[4] = {{{0, 0, 0}, {0, 0, 1}, {0, 0}},
                                      {{1, 0, 0}, {0, 0, 1}, {1, 0}},
                                      {{0, 1, 0}, {0, 0, 1}, {0, 1}},
                                      {{1, 1, 0}, {0, 0, 1}, {1, 1}}};
  const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
  for (int i = 0; i < count; i++) {
    GRPELEMENT* glyph = new GRPELEMENT();
    GRPMESH* mesh = new GRPMESH();
    mesh->LoadModel(4, corners, 6, indices);
    glyph->SetMesh(mesh);
    glyph->GetBoundingBox().advancewidth = 0.5f + 0.01f * float(i % 7);
    glyph->GetBoundingBox().kerning = (i % 5 == 0) ? -0.02f : 0.0f;
    object->AddElement(glyph);
  }
  return object;
}

void AlignLine(benchmark::State& state) {
  auto object = MakeLine(int(state.range(0)));
  GRPARRAYALIGNTOOL tool;
  tool.flags = GRPARRAYALIGNTOOL::ADVANCEWIDTH;
  tool.finalAlignment = GRPARRAYALIGNTOOL::ALIGN_CENTER;
  for (auto _ : state) {
    tool.Align(object.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AlignLine)->Arg(32)->Arg(256);

void AlignAndMergeLine(benchmark::State& state) {
  GRPARRAYALIGNTOOL tool;
  tool.flags = GRPARRAYALIGNTOOL::ADVANCEWIDTH;
  tool.finalAlignment = GRPARRAYALIGNTOOL::ALIGN_CENTER;
  for (auto _ : state) {
    state.PauseTiming();
    auto object = MakeLine(int(state.range(0)));
    state.ResumeTiming();
    tool.Align(object.get());
    if (!object->MergeElements()) state.SkipWithError("merge failed");
    benchmark::DoNotOptimize(object->GetElements().FastGet(0));
    state.PauseTiming();
    object.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AlignAndMergeLine)->Arg(32)->Arg(256);

}  // namespace
