// Image-based lighting maps on a real context, built from a 16 x 8 float
// gradient written as an HDR file. llvmpipe takes seconds per build, so the
// suite builds its environment once and every test reads that one.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "GRPGL.h"
#include "LOG.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "PROFILER.h"
#include "SHADER.h"
#include "StbImageWrite.h"
#include "TEXTURE.h"
#include "TempDirectory.h"

using QUORL::MATERIAL;
using QUORL::SHADER;
using QUORL::TEXTURE;

namespace {

namespace fs = std::filesystem;

// The tests share one window, folder and environment through the statics below: SetUpTestSuite
// fills them once, SetUp fails a test when they are missing, and the tests compare against that
// single build. A test that changes GL state or the libraries affects the ones after it, so order
// matters here.
class EntityIBL : public ::testing::Test {
 protected:
  static constexpr int Size = 16;

  // A gradient: red grows along x, green along y, blue constant, values
  // up to 4 so the float path matters.
  static void WriteGradient(const fs::path& file) {
    // Filled row by row with x innermost, three floats per pixel, to match the 16, 8, 3 passed to
    // the writer. The last pixel (x 15, y 7) gets red 4.0, green 1.0, blue 0.5.
    std::vector<float> rgb;
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 16; x++) {
        rgb.push_back(4.0f * float(x) / 15.0f);
        rgb.push_back(float(y) / 7.0f);
        rgb.push_back(0.5f);
      }
    // A failed ASSERT returns from this helper only; SetUpTestSuite goes on, and the failure
    // surfaces again when the environment is checked.
    ASSERT_NE(stbi_write_hdr(file.c_str(), 16, 8, 3, rgb.data()), 0);
  }

  static void SetUpTestSuite() {
    window = new GLTestWindow(Size, Size);
    // Leaves environment null when there is no context; SetUp then reports the window's error for
    // each test instead of letting it call GL.
    if (!window->IsReady()) return;
    QUORL::LOG::GetInstance()->SetEnabled(false);
    GRPPROFILER::SetEnabled(false);
    GRPGL::Init();
    SHADER::RegisterDefaults();

    folder = MakeTempFolder("quorl_ibl_");
    ASSERT_FALSE(folder.empty());
    WriteGradient(folder / "gradient.hdr");
    WriteGradient(folder / "second.hdr");
    // Eight bits per channel, 4 x 4 RGBA, so a row is 16 bytes. It exists to be refused as an
    // environment later.
    const unsigned char grey[4 * 4 * 4] = {};
    stbi_write_png((folder / "plain.png").c_str(), 4, 4, 4, grey, 16);
    MATERIAL::LIBRARY::Instance()->SetRoot(folder.string());

    // State chosen to be recognisable after the build: an odd viewport that has to come back, and
    // three switches turned on that have to end up off. BuildLeavesTheStateAsSpecified reads the
    // result.
    GRPGL::RENDERBUFFER::BindFramebuffer(0);
    GRPGL::PushViewport(1, 2, 9, 10);
    GRPGL::SetDepthTest(true);
    GRPGL::SetBlending(true, 0);
    GRPGL::SetCulling(true, GL_BACK, GL_CCW);
    // Sampled right before and after the build, so the difference counts only the framebuffers
    // that GetEnvironment makes.
    framebuffersBefore = GRPPROFILER::FramebuffersCreated;
    environment = MATERIAL::LIBRARY::Instance()->GetEnvironment("gradient.hdr");
    framebuffersAfter = GRPPROFILER::FramebuffersCreated;
  }

  static void TearDownTestSuite() {
    if (window->IsReady()) {
      // The libraries go while the context is still alive, because freeing GL textures needs it;
      // the window is deleted last.
      QUORL::MESH::LIBRARY::Destroy();
      MATERIAL::LIBRARY::Destroy();
      GRPGL::Shutdown();
      fs::remove_all(folder);
    }
    delete window;
    window = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(window->IsReady()) << window->Error();
    ASSERT_NE(environment, nullptr);
  }

  static int LevelWidth(uint32_t texture, uint32_t target, uint32_t face, int level) {
    // Binding takes the whole texture's target, while the size query takes a single face. For a
    // 2-D texture both are GL_TEXTURE_2D.
    GRPGL::TEXTURE::Bind(0, target, texture);
    // Starts at -1 so that a query that writes nothing cannot pass for a real size.
    GLint width = -1;
    glGetTexLevelParameteriv(face, level, GL_TEXTURE_WIDTH, &width);
    return width;
  }

