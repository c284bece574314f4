// QUORL::NODE and QuaternionD: the local and world matrices, mirrors, which
// setters leave matrix mode, quaternion storage, animation codes, turning
// towards a point, slerp, and the locked registry.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "NODE.h"

using QUORL::NODE;

namespace {

// Checks node transforms by setting position, rotation and scale, rebuilding the matrices by hand
// and comparing where points and directions end up. A setter's value shows in the local matrix
// after UpdateLocalMatrix, and UpdateWorldMatrix builds on the local matrices, so the tests call
// them in that order. Other tests compare stored angles, quaternions or log lines directly. Nodes
// from NODE::Create live in one static registry, which the fixture empties after each test, while
// nodes on the stack end with their scope.
void ExpectPoint(const GRPVECTOR& actual, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, x, tolerance);
  EXPECT_NEAR(actual.y, y, tolerance);
  EXPECT_NEAR(actual.z, z, tolerance);
}

class EntityNode : public ::testing::Test {
 protected:
  // The registry outlives a test, and new names are numbered from its current size, so nodes left
  // behind would change the names that a later test expects.
  void TearDown() override { NODE::DeleteAll(); }
};

TEST_F(EntityNode, LocalMatrixIsTranslationRotationScaleWithXTurnedFirst) {
  NODE node;
  node.SetRotation(0, 90, 0);
  node.UpdateLocalMatrix();
  ExpectPoint(node.GetLocalMatrix().TransformDirection(0, 0, 1), 1, 0, 0);

  // X first, then Z: (0, 1, 0) -X90-> (0, 0, 1) -Z90-> (0, 0, 1); the other
  // order would give (0, 0, 1) -> ... (-1, 0, 0) first.
  node.SetRotation(90, 0, 90);
  node.SetScale(2, 2, 2);
  node.SetPosition(1, 2, 3);
  node.UpdateLocalMatrix();
  // Scale comes first: (0, 1, 0) becomes (0, 2, 0), the X turn makes it (0, 0, 2), the Z turn
  // leaves that alone, and adding (1, 2, 3) gives (1, 2, 5).
  ExpectPoint(node.GetLocalMatrix().TransformPoint(0, 1, 0), 1, 2, 5);
  ExpectPoint(node.GetLocalMatrix().TransformPoint(1, 0, 0), 1, 4, 3);
}

TEST_F(EntityNode, OnlyChangedPartsAreRebuilt) {
  NODE node;
  node.SetRotation(0, 90, 0);
  node.SetPosition(5, 0, 0);
  node.UpdateLocalMatrix();
  // Only the translation changes: the cached rotation is reused.
  node.Translate(1, 0, 0);
  node.UpdateLocalMatrix();
  // The turn takes (0, 0, 1) to (1, 0, 0), and the translation is now 5 + 1 = 6, so x is 7. Losing
  // the cached rotation would give (6, 0, 1).
  ExpectPoint(node.GetLocalMatrix().TransformPoint(0, 0, 1), 7, 0, 0);
  ExpectPoint(node.GetRotationMatrix().TransformDirection(0, 0, 1), 1, 0, 0);
}

TEST_F(EntityNode, WorldMatrixChainsParentsAndMirrors) {
  struct CASE {
    float parentScale[3];
    float childScale[3];
    // One negative scale flips the handedness and a second one flips it back. The first row pairs
    // a mirrored parent with a mirrored child, so the child's world result is unmirrored; the last
    // row does the same within one node.
    bool parentMirror, childWorldMirror;
  } cases[] = {
      {{-1, 1, 1}, {1, -1, 1}, true, false},
      {{-1, 1, 1}, {1, 1, 1}, true, true},
      {{1, 1, 1}, {1, 1, -1}, false, true},
      {{-1, -1, 1}, {1, 1, 1}, false, false},
  };
  for (const CASE& c : cases) {
    NODE parent, child;
    parent.SetScale(c.parentScale[0], c.parentScale[1], c.parentScale[2]);
    child.SetScale(c.childScale[0], c.childScale[1], c.childScale[2]);
    child.SetParent(&parent);
    parent.UpdateLocalMatrix();
    child.UpdateLocalMatrix();
    child.UpdateWorldMatrix();
    EXPECT_EQ(parent.IsMirrored(), c.parentMirror);
    EXPECT_EQ(child.IsWorldMirrored(), c.childWorldMirror);
  }

  NODE lone;
  lone.SetScale(-1, 1, 1);
  lone.UpdateLocalMatrix();
  // The world flag belongs to UpdateWorldMatrix: after the local update alone it is still false,
  // even for a node without a parent.
  EXPECT_FALSE(lone.IsWorldMirrored());
  lone.UpdateWorldMatrix();
  EXPECT_TRUE(lone.IsWorldMirrored());
}

