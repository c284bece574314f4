// QUORL::OBJECT drawn into the offscreen target: the blended pass after the
// opaque one, an animated object's node reaching the pixels, and nothing
// drawn for a hidden object.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "ANIMATION.h"
#include "ENTITY.h"
#include "EntityDrawFixture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SCENE.h"
#include "SHADER.h"

using QUORL::ANIMATION;
using QUORL::ENTITY;
using QUORL::MATERIAL;
using QUORL::MESH;
using QUORL::NODE;
using QUORL::OBJECT;
using QUORL::SHADER;

namespace {

class EntityObject : public EntityDrawFixture {
 protected:
  void TearDown() override {
    QUORL::SCENE::FrameDelta = 0;
    ENTITY::DeleteAll();
    NODE::DeleteAll();
    MESH::LIBRARY::Destroy();  // while the context is still there
    EntityDrawFixture::TearDown();
  }

  // A full-screen plane at depth z in a flat colour.
  ENTITY* Plane(OBJECT& object, float z, const QUORL::COLOR& colour, MATERIAL* material) {
    ENTITY* entity = object.AddEntity(ENTITY::Create());
    entity->SetMesh(MESH::ScreenPlane());
    entity->SetShader(SHADER::Get("diffuse"));
    entity->SetMaterial(material);
    entity->color = colour;
    entity->GetNode()->SetPosition(0, 0, z);
    return entity;
  }

  static void ExpectPixel(const PIXEL& actual, const PIXEL& expected) {
    for (int i = 0; i < 4; i++) EXPECT_NEAR(actual[i], expected[i], 1e-3f) << "component " << i;
  }
};

// The blended plane is listed first and lies in front; it does not write
// depth, so only drawing it after the opaque plane behind it shows it.
TEST_F(EntityObject, BlendedEntitiesDrawLast) {
  MATERIAL glass, wall;
  glass.blending = true;
  OBJECT object;
  Plane(object, -0.5f, QUORL::COLOR(0, 1, 0, 1), &glass);
  Plane(object, 0.5f, QUORL::COLOR(1, 0, 0, 1), &wall);
  GRPGL::SetDepthTest(true);
  object.Update();
  object.Draw();
  ExpectPixel(Pixel(), {0, 1, 0, 1});

  glass.blending = false;  // now both opaque: the nearer one wins by depth
  ClearTarget();
  object.Update();
  object.Draw();
  ExpectPixel(Pixel(), {0, 1, 0, 1});
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(EntityObject, HiddenObjectsDrawNothing) {
  OBJECT object;
  Plane(object, 0, QUORL::COLOR(1, 0, 0, 1), nullptr);
  object.visible = false;
  object.Update();
  object.Draw();
  EXPECT_EQ(Pixel(), clearColour);
  object.visible = true;
  object.culled = true;
  object.Draw();
  EXPECT_EQ(Pixel(), clearColour);
  object.culled = false;
  object.Draw();
  ExpectPixel(Pixel(), {1, 0, 0, 1});
}

// A clip slides the plane's node a full screen to the right over one
// second: after half of it only the right half of the target is covered.
TEST_F(EntityObject, AnimatedNodeMovesWhatIsDrawn) {
  OBJECT object;
  NODE* slider = NODE::Create();
  slider->SetName("slider");
  slider->SetParent(object.GetRootNode());
  object.AddNode(slider);
  ENTITY* plane = Plane(object, 0, QUORL::COLOR(1, 1, 0, 1), nullptr);
  plane->GetNode()->SetParent(slider);

  ANIMATION set;
  ANIMATION::CLIP* clip = set.CreateClip(0);
  clip->end = 1000 * ANIMATION::TicksPerMillisecond;
  clip->loop = false;
  ANIMATION::CURVE* curve = clip->AddCurve();
  curve->AddKey(0, 0, 0, 0, 0, ANIMATION::INTERPOLATION_LINEAR);
  curve->AddKey(clip->end, 2, 0, 0, 0, ANIMATION::INTERPOLATION_LINEAR);
  curve->UpdateRange();
  ANIMATION::CHANNEL* channel = clip->AddChannel();
  channel->targetKind = "node";
  channel->targetName = "slider";
  channel->property = ANIMATION::PROPERTY_TRANSLATION;
  channel->curves[0] = curve;
  set.Bind(&object);
  object.GetPlayer().SetAnimation(&set);
  object.GetPlayer().Play(0);

  QUORL::SCENE::FrameDelta = 250;
  for (int frame = 0; frame < 2; frame++) object.Update();
  object.Draw();
  EXPECT_EQ(Pixel(1, 4), clearColour);
  ExpectPixel(Pixel(6, 4), {1, 1, 0, 1});
  object.GetPlayer().SetAnimation(nullptr);
}

}  // namespace
