// QUORL::ENTITY drawn into the offscreen target: what keeps it from being
// drawn, which materials reach the texture units, depth writes under a
// blending material, the winding of mirrored nodes, the state the outline
// leaves behind, and the bone palette and morph buffer a draw sends.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <vector>

#include "ENTITY.h"
#include "EntityDrawFixture.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MORPH.h"
#include "NODE.h"
#include "PROFILER.h"
#include "SHADER.h"
#include "SKELETON.h"
#include "TEXTURE.h"
#include "texture_fixture.h"

using QUORL::ENTITY;
using QUORL::MATERIAL;
using QUORL::MESH;
using QUORL::MORPH;
using QUORL::NODE;
using QUORL::SHADER;
using QUORL::SKELETON;

namespace {

class EntityDrawable : public EntityDrawFixture {
 protected:
  void SetUp() override {
    EntityDrawFixture::SetUp();
    if (HasFatalFailure()) return;
    root = std::make_unique<TextureRootFixture>();
    entity.SetMesh(MESH::ScreenPlane());
    entity.CreateNode();
    entity.color = QUORL::COLOR(1, 0, 0, 1);
  }
  void TearDown() override {
    root.reset();
    NODE::DeleteAll();
    MESH::LIBRARY::Destroy();  // while the context is still there
    EntityDrawFixture::TearDown();
  }

  static void ExpectPixel(const PIXEL& actual, const PIXEL& expected) {
    for (int i = 0; i < 4; i++) EXPECT_NEAR(actual[i], expected[i], 1e-3f) << "component " << i;
  }
  bool Drawn(int x = 4, int y = 4) const { return Pixel(x, y) != clearColour; }

  // A material whose albedo is a flat colour, already on the GPU (a first
  // upload goes through unit 0, which would hide what a draw bound there).
  MATERIAL* Flat(const std::string& name, const std::string& colour) {
    MATERIAL* material = MATERIAL::LIBRARY::Instance()->CreateFromTextures(name, {{0, colour}});
    material->GetTexture(0)->GetGLTexture();
    return material;
  }

