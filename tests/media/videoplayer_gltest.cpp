// The video player on a real context: PlayFile's pass with the "VideoRender"
// material and the "Video" program, the pictures it draws, refused names,
// a file that cannot be opened, pausing, the end of the file (message 20
// once) and a second file taking the first one's place.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../passes/pass_probes.h"
#include "FACTORY.h"
#include "GLFixture.h"
#include "GRPBACKGROUNDPASS.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPPASSMANAGER.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTUREEXT.h"
#include "LOG.h"
#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "VIDEOCODEC.h"
#include "VIDEOPLAYER.h"
#include "video_fixtures.h"

namespace {

// Plays fixture videos on a live GL context and checks what reaches the screen, the log and the
// observers. The fixture binds a small framebuffer, then builds a screen and a scene over it. A
// test gets a pass from PlayFile, adds it to the scene and calls RenderFrame, whose passes step
// the player. Tests that need decoded pictures also advance a hand-moved timer before each frame.
// The player, factories, passes, materials and shaders are singletons, so SetUp and TearDown must
// clear them for one test not to see another's state.
constexpr int Size = 32;
typedef std::array<int, 4> RGBA;

// A colour texture with a depth buffer, bound while it lives.
class DEPTHTARGET {
 public:
  // Leaves its framebuffer bound, so later drawing and Read both go to it without a bind of their
  // own.
  DEPTHTARGET() {
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Size, Size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    // The packed depth and stencil format is what GL_DEPTH_STENCIL_ATTACHMENT below needs; a
    // depth-only format would leave the framebuffer incomplete.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Size, Size);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  }
  // Needs the context to be still current, which is why TearDown resets the target before it calls
  // the base.
  ~DEPTHTARGET() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &colour);
  }
  // Asks about whichever framebuffer is bound, so the answer is about this one only while nothing
  // else has been bound.
  bool IsComplete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
  // Reads the bound framebuffer, with y counted from the bottom row. glReadPixels waits for the
  // drawing before it, so no glFinish is needed.
  RGBA Read(int x, int y) const {
    unsigned char pixel[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
  }

 private:
  GLuint colour = 0, depth = 0, framebuffer = 0;
};

class VideoPlayerGL : public GLFixture {
 protected:
  VideoPlayerGL() : GLFixture(Size, Size) {}
  void SetUp() override {
    GLFixture::SetUp();
    // A failed ASSERT in the base only leaves the base's SetUp. Without this check the GL calls
    // below would run after a failed setup.
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    // Video names resolve to the "video" folder below this base: "x.mp4" becomes VideoRoot() +
    // "/video/x.mp4".
    RESOURCEFOLDERS::Instance()->SetBase(VideoRoot());
    // Destroyed first so that GetInstance makes an idle player, with no codec or stopped state
    // from an earlier test.
    QUORL::VIDEO::PLAYER::DestroyInstance();
    player = QUORL::VIDEO::PLAYER::GetInstance();
    target = std::make_unique<DEPTHTARGET>();
    ASSERT_TRUE(target->IsComplete());
    screen = std::make_unique<PLAINSCREEN>(Size, Size);
    scene = std::make_unique<GRPSCENE>(screen.get());
    ASSERT_TRUE(scene->Init(GRPSCENE::INIT_ALL));
  }
  void TearDown() override {
    // The scene was given a raw pointer to the screen, so it goes before the screen does.
    scene.reset();
    screen.reset();
    target.reset();
    GRPPASSMANAGER::DestroyInstance();
    QUORL::FACTORY::Destroy();  // the video factory takes the player with it
    QUORL::VIDEO::PLAYER::DestroyInstance();
    GRPMATERIALLIBRARY::DestroyInstance();
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    RESOURCEFOLDERS::Destroy();
    // The base comes last, because the objects released above were made on the context it set up.
    GLFixture::TearDown();
  }

  // The codec's time, moved by hand from now on.
  HANDTIMER* HandTime() {
    auto* codec = dynamic_cast<VIDEOCODECH264FFMPEG*>(player->GetCodec());
    // Null before a file plays, since the codec exists only after PlayFile accepts a name, and
    // null for another kind of codec too. The timer belongs to one codec: a second PlayFile needs
    // a new call.
    if (!codec) return nullptr;
    auto* timer = new HANDTIMER;
    codec->SetTimer(timer);
    return timer;
  }

