// QUORL::FRAMEBUFFER and its kinds on a real context: targets filled with
// known float colours, the effect passes, and the textures read back as
// floats. One context serves every test.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "APPLICATION.h"
#include "ENTITY.h"
#include "FRAMEBUFFER.h"
#include "GLTestWindow.h"
#include "GRPCONFIG.h"
#include "GRPGL.h"
#include "LIGHT.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "PROFILER.h"
#include "SCENE.h"
#include "SHADER.h"

using QUORL::BLOOM;
using QUORL::ENTITY;
using QUORL::FRAMEBUFFER;
using QUORL::HDRFIX;
using QUORL::MATERIAL;
using QUORL::MESH;
using QUORL::SCENE;
using QUORL::SHADER;

namespace {

using RGBA = std::array<float, 4>;

// A constant colour over clip space, for the screen quad (RenderWith) and
// for entities on the screen plane alike.
constexpr const char* fillVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
void main() { gl_Position = vec4(aPosition.xy, 0.0, 1.0); }
)";
constexpr const char* fillFragment = R"(#version 330 core
uniform vec4 fill;
out vec4 FragColor;
void main() { FragColor = fill; }
)";

// Red on the left half of a 16-pixel-wide target, black on the right.
constexpr const char* leftHalfFragment = R"(#version 330 core
out vec4 FragColor;
void main() { FragColor = gl_FragCoord.x < 8.0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 0.0, 1.0); }
)";

class EntityPostProcess : public ::testing::Test {
 protected:
  static constexpr int Size = 16;

  static void SetUpTestSuite() {
    window = new GLTestWindow(Size, Size);
    if (!window->IsReady()) return;
    QUORL::LOG::GetInstance()->SetEnabled(false);
    GRPPROFILER::SetEnabled(false);
    GRPGL::Init();
    SHADER::RegisterDefaults();
    SHADER::CreateFromSources("test_fill", fillVertex, fillFragment);
    SHADER::CreateFromSources("test_left_half", fillVertex, leftHalfFragment);
    // Shows its albedo unchanged: a plain link whose image can be read.
    SHADER::CreateFromSources("test_passthrough", SHADER::ReadBuiltInSource("fullscreen.vert"),
                              SHADER::ReadBuiltInSource("texture.frag"));
  }

  static void TearDownTestSuite() {
    if (window->IsReady()) {
      HDRFIX::ForgetSentValues();
      MESH::LIBRARY::Destroy();
      MATERIAL::LIBRARY::Destroy();
      GRPGL::Shutdown();
    }
    delete window;
    window = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(window->IsReady()) << window->Error();
    QUORL::ScreenWidth = QUORL::ScreenHeight = Size;
    SCENE::SetProcessActiveCamera(nullptr);
    GRPCONFIG::Bloom = 1;
    GRPGL::RENDERBUFFER::BindFramebuffer(0);
    GRPGL::SetViewport(0, 0, Size, Size);
    GRPGL::SetClearColor(0, 0, 0, 1);
    GRPGL::SetDepthTest(false);
    GRPGL::SetBlending(false, 0);
  }

  void TearDown() override { GRPCONFIG::Bloom = 1; }

  // The framebuffer's whole image filled with one colour.
  static void Fill(FRAMEBUFFER* target, float r, float g, float b) {
    SHADER* fill = SHADER::Get("test_fill");
    fill->Enable();
    target->RenderWith(fill);  // makes it current first: the value set below is kept
    fill->SetVector4("fill", r, g, b, 1);
    target->RenderWith(fill);
  }

  // Texel (x, y) of a framebuffer's colour texture, as floats.
  static RGBA Texel(FRAMEBUFFER* target, int x = 0, int y = 0) {
    const int w = target->GetWidth(), h = target->GetHeight();
    std::vector<float> pixels(size_t(w) * size_t(h) * 4);
    GRPGL::TEXTURE::Bind(0, GL_TEXTURE_2D, target->GetColorTexture());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.data());
    const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }

  // A plain float link that shows what is drawn into it.
  static std::unique_ptr<FRAMEBUFFER> Receiver(int w = Size, int h = Size) {
    return std::unique_ptr<FRAMEBUFFER>(
        FRAMEBUFFER::CreatePostProcess("receiver", w, h, SHADER::Get("test_passthrough")));
  }

  static int BoundFramebuffer() {
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return bound;
  }

  static GLTestWindow* window;
};

