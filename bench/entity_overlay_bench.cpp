// QUORL::OVERLAY::Update over a battle screen's load: overlays pinned to a
// creature each (a health bar, two effect icons and a button), 1 to 64 of
// them, each projecting its anchor through a perspective camera.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CAMERA.h"
#include "ENTITY.h"
#include "GRPAPPLICATION.h"
#include "MESH.h"
#include "NODE.h"
#include "OVERLAY.h"
#include "SHADER.h"

using QUORL::CAMERA;
using QUORL::NODE;
using QUORL::OVERLAY;

namespace {

// Times the update of a set of overlays, each anchored to its own node and all sharing one camera.
// The nodes are placed once, before timing, and stay still, so each iteration repeats the same
// work. Overlays, anchors and camera live in an inner block so that they are gone before the
// global stores are cleared.
void PinnedOverlays(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  {
    CAMERA camera;
    camera.SetViewport(1280, 720);
    std::vector<std::unique_ptr<OVERLAY>> overlays;
    std::vector<NODE> anchors(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
      NODE& anchor = anchors[static_cast<size_t>(i)];
      // Rows of eight: overlay 10 stands at x = -2, z = -1.
      anchor.SetPosition(static_cast<float>(i % 8) - 4.0f, 0, -static_cast<float>(i / 8));
      anchor.UpdateLocalMatrix();
      OVERLAY* overlay = OVERLAY::Create(nullptr, &camera);
      overlay->SetAnchor(&anchor);
      overlay->anchorOffset = GRPVECTOR(0, 30, 0, 1);
      OVERLAY::BAR* bar = overlay->AddBar();
      bar->maximum = 40;
      bar->value = static_cast<float>(i % 40);
      for (int icon = 0; icon < 2; icon++) overlay->AddColorQuad(1, 0, 0, 1);
      overlay->AddButton(nullptr, nullptr);
      overlays.emplace_back(overlay);
    }
    FrameMilliseconds = 16;
    for (auto _ : state) {
      for (auto& overlay : overlays) overlay->Update();
      benchmark::ClobberMemory();
    }
    // The library multiplies the count by the iterations and divides by the time.
    state.counters["overlays/s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
  }
  QUORL::ENTITY::DeleteAll();
  QUORL::MESH::LIBRARY::Destroy();
  QUORL::SHADER::ClearAll();
  NODE::DeleteAll();
}
BENCHMARK(PinnedOverlays)->Arg(1)->Arg(16)->Arg(64);

}  // namespace