  // One frame: the far plane's depth everywhere, then the scene's passes.
  void RenderFrame() {
    // glClear obeys the depth mask, so a pass that left depth writes off would otherwise keep the
    // last frame's depth in the buffer.
    GRPGL::SetDepthMask(true);
    // Opaque black, so that a red pixel can only come from the video drawn in this same frame.
    GRPGL::SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GRPGL::SetClearDepth(1.0f);
    GRPGL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->Render();
  }

  // Borrowed from the singleton, never deleted here.
  QUORL::VIDEO::PLAYER* player = nullptr;
  std::unique_ptr<DEPTHTARGET> target;
  std::unique_ptr<PLAINSCREEN> screen;
  std::unique_ptr<GRPSCENE> scene;
};

// What the "Video" program makes of one Y, U, V sample, in bytes.
RGBA VideoFormula(int y, int u, int v) {
  // Y uses the whole 0 to 255 range, with no stretching from 16 to 235, and U and V are centred on
  // zero. For Y 76, U 85, V 255 the terms are 0.298, -0.167 and 0.5, so red is 0.999, green just
  // below 0 and blue 0.003, giving 255, 0, 1.
  const double Y = y / 255.0, U = u / 255.0 - 0.5, V = v / 255.0 - 0.5;
  // Clamped before rounding, as an 8-bit colour buffer stores it; the green of -0.002 in the
  // example above would otherwise depend on the rounding alone.
  auto byte = [](double c) { return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0)); };
  return {byte(Y + 1.402 * V), byte(Y - 0.344136 * U - 0.714136 * V), byte(Y + 1.773 * U), 255};
}

}  // namespace

TEST_F(VideoPlayerGL, PlayFileMakesAVideoPassThatDrawsTheDecodedPictures) {
  LogCapture log;
  GRPPASS* made = player->PlayFile(u"intro.MP4");
  ASSERT_NE(made, nullptr) << "the extension is compared in lower case";
  ASSERT_EQ(log.TextsFrom("QUORL::VIDEO::PLAYER::PlayFile"), std::vector<std::string>{"Playing video intro.MP4"});
  // Index 0 exists because the ASSERT above has just matched a list of one line.
  EXPECT_EQ(log.From("QUORL::VIDEO::PLAYER::PlayFile")[0].level, 0);
  auto* pass = dynamic_cast<GRPVIDEOPASS*>(made);
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->GetPriority(), 101);
  GRPPASSMANAGER* manager = GRPPASSMANAGER::GetInstance();
  // The count is unsigned: on an empty manager the "count - 1" below would wrap round to a huge
  // index.
  ASSERT_GT(manager->GetCount(), 0u);
  EXPECT_EQ(manager->Get(manager->GetCount() - 1), pass) << "made and recorded by the pass manager";
  EXPECT_EQ(pass->GetScene(), nullptr) << "not added to a scene";
  EXPECT_EQ(pass->GetProgram(), GRPSHADERLIBRARY::Find("Video"));
  ASSERT_NE(player->GetCodec(), nullptr);
  EXPECT_EQ(pass->GetVideoSource(), player->GetCodec());
  EXPECT_EQ(player->GetCodec()->GetMode(), 2);
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_TRUE(player->GetCodec()->IsPlaying());

  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  GRPMATERIAL* material = library->FindMaterial("VideoRender");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(pass->GetMaterial(), material);
  const char* names[3] = {"VideoRenderY", "VideoRenderU", "VideoRenderV"};
  GRPTEXTUREEXT* planes[3] = {};
  for (int layer = 0; layer < 3; ++layer) {
    planes[layer] = dynamic_cast<GRPTEXTUREEXT*>(material->GetTexture(layer));
    ASSERT_NE(planes[layer], nullptr);
    EXPECT_EQ(library->FindTexture(names[layer]), planes[layer]);
    // The textures have GL names before any picture is decoded, but their pixel width stays 0
    // until the first one arrives. The loop below waits on that width.
    EXPECT_GT(planes[layer]->GetGLName(), 0);
  }

  HANDTIMER* timer = HandTime();
  ASSERT_NE(timer, nullptr);
  ASSERT_TRUE(scene->AddPass(pass, false));
  // Limited to 20 frames, so a decoder that yields nothing fails at the width check below instead
  // of hanging the test.
  for (int frame = 0; frame < 20 && planes[0]->GetPixelWidth() == 0; ++frame) {
    timer->Advance(40000);
    RenderFrame();
  }
  // The chroma planes are half the luma size each way, as 4:2:0 has it: 64 by 64 for Y, 32 by 32
  // for U and V.
  ASSERT_EQ(planes[0]->GetPixelWidth(), 64);
  EXPECT_EQ(planes[0]->GetPixelHeight(), 64);
  EXPECT_EQ(planes[1]->GetPixelWidth(), 32);
  EXPECT_EQ(planes[2]->GetPixelHeight(), 32);

  // The picture is one colour: any sample of each plane stands for all.
  auto* codec = dynamic_cast<VIDEOCODECH264FFMPEG*>(player->GetCodec());
  // The expected colour is computed from the decoded bytes, so the encoder's loss doesn't matter.
  // Index 64 * 32 + 32 is row 32, column 32 of the Y plane, and 32 * 16 + 16 is row 16, column 16
  // of a chroma plane.
  const RGBA expected = VideoFormula(codec->GetPlane(0)->Get()[64 * 32 + 32], codec->GetPlane(1)->Get()[32 * 16 + 16],
                                     codec->GetPlane(2)->Get()[32 * 16 + 16]);
  EXPECT_GT(expected[0], 200) << "red";
  // The centre and two points near opposite corners show that the picture covers the whole target,
  // not just its middle.
  for (const auto& [x, y] : {std::pair{16, 16}, std::pair{3, 28}, std::pair{28, 3}}) {
    const RGBA seen = target->Read(x, y);
    // Two steps of tolerance absorb the rounding in the shader and the colour buffer. Alpha is
    // left out.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen[c], expected[c], 2) << "channel " << c << " at " << x << "," << y;
  }
}

