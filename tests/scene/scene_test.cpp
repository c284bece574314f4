// The retained scene without GL: initialisation without the viewport step,
// cameras, nodes, passes, the observer part, Clear and Refresh.
#include <gtest/gtest.h>

#include <memory>

#include "../passes/pass_probes.h"
#include "CODES.h"
#include "GRPCAMERA.h"
#include "GRPNODE.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPVIEWPORT.h"
#include "LOG.h"

namespace {

// Each test builds its own scene on the stack, fills it through the Create and Add calls, triggers
// one change, and reads the scene's lists and current selections back. Probe drawables and message
// probes stand in for real members and listeners, so draw order and notifications can be checked
// without drawing. Heap members are mostly left to the scene; where a test deletes one itself, it
// checks what the scene and its passes still hold. The fixture only switches off the shared
// logger, and nothing switches it on again afterwards.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { QUORL::LOG::GetInstance()->SetEnabled(false); }
};

}  // namespace

TEST_F(SceneTest, InitMakesTheMainPassAndTheDefaultCameraOnce) {
  GRPSCENE scene;
  EXPECT_EQ(scene.GetSubjectType(), GRPKIND::SCENE);
  EXPECT_TRUE(scene.IsActive());
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_MAIN_PASS | GRPSCENE::INIT_DEFAULT_CAMERA));

  GRPPASS* main = scene.GetMainPass();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetPriority(), 100);
  EXPECT_EQ(main->GetScene(), &scene);
  EXPECT_EQ(scene.GetCurrentPass(), main);
  EXPECT_EQ(scene.GetPasses(), std::vector<GRPPASS*>{main});

  ASSERT_EQ(scene.GetCameras().GetSize(), 1u);
  GRPCAMERA* camera = scene.GetCameras().Get(0);
  EXPECT_EQ(camera->GetName(), "Default Camera Node");
  EXPECT_FLOAT_EQ(camera->GetPosition().x, -153.093f);
  EXPECT_FLOAT_EQ(camera->GetPosition().y, 125.0f);
  EXPECT_FLOAT_EQ(camera->GetPosition().z, -153.093f);
  GRPNODE* target = camera->GetTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetName(), "Default Camera Target");
  EXPECT_FLOAT_EQ(target->GetPosition().x, 0.01f);
  // The target is listed among the scene's nodes as well as being held by the camera, so a search
  // by name reaches it.
  EXPECT_EQ(scene.FindNode("Default Camera Target"), target);
  EXPECT_EQ(scene.GetActiveCamera(), camera);
  EXPECT_EQ(main->GetCamera(), camera);

  // A scene that has a camera gets no second default camera.
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_DEFAULT_CAMERA));
  EXPECT_EQ(scene.GetCameras().GetSize(), 1u);
}

TEST_F(SceneTest, InitWithoutFlagsMakesTheFirstPassCurrent) {
  GRPSCENE scene;
  GRPPASS* first = new GRPPASS;
  ASSERT_TRUE(scene.AddPass(first, false));
  ASSERT_TRUE(scene.AddPass(new GRPPASS, false));
  // With no flag set, Init makes neither a main pass nor a camera. It still needs a current pass
  // and takes the first one listed, which is why both passes are added beforehand.
  ASSERT_TRUE(scene.Init(0));
  EXPECT_EQ(scene.GetCurrentPass(), first);
  EXPECT_EQ(scene.GetMainPass(), nullptr);
  EXPECT_TRUE(scene.GetCameras().IsEmpty());
  EXPECT_FALSE(scene.AddPass(nullptr, false));
}

