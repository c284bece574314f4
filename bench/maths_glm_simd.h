// GLM's SIMD build as a second peer of maths_bench (see maths_glm_simd.cpp):
// matrices are 16 floats column by column, vectors 3 floats.
#pragma once

namespace maths_glm_simd {

// Keeps `count` inputs of each kind in GLM's aligned types.
void Load(const float* a, const float* b, const float* eye, const float* target, const float* up, int count);
// Each fills the results from the kept inputs: a * b, inverse(a), lookAtRH.
void Products();
void Inverses();
void LookAts();
// The result at `index` as 16 floats.
void Result(int index, float* m);

}  // namespace maths_glm_simd