TEST_F(EntityNode, ChildrenReadAParentlessParentsLocalMatrixNeverAStaleCopy) {
  NODE root, middle, leaf;
  middle.SetParent(&root);
  leaf.SetParent(&middle);
  root.SetPosition(1, 0, 0);
  middle.SetPosition(0, 2, 0);
  leaf.SetPosition(0, 0, 3);
  for (NODE* node : {&root, &middle, &leaf}) node->UpdateLocalMatrix();
  // The root's own world copy is never made, yet the chain sees its move.
  leaf.UpdateWorldMatrix();
  // The offsets 1, 2 and 3 lie on separate axes, so a link missing from the chain would show as a
  // zero in its own component.
  ExpectPoint(leaf.GetWorldMatrixOrLocal().TransformPoint(0, 0, 0), 1, 2, 3);
  EXPECT_FLOAT_EQ(root.GetWorldMatrix()->elements[12], 0.0f);  // stale copy
  EXPECT_FLOAT_EQ(root.GetWorldMatrixOrLocal().elements[12], 1.0f);
  ExpectPoint(leaf.GetWorldPosition(), 1, 2, 3);
}

TEST_F(EntityNode, ParentCountsAndLoopsAreRefused) {
  NODE a, b, c;
  EXPECT_TRUE(b.SetParent(&a));
  EXPECT_TRUE(c.SetParent(&b));
  EXPECT_EQ(a.GetChildCount(), 1);
  EXPECT_TRUE(c.SetParent(&a));
  // Moving c from b to a must also take it off b's count: a goes from 1 to 2 and b from 1 to 0.
  EXPECT_EQ(a.GetChildCount(), 2);
  EXPECT_EQ(b.GetChildCount(), 0);

  LogCapture log;
  EXPECT_FALSE(a.SetParent(&b));  // b is a's child: a loop
  EXPECT_FALSE(a.SetParent(&a));
  EXPECT_EQ(a.GetParent(), nullptr);
  EXPECT_EQ(log.CountAtLevel(3), 2);
}

