// QUORL::NODE's matrix update over 10,000 dirty nodes in chains of three
// (a root, its child, its grandchild), beside GLM building the same matrices:
// translate x eulerAngleZYX x scale, then the parent's world times the local.
// Before timing, every world matrix is checked against GLM within 1e-5 of
// the value's size; a mismatch ends the run with status 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "LOG.h"
#include "NODE.h"

namespace {

// Times the engine's local and world matrix passes over an array of nodes, and the same products
// in GLM, both fed from one shared list of random poses. The order of the array carries the
// hierarchy: a parent sits directly before its child, so one forward pass finds each parent's
// world matrix already computed. The comparison runs as the initialiser of a constant, during
// static initialisation.
constexpr int kNodes = 10000;
constexpr int kChain = 3;

// Rotation is in degrees about x, y and z; the GLM side converts it to radians.
struct POSE {
  float position[3], rotation[3], scale[3];
};

const std::vector<POSE>& Poses() {
  static const std::vector<POSE> poses = [] {
    std::vector<POSE> list(kNodes);
    std::mt19937 random(2024);
    // Sizes start at 0.5, so no matrix collapses to a zero scale.
    std::uniform_real_distribution<float> offset(-10, 10), angle(-180, 180), size(0.5f, 2);
    for (POSE& p : list) {
      for (float& v : p.position) v = offset(random);
      for (float& v : p.rotation) v = angle(random);
      for (float& v : p.scale) v = size(random);
    }
    return list;
  }();
  return poses;
}

// Nodes 3, 4, 5 have parents -1, 3, 4. As 10000 is 3 x 3333 + 1, the last node is a root without
// children.
int ParentOf(int i) { return i % kChain == 0 ? -1 : i - 1; }

struct ENGINE {
  // Sized once and never resized, because the children are given pointers to elements of this
  // vector.
  std::vector<QUORL::NODE> nodes{static_cast<std::size_t>(kNodes)};
  ENGINE() {
    for (int i = 0; i < kNodes; i++)
      if (ParentOf(i) >= 0) nodes[i].SetParent(&nodes[ParentOf(i)]);
  }
  // Every node dirty in every part (not timed: the setters only store).
  void MakeDirty() {
    const std::vector<POSE>& poses = Poses();
    for (int i = 0; i < kNodes; i++) {
      const POSE& p = poses[i];
      QUORL::NODE& node = nodes[i];
      node.SetPosition(p.position[0], p.position[1], p.position[2]);
      node.SetRotation(p.rotation[0], p.rotation[1], p.rotation[2]);
      node.SetScale(p.scale[0], p.scale[1], p.scale[2]);
    }
  }
  void Update() {
    // All local matrices come first, then the world matrices in index order, since a world matrix
    // needs its own local one and its parent's finished world.
    for (QUORL::NODE& node : nodes) node.UpdateLocalMatrix();
    for (QUORL::NODE& node : nodes) node.UpdateWorldMatrix();
  }
};

struct REFERENCE {
  std::vector<glm::mat4> local{static_cast<std::size_t>(kNodes)}, world{static_cast<std::size_t>(kNodes)};
  void Update() {
    const std::vector<POSE>& poses = Poses();
    const glm::mat4 identity(1.0f);
    for (int i = 0; i < kNodes; i++) {
      const POSE& p = poses[i];
      // eulerAngleZYX takes the z angle first and yields Rz * Ry * Rx, so a point is scaled,
      // turned about x, y, z and then moved.
      local[i] =
          glm::translate(identity, glm::vec3(p.position[0], p.position[1], p.position[2])) *
          glm::eulerAngleZYX(glm::radians(p.rotation[2]), glm::radians(p.rotation[1]), glm::radians(p.rotation[0])) *
          glm::scale(identity, glm::vec3(p.scale[0], p.scale[1], p.scale[2]));
    }
    for (int i = 0; i < kNodes; i++) {
      const int parent = ParentOf(i);
      // The parent has a lower index, so its world matrix is already this pass's.
      world[i] = parent < 0 ? local[i] : world[parent] * local[i];
    }
  }
};

void CheckEqual() {
  QUORL::DEBUG::SetLevel(3);  // the nodes' destructors log at level 1
  ENGINE engine;
  REFERENCE reference;
  engine.MakeDirty();
  engine.Update();
  reference.Update();
  for (int i = 0; i < kNodes; i++) {
    const float* theirs = glm::value_ptr(reference.world[i]);
    const float* ours = engine.nodes[i].GetWorldMatrix()->elements;
    for (int e = 0; e < 16; e++) {
      // Relative above 1, absolute below: an element of 50 may differ by 0.0005, one of 0.2 by
      // 0.00001.
      if (std::fabs(ours[e] - theirs[e]) > 1e-5f * std::fmax(1.0f, std::fabs(theirs[e]))) {
        std::fprintf(stderr, "node %d element %d: %f, GLM %f\n", i, e, ours[e], theirs[e]);
        std::exit(1);
      }
    }
  }
}

void BM_NodeUpdate_Quorl(benchmark::State& state) {
  ENGINE engine;
  for (auto _ : state) {
    state.PauseTiming();
    engine.MakeDirty();
    state.ResumeTiming();
    engine.Update();
    // Element 12 is the x translation in column-major order, the same value as [3][0] in the GLM
    // run.
    benchmark::DoNotOptimize(engine.nodes.back().GetWorldMatrix()->elements[12]);
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_NodeUpdate_GLM(benchmark::State& state) {
  REFERENCE reference;
  for (auto _ : state) {
    reference.Update();
    benchmark::DoNotOptimize(reference.world.back()[3][0]);
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}

BENCHMARK(BM_NodeUpdate_Quorl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NodeUpdate_GLM)->Unit(benchmark::kMicrosecond);

// The comma operator discards the void call and yields true, which lets a constant's initialiser
// run the check.
const bool checked = (CheckEqual(), true);

}  // namespace
