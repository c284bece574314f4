// What the retained layer's drawing tests share: a fixture whose context
// starts with the older layer's shader library empty (or with its built-in
// programs) and no program in use, a pixel read-back, and a unit quad mesh.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "GLFixture.h"
#include "GRPMESH.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"

class RetainedGLFixture : public GLFixture {
 protected:
  RetainedGLFixture(int width, int height, bool builtInPrograms)
      : GLFixture(width, height), builtInPrograms(builtInPrograms) {}

  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    if (builtInPrograms) GRPSHADERLIBRARY::Instance()->CreateDefaults();
  }
  void TearDown() override {
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }

 private:
  bool builtInPrograms;
};

// The RGBA pixel at (x, y) of the framebuffer bound for reading, counted from
// the bottom-left.
inline std::array<unsigned char, 4> PixelAt(int x, int y) {
  std::array<unsigned char, 4> pixel{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel;
}

// Two triangles from (-1, -1) to (1, 1), facing +z; the caller owns the mesh.
inline GRPMESH* MakeUnitQuadMesh() {
  const GRPMESH::VERTEX vertices[4] = {
      {{-1, -1, 0}, {0, 0, 1}, {0, 0}},
      {{1, -1, 0}, {0, 0, 1}, {1, 0}},
      {{-1, 1, 0}, {0, 0, 1}, {0, 1}},
      {{1, 1, 0}, {0, 0, 1}, {1, 1}},
  };
  const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
  auto* mesh = new GRPMESH;
  EXPECT_TRUE(mesh->LoadModel(4, vertices, 6, indices));
  return mesh;
}
