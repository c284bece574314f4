// Meshes on a real context: the buffers a static and a dynamic mesh make and
// bind, their deletion three frames after the mesh goes, a quad drawn
// through the "Diffuse" program with an uploaded material block, and draws
// that must not happen.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "GRPGL.h"
#include "GRPMATERIALATTRIBUTES.h"
#include "GRPMESH.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "OffscreenTarget.h"
#include "PROFILER.h"
#include "RetainedGLFixture.h"

namespace {

// Runs meshes through real draws and checks the outcome in the profiler's counters, in GL's own
// binding and buffer queries and in pixels read back. Loading only fills a mesh's arrays; its GL
// buffers appear at the first draw, which uploads while the mesh is not marked as on the GPU. The
// tests therefore clear that mark to force another upload. They also set the profiler's frame
// number by hand, since it picks a dynamic mesh's buffer set and decides when deleted buffers go.
// Frame number and counters are global, so the order of steps inside a test matters.
class MeshGL : public RetainedGLFixture {
 protected:
  MeshGL() : RetainedGLFixture(16, 16, false) {}
};

// Two triangles over the whole viewport.
void LoadQuad(GRPMESH& mesh) {
  const GRPMESH::VERTEX vertices[4] = {
      {{-1, -1, 0}, {0, 0, 1}, {0, 0}},
      {{1, -1, 0}, {0, 0, 1}, {1, 0}},
      {{-1, 1, 0}, {0, 0, 1}, {0, 1}},
      {{1, 1, 0}, {0, 0, 1}, {1, 1}},
  };
  // Both triangles run counter-clockwise and share the diagonal from corner 1 to corner 2.
  const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
  // A failed ASSERT returns from this helper only; the calling test is marked failed but carries
  // on.
  ASSERT_TRUE(mesh.LoadModel(4, vertices, 6, indices));
}

unsigned int BoundInGL(GLenum query) {
  GLint bound = 0;
  glGetIntegerv(query, &bound);
  return static_cast<unsigned int>(bound);
}

// Reads whichever buffer is bound to the target at that moment, so call it right after the draw
// that bound the one in question.
GLint BufferParameter(GLenum target, GLenum parameter) {
  GLint value = 0;
  glGetBufferParameteriv(target, parameter, &value);
  return value;
}

}  // namespace