TEST_F(SceneTest, SelectCameraFallsBackToTheFirstAndFeedsTheCurrentPass) {
  GRPSCENE scene;
  scene.Init(GRPSCENE::INIT_MAIN_PASS);
  // The fallback to the first camera needs a camera to exist: on an empty list even index 0 gives
  // null.
  EXPECT_EQ(scene.SelectCamera(0), nullptr);
  EXPECT_EQ(scene.GetActiveCamera(), nullptr);
  GRPCAMERA* first = scene.CreateCamera();
  GRPCAMERA* second = scene.CreateCamera();
  // The angle checked further down follows from a 36 mm wide frame: 2 * atan(18 / 35) is about
  // 54.43 degrees, inside the 0.1 tolerance.
  first->SetFocalLength(35.0f, true);

  struct CASE {
    int index;
    GRPCAMERA* expected;
    uint32_t activeIndex;
  };
  // Valid indices are 0 and 1, so 5 and -1 are out of range on either side. The second camera is
  // selected before each of them, so falling back to the first is a visible change and not a
  // leftover.
  for (const CASE& c : std::vector<CASE>{{1, second, 1}, {5, first, 0}, {1, second, 1}, {-1, first, 0}}) {
    EXPECT_EQ(scene.SelectCamera(c.index), c.expected) << c.index;
    EXPECT_EQ(scene.GetActiveCameraIndex(), c.activeIndex) << c.index;
    EXPECT_EQ(scene.GetMainPass()->GetCamera(), c.expected) << c.index;
  }
  // The focal length gave the field of view (35 mm: about 54.4 degrees).
  EXPECT_NEAR(first->GetFieldOfView(), 54.4f, 0.1f);
  // The loop ended on the first camera, so this call has to switch. The null that follows changes
  // nothing and returns the camera that is already active.
  EXPECT_EQ(scene.SelectCameraByPointer(second), second);
  EXPECT_EQ(scene.SelectCameraByPointer(nullptr), second);
}

TEST_F(SceneTest, ActiveCameraFollowsTheLastCameraWhenItDies) {
  GRPSCENE scene;
  scene.CreateCamera();
  GRPCAMERA* middle = scene.CreateCamera();
  GRPCAMERA* last = scene.CreateCamera();
  ASSERT_EQ(scene.SelectCamera(2), last);
  // The active index is 2 and only 0 and 1 remain after this delete. The scene has to move the
  // index to 1 as well as drop the pointer, or it would point past the end of the list.
  delete last;
  EXPECT_EQ(scene.GetCameras().GetSize(), 2u);
  EXPECT_EQ(scene.GetActiveCamera(), middle);
  EXPECT_EQ(scene.GetActiveCameraIndex(), 1u);
}

TEST_F(SceneTest, NodesAreListedOnceAndLeaveWhenTheyDie) {
  GRPSCENE scene;
  auto node = std::make_unique<GRPNODE>();
  // The flag is cleared first, so finding it set afterwards proves that AddNode marks the node.
  node->SetModified(false);
  EXPECT_TRUE(scene.AddNode(node.get()));
  EXPECT_TRUE(node->IsModified());
  EXPECT_FALSE(scene.AddNode(node.get()));
  EXPECT_FALSE(scene.AddNode(nullptr));
  // The unique_ptr still owns the node: RemoveNode only unlists it, and a second removal reports
  // false because nothing is left to find.
  EXPECT_TRUE(scene.RemoveNode(node.get()));
  EXPECT_FALSE(scene.RemoveNode(node.get()));

  GRPNODE* made = scene.CreateNodeAt(1.0f, 2.0f, 3.0f);
  ASSERT_NE(made, nullptr);
  EXPECT_FLOAT_EQ(made->GetPosition().z, 3.0f);
  EXPECT_EQ(scene.GetNodes().Find(made), 0);
  delete made;
  EXPECT_TRUE(scene.GetNodes().IsEmpty());
}

TEST_F(SceneTest, LookUpsTakeTheLastExactNameAndChildrenComeDepthFirst) {
  GRPSCENE scene;
  GRPNODE* root = scene.CreateNode();
  GRPNODE* a = scene.CreateNode();
  GRPNODE* a1 = scene.CreateNode();
  GRPNODE* b = scene.CreateNode();
  a->SetName("twin");
  b->SetName("twin");
  ASSERT_TRUE(a->LinkTo(root));
  ASSERT_TRUE(b->LinkTo(root));
  // The grandchild is linked last, yet must come out between its parent and b. A breadth-first
  // walk would give a, b, a1.
  ASSERT_TRUE(a1->LinkTo(a));

  EXPECT_EQ(scene.FindNode("twin"), b);
  EXPECT_EQ(scene.FindNode("Twin"), nullptr);
  GRPVIEWPORT* viewport = scene.CreateViewport();
  viewport->SetName("side");
  EXPECT_EQ(scene.FindViewport("side"), viewport);
  EXPECT_EQ(scene.FindCamera("side"), nullptr);

  ZVECTOR<GRPNODE*> children;
  // The count covers descendants only: root is the fourth node and is not collected.
  EXPECT_EQ(scene.CollectChildren(children, root), 3u);
  EXPECT_EQ(children.Get(0), a);
  EXPECT_EQ(children.Get(1), a1);
  EXPECT_EQ(children.Get(2), b);

  // An index out of range gives null here, unlike SelectCamera, which falls back to the first
  // entry. The only viewport is still the current one afterwards.
  EXPECT_EQ(scene.SelectViewport(3), nullptr);
  EXPECT_EQ(scene.GetCurrentViewport(), viewport);
}

