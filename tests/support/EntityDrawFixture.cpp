/*
 * Gives each test its own target, camera block and light block, and builds the quads, textures and
 * programs that are drawn into it. A test makes a program current with Program, fills texture
 * units and lights, and passes a Quad to Draw before it reads a pixel. The uniform blocks are
 * written through whichever buffer is bound, so the setters bind their own block first. Meshes and
 * textures are recorded as they are made, and TearDown deletes them while the context still
 * exists.
 */
#include "EntityDrawFixture.h"

#include <GL/glew.h>

#include <cstdint>

#include "GRPMATRIX.h"
#include "SHADER.h"

using QUORL::SHADER;

// An ASSERT in GLFixture::SetUp returns only from that function, so the failure is tested here
// again; otherwise the GL calls below would run without a context.
void EntityDrawFixture::SetUp() {
  GLFixture::SetUp();
  if (HasFatalFailure()) return;
  SHADER::ClearAll();
  SHADER::RegisterDefaults();

  target =
      std::make_unique<OffscreenTarget>(Size, Size, OffscreenTarget::Colour::RGBA32F, OffscreenTarget::Depth::Texture);
  ASSERT_TRUE(target->IsComplete());
  GRPGL::PushViewport(0, 0, Size, Size);

  // The camera block: view at 0, projection at 64, eye position at 128.
  camera = GRPGL::UNIFORMBUFFER::Create(GRPGL::UNIFORMBUFFER::Generate(), 144, 0);
  // SetMatrix4 names no buffer, so both matrices must be written before the light buffer is
  // created. Two matrices of 64 bytes and one eye vector of 16 make the 144 bytes.
  GRPGL::UNIFORMBUFFER::SetMatrix4(0, Identity());
  GRPGL::UNIFORMBUFFER::SetMatrix4(64, Identity());
  lights = GRPGL::UNIFORMBUFFER::Create(GRPGL::UNIFORMBUFFER::Generate(), lightBlockSize, 1);
  ClearLights();

  GRPGL::SetBlending(false, 6);
  // With culling off, a quad that an edit turns round is still drawn.
  GRPGL::SetCulling(false, GL_BACK, GL_CCW);
  GRPGL::SetDepthTest(false);
  ClearTarget();
}

void EntityDrawFixture::TearDown() {
  GRPGL::BUFFER::UnbindVertexArray();
  for (const GRPGL::BUFFER::MESH& mesh : meshes) {
    GRPGL::BUFFER::DeleteVertexArray(mesh.vertexArray);
    GRPGL::BUFFER::Delete(mesh.vertexBuffer);
    GRPGL::BUFFER::Delete(mesh.indexBuffer);
  }
  for (unsigned int texture : textures) GRPGL::TEXTURE::Delete(texture);
  GRPGL::PopViewport();
  // The target's destructor makes GL calls, so it has to run before GLFixture::TearDown ends the
  // context.
  target.reset();
  SHADER::ClearAll();
  GLFixture::TearDown();
}

GRPMATRIX EntityDrawFixture::Identity() {
  GRPMATRIX identity;
  identity.LoadIdentity();
  return identity;
}

void EntityDrawFixture::ClearTarget() {
  // glClear leaves depth untouched while depth writes are masked, so a test that turned them off
  // would otherwise keep old depth.
  GRPGL::SetDepthMask(true);
  GRPGL::SetClearDepth(1.0f);
  GRPGL::SetClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  GRPGL::Clear(GRPGL::ClearAllBits);
}

// The result refers into `meshes`, so a later Quad call can move it; copy the MESH when two are
// needed at once.
const GRPGL::BUFFER::MESH& EntityDrawFixture::Quad(const CornerEdit& edit) {
  std::array<GRPGLVERTEX124, 4> vertices{};
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; i++) {
    vertices[i].position[0] = corners[i][0];
    vertices[i].position[1] = corners[i][1];
    vertices[i].normal[2] = 1.0f;
    // Maps -1..1 to 0..1: corner 2 at (1, 1) gets (1, 1), corner 0 gets (0, 0).
    vertices[i].texCoord[0] = corners[i][0] * 0.5f + 0.5f;
    vertices[i].texCoord[1] = corners[i][1] * 0.5f + 0.5f;
    if (edit) edit(vertices[i], i);
  }
  const std::array<std::uint32_t, 6> indices = {0, 1, 2, 0, 2, 3};
  meshes.push_back(GRPGL::BUFFER::CreateMesh(vertices.data(), sizeof(vertices), indices.data(), sizeof(indices)));
  GRPGL::ApplyVertexLayout124();
  return meshes.back();
}

SHADER* EntityDrawFixture::Program(const std::string& name) {
  SHADER* shader = SHADER::Get(name);
  SHADER::Use(shader);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_NE(shader->program, -1) << name;
  const GRPMATRIX identity = Identity();
  for (int32_t location : {shader->matrices.model, shader->matrices.transposeinversemodel,
                           shader->matrices.texturematrix, shader->matrices.view, shader->matrices.projection})
    SHADER::SetUniformMatrixv(location, identity);
  return shader;
}

void EntityDrawFixture::Draw(const GRPGL::BUFFER::MESH& mesh) {
  GRPGL::BUFFER::BindVertexArray(mesh.vertexArray);
  // The count is fixed at the six indices of a Quad. The error check also reports an error left by
  // an earlier GL call.
  GRPGL::DrawElements(GL_TRIANGLES, 6, GRPGL::IndexType);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

unsigned int EntityDrawFixture::Texture(unsigned int unit, int width, int height,
                                        const std::function<PIXEL(int x, int y)>& texel, bool repeat) {
  std::vector<float> pixels;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const PIXEL p = texel(x, y);
      pixels.insert(pixels.end(), p.begin(), p.end());
    }
  unsigned int texture = GRPGL::TEXTURE::Generate();
  GRPGL::TEXTURE::Bind(unit, GL_TEXTURE_2D, texture);
  GRPGL::TEXTURE::SetFloatRGBA(width, height, pixels.data());
  if (repeat) {
    // Acts on the texture bound to the active unit, so it has to follow Bind.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
  textures.push_back(texture);
  return texture;
}

// With a single texel, any texture coordinate reads the same colour.
unsigned int EntityDrawFixture::Texel(unsigned int unit, float r, float g, float b, float a) {
  return Texture(unit, 1, 1, [=](int, int) { return PIXEL{r, g, b, a}; });
}

void EntityDrawFixture::ClearLights() {
  GRPGL::UNIFORMBUFFER::Bind(lights);
  for (std::size_t offset = 0; offset < lightBlockSize; offset += 16)
    GRPGL::UNIFORMBUFFER::SetVector4(offset, 0, 0, 0, 0);
  SHADER::ForgetLightSlotsInUse();
}

void EntityDrawFixture::SetSlotsInUse(int points, int spots, int directional) {
  SHADER::SetLightSlotsInUse(points, spots, directional);
}

void EntityDrawFixture::SetLight(std::size_t offset, float x, float y, float z, float w) {
  GRPGL::UNIFORMBUFFER::Bind(lights);
  GRPGL::UNIFORMBUFFER::SetVector4(offset, x, y, z, w);
}

void EntityDrawFixture::SetEye(float x, float y, float z) {
  GRPGL::UNIFORMBUFFER::Bind(camera);
  GRPGL::UNIFORMBUFFER::SetVector4(128, x, y, z, 0);
}
