// Scene elements on a real context: the draw-list order by uploaded texture
// names, and a quad element drawn with its node's material by a scene's main
// pass and directly, wireframe included.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "../passes/pass_probes.h"
#include "GRPCAMERA.h"
#include "GRPDEFORMER.h"
#include "GRPDRAWABLE.h"
#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSKIN.h"
#include "RetainedGLFixture.h"
#include "GRPTEXTURE.h"

namespace {

// The frame is 64 by 64, so pixel (32, 32), which the drawing tests read, lies at its middle.
class ElementGL : public RetainedGLFixture {
 protected:
  ElementGL() : RetainedGLFixture(64, 64, true) {}
};

// GRPDRAWLIST sorts on insertion by the texture name in layer 0 of the material on the element's
// node. Textures, materials, nodes and elements are declared in that order, so whatever points to
// another object is destroyed before it.
TEST_F(ElementGL, TheLargerLayerZeroTextureNameIsDrawnFirst) {
  const unsigned char pixel[4] = {255, 255, 255, 255};
  GRPTEXTURE textures[2];
  for (GRPTEXTURE& texture : textures) {
    // Only a created texture has a GL name above zero, and the sort needs two different ones.
    ASSERT_TRUE(texture.Create(pixel, 4, 1, 1, 4, 32, 0));
    ASSERT_GT(texture.GetGLName(), 0);
  }
  // GL does not promise rising names, so the test compares the real ones instead of assuming that
  // the second texture has the larger.
  GRPTEXTURE* larger = textures[0].GetGLName() > textures[1].GetGLName() ? &textures[0] : &textures[1];
  GRPTEXTURE* smaller = larger == &textures[0] ? &textures[1] : &textures[0];

  GRPMATERIAL materials[2];
  materials[0].SetTexture(0, smaller);
  materials[1].SetTexture(0, larger);
  GRPNODE nodes[2];
  GRPELEMENT elements[2];
  for (int i = 0; i < 2; i++) {
    nodes[i].SetMaterial(&materials[i]);
    elements[i].SetNode(&nodes[i]);
    elements[i].SetMesh(MakeUnitQuadMesh());
  }
  GRPDRAWLIST list;
  list.Add(&elements[0]);
  list.Add(&elements[1]);
  ASSERT_EQ(list.GetSize(), 2u);
  EXPECT_EQ(list.GetFirst()->data, &elements[1]);

  // Adding the same elements the other way round must give the same head, which shows that the
  // names decide and not the order of insertion.
  GRPDRAWLIST reversed;
  reversed.Add(&elements[1]);
  reversed.Add(&elements[0]);
  EXPECT_EQ(reversed.GetFirst()->data, &elements[1]);
}

// The floor is red and the clear colour blue, so the middle pixel tells whether the quad was
// filled there. One element is drawn three times: filled through the scene, as wireframe through
// the scene, and directly through DrawForPass.
TEST_F(ElementGL, AQuadWithARedMaterialDrawsRedThroughTheMainPass) {
  PLAINSCREEN screen(64, 64);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
  GRPPASS* main = scene.GetMainPass();
  main->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  main->SetClearMask(GRPGL::ClearAllBits);

  // A large floor under the default camera, which looks down at the origin.
  GRPNODE node;
  // A turn of -90 degrees about x carries +z to +y, so the quad lies flat and faces up to the
  // camera.
  node.SetRotation(-90.0f, 0.0f, 0.0f);
  node.SetScale(1000.0f);
  GRPMATERIAL red;
  red.GetAttributes().SetDiffuse(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  red.GetAttributes().SetChanged();
  node.SetMaterial(&red);
  GRPELEMENT element;
  element.SetNode(&node);
  element.SetMesh(MakeUnitQuadMesh());
  element.SetProgram(GRPSHADERLIBRARY::Find("Diffuse"));
  ASSERT_NE(element.GetProgram(), nullptr);
  // The node's matrices are worked out here, after rotation and scale are set and before anything
  // draws with them.
  node.Update();
  node.UpdateWorldMatrix();
  main->AddDrawable(&element);
  // Subscribe is called on the observer, so the pass hears the element's messages. The element is
  // declared after the scene and therefore dies first, while the pass can still be told.
  main->Subscribe(&element);

  scene.Render();
  EXPECT_EQ(PixelAt(32, 32), (std::array<unsigned char, 4>{255, 0, 0, 255}));

  // Wireframe: DrawDirect draws only the outline, so the centre keeps the clear colour.
  node.SetWireframe(true);
  scene.Render();
  EXPECT_EQ(PixelAt(32, 32), (std::array<unsigned char, 4>{0, 0, 255, 255}));

  // DrawForPass keeps the element's own mode, wireframe or not.
  ASSERT_NE(main->GetViewMatrix(), nullptr);
  // Forgets which program the scene's render left current, so that the direct call has to select
  // its own. The frame is not cleared in between: its centre is still blue from the wireframe
  // render, and red can only come from this draw.
  GRPCURRENTPROGRAM::Reset();
  EXPECT_TRUE(element.DrawForPass(main));
  EXPECT_EQ(PixelAt(32, 32), (std::array<unsigned char, 4>{255, 0, 0, 255}));
}

// An element without a program must return before it touches GL. Otherwise the quad would be
// uploaded and drawn with whatever program is current, which is why one is made current on
// purpose. DrawDirect still reports true, as having nothing to draw is not a failure.
TEST_F(ElementGL, AnElementWithoutProgramDrawsNothing) {
  GRPNODE node;
  GRPELEMENT element;
  element.SetNode(&node);
  element.SetMesh(MakeUnitQuadMesh());
  GRPMATRIX identity;
  identity.LoadIdentity();
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  UseProgram(GRPSHADERLIBRARY::Find("Diffuse"));  // a program some earlier drawable left current
  element.UpdateMatrices(identity, nullptr, identity);
  EXPECT_TRUE(element.DrawDirect(identity, nullptr, identity));
  EXPECT_FALSE(element.GetMesh()->IsOnGPU());
  EXPECT_EQ(PixelAt(32, 32), (std::array<unsigned char, 4>{0, 0, 255, 255}));
}

// Bind chooses the program by the element's material and makes it current, then Upload sends the
// weights to it. Percentages become fractions in groups of four: 100, 50, 0, 25 fill the first
// vector as 1, 0.5, 0, 0.25, and the fifth weight, 10, opens the second as 0.1 with zeros behind
// it.
TEST_F(ElementGL, AMorphDeformerBindsItsProgramAndSendsTheWeights) {
  GRPNODE node;
  GRPELEMENT element;
  element.SetNode(&node);
  auto* deformer = new GRPDEFORMER;
  const double weights[5] = {100, 50, 0, 25, 10};
  for (int i = 0; i < 5; i++) {
    auto* channel = new GRPSUBDEFORMER;
    channel->SetID(i + 1);
    channel->SetAnimatedProperty(nullptr, GRPPROPERTY::MORPH_WEIGHT, 0, weights[i], 0);
    deformer->AddSubDeformer(channel);
  }
  // The link is set on both sides: the deformer needs the element to give it a program, and the
  // element needs to know its deformer.
  deformer->SetTarget(&element);
  element.SetMorphDeformer(deformer);
  ASSERT_TRUE(deformer->Bind());
  GRPSHADERPROGRAM* program = GRPSHADERLIBRARY::Find("MorphDiffuse");  // no material
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(element.GetProgram(), program);
  EXPECT_EQ(GRPCURRENTPROGRAM::Program, program);

  ASSERT_TRUE(deformer->Upload());
  const struct {
    int slot;
    std::array<float, 4> expected;
  } groups[] = {
      {GRPSHADERPROGRAM::CHANNELSMORPH, {1.0f, 0.5f, 0.0f, 0.25f}},
      {GRPSHADERPROGRAM::CHANNELSMORPH2, {0.1f, 0.0f, 0.0f, 0.0f}},
      {GRPSHADERPROGRAM::CHANNELSMORPH3, {0.0f, 0.0f, 0.0f, 0.0f}},
  };
  // Counts the uniforms that were really compared. A linked program may lack some of them, with
  // location -1, and without the final check the test would pass even if all were skipped.
  int present = 0;
  for (const auto& group : groups) {
    const int32_t location = program->GetLocation(group.slot);
    if (location == -1) continue;
    present++;
    // Starts at -1, which no group expects, so a read that writes nothing cannot pass.
    std::array<float, 4> sent{-1, -1, -1, -1};
    glGetUniformfv(program->GetProgram(), location, sent.data());
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(sent[i], group.expected[i]) << group.slot << " " << i;
  }
  EXPECT_GT(present, 0);
}

// The 16 floats of element `index` of a mat4 array uniform.
std::array<float, 16> UniformMatrix(GRPSHADERPROGRAM* program, const char* name) {
  std::array<float, 16> out{};
  // The fill of -7 matches no expected value, so a missing uniform cannot be taken for a zero or
  // identity matrix.
  out.fill(-7.0f);
  const GLint location = glGetUniformLocation(program->GetProgram(), name);
  EXPECT_NE(location, -1) << name;
  if (location != -1) glGetUniformfv(program->GetProgram(), location, out.data());
  return out;
}

// Each cluster sends a bind matrix and a bone matrix, and the skin adds one root matrix. The
// offsets use different axes to keep them apart: bind matrices move x by 1, 2 and 3, limbs move y
// by 10 and 20, and the node sits at z = 5. A mixed-up upload would put a value in the wrong
// element.
TEST_F(ElementGL, ASkinSendsBindBoneAndRootMatricesAndALimblessClusterKeepsItsBone) {
  GRPNODE node;
  node.SetPosition(0.0f, 0.0f, 5.0f);
  node.Update();
  node.UpdateWorldMatrix();
  GRPELEMENT element;
  element.SetNode(&node);
  auto* skin = new GRPSKIN;
  GRPSKIN::LIMB limbs[2];
  for (int i = 0; i < 3; i++) {
    auto* cluster = new GRPSKIN::CLUSTER;
    cluster->transform.LoadIdentity();
    cluster->transform[12] = float(i + 1);  // bind matrix i moves x by i + 1
    // The third cluster gets no limb, which leaves its bone matrix at the identity.
    if (i < 2) {
      limbs[i].SetPosition(0.0f, float(10 * (i + 1)), 0.0f);
      limbs[i].Update();
      limbs[i].UpdateWorldMatrix();
      cluster->AddLimb(&limbs[i]);
    }
    skin->AddCluster(cluster);
  }
  element.SetSkin(skin);
  ASSERT_TRUE(skin->AllocateMatrices());
  // Gives the element its program but does not make it current, unlike Bind on a morph deformer.
  // That is why the first Upload below has nothing to send to.
  ASSERT_TRUE(skin->ChooseProgram());
  GRPSHADERPROGRAM* program = GRPSHADERLIBRARY::Find("SkinningDiffuse");
  ASSERT_EQ(element.GetProgram(), program);

  EXPECT_TRUE(skin->Upload());  // nothing current yet: nothing sent, no crash
  UseProgram(program);
  ASSERT_TRUE(skin->Upload());
  EXPECT_FLOAT_EQ(UniformMatrix(program, "boneRootMatrix")[14], -5.0f);  // inverse of the node's placement
  for (int i = 0; i < 3; i++) {
    const std::string index = "[" + std::to_string(i) + "]";
    EXPECT_FLOAT_EQ(UniformMatrix(program, ("bonePoseMatrices" + index).c_str())[12], float(i + 1)) << i;
    const std::array<float, 16> bone = UniformMatrix(program, ("boneMatrices" + index).c_str());
    // Limbs give their world matrix; the limb-less third keeps its identity.
    EXPECT_FLOAT_EQ(bone[13], i < 2 ? float(10 * (i + 1)) : 0.0f) << i;
    // A scale of 1 rules out an all-zero matrix, which the y check alone would accept for the
    // third bone.
    EXPECT_FLOAT_EQ(bone[0], 1.0f) << i;
  }
  // Only the three clusters were sent: the fourth slot is untouched.
  EXPECT_FLOAT_EQ(UniformMatrix(program, "boneMatrices[3]")[0], 0.0f);

  // A later upload refreshes bind matrices while the limb-less bone stays.
  skin->GetClusters().Get(2)->transform[12] = 9.0f;
  // Bind matrices are read from the clusters at each upload, so 9 replaces the 3 sent before
  // without a new allocation.
  ASSERT_TRUE(skin->Upload());
  EXPECT_FLOAT_EQ(UniformMatrix(program, "bonePoseMatrices[2]")[12], 9.0f);
  EXPECT_FLOAT_EQ(UniformMatrix(program, "boneMatrices[2]")[0], 1.0f);
}

}  // namespace
