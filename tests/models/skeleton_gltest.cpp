// A skinned entity drawn with the "skin" program: the palette its skeleton
// uploads is what the program's "boneMatrices" hold, the 128-matrix cap
// included, and a clone's palette follows the clone's own nodes.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ENTITY.h"
#include "GRPMATRIX.h"
#include "GLFixture.h"
#include "MESH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SHADER.h"
#include "SKELETON.h"

namespace {

using QUORL::ENTITY;
using QUORL::NODE;
using QUORL::OBJECT;
using QUORL::SHADER;
using QUORL::SKELETON;

constexpr int BoneCount = 130;

class SkinnedDraw : public GLFixture {
 protected:
  void TearDown() override {
    delete clone;
    delete object;
    ENTITY::DeleteAll();
    delete mesh;
    SHADER::ClearAll();
    GLFixture::TearDown();
  }

  // An object of 130 nodes in a row and an entity whose skeleton has a bone
  // per node, each bone's offset a different scale.
  void Build() {
    SHADER::RegisterDefaults();
    object = OBJECT::Create();
    for (int i = 0; i < BoneCount; ++i) {
      NODE* node = NODE::Create();
      node->SetName("bone" + std::to_string(i));
      node->SetPosition(float(i), 0.5f * float(i), -1.0f);
      node->SetParent(object->GetRootNode());
      object->AddNode(node);
    }
    mesh = QUORL::MESH::New();
    std::array<QUORL::VERTEX, 3> vertices{};
    vertices[1].position[0] = 1.0f;
    vertices[2].position[1] = 1.0f;
    const std::array<uint32_t, 3> indices = {0, 1, 2};
    mesh->SetMode(GL_TRIANGLES);
    mesh->SetData(vertices.data(), int32_t(sizeof(vertices)), indices.data(), uint32_t(sizeof(indices)));
    ENTITY* entity = ENTITY::Create();
    entity->name = "body";
    entity->SetMesh(mesh);
    object->AddEntity(entity);

    SKELETON* skeleton = new SKELETON();
    skeleton->entityName = "body";
    for (int i = 0; i < BoneCount; ++i) {
      SKELETON::BONE* bone = skeleton->AddBone();
      bone->name = "bone" + std::to_string(i);
      bone->offsetMatrix.Scale(1.0f + 0.01f * float(i), 2.0f, 1.0f);
    }
    entity->AdoptSkeleton(skeleton);
    skeleton->Attach(object);
  }

  static void UpdateNodes(OBJECT* target) {
    for (NODE* node : target->GetNodes()) {
      node->UpdateLocalMatrix();
      node->UpdateWorldMatrix();
    }
  }

  // The uniform "boneMatrices[i]" of the program as 16 floats.
  static std::array<float, 16> Uploaded(const SHADER* program, int i) {
    std::array<float, 16> values{};
    const GLuint name = GLuint(program->program);
    const GLint location = glGetUniformLocation(name, ("boneMatrices[" + std::to_string(i) + "]").c_str());
    EXPECT_NE(location, -1) << i;
    glGetUniformfv(name, location, values.data());
    return values;
  }

  static void ExpectEntry(const std::array<float, 16>& uploaded, const SKELETON& skeleton, int i) {
    for (int e = 0; e < 16; ++e) EXPECT_FLOAT_EQ(uploaded[size_t(e)], skeleton.GetPaletteEntry(i)[e]) << i << ":" << e;
  }

  OBJECT* object = nullptr;
  OBJECT* clone = nullptr;
  QUORL::MESH* mesh = nullptr;
};

TEST_F(SkinnedDraw, TheProgramHoldsThePaletteOfTheFirst128Bones) {
  Build();
  UpdateNodes(object);
  ENTITY* entity = object->GetEntities()[0];
  SHADER* skin = SHADER::Get("skin");
  entity->DrawWith(skin);
  ASSERT_GE(skin->program, 0);
  SKELETON& skeleton = *entity->GetSkeleton();
  EXPECT_EQ(skeleton.GetUploadCount(), 128);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // Entry i = the node's world matrix x the bone's offset.
  GRPMATRIX expected;
  expected.SetProduct(*object->GetNodes()[127]->GetWorldMatrix(), skeleton.GetBones()[127]->offsetMatrix);
  for (int e = 0; e < 16; ++e) EXPECT_FLOAT_EQ(skeleton.GetPaletteEntry(127)[e], expected.elements[e]) << e;
  EXPECT_FLOAT_EQ(skeleton.GetPaletteEntry(127)[12], 127.0f);
  ExpectEntry(Uploaded(skin, 0), skeleton, 0);
  ExpectEntry(Uploaded(skin, 127), skeleton, 127);

  // A clone moves its own node; the source's palette stays.
  clone = object->clone();
  ENTITY* twin = clone->GetEntities()[0];
  ASSERT_NE(twin->GetSkeleton(), entity->GetSkeleton());
  clone->GetNodes()[5]->SetPosition(40.0f, 0.0f, 0.0f);
  UpdateNodes(clone);
  twin->DrawWith(skin);
  const std::array<float, 16> moved = Uploaded(skin, 5);
  ExpectEntry(moved, *twin->GetSkeleton(), 5);
  EXPECT_FLOAT_EQ(moved[12], 40.0f);
  entity->DrawWith(skin);
  const std::array<float, 16> kept = Uploaded(skin, 5);
  EXPECT_FLOAT_EQ(kept[12], 5.0f);
  ExpectEntry(kept, skeleton, 5);
}

}  // namespace
