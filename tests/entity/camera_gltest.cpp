// QUORL::CAMERA on the GPU: the orthographic kind's pixel grid, the bytes of
// the "camera" block as GL holds them, and the sky drawn only where nothing
// else was.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "CAMERA.h"
#include "EntityDrawFixture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "NODE.h"
#include "PROFILER.h"
#include "SCENE.h"
#include "SHADER.h"
#include "TEXTURE.h"
#include "texture_fixture.h"

using QUORL::CAMERA;
using QUORL::ENTITY;
using QUORL::MATERIAL;
using QUORL::MESH;
using QUORL::NODE;
using QUORL::SCENE;
using QUORL::SHADER;

namespace {

class EntityCamera : public EntityDrawFixture {
 protected:
  void SetUp() override {
    EntityDrawFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the setup would carry on after a failure.
    if (HasFatalFailure()) return;
    root = std::make_unique<TextureRootFixture>();
  }
  void TearDown() override {
    // The tests make a local camera the active one. It is already destroyed here, so the
    // process-wide pointer must not keep its address.
    SCENE::SetProcessActiveCamera(nullptr);
    root.reset();
    NODE::DeleteAll();
    MESH::LIBRARY::Destroy();
    EntityDrawFixture::TearDown();
  }
  static void ExpectPixel(const PIXEL& actual, const PIXEL& expected) {
    // One step of an 8-bit channel is about 0.004, so this tolerance allows for rounding but not
    // for a wrong colour.
    for (int i = 0; i < 4; i++) EXPECT_NEAR(actual[i], expected[i], 1e-2f) << "component " << i;
  }