  std::unique_ptr<TextureRootFixture> root;
  ENTITY entity;
};

TEST_F(EntityDrawable, NodeVisibilityBelowOneHalfDrawsNothing) {
  SHADER* diffuse = SHADER::Get("diffuse");
  const struct {
    float visibility;
    bool drawn;
  } cases[] = {{0.4f, false}, {0.5f, true}, {1.0f, true}};
  for (const auto& c : cases) {
    ClearTarget();
    entity.GetNode()->SetVisibility(c.visibility);
    const int32_t calls = GRPPROFILER::DrawCalls;
    entity.DrawWith(diffuse);
    EXPECT_EQ(GRPPROFILER::DrawCalls - calls, c.drawn ? 1 : 0) << c.visibility;
    EXPECT_EQ(Drawn(), c.drawn) << c.visibility;
  }
  ExpectPixel(Pixel(), {1, 0, 0, 1});

  // Hidden, without a mesh, or without a program: nothing either.
  ClearTarget();
  const int32_t calls = GRPPROFILER::DrawCalls;
  entity.visible = false;
  entity.DrawWith(diffuse);
  entity.visible = true;
  entity.DrawWith(nullptr);
  ENTITY bare;
  bare.DrawWith(diffuse);
  // The shared default program has no sources until a light fills it.
  entity.Draw();
  SHADER broken;
  broken.SetSources("not glsl", "not glsl");
  entity.DrawWith(&broken);
  EXPECT_EQ(GRPPROFILER::DrawCalls, calls);
  EXPECT_FALSE(Drawn());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The multi-material program draws each vertex with the slot its material
// id names: what is bound in slot n shows which material went there.
TEST_F(EntityDrawable, SubMaterialsReplaceTheMainOneOnlyFromTwoOn) {
  MATERIAL* red = Flat("red", "rgba(1,0,0,1)");
  MATERIAL* green = Flat("green", "rgba(0,1,0,1)");
  MATERIAL* blue = Flat("blue", "rgba(0,0,1,1)");
  // Slot 2 would bind on unit 44, past what the software renderer offers:
  // the third sub-material carries no texture.
  MATERIAL* third = MATERIAL::LIBRARY::Instance()->Create("third");
  MESH* plane = MESH::ScreenPlane();
  const auto drawWithId = [&](float id) {
    std::vector<QUORL::VERTEX> vertices(plane->GetVertices(), plane->GetVertices() + plane->GetVertexCount());
    for (QUORL::VERTEX& v : vertices) v.materialId = id;
    MESH mesh;
    mesh.SetData(vertices.data(), int32_t(vertices.size() * sizeof(QUORL::VERTEX)), plane->GetIndices(),
                 plane->GetIndexCount() * 4);
    entity.SetMesh(&mesh);
    ClearTarget();
    entity.DrawWith(Program("multimaterial"));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    entity.SetMesh(plane);
    return Pixel();
  };

  entity.SetMaterial(red);
  entity.AddSubMaterial(green);
  entity.AddSubMaterial(blue);
  entity.AddSubMaterial(third);
  SCOPED_TRACE("three");
  ExpectPixel(drawWithId(0), {0, 1, 0, 1});  // slot 0 holds the first sub-material, not the main one
  ExpectPixel(drawWithId(1), {0, 0, 1, 1});

  // One sub-material: the main material in slot 0.
  entity.GetSubMaterials().assign({green});
  SCOPED_TRACE("one");
  ExpectPixel(drawWithId(0), {1, 0, 0, 1});

  // Without a main material the list is not used at all.
  entity.GetSubMaterials().assign({green, blue});
  entity.SetMaterial(nullptr);
  Texel(0, 0, 0, 0, 1);  // slot 0 now black
  SCOPED_TRACE("none");
  ExpectPixel(drawWithId(0), {0, 0, 0, 1});
  GRPGL::SetBlending(false, 6);
  GRPGL::SetAlphaToCoverage(false);
}

TEST_F(EntityDrawable, ABlendingMaterialTurnsDepthWritesOff) {
  MATERIAL material;
  entity.SetMaterial(&material);
  GRPGL::SetDepthTest(true);
  for (bool blending : {true, false}) {
    material.blending = blending;
    ClearTarget();
    entity.DrawWith(SHADER::Get("diffuse"));
    GLboolean writes = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes == GL_TRUE, !blending);
    EXPECT_TRUE(Drawn());
    // The plane at z = 0 lies half way into the depth range.
    EXPECT_NEAR(target->ReadDepth(4, 4), blending ? 1.0f : 0.5f, 1e-3f) << blending;
  }
  // Without blending the entity's own switch decides.
  entity.depthWrite = 0;
  entity.DrawWith(SHADER::Get("diffuse"));
  GLboolean writes = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
  EXPECT_EQ(writes, GL_FALSE);
  GRPGL::SetDepthTest(false);
}

// Culling stays on: a mirrored plane is drawn only because its winding is
// taken the other way round.
TEST_F(EntityDrawable, MirroredNodesSwapTheFrontFace) {
  const struct {
    float sx, sy, sz;
    GLint front;
  } cases[] = {{1, 1, 1, GL_CCW}, {-1, 1, 1, GL_CW}, {-1, -1, 1, GL_CCW}};
  for (const auto& c : cases) {
    entity.GetNode()->SetScale(c.sx, c.sy, c.sz);
    entity.Update();
    ClearTarget();
    entity.DrawWith(SHADER::Get("diffuse"));
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, c.front) << c.sx << " " << c.sy << " " << c.sz;
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(Drawn()) << c.sx << " " << c.sy << " " << c.sz;
  }

