// QUORL::INTRO drawn into the offscreen target: the picture of the running
// fade step, upright, scaled by the fade and always opaque.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "EntityDrawFixture.h"
#include "FACTORY.h"
#include "INTRO.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "SNDFACTORY.h"
#include "TEXTURE.h"
#include "texture_fixture.h"

using QUORL::INTRO;

namespace {

class EntityIntroDraw : public EntityDrawFixture {
 protected:
  void SetUp() override {
    EntityDrawFixture::SetUp();
    if (HasFatalFailure()) return;
    QUORL::FACTORY::Instance()->SetSoundFactory(new SNDFACTORY);  // silent
    root = std::make_unique<TextureRootFixture>();
    // Top half of the file red, bottom half green (half intensity).
    root->WritePNG("logo.png", 2, 2, 3, [](int, int y, int c) { return (y == 0 ? c == 0 : c == 1) ? 255 : 0; });
    intro.SetClock([this] { return now; });
  }
  void TearDown() override {
    root.reset();
    QUORL::MESH::LIBRARY::Destroy();  // while the context is still there
    QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
    EntityDrawFixture::TearDown();
  }

  void At(int ms) {
    now = std::chrono::steady_clock::time_point() + std::chrono::milliseconds(ms);
    intro.Update();
  }

  std::chrono::steady_clock::time_point now;
  std::unique_ptr<TextureRootFixture> root;
  INTRO intro;
};

}  // namespace

TEST_F(EntityIntroDraw, ThePictureIsUprightFadedAndOpaque) {
  intro.AddStep(1000, 1, "logo.png");
  At(0);
  ASSERT_NE(intro.GetMaterial(), nullptr);
  intro.GetMaterial()->GetTexture(0)->GetGLTexture();

  ClearTarget();
  intro.Draw();
  // A fade of 0 is black, not the clear colour.
  const PIXEL black = Pixel(4, 1);
  EXPECT_NEAR(black[0], 0.0f, 1e-3f);
  EXPECT_NEAR(black[1], 0.0f, 1e-3f);
  EXPECT_NEAR(black[2], 0.0f, 1e-3f);
  EXPECT_NEAR(black[3], 1.0f, 1e-3f);

  At(500);
  ClearTarget();
  intro.Draw();
  // The target's row 0 is the bottom of the screen.
  const PIXEL top = Pixel(4, Size - 2), bottom = Pixel(4, 1);
  EXPECT_NEAR(top[0], 0.5f, 0.01f);
  EXPECT_NEAR(top[1], 0.0f, 0.01f);
  EXPECT_NEAR(bottom[0], 0.0f, 0.01f);
  EXPECT_NEAR(bottom[1], 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(top[3], 1.0f);
  EXPECT_FLOAT_EQ(bottom[2], 0.0f);
}