TEST_F(EntityNode, SettersThatLeaveMatrixModeDecomposeTheMatrixFirst) {
  GRPMATRIX matrix;
  matrix.RotateXYZ(10, 20, 30);
  GRPMATRIX scaling, translation;
  scaling.Scale(2, 3, 4);
  translation.SetTranslation(7, 8, 9);
  matrix = translation * matrix * scaling;

  struct CASE {
    const char* setter;
    void (*apply)(NODE&);
    // True when the setter ends matrix mode. Similar names differ: SetPosition keeps the mode
    // while SetPositionV ends it, and SetRotation ends it while SetRotationW keeps it.
    bool leaves;
  } cases[] = {
      {"SetPositionV", [](NODE& n) { n.SetPositionV(GRPVECTOR(1, 1, 1)); }, true},
      {"SetPositionW", [](NODE& n) { n.SetPositionW(GRPVECTOR(1, 1, 1, 1)); }, true},
      {"SetRotation", [](NODE& n) { n.SetRotation(0, 0, 0); }, true},
      {"SetRotationV", [](NODE& n) { n.SetRotationV(GRPVECTOR(0, 0, 0)); }, true},
      {"SetQuaternion", [](NODE& n) { n.SetQuaternion(0, 0, 0, 1); }, true},
      {"SetQuaternionD", [](NODE& n) { n.SetQuaternionD(QuaternionD()); }, true},
      {"SetQuaternionV", [](NODE& n) { n.SetQuaternionV(GRPVECTOR(0, 0, 0, 1)); }, true},
      {"SetQuaternionRaw", [](NODE& n) { n.SetQuaternionRaw(0, 0, 0, 1); }, true},
      {"SetPosition", [](NODE& n) { n.SetPosition(1, 1, 1); }, false},
      {"SetRotationW", [](NODE& n) { n.SetRotationW(GRPVECTOR(0, 0, 0, 0)); }, false},
      {"SetScale", [](NODE& n) { n.SetScale(1, 1, 1); }, false},
      {"SetScaleV", [](NODE& n) { n.SetScaleV(GRPVECTOR(1, 1, 1)); }, false},
      {"SetUniformScale", [](NODE& n) { n.SetUniformScale(1); }, false},
      {"ScaleBy", [](NODE& n) { n.ScaleBy(1, 1, 1); }, false},
      {"Translate", [](NODE& n) { n.Translate(1, 1, 1); }, false},
      {"Rotate", [](NODE& n) { n.Rotate(1, 1, 1); }, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.setter);
    NODE node;
    node.SetMatrix(matrix);
    c.apply(node);
    EXPECT_EQ(node.IsMatrixMode(), !c.leaves);
    node.UpdateLocalMatrix();
    if (!c.leaves) {
      // In matrix mode the given matrix is used as it stands, so the values passed to these
      // setters have no effect on the local matrix.
      for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(node.GetLocalMatrix()[i], matrix[i]);
    }
  }

  // SetMatrix then SetPositionV: the decomposed rotation and scale stay, the
  // new position replaces the decomposed one.
  NODE node;
  node.SetMatrix(matrix);
  node.SetPositionV(GRPVECTOR(-1, -2, -3));
  ExpectPoint(node.GetScale(), 2, 3, 4, 1e-4f);
  ExpectPoint(node.GetRotation(), 10, 20, 30, 1e-3f);
  node.UpdateLocalMatrix();
  GRPMATRIX expected = matrix;
  expected[12] = -1;
  expected[13] = -2;
  expected[14] = -3;
  for (int i = 0; i < 16; i++) EXPECT_NEAR(node.GetLocalMatrix()[i], expected[i], 1e-4f) << i;
}

TEST_F(EntityNode, DecompositionAtGimbalLockPutsTheTurnIntoX) {
  GRPMATRIX matrix;
  // At 90 degrees about Y the X and Z turns act about the same axis, so only their combination can
  // be recovered; the split with z = 0 is the chosen one.
  matrix.RotateXYZ(30, 90, 0);
  GRPVECTOR position, rotation, scale;
  NODE::DecomposeMatrix(matrix, position, rotation, scale);
  EXPECT_NEAR(rotation.y, 90, 1e-2f);
  EXPECT_FLOAT_EQ(rotation.z, 0);
  // The recomposed matrix is the same rotation.
  NODE node;
  node.SetRotation(rotation.x, rotation.y, rotation.z);
  node.UpdateLocalMatrix();
  for (int i = 0; i < 16; i++) EXPECT_NEAR(node.GetLocalMatrix()[i], matrix[i], 1e-3f) << i;
}

TEST_F(EntityNode, QuaternionSettersNormaliseUnlessRaw) {
  NODE node;
  node.SetQuaternion(0, 0, 0, 2);
  EXPECT_DOUBLE_EQ(node.GetQuaternion().w, 1.0);
  EXPECT_TRUE(node.IsQuaternionMode());
  node.SetQuaternionRaw(0, 0, 0, 2);
  EXPECT_DOUBLE_EQ(node.GetQuaternion().w, 2.0);
  // The matrix comes from the normalised quaternion either way.
  node.UpdateLocalMatrix();
  ExpectPoint(node.GetLocalMatrix().TransformDirection(1, 0, 0), 1, 0, 0);

  // Sine and cosine of 45 degrees, half of the 90 degree turn, as a quaternion stores half angles.
  // Doubling both gives length 2, which the update must divide out again.
  const float s = std::sqrt(0.5f);
  node.SetQuaternionRaw(0, 2 * s, 0, 2 * s);  // 90 degrees about Y, length 2
  node.UpdateLocalMatrix();
  ExpectPoint(node.GetLocalMatrix().TransformDirection(0, 0, 1), 1, 0, 0);
  // SetRotation goes back to Euler angles; SetRotationV keeps the mode.
  node.SetRotationV(GRPVECTOR(0, 0, 0));
  EXPECT_TRUE(node.IsQuaternionMode());
  node.SetRotation(0, 0, 0);
  EXPECT_FALSE(node.IsQuaternionMode());
}

