// QUORL::MATERIAL::DrawUnitCube and DrawScreenQuad: the capture cube and
// the full-screen quad of the image-based-lighting maps and post-processes.
#include <GL/glew.h>

#include <array>

#include "GRPGL.h"
#include "MATERIAL.h"

namespace QUORL {

namespace {

// A vertex array made on the current GL context; made again on a new one.
struct SHAPE {
  uint32_t vertexArray = 0;
  uint32_t generation = 0;
  bool Ready() const { return vertexArray != 0 && generation == GRPGL::GetContextGeneration(); }
};

SHAPE unitCube;
SHAPE screenQuad;

// The cube with corners at +-1, two triangles a face, each vertex with its
// face's normal and texture coordinates; negated as a whole afterwards.
constexpr std::array<float, 36 * 8> CubeVertices() {
  // clang-format off
  std::array<float, 36 * 8> v = {
      // back face: position, normal, texture coordinates
      -1, -1, -1,    0,  0, -1,   0, 0,
       1,  1, -1,    0,  0, -1,   1, 1,
       1, -1, -1,    0,  0, -1,   1, 0,
       1,  1, -1,    0,  0, -1,   1, 1,
      -1, -1, -1,    0,  0, -1,   0, 0,
      -1,  1, -1,    0,  0, -1,   0, 1,
      // front face: position, normal, texture coordinates
      -1, -1,  1,    0,  0,  1,   0, 0,
       1, -1,  1,    0,  0,  1,   1, 0,
       1,  1,  1,    0,  0,  1,   1, 1,
       1,  1,  1,    0,  0,  1,   1, 1,
      -1,  1,  1,    0,  0,  1,   0, 1,
      -1, -1,  1,    0,  0,  1,   0, 0,
      // left face: position, normal, texture coordinates
      -1,  1,  1,   -1,  0,  0,   1, 0,
      -1,  1, -1,   -1,  0,  0,   1, 1,
      -1, -1, -1,   -1,  0,  0,   0, 1,
      -1, -1, -1,   -1,  0,  0,   0, 1,
      -1, -1,  1,   -1,  0,  0,   0, 0,
      -1,  1,  1,   -1,  0,  0,   1, 0,
      // right face: position, normal, texture coordinates
       1,  1,  1,    1,  0,  0,   1, 0,
       1, -1, -1,    1,  0,  0,   0, 1,
       1,  1, -1,    1,  0,  0,   1, 1,
       1, -1, -1,    1,  0,  0,   0, 1,
       1,  1,  1,    1,  0,  0,   1, 0,
       1, -1,  1,    1,  0,  0,   0, 0,
      // bottom face: position, normal, texture coordinates
      -1, -1, -1,    0, -1,  0,   0, 1,
       1, -1, -1,    0, -1,  0,   1, 1,
       1, -1,  1,    0, -1,  0,   1, 0,
       1, -1,  1,    0, -1,  0,   1, 0,
      -1, -1,  1,    0, -1,  0,   0, 0,
      -1, -1, -1,    0, -1,  0,   0, 1,
      // top face: position, normal, texture coordinates
      -1,  1, -1,    0,  1,  0,   0, 1,
       1,  1,  1,    0,  1,  0,   1, 0,
       1,  1, -1,    0,  1,  0,   1, 1,
       1,  1,  1,    0,  1,  0,   1, 0,
      -1,  1, -1,    0,  1,  0,   0, 1,
      -1,  1,  1,    0,  1,  0,   0, 0,
  };
  // clang-format on
  for (float& value : v) value = -value;
  return v;
}

// clang-format off
constexpr std::array<float, 4 * 5> QuadVertices = {
    -1,  1, 0,   0, 1,
    -1, -1, 0,   0, 0,
     1,  1, 0,   1, 1,
     1, -1, 0,   1, 0,
};
// clang-format on

template <size_t N>
void Make(SHAPE& shape, const std::array<float, N>& vertices, std::initializer_list<int> components) {
  shape.vertexArray = GRPGL::BUFFER::CreateVertexArray();
  GRPGL::BUFFER::BindVertexArray(shape.vertexArray);
  GRPGL::BUFFER::Bind(GL_ARRAY_BUFFER, GRPGL::BUFFER::Create());
  GRPGL::BUFFER::Upload(GL_ARRAY_BUFFER, sizeof(float) * N, vertices.data(), GL_STATIC_DRAW);
  int stride = 0;
  for (int count : components) stride += count;
  unsigned int attribute = 0;
  int offset = 0;
  for (int count : components) {
    GRPGL::EnableVertexAttribRaw(attribute);
    GRPGL::SetVertexAttribPointer(attribute, count, GL_FLOAT, false, stride * int(sizeof(float)),
                                  size_t(offset) * sizeof(float));
    attribute++;
    offset += count;
  }
  shape.generation = GRPGL::GetContextGeneration();
}

}  // namespace

void MATERIAL::DrawUnitCube() {
  static constexpr std::array<float, 36 * 8> vertices = CubeVertices();
  static_assert(sizeof(vertices) == 1152);
  if (!unitCube.Ready()) Make(unitCube, vertices, {3, 3, 2});
  GRPGL::BUFFER::BindVertexArray(unitCube.vertexArray);
  GRPGL::DrawArrays(GL_TRIANGLES, 36);
}

void MATERIAL::DrawScreenQuad() {
  static_assert(sizeof(QuadVertices) == 80);
  if (!screenQuad.Ready()) Make(screenQuad, QuadVertices, {3, 2});
  GRPGL::BUFFER::BindVertexArray(screenQuad.vertexArray);
  GRPGL::DrawArrays(GL_TRIANGLE_STRIP, 4);
  GRPGL::BUFFER::BindVertexArray(0);
}

}  // namespace QUORL
