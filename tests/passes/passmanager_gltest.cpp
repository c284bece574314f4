// The pass manager on a real context (some pass kinds set GL state in their
// constructors): every type name and the class and name it gives, the record
// in creation order, Find's oldest-first answer and its safety once passes
// die, and the scene and renderer ends that use the manager.
#include <gtest/gtest.h>

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "GLFixture.h"
#include "GRPBACKGROUNDPASS.h"
#include "GRPCONSOLE.h"
#include "GRPDEBUGGER.h"
#include "GRPLOADERPASS.h"
#include "GRPMATERIAL.h"
#include "GRPPASSMANAGER.h"
#include "GRPRENDERER.h"
#include "GRPRENDERTARGETPASS.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSHADOWPASS.h"
#include "GRPSTATEPASS.h"
#include "GRPWIDGETPASS.h"
#include "pass_probes.h"

namespace {

// Owns every pass a test makes and gives each test an empty manager and a freshly built shader
// library. The manager only keeps a record of passes, so deleting them is the job of `made`.
class PassManager : public GLFixture {
 protected:
  void SetUp() override {
    GLFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is checked here
    // before anything below relies on the context.
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    // The manager is shared by the whole process. One left by an earlier test would carry its
    // record over and upset the counts.
    GRPPASSMANAGER::DestroyInstance();
  }
  void TearDown() override {
    // The passes go first, while the manager, the libraries and the context are still there for
    // their destructors.
    made.clear();
    GRPPASSMANAGER::DestroyInstance();
    GRPMATERIALLIBRARY::DestroyInstance();
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }

  // A pass from the manager, deleted by the fixture.
  GRPPASS* Create(const char* typeName, int32_t priority = 0) {
    GRPPASS* pass = GRPPASSMANAGER::GetInstance()->Create(typeName, priority);
    made.emplace_back(pass);
    return pass;
  }

  // Kept in creation order, which lets a test compare it index by index with the manager's record
  // and delete the oldest pass by erasing the front.
  std::vector<std::unique_ptr<GRPPASS>> made;
};

// One table row: the type name asked for, the exact class expected and the name the pass then
// reports. `std::type_index` is used because a `type_info` cannot be copied into a field.
struct KIND {
  const char* typeName;
  std::type_index made;
  const char* name;
};

}  // namespace

TEST_F(PassManager, EveryTypeNameMakesItsClassUnderItsPassName) {
  const KIND kinds[] = {
      {"console", typeid(GRPCONSOLE), "quorl::console"},
      {"skybox", typeid(GRPSKYBOXPASS), "skybox"},
      {"blending", typeid(GRPBLENDINGPASS), "blending"},
      {"background", typeid(GRPBACKGROUNDPASS), "background"},
      {"reflection", typeid(GRPREFLECTIONPASS), "reflection"},
      {"environment", typeid(GRPENVIRONMENTMAPPASS), "EnvironmentMapping"},
      {"shadows", typeid(GRPSHADOWPASS), "shadowpass"},
      {"pointshadows", typeid(GRPSHADOWPOINTLIGHTPASS), "shadowpass"},
      {"stencil", typeid(GRPSTENCILPASS), "stencil"},
      {"debug", typeid(GRPDEBUGGERPASS), "DebuggerPass"},
      {"viewport", typeid(GRPVIEWPORTPASS), "background"},
      {"overlay", typeid(GRPOVERLAYPASS), "overlay"},
      {"depth", typeid(GRPDEPTHPASS), "depth"},
      {"offscreen", typeid(GRPRENDERTARGETPASS), "offscreen"},
      {"hdr", typeid(GRPHIGHDINAMICRANGEPASS), "offscreen"},
      {"widget", typeid(GRPWIDGETPASS), "UI"},
      {"video", typeid(GRPVIDEOPASS), "videopass"},
      {"loader", typeid(GRPLOADERPASS), "background"},
      // Exact and case-sensitive: anything else is a plain pass.
      {"Skybox", typeid(GRPPASS), "pass"},
      {"skybox ", typeid(GRPPASS), "pass"},
      {"main", typeid(GRPPASS), "pass"},
      {"", typeid(GRPPASS), "pass"},
  };
  // Each row gets a priority of its own, from 1 for "console" to 22 for the empty name, so a
  // constructor preset such as the plain pass's 100 cannot pass for it.
  int32_t priority = 1;
  for (const KIND& kind : kinds) {
    SCOPED_TRACE(kind.typeName);
    GRPPASS* pass = Create(kind.typeName, priority);
    ASSERT_NE(pass, nullptr);
    // `typeid` of the dereferenced pointer gives the dynamic class. The match is exact, so a class
    // derived from the expected one fails too.
    EXPECT_EQ(std::type_index(typeid(*pass)), kind.made);
    EXPECT_EQ(pass->GetName(), kind.name);
    // The manager's priority wins over whatever the constructor preset.
    EXPECT_EQ(pass->GetPriority(), priority);
    ++priority;
  }
  GRPPASSMANAGER* manager = GRPPASSMANAGER::GetInstance();
  // Fatal on a mismatch, since the loop below indexes the record by the size of `made`.
  ASSERT_EQ(manager->GetCount(), made.size());
  for (uint32_t i = 0; i < made.size(); ++i) EXPECT_EQ(manager->Get(i), made[i].get()) << i;
  // A null type name makes no pass and adds no entry, unlike the empty string, which makes a plain
  // pass.
  EXPECT_EQ(manager->Create(static_cast<const char*>(nullptr), 0), nullptr);
  EXPECT_EQ(manager->GetCount(), made.size());
}