TEST_F(EntityNode, AnimateByPropertyCode) {
  QUORL::ANIMATION::CHANNEL channel;
  channel.value[0] = 1;
  channel.value[1] = 2;
  channel.value[2] = 3;
  channel.value[3] = 0.3f;
  NODE node;
  for (int code : {0, 5, 7, 99}) {
    channel.property = code;
    node.Animate(&channel);
  }
  ExpectPoint(node.GetPosition(), 0, 0, 0);
  ExpectPoint(node.GetRotation(), 0, 0, 0);
  ExpectPoint(node.GetScale(), 1, 1, 1);
  EXPECT_FLOAT_EQ(node.GetVisibility(), 1.0f);

  // Between them these four codes copy the first three values into position, rotation and scale,
  // and the fourth into visibility.
  for (int code : {1, 2, 3, 4}) {
    channel.property = code;
    node.Animate(&channel);
  }
  ExpectPoint(node.GetPosition(), 1, 2, 3);
  ExpectPoint(node.GetRotation(), 1, 2, 3);
  ExpectPoint(node.GetScale(), 1, 2, 3);
  EXPECT_FLOAT_EQ(node.GetVisibility(), 0.3f);  // below 0.5: its entities hide

  channel.property = 6;
  channel.value[0] = channel.value[1] = channel.value[2] = 0;
  channel.value[3] = 4;
  node.Animate(&channel);
  EXPECT_TRUE(node.IsQuaternionMode());
  EXPECT_DOUBLE_EQ(node.GetQuaternion().w, 1.0);
  node.Animate(nullptr);
}

TEST_F(EntityNode, AnglesToAPoint) {
  NODE node;
  node.SetPosition(1, 1, 1);
  ExpectPoint(node.GetAnglesTo(1, 1, 1.00005f), 0, 0, 0);
  // The offset is (1, 0, 0): yaw is measured from +Z towards +X, so a target along +X lies at 90
  // degrees.
  ExpectPoint(node.GetAnglesTo(2, 1, 1), 0, 90, 0, 1e-4f);
  ExpectPoint(node.GetAnglesTo(1, 2, 1), -90, 0, 0, 1e-4f);  // up is a negative pitch about X
  ExpectPoint(node.GetAnglesTo(1, 1, 0), 0, 180, 0, 1e-4f);

  node.SetRotation(0, 90, 0);
  node.UpdateLocalMatrix();
  node.UpdateWorldMatrix();
  ExpectPoint(node.GetWorldAngles(), 0, 90, 0, 1e-4f);
}

