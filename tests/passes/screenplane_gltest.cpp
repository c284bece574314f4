// The screen-plane passes on a real context, drawn into an offscreen target
// with a depth-stencil buffer: the background's GL_EQUAL depth test, the
// overlay's picture and stencil area, the sky box's two programs, material
// hand-over before and after set-up, the iteration messages, and what the
// passes leave in (and take out of) their scene.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "GRPBACKGROUNDPASS.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTURE.h"
#include "LogCapture.h"
#include "VIDEOPLAYER.h"
#include "pass_probes.h"

namespace {

// The GL fixture, the target and the screen share this size. The halves meet at x = 16, so samples
// at x = 4 and x = 27 lie well inside the left and right half.
constexpr int Size = 32;
typedef std::array<unsigned char, 4> RGBA;

// A colour texture with a depth-stencil renderbuffer, bound while it lives.
class STENCILTARGET {
 public:
  STENCILTARGET() {
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Size, Size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    // One combined buffer serves both the depth and the stencil test, and is attached to both
    // points in one call below.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Size, Size);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
  }
  ~STENCILTARGET() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depthStencil);
    glDeleteTextures(1, &colour);
  }
  // This asks about the framebuffer bound at the moment, so it describes this target only while
  // the constructor's binding still stands.
  bool IsComplete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
  // Reads from the bound framebuffer, with y counted from the bottom as GL does.
  RGBA Read(int x, int y) const {
    RGBA pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }

 private:
  GLuint colour = 0, depthStencil = 0, framebuffer = 0;
};

// What the GL wrapper holds each time a pass announces an iteration.
struct STATEPROBE : public GRPOBSERVER {
  // A copy of the wrapper's static state. The pass goes on changing those statics, so looking at
  // them after the frame would show only the last values.
  struct SEEN {
    bool stencilTest;
    unsigned int stencilFunc;
    bool colourWrites;
    bool depthWrites;
  };
  bool Notify(int message, GRPSUBJECT*) override {
    // Only the begin message adds an entry, so the size of seen is the number of announcements and
    // the index gives their order.
    if (message == GRPMESSAGE::PASS_BEGIN)
      seen.push_back({GRPGL::StencilTest, GRPGL::StencilFunc, GRPGL::ColorWrites, GRPGL::DepthWrites});
    return true;
  }
  std::vector<SEEN> seen;
};

// Builds the scene on an offscreen target and owns the textures and materials the tests create.
// Tests hold plain pointers to them, which stay valid for the whole test.
class ScreenPlanePass : public GLFixture {
 protected:
  ScreenPlanePass() : GLFixture(Size, Size) {}
  void SetUp() override {
    GLFixture::SetUp();
    // An ASSERT that fails in the base SetUp returns only from that function, so this check is
    // needed to stop here as well.
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    // Releasing the library before filling it means each test finds the default programs as
    // CreateDefaults makes them, not as an earlier test left them.
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    target = std::make_unique<STENCILTARGET>();
    ASSERT_TRUE(target->IsComplete());
    screen = std::make_unique<PLAINSCREEN>(Size, Size);
    scene = std::make_unique<GRPSCENE>(screen.get());
    ASSERT_TRUE(scene->Init(GRPSCENE::INIT_ALL));
  }
  void TearDown() override {
    // The scene was built with a pointer to the screen, so it goes first. The target's destructor
    // makes GL calls and therefore has to run before the base TearDown.
    scene.reset();
    screen.reset();
    target.reset();
    GRPMATERIALLIBRARY::DestroyInstance();
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }

  // A solid texture, width x 1, one RGBA value per texel, sampled nearest.
  GRPTEXTURE* Texture(std::vector<RGBA> texels) {
    // The vector may move its pointers when it grows, but the textures stay where they are on the
    // heap, so pointers returned earlier remain good.
    textures.push_back(std::make_unique<GRPTEXTURE>());
    GRPTEXTURE* texture = textures.back().get();
    // Nearest sampling without mipmaps keeps the border between two texels sharp. Linear sampling
    // would mix neighbouring texels and the exact colour comparisons near a border could fail.
    texture->SetLinearSampling(false);
    texture->SetMipmaps(false);
    EXPECT_TRUE(texture->Create(texels.data(), 0, static_cast<uint32_t>(texels.size()), 1, 4, 32, 0));
    return texture;
  }
  GRPMATERIAL* Material(GRPTEXTURE* diffuse) {
    materials.push_back(std::make_unique<GRPMATERIAL>());
    materials.back()->SetTexture(0, diffuse);
    return materials.back().get();
  }

