// The loader pass on a real context: its program draws the progress bar and
// the picture where the window fractions say, its counter is shared by every
// loader pass, and its thread loads the listed files through a scripted
// model reader, sending 31 or 32 and switching the pass off.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CODES.h"
#include "GLFixture.h"
#include "GRPGL.h"
#include "GRPLOADERPASS.h"
#include "GRPMATERIAL.h"
#include "GRPMODEL.h"
#include "GRPOBJECT.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTURE.h"
#include "pass_probes.h"

namespace {

constexpr int Size = 100;
typedef std::array<int, 4> RGBA;

// A colour texture with a depth-stencil renderbuffer, bound while it lives.
class TARGET {
 public:
  TARGET() {
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Size, Size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Size, Size);
    glGenFramebuffers(1, &framebuffer);
    GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
  }
  ~TARGET() {
    GRPGL::RENDERBUFFER::BindFramebuffer(0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depthStencil);
    glDeleteTextures(1, &colour);
  }
  bool IsComplete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
  static RGBA Read(int x, int y) {
    std::array<unsigned char, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
  }

 private:
  GLuint colour = 0, depthStencil = 0, framebuffer = 0;
};

// A loader pass whose percent the test sets, as the model's progress would.
class PERCENTLOADER : public GRPLOADERPASS {
 public:
  void SetPercent(float value) { percent = value; }
};

// What the scripted reader does and saw, shared with the test.
struct SCRIPT {
  std::mutex lock;
  std::vector<std::string> tried;
  std::string failing;  // the path that fails
  // While closed, a load waits at its start (after counting itself) until
  // the flag it is opened by, when there is one, is set: a pass's stop
  // request, so the load ends only once the caller is blocked in the stop.
  std::atomic<bool> gateOpen{true};
  std::atomic<const std::atomic<bool>*> openedBy{nullptr};
  std::atomic<int> started{0};

  bool GateOpen() const {
    const std::atomic<bool>* flag = openedBy;
    return gateOpen || (flag && *flag);
  }
  std::vector<std::string> Tried() {
    std::lock_guard<std::mutex> guard(lock);
    return tried;
  }
  // True once `count` loads have begun; the minute is only a guard against
  // a thread that never starts.
  bool WaitForStarts(int count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (started < count && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return started >= count;
  }
};
SCRIPT* script = nullptr;

// The reader the model makes for "fbx": reports progress 25 per file loaded
// so far (message 17, once), adds a plane to the model's object, and fails
// on the scripted path.
class SCRIPTEDREADER : public GRPMODEL {
 public:
  GRPOBJECT* Load(const std::string& path, int32_t) override {
    size_t count = 0;
    {
      std::lock_guard<std::mutex> guard(script->lock);
      script->tried.push_back(path);
      count = script->tried.size();
    }
    ++script->started;
    while (!script->GateOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SetProgress(25.0f * static_cast<float>(count));
    Notify(GRPMESSAGE::PROGRESS);
    if (path == script->failing || !object) return nullptr;
    object->AddElement(GRPOBJECTBUILDER::CreatePlane(1, false));
    return object;
  }
};

// The loader pass's end messages, heard on the loader thread.
class ENDPROBE : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT*) override {
    if (message != GRPMESSAGE::LOADING_DONE && message != GRPMESSAGE::LOADING_FAILED) return true;
    std::lock_guard<std::mutex> guard(lock);
    seen.push_back(message);
    heard.notify_all();
    return true;
  }
  // The messages heard once the first one came (none after a minute, which
  // only guards against a run that never ends).
  std::vector<int> Wait() {
    std::unique_lock<std::mutex> guard(lock);
    heard.wait_for(guard, std::chrono::minutes(1), [this] { return !seen.empty(); });
    return seen;
  }
  std::vector<int> Seen() {
    std::lock_guard<std::mutex> guard(lock);
    return seen;
  }

 private:
  std::mutex lock;
  std::condition_variable heard;
  std::vector<int> seen;
};

