// The entity layer's per-frame camera and skinning work on the CPU: a
// camera's Update (view, axes, node and frustum), a pick ray through a
// pixel, frustum tests of 1,000 boxes, and one skinned draw's bone palette
// (128 bones, each a node matrix times its inverse bind matrix).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "CAMERA.h"
#include "LOG.h"
#include "NODE.h"
#include "SCENE.h"
#include "SKELETON.h"

namespace {

using QUORL::CAMERA;

// Cameras log their first projection and nodes their deletion (level 1).
void Quiet() { QUORL::DEBUG::SetLevel(3); }

// Each pass adds 0.1 to the yaw before Update, so consecutive updates never start from the same
// angles.
void BM_CameraUpdate(benchmark::State& state) {
  Quiet();
  CAMERA camera;
  camera.SetViewport(1280, 720);
  // The process-wide active camera points at a local here, so it is set back to null before this
  // function returns and the camera is destroyed.
  QUORL::SCENE::SetProcessActiveCamera(&camera);
  float yaw = 0;
  for (auto _ : state) {
    camera.SetAngles(yaw += 0.1f, 10, 0);
    camera.Update();
    benchmark::DoNotOptimize(camera.GetViewMatrix()->elements[0]);
  }
  QUORL::SCENE::SetProcessActiveCamera(nullptr);
}
BENCHMARK(BM_CameraUpdate);

void BM_ScreenToWorldRay(benchmark::State& state) {
  Quiet();
  CAMERA camera;
  camera.SetViewport(1280, 720);
  QUORL::SCENE::SetProcessActiveCamera(&camera);
  camera.Update();
  float x = 0;
  for (auto _ : state) {
    // Sweeps along the row at half the viewport's height, one pixel a pass, and goes back to 0
    // once x has passed 1280.
    x = x > 1280 ? 0 : x + 1;
    GRPRAY ray = camera.ScreenToWorldRay(x, 360);
    benchmark::DoNotOptimize(ray.direction.x);
  }
  QUORL::SCENE::SetProcessActiveCamera(nullptr);
}
BENCHMARK(BM_ScreenToWorldRay);

void BM_FrustumContainsBox(benchmark::State& state) {
  Quiet();
  CAMERA camera;
  camera.SetViewport(1280, 720);
  QUORL::SCENE::SetProcessActiveCamera(&camera);
  camera.Update();
  // The fixed seed gives the same 1,000 placements on every run, which keeps timings comparable.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-20, 20);
  std::vector<GRPMATRIX> models(1000);
  for (GRPMATRIX& m : models) m.SetTranslation(place(random), place(random), place(random));
  QUORL::BOUNDINGBOX box;
  // One box, two units a side, serves every test; only the model matrix differs.
  box.minX = box.minY = box.minZ = -1;
  box.maxX = box.maxY = box.maxZ = 1;
  for (auto _ : state) {
    int inside = 0;
    for (const GRPMATRIX& m : models) inside += camera.GetFrustum().ContainsBox(box, m);
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(models.size()));
  QUORL::SCENE::SetProcessActiveCamera(nullptr);
}
BENCHMARK(BM_FrustumContainsBox);

void BM_SkeletonPalette(benchmark::State& state) {
  Quiet();
  // Sized once up front: parents and bones keep pointers into this vector, so growing it later
  // would leave them dangling.
  std::vector<QUORL::NODE> nodes(QUORL::SKELETON::MaxBones);
  QUORL::SKELETON skeleton;
  for (int i = 0; i < QUORL::SKELETON::MaxBones; i++) {
    QUORL::NODE& node = nodes[size_t(i)];
    // Links the nodes into a single chain, the deepest hierarchy this many bones can form, with
    // node 0 as its root.
    if (i > 0) node.SetParent(&nodes[size_t(i - 1)]);
    node.SetPosition(0, 0.1f, 0);
    node.SetRotation(0, 0, 2);
    node.UpdateLocalMatrix();
    QUORL::SKELETON::BONE* bone = skeleton.AddBone();
    bone->node = &node;
    bone->useInverseBind = true;
    bone->inverseBindMatrix.SetTranslation(0, -0.1f * float(i), 0);
  }
  // Index order reaches each parent before its child. This runs once, outside the loop, so only
  // ComputeMatrices is timed.
  for (QUORL::NODE& node : nodes) node.UpdateWorldMatrix();
  for (auto _ : state) {
    skeleton.ComputeMatrices();
    benchmark::DoNotOptimize(skeleton.GetPaletteEntry(127)[13]);
  }
  state.SetItemsProcessed(state.iterations() * QUORL::SKELETON::MaxBones);
}
BENCHMARK(BM_SkeletonPalette);

}  // namespace