  // Black colour, the given depths in the left and right halves, stencil 0.
  void ClearFrame(float leftDepth, float rightDepth) {
    // glClear obeys the write masks. A pass may have left colour, depth or stencil writes off, and
    // without opening them first the clear would skip those buffers.
    GRPGL::SetColorMask(true, true, true, true, true);
    GRPGL::SetDepthMask(true);
    GRPGL::SetStencilMask(255);
    GRPGL::SetStencilTest(false);
    GRPGL::SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // The whole frame first gets the right half's depth; the scissored clear below then overwrites
    // the left half. ClearFrame(0.5f, 1.0f) thus leaves 0.5 in columns 0 to 15 and 1 in columns 16
    // to 31.
    GRPGL::SetClearDepth(rightDepth);
    GRPGL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, Size / 2, Size);
    GRPGL::SetClearDepth(leftDepth);
    GRPGL::Clear(GL_DEPTH_BUFFER_BIT);
    // With the scissor test still on, later drawing would be cut to the left half.
    glDisable(GL_SCISSOR_TEST);
  }

  // The pass leaves the scene's list before it is deleted.
  void DeletePass(GRPPASS* pass) {
    // GetPasses returns the scene's own list by reference, so the erase below takes effect in the
    // scene itself.
    std::vector<GRPPASS*>& passes = scene->GetPasses();
    passes.erase(std::remove(passes.begin(), passes.end(), pass), passes.end());
    delete pass;
  }

  std::unique_ptr<STENCILTARGET> target;
  std::unique_ptr<PLAINSCREEN> screen;
  std::unique_ptr<GRPSCENE> scene;
  std::vector<std::unique_ptr<GRPTEXTURE>> textures;
  std::vector<std::unique_ptr<GRPMATERIAL>> materials;
};

const RGBA Black{0, 0, 0, 255}, Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255};

}  // namespace