  // Every texel of one face (or of a 2-D texture) at a level, RGBA floats.
  static std::vector<float> Texels(uint32_t texture, uint32_t target, uint32_t face, int level) {
    // LevelWidth also leaves the texture bound, which glGetTexImage below relies on. The buffer is
    // sized width by width, so this works for square levels only. Texel (x, y) starts at (y *
    // width + x) * 4.
    const int width = LevelWidth(texture, target, face, level);
    std::vector<float> texels(size_t(width) * size_t(width) * 4);
    glGetTexImage(face, level, GL_RGBA, GL_FLOAT, texels.data());
    return texels;
  }

  static GLTestWindow* window;
  static fs::path folder;
  static MATERIAL* environment;
  static int framebuffersBefore, framebuffersAfter;
};

GLTestWindow* EntityIBL::window = nullptr;
fs::path EntityIBL::folder;
MATERIAL* EntityIBL::environment = nullptr;
int EntityIBL::framebuffersBefore = 0;
int EntityIBL::framebuffersAfter = 0;

TEST_F(EntityIBL, MaterialHoldsTheFourMapsUnderTheirNames) {
  auto* library = MATERIAL::LIBRARY::Instance();
  EXPECT_EQ(environment->GetName(), "gradient.hdr");
  EXPECT_EQ(library->Find("gradient.hdr"), environment);
  EXPECT_EQ(environment->GetTextures().size(), 4u);
  // The maps sit in slots 9 to 12 and slot 0 stays empty. Names are indexed by slot - 9, so slot
  // 11 is checked against the prefilter name.
  EXPECT_FALSE(environment->HasTexture(0));
  const std::array<std::string, 4> names = {"gradient.hdr", "gradient.hdr_irradiance", "gradient.hdr_prefilter",
                                            "brdf"};
  for (int slot = 9; slot <= 12; slot++) {
    TEXTURE* texture = environment->GetTexture(slot);
    ASSERT_NE(texture, nullptr) << slot;
    EXPECT_EQ(texture->GetName(), names[size_t(slot - 9)]);
    EXPECT_EQ(library->FindTexture(texture->GetName()), texture);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetTarget(), slot == 12 ? GLenum(GL_TEXTURE_2D) : GLenum(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(texture->GetImage(), nullptr);
  }
}

TEST_F(EntityIBL, LevelsHaveTheirSizes) {
  const uint32_t prefilter = environment->GetTexture(11)->GetGLTexture();
  // Widths halve per level: 128, 64, 32, 16, 8.
  for (int level = 0; level < 5; level++)
    EXPECT_EQ(LevelWidth(prefilter, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, level), 128 >> level);
  const uint32_t irradiance = environment->GetTexture(10)->GetGLTexture();
  EXPECT_EQ(LevelWidth(irradiance, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0), 32);
  EXPECT_EQ(LevelWidth(irradiance, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 3), 4);
  EXPECT_EQ(
      LevelWidth(environment->GetTexture(9)->GetGLTexture(), GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0),
      512);
  EXPECT_EQ(LevelWidth(environment->GetTexture(12)->GetGLTexture(), GL_TEXTURE_2D, GL_TEXTURE_2D, 0), 512);
}

// The maps hold what the image gives: the gradient's constant blue (0.5)
// everywhere on the environment, a smooth positive irradiance, and a BRDF
// table whose scale and bias sum to about 1 at a head-on smooth view.
TEST_F(EntityIBL, MapsHoldTheImagesLight) {
  for (uint32_t face = 0; face < 6; face++) {
    const std::vector<float> cube = Texels(environment->GetTexture(9)->GetGLTexture(), GL_TEXTURE_CUBE_MAP,
                                           GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0);
    // Blue of the middle texel of a 512 wide face. Only blue is the same in every direction, so it
    // can be checked without knowing how a face is oriented.
    EXPECT_NEAR(cube[(256 * 512 + 256) * 4 + 2], 0.5f, 0.01f) << face;
    const std::vector<float> irradiance = Texels(environment->GetTexture(10)->GetGLTexture(), GL_TEXTURE_CUBE_MAP,
                                                 GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0);
    // Cosine-weighted mean of a constant 0.5, times pi / (count / sum of weights).
    EXPECT_NEAR(irradiance[(16 * 32 + 16) * 4 + 2], 0.5f, 0.05f) << face;
    const std::vector<float> prefilter = Texels(environment->GetTexture(11)->GetGLTexture(), GL_TEXTURE_CUBE_MAP,
                                                GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 2);
    // Level 2 is 128 >> 2 = 32 wide, hence the same index as for the irradiance map.
    EXPECT_NEAR(prefilter[(16 * 32 + 16) * 4 + 2], 0.5f, 0.02f) << face;
  }
  const std::vector<float> brdf = Texels(environment->GetTexture(12)->GetGLTexture(), GL_TEXTURE_2D, GL_TEXTURE_2D, 0);
  const size_t smoothHeadOn = (size_t(8) * 512 + 500) * 4;  // NdotV ~0.98, roughness ~0.02
  EXPECT_NEAR(brdf[smoothHeadOn] + brdf[smoothHeadOn + 1], 1.0f, 0.05f);
  // Fails if the two channels were swapped, which the sum alone would not notice.
  EXPECT_GT(brdf[smoothHeadOn], brdf[smoothHeadOn + 1]);
}

TEST_F(EntityIBL, BuildLeavesTheStateAsSpecified) {
  // Reads live state, so it depends on the tests before it only binding and reading textures.
  EXPECT_EQ(GRPGL::GetViewport().x, 1);
  EXPECT_EQ(GRPGL::GetViewport().y, 2);
  EXPECT_EQ(GRPGL::GetViewport().width, 9u);
  EXPECT_EQ(GRPGL::GetViewport().height, 10u);
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // One framebuffer has to serve all four maps.
  EXPECT_EQ(framebuffersAfter - framebuffersBefore, 1);
}

TEST_F(EntityIBL, SecondCallFindsTheMaterialAndRendersNothing) {
  const int framebuffers = GRPPROFILER::FramebuffersCreated;
  const unsigned int textures = GRPGL::TEXTURE::HighestId;
  EXPECT_EQ(MATERIAL::LIBRARY::Instance()->GetEnvironment("gradient.hdr"), environment);
  EXPECT_EQ(GRPPROFILER::FramebuffersCreated, framebuffers);
  EXPECT_EQ(GRPGL::TEXTURE::HighestId, textures);
}

TEST_F(EntityIBL, UnreadableOrEightBitImagesGiveNothing) {
  auto* library = MATERIAL::LIBRARY::Instance();
  const size_t textures = library->GetTextureCount();
  const size_t materials = library->GetMaterialCount();
  // Asked twice, so a failed first call cannot leave behind something that the second one finds.
  for (int call = 0; call < 2; call++) EXPECT_EQ(library->GetEnvironment("missing.hdr"), nullptr);
  {
    LogCapture log;
    EXPECT_EQ(library->GetEnvironment("plain.png"), nullptr);
    EXPECT_FALSE(log.From("QUORL::MATERIAL::LIBRARY::CreateEnvironment").empty());
  }
  EXPECT_EQ(library->CreateEnvironment(static_cast<QUORL::IMAGE*>(nullptr)), nullptr);
  // Equal counts show that no refused image left a half-made texture or material registered.
  EXPECT_EQ(library->GetTextureCount(), textures);
  EXPECT_EQ(library->GetMaterialCount(), materials);
  EXPECT_EQ(library->Find("missing.hdr"), nullptr);
}

// Runs last in the file: it builds a whole second environment.
TEST_F(EntityIBL, SecondEnvironmentReusesTheBRDFTable) {
  // The first build left blending off; turning it on again gives the check after the second build
  // something to detect.
  GRPGL::SetBlending(true, 0);
  MATERIAL* second = MATERIAL::LIBRARY::Instance()->GetEnvironment("second.hdr");
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, environment);
  // The table does not depend on the image, so both materials share one texture, while each has
  // its own cube map in slot 9.
  EXPECT_EQ(second->GetTexture(12), environment->GetTexture(12));
  EXPECT_NE(second->GetTexture(9), environment->GetTexture(9));
}

}  // namespace