TEST_F(SceneTest, AddPassObservesAndNotifiesWhileCreatePassOnlyAppends) {
  GRPSCENE scene;
  GRPPASS* created = scene.CreatePass("main", 42, true);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->GetPriority(), 42);
  EXPECT_EQ(created->GetScene(), &scene);
  EXPECT_EQ(created->GetObservers().GetSize(), 0u);
  EXPECT_EQ(scene.GetPasses().size(), 1u);
  // The last argument decides whether the pass is listed. This one is not, so the test has to
  // delete it. The name repeats that of the first pass, which does not prevent creation.
  GRPPASS* loose = scene.CreatePass("main", 1, false);
  EXPECT_EQ(scene.GetPasses().size(), 1u);
  delete loose;

  GRPPASS* added = new GRPPASS;
  MESSAGEPROBE probe;
  // The probe must subscribe before AddPass, because the message is sent during that call. Its
  // subject is the scene, although the probe listens to the pass.
  probe.Subscribe(added);
  ASSERT_TRUE(scene.AddPass(added, false));
  EXPECT_EQ(added->GetScene(), &scene);
  EXPECT_GE(added->GetObservers().Find(&scene), 0);
  ASSERT_EQ(probe.Count(GRPMESSAGE::ADDED_TO_SCENE), 1);
  EXPECT_EQ(probe.subjects.back(), static_cast<GRPSUBJECT*>(&scene));
  EXPECT_EQ(scene.GetPasses().size(), 2u);
}

TEST_F(SceneTest, SharingPassesDrawTheMainListAndMayDieFirst) {
  GRPSCENE scene;
  scene.Init(GRPSCENE::INIT_MAIN_PASS);
  GRPPASS* main = scene.GetMainPass();
  PROBEDRAWABLE drawable;
  main->AddDrawable(&drawable);

  GRPPASS* byFlag = new GRPPASS;
  GRPPASS* byRequest = new GRPPASS;
  // Sharing can be asked for in two ways, and either is enough: the second argument of AddPass, or
  // this setting on the pass when that argument is false.
  byRequest->SetShareSceneDrawList(true);
  GRPPASS* alone = new GRPPASS;
  scene.AddPass(byFlag, true);
  scene.AddPass(byRequest, false);
  scene.AddPass(alone, false);
  EXPECT_EQ(byFlag->GetDrawList(), main->GetDrawList());
  EXPECT_EQ(byRequest->GetDrawList(), main->GetDrawList());
  EXPECT_NE(alone->GetDrawList(), main->GetDrawList());

  // The main pass is at index 0 and byFlag, added next, at 1. Its entry is erased before the
  // delete so the scene keeps no pointer to a dead pass. The shared list belongs to the main pass
  // and must survive.
  scene.GetPasses().erase(scene.GetPasses().begin() + 1);
  delete byFlag;
  EXPECT_EQ(ListOrder(*main), std::vector<GRPDRAWABLE*>{&drawable});
}

TEST_F(SceneTest, ElementMessagesReachEveryPass) {
  GRPSCENE scene;
  scene.Init(GRPSCENE::INIT_MAIN_PASS);
  GRPPASS* other = new GRPPASS;
  scene.AddPass(other, false);
  PROBEDRAWABLE low(10), high(20);
  for (GRPPASS* pass : {scene.GetMainPass(), other}) {
    pass->AddDrawable(&low);
    pass->AddDrawable(&high);
  }
  // Changing 10 to 30 puts low behind high, which has 20. The messages are then handed to the
  // scene directly, and high is still alive when its end is announced, so it is the message that
  // takes it out of both passes.
  low.SetDrawOrder(30);
  EXPECT_TRUE(scene.Notify(GRPMESSAGE::DRAW_ORDER_CHANGED, &low));
  EXPECT_TRUE(scene.Notify(GRPMESSAGE::DESTROYED, &high));
  for (GRPPASS* pass : {scene.GetMainPass(), other}) EXPECT_EQ(ListOrder(*pass), std::vector<GRPDRAWABLE*>{&low});
}