// Counts the progress messages that reach the pass.
class COUNTINGLOADER : public GRPLOADERPASS {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    if (message == GRPMESSAGE::PROGRESS) ++progressMessages;
    return GRPLOADERPASS::Notify(message, subject);
  }
  using GRPSUBJECT::Notify;
  const std::atomic<bool>& StopRequest() const { return stopRequested; }
  std::atomic<int> progressMessages{0};
};

constexpr char Picture[] = "loading.png";
const RGBA Clear{0, 0, 0, 0}, Green{0, 255, 0, 255};

class LoaderPass : public GLFixture {
 protected:
  LoaderPass() : GLFixture(Size, Size) {}
  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    target = std::make_unique<TARGET>();
    ASSERT_TRUE(target->IsComplete());
    screen = std::make_unique<PLAINSCREEN>(Size, Size);
    scene = std::make_unique<GRPSCENE>(screen.get());
    ASSERT_TRUE(scene->Init(GRPSCENE::INIT_ALL));
    // The picture is found in the library by its name, so no file is read.
    auto* picture = new GRPTEXTURE;
    picture->SetLinearSampling(false);
    picture->SetMipmaps(false);
    const unsigned char green[4] = {0, 255, 0, 255};
    ASSERT_TRUE(picture->Create(green, 0, 1, 1, 4, 32, 0));
    picture->SetName(Picture);
    ASSERT_TRUE(GRPMATERIALLIBRARY::GetInstance()->AddTexture(picture));
    script = &scripted;
    GRPMODEL::RegisterReader("fbx", [] { return new SCRIPTEDREADER; });
  }
  void TearDown() override {
    scene.reset();
    GRPMODEL::RegisterReader("fbx", nullptr);
    script = nullptr;
    screen.reset();
    target.reset();
    GRPMATERIALLIBRARY::DestroyInstance();
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }

  void ClearFrame() {
    GRPGL::SetColorMask(true, true, true, true, true);
    GRPGL::SetDepthMask(true);
    GRPGL::SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GRPGL::SetClearDepth(1.0f);
    GRPGL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  void RenderFrame() {
    ClearFrame();
    scene->Render();
  }

  // What the bar shows at a row, by the program's formula, for a counter.
  static RGBA BarAt(int row, float counter) {
    const float barColour[3] = {0.65f, 0.07f, 0.4f};
    const float y = (row + 0.5f) / Size;
    const float shade = std::sin(y / (0.06f / 4.0f)) * (std::fabs(std::sin(counter / 10.0f)) * 0.5f + 0.5f);
    RGBA expected{0, 0, 0, 255};
    for (int i = 0; i < 3; ++i) expected[i] = static_cast<int>(std::lround(barColour[i] * shade * 255.0f));
    return expected;
  }

  // A loader pass of the files in the scene, heard by the probe; the first
  // frame sets it up and starts its thread.
  COUNTINGLOADER* StartLoader(const std::vector<std::string>& files) {
    auto* pass = new COUNTINGLOADER;
    pass->CreateProgram(Picture, files);
    probe.Subscribe(pass);
    EXPECT_TRUE(scene->AddPass(pass, false));
    RenderFrame();
    return pass;
  }
  // The pass leaves the scene's list before it is deleted.
  void DeletePass(GRPPASS* pass) {
    std::vector<GRPPASS*>& passes = scene->GetPasses();
    passes.erase(std::remove(passes.begin(), passes.end(), pass), passes.end());
    delete pass;
  }

  SCRIPT scripted;
  ENDPROBE probe;
  std::unique_ptr<TARGET> target;
  std::unique_ptr<PLAINSCREEN> screen;
  std::unique_ptr<GRPSCENE> scene;
};

void ExpectNear(const RGBA& seen, const RGBA& expected) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(seen[i], expected[i], 2) << "channel " << i;
}

}  // namespace

