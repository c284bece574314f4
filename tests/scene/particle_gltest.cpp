// Particle generators on a real context: billboards drawn by a pass, the GL
// state they leave behind, and no draw at all while nothing is alive.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "../passes/pass_probes.h"
#include "GRPCAMERA.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPPARTICLE.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "PROFILER.h"
#include "PngWriter.h"
#include "RANDOM.h"
#include "RESOURCEFOLDERS.h"
#include "RetainedGLFixture.h"
#include "TempDirectory.h"

namespace {

int64_t fakeNow = 0;
int64_t FakeClock() { return fakeNow; }

class ParticleGLTest : public GLFixture {
 protected:
  ParticleGLTest() : GLFixture(64, 64) {}

  void SetUp() override {
    GLFixture::SetUp();
    root = MakeTempFolder("quorlparticlegl");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/graphics");
    const pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(4, 4, {255, 255, 255, 255}));
    std::ofstream(root + "/graphics/particle.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), png.size());
    RESOURCEFOLDERS::Instance()->SetBase(root);
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    // A new context starts with no program in use, whatever the last test left.
    GRPCURRENTPROGRAM::Reset();
    fakeNow = 5000;
    GRPPARTICLE::SetClock(FakeClock);
    RandomSetSeed(28);
  }
  void TearDown() override {
    GRPPARTICLE::SetClock(nullptr);
    GRPMATERIALLIBRARY::DestroyInstance();
    GRPSHADERLIBRARY::Release();
    RESOURCEFOLDERS::Destroy();
    std::filesystem::remove_all(root);
    GLFixture::TearDown();
  }

  // The first update reads the clock; moving it on makes the next update
  // spawn one particle, and later ones (the clock held) none.
  static void ArmOneSpawn(GRPPARTICLE::GENERATOR& generator) {
    generator.Update();
    fakeNow += 101;
  }

  std::string root;
};

}  // namespace