TEST_F(PassManager, FindAnswersTheOldestPassOfAName) {
  GRPPASSMANAGER* manager = GRPPASSMANAGER::GetInstance();
  EXPECT_EQ(manager->Find("background"), nullptr);
  // Both type names give a pass named "background", so Find has two candidates and must answer the
  // one made first.
  GRPPASS* background = Create("background");
  GRPPASS* loader = Create("loader");
  EXPECT_EQ(manager->Find("background"), background);
  EXPECT_NE(loader, background);

  GRPPASS* first = Create("shadows");
  GRPPASS* second = Create("shadows");
  EXPECT_EQ(manager->GetCount(), 4u);
  EXPECT_EQ(manager->Find("shadowpass"), first);
  EXPECT_EQ(second->GetName(), "shadowpass");
  // Names, not type names, are looked up.
  EXPECT_EQ(manager->Find("shadows"), nullptr);
  EXPECT_EQ(manager->Find(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(PassManager, ADeletedPassLeavesTheRecord) {
  GRPPASSMANAGER* manager = GRPPASSMANAGER::GetInstance();
  GRPPASS* older = Create("overlay");
  GRPPASS* newer = Create("overlay");
  // From here `older` dangles, so below only its address is compared and it is never dereferenced.
  made.erase(made.begin());  // deletes the older one
  EXPECT_EQ(manager->GetCount(), 1u);
  EXPECT_EQ(manager->Find("overlay"), newer);
  EXPECT_NE(manager->Find("overlay"), older);
  made.clear();
  EXPECT_EQ(manager->Find("overlay"), nullptr);
  EXPECT_EQ(manager->GetCount(), 0u);
}

TEST_F(PassManager, DestroyingTheManagerLeavesItsPassesAlive) {
  GRPPASS* pass = Create("depth", 5);
  GRPPASSMANAGER::DestroyInstance();
  EXPECT_EQ(pass->GetName(), "depth");
  EXPECT_EQ(pass->GetPriority(), 5);
  // A new manager starts empty and is not told of passes it never made.
  EXPECT_EQ(GRPPASSMANAGER::GetInstance()->GetCount(), 0u);
  // Deleting a pass whose manager is gone must neither reach for the old manager nor disturb the
  // new one's count.
  made.clear();
  EXPECT_EQ(GRPPASSMANAGER::GetInstance()->GetCount(), 0u);
}

TEST_F(PassManager, SceneCreatePassAsksTheManagerAndKeepsItsPriority) {
  PLAINSCREEN screen(32, 32);
  GRPSCENE scene(&screen);
  // This flag makes the scene create its main pass through the manager, so the record already
  // holds one entry before CreatePass runs.
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_MAIN_PASS));
  GRPPASS* main = scene.GetMainPass();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(std::type_index(typeid(*main)), std::type_index(typeid(GRPPASS)));
  EXPECT_EQ(main->GetName(), "pass");
  EXPECT_EQ(main->GetPriority(), 100);
  EXPECT_EQ(GRPPASSMANAGER::GetInstance()->Find("pass"), main);

  GRPPASS* stencil = scene.CreatePass("stencil", 7, false);
  // The fixture takes the pass over before the checks, so a failing ASSERT does not leak it.
  made.emplace_back(stencil);
  ASSERT_NE(stencil, nullptr);
  EXPECT_EQ(std::type_index(typeid(*stencil)), std::type_index(typeid(GRPSTENCILPASS)));
  EXPECT_EQ(stencil->GetPriority(), 7);
  EXPECT_EQ(stencil->GetScene(), &scene);
  EXPECT_EQ(GRPPASSMANAGER::GetInstance()->GetCount(), 2u);
  // The pass points at `scene`, a local that dies before TearDown runs, so it is deleted here
  // while the scene still exists.
  made.clear();
}

TEST_F(PassManager, TheRendererDestroysTheManagerAndNotThePasses) {
  GRPPASS* pass = Create("blending");
  // Built only to be deleted: its destructor is what destroys the manager.
  auto* renderer = new GRPRENDERER(nullptr, nullptr);
  delete renderer;
  EXPECT_EQ(pass->GetName(), "blending");
  // GetInstance makes a new manager here. The old one would still have counted the blending pass
  // and answered 1.
  EXPECT_EQ(GRPPASSMANAGER::GetInstance()->GetCount(), 0u);
  // The renderer took the shader library with it.
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
}