GLTestWindow* EntityPostProcess::window = nullptr;

float ToneMapped(float value, float exposure, float gamma) {
  return std::pow(1.0f - std::exp(-value * exposure), 1.0f / gamma);
}

TEST_F(EntityPostProcess, CreatorsGiveTargetsNamesAndFormats) {
  std::unique_ptr<FRAMEBUFFER> plain(FRAMEBUFFER::CreatePostProcess("plain", 4, 2, nullptr));
  EXPECT_EQ(plain->GetName(), "plain");
  EXPECT_EQ(plain->GetWidth(), 4);
  EXPECT_EQ(plain->GetHeight(), 2);
  EXPECT_EQ(plain->GetEntity()->name, "offscreen");
  EXPECT_EQ(plain->GetEntity()->GetShader(), SHADER::Get("offscreen"));
  EXPECT_EQ(plain->GetEntity()->GetMaterial(),
            MATERIAL::LIBRARY::Instance()->Find("quorl::framebuffer::postprocess::offscreen"));
  EXPECT_EQ(plain->GetGLTexture(), plain->GetColorTexture());
  EXPECT_NE(plain->GetColorTexture(), 0u);

  // Float targets keep values above 1; the gamma-correction target is 8-bit.
  Fill(plain.get(), 3, 0.5f, 0);
  EXPECT_FLOAT_EQ(Texel(plain.get())[0], 3.0f);
  std::unique_ptr<FRAMEBUFFER> gammaCorrection(FRAMEBUFFER::CreateGammaCorrection(0, 0));
  EXPECT_EQ(gammaCorrection->GetName(), "gamma_correction");
  EXPECT_EQ(gammaCorrection->GetWidth(), Size);  // no active camera: the window's size
  EXPECT_TRUE(GRPGL::TEXTURE::LinearFiltering);
  Fill(gammaCorrection.get(), 3, 0.5f, 0);
  EXPECT_FLOAT_EQ(Texel(gammaCorrection.get())[0], 1.0f);
  EXPECT_NEAR(Texel(gammaCorrection.get())[1], 0.5f, 1.0f / 255);

  std::unique_ptr<FRAMEBUFFER> hdr(FRAMEBUFFER::CreateHDRFix(4, 4, 2.2f, 0.22f));
  std::unique_ptr<FRAMEBUFFER> bloom(FRAMEBUFFER::CreateBloom(4, 4));
  std::unique_ptr<FRAMEBUFFER> outline(FRAMEBUFFER::CreateOutline(4, 4, 3));
  EXPECT_EQ(hdr->GetName(), "hdr");
  EXPECT_EQ(bloom->GetName(), "bloom");
  EXPECT_EQ(outline->GetName(), "outline");
  EXPECT_EQ(hdr->GetEntity()->GetShader(), SHADER::Get("hdr"));
  EXPECT_EQ(bloom->GetEntity()->GetShader(), SHADER::Get("compose"));
  EXPECT_EQ(outline->GetEntity()->GetShader(), SHADER::Get("outline"));
  EXPECT_FLOAT_EQ(static_cast<QUORL::OUTLINE*>(outline.get())->GetWidth(), 3.0f);
  auto* library = MATERIAL::LIBRARY::Instance();
  for (const char* name : {"quorl::framebuffer::hdrfix::material", "quorl::framebuffer::bloom::material",
                           "quorl::framebuffer::outline::material", "quorl::framebuffer::gammacorrection",
                           "quorl::framebuffer::postprocess::bloomsplit"})
    EXPECT_NE(library->Find(name), nullptr) << name;
  EXPECT_EQ(bloom->GetEntity()->GetMaterial()->GetTexture(14), static_cast<BLOOM*>(bloom.get())->GetHorizontal());
}

