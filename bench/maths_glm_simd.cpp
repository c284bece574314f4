// GLM's SIMD build for maths_bench: the same product, inverse and LookAt
// over GLM's aligned types with its intrinsics forced on. A file of its own
// because the switch changes every GLM header that follows it; the benchmark
// reaches it through the plain functions of maths_glm_simd.h.
#define GLM_FORCE_INTRINSICS
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_aligned.hpp>
#include <vector>

#include "maths_glm_simd.h"

static_assert(GLM_CONFIG_SIMD == GLM_ENABLE, "GLM's intrinsics are off");

namespace maths_glm_simd {
namespace {

struct STATE {
  std::vector<glm::aligned_mat4> a, b, out;
  std::vector<glm::aligned_vec3> eye, target, up;
};

STATE& State() {
  static STATE state;
  return state;
}

glm::aligned_mat4 FromFloats(const float* m) {
  glm::aligned_mat4 result;
  for (int column = 0; column < 4; column++)
    for (int row = 0; row < 4; row++) result[column][row] = m[column * 4 + row];
  return result;
}

}  // namespace

void Load(const float* a, const float* b, const float* eye, const float* target, const float* up, int count) {
  STATE& state = State();
  state.a.clear();
  state.b.clear();
  state.eye.clear();
  state.target.clear();
  state.up.clear();
  for (int i = 0; i < count; i++) {
    state.a.push_back(FromFloats(a + 16 * i));
    state.b.push_back(FromFloats(b + 16 * i));
    state.eye.emplace_back(eye[3 * i], eye[3 * i + 1], eye[3 * i + 2]);
    state.target.emplace_back(target[3 * i], target[3 * i + 1], target[3 * i + 2]);
    state.up.emplace_back(up[3 * i], up[3 * i + 1], up[3 * i + 2]);
  }
  state.out.assign(static_cast<std::size_t>(count), glm::aligned_mat4(1.0f));
}

void Products() {
  STATE& state = State();
  for (std::size_t i = 0; i < state.a.size(); i++) state.out[i] = state.a[i] * state.b[i];
}

void Inverses() {
  STATE& state = State();
  for (std::size_t i = 0; i < state.a.size(); i++) state.out[i] = glm::inverse(state.a[i]);
}

void LookAts() {
  STATE& state = State();
  for (std::size_t i = 0; i < state.a.size(); i++)
    state.out[i] = glm::lookAtRH(state.eye[i], state.target[i], state.up[i]);
}

void Result(int index, float* m) {
  const glm::aligned_mat4& result = State().out[static_cast<std::size_t>(index)];
  for (int column = 0; column < 4; column++)
    for (int row = 0; row < 4; row++) m[column * 4 + row] = result[column][row];
}

}  // namespace maths_glm_simd