// The two halves get different depths so that one frame shows both outcomes of the depth test. The
// same pass is then set up a second time and finally deleted, with the scene's node and camera
// counts compared at each stage.
TEST_F(ScreenPlanePass, BackgroundDrawsOnlyWhereTheDepthEqualsThePlanesAndAnnouncesTwicePerIteration) {
  auto* pass = new GRPBACKGROUNDPASS;
  EXPECT_EQ(pass->GetPriority(), 999);
  EXPECT_EQ(pass->GetClearMask(), 0);
  EXPECT_FALSE(pass->GetUploadLights());
  EXPECT_FALSE(pass->GetUseOwnProgram());
  EXPECT_EQ(pass->GetProgram(), GRPSHADERLIBRARY::Find("PostProcessing"));
  ASSERT_NE(pass->GetPlane(), nullptr);
  STATEPROBE probe;
  // Subscribed before the pass joins the scene, so the probe sees the first frame from its
  // beginning.
  probe.Subscribe(pass);
  // Set before the set-up: the set-up hands it to the plane's node.
  pass->SetMaterial(Material(Texture({Green})));
  ASSERT_TRUE(scene->AddPass(pass, false));

  // The plane lies on the far plane: it shows where the depth is still 1.
  ClearFrame(0.5f, 1.0f);
  scene->Render();
  // At x = 4 the stored 0.5 differs from the plane's 1 and the clear colour stays; at x = 27 the
  // depths are equal and the green texel is drawn.
  EXPECT_EQ(target->Read(4, 16), Black);
  EXPECT_EQ(target->Read(27, 16), Green);
  // One iteration gives two entries: the first with depth writes off for the plane, the second
  // after they are back on.
  EXPECT_EQ(probe.seen.size(), 2u);
  EXPECT_FALSE(probe.seen[0].depthWrites);
  EXPECT_TRUE(probe.seen[1].depthWrites);
  // A pass drawn later relies on this state: the usual depth function, depth writes on and
  // blending off.
  EXPECT_EQ(GRPGL::DepthFunc, static_cast<unsigned>(GL_LESS));
  EXPECT_TRUE(GRPGL::DepthWrites);
  EXPECT_FALSE(GRPGL::Blending);

  // What the set-up put in the scene.
  GRPELEMENT* plane = pass->GetPlane();
  ASSERT_NE(plane->GetNode(), nullptr);
  EXPECT_EQ(plane->GetName(), "LoaderScreenPlane");
  EXPECT_EQ(plane->GetNode()->GetName(), "LoaderScreenPlaneNode");
  EXPECT_FLOAT_EQ(plane->GetNode()->GetScale().x, 100.0f);
  EXPECT_EQ(plane->GetProgram(), pass->GetProgram());
  GRPCAMERA* camera = scene->FindCamera("BackgroundCamera");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(pass->GetCamera(), camera);
  EXPECT_EQ(pass->GetViewport(), scene->GetCurrentViewport());
  EXPECT_EQ(ListOrder(*pass), std::vector<GRPDRAWABLE*>{plane});

  // A second set-up (the pass added again) reuses the node and the camera.
  const uint32_t nodes = scene->GetNodes().GetSize();
  // Both counts are taken after the first set-up, so any growth below comes from the second one.
  const uint32_t cameras = scene->GetCameras().GetSize();
  pass->Notify(GRPMESSAGE::ADDED_TO_SCENE, scene.get());
  scene->Render();
  EXPECT_EQ(scene->GetNodes().GetSize(), nodes);
  EXPECT_EQ(scene->GetCameras().GetSize(), cameras);
  // The plane must not be entered in the draw list a second time.
  EXPECT_EQ(pass->GetDrawList()->GetSize(), 1u);

  // Gone with the pass: the plane's node and the camera leave the scene.
  GRPNODE* node = plane->GetNode();
  // The node's address was fetched beforehand because the plane goes with the pass. From here on
  // it only serves as a search key and is not followed.
  DeletePass(pass);
  EXPECT_EQ(scene->FindCamera("BackgroundCamera"), nullptr);
  // Find answers -1 when the list does not hold the node.
  EXPECT_EQ(scene->GetNodes().Find(node), -1);
  EXPECT_EQ(scene->GetNodes().GetSize(), nodes - 1);
}

TEST_F(ScreenPlanePass, MaterialSetAfterSetupReachesThePlaneAtOnceAndNullProgramsAreIgnored) {
  auto* pass = new GRPBACKGROUNDPASS;
  ASSERT_TRUE(scene->AddPass(pass, false));
  ClearFrame(1.0f, 1.0f);
  scene->Render();
  EXPECT_EQ(target->Read(16, 16), Black) << "no material: the plane samples nothing";
  GRPMATERIAL* blue = Material(Texture({Blue}));
  // No new set-up follows this call. The pass has to pass the material on to the plane's node by
  // itself, and the next frame must show it.
  pass->SetMaterial(blue);
  EXPECT_EQ(pass->GetPlane()->GetNode()->GetMaterial(), blue);
  EXPECT_EQ(pass->GetMaterial(), blue);
  scene->Render();
  EXPECT_EQ(target->Read(16, 16), Blue);

  GRPSHADERPROGRAM* before = pass->GetProgram();
  // Null must change neither the pass nor its plane; a real program, set below, must reach both.
  pass->SetProgram(nullptr);
  EXPECT_EQ(pass->GetProgram(), before);
  EXPECT_EQ(pass->GetPlane()->GetProgram(), before);
  GRPSHADERPROGRAM* video = GRPSHADERLIBRARY::Find("Video");
  pass->SetProgram(video);
  EXPECT_EQ(pass->GetProgram(), video);
  EXPECT_EQ(pass->GetPlane()->GetProgram(), video);
}

