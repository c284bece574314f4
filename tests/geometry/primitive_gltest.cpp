// The builder's primitives drawn on a real context, and the builder's life
// alongside the renderer.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "GLFixture.h"
#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPMATRIX.h"
#include "GRPNODE.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPOBJECTLIBRARY.h"
#include "GRPRENDERER.h"
#include "GRPSCREEN.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"

namespace {

using PIXEL = std::array<unsigned char, 4>;
constexpr PIXEL kRed = {255, 0, 0, 255};
constexpr PIXEL kBlue = {0, 0, 255, 255};

PIXEL PixelAt(int x, int y) {
  PIXEL pixel{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel;
}

// Draws elements in red with the "Diffuse" program over a blue clear.
class PrimitiveGL : public GLFixture {
 protected:
  PrimitiveGL(int width, int height) : GLFixture(width, height) {}
  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    red.GetAttributes().SetDiffuse(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
    red.GetAttributes().SetChanged();
    node.SetMaterial(&red);
    node.Update();
    node.UpdateWorldMatrix();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override {
    GRPOBJECTBUILDER::DestroyInstance();
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }

  void Draw(GRPELEMENT* element, GRPMATRIX& projection) {
    ASSERT_NE(element, nullptr);
    element->SetNode(&node);
    element->SetProgram(GRPSHADERLIBRARY::Find("Diffuse"));
    ASSERT_NE(element->GetProgram(), nullptr);
    GRPMATRIX view;
    view.LoadIdentity();
    element->UpdateMatrices(view, nullptr, projection);
    UseProgram(element->GetProgram());  // a pass makes its program current before direct draws
    EXPECT_TRUE(element->DrawDirect(view, nullptr, projection));
    element->SetNode(nullptr);
  }

  GRPMATERIAL red;
  GRPNODE node;
};

class PlaneGL : public PrimitiveGL {
 protected:
  PlaneGL() : PrimitiveGL(64, 64) {}
};

// 100 × 60 units over a window of 108 × 68 pixels: x and y from −4, so
// pixel (i, j) covers the unit square at (i − 4, j − 4).
class RoundedRectangleGL : public PrimitiveGL {
 protected:
  RoundedRectangleGL() : PrimitiveGL(108, 68) {}
  GRPMATRIX Orthographic() {
    GRPMATRIX projection;
    projection.Ortho(-4, 104, -4, 64, -1, 1);
    return projection;
  }
};

class FixedScreen : public GRPSCREEN {
 public:
  FixedScreen() {
    width = 32;
    height = 32;
  }
  int ShowCursor(bool) override { return 0; }
  bool Show(bool) override { return true; }
  bool Create() override { return true; }
  bool SwapBuffers() override { return true; }
  bool Destroy() override { return true; }
};

class RendererBuilderGL : public GLFixture {};

}  // namespace

TEST_F(PlaneGL, FullPlaneFillsTheViewport) {
  std::unique_ptr<GRPELEMENT> plane(GRPOBJECTBUILDER::CreatePlane(1, false));
  GRPMATRIX identity;
  identity.LoadIdentity();
  Draw(plane.get(), identity);
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {32, 32}})
    EXPECT_EQ(PixelAt(x, y), kRed) << x << "," << y;
}

TEST_F(RoundedRectangleGL, CornersStayClearInsideIsFilled) {
  std::unique_ptr<GRPELEMENT> rounded(GRPOBJECTBUILDER::GetInstance()->CreateRoundedRectangle(100, 60, 10, 1, 1, 0, 0));
  // A fresh ear clipper winds its triangles for the back (seen from +z), so
  // they are drawn without culling.
  GRPGL::SetCulling(false, GL_BACK, GL_CCW);
  GRPMATRIX projection = Orthographic();
  Draw(rounded.get(), projection);
  EXPECT_EQ(PixelAt(4 + 1, 4 + 1), kBlue);  // the rounded-off corner
  EXPECT_EQ(PixelAt(4 + 50, 4 + 30), kRed);
  EXPECT_EQ(PixelAt(4 + 1, 4 + 30), kRed);
  EXPECT_EQ(PixelAt(4 + 98, 4 + 58), kBlue);
  EXPECT_EQ(PixelAt(4 + 50, 4 + 58), kRed);
}

TEST_F(RoundedRectangleGL, BorderFillsItsBandAndLeavesTheCentre) {
  std::unique_ptr<GRPELEMENT> border(GRPOBJECTBUILDER::GetInstance()->CreateBorder(100, 60, 0, 4, 15));
  GRPMATRIX projection = Orthographic();
  Draw(border.get(), projection);
  // The band lies outside the edges: x from −4 to 0 on the left.
  EXPECT_EQ(PixelAt(1, 34), kRed);
  EXPECT_EQ(PixelAt(106, 34), kRed);
  EXPECT_EQ(PixelAt(54, 1), kRed);
  EXPECT_EQ(PixelAt(54, 66), kRed);
  EXPECT_EQ(PixelAt(0, 0), kRed);  // the mitred corner
  EXPECT_EQ(PixelAt(54, 34), kBlue);
  EXPECT_EQ(PixelAt(4 + 1, 34), kBlue);
}

TEST_F(RendererBuilderGL, TheRendererMakesTheBuilderAndFreesIt) {
  GRPOBJECTBUILDER::DestroyInstance();
  FixedScreen screen;
  {
    GRPRENDERER renderer(&screen, nullptr);
    GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::FindInstance();
    ASSERT_NE(builder, nullptr);
    EXPECT_NE(builder->GetFontManager(), nullptr);
    EXPECT_NE(builder->earClipping, nullptr);
    ASSERT_NE(GRPOBJECTLIBRARY::GetInstance(), nullptr);
  }
  // AddressSanitizer checks that the builder, its font manager, the object
  // library and its loader went with the renderer.
  EXPECT_EQ(GRPOBJECTBUILDER::FindInstance(), nullptr);
  EXPECT_EQ(GRPOBJECTLIBRARY::FindInstance(), nullptr);
}