TEST_F(SceneTest, ClearDeletesCamerasNodesAndViewportsOnceAndKeepsThePasses) {
  // Declared before the scene, the screen is destroyed after it, so the scene's pointer to it
  // stays valid throughout.
  PLAINSCREEN screen;
  GRPSCENE scene(&screen);
  EXPECT_EQ(scene.GetScreen(), &screen);
  scene.Init(GRPSCENE::INIT_MAIN_PASS | GRPSCENE::INIT_DEFAULT_CAMERA);
  // The pointer is fetched now because Clear empties the pass list, and the test needs it for the
  // delete at the end.
  GRPPASS* main = scene.GetMainPass();
  // A camera that is also listed as a node, nodes in a chain, a viewport the
  // screen resizes, and a camera that a pass made.
  GRPCAMERA* camera = scene.CreateCamera();
  // The camera is now in two lists. If Clear simply deleted the contents of each list, it would
  // delete this camera twice.
  ASSERT_TRUE(scene.AddNode(camera));
  GRPNODE* parent = scene.CreateNode();
  GRPNODE* child = scene.CreateNode();
  ASSERT_TRUE(child->LinkTo(parent));
  GRPVIEWPORT* viewport = scene.CreateViewport();
  ASSERT_TRUE(screen.AddViewport(viewport));
  GRPPASS* maker = new GRPPASS;
  scene.AddPass(maker, false);
  ASSERT_NE(maker->CreateCamera(false), nullptr);
  MESSAGEPROBE probe;
  probe.Subscribe(&scene);

  scene.Clear();
  EXPECT_TRUE(scene.GetCameras().IsEmpty());
  EXPECT_TRUE(scene.GetNodes().IsEmpty());
  EXPECT_TRUE(scene.GetViewports().IsEmpty());
  EXPECT_TRUE(scene.GetPasses().empty());
  EXPECT_EQ(screen.GetViewport(0), nullptr);
  // Observers hear of the end before they are detached.
  EXPECT_EQ(probe.Count(GRPMESSAGE::DESTROYED), 1);
  EXPECT_TRUE(scene.GetObservers().IsEmpty());
  // The pass must have dropped its pointer to the camera it made, since the pass itself lives on
  // after Clear.
  EXPECT_EQ(maker->GetCamera(), nullptr);

  // The passes outlive Clear; their owner deletes them.
  delete maker;
  delete main;
}

TEST_F(SceneTest, RefreshGivesProgramsMarksMembersAndTellsObservers) {
  // The programs must exist before Find can return them. The inner block ends the scene and its
  // drawables before Release, so none of them outlives the programs it points to.
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
  GRPSHADERPROGRAM* dot3 = GRPSHADERLIBRARY::Find("DOT3");
  ASSERT_NE(dot3, nullptr);
  GRPSHADERPROGRAM* other = GRPSHADERLIBRARY::Find("Diffuse");
  {
    GRPSCENE scene;
    scene.Init(GRPSCENE::INIT_MAIN_PASS | GRPSCENE::INIT_DEFAULT_CAMERA);
    PROBEDRAWABLE bare, chosen;
    chosen.program = other;
    scene.GetMainPass()->AddDrawable(&bare);
    scene.GetMainPass()->AddDrawable(&chosen);
    GRPNODE* node = scene.CreateNode();
    // This flag, the camera's flag and the current pass are all put into the state Refresh should
    // change, so each later check can only pass if Refresh did the work.
    node->SetModified(false);
    GRPCAMERA* camera = scene.GetActiveCamera();
    camera->SetPositionChanged(false);
    MESSAGEPROBE probe;
    probe.Subscribe(&scene);
    scene.SetCurrentPass(nullptr);

    scene.Refresh();
    EXPECT_EQ(bare.program, dot3);
    EXPECT_EQ(chosen.program, other);
    EXPECT_TRUE(node->IsModified());
    EXPECT_TRUE(camera->IsPositionChanged());
    EXPECT_EQ(scene.GetCurrentPass(), scene.GetMainPass());
    // Comparing the whole list also rules out extra messages: observers hear of the refresh
    // exactly once and of nothing else.
    EXPECT_EQ(probe.messages, std::vector<int>{GRPMESSAGE::SCENE_REFRESHED});
  }
  GRPSHADERLIBRARY::Release();
}