TEST_F(ParticleGLTest, APassDrawsALiveParticleAndTheStateIsRestoredAfter) {
  PLAINSCREEN screen(64, 64);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
  scene.GetActiveCamera()->SetPosition(0.0f, 0.0f, 100.0f);
  GRPPASS* main = scene.GetMainPass();
  main->SetClearColor(GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
  main->SetClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  GRPPARTICLE::GENERATOR generator("particle.png");
  generator.SetEmission(1.0f, GRPVECTOR(0.0f, 0.0f, 0.0f));
  generator.SetMaximumSize(2000.0f);  // 10 units after the first step
  ASSERT_TRUE(main->AddDrawable(&generator));
  // The clock is shared: another generator's update arms the spawn, so the
  // first frame of this one (no program yet when the pass looks) draws.
  GRPPARTICLE::GENERATOR other;
  ArmOneSpawn(other);
  scene.Render();
  EXPECT_GT(PixelAt(32, 32)[0], 200);
  EXPECT_EQ(PixelAt(2, 2)[0], 0);

  for (int frame = 0; frame < 3; frame++) scene.Render();
  ASSERT_NE(generator.GetProgram(), nullptr);
  EXPECT_EQ(generator.GetProgram()->GetName(), "Particle");
  const std::array<unsigned char, 4> centre = PixelAt(32, 32);
  EXPECT_GT(centre[0], 200);
  EXPECT_GT(centre[1], 200);
  EXPECT_GT(centre[2], 200);
  EXPECT_EQ(generator.GetMesh()->GetVertexCount(), 4);
  EXPECT_FALSE(generator.GetMesh()->IsStatic());

  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint value = 0;
  glGetIntegerv(GL_CULL_FACE_MODE, &value);
  EXPECT_EQ(value, GL_BACK);
  glGetIntegerv(GL_FRONT_FACE, &value);
  EXPECT_EQ(value, GL_CCW);
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_EQ(depthWrites, GL_TRUE);
  main->RemoveDrawable(&generator);
}

TEST_F(ParticleGLTest, DrawsWhileTheParticleLivesAndNothingOnceItIsGone) {
  GRPMATRIX view, projection;
  view.LoadIdentity();
  projection.LoadIdentity();
  GRPPARTICLE::GENERATOR generator("particle.png");
  ArmOneSpawn(generator);

  // Drawn by each of its first 199 steps, not by the 200th.
  for (int step = 1; step <= 200; step++) {
    const int32_t before = GRPPROFILER::DrawCalls;
    generator.UpdateMatrices(view, nullptr, projection);
    EXPECT_TRUE(generator.DrawDirect(view, nullptr, projection));
    if (step == 199) {
      EXPECT_EQ(GRPPROFILER::DrawCalls, before + 1);
    } else if (step == 200) {
      EXPECT_EQ(GRPPROFILER::DrawCalls, before);
    }
  }

  // With nothing alive the state is left exactly as it was.
  GRPGL::SetBlending(true, 2);
  GRPGL::SetCulling(false, GL_BACK, GL_CCW);
  GRPGL::SetDepthTest(false);
  const int32_t before = GRPPROFILER::DrawCalls;
  EXPECT_TRUE(generator.DrawDirect(view, nullptr, projection));
  EXPECT_EQ(GRPPROFILER::DrawCalls, before);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(ParticleGLTest, QuadsFaceTheCameraCarryTheParticleAndPickTheirGridCell) {
  // A view turned a quarter round y: the camera's right is world -z.
  GRPMATRIX view, projection;
  view.LoadIdentity();
  view[0] = 0.0f;
  view[8] = -1.0f;
  view[2] = 1.0f;
  view[10] = 0.0f;
  projection.LoadIdentity();
  GRPPARTICLE::GENERATOR generator("particle.png");
  generator.SetFrameGrid(4, 2);
  generator.SetEmission(1.0f, GRPVECTOR(0.0f, 0.0f, 0.0f));
  ArmOneSpawn(generator);
  generator.UpdateMatrices(view, nullptr, projection);
  generator.DrawDirect(view, nullptr, projection);

  // The program got projection x view as its model-view-projection matrix.
  GLfloat uploaded[16] = {};
  const GLuint id = generator.GetProgram()->GetProgram();
  glGetUniformfv(id, glGetUniformLocation(id, "modelviewprojectionMat"), uploaded);
  const GRPMATRIX expected = projection * view;
  for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(uploaded[i], expected[i]) << i;

  const GRPPARTICLE::PARTICLE& p = generator.GetParticles()[0];
  ASSERT_EQ(p.frame, 7);
  GRPMESH* mesh = generator.GetMesh();
  ASSERT_EQ(mesh->GetVertexCount(), 4);
  ASSERT_EQ(mesh->GetIndexCount(), 6);
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const float cell[4][2] = {{0.75f, 0.5f}, {1.0f, 0.5f}, {1.0f, 1.0f}, {0.75f, 1.0f}};
  for (int c = 0; c < 4; c++) {
    const GRPMESH::VERTEX& v = mesh->GetVertices()[c];
    EXPECT_FLOAT_EQ(v.position[0], p.position.x) << c;
    EXPECT_FLOAT_EQ(v.position[1], p.position.y + corners[c][1] * p.size) << c;
    EXPECT_FLOAT_EQ(v.position[2], p.position.z - corners[c][0] * p.size) << c;
    EXPECT_FLOAT_EQ(v.normal[0], p.size);
    EXPECT_FLOAT_EQ(v.normal[1], p.life);
    EXPECT_FLOAT_EQ(v.normal[2], 7.0f);
    EXPECT_FLOAT_EQ(v.texCoord[0], cell[c][0]) << c;
    EXPECT_FLOAT_EQ(v.texCoord[1], cell[c][1]) << c;
  }
  const uint32_t order[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; i++) EXPECT_EQ(mesh->GetIndices()[i], order[i]);
}