TEST_F(EntityPostProcess, BeginAndEndRestoreViewportAndTheOuterFramebuffer) {
  std::unique_ptr<FRAMEBUFFER> outer = Receiver(8, 8);
  std::unique_ptr<FRAMEBUFFER> inner = Receiver(4, 2);
  GRPGL::PushViewport(1, 2, 5, 6);
  const int depth = GRPGL::GetViewportCount();
  for (FRAMEBUFFER* around : {static_cast<FRAMEBUFFER*>(nullptr), outer.get()}) {
    const unsigned int expected = around ? around->GetFramebufferObject() : 0;
    GRPGL::RENDERBUFFER::BindFramebuffer(expected);
    inner->Begin(GRPGL::ClearAllBits);
    EXPECT_EQ(BoundFramebuffer(), int(inner->GetFramebufferObject()));
    EXPECT_EQ(GRPGL::GetViewport().width, 4u);
    inner->End();
    EXPECT_EQ(BoundFramebuffer(), int(expected));
    EXPECT_EQ(GRPGL::GetViewportCount(), depth);
    EXPECT_EQ(GRPGL::GetViewport().x, 1);
    EXPECT_EQ(GRPGL::GetViewport().height, 6u);
  }
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  GRPGL::PopViewport();
}

TEST_F(EntityPostProcess, BloomBuffersAndPassesFollowTheConfiguration) {
  struct CASE {
    int bloom;
    int auxWidth, auxHeight;
    int reducedPasses;
  };
  for (const CASE& c : {CASE{3, 426, 240, 7}, CASE{0, 1280, 720, 1}, CASE{-2, 1280, 720, 1}}) {
    GRPCONFIG::Bloom = c.bloom;
    std::unique_ptr<FRAMEBUFFER> made(FRAMEBUFFER::CreateBloom(1280, 720));
    auto* bloom = static_cast<BLOOM*>(made.get());
    for (FRAMEBUFFER* aux : {bloom->GetSplit(), bloom->GetHorizontal(), bloom->GetVertical()}) {
      EXPECT_EQ(aux->GetWidth(), c.auxWidth) << c.bloom << " " << aux->GetName();
      EXPECT_EQ(aux->GetHeight(), c.auxHeight) << c.bloom << " " << aux->GetName();
    }
    EXPECT_EQ(bloom->GetSinglePass()->GetWidth(), 1280);
    EXPECT_EQ(bloom->GetSplit()->GetName(), "bloom_splitluminance");
    EXPECT_EQ(bloom->GetSinglePass()->GetName(), "bloom_sblur");
    // Every pass draws the two triangles of the screen plane; the last
    // draw is the composition.
    const int32_t before = GRPPROFILER::Faces;
    bloom->DrawToScreen();
    EXPECT_EQ((GRPPROFILER::Faces - before) / 2, c.reducedPasses + 1) << c.bloom;
  }
}

TEST_F(EntityPostProcess, BrightPassKeepsOnlyLuminanceFromOne) {
  GRPCONFIG::Bloom = 0;  // no blur: the horizontal buffer holds the bright pass as it is
  std::unique_ptr<FRAMEBUFFER> made(FRAMEBUFFER::CreateBloom(8, 8));
  auto* bloom = static_cast<BLOOM*>(made.get());
  struct CASE {
    float value, expected;
  };
  for (const CASE& c : {CASE{2.0f, 2.0f}, CASE{0.9f, 0.0f}}) {
    Fill(bloom, c.value, c.value, c.value);
    bloom->DrawToScreen();
    const RGBA bright = Texel(bloom->GetHorizontal(), 4, 4);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(bright[size_t(i)], c.expected, 1e-4) << c.value;
  }
}

TEST_F(EntityPostProcess, HDRFixToneMapsWithItsOwnExposureAndGamma) {
  std::unique_ptr<FRAMEBUFFER> hdr(FRAMEBUFFER::CreateHDRFix(8, 8, 2.2f, 0.22f));
  std::unique_ptr<FRAMEBUFFER> receiver = Receiver(8, 8);
  struct CASE {
    float value, low, high;
  };
  const float one = ToneMapped(1, 0.22f, 2.2f);  // 0.478; exposure 0.25 would give 0.504
  for (const CASE& c : {CASE{0, 0, 1e-6f}, CASE{100, 0.999f, 1.0f}, CASE{1, one - 0.005f, one + 0.005f}}) {
    Fill(hdr.get(), c.value, c.value, c.value);
    receiver->RenderFrom(hdr.get());
    const float out = Texel(receiver.get(), 3, 3)[0];
    EXPECT_GE(out, c.low) << c.value;
    EXPECT_LE(out, c.high) << c.value;
  }
}

