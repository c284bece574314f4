// Lights on a real context: the spot light's shadow target and the material
// block uploaded under a light's specular colour.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "GLFixture.h"
#include "GRPGL.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPMATERIALATTRIBUTES.h"
#include "GRPRENDERTARGET.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTURE.h"

namespace {

// The material library is destroyed before the base TearDown, so its clean-up runs while the
// fixture is still in place.
class LightGL : public GLFixture {
 protected:
  LightGL() : GLFixture(16, 16) {}
  void TearDown() override {
    GRPMATERIALLIBRARY::DestroyInstance();
    GLFixture::TearDown();
  }
};

}  // namespace

TEST_F(LightGL, SpotLightGetsOneShadowTarget) {
  if (HasFatalFailure()) return;
  GRPLIGHT light;
  light.SetType(GRPLIGHT::SPOT);
  // For a spot light this call also creates the render target and depth texture and sizes the
  // light's viewport to match, 512 by 512.
  light.BuildMatrices();
  GRPRENDERTARGET* target = light.GetRenderTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetWidth(), 512);
  EXPECT_EQ(target->GetHeight(), 512);
  ASSERT_NE(light.GetDepthTexture(), nullptr);
  EXPECT_EQ(light.GetDepthTexture()->GetName(), "Default Light Name::DepthRenderTexture");
  float width = 0, height = 0;
  light.GetViewport()->GetSize(width, height);
  EXPECT_FLOAT_EQ(width, 512.0f);
  EXPECT_FLOAT_EQ(height, 512.0f);

  // Building again must reuse the target, as the same pointer shows; otherwise each rebuild would
  // make another one.
  light.BuildMatrices();
  EXPECT_EQ(light.GetRenderTarget(), target);

  // A light aimed at a node draws its shadow into a 2-D depth texture.
  GRPNODE aim;
  GRPLIGHT aimed;
  aimed.SetType(GRPLIGHT::SPOT);
  aimed.SetTarget(&aim);
  aimed.BuildMatrices();
  ASSERT_NE(aimed.GetDepthTexture(), nullptr);
  EXPECT_FALSE(aimed.GetDepthTexture()->IsCubeMap());
  EXPECT_NE(aimed.GetRenderTarget()->GetFramebuffer(), 0u);
}

TEST_F(LightGL, UploadLitScalesTheSpecularColumnByTheLight) {
  if (HasFatalFailure()) return;
  GRPSHADERLIBRARY::Release();
  GRPCURRENTPROGRAM::Reset();
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
  GRPSHADERPROGRAM* program = GRPSHADERLIBRARY::Find("Diffuse");
  ASSERT_NE(program, nullptr);
  // UploadLit receives only a uniform location, so the program it belongs to has to be current
  // before the call.
  UseProgram(program);

  GRPMATERIALATTRIBUTES block;
  block.SetSpecular(GRPCOLOR(0.8f, 0.6f, 0.4f, 1.0f));
  block.SetDiffuseFactor(0.5f);
  block.BuildMatrix();
  // A copy, not a reference, so that later changes to the block cannot alter the expected values.
  const GRPMATRIX before = block.GetMatrix();
  GRPLIGHT light;
  light.SetSpecular(GRPCOLOR(0.5f, 0.25f, 1.0f, 1.0f));
  const int location = program->GetLocation(GRPSHADERPROGRAM::MATERIALDATAMAT);
  block.UploadLit(2.0f, &light, location);

  // Reads back what GL really holds. Entries 4 to 6 are the specular column, multiplied channel by
  // channel with the light's colour; its three factors differ, so swapped channels would show.
  // Entry 13 is 0.5 x 2 = 1.
  float m[16] = {};
  glGetUniformfv(program->GetProgram(), location, m);
  EXPECT_FLOAT_EQ(m[4], before.elements[4] * 0.5f);
  EXPECT_FLOAT_EQ(m[5], before.elements[5] * 0.25f);
  EXPECT_FLOAT_EQ(m[6], before.elements[6] * 1.0f);
  EXPECT_FLOAT_EQ(m[13], 1.0f);  // diffuse factor x scale
  EXPECT_FLOAT_EQ(m[0], before.elements[0]);
  GRPSHADERLIBRARY::Release();
  GRPCURRENTPROGRAM::Reset();
}