TEST_F(VideoPlayerGL, OnlyMp4NamesPlayAndEveryCallIsLogged) {
  LogCapture log;
  // The three names hold "mp4" as the start of a longer extension, not at all, and before another
  // extension: only the last extension counts, and it must match in full.
  EXPECT_EQ(player->PlayFile(u"intro.mp4v"), nullptr);
  EXPECT_EQ(player->PlayFile(u"intro"), nullptr);
  EXPECT_EQ(player->PlayFileString(GRPSTRING(u"intro.MP4.txt")), nullptr);
  EXPECT_EQ(
      log.TextsFrom("QUORL::VIDEO::PLAYER::PlayFile"),
      (std::vector<std::string>{"Playing video intro.mp4v", "Playing video intro", "Playing video intro.MP4.txt"}));
  EXPECT_EQ(player->GetCodec(), nullptr);
  EXPECT_FALSE(player->IsPlaying());
  // A refused name leaves no material behind either, so the material is made only after the name
  // is accepted.
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindMaterial("VideoRender"), nullptr);
}

TEST_F(VideoPlayerGL, AFileThatCannotBeOpenedStopsAtTheFirstStepWithMessage20Once) {
  LogCapture log;
  MESSAGEPROBE probe;
  // Subscribed before PlayFile, so a message sent while the file is being opened would be counted
  // as well.
  probe.Subscribe(player);
  GRPPASS* pass = player->PlayFile(u"x.mp4");
  ASSERT_NE(pass, nullptr) << "the pass is made all the same";
  EXPECT_EQ(log.TextsFrom("VIDEOCODECH264::SetFile"),
            std::vector<std::string>{"Can't Open File " + VideoRoot() + "/video/x.mp4"});
  EXPECT_EQ(log.TextsFrom("VIDEOCODECH264FFMPEG::Ini"), std::vector<std::string>{"No valid Frame Reader"});
  EXPECT_TRUE(player->IsPlaying());

  ASSERT_TRUE(scene->AddPass(pass, false));
  // More frames than the stop needs: a player that announced its end on each step would push the
  // count below past 1.
  for (int frame = 0; frame < 4; ++frame) RenderFrame();
  EXPECT_TRUE(player->IsStopped());
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(player->GetCodec(), nullptr);
  EXPECT_EQ(probe.Count(GRPMESSAGE::FINISHED), 1);
  EXPECT_EQ(log.TextsFrom("QUORL::VIDEO::PLAYER::Stop"), std::vector<std::string>{"VideoPlayer False"});
  EXPECT_EQ(player->GetSubjectType(), 51) << "observers tell this end from a loader's by the kind";
}

