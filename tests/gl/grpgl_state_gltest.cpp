// The GL state cache against a real context: the defaults Init forces (on a
// first and a second context), redundant setters that must not reach GL, the
// scissor and viewport stacks, and texture units past the 32-entry table.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "GRPGL.h"
#include "GRPSHADER.h"
#include "PROFILER.h"

namespace {

class GrpglState : public GLFixture {
 protected:
  GrpglState() : GLFixture(64, 64) {}
};

GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

std::array<GLint, 4> Integers4(GLenum name) {
  std::array<GLint, 4> values{};
  glGetIntegerv(name, values.data());
  return values;
}

// What GL itself must report after Init on a fresh context.
void ExpectDefaults() {
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LESS);
  GLboolean depthMask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_TRUE(depthMask);
  GLfloat clearDepth = 0;
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
  EXPECT_EQ(clearDepth, 1.0f);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK);
  EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_FALSE(glIsEnabled(GL_DITHER));
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_FALSE(glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE));
  EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
  std::array<GLboolean, 4> colorMask{};
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask.data());
  EXPECT_EQ(colorMask, (std::array<GLboolean, 4>{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GrpglState, InitBringsAFreshContextToTheDefaults) {
  ExpectDefaults();
  EXPECT_GE(GRPGL::MajorVersion, 3);
  EXPECT_FALSE(GRPGL::Version.empty());
  EXPECT_GT(GRPGL::MaxCombinedTextureImageUnits, 0);
  EXPECT_GT(GRPGL::MaxVertexAttribs, 10);  // the 124-byte layout uses location 10
  EXPECT_TRUE(GRPGL::IsGLThread());
}

// The second context starts from GL's own defaults while the cache still
// holds the first context's state; Init must reach GL anyway, and what the
// first context left in the cache must not make later setters skip.
TEST_F(GrpglState, SecondContextGetsTheDefaultsAndFreshSetters) {
  GRPGL::SetBlending(true, 2);
  GRPGL::SetWireframe(true);
  GRPGL::SetClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  GRPGL::SetStencilMask(0x0F);
  GRPGL::TEXTURE::SetActiveUnit(5);

  GLTestWindow second(32, 32);
  ASSERT_TRUE(second.IsReady()) << second.Error();
  GRPGL::Init();
  ExpectDefaults();

  GRPGL::SetBlending(true, 2);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_ONE);
  EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE);
  GRPGL::SetWireframe(true);
  EXPECT_EQ(Integers4(GL_POLYGON_MODE)[0], GL_LINE);
  GRPGL::SetClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  std::array<GLfloat, 4> clear{};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
  EXPECT_FLOAT_EQ(clear[2], 0.6f);
  GRPGL::SetStencilMask(0x0F);
  EXPECT_EQ(Integer(GL_STENCIL_WRITEMASK), 0x0F);
  GRPGL::TEXTURE::SetActiveUnit(5);
  EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0 + 5);
}

// The shader layer's current program belongs to the old context: a new
// context starts with none, so its first UseProgram reaches GL.
TEST_F(GrpglState, SecondContextForgetsTheCurrentShaderProgram) {
  GRPCURRENTPROGRAM::Id = 3;
  GLTestWindow second(32, 32);
  ASSERT_TRUE(second.IsReady()) << second.Error();
  GRPGL::Init();
  EXPECT_EQ(GRPCURRENTPROGRAM::Id, -1);
  EXPECT_EQ(GRPCURRENTPROGRAM::Program, nullptr);
}

// Setters counted by the profiler: after Init each of these asks for what
// the cache already holds, so none may reach GL.
TEST_F(GrpglState, RedundantCountedSettersMakeNoCall) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"depth test", [] { GRPGL::SetDepthTest(true); }},
      {"depth mask", [] { GRPGL::SetDepthMask(true); }},
      {"depth func", [] { GRPGL::SetDepthFunc(GL_LESS); }},
      {"clear depth", [] { GRPGL::SetClearDepth(1.0f); }},
      {"culling", [] { GRPGL::SetCulling(true, GL_BACK, GL_CCW); }},
      {"colour mask with other channels", [] { GRPGL::SetColorMask(true, false, true, false, true); }},
      {"blending off", [] { GRPGL::SetBlending(false, 2); }},
      {"blend func while off", [] { GRPGL::SetBlendFunc(GL_ONE, GL_ONE); }},
  };
  for (const auto& [name, call] : cases) {
    GRPPROFILER::Reset();
    call();
    EXPECT_EQ(GRPPROFILER::StateChanges, 0) << name;
  }
  std::array<GLboolean, 4> colorMask{};
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask.data());
  EXPECT_EQ(colorMask, (std::array<GLboolean, 4>{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}));
}

