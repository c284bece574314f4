// Particle generators drawn into the offscreen target with identity camera
// matrices: one sprite at the screen centre from each kind, its texture
// read back, and the instanced kind's angle offset turning the sprite.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <memory>

#include "EntityDrawFixture.h"
#include "MESH.h"
#include "NODE.h"
#include "PARTICLE.h"
#include "SCENE.h"
#include "texture_fixture.h"

using QUORL::NODE;
using namespace QUORL::PARTICLE;

namespace {

uint64_t fakeNow = 0;
uint64_t FakeClock() { return fakeNow; }

class EntityParticle : public EntityDrawFixture {
 protected:
  void SetUp() override {
    EntityDrawFixture::SetUp();
    if (HasFatalFailure()) return;
    root = std::make_unique<TextureRootFixture>();
    // Left half red, right half green.
    root->WritePNG("spark.png", 8, 8, 4, [](int x, int, int c) {
      if (c == 3) return 255;
      if (c == 0) return x < 4 ? 255 : 0;
      if (c == 1) return x < 4 ? 0 : 255;
      return 0;
    });
    fakeNow = 5000;
    GENERATOR::SetClock(FakeClock);
    GENERATOR::ResetAccumulators();
    QUORL::SCENE::SetProcessActiveCamera(nullptr);
  }
  void TearDown() override {
    DeleteAll();  // while the context is still there
    GENERATOR::SetClock(nullptr);
    root.reset();
    NODE::DeleteAll();
    QUORL::MESH::LIBRARY::Destroy();
    EntityDrawFixture::TearDown();
  }

  // Half a unit in front of the identity camera, facing it.
  NODE* Emitter() {
    NODE* node = NODE::Create();
    node->SetPosition(0, 0, 0.5f);
    return node;
  }

  static bool Reddish(const PIXEL& p) { return p[0] > 0.5f && p[1] < 0.2f; }
  static bool Greenish(const PIXEL& p) { return p[1] > 0.5f && p[0] < 0.2f; }

  std::unique_ptr<TextureRootFixture> root;
};

TEST_F(EntityParticle, PointGeneratorDrawsATexturedSprite) {
  POINTGENERATOR* generator = CreatePointGenerator("spark.png");
  generator->SetNode(Emitter());
  generator->SetSize(0.018f)->SetGrowth(0.0f);  // 16 pixels: 1000 x size / |(0, 0, 0.5, 1)|
  generator->Update();
  fakeNow += 1;
  generator->Update();
  ASSERT_EQ(generator->GetParticles()[0].life > 0.0f, true);

  ClearTarget();
  generator->Draw();
  EXPECT_TRUE(Reddish(Pixel(1, 4))) << Pixel(1, 4)[0] << " " << Pixel(1, 4)[1];
  EXPECT_TRUE(Greenish(Pixel(6, 4))) << Pixel(6, 4)[0] << " " << Pixel(6, 4)[1];
  EXPECT_FALSE(GRPGL::GetBlending());

  // 4 pixels across: 1000 x size over the length of (0, 0, 0.5, 1).
  generator->GetParticles()[0].size = 0.004f * std::sqrt(1.25f);
  ClearTarget();
  generator->Draw();
  EXPECT_EQ(Pixel(1, 4), clearColour);
  EXPECT_TRUE(Reddish(Pixel(2, 4)));
  EXPECT_TRUE(Greenish(Pixel(5, 4)));
  EXPECT_EQ(Pixel(6, 4), clearColour);
}

TEST_F(EntityParticle, InstancedGeneratorDrawsAndTurnsItsSprites) {
  INSTANCEDGENERATOR* generator = CreateInstancedGenerator("spark.png");
  generator->SetNode(Emitter());
  // Slow time: a whole second of emission passes while the particle barely
  // moves; 16 pixels: 100 x size / |(0, 0, 0.5, 1)|.
  generator->SetSpeed(0.001f);
  generator->SetSize(0.18f)->SetGrowth(0.0f);
  generator->Update();
  ASSERT_NE(generator->GetParticleBuffer(), 0u);
  fakeNow += 1001000;
  generator->Update();

  // The buffer holds the emitted record, aged by its first second.
  PARTICLEDATA first;
  glBindBuffer(GL_ARRAY_BUFFER, generator->GetParticleBuffer());
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(first), &first);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_NEAR(first.life, 0.9f, 1e-3f);
  EXPECT_EQ(first.owner, generator->GetHandle());

  // Moving up the screen turns the sprite a quarter turn: the halves lie
  // above and below each other.
  ClearTarget();
  generator->Draw();
  EXPECT_TRUE(Reddish(Pixel(1, 1)) || Greenish(Pixel(1, 1)));
  EXPECT_EQ(Reddish(Pixel(1, 1)), Reddish(Pixel(6, 1)));
  EXPECT_NE(Reddish(Pixel(1, 1)), Reddish(Pixel(1, 6)));

  // Another quarter turn: the halves lie side by side again.
  generator->SetAngleOffset(90.0f);
  ClearTarget();
  generator->Draw();
  EXPECT_TRUE(Reddish(Pixel(1, 1)) || Greenish(Pixel(1, 1)));
  EXPECT_NE(Reddish(Pixel(1, 1)), Reddish(Pixel(6, 1)));
  EXPECT_EQ(Reddish(Pixel(1, 1)), Reddish(Pixel(1, 6)));
  EXPECT_FALSE(GRPGL::AlphaToCoverage);

  // Deleted with a context current, it hands its GL names back.
  const unsigned int vertexArray = generator->GetVertexArray();
  const int pending = GRPGL::BUFFER::GetPendingDeletes();
  DeleteAll();
  EXPECT_EQ(GRPGL::BUFFER::GetPendingDeletes(), pending + 2);
  EXPECT_FALSE(glIsVertexArray(vertexArray));
}

}  // namespace