TEST_F(VideoPlayerGL, TheEndOfTheFileStopsThePlayerOnceAndThePassKeepsTheLastPicture) {
  MESSAGEPROBE probe;
  probe.Subscribe(player);
  GRPPASS* pass = player->PlayFile(u"red.mp4");
  ASSERT_NE(pass, nullptr);
  HANDTIMER* timer = HandTime();
  ASSERT_TRUE(scene->AddPass(pass, false));
  LogCapture log;
  int frames = 0;
  // The limit of 200 ends the loop if the player never stops, and the check after it then fails.
  for (; !player->IsStopped() && frames < 200; ++frames) {
    timer->Advance(40000);
    RenderFrame();
  }
  EXPECT_TRUE(player->IsStopped());
  EXPECT_LT(frames, 60) << "one second of pictures, then the end";
  for (int more = 0; more < 3; ++more) RenderFrame();
  EXPECT_EQ(probe.Count(GRPMESSAGE::FINISHED), 1);
  EXPECT_EQ(log.TextsFrom("VIDEOCODECH264FFMPEG::Decode"), std::vector<std::string>{"Playing False"});
  EXPECT_EQ(log.TextsFrom("QUORL::VIDEO::PLAYER::Stop"), std::vector<std::string>{"VideoPlayer False"});
  // RenderFrame clears to black first, so red here means the pass drew the picture again after the
  // player had stopped, not that old pixels were left over.
  EXPECT_GT(target->Read(16, 16)[0], 200) << "the last picture stays on the plane";
}

TEST_F(VideoPlayerGL, APausedPlayerReadsPacketsButShowsNoNewPicture) {
  GRPPASS* pass = player->PlayFile(u"red.mp4");
  ASSERT_NE(pass, nullptr);
  HANDTIMER* timer = HandTime();
  auto* codec = dynamic_cast<VIDEOCODECH264FFMPEG*>(player->GetCodec());
  ASSERT_TRUE(scene->AddPass(pass, false));
  // Paused before the first frame, so a picture width of 0 below proves that nothing was decoded.
  player->SetPaused(true);
  for (int frame = 0; frame < 5; ++frame) {
    timer->Advance(40000);
    RenderFrame();
  }
  // Five frames put five packets in the queue, and none was taken out, because decoding is what
  // would consume them.
  EXPECT_EQ(codec->GetQueue().GetSize(), 5u) << "one video packet read per frame";
  EXPECT_EQ(codec->GetPlaneTexture(0)->GetPixelWidth(), 0) << "nothing decoded";
  player->SetPaused(false);
  for (int frame = 0; frame < 5 && codec->GetPlaneTexture(0)->GetPixelWidth() == 0; ++frame) {
    timer->Advance(40000);
    RenderFrame();
  }
  EXPECT_EQ(codec->GetPlaneTexture(0)->GetPixelWidth(), 64);
}

TEST_F(VideoPlayerGL, ASecondFileStopsTheFirstAndTakesOverTheVideoRenderMaterial) {
  GRPPASS* first = player->PlayFile(u"red.mp4");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(scene->AddPass(first, false));
  GRPMATERIAL* material = first->GetMaterial();
  MESSAGEPROBE probe;
  probe.Subscribe(player);
  LogCapture log;
  GRPPASS* second = player->PlayFile(u"v320.mp4");
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(scene->AddPass(second, false));
  // This line comes from the second PlayFile, which stops the first file itself; the test never
  // calls Stop.
  EXPECT_EQ(log.TextsFrom("QUORL::VIDEO::PLAYER::Stop"), std::vector<std::string>{"VideoPlayer False"});
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_FALSE(player->IsStopped());
  EXPECT_EQ(second->GetMaterial(), material) << "one \"VideoRender\" in the library, not a twin";
  int named = 0;
  // Walks the whole library, since FindMaterial would return a single match even if two had the
  // name. Each comparison adds 0 or 1.
  for (auto& [name, entry] : GRPMATERIALLIBRARY::GetInstance()->GetMaterials()) named += name == "VideoRender";
  EXPECT_EQ(named, 1);
  auto* codec = dynamic_cast<VIDEOCODECH264FFMPEG*>(player->GetCodec());
  ASSERT_NE(codec, nullptr);
  EXPECT_EQ(material->GetTexture(0), codec->GetPlaneTexture(0)) << "the layers are the new codec's";
  // Both passes step the one player; the interrupted file sends no end.
  RenderFrame();
  EXPECT_EQ(probe.Count(GRPMESSAGE::FINISHED), 0);
}