TEST_F(MeshGL, StaticMeshMakesOneBufferOfEachKindAndUploadsIntoThem) {
  GRPMESH mesh;
  LoadQuad(mesh);
  // Taken after the load and before the first draw, so the later difference of 2 shows that
  // drawing makes the buffers.
  const int32_t alive = GRPPROFILER::BuffersAlive;
  for (uint32_t frame = 0; frame < 3; ++frame) {
    // Frames 40, 41 and 42 give 1, 2 and 0 modulo 3, so a static mesh that followed the frame
    // number would leave set 0 and be caught.
    GRPPROFILER::FrameNumber = 40 + frame;
    mesh.SetOnGPU(false);  // rewritten every frame, still into the same pair
    mesh.Draw(GL_TRIANGLES, nullptr);
    EXPECT_TRUE(mesh.IsOnGPU());
  }
  EXPECT_EQ(GRPPROFILER::BuffersAlive, alive + 2);
  EXPECT_EQ(mesh.GetCurrentBuffer(), 0);
  ASSERT_NE(mesh.GetVertexBuffer(0), 0u);
  ASSERT_NE(mesh.GetIndexBuffer(0), 0u);
  EXPECT_EQ(mesh.GetVertexBuffer(1), 0u);
  EXPECT_EQ(mesh.GetIndexBuffer(2), 0u);
  EXPECT_EQ(BoundInGL(GL_ARRAY_BUFFER_BINDING), mesh.GetVertexBuffer(0));
  EXPECT_EQ(BoundInGL(GL_ELEMENT_ARRAY_BUFFER_BINDING), mesh.GetIndexBuffer(0));
  // A vertex is 3 + 3 + 2 floats, 32 bytes; an index is 4 bytes.
  EXPECT_EQ(BufferParameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), 4 * 32);
  EXPECT_EQ(BufferParameter(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE), 6 * 4);
  EXPECT_EQ(BufferParameter(GL_ARRAY_BUFFER, GL_BUFFER_USAGE), GL_STATIC_DRAW);
  // These are absolute values, so both counters must be 0 when the test starts: three draws of two
  // triangles each.
  EXPECT_EQ(GRPPROFILER::DrawCalls, 3);
  EXPECT_EQ(GRPPROFILER::Faces, 6);
  // The registry's dump lists the index buffers before the vertex buffers.
  mesh.SetName("quad");
  // Each brace holds the names of sets 0, 1 and 2 run together. With index buffer 5 the first
  // reads {500}, as a static mesh leaves the other two at 0.
  const std::string line = " quad " + std::to_string(reinterpret_cast<uintptr_t>(&mesh)) + " {" +
                           std::to_string(mesh.GetIndexBuffer(0)) + "00} {" + std::to_string(mesh.GetVertexBuffer(0)) +
                           "00}\n";
  EXPECT_NE(GRPMESH::DumpRegistry().find(line), std::string::npos) << GRPMESH::DumpRegistry();

  // The attributes are set up again only when the bind really changed.
  int32_t changes = GRPPROFILER::StateChanges;
  mesh.Draw(GL_TRIANGLES, nullptr);
  EXPECT_EQ(GRPPROFILER::StateChanges, changes);
  GRPMESH other;
  LoadQuad(other);
  other.Draw(GL_TRIANGLES, nullptr);
  changes = GRPPROFILER::StateChanges;
  mesh.Draw(GL_TRIANGLES, nullptr);
  EXPECT_GT(GRPPROFILER::StateChanges, changes);
  EXPECT_EQ(BoundInGL(GL_ARRAY_BUFFER_BINDING), mesh.GetVertexBuffer(0));
}

TEST_F(MeshGL, DynamicMeshMakesThreeSetsAndUsesTheFrameNumberModuloThree) {
  GRPMESH mesh;
  mesh.SetStatic(false);
  LoadQuad(mesh);
  const int32_t alive = GRPPROFILER::BuffersAlive;
  // Starting at 31 the sets go 1, 2, 0, 1, 2, 0. The second round must reuse the buffers of the
  // first, or more than 6 would be alive at the end.
  for (uint32_t frame = 0; frame < 6; ++frame) {
    SCOPED_TRACE(frame);
    GRPPROFILER::FrameNumber = 31 + frame;
    const int set = static_cast<int>((31 + frame) % 3);
    mesh.SetOnGPU(false);
    mesh.Draw(GL_TRIANGLES, nullptr);
    EXPECT_EQ(mesh.GetCurrentBuffer(), set);
    EXPECT_EQ(BoundInGL(GL_ARRAY_BUFFER_BINDING), mesh.GetVertexBuffer(set));
    EXPECT_EQ(BoundInGL(GL_ELEMENT_ARRAY_BUFFER_BINDING), mesh.GetIndexBuffer(set));
    EXPECT_EQ(BufferParameter(GL_ARRAY_BUFFER, GL_BUFFER_USAGE), GL_DYNAMIC_DRAW);
  }
  EXPECT_EQ(GRPPROFILER::BuffersAlive, alive + 6);
  // The set drops duplicates, so a size of 6 proves that no two buffers share a name.
  const std::set<unsigned int> names = {mesh.GetVertexBuffer(0), mesh.GetVertexBuffer(1), mesh.GetVertexBuffer(2),
                                        mesh.GetIndexBuffer(0),  mesh.GetIndexBuffer(1),  mesh.GetIndexBuffer(2)};
  EXPECT_EQ(names.size(), 6u);
  EXPECT_EQ(names.count(0u), 0u);

  // A static mesh turned dynamic after its first upload gets the sets it
  // lacks instead of binding name 0.
  GRPMESH turned;
  LoadQuad(turned);
  turned.Draw(GL_TRIANGLES, nullptr);
  turned.SetStatic(false);
  // 2 % 3 picks set 2, which the static draw never made; a frame number giving set 0 would pass
  // with the old buffers.
  GRPPROFILER::FrameNumber = 2;
  turned.SetOnGPU(false);
  turned.Draw(GL_TRIANGLES, nullptr);
  EXPECT_EQ(turned.GetCurrentBuffer(), 2);
  EXPECT_NE(turned.GetVertexBuffer(2), 0u);
  EXPECT_NE(turned.GetIndexBuffer(2), 0u);
  EXPECT_EQ(BoundInGL(GL_ARRAY_BUFFER_BINDING), turned.GetVertexBuffer(2));
}

