// The pass framework on a real context: the state block, Begin, and how the
// draw list hands programs and matrices to its drawables.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>

#include "GLFixture.h"
#include "GRPCAMERA.h"
#include "GRPGL.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPVIEWPORT.h"
#include "PROFILER.h"
#include "pass_probes.h"

namespace {

using PassGLTest = GLFixture;

// Both matrices take part in gl_Position, so the linker keeps them as active uniforms. An unused
// one could be dropped, and its location would then be -1.
const char* const VertexSource =
    "uniform mat4 viewMat;\n"
    "uniform mat4 projectionMat;\n"
    "attribute vec3 a_position;\n"
    "void main() { gl_Position = projectionMat * viewMat * vec4(a_position, 1.0); }\n";
const char* const FragmentSource = "void main() { gl_FragColor = vec4(1.0); }\n";

// Reads the values back from the driver, so it proves that the matrices reached the program and
// not merely that they were computed. Elements are compared in storage order, without transposing.
// If the name has no location, the array stays zero and any nonzero expected element fails.
void ExpectUniformMatrix(GRPSHADERPROGRAM& program, const char* name, const GRPMATRIX& expected) {
  GLfloat values[16] = {};
  glGetUniformfv(program.GetProgram(), glGetUniformLocation(program.GetProgram(), name), values);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(values[i], expected[i]) << name << " element " << i;
}

}  // namespace

TEST_F(PassGLTest, DrawListMakesEachProgramCurrentBeforeSendingTheMatrices) {
  PLAINSCREEN screen(32, 32);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
  GRPSHADERPROGRAM program;
  ASSERT_TRUE(program.CreateFromSources(VertexSource, FragmentSource));
  ASSERT_NE(program.GetLocation(GRPSHADERPROGRAM::VIEWMAT), -1);

  PROBEDRAWABLE withProgram(100), withoutProgram(100), hidden(100);
  withProgram.program = &program;
  hidden.program = &program;
  hidden.visible = false;
  GRPPASS* main = scene.GetMainPass();
  for (PROBEDRAWABLE* d : {&withProgram, &withoutProgram, &hidden}) main->AddDrawable(d);

  GRPPROFILER::Reset();
  scene.Render();
  // The hidden drawable is counted too: three are in the list, though only two are drawn.
  EXPECT_EQ(GRPPROFILER::Elements, 3);

  EXPECT_EQ(withProgram.matrixUpdates, 1);
  EXPECT_EQ(withProgram.directDraws, 1);
  EXPECT_EQ(withProgram.lastPass, main);
  // A drawable without a program is still drawn directly, but there is nothing to send matrices
  // to, so its update is skipped.
  EXPECT_EQ(withoutProgram.matrixUpdates, 0);
  EXPECT_EQ(withoutProgram.directDraws, 1);
  EXPECT_EQ(hidden.directDraws, 0);
  // The drawable without a program leaves the current program as it was.
  EXPECT_EQ(GRPCURRENTPROGRAM::Program, &program);

  GRPCAMERA* camera = scene.GetActiveCamera();
  ExpectUniformMatrix(program, "viewMat", camera->GetViewMatrix());
  ExpectUniformMatrix(program, "projectionMat", *main->GetProjectionMatrix());
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(withProgram.lastView[i], camera->GetViewMatrix()[i]);
  GRPMATRIX expected;
  // Projection times view, the same order as in the vertex shader.
  expected.SetProduct(*main->GetProjectionMatrix(), camera->GetViewMatrix());
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(main->GetViewProjectionMatrix()[i], expected[i]);

  // With its own program the pass hands itself to every drawable.
  main->SetProgram(&program);
  main->SetUseOwnProgram(true);
  scene.Render();
  EXPECT_EQ(withProgram.passDraws, 1);
  EXPECT_EQ(withoutProgram.passDraws, 1);
  // In this mode visibility is not asked, so even the hidden drawable gets the call. The direct
  // count of 1 below is left from the first frame: a pass draws one way or the other, not both.
  EXPECT_EQ(hidden.passDraws, 1);
  EXPECT_EQ(withProgram.directDraws, 1);
}

TEST_F(PassGLTest, StencilEntriesApplyOnlyWithTheStencilFlag) {
  GRPPASS pass;
  pass.SetStencilFailOp(GL_ZERO);
  pass.SetStencilTest(true);
  pass.SetStencilMask(0x0F);
  // The state in GRPGL is shared and outlives a pass, so the test compares with what it finds here
  // and not with assumed defaults.
  const unsigned int failBefore = GRPGL::StencilFail;
  const unsigned int maskBefore = GRPGL::StencilWriteMask;

  // The operation and mask flags are set but STENCIL_TEST is not. The values stored in the pass
  // must then stay there, even though SetStencilTest(true) was called.
  pass.SetRenderFlags(GRPRENDERFLAG::STENCIL_OP | GRPRENDERFLAG::STENCIL_MASK);
  pass.ApplyRenderState();
  EXPECT_EQ(GRPGL::StencilFail, failBefore);
  EXPECT_EQ(GRPGL::StencilWriteMask, maskBefore);
  EXPECT_FALSE(GRPGL::StencilTest);

  // Adding keeps the two earlier flags, so the fail operation and the mask 0x0F now take effect
  // together with the test.
  pass.AddRenderFlags(GRPRENDERFLAG::STENCIL_TEST);
  pass.ApplyRenderState();
  EXPECT_TRUE(GRPGL::StencilTest);
  EXPECT_EQ(GRPGL::StencilFail, static_cast<unsigned>(GL_ZERO));
  EXPECT_EQ(GRPGL::StencilWriteMask, 0x0Fu);
  // The GRPGL fields are the program's own record; this asks the context itself, so the two are
  // shown to agree.
  GLint enabled = 0;
  glGetIntegerv(GL_STENCIL_TEST, &enabled);
  EXPECT_EQ(enabled, GL_TRUE);

  pass.DisableStencil();
  pass.ApplyRenderState();
  EXPECT_FALSE(GRPGL::StencilTest);
}

// Begin is called on a pass that is in no scene, so state, clear and message come from the pass
// alone.
TEST_F(PassGLTest, BeginAppliesTheStateClearsAndAnnouncesTheIteration) {
  GRPPASS pass;
  MESSAGEPROBE probe;
  probe.Subscribe(&pass);
  pass.SetBlending(true, 2);
  pass.AddRenderFlags(GRPRENDERFLAG::BLENDING | GRPRENDERFLAG::CULLING);
  pass.SetCulling(true, GL_FRONT);
  pass.SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  pass.SetClearMask(GL_COLOR_BUFFER_BIT);
  pass.Begin();

  EXPECT_TRUE(GRPGL::Blending);
  EXPECT_EQ(GRPGL::BlendMode, 2);
  EXPECT_EQ(GRPGL::CullFace, static_cast<unsigned>(GL_FRONT));
  // The test sets no front face, so counter-clockwise is what the pass applies by itself.
  EXPECT_EQ(GRPGL::FrontFace, static_cast<unsigned>(GL_CCW));
  std::array<unsigned char, 4> pixel{};
  glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  EXPECT_EQ(pixel, (std::array<unsigned char, 4>{0, 0, 255, 255}));
  ASSERT_EQ(probe.messages, std::vector<int>{GRPMESSAGE::PASS_BEGIN});
  EXPECT_EQ(probe.subjects[0], static_cast<GRPSUBJECT*>(&pass));
  // Blending would otherwise stay on in the shared state after this pass is gone.
  GRPGL::SetBlending(false, 0);
}
