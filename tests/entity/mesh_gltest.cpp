// QUORL::MESH on the GPU: a built-in primitive drawn with a flat program and
// read back, a mesh of indices without vertices that draws nothing, refills
// that keep the GL names, the statistics, and what the destructor does with
// and without a current context.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <vector>

#include "EntityDrawFixture.h"
#include "MESH.h"
#include "PROFILER.h"
#include "SHADER.h"
#include "ScopedEntryPoint.h"

using QUORL::MESH;
using QUORL::SHADER;
using QUORL::VERTEX;

namespace {

int deleteCalls = 0;
void GLAPIENTRY CountingDeleteBuffers(GLsizei, const GLuint*) { deleteCalls++; }
void GLAPIENTRY CountingDeleteVertexArrays(GLsizei, const GLuint*) { deleteCalls++; }

class EntityMesh : public EntityDrawFixture {
 protected:
  void TearDown() override {
    MESH::LIBRARY::Destroy();  // while the context is still there
    EntityDrawFixture::TearDown();
  }

  void ExpectPixel(const PIXEL& actual, const PIXEL& expected) {
    for (int i = 0; i < 4; i++) EXPECT_NEAR(actual[i], expected[i], 1e-3f) << "component " << i;
  }

  // "diffuse" draws material.color flat.
  void UseFlat(float r, float g, float b) {
    SHADER* shader = Program("diffuse");
    SHADER::SetUniformVector4(shader->material.color, r, g, b, 1);
  }
};

TEST_F(EntityMesh, ScreenPlaneDrawnFlatCoversTheTarget) {
  MESH* plane = MESH::ScreenPlane();
  EXPECT_EQ(plane->GetVertexArray(), 0u);  // nothing on the GPU before the first draw
  UseFlat(1, 0.5f, 0);
  GRPPROFILER::Faces = 0;
  plane->Draw();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_NE(plane->GetVertexArray(), 0u);
  EXPECT_TRUE(plane->IsUploaded());
  EXPECT_EQ(GRPPROFILER::Faces, 2);
  for (int corner : {0, Size - 1})
    for (int other : {0, Size - 1}) ExpectPixel(Pixel(corner, other), {1, 0.5f, 0, 1});

  // Lines count index count / 3 as well.
  MESH* line = MESH::Line(1, 1, 0);
  line->Draw();
  MESH* box = MESH::Box(false);
  box->Draw();
  EXPECT_EQ(GRPPROFILER::Faces, 2 + 0 + 12);
  delete line;
}

TEST_F(EntityMesh, IndicesWithoutVerticesDrawNothing) {
  // What a model file with a broken vertex stream could leave: three
  // indices over no vertex. GL must never be asked to read them.
  MESH mesh;
  const uint32_t indices[] = {0, 0, 0};
  mesh.SetData(nullptr, 0, indices, sizeof(indices));
  ClearTarget();
  UseFlat(1, 0, 0);
  GRPPROFILER::Faces = 0;
  mesh.Draw();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(mesh.GetVertexArray(), 0u);  // nothing uploaded
  EXPECT_EQ(GRPPROFILER::Faces, 0);
  ExpectPixel(Pixel(), clearColour);
}

TEST_F(EntityMesh, SetDataAfterADrawRefillsTheSameNames) {
  MESH mesh;
  const MESH* plane = MESH::ScreenPlane();
  mesh.SetData(plane->GetVertices(), static_cast<int32_t>(6 * sizeof(VERTEX)), plane->GetIndices(), 6 * 4);
  UseFlat(0, 1, 0);
  mesh.Draw();
  ExpectPixel(Pixel(1, 1), {0, 1, 0, 1});
  const unsigned names[] = {mesh.GetVertexArray(), mesh.GetVertexBuffer(), mesh.GetIndexBuffer()};

  // Only the right half now, with more vertices than before.
  std::vector<VERTEX> half(8, VERTEX{});
  const float corners[4][2] = {{0, -1}, {1, -1}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; i++) {
    half[4 + i].position[0] = corners[i][0];
    half[4 + i].position[1] = corners[i][1];
  }
  const uint32_t indices[] = {4, 5, 6, 4, 6, 7};
  mesh.SetData(half.data(), static_cast<int32_t>(half.size() * sizeof(VERTEX)), indices, sizeof(indices));
  EXPECT_FALSE(mesh.IsUploaded());
  ClearTarget();
  UseFlat(1, 0, 0);
  mesh.Draw();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  ExpectPixel(Pixel(1, 4), clearColour);
  ExpectPixel(Pixel(6, 4), {1, 0, 0, 1});
  EXPECT_EQ(mesh.GetVertexArray(), names[0]);
  EXPECT_EQ(mesh.GetVertexBuffer(), names[1]);
  EXPECT_EQ(mesh.GetIndexBuffer(), names[2]);
  EXPECT_TRUE(glIsBuffer(names[1]));
  EXPECT_TRUE(glIsBuffer(names[2]));

  // Drawing another mesh in between and coming back rebinds its own state.
  MESH::ScreenPlane()->Draw();
  ClearTarget();
  mesh.Draw();
  ExpectPixel(Pixel(1, 4), clearColour);
  ExpectPixel(Pixel(6, 4), {1, 0, 0, 1});
}

TEST_F(EntityMesh, DestructorReleasesTheVertexArrayAtOnceAndQueuesTheBuffers) {
  MESH* mesh = new MESH(*MESH::ScreenPlane());
  UseFlat(1, 1, 1);
  mesh->Draw();
  const unsigned vertexArray = mesh->GetVertexArray();
  const int pending = GRPGL::BUFFER::GetPendingDeletes();
  delete mesh;
  EXPECT_FALSE(glIsVertexArray(vertexArray));
  EXPECT_EQ(GRPGL::BUFFER::GetPendingDeletes(), pending + 2);
}

TEST_F(EntityMesh, DestroyedWithoutAContextMakesNoGLCall) {
  MESH* mesh = new MESH(*MESH::ScreenPlane());
  UseFlat(1, 1, 1);
  mesh->Draw();
  ASSERT_NE(mesh->GetVertexArray(), 0u);

  deleteCalls = 0;
  {
    ScopedEntryPoint<PFNGLDELETEBUFFERSPROC> buffers(__glewDeleteBuffers, CountingDeleteBuffers);
    ScopedEntryPoint<PFNGLDELETEVERTEXARRAYSPROC> arrays(__glewDeleteVertexArrays, CountingDeleteVertexArrays);
    // As at the application's final teardown: the context has gone.
    GRPGL::Shutdown();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    SDL_GL_MakeCurrent(window->Window(), nullptr);
    delete mesh;
    EXPECT_EQ(deleteCalls, 0);
    EXPECT_EQ(GRPGL::BUFFER::GetPendingDeletes(), 0);
    SDL_GL_MakeCurrent(window->Window(), context);
  }
  GRPGL::Init();
}

}  // namespace