TEST_F(MeshGL, DeletedMeshBuffersLiveUntilTheThirdFrame) {
  auto* mesh = new GRPMESH;
  LoadQuad(*mesh);
  // Must come before the first draw, so that this draw makes all three sets.
  mesh->SetStatic(false);
  GRPPROFILER::FrameNumber = 500;
  mesh->Draw(GL_TRIANGLES, nullptr);
  std::array<unsigned int, 6> names{};
  for (int set = 0; set < 3; ++set) {
    names[set] = mesh->GetVertexBuffer(set);
    names[3 + set] = mesh->GetIndexBuffer(set);
  }
  // Frame 500 draws with set 2 only (500 % 3), and glIsBuffer is false for a generated name that
  // was never bound.
  for (unsigned int name : names) {
    glBindBuffer(GL_ARRAY_BUFFER, name);  // every name a buffer object, not just reserved
    ASSERT_TRUE(glIsBuffer(name));
  }
  // The raw binds above went past the bind cache, which must forget its entries or the next draw
  // could skip a bind it needs.
  GRPGL::BUFFER::ClearBindings();

  GRPPROFILER::FrameNumber = 501;
  mesh->Draw(GL_TRIANGLES, nullptr);
  delete mesh;
  EXPECT_EQ(GRPGL::BUFFER::GetBound(GL_ARRAY_BUFFER), 0u);  // the bind cache was cleared
  // Deleted in frame 501, the buffers are one and two frames old here and must survive; at 504 the
  // difference reaches three.
  for (uint32_t frame : {502u, 503u}) {
    GRPPROFILER::FrameNumber = frame;
    GRPGL::BUFFER::ProcessDeletes();
    for (unsigned int name : names) EXPECT_TRUE(glIsBuffer(name)) << name << " at frame " << frame;
  }
  GRPPROFILER::FrameNumber = 504;
  GRPGL::BUFFER::ProcessDeletes();
  for (unsigned int name : names) EXPECT_FALSE(glIsBuffer(name)) << name;
}