TEST_F(LoaderPass, BarCoversThePercentOfTheBottomSixPercentAndThePictureTheCentreQuarter) {
  auto* pass = new PERCENTLOADER;
  EXPECT_EQ(pass->GetName(), "background");
  EXPECT_EQ(pass->GetSubjectType(), 40);
  pass->CreateProgram(Picture, {});
  ASSERT_NE(pass->GetProgram(), nullptr);
  EXPECT_EQ(pass->GetProgram(), GRPSHADERLIBRARY::Find("Loader"));
  ASSERT_NE(pass->GetMaterial(), nullptr);
  EXPECT_EQ(pass->GetMaterial()->GetTexture(0), GRPMATERIALLIBRARY::GetInstance()->FindTexture(Picture));
  ASSERT_TRUE(scene->AddPass(pass, false));

  // The empty list's run ends at once and switches the pass off: ended and
  // joined, it is switched on again to draw.
  RenderFrame();
  pass->Stop();
  pass->SetEnabled(true);
  pass->SetPercent(0.5f);
  RenderFrame();
  ASSERT_TRUE(pass->GetProgram()->IsCompiled());
  const float counter = GRPLOADERPASS::GetFrameCounter();
  const RGBA bar = BarAt(2, counter);
  ASSERT_GT(bar[0], 40) << "the row must lie where the shading is bright";
  ExpectNear(target->Read(Size / 4, 2), bar);
  EXPECT_EQ(target->Read(3 * Size / 4, 2), Clear);
  // Above the bar's 6 %: nothing.
  EXPECT_EQ(target->Read(Size / 4, 7), Clear);
  // The picture fills the centre quarter only.
  EXPECT_EQ(target->Read(Size / 2, Size / 2), Green);
  EXPECT_EQ(target->Read(30, 70), Green);
  EXPECT_EQ(target->Read(20, 50), Clear);
  EXPECT_EQ(target->Read(50, 80), Clear);

  pass->SetPercent(0.0f);
  RenderFrame();
  EXPECT_EQ(target->Read(Size / 4, 2), Clear);
  EXPECT_EQ(target->Read(1, 2), Clear);
}

TEST_F(LoaderPass, EveryLoaderPassAdvancesTheSharedCounterOncePerFrame) {
  auto* first = new PERCENTLOADER;
  auto* second = new PERCENTLOADER;
  first->CreateProgram(Picture, {});
  second->CreateProgram(Picture, {});
  // One program for every loader pass.
  int loaders = 0;
  for (uint32_t i = 0; i < GRPSHADERLIBRARY::Instance()->GetSize(); ++i)
    if (GRPSHADERLIBRARY::Instance()->FastGet(i)->GetName() == "Loader") ++loaders;
  EXPECT_EQ(loaders, 1);
  ASSERT_TRUE(scene->AddPass(first, false));
  ASSERT_TRUE(scene->AddPass(second, false));
  RenderFrame();
  first->Stop();
  second->Stop();
  first->SetEnabled(true);
  second->SetEnabled(true);
  for (int frame = 0; frame < 3; ++frame) {
    const float before = GRPLOADERPASS::GetFrameCounter();
    RenderFrame();
    EXPECT_FLOAT_EQ(GRPLOADERPASS::GetFrameCounter(), before + 2.0f);
  }
}

TEST_F(LoaderPass, AFailingFileEndsTheRunWith32AndThePassStopsDrawing) {
  scripted.failing = "b.fbx";
  COUNTINGLOADER* pass = StartLoader({"a.fbx", "b.fbx", "c.fbx"});
  EXPECT_EQ(probe.Wait(), std::vector<int>{GRPMESSAGE::LOADING_FAILED});
  pass->Stop();
  EXPECT_EQ(scripted.Tried(), (std::vector<std::string>{"a.fbx", "b.fbx"}));
  EXPECT_FALSE(pass->IsEnabled());
  EXPECT_EQ(scene->GetAnimatedObjects().GetSize(), 0u);
  RenderFrame();
  EXPECT_EQ(target->Read(Size / 2, Size / 2), (RGBA{0, 0, 0, 255})) << "a disabled pass draws nothing";
  // What the first file built stays the pass's and goes with it (ASan).
  DeletePass(pass);
  EXPECT_EQ(probe.Seen(), std::vector<int>{GRPMESSAGE::LOADING_FAILED});
}

