// Sprites drawn on a real context: two sheets of one file name each show
// their own picture, and a sprite without depth test draws over what is there
// without writing depth, leaving the wrapper's blending and depth state as it
// found them.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "GLFixture.h"
#include "GRPGL.h"
#include "GRPNODE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "OffscreenTarget.h"
#include "SPRITE.h"
#include "sprite_fixture.h"

namespace {

using QUORL::SPRITE;
typedef std::array<unsigned char, 4> RGBA;

class Sprite : public GLFixture {
 protected:
  Sprite() : GLFixture(16, 16) {}
  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    root = std::make_unique<SpriteRoot>();
    target = std::make_unique<OffscreenTarget>(16, 16, OffscreenTarget::Colour::RGBA8, OffscreenTarget::Depth::Texture);
    glViewport(0, 0, 16, 16);
    view.LoadIdentity();
    projection.LoadIdentity();
  }
  void TearDown() override {
    target.reset();
    root.reset();
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }

  // A sprite covering the whole clip square (identity view and projection).
  std::unique_ptr<SPRITE> FullScreenSprite(SPRITE::SHEET* sheet) {
    std::unique_ptr<SPRITE> sprite(sheet->CreateSprite(2.0f, 2.0f));
    sprite->GetNode()->SetPosition(-1.0f, -1.0f, 0.0f);
    sprite->GetNode()->Update();
    return sprite;
  }

  void Draw(SPRITE& sprite) {
    UseProgram(sprite.GetProgram());
    sprite.UpdateMatrices(view, nullptr, projection);
    EXPECT_TRUE(sprite.DrawDirect(view, nullptr, projection));
  }

  void ClearFrame(float depth) {
    GRPGL::SetDepthMask(true);
    GRPGL::SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GRPGL::SetClearDepth(depth);
    GRPGL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  std::unique_ptr<SpriteRoot> root;
  std::unique_ptr<OffscreenTarget> target;
  GRPMATRIX view, projection;
};

}  // namespace

TEST_F(Sprite, TwoSheetsUnderOneNameEachDrawTheirOwnPicture) {
  root->WriteSolid("same.png", 4, 4, {255, 0, 0, 255});
  SPRITE::SHEET* first = SPRITE::SHEET::Create("same.png", 1, 1, 0);
  root->WriteSolid("same.png", 4, 4, {0, 255, 0, 255});
  SPRITE::SHEET* second = SPRITE::SHEET::Create("same.png", 2, 2, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first->GetProgram(), nullptr);
  std::unique_ptr<SPRITE> red = FullScreenSprite(first);
  std::unique_ptr<SPRITE> green = FullScreenSprite(second);

  ClearFrame(1.0f);
  Draw(*red);
  EXPECT_EQ(target->ReadRGBA8(8, 8), (RGBA{255, 0, 0, 255}));
  Draw(*green);
  EXPECT_EQ(target->ReadRGBA8(8, 8), (RGBA{0, 255, 0, 255}));
  Draw(*red);
  EXPECT_EQ(target->ReadRGBA8(3, 12), (RGBA{255, 0, 0, 255}));
}

TEST_F(Sprite, WithoutDepthTestItDrawsOverWithoutWritingDepthAndRestoresTheState) {
  root->WriteSolid("over.png", 4, 4, {0, 0, 255, 255});
  SPRITE::SHEET* sheet = SPRITE::SHEET::Create("over.png", 1, 1, 0);
  ASSERT_NE(sheet, nullptr);
  std::unique_ptr<SPRITE> sprite = FullScreenSprite(sheet);

  // A depth buffer at the near plane hides anything a depth test would test.
  ClearFrame(0.0f);
  GRPGL::SetDepthTest(true);
  GRPGL::SetDepthFunc(GL_LESS);
  GRPGL::SetDepthMask(true);
  GRPGL::SetBlending(false, 0);
  Draw(*sprite);
  EXPECT_EQ(target->ReadRGBA8(8, 8), (RGBA{0, 0, 255, 255}));
  EXPECT_FLOAT_EQ(target->ReadDepth(8, 8), 0.0f);
  EXPECT_FALSE(GRPGL::Blending);
  EXPECT_TRUE(GRPGL::DepthTest);
  EXPECT_TRUE(GRPGL::DepthWrites);
  GLboolean writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
  EXPECT_EQ(writes, GL_TRUE);

  // With its depth test on the same sprite is hidden; blending that was on
  // stays on, in mode 6.
  sprite->SetDepthTest(true);
  GRPGL::SetBlending(true, 2);
  ClearFrame(0.0f);
  Draw(*sprite);
  EXPECT_EQ(target->ReadRGBA8(8, 8), (RGBA{0, 0, 0, 255}));
  EXPECT_TRUE(GRPGL::Blending);
  EXPECT_EQ(GRPGL::BlendMode, 6);
  GRPGL::SetBlending(false, 0);
}