TEST_F(MeshGL, DiffuseProgramDrawsTheUploadedMaterial) {
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
  GRPSHADERPROGRAM* program = GRPSHADERLIBRARY::Find("Diffuse");
  ASSERT_NE(program, nullptr);
  OffscreenTarget target(16, 16);
  ASSERT_TRUE(target.IsComplete());
  glViewport(0, 0, 16, 16);
  // Blending off writes the shader's alpha unmixed. The depth test is off because each case
  // redraws the quad at the same depth and only colour is cleared.
  GRPGL::SetBlending(false, 6);
  GRPGL::SetDepthTest(false);
  GRPGL::SetCulling(false, GL_BACK, GL_CCW);
  UseProgram(program);
  GRPMATRIX identity;
  // With the identity the corners at -1 and 1 are already clip coordinates, so the quad covers the
  // whole target.
  identity.LoadIdentity();
  program->SetUniformMatrix(program->GetLocation(GRPSHADERPROGRAM::MODELVIEWPROJECTIONMAT), identity);
  const int32_t location = program->GetLocation(GRPSHADERPROGRAM::MATERIALDATAMAT);
  // A negative location would make the UploadToLocation cases send nothing and draw with an
  // earlier material.
  ASSERT_GE(location, 0);

  GRPMESH mesh;
  LoadQuad(mesh);
  // Alpha is opacity times alpha scale in 8 bits: 0.5 * 255 = 127.5, about 128, and 0.5 * 0.5 *
  // 255 = 63.75, about 64.
  const struct {
    const char* name;
    std::function<void(GRPMATERIALATTRIBUTES&)> upload;
    int alpha;
  } cases[] = {
      {"Upload", [&](auto& b) { b.Upload(1.0f, 1.0f, program); }, 128},
      {"Upload with alpha scale", [&](auto& b) { b.Upload(1.0f, 0.5f, program); }, 64},
      {"UploadToLocation", [&](auto& b) { b.UploadToLocation(2.0f, GRPCOLOR(), location); }, 128},
      {"UploadToLocation without test", [&](auto& b) { b.UploadToLocation(2.0f, location); }, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GRPMATERIALATTRIBUTES block;
    block.SetDiffuse(GRPCOLOR(0.2f, 0.4f, 0.6f, 1.0f));
    block.SetOpacity(0.5f);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    c.upload(block);
    mesh.Draw(GL_TRIANGLES, program);
    const std::array<unsigned char, 4> pixel = target.ReadRGBA8(8, 8);
    // Diffuse 0.2, 0.4 and 0.6 times 255. The tolerance of 1 below allows for rounding, as 127.5
    // may land on either side.
    const int expected[4] = {51, 102, 153, c.alpha};
    for (int i = 0; i < 4; ++i) EXPECT_LE(std::abs(pixel[i] - expected[i]), 1) << "channel " << i;
  }
  // A location below 0 sends nothing: the last material stays.
  GRPMATERIALATTRIBUTES red;
  red.SetDiffuse(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  // Had the red block been sent, the red channel would read 255 instead of 51.
  red.UploadToLocation(1.0f, GRPCOLOR(), -1);
  mesh.Draw(GL_TRIANGLES, program);
  EXPECT_LE(std::abs(target.ReadRGBA8(8, 8)[0] - 51), 1);
}

TEST_F(MeshGL, MeshesWithoutDrawableGeometryDrawNothing) {
  const GRPMESH::VERTEX vertex{};
  const uint32_t index = 0;
  const struct {
    const char* name;
    std::function<void(GRPMESH&)> prepare;
  } cases[] = {
      {"no vertices", [](GRPMESH&) {}},
      {"vertices without indices", [&](GRPMESH& m) { m.LoadModel(1, &vertex, 0, &index); }},
      {"a refused load after a draw",
       [&](GRPMESH& m) {
         LoadQuad(m);
         m.Draw(GL_TRIANGLES, nullptr);
         GRPPROFILER::DrawCalls = 0;
         // The refused load empties the mesh while buffers from the draw above have already been
         // made, so having buffers must not be enough to draw.
         m.LoadModel(-1, &vertex, 1, &index);
       }},
      {"marked uploaded without buffers",
       [](GRPMESH& m) {
         LoadQuad(m);
         // The mark tells Draw that no upload is due, so the buffer names are still 0 although the
         // arrays hold a quad.
         m.SetOnGPU(true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GRPMESH mesh;
    c.prepare(mesh);
    // Read after the preparation, which may itself draw, so that only the draw below is measured.
    const int32_t draws = GRPPROFILER::DrawCalls;
    const int32_t faces = GRPPROFILER::Faces;
    mesh.Draw(GL_TRIANGLES, nullptr);
    EXPECT_EQ(GRPPROFILER::DrawCalls, draws);
    EXPECT_EQ(GRPPROFILER::Faces, faces);
    // GL keeps an error until it is asked for, so this also catches one raised during the
    // preparation.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}
