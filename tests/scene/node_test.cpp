/*
 * Checks scene nodes built directly on the stack or heap, plus a small text key/value container.
 * Most node cases take the same path: setters store values and mark the node modified, Update
 * turns them into the local matrix, and UpdateWorldMatrix combines that with the ancestors'
 * locals. Both steps are needed in that order before a child's world matrix can be compared with
 * one composed by hand. The profiler counters and the frame time are static and outlive a case, so
 * counters are compared by difference and the frame time is put back to 0.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CODES.h"
#include "GRPNODE.h"
#include "PROFILER.h"

namespace {

// The checks are non-fatal, so one run reports all the elements that differ, each with its index.
// The tolerance is absolute, which suits the small values used here.
void ExpectMatrixNear(const GRPMATRIX& actual, const GRPMATRIX& expected, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; i++) EXPECT_NEAR(actual.elements[i], expected.elements[i], tolerance) << "element " << i;
}

GRPMATRIX Identity() {
  GRPMATRIX m;
  m.LoadIdentity();
  return m;
}

// Records the animated values forwarded to it.
class RECORDER : public GRPANIMATABLE {
 public:
  // Answers false although the value was recorded. The forwarding case still expects true from the
  // node and a call on the second recorder, so a target's refusal neither stops the forwarding nor
  // becomes the node's answer.
  bool SetAnimatedProperty(GRPSUBJECT*, int32_t type, int32_t, double value, double) override {
    calls.push_back({type, value});
    return false;
  }
  std::vector<std::pair<int32_t, double>> calls;
};

class OBSERVERPROBE : public GRPOBSERVER {
 public:
  // The kind is read while the message is being delivered and kept as a number. A stored subject
  // pointer would dangle once a dying node is gone.
  bool Notify(int message, GRPSUBJECT* subject) override {
    messages.push_back(message);
    kinds.push_back(subject->GetSubjectType());
    return true;
  }
  std::vector<int> messages;
  std::vector<int> kinds;
};

}  // namespace

TEST(Node, DefaultsAndProfilerCounter) {
  // Other cases create nodes too, so the counter is compared with its value on entry, not with 0.
  const int32_t before = GRPPROFILER::Nodes;
  {
    GRPNODE node;
    EXPECT_EQ(GRPPROFILER::Nodes, before + 1);
    EXPECT_EQ(node.GetSubjectType(), GRPKIND::NODE);
    // A new node starts out modified, so its first Update does a rebuild even though no setter was
    // called.
    EXPECT_TRUE(node.IsModified());
    EXPECT_EQ(node.GetParent(), nullptr);
    EXPECT_TRUE(node.IsDetached());
    ExpectMatrixNear(node.GetLocalMatrix(), Identity());
    node.Update();
    ExpectMatrixNear(node.GetLocalMatrix(), Identity());
    EXPECT_FALSE(node.IsModified());
  }
  EXPECT_EQ(GRPPROFILER::Nodes, before);
}

// The clock advances at each Update, while the matrix is rebuilt only after a change.
TEST(Node, UpdateCountsRebuildsAndAdvancesTheClock) {
  GRPNODE node;
  node.SetSpeed(2.0f);
  // Two updates of 500 ms at speed 2 give 2 * 0.5 * 2 = 2.0 on the clock, so it counts in seconds.
  GRPNODE::FrameMilliseconds = 500;
  const int32_t rebuilds = GRPPROFILER::MatrixUpdates;
  node.Update();
  node.Update();  // nothing modified: no second rebuild
  // The frame time is shared by all nodes; left at 500 it would advance clocks in later cases.
  GRPNODE::FrameMilliseconds = 0;
  EXPECT_EQ(GRPPROFILER::MatrixUpdates, rebuilds + 1);
  EXPECT_FLOAT_EQ(node.GetClock(), 2.0f);
}

TEST(Node, LocalMatrixIsTranslationRotationScaleInThatOrder) {
  GRPNODE node;
  node.SetPosition(1.0f, 2.0f, 3.0f);
  node.SetRotation(10.0f, 20.0f, 30.0f);
  node.SetScale(2.0f, 3.0f, 4.0f);
  node.Update();

  GRPMATRIX t, rx, ry, rz, s;
  t.Translate(1.0f, 2.0f, 3.0f);
  rx.RotateX(10.0f);
  ry.RotateY(20.0f);
  rz.RotateZ(30.0f);
  s.Scale(2.0f, 3.0f, 4.0f);
  // Read from right to left: a point is scaled, turned about X, Y and Z, and moved last. The
  // uneven scale and three different angles make a swapped factor show up as a different matrix.
  ExpectMatrixNear(node.GetLocalMatrix(), t * rz * ry * rx * s);
}

// The three turns use different axes (Z before, Y for the node, X after), so a wrong order cannot
// cancel out.
TEST(Node, PreAndPostRotationWrapTheAxisRotations) {
  for (int mode : {0, 1}) {
    GRPNODE node;
    node.SetMatrixMode(mode);
    node.SetPreRotation(0.0f, 0.0f, 90.0f);
    node.SetPostRotation(45.0f, 0.0f, 0.0f);
    node.SetPreRotationSet(true);
    node.SetPostRotationSet(true);
    // Mode, angles and set flags are all in place before this call, and the node's own rotation is
    // given afterwards. Keep that order when adding cases.
    node.ResetMatrices();
    node.SetRotation(0.0f, 30.0f, 0.0f);
    node.Update();

    GRPMATRIX pre, post, ry;
    pre.RotateXYZ(0.0f, 0.0f, 90.0f);
    post.RotateXYZ(45.0f, 0.0f, 0.0f);
    ry.RotateY(30.0f);
    // Only mode 1 derives the pre- and post-rotation matrices.
    GRPMATRIX expected = mode == 1 ? pre * ry * post : ry;
    ExpectMatrixNear(node.GetLocalMatrix(), expected);
  }
}

TEST(Node, ExternalModeKeepsTheOwnersMatrix) {
  GRPNODE node;
  node.SetMatrixMode(GRPNODE::EXTERNAL);
  // The matrix is written through the returned reference, past the setters. The position set next
  // must not reach it, yet Update still has to clear the modified flag.
  node.GetLocalMatrix().Translate(5.0f, 0.0f, 0.0f);
  node.SetPosition(1.0f, 1.0f, 1.0f);
  node.Update();
  EXPECT_FLOAT_EQ(node.GetLocalMatrix().elements[12], 5.0f);
  EXPECT_FALSE(node.IsModified());
}

TEST(Node, RootWorldMatrixIsItsLocalMatrix) {
  GRPNODE root;
  root.SetPosition(1.0f, 2.0f, 3.0f);
  root.Update();
  // Addresses are compared, not values: a root hands out its local matrix itself, so there is no
  // second matrix to keep in step.
  EXPECT_EQ(&root.GetWorldMatrix(), &root.GetLocalMatrix());
  root.UpdateWorldMatrix();
  GRPVECTOR position;
  root.GetWorldPosition(position);
  EXPECT_FLOAT_EQ(position.x, 1.0f);
  EXPECT_FLOAT_EQ(position.y, 2.0f);
  EXPECT_FLOAT_EQ(position.z, 3.0f);
}

TEST(Node, GrandchildWorldMatrixIsTheProductOfTheThreeLocals) {
  GRPNODE grandparent, parent, child;
  ASSERT_TRUE(parent.LinkTo(&grandparent));
  ASSERT_TRUE(child.LinkTo(&parent));
  parent.SetRotation(0.0f, 0.0f, 90.0f);
  parent.SetPosition(0.0f, 1.0f, 0.0f);
  child.SetPosition(2.0f, 0.0f, 0.0f);
  child.SetScale(3.0f);
  // Update refreshes the local matrix of one node, so each node in the chain needs its own call
  // before the world matrix is refreshed.
  for (GRPNODE* n : {&grandparent, &parent, &child}) n->Update();
  child.UpdateWorldMatrix();

  // Moving the grandparent reaches the grandchild at the next refresh.
  grandparent.SetPosition(10.0f, 0.0f, 0.0f);
  grandparent.SetRotation(30.0f, 0.0f, 0.0f);
  for (GRPNODE* n : {&grandparent, &parent, &child}) n->Update();
  child.UpdateWorldMatrix();

  ExpectMatrixNear(child.GetWorldMatrix(),
                   grandparent.GetLocalMatrix() * parent.GetLocalMatrix() * child.GetLocalMatrix());
  GRPVECTOR origin;
  child.GetWorldPosition(origin);
  // A node's own scale does not move its origin, so the child's local matrix is left out here. The
  // parent turns (2, 0, 0) into (0, 2, 0) and lifts it to (0, 3, 0); the grandparent then tilts
  // that about X and shifts it by 10 along x.
  GRPVECTOR expected = (grandparent.GetLocalMatrix() * parent.GetLocalMatrix()).TransformPoint(2.0f, 0.0f, 0.0f);
  EXPECT_NEAR(origin.x, expected.x, 1e-5f);
  EXPECT_NEAR(origin.y, expected.y, 1e-5f);
  EXPECT_NEAR(origin.z, expected.z, 1e-5f);
}

TEST(Node, DyingParentDetachesItsChildren) {
  GRPNODE child, grandchild;
  // The parent is on the heap so that it can die before the child, which the stack order alone
  // would not allow here.
  auto parent = std::make_unique<GRPNODE>();
  ASSERT_TRUE(child.LinkTo(parent.get()));
  ASSERT_TRUE(grandchild.LinkTo(&child));
  // Only direct children count: the grandchild hangs on the child.
  EXPECT_EQ(parent->GetAttachmentCount(), 1);
  parent.reset();

  EXPECT_EQ(child.GetParent(), nullptr);
  EXPECT_TRUE(child.IsDetached());
  EXPECT_EQ(grandchild.GetParent(), &child);
  // The orphan works as a root again.
  child.SetPosition(1.0f, 0.0f, 0.0f);
  child.Update();
  child.UpdateWorldMatrix();
  EXPECT_TRUE(child.IsVisible());
  grandchild.Update();
  grandchild.UpdateWorldMatrix();
  // The grandchild has no position of its own, so the 1 comes from the orphaned child, whose link
  // to it survived.
  EXPECT_FLOAT_EQ(grandchild.GetWorldMatrix().elements[12], 1.0f);
}

TEST(Node, DyingChildLeavesItsParent) {
  GRPNODE parent;
  {
    GRPNODE child;
    ASSERT_TRUE(child.LinkTo(&parent));
  }
  // The parent's destruction at scope end must not touch the child (ASan).
  GRPNODE other;
  // Linking again makes the parent use its attachment list after the child has left it.
  ASSERT_TRUE(other.LinkTo(&parent));
}

TEST(Node, DestructionAnnouncesItself) {
  // Declared outside the block so that the probe outlives the node and can hear its end.
  OBSERVERPROBE probe;
  {
    GRPNODE node;
    ASSERT_TRUE(probe.Subscribe(&node));
  }
  ASSERT_EQ(probe.messages.size(), 1u);
  EXPECT_EQ(probe.messages[0], GRPMESSAGE::DESTROYED);
  // The subject could still be asked for its kind while the message was sent.
  EXPECT_EQ(probe.kinds[0], GRPKIND::NODE);
}

TEST(Node, LinkingRefusesSelfNullAndCycles) {
  GRPNODE a, b, c;
  EXPECT_FALSE(a.LinkTo(nullptr));
  EXPECT_FALSE(a.LinkTo(&a));
  EXPECT_EQ(a.GetParent(), nullptr);

  ASSERT_TRUE(b.LinkTo(&a));
  ASSERT_TRUE(c.LinkTo(&b));
  EXPECT_FALSE(b.LinkTo(&b));  // keeps its previous parent
  EXPECT_EQ(b.GetParent(), &a);
  EXPECT_FALSE(a.LinkTo(&c));  // would close a loop a → b → c → a
  EXPECT_EQ(a.GetParent(), nullptr);
  // These calls involve the ancestors; had the refused link been stored, following the parents
  // would not end.
  c.UpdateWorldMatrix();
  EXPECT_TRUE(c.IsVisible());
}

TEST(Node, RelinkingMovesTheAttachment) {
  GRPNODE first, second, child;
  ASSERT_TRUE(child.LinkTo(&first));
  ASSERT_TRUE(child.LinkTo(&second));
  EXPECT_EQ(first.GetAttachmentCount(), 0);
  EXPECT_EQ(second.GetAttachmentCount(), 1);
  // AttachTo accepts null and detaches the node, whereas LinkTo refuses null and returns false.
  child.AttachTo(nullptr);
  EXPECT_EQ(child.GetParent(), nullptr);
  EXPECT_TRUE(child.IsDetached());
  EXPECT_EQ(second.GetAttachmentCount(), 0);
}

TEST(Node, VisibilityThresholdsAndInheritance) {
  struct CASE {
    double own;
    double parent;
    bool inherit;
    bool visible;
  };
  // A node below 0.5 is hidden whatever its parent says, as with 0.4999 under 1.0. In the last row
  // 1.0 asks the parent, which is itself visible at exactly 0.5.
  const std::vector<CASE> cases = {
      {0.5, 0.0, true, true},      // exactly 0.5 does not ask the parent
      {0.5001, 0.0, true, false},  // above 0.5 takes the parent's answer
      {0.5001, 0.0, false, true},  // without inheritance only its own value
      {0.4999, 1.0, true, false}, {1.0, 0.5, true, true},
  };
  for (const CASE& c : cases) {
    GRPNODE parent, child;
    ASSERT_TRUE(child.LinkTo(&parent));
    parent.SetVisibility(c.parent);
    child.SetVisibility(c.own);
    child.SetVisibilityInheritance(c.inherit);
    EXPECT_EQ(child.IsVisible(), c.visible) << c.own << " " << c.parent << " " << c.inherit;
  }
}

TEST(Node, AnimatedProperties) {
  struct CASE {
    int32_t type;
    int32_t channel;
    double value;
    bool answer;
    GRPVECTOR expectedScale;
  };
  // For type 3 the channels 2, 3 and 4 are x, y and z, and channel 1 is refused. An ignored value
  // still answers true, so the answer tells whether the channel was accepted, not whether the
  // scale changed.
  const std::vector<CASE> cases = {
      {3, 2, 0.00009, true, {1.0f, 1.0f, 1.0f}},  // too small: ignored
      {3, 2, 0.0, true, {1.0f, 1.0f, 1.0f}},
      {3, 3, 0.0001, true, {1.0f, 0.0001f, 1.0f}},  // the double lies above the float threshold
      {3, 4, 2.0, true, {1.0f, 1.0f, 2.0f}},
      {3, 1, 2.0, false, {1.0f, 1.0f, 1.0f}},
  };
  for (const CASE& c : cases) {
    // A fresh node for each row keeps one row's scale out of the next.
    GRPNODE node;
    node.Update();
    EXPECT_EQ(node.SetAnimatedProperty(nullptr, c.type, c.channel, c.value, 0.0), c.answer) << c.value;
    EXPECT_FLOAT_EQ(node.GetScale().x, c.expectedScale.x);
    EXPECT_FLOAT_EQ(node.GetScale().y, c.expectedScale.y);
    EXPECT_FLOAT_EQ(node.GetScale().z, c.expectedScale.z);
  }

  GRPNODE node;
  node.Update();
  ASSERT_FALSE(node.IsModified());
  EXPECT_FALSE(node.SetAnimatedProperty(nullptr, 1, 1, 5.0, 0.0));
  EXPECT_TRUE(node.IsModified());  // the flags stay set
  EXPECT_TRUE(node.IsPositionChanged());
  EXPECT_TRUE(node.SetAnimatedProperty(nullptr, 2, 4, 45.0, 0.0));
  EXPECT_FLOAT_EQ(node.GetRotation().z, 45.0f);
  // Visibility is a single value, so the odd channel 99 makes no difference.
  EXPECT_TRUE(node.SetAnimatedProperty(nullptr, 4, 99, 0.25, 0.0));
  EXPECT_DOUBLE_EQ(node.GetVisibility(), 0.25);
  for (int32_t refused : {5, 14, 15, 18, 21, 99}) EXPECT_FALSE(node.SetAnimatedProperty(nullptr, refused, 2, 1.0, 0.0));
}

TEST(Node, UserValueAndDiffuseFactorAreForwardedWithoutMarkingModified) {
  GRPNODE node;
  RECORDER first, second;
  node.GetForwardList().Add(&first);
  node.GetForwardList().Add(&second);
  // Clears the modified state every new node has; without it the check below could not tell
  // whether the two calls marked the node.
  node.Update();
  EXPECT_TRUE(node.SetAnimatedProperty(nullptr, 22, 1, 7.5, 0.0));
  EXPECT_TRUE(node.SetAnimatedProperty(nullptr, 6, 1, 0.25, 0.0));
  EXPECT_FALSE(node.IsModified());
  EXPECT_DOUBLE_EQ(node.GetUserValue(), 7.5);
  EXPECT_FLOAT_EQ(node.GetDiffuseFactor(), 0.25f);
  ASSERT_EQ(first.calls.size(), 2u);
  ASSERT_EQ(second.calls.size(), 2u);
  EXPECT_EQ(first.calls[0].first, 22);
  EXPECT_DOUBLE_EQ(second.calls[1].second, 0.25);
}

// The offset lives in its own matrix and stays out of both the local and the world matrix, so
// anything that needs it has to apply it separately.
TEST(Node, GeometricOffsetOnlyInPivotMode) {
  for (int mode : {0, 1}) {
    GRPNODE node;
    node.SetMatrixMode(mode);
    node.SetGeometricTranslation(1.0f, 0.0f, 0.0f);
    node.SetGeometricTranslationSet(true);
    node.ResetMatrices();
    node.Update();
    node.UpdateWorldMatrix();
    EXPECT_FLOAT_EQ(node.GetGeometricMatrix().elements[12], mode == 1 ? 1.0f : 0.0f);
    EXPECT_EQ(node.HasGeometricOffset(), mode == 1);
    ExpectMatrixNear(node.GetLocalMatrix(), Identity());
    ExpectMatrixNear(node.GetWorldMatrix(), Identity());
  }
}

TEST(Node, CopyFromTakesTheTransformButNotTheLinks) {
  GRPNODE parent, source, copy;
  ASSERT_TRUE(source.LinkTo(&parent));
  source.SetName("source");
  source.SetPosition(1.0f, 2.0f, 3.0f);
  source.SetRotation(0.0f, 90.0f, 0.0f);
  source.SetScale(2.0f);
  source.SetVisibility(0.3);
  source.SetSpeed(4.0f);
  source.SetMatrixMode(1);
  copy.CopyFrom(source);
  EXPECT_EQ(copy.GetParent(), nullptr);
  EXPECT_TRUE(copy.GetName().empty());
  // The source runs at 4, but the copy keeps the default speed of 1, just as it keeps its empty
  // name.
  EXPECT_FLOAT_EQ(copy.GetSpeed(), 1.0f);
  EXPECT_EQ(copy.GetMatrixMode(), 1);
  EXPECT_DOUBLE_EQ(copy.GetVisibility(), 0.3);
  // Both nodes rebuild from their own stored values, so equal results show that the values were
  // copied.
  source.Update();
  copy.Update();
  ExpectMatrixNear(copy.GetLocalMatrix(), source.GetLocalMatrix());
}

// Repeated keys are all kept and counted, and a look-up returns the one added first. A miss
// empties the output text, so a caller's old value does not survive a failed Get.
TEST(UserData, RepeatedKeysAndMissingKeys) {
  GRPUSERDATACONTAINER data;
  EXPECT_TRUE(data.Add("Font", "serif"));
  EXPECT_TRUE(data.Add("Font", "mono"));
  std::string value = "stale";
  EXPECT_TRUE(data.Get(value, "Font"));
  EXPECT_EQ(value, "serif");
  EXPECT_EQ(data.GetCount(), 2u);
  EXPECT_FALSE(data.Get(value, "Align"));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(data.Add(nullptr, "x"));

  GRPUSERDATACONTAINER copy;
  copy.Add("old", "gone");
  // The copy replaces what was there: the count is 2, not 3, and the old key is gone.
  copy.CopyFrom(data);
  EXPECT_EQ(copy.GetCount(), 2u);
  EXPECT_FALSE(copy.Get(value, "old"));
  data.Clear();
  EXPECT_TRUE(copy.Get(value, "Font"));  // the copy owns its own texts
  EXPECT_EQ(value, "serif");
}