// The remembered pair is per program: a bloom after an HDR fix with the
// same values still sends them to "compose" (which would draw black).
TEST_F(EntityPostProcess, BloomAfterAnHDRFixWithTheSameValuesIsNotBlack) {
  std::unique_ptr<FRAMEBUFFER> hdr(FRAMEBUFFER::CreateHDRFix(8, 8, 2.2f, 0.22f));
  std::unique_ptr<FRAMEBUFFER> madeBloom(FRAMEBUFFER::CreateBloom(8, 8));
  auto* bloom = static_cast<BLOOM*>(madeBloom.get());
  bloom->exposure = 0.22f;
  std::unique_ptr<FRAMEBUFFER> receiver = Receiver(8, 8);
  Fill(hdr.get(), 1, 1, 1);
  receiver->RenderFrom(hdr.get());
  Fill(bloom, 0.5f, 0.5f, 0.5f);  // below the bright pass: the composition is the tone-mapped scene
  receiver->RenderFrom(bloom);
  EXPECT_NEAR(Texel(receiver.get(), 4, 4)[0], ToneMapped(0.5f, 0.22f, 2.2f), 0.005f);
}

// Each auxiliary pass ends by binding what was bound before it, so a bloom
// drawn inside the next link composes there and not onto the screen.
TEST_F(EntityPostProcess, PlainLinkAfterABloomShowsTheBloomedImage) {
  std::unique_ptr<FRAMEBUFFER> bloom(FRAMEBUFFER::CreateBloom(8, 8));
  std::unique_ptr<FRAMEBUFFER> receiver = Receiver(8, 8);
  Fill(bloom.get(), 4, 4, 4);
  receiver->RenderFrom(bloom.get());
  const float composed = Texel(receiver.get(), 4, 4)[0];
  // Scene 4 plus its blurred bright image, tone-mapped with exposure 1.
  EXPECT_GT(composed, ToneMapped(4, 1, 2.2f));
  EXPECT_LE(composed, 1.0f);
  EXPECT_EQ(BoundFramebuffer(), 0);
}

// The selection colour replaces the scene image on the selection's pixels
// within the outline width of its edge, and nowhere else.
TEST_F(EntityPostProcess, OutlineDrawsTheSelectionEdgeOverTheSceneImage) {
  std::unique_ptr<FRAMEBUFFER> made(FRAMEBUFFER::CreateOutline(Size, Size, 2));
  auto* outline = static_cast<QUORL::OUTLINE*>(made.get());
  Fill(outline->GetSceneImage(), 0, 0, 1);
  outline->GetSelection()->RenderWith(SHADER::Get("test_left_half"));
  std::unique_ptr<FRAMEBUFFER> receiver = Receiver();
  receiver->RenderFrom(outline);
  struct CASE {
    int x;
    RGBA expected;
  };
  for (const CASE& c : {CASE{7, {1, 0, 0, 1}}, CASE{6, {1, 0, 0, 1}}, CASE{2, {0, 0, 1, 1}}, CASE{12, {0, 0, 1, 1}}}) {
    const RGBA pixel = Texel(receiver.get(), c.x, 8);
    for (size_t i = 0; i < 3; i++) EXPECT_NEAR(pixel[i], c.expected[i], 1e-4) << c.x;
  }
}

TEST_F(EntityPostProcess, SceneUpdateWithOneBloomDrawsToTheScreen) {
  SCENE scene;
  scene.Init();
  scene.DeleteLights();
  QUORL::LIGHT::SetShadows(false);
  ENTITY* quad = ENTITY::Create();
  quad->SetMesh(MESH::ScreenPlane());
  SHADER* fill = SHADER::Get("test_fill");
  quad->SetShader(fill);
  scene.AddEntity(quad);
  scene.AddPostProcess(FRAMEBUFFER::CreateBloom(Size, Size));
  fill->Enable();
  fill->SetVector4("fill", 3, 3, 3, 1);
  GRPGL::Clear(GRPGL::ClearAllBits);
  scene.Update();
  std::array<float, 4> pixel{};
  GRPGL::RENDERBUFFER::BindFramebuffer(0);
  glReadPixels(Size / 2, Size / 2, 1, 1, GL_RGBA, GL_FLOAT, pixel.data());
  EXPECT_GT(pixel[0], ToneMapped(3, 1, 2.2f) - 0.01f);
  EXPECT_EQ(scene.FindPostProcess("bloom")->GetScene(), &scene);
}

}  // namespace