  // Double-sided (the entity's or its material's): no culling.
  MATERIAL material;
  material.doubleSided = true;
  entity.SetMaterial(&material);
  entity.DrawWith(SHADER::Get("diffuse"));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(EntityDrawable, TheOutlineLeavesItsStateAndTheNextDrawResetsIt) {
  entity.SetOutline(true);
  entity.outlineWidth = 2;
  entity.DrawWith(SHADER::Get("diffuse"));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GLint mode[2] = {0, 0}, cull = 0;
  GLboolean writes = GL_TRUE;
  GLfloat width = 0;
  glGetIntegerv(GL_POLYGON_MODE, mode);
  glGetIntegerv(GL_CULL_FACE_MODE, &cull);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(mode[0], GL_LINE);
  EXPECT_EQ(cull, GL_FRONT);
  EXPECT_EQ(writes, GL_FALSE);
  EXPECT_EQ(width, 2.0f);
  // The outline draws in its own colour, as the material colour of "diffuse".
  EXPECT_EQ(SHADER::GetCurrent(), SHADER::Get("diffuse"));

  entity.outlineOn = false;
  entity.DrawWith(SHADER::Get("diffuse"));
  glGetIntegerv(GL_POLYGON_MODE, mode);
  glGetIntegerv(GL_CULL_FACE_MODE, &cull);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
  EXPECT_EQ(mode[0], GL_FILL);
  EXPECT_EQ(cull, GL_BACK);
  EXPECT_EQ(writes, GL_TRUE);
}

TEST_F(EntityDrawable, ASkinnedDrawSendsAtMostOneHundredAndTwentyEightBones) {
  SKELETON skeleton;
  for (int i = 0; i < 130; i++) {
    SKELETON::BONE* bone = skeleton.AddBone();
    bone->useInverseBind = true;
    bone->inverseBindMatrix.SetTranslation(float(i), 0, 0);
  }
  entity.SetSkeleton(&skeleton);
  SHADER* skinned = SHADER::Get("skindiffuse");
  entity.DrawWith(skinned);
  EXPECT_EQ(skeleton.GetUploadCount(), 0);  // no entity bound to the skeleton yet

  skeleton.entity = &entity;
  entity.DrawWith(skinned);
  EXPECT_EQ(skeleton.GetUploadCount(), 128);
  GLfloat last[16] = {};
  glGetUniformfv(GLuint(skinned->program), skinned->GetUniformLocation("boneMatrices[127]"), last);
  EXPECT_EQ(last[12], 127.0f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  SKELETON empty;
  empty.entity = &entity;
  entity.SetSkeleton(&empty);
  entity.DrawWith(skinned);
  EXPECT_EQ(empty.GetUploadCount(), 0);
}

// One target moves every vertex one unit to the right: at weight 1 the
// left half of the screen plane is left empty.
TEST_F(EntityDrawable, AMorphedDrawReadsTheTargetsFromTheBufferOnUnit19) {
  MORPH morph;
  const int32_t vertices = int32_t(MESH::ScreenPlane()->GetVertexCount());
  MORPH::TARGET& shift = morph.AddTarget(vertices);
  for (int v = 0; v < vertices; v++) shift.deltas[v].position[0] = 1.0f;
  morph.AddTarget(100);
  entity.SetMorph(&morph);

  SHADER* program = SHADER::Get("morph_diffuse");
  entity.DrawWith(program);
  EXPECT_TRUE(morph.IsBuilt());
  EXPECT_EQ(morph.offsets[1], 3 * vertices);
  EXPECT_EQ(morph.GetBufferBytes(), (vertices + 100) * 48);
  EXPECT_TRUE(Drawn(1, 4));  // weight 0: where it was

  morph.weights[0] = 1.0f;
  ClearTarget();
  entity.DrawWith(program);
  EXPECT_FALSE(Drawn(1, 4));
  EXPECT_TRUE(Drawn(6, 4));

  GLint offsets[2] = {0, 0}, bound = 0, unit = 0;
  glGetUniformiv(GLuint(program->program), program->GetUniformLocation("morphOffsets[1]"), offsets);
  glGetUniformiv(GLuint(program->program), program->GetUniformLocation("morphTex"), &unit);
  EXPECT_EQ(offsets[0], 3 * vertices);
  EXPECT_EQ(unit, 19);
  glActiveTexture(GL_TEXTURE19);
  glGetIntegerv(GL_TEXTURE_BINDING_BUFFER, &bound);
  glActiveTexture(GL_TEXTURE0 + GRPGL::TEXTURE::ActiveUnit);
  EXPECT_EQ(bound, morph.GetTexture());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // The sampler's location is the first program's for good.
  const int32_t first = morph.GetTextureLocation();
  entity.DrawWith(SHADER::Get("morph_pbr"));
  EXPECT_EQ(morph.GetTextureLocation(), first);
}

}  // namespace