TEST_F(ScreenPlanePass, SkyBoxPlaneDrawsWithSkyboxWhileThePassKeepsPostProcessing) {
  auto* pass = new GRPSKYBOXPASS;
  EXPECT_EQ(pass->GetName(), "skybox");
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  EXPECT_EQ(pass->GetProgram(), GRPSHADERLIBRARY::Find("PostProcessing"));
  EXPECT_EQ(pass->GetPlane()->GetProgram(), GRPSHADERLIBRARY::Find("Skybox"));
  // Two null pointers would also satisfy the comparison above, so the program has to be shown to
  // exist.
  ASSERT_NE(pass->GetPlane()->GetProgram(), nullptr);
}

// The first iteration draws the picture, the second marks the stencil area with colour writes off,
// and a third announcement shows the state left for the passes that follow. A blue quad from a
// later pass makes the area visible.
TEST_F(ScreenPlanePass, OverlayLimitsLaterPassesToItsStencilAreaAndNextFrameStartsWithoutIt) {
  // The picture red; the mask light on the left half, dark on the right.
  GRPMATERIAL* overlayMaterial = Material(Texture({Red}));
  // Four texels across 32 pixels are 8 pixels each: x = 4 falls in the first, light texel and x =
  // 27 in the last, dark one.
  overlayMaterial->SetTexture(4, Texture({{255, 255, 255, 255}, {255, 255, 255, 255}, Black, Black}));
  auto* overlay = new GRPOVERLAYPASS;
  EXPECT_EQ(overlay->GetName(), "overlay");
  EXPECT_EQ(overlay->GetPriority(), 0);
  EXPECT_EQ(overlay->GetIterations(), 2);
  EXPECT_EQ(overlay->GetClearMask(), GL_STENCIL_BUFFER_BIT);
  EXPECT_EQ(overlay->GetProgram(), GRPSHADERLIBRARY::Find("Overlay"));
  overlay->SetMaterial(overlayMaterial);
  STATEPROBE probe;
  probe.Subscribe(overlay);
  ASSERT_TRUE(scene->AddPass(overlay, false));

  // A later pass paints the whole screen blue, without depth test.
  auto* later = new GRPPASS("later");
  // With the depth test off, the stencil test alone decides where the quad appears.
  later->SetDepthTest(false);
  GRPNODE quadNode;
  // Declared after quadNode, the quad is destroyed before the node it points to.
  std::unique_ptr<GRPELEMENT> quad(GRPOBJECTBUILDER::CreatePlane(1, false));
  ASSERT_NE(quad, nullptr);
  quadNode.SetMaterial(Material(Texture({Blue})));
  quad->SetNode(&quadNode);
  quad->SetProgram(GRPSHADERLIBRARY::Find("PostProcessing"));
  later->AddDrawable(quad.get());
  ASSERT_TRUE(scene->AddPass(later, false));

  ClearFrame(1.0f, 1.0f);
  scene->Render();
  EXPECT_EQ(target->Read(4, 16), Blue) << "inside the stencil area";
  EXPECT_EQ(target->Read(27, 16), Red) << "the picture where the mask is dark";
  // Two iterations and the closing announcement make three entries.
  ASSERT_EQ(probe.seen.size(), 3u);
  EXPECT_FALSE(probe.seen[0].stencilTest);
  EXPECT_TRUE(probe.seen[0].colourWrites);
  EXPECT_TRUE(probe.seen[1].stencilTest);
  EXPECT_EQ(probe.seen[1].stencilFunc, static_cast<unsigned>(GL_ALWAYS));
  EXPECT_FALSE(probe.seen[1].colourWrites);
  // After the overlay: GL_EQUAL 1 stays, with colour and depth writes off.
  EXPECT_TRUE(probe.seen[2].stencilTest);
  EXPECT_EQ(probe.seen[2].stencilFunc, static_cast<unsigned>(GL_EQUAL));
  EXPECT_FALSE(probe.seen[2].colourWrites);
  EXPECT_FALSE(probe.seen[2].depthWrites);
  EXPECT_EQ(overlay->GetPlane()->GetProgram(), GRPSHADERLIBRARY::Find("Overlay"));
  EXPECT_NE(overlay->GetViewport(), scene->GetCurrentViewport());

  // The next frame's first iteration runs without the stencil test.
  probe.seen.clear();
  scene->Render();
  ASSERT_EQ(probe.seen.size(), 3u);
  EXPECT_FALSE(probe.seen[0].stencilTest);
  // The test was off for the first iteration, yet it is on again once the frame is done, for the
  // passes after the overlay.
  EXPECT_TRUE(GRPGL::StencilTest);
  // The quad and its node are locals and die before TearDown releases the scene, so the pass must
  // not keep a pointer to the quad.
  later->ClearDrawList();
}

