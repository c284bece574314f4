// A text element of DejaVu Sans drawn for real: the letter A laid from its
// glyph element lights pixels inside the glyph's box only, and leaves the
// triangular counter of the A unlit.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "DejaVuFontsFolder.h"
#include "GLFixture.h"
#include "GRPFONT.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTCONTAINER.h"

namespace {

constexpr int kSide = 128;

class GlyphTextGL : public GLFixture {
 protected:
  GlyphTextGL() : GLFixture(kSide, kSide) {}
  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
  }
  void TearDown() override {
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }
};

bool Lit(int x, int y) {
  std::array<unsigned char, 4> pixel{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel[0] > 128 && pixel[2] < 128;
}

TEST_F(GlyphTextGL, LetterALightsItsBoxOnly) {
  DejaVuFontsFolder folder;
  ASSERT_TRUE(folder.ready);
  GRPFONT font;
  ASSERT_TRUE(font.Open("DejaVuSans.ttf"));

  // Scaled so that the A spans most of the view, centred on x 0, baseline
  // lowered to y -0.5.
  constexpr float scale = 6.0f;
  GRPNODE node;
  node.SetScale(scale);
  node.SetPosition(0.0f, -0.5f, 0.0f);
  GRPMATERIAL red;
  red.GetAttributes().SetDiffuse(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  red.GetAttributes().SetChanged();
  node.SetMaterial(&red);
  std::unique_ptr<GRPTEXTELEMENT> text(font.CreateTextElement(&node, "A", GRPTEXTCONTAINER::ALIGN_CENTER));
  ASSERT_NE(text, nullptr);
  ASSERT_GT(text->GetMesh()->GetIndexCount(), 0);
  text->SetProgram(GRPSHADERLIBRARY::Find("Diffuse"));
  ASSERT_NE(text->GetProgram(), nullptr);
  node.Update();
  node.UpdateWorldMatrix();

  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  GRPMATRIX identity;
  identity.LoadIdentity();
  text->UpdateMatrices(identity, nullptr, identity);
  UseProgram(text->GetProgram());  // a pass makes its program current before direct draws
  EXPECT_TRUE(text->DrawDirect(identity, nullptr, identity));

  // The glyph's box in pixels (the mesh's vertices through the node).
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  GRPMESH* mesh = text->GetMesh();
  for (int32_t i = 0; i < mesh->GetVertexCount(); ++i) {
    const float* p = mesh->GetVertices()[i].position;
    minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]);
    minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
  }
  auto toPixel = [](float clip) { return (clip * 0.5f + 0.5f) * kSide; };
  const int x0 = int(toPixel(minX * scale)), x1 = int(toPixel(maxX * scale));
  const int y0 = int(toPixel(minY * scale - 0.5f)), y1 = int(toPixel(maxY * scale - 0.5f));
  ASSERT_GT(x1 - x0, 20);
  ASSERT_GT(y1 - y0, 20);

  int inside = 0, outside = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const bool lit = Lit(x, y);
      const bool inBox = x >= x0 - 1 && x <= x1 + 1 && y >= y0 - 1 && y <= y1 + 1;
      if (lit && inBox) inside++;
      if (lit && !inBox) outside++;
    }
  EXPECT_GT(inside, (x1 - x0) * (y1 - y0) / 5);
  EXPECT_EQ(outside, 0);
  // The bottom centre between the legs is empty.
  EXPECT_FALSE(Lit((x0 + x1) / 2, y0 + 2));
  // The crossbar at about a third of the height is drawn across the middle.
  EXPECT_TRUE(Lit((x0 + x1) / 2, y0 + (y1 - y0) * 3 / 10));
}

}  // namespace