TEST_F(EntityNode, TurnTowardsClosesPartOfTheGap) {
  struct CASE {
    float startYaw;
    bool smooth;
    // Multiplies the share of the gap closed by one call: with no smoothing, 90 degrees at speed
    // 0.5 moves 45.
    float speed;
    float expectedYaw;
  } cases[] = {
      {180.0f, true, 1.0f, 180.0f - 180.0f * 0.2f},  // largest error: factor 0.2
      {1.0f, true, 1.0f, 1.0f - 1.0f * 0.0121055f},  // 1 degree: about 0.0121
      {0.9f, true, 1.0f, 0.9f},                      // under a degree: nothing
      {90.0f, false, 0.5f, 45.0f},                   // no smoothing: factor 1
      {350.0f, false, 1.0f, 360.0f},                 // wrapped: +10, not -350
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.startYaw);
    NODE node;
    node.SetRotation(0, c.startYaw, 0);
    // The gap is taken the short way round: from 350 the target 0 is 10 degrees on, so the yaw
    // ends at 360 and isn't wrapped back to 0.
    node.TurnTowards(0, 0, 10, c.speed, c.smooth);  // straight ahead: target yaw 0
    EXPECT_NEAR(node.GetRotation().y, c.expectedYaw, 1e-4f);
  }
  NODE node;
  node.SetRotation(0, 90, 0);
  // Speed 1 without smoothing would close the whole gap to yaw 0, so a yaw still at 90 shows that
  // a target this near is ignored.
  node.TurnTowards(0, 0, 0.00005f, 1, false);  // on the node itself
  EXPECT_FLOAT_EQ(node.GetRotation().y, 90);
  // At 1e30 a float can't register a step of 360, so wrapping by repeated subtraction would not
  // end. The call returning is the check; the resulting yaw isn't tested.
  node.SetRotation(0, 1e30f, 0);
  node.TurnTowards(0, 0, 10, 1, true);  // a huge angle still ends
  NODE target;
  target.SetPosition(10, 0, 0);
  NODE turner;
  turner.TurnTowardsNode(&target, 1, false);
  EXPECT_NEAR(turner.GetRotation().y, 90, 1e-4f);
}

TEST_F(EntityNode, SlerpEndpointsAndShortestPath) {
  QuaternionD a, b;
  a.FromEuler(0, 10, 0);
  b.FromEuler(0, 170, 0);
  const QuaternionD at0 = QuaternionD::Slerp(a, b, 0), at1 = QuaternionD::Slerp(a, b, 1);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared:
  // 1 means equal up to sign.
  EXPECT_NEAR(std::fabs(at0.Dot(a)), 1.0, 1e-12);
  EXPECT_NEAR(std::fabs(at1.Dot(b)), 1.0, 1e-12);
  QuaternionD mid = QuaternionD::Slerp(a, b, 0.5), expected;
  expected.FromEuler(0, 90, 0);
  EXPECT_NEAR(std::fabs(mid.Dot(expected)), 1.0, 1e-12);

  // -b is b's rotation: the half-way point stays between them, not round the back.
  const QuaternionD negated(-b.x, -b.y, -b.z, -b.w);
  mid = QuaternionD::Slerp(a, negated, 0.5);
  EXPECT_NEAR(std::fabs(mid.Dot(expected)), 1.0, 1e-12);

  // Nearly equal ends: the linear branch, still normalised.
  QuaternionD c;
  c.FromEuler(0, 10.5, 0);
  // The ends are half a degree apart, where the sine that slerp divides by is close to zero.
  const QuaternionD near = QuaternionD::Slerp(a, c, 0.5);
  EXPECT_NEAR(near.Dot(near), 1.0, 1e-12);
}

TEST_F(EntityNode, FromEulerMatchesTheNodeRotation) {
  QuaternionD q;
  q.FromEuler(20, 30, 40);
  NODE euler, quaternion;
  euler.SetRotation(20, 30, 40);
  quaternion.SetQuaternionD(q);
  euler.UpdateLocalMatrix();
  quaternion.UpdateLocalMatrix();
  for (int i = 0; i < 16; i++) EXPECT_NEAR(euler.GetLocalMatrix()[i], quaternion.GetLocalMatrix()[i], 1e-5f) << i;
}

TEST_F(EntityNode, GeometryTransformAndReset) {
  NODE node;
  node.SetGeometryTransform(1, 0, 0, 0, 90, 0, 2, 2, 2);
  // The arguments are position, angles, scale: (0, 0, 1) scales to (0, 0, 2), turns to (2, 0, 0)
  // and moves to (3, 0, 0).
  ExpectPoint(node.GetGeometryMatrix().TransformPoint(0, 0, 1), 3, 0, 0);
  node.SetMatrix(node.GetGeometryMatrix());
  node.ResetTransform();
  EXPECT_FALSE(node.IsMatrixMode());
  node.UpdateLocalMatrix();
  ExpectPoint(node.GetLocalMatrix().TransformPoint(1, 2, 3), 1, 2, 3);
}