TEST_F(ScreenPlanePass, OverlayWithoutMaterialTakesTheLibrarysMaterialOfItsMaterialName) {
  // The material exists in the library before the pass is set up, and SetMaterial is never called,
  // so the name is the only link between them.
  GRPMATERIAL* named = GRPMATERIALLIBRARY::GetInstance()->CreateMaterial("overlay picture");
  auto* overlay = new GRPOVERLAYPASS;
  overlay->SetMaterialName("overlay picture");
  ASSERT_TRUE(scene->AddPass(overlay, false));
  scene->Render();
  EXPECT_EQ(overlay->GetPlane()->GetNode()->GetMaterial(), named);

  auto* unknown = new GRPOVERLAYPASS;
  unknown->SetMaterialName("nothing of that name");
  ASSERT_TRUE(scene->AddPass(unknown, false));
  scene->Render();
  // An unknown name leaves the node without a material; the pass is still added and the frame
  // still runs.
  EXPECT_EQ(unknown->GetPlane()->GetNode()->GetMaterial(), nullptr);
}

TEST_F(ScreenPlanePass, VideoPassStepsTheIdlePlayerBeforeTheBackgroundState) {
  // Destroying the player first makes sure that its state below does not come from an earlier
  // test.
  QUORL::VIDEO::PLAYER::DestroyInstance();
  auto* pass = new GRPVIDEOPASS;
  EXPECT_EQ(pass->GetName(), "videopass");
  STATEPROBE probe;
  probe.Subscribe(pass);
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  QUORL::VIDEO::PLAYER* player = QUORL::VIDEO::PLAYER::GetInstance();
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(player->IsPlaying());
  // An idle player counts as neither playing nor stopped, so the two questions are not opposites.
  EXPECT_FALSE(player->IsStopped());
  EXPECT_EQ(probe.seen.size(), 2u);
  // Removes the player again, so that it does not live on into the next test.
  QUORL::VIDEO::PLAYER::DestroyInstance();
}

TEST_F(ScreenPlanePass, SceneClearedFirstLeavesThePassNothingToDelete) {
  auto* pass = new GRPBACKGROUNDPASS;
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  ASSERT_NE(pass->GetPlane()->GetNode(), nullptr);
  // Clear forgets the passes without deleting them.
  std::unique_ptr<GRPPASS> main(scene->GetMainPass());
  // Clear leaves the main pass undeleted, which is why the unique_ptr above took it first. The
  // pass under test must drop its node and camera here, or its destructor would work with objects
  // that are gone.
  scene->Clear();
  EXPECT_EQ(pass->GetPlane()->GetNode(), nullptr);
  EXPECT_EQ(pass->GetCamera(), nullptr);
  delete pass;
}

TEST_F(ScreenPlanePass, SetupWithoutASceneFailsWithALogLine) {
  // The capture has to exist before the Setup calls whose lines it collects.
  LogCapture log;
  GRPBACKGROUNDPASS pass;
  // The pass was never added to a scene, so Setup is called directly and must return false instead
  // of using a null scene.
  EXPECT_FALSE(pass.Setup());
  GRPOVERLAYPASS overlay;
  EXPECT_FALSE(overlay.Setup());
  EXPECT_EQ(log.TextsFrom("GRPBACKGROUNDPASS::Setup"), std::vector<std::string>{"The pass background has no scene"});
  EXPECT_EQ(log.TextsFrom("GRPOVERLAYPASS::Setup"), std::vector<std::string>{"The pass overlay has no scene"});
  // One line for each failed set-up and no others at this level.
  EXPECT_EQ(log.CountAtLevel(4), 2);
}