// Setters the profiler does not count: change GL behind the cache, then ask
// for the cached value again; GL keeps the outside value when no call was made.
TEST_F(GrpglState, RedundantUncountedSettersMakeNoCall) {
  GRPGL::SetStencilMask(0x33);
  glStencilMask(0x11);
  GRPGL::SetStencilMask(0x33);
  EXPECT_EQ(Integer(GL_STENCIL_WRITEMASK), 0x11);

  GRPGL::SetClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  glClearColor(0, 0, 0, 0);
  GRPGL::SetClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  std::array<GLfloat, 4> clear{};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
  EXPECT_EQ(clear[0], 0.0f);

  GRPGL::TEXTURE::SetUnpackAlignment(1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  GRPGL::TEXTURE::SetUnpackAlignment(1);
  EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 8);

  // The face keys the stencil-op cache: another face calls again.
  GRPGL::SetStencilOp(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_REPLACE);
  glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
  GRPGL::SetStencilOp(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_REPLACE);
  EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_PASS), GL_ZERO);
  GRPGL::SetStencilOp(GL_FRONT, GL_KEEP, GL_KEEP, GL_REPLACE);
  EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
}

TEST_F(GrpglState, BlendingAppliesOnlyWhatChanged) {
  GRPGL::SetBlending(true, 6);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
  EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
  GRPPROFILER::Reset();
  GRPGL::SetBlending(true, 6);
  EXPECT_EQ(GRPPROFILER::StateChanges, 0);

  // Mode 2: one blend-function call plus the blending count; the equation is unchanged.
  GRPGL::SetBlending(true, 2);
  EXPECT_EQ(GRPPROFILER::StateChanges, 2);
  EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_ONE);

  // Mode 4 subtracts; an unknown mode is only recorded.
  GRPGL::SetBlending(true, 4);
  EXPECT_EQ(Integer(GL_BLEND_EQUATION_RGB), GL_FUNC_SUBTRACT);
  GRPGL::SetBlendMode(9);
  EXPECT_EQ(GRPGL::BlendMode, 9);
  EXPECT_EQ(Integer(GL_BLEND_EQUATION_RGB), GL_FUNC_SUBTRACT);

  GRPGL::SetBlending(false, 0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(GRPGL::GetBlending());
}

TEST_F(GrpglState, ColorMaskChangesChannelsOnlyThroughOff) {
  GRPGL::SetColorMask(false, true, true, true, true);
  GRPGL::SetColorMask(true, true, false, true, false);
  std::array<GLboolean, 4> mask{};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask.data());
  EXPECT_EQ(mask, (std::array<GLboolean, 4>{GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE}));
}

TEST_F(GrpglState, ScissorStackClipsAndPops) {
  EXPECT_TRUE(GRPGL::SetScissor(true, 10, 10, 100, 100));
  EXPECT_TRUE(GRPGL::SetScissor(true, 50, 0, 200, 80));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(Integers4(GL_SCISSOR_BOX), (std::array<GLint, 4>{50, 10, 50, 70}));

  EXPECT_TRUE(GRPGL::SetScissor(false, 0, 0, 0, 0));
  EXPECT_EQ(Integers4(GL_SCISSOR_BOX), (std::array<GLint, 4>{10, 10, 90, 90}));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

  EXPECT_FALSE(GRPGL::SetScissor(false, 0, 0, 0, 0));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(GRPGL::GetScissorCount(), 0);
}