  std::unique_ptr<TextureRootFixture> root;
};

TEST_F(EntityCamera, OrthographicPixelZeroIsTheBottomLeft) {
  CAMERA camera;
  camera.SetProjection(0);
  camera.SetViewport(Size, Size);
  SCENE::SetProcessActiveCamera(&camera);
  // Update works out the matrices that UploadUniforms then copies to the GPU, so the order
  // matters.
  camera.Update();
  camera.UploadUniforms();

  // The screen plane scaled to one pixel at (0.5, 0.5): pixel (0, 0).
  ENTITY square;
  square.SetMesh(MESH::ScreenPlane());
  square.CreateNode();
  square.GetNode()->SetScale(0.5f, 0.5f, 1);
  // The plane runs from -1 to 1. Halved and moved by 0.5 it covers 0 to 1 on both axes, which is
  // the first pixel of the grid.
  square.GetNode()->SetPosition(0.5f, 0.5f, 0);
  square.Update();
  square.color = QUORL::COLOR(1, 0, 0, 1);
  square.DrawWith(SHADER::Get("diffuse"));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  ExpectPixel(Pixel(0, 0), {1, 0, 0, 1});
  // The neighbours show that the square is no larger than one pixel, and the top left corner would
  // catch a flipped y axis.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {Size - 1, Size - 1}, {0, Size - 1}})
    ExpectPixel(Pixel(x, y), clearColour);
}

TEST_F(EntityCamera, TheBlockHoldsProjectionViewAndTheNodesWorldEye) {
  EXPECT_EQ(CAMERA::GetUniformBuffer(), -1);  // a new context has none yet
  NODE rig;
  rig.SetPosition(10, 0, 0);
  // The rig's matrix is brought up to date by hand before the camera takes its world position from
  // it.
  rig.UpdateLocalMatrix();
  CAMERA camera;
  camera.SetParent(&rig);
  camera.SetPosition(1, 2, 3);
  camera.SetViewport(Size, Size);
  SCENE::SetProcessActiveCamera(&camera);
  camera.Update();
  camera.UploadUniforms();

  const int32_t buffer = CAMERA::GetUniformBuffer();
  ASSERT_GT(buffer, 0);
  GLint bound = 0, size = 0;
  // The camera block must sit at binding point 0 after the upload.
  glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &bound);
  EXPECT_EQ(bound, buffer);
  glBindBuffer(GL_UNIFORM_BUFFER, GLuint(buffer));
  glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
  // Two matrices of 64 bytes each and a four-float vector of 16 bytes.
  EXPECT_EQ(size, 144);
  float block[36] = {};
  glGetBufferSubData(GL_UNIFORM_BUFFER, 0, 144, block);
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(block[i], camera.GetProjectionMatrix()->elements[i]) << i;
    EXPECT_EQ(block[16 + i], camera.GetViewMatrix()->elements[i]) << i;
  }
  // The eye is the node's world position, the rig's offset included.
  EXPECT_FLOAT_EQ(block[32], 11.0f);
  EXPECT_FLOAT_EQ(block[33], 2.0f);
  EXPECT_FLOAT_EQ(block[34], 3.0f);
  EXPECT_EQ(block[35], 0.0f);  // never written

  // Every camera writes the same buffer.
  CAMERA other;
  other.SetViewport(Size, Size);
  // This camera is not the active one, but its upload still replaces the shared contents.
  other.Update();
  other.UploadUniforms();
  EXPECT_EQ(CAMERA::GetUniformBuffer(), buffer);
  GRPGL::UNIFORMBUFFER::Bind(GLuint(buffer));
  // Offset 128 skips both matrices, and 12 bytes are the eye's x, y and z. With no parent and no
  // position set, the eye is at (0, 0, 6).
  glGetBufferSubData(GL_UNIFORM_BUFFER, 128, 12, block);
  EXPECT_FLOAT_EQ(block[0], 0.0f);
  EXPECT_FLOAT_EQ(block[2], 6.0f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(EntityCamera, TheSkyFillsOnlyWhatNothingElseCovered) {
  std::vector<std::string> faces;
  for (int face = 0; face < 6; face++) {
    faces.push_back("sky/" + std::to_string(face) + ".png");
    root->WriteSolidPNG(faces.back(), 2, 2, 3, 102);
  }
  MATERIAL::LIBRARY* library = MATERIAL::LIBRARY::Instance();
  MATERIAL* sky = library->Create("sky");
  // The sky is read from texture slot 9. The cube map is built in a material of its own, whose
  // slot 0 holds it.
  sky->SetTexture(9, library->CreateCubeMapMaterial("sky faces", faces)->GetTexture(0));

  CAMERA camera;
  camera.SetViewport(Size, Size);
  SCENE::SetProcessActiveCamera(&camera);
  camera.Update();

  // No material: no sky.
  const int32_t calls = GRPPROFILER::DrawCalls;
  camera.DrawSky();
  EXPECT_EQ(GRPPROFILER::DrawCalls, calls);

  // The left half drawn first at depth 0.5, through the fixture's own
  // identity camera.
  GRPGL::SetDepthTest(true);
  SHADER* flat = Program("diffuse");
  SHADER::SetUniformVector4(flat->material.color, 1, 0, 0, 1);
  // Corners with negative x go to -1 and the rest to 0, so the quad covers the left half of the
  // screen.
  Draw(Quad([](GRPGLVERTEX124& v, int) { v.position[0] = v.position[0] < 0 ? -1.0f : 0.0f; }));

  camera.SetSkyMaterial(sky);
  camera.DrawSky();
  // One call for the quad and one for the sky; the earlier DrawSky without a material added none.
  EXPECT_EQ(GRPPROFILER::DrawCalls, calls + 2);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  const float grey = 102.0f / 255.0f;
  // Checks the bottom, a middle and the top row on both sides. The quad must still be red on the
  // left although the sky was drawn after it.
  for (int y : {0, 4, Size - 1}) {
    ExpectPixel(Pixel(1, y), {1, 0, 0, 1});
    ExpectPixel(Pixel(Size - 2, y), {grey, grey, grey, 1});
  }
  // Depth testing is GL state that outlives this test, so it is switched off again.
  GRPGL::SetDepthTest(false);
}

}  // namespace