TEST_F(EntityNode, CopyFromMarksEverythingChanged) {
  NODE source;
  source.SetName("source");
  source.SetPosition(4, 5, 6);
  source.UpdateLocalMatrix();
  // Leaves the source's local matrix at (4, 5, 6) while its position says (7, 8, 9), which tells a
  // copied matrix from a rebuilt one.
  source.SetPosition(7, 8, 9);  // not yet in the local matrix
  NODE copy;
  copy = source;
  copy.UpdateLocalMatrix();
  EXPECT_EQ(copy.GetName(), "source");
  NODE rebuilt;
  rebuilt.CopyFrom(source);
  rebuilt.UpdateLocalMatrix();
  ExpectPoint(rebuilt.GetLocalMatrix().TransformPoint(0, 0, 0), 7, 8, 9);
}

TEST_F(EntityNode, RegistryNamesNodesAndReleasesThemOnce) {
  NODE::DeleteAll();
  NODE* first = NODE::Create();
  NODE* second = NODE::Create();
  EXPECT_EQ(first->GetName(), "Node 0");
  EXPECT_EQ(second->GetName(), "Node 1");

  // A node released elsewhere leaves the registry first.
  EXPECT_TRUE(NODE::Unregister(first));
  EXPECT_FALSE(NODE::Unregister(first));
  // Deleting comes after Unregister; a pointer still listed would be deleted a second time by
  // DeleteAll.
  delete first;
  // The number is the registry's size at creation: one node is left, so this one is Node 1 as
  // well, and names can repeat after a removal.
  EXPECT_EQ(NODE::Create()->GetName(), "Node 1");

  LogCapture log;
  NODE::DeleteAll();
  const auto lines = log.TextsFrom("QUORL::NODE::~NODE");
  ASSERT_EQ(lines.size(), 2u);
  char expected[64];
  std::snprintf(expected, sizeof(expected), "Delete Node %p Node 1", static_cast<void*>(second));
  EXPECT_EQ(lines[0], expected);
  EXPECT_EQ(log.From("QUORL::NODE::~NODE")[0].level, QUORL::DEBUG::LEVEL_VERBOSE);  // a line for every node
  EXPECT_EQ(NODE::GetRegistryCount(), 0);
  EXPECT_EQ(NODE::Create()->GetName(), "Node 0");
}

TEST_F(EntityNode, NodesMadeFromTwoThreadsAtOnceGetDistinctNames) {
  NODE::DeleteAll();
  constexpr int perThread = 2000;
  // One list per thread, so the push needs no lock and NODE::Create is the shared step under test.
  std::vector<NODE*> made[2];
  std::thread threads[2];
  for (int t = 0; t < 2; t++)
    threads[t] = std::thread([&made, t] {
      for (int i = 0; i < perThread; i++) made[t].push_back(NODE::Create());
    });
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> names;
  for (const auto& list : made)
    for (NODE* node : list) names.insert(node->GetName());
  // The set drops repeated names, so 4000 entries mean that the 4000 calls got different numbers.
  EXPECT_EQ(names.size(), 2u * perThread);
  EXPECT_EQ(NODE::GetRegistryCount(), 2 * perThread);
  EXPECT_TRUE(names.count("Node 0") && names.count("Node " + std::to_string(2 * perThread - 1)));
}

TEST_F(EntityNode, ShowLogsNameParentAndMatrices) {
  NODE parent, node;
  parent.SetName("root");
  node.SetName("arm");
  node.SetParent(&parent);
  node.SetPosition(1, 2, 3);
  node.UpdateLocalMatrix();
  LogCapture log;
  node.Show();
  const auto lines = log.TextsFrom("QUORL::NODE::Show");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "------ Node: arm");
  EXPECT_EQ(lines[1], "Parent: root");
  // Searching backwards from position 0 can match at the start alone, so this tests for a prefix.
  EXPECT_EQ(lines[2].rfind("Translation:", 0), 0u);
  EXPECT_NE(lines[2].find("1.000000,2.000000,3.000000,1.000000"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].rfind("Rotation:", 0), 0u);
  EXPECT_EQ(lines[4].rfind("Scale:", 0), 0u);
  EXPECT_EQ(lines[5].rfind("World:", 0), 0u);
}

}  // namespace