// A rectangle outside the top entry clips to an empty box (never a negative
// size, which GL would refuse and leave the wider box in force); rectangles
// pushed inside it stay empty.
TEST_F(GrpglState, DisjointScissorBecomesEmpty) {
  GRPGL::SetScissor(true, 10, 10, 100, 100);
  GRPGL::SetScissor(true, 200, 300, 250, 350);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  std::array<GLint, 4> box = Integers4(GL_SCISSOR_BOX);
  EXPECT_EQ(box[2], 0);
  EXPECT_EQ(box[3], 0);
  GRPGL::SetScissor(true, 0, 0, 500, 500);
  box = Integers4(GL_SCISSOR_BOX);
  EXPECT_EQ(box[2], 0);
  EXPECT_EQ(box[3], 0);
  GRPGL::ClearScissor();
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(GrpglState, ViewportStack) {
  GRPGL::SetViewportEx(0, 0, 64, 64, 64, 64);
  EXPECT_EQ(Integers4(GL_VIEWPORT), (std::array<GLint, 4>{0, 0, 64, 64}));

  // Same rectangle, new target size: stored without a GL call.
  glViewport(1, 2, 3, 4);
  GRPGL::SetViewportEx(0, 0, 64, 64, 128, 96);
  EXPECT_EQ(Integers4(GL_VIEWPORT), (std::array<GLint, 4>{1, 2, 3, 4}));
  EXPECT_EQ(GRPGL::GetViewport().targetWidth, 128.0f);
  EXPECT_EQ(GRPGL::GetViewportCount(), 1);

  GRPGL::PushViewport(0, 0, 16, 16);
  EXPECT_EQ(Integers4(GL_VIEWPORT), (std::array<GLint, 4>{0, 0, 16, 16}));
  GRPGL::PopViewport();
  EXPECT_EQ(Integers4(GL_VIEWPORT), (std::array<GLint, 4>{0, 0, 64, 64}));

  // The bottom entry is never popped and the pop makes no call.
  glViewport(1, 2, 3, 4);
  GRPGL::PopViewport();
  EXPECT_EQ(GRPGL::GetViewportCount(), 1);
  EXPECT_EQ(Integers4(GL_VIEWPORT), (std::array<GLint, 4>{1, 2, 3, 4}));
}

TEST_F(GrpglState, VertexAttributesOutsideTheLimitAreIgnored) {
  const unsigned int limit = static_cast<unsigned int>(GRPGL::MaxVertexAttribs);
  GRPGL::SetVertexAttribPointer(limit, 3, GL_FLOAT, false, 12, 0);
  EXPECT_EQ(GRPPROFILER::StateChanges, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  GRPGL::EnableVertexAttrib(2);
  GRPGL::EnableVertexAttrib(2);
  EXPECT_EQ(GRPPROFILER::StateChanges, 1);
  GLint enabled = 0;
  glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 1);
  GRPGL::DisableVertexAttrib(2);
  glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
}

TEST_F(GrpglState, TextureFormatTableAndNameCounters) {
  EXPECT_EQ(GRPGL::GetTextureFormat(9999), 0u);  // entered with 0
  GRPGL::SetTextureFormat(15, GL_RGBA32F);
  EXPECT_EQ(GRPGL::GetTextureFormat(15), static_cast<unsigned int>(GL_RGBA32F));
  EXPECT_EQ(GRPGL::CountName("pass"), 1);
  EXPECT_EQ(GRPGL::CountName("pass"), 2);
  GRPGL::Shutdown();  // empties the counters
  EXPECT_EQ(GRPGL::CountName("pass"), 1);
}

// Units past the 32-entry table bind uncached: GL gets the texture, the
// table is untouched, and every bind reaches GL.
TEST_F(GrpglState, TextureUnitsPastTheTableBindUncached) {
  ASSERT_GT(GRPGL::MaxCombinedTextureImageUnits, 40);
  unsigned int texture = GRPGL::TEXTURE::Generate();
  GRPGL::TEXTURE::Bind(40, GL_TEXTURE_2D, texture);
  GRPGL::TEXTURE::Bind(40, GL_TEXTURE_2D, texture);
  EXPECT_EQ(GRPPROFILER::TextureBinds, 2);
  EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0 + 40);
  EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
  for (const GRPGL::TEXTURE::UNIT& unit : GRPGL::TEXTURE::Units) EXPECT_EQ(unit.texture, 0u);

  // Inside the table the second bind is skipped; texture 0 never binds.
  GRPPROFILER::Reset();
  GRPGL::TEXTURE::Bind(3, GL_TEXTURE_2D, texture);
  GRPGL::TEXTURE::Bind(3, GL_TEXTURE_2D, texture);
  GRPGL::TEXTURE::Bind(3, GL_TEXTURE_2D, 0);
  EXPECT_EQ(GRPPROFILER::TextureBinds, 1);
  EXPECT_EQ(GRPGL::TEXTURE::Units[3].texture, texture);

  GRPGL::TEXTURE::Delete(texture);
  EXPECT_EQ(GRPGL::TEXTURE::Units[3].texture, 0u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