TEST_F(LoaderPass, AnUnknownFormatFailsTheRun) {
  COUNTINGLOADER* pass = StartLoader({"model.obj", "a.fbx"});
  EXPECT_EQ(probe.Wait(), std::vector<int>{GRPMESSAGE::LOADING_FAILED});
  pass->Stop();
  EXPECT_TRUE(scripted.Tried().empty());
  EXPECT_FALSE(pass->IsEnabled());
}

TEST_F(LoaderPass, AnEmptyListSends31AtOnceAndAddsNothing) {
  COUNTINGLOADER* pass = StartLoader({});
  EXPECT_EQ(probe.Wait(), std::vector<int>{GRPMESSAGE::LOADING_DONE});
  pass->Stop();
  EXPECT_FALSE(pass->IsEnabled());
  EXPECT_EQ(scene->GetAnimatedObjects().GetSize(), 0u);
  EXPECT_EQ(pass->GetModel().GetObject(), nullptr);
}

TEST_F(LoaderPass, EveryFileLoadedPutsTheObjectInTheSceneAndEachProgressArrivesOnce) {
  COUNTINGLOADER* pass = StartLoader({"a.fbx", "b.fbx", "c.fbx"});
  EXPECT_EQ(probe.Wait(), std::vector<int>{GRPMESSAGE::LOADING_DONE});
  pass->Stop();
  EXPECT_EQ(scripted.Tried().size(), 3u);
  EXPECT_EQ(pass->progressMessages.load(), 3);
  EXPECT_FLOAT_EQ(pass->GetPercent(), 0.75f);
  EXPECT_FALSE(pass->IsEnabled());
  GRPOBJECT* loaded = pass->GetModel().GetObject();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(scene->GetAnimatedObjects().GetSize(), 1u);
  EXPECT_EQ(scene->GetAnimatedObjects().Get(0), loaded);
  EXPECT_EQ(loaded->GetElements().GetSize(), 3u);
  // The elements went to the scene's current pass, the main one.
  EXPECT_EQ(scene->GetMainPass()->GetDrawList()->GetSize(), 3u);
  // The scene owns the object now: deleting the pass leaves it there.
  DeletePass(pass);
  EXPECT_EQ(scene->GetAnimatedObjects().GetSize(), 1u);
}

TEST_F(LoaderPass, StopDuringASlowLoadReturnsAfterThatFileWithoutAMessage) {
  scripted.gateOpen = false;
  COUNTINGLOADER* pass = StartLoader({"a.fbx", "b.fbx", "c.fbx"});
  scripted.openedBy = &pass->StopRequest();
  ASSERT_TRUE(scripted.WaitForStarts(1));
  pass->Stop();
  scripted.openedBy = nullptr;
  EXPECT_EQ(scripted.Tried(), std::vector<std::string>{"a.fbx"});
  EXPECT_TRUE(probe.Seen().empty());
  EXPECT_TRUE(pass->IsEnabled());
  // Stopping again, or after the end, is harmless.
  pass->Stop();
  RenderFrame();
  EXPECT_EQ(target->Read(Size / 2, Size / 2), Green);
}

TEST_F(LoaderPass, APassDestroyedWhileItsThreadRunsWaitsForTheFileAndSendsNothing) {
  scripted.gateOpen = false;
  COUNTINGLOADER* pass = StartLoader({"a.fbx", "b.fbx"});
  scripted.openedBy = &pass->StopRequest();
  ASSERT_TRUE(scripted.WaitForStarts(1));
  DeletePass(pass);
  scripted.openedBy = nullptr;
  EXPECT_EQ(scripted.Tried(), std::vector<std::string>{"a.fbx"});
  EXPECT_TRUE(probe.Seen().empty());
  EXPECT_EQ(scene->GetAnimatedObjects().GetSize(), 0u);
}
