/*
 * Checks how a light packs its position, attenuation, intensity and colours into two 4x4 matrices,
 * and when these are rewritten. BuildMatrices fills both; the intensity setters write their one
 * entry at once, and UpdateView replaces the position, and the target if there is one, with
 * view-space values. Tests that read a complete matrix therefore build it first. The rest covers
 * viewport scaling, copying one light to another and the message a dying light sends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CODES.h"
#include "GRPLIGHT.h"

namespace {

void ExpectColumn(const GRPMATRIX& m, int column, float x, float y, float z, float w) {
  // The matrix is stored column by column, so column 2 starts at elements[8].
  const float* e = m.elements + column * 4;
  EXPECT_FLOAT_EQ(e[0], x) << "column " << column;
  EXPECT_FLOAT_EQ(e[1], y) << "column " << column;
  EXPECT_FLOAT_EQ(e[2], z) << "column " << column;
  EXPECT_FLOAT_EQ(e[3], w) << "column " << column;
}

// Records the subject's kind during the call rather than keeping the pointer, because the subject
// may be in the middle of its destruction.
class OBSERVERPROBE : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    messages.push_back(message);
    kinds.push_back(subject->GetSubjectType());
    return true;
  }
  std::vector<int> messages, kinds;
};

}  // namespace

TEST(Light, DefaultsAndMatrices) {
  GRPLIGHT light;
  EXPECT_EQ(light.GetName(), "Default Light Name");
  EXPECT_EQ(light.GetSubjectType(), GRPKIND::LIGHT);
  EXPECT_EQ(light.GetType(), GRPLIGHT::POINT);
  EXPECT_FLOAT_EQ(light.GetIntensity(), 100.0f);
  EXPECT_FLOAT_EQ(light.GetShadowBias(), 0.006f);
  EXPECT_FLOAT_EQ(light.GetFieldOfView(), 54.0f);  // a camera's defaults
  EXPECT_EQ(light.GetTargetMode(), 0);

  light.SetPosition(4.0f, 5.0f, 6.0f);
  light.BuildMatrices();
  const GRPMATRIX& data = light.GetDataMatrix();
  ExpectColumn(data, 0, 4, 5, 6, 1);
  // The fourth entry, elements[7], is the effective intensity: 100 / 100 = 1 by default.
  ExpectColumn(data, 1, 2, 0, 0, 1);  // the constant term plus one
  ExpectColumn(data, 2, 45, 48, 1, 1);
  ExpectColumn(data, 3, 0, 0, 0, 1);
  const GRPMATRIX& colour = light.GetColorMatrix();
  ExpectColumn(colour, 0, 0.1f, 0.1f, 0.1f, 1);
  ExpectColumn(colour, 1, 1, 1, 1, 1);
  ExpectColumn(colour, 2, 1, 1, 1, 1);
  ExpectColumn(colour, 3, 0, 0, 0, 1);

  // Alpha never travels.
  light.SetDiffuse(GRPCOLOR(0.5f, 0.25f, 0.125f, 0.0f));
  light.BuildMatrices();
  ExpectColumn(light.GetColorMatrix(), 1, 0.5f, 0.25f, 0.125f, 1);
  EXPECT_EQ(light.GetRenderTarget(), nullptr);  // only spot lights get one
}

TEST(Light, IntensitySettersWriteTheEffectiveIntensityAtOnce) {
  GRPLIGHT light;
  light.SetMultiplier(2.0f);
  // 50 / 100 x 2 = 1; the factor of 0.5 then halves it. Entry 4 is still 0, where a full build
  // would have put the attenuation.
  light.SetIntensity(50.0f);
  EXPECT_FLOAT_EQ(light.GetDataMatrix().elements[7], 1.0f);
  light.SetIntensityFactor(0.5f);
  EXPECT_FLOAT_EQ(light.GetDataMatrix().elements[7], 0.5f);
  EXPECT_FLOAT_EQ(light.GetDataMatrix().elements[4], 0.0f);  // nothing else built
}

TEST(Light, AnimatedProperties) {
  GRPLIGHT light;
  light.BuildMatrices();
  light.SetModified(false);
  // Component 16 sets green alone, and the colour matrix follows without a call to BuildMatrices.
  EXPECT_TRUE(light.SetAnimatedProperty(nullptr, GRPPROPERTY::COLOR, 16, 0.25, 0.0));
  EXPECT_FLOAT_EQ(light.GetDiffuse().g, 0.25f);
  EXPECT_FLOAT_EQ(light.GetColorMatrix().elements[5], 0.25f);  // rebuilt

  light.SetModified(false);
  // Component 7 is accepted, as the true shows, but changes no channel: green keeps its 0.25 and
  // the others stay at 1.
  EXPECT_TRUE(light.SetAnimatedProperty(nullptr, GRPPROPERTY::COLOR, 7, 0.75, 0.0));
  const GRPCOLOR diffuse = light.GetDiffuse();
  EXPECT_FLOAT_EQ(diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(diffuse.g, 0.25f);
  EXPECT_FLOAT_EQ(diffuse.b, 1.0f);
  EXPECT_FLOAT_EQ(diffuse.a, 1.0f);

  EXPECT_TRUE(light.SetAnimatedProperty(nullptr, GRPPROPERTY::INTENSITY, 0, 200.0, 0.0));
  EXPECT_FLOAT_EQ(light.GetDataMatrix().elements[7], 2.0f);

  // The camera's field of view is not a light's.
  EXPECT_FALSE(light.SetAnimatedProperty(nullptr, GRPPROPERTY::FIELD_OF_VIEW, 0, 30.0, 0.0));
  EXPECT_FLOAT_EQ(light.GetFieldOfView(), 54.0f);
}

TEST(Light, UpdateViewMovesPositionAndTargetIntoViewSpace) {
  GRPMATRIX identity;
  identity.LoadIdentity();
  GRPLIGHT light;
  light.SetPosition(1.0f, 2.0f, 3.0f);
  light.BuildMatrices();
  light.UpdateView(identity);
  ExpectColumn(light.GetDataMatrix(), 0, 1, 2, 3, 1);
  // Without a target, UpdateView leaves this column as BuildMatrices wrote it.
  ExpectColumn(light.GetDataMatrix(), 2, 45, 48, 1, 1);

  GRPMATRIX shift;
  shift.LoadIdentity();
  shift.elements[12] = 10.0f;  // x + 10
  GRPNODE target;
  target.SetPosition(1.0f, 2.0f, -7.0f);
  light.SetTarget(&target);
  // Both x values of 1 become 11. The direction runs from (1, 2, 3) to (1, 2, -7), which is (0, 0,
  // -10), or -1 in z at unit length.
  light.UpdateView(shift);
  ExpectColumn(light.GetDataMatrix(), 0, 11, 2, 3, 1);
  ExpectColumn(light.GetDataMatrix(), 2, 11, 2, -7, 1);
  EXPECT_NEAR(light.GetDirection().z, -1.0f, 1e-6f);
}

TEST(Light, SetViewportScalesBySizeFactor) {
  GRPVIEWPORT viewport;
  viewport.SetSize(1024.0f, 768.0f);
  GRPLIGHT light;
  light.SetShadowSizeFactor(0.5f);
  // 1024 x 0.5 = 512 and 768 x 0.5 = 384. The call also changes the field of view, from the
  // default 54 to 45.
  EXPECT_TRUE(light.SetViewport(&viewport));
  float width = 0, height = 0;
  light.GetViewport()->GetSize(width, height);
  EXPECT_FLOAT_EQ(width, 512.0f);
  EXPECT_FLOAT_EQ(height, 384.0f);
  EXPECT_FLOAT_EQ(light.GetFieldOfView(), 45.0f);
}

TEST(Light, CopyFrom) {
  GRPLIGHT light;
  EXPECT_FALSE(light.CopyFrom(nullptr));

  GRPNODE target, up;
  GRPLIGHT source;
  source.SetType(GRPLIGHT::DIRECTIONAL);
  source.SetTarget(&target);
  source.SetUpNode(&up);
  source.SetSpecular(GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f));
  source.SetAttenuation(2.0f, 3.0f, 4.0f, 5.0f);
  source.SetIntensity(50.0f);
  source.SetFieldOfView(30.0f);
  // Copying moves the target and up nodes as well: they become children of the copy, no longer of
  // the source. The intensity of 50 arrives in the matrix as 0.5 without a build.
  ASSERT_TRUE(light.CopyFrom(&source));
  EXPECT_EQ(light.GetType(), GRPLIGHT::DIRECTIONAL);
  EXPECT_EQ(light.GetTargetMode(), 1);
  EXPECT_EQ(light.GetTarget(), &target);
  EXPECT_EQ(target.GetParent(), &light);
  EXPECT_EQ(light.GetUpNode(), &up);
  EXPECT_EQ(up.GetParent(), &light);
  EXPECT_EQ(light.GetViewport()->GetProjectionType(), 1);
  EXPECT_FLOAT_EQ(light.GetSpecular().r, 0.5f);
  EXPECT_FLOAT_EQ(light.GetCubicAttenuation(), 5.0f);
  EXPECT_FLOAT_EQ(light.GetFieldOfView(), 30.0f);
  EXPECT_FLOAT_EQ(light.GetDataMatrix().elements[7], 0.5f);
  // Both nodes are locals, so they leave the light before they go out of scope.
  target.Detach();
  up.Detach();

  // A point light is free.
  GRPLIGHT point;
  // Switched on first, so that the 0 below shows the copy of a point light turning the target mode
  // off.
  point.SetTargetEnabled(1);
  GRPLIGHT pointSource;
  point.CopyFrom(&pointSource);
  EXPECT_EQ(point.GetTargetMode(), 0);
}

TEST(Light, DestructionIsAnnouncedOnceAsALight) {
  OBSERVERPROBE probe;
  {
    GRPLIGHT light;
    ASSERT_TRUE(probe.Subscribe(&light));
  }
  // Exactly one message, even though the light's base classes are destroyed too, and it must be
  // sent while the subject still reports itself as a light.
  ASSERT_EQ(probe.messages.size(), 1u);
  EXPECT_EQ(probe.messages[0], GRPMESSAGE::DESTROYED);
  EXPECT_EQ(probe.kinds[0], GRPKIND::LIGHT);
}
