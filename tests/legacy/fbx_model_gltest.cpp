// A text FBX loaded through the model loader GRPMODEL draws in a retained
// scene on a real context: a red floor quad under the scene's default
// camera, lit by the file's own lamp, covers the middle of the frame; the
// generated skinned character moves with its animation.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../passes/pass_probes.h"
#include "GRPANIMATION.h"
#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPMODEL.h"
#include "GRPOBJECT.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSKIN.h"
#include "RESOURCEFOLDERS.h"
#include "RetainedGLFixture.h"
#include "TempDirectory.h"

namespace {

// A quad of two triangles facing +z, turned to lie under the camera and
// scaled as the scene tests' floors are; geometry colour and material red.
const char FLOOR[] =
    "; FBX 7.4.0 project file\n"
    "FBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n"
    "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n"
    "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",1\n\t}\n}\n"
    "Documents:  {\n\tCount: 1\n}\nReferences:  {\n}\nDefinitions:  {\n\tVersion: 100\n}\n"
    "Objects:  {\n"
    "\tModel: 10, \"Model::Floor\", \"Mesh\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n"
    "\t\t\tP: \"Lcl Rotation\", \"Lcl Rotation\", \"\", \"A\",-90,0,0\n"
    "\t\t\tP: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A\",200,200,200\n\t\t}\n\t}\n"
    "\tGeometry: 20, \"Geometry::\", \"Mesh\" {\n"
    "\t\tProperties70:  {\n\t\t\tP: \"Color\", \"ColorRGB\", \"Color\", \"\",1,0,0\n\t\t}\n"
    "\t\tVertices: *12 {\n\t\t\ta: -1,-1,0,1,-1,0,-1,1,0,1,1,0\n\t\t}\n"
    "\t\tPolygonVertexIndex: *6 {\n\t\t\ta: 0,1,-3,2,1,-4\n\t\t}\n"
    "\t\tLayerElementNormal: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
    "\t\t\tReferenceInformationType: \"Direct\"\n"
    "\t\t\tNormals: *18 {\n\t\t\t\ta: 0,0,1,0,0,1,0,0,1,0,0,1,0,0,1,0,0,1\n\t\t\t}\n\t\t}\n\t}\n"
    "\tMaterial: 30, \"Material::Red\", \"\" {\n\t\tProperties70:  {\n"
    "\t\t\tP: \"DiffuseColor\", \"Color\", \"\", \"A\",1,0,0\n\t\t}\n\t}\n"
    "\tModel: 40, \"Model::Lamp\", \"Light\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n"
    "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",0,300,0\n\t\t}\n\t}\n"
    "\tNodeAttribute: 41, \"NodeAttribute::\", \"Light\" {\n\t\tProperties70:  {\n"
    "\t\t\tP: \"Intensity\", \"Number\", \"\", \"A\",100\n\t\t}\n\t}\n"
    "}\n"
    "Connections:  {\n\tC: \"OO\",10,0\n\tC: \"OO\",20,10\n\tC: \"OO\",30,10\n"
    "\tC: \"OO\",40,0\n\tC: \"OO\",41,40\n}\n";

class FbxModelGL : public RetainedGLFixture {
 protected:
  FbxModelGL() : RetainedGLFixture(64, 64, true) {}
  void SetUp() override {
    RetainedGLFixture::SetUp();
    if (HasFatalFailure()) return;
    root = MakeTempFolder("quorlfbxgl");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/graphics");
    RESOURCEFOLDERS::Instance()->SetBase(root);
    std::ofstream(root + "/graphics/floor.fbx", std::ios::binary) << FLOOR;
    std::filesystem::copy_file(std::string(QUORL_TEST_DATA_DIR "/fbx/character.fbx"), root + "/graphics/character.fbx");
  }
  void TearDown() override {
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    if (!root.empty()) std::filesystem::remove_all(root);
    RetainedGLFixture::TearDown();
  }
  std::string root;
};

}  // namespace

TEST_F(FbxModelGL, ALoadedFloorDrawsUnderTheDefaultCamera) {
  if (HasFatalFailure()) return;
  PLAINSCREEN screen(64, 64);
  {
    GRPSCENE scene(&screen);
    ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
    GRPPASS* main = scene.GetMainPass();
    main->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
    main->SetClearMask(GRPGL::ClearAllBits);
    scene.Render();
    ASSERT_EQ(PixelAt(32, 32), (std::array<unsigned char, 4>{0, 0, 255, 255}));

    GRPMODEL loader;
    GRPOBJECT* object = loader.Load("models/floor.fbx", -1);
    ASSERT_NE(object, nullptr);
    GRPELEMENT* floor = object->FindElement("Model::Floor");
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(floor->GetMesh()->GetVertexCount(), 6);
    EXPECT_NE(floor->GetProgram(), nullptr);  // chosen when the load finished
    ASSERT_NE(floor->GetNode()->GetMaterial(), nullptr);
    ASSERT_EQ(object->GetLights().GetSize(), 1u);

    ASSERT_TRUE(scene.Add(object));  // the scene owns it from here
    scene.Refresh();
    scene.Render();
    // Lit from above by the file's lamp: the red of the material and mesh.
    const std::array<unsigned char, 4> middle = PixelAt(32, 32);
    EXPECT_GT(middle[0], 100);
    EXPECT_LT(middle[1], 30);
    EXPECT_LT(middle[2], 30);
  }
}

namespace {

std::vector<unsigned char> Frame(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// Pixels that are not the blue of the clear colour.
int Covered(const std::vector<unsigned char>& pixels) {
  int count = 0;
  for (size_t i = 0; i < pixels.size(); i += 4)
    if (!(pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 255)) count++;
  return count;
}

}  // namespace

// The generated character: a floor-sized quad skinned to two limbs, the
// second sliding along x for a second.
TEST_F(FbxModelGL, TheSkinnedCharacterLoadsWholeAndMovesWithItsAnimation) {
  if (HasFatalFailure()) return;
  PLAINSCREEN screen(64, 64);
  {
    GRPSCENE scene(&screen);
    ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
    GRPPASS* main = scene.GetMainPass();
    main->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
    main->SetClearMask(GRPGL::ClearAllBits);

    GRPMODEL loader;
    GRPOBJECT* object = loader.Load("models/character.fbx", -1);
    ASSERT_NE(object, nullptr);
    GRPNODE* rootNode = object->FindNode("Model::RootNode");
    auto* hips = dynamic_cast<GRPSKIN::LIMB*>(object->FindNode("Model::Hips"));
    auto* spine = dynamic_cast<GRPSKIN::LIMB*>(object->FindNode("Model::Spine"));
    ASSERT_NE(hips, nullptr);
    ASSERT_NE(spine, nullptr);
    EXPECT_EQ(hips->GetParent(), rootNode);
    EXPECT_EQ(spine->GetParent(), hips);
    GRPELEMENT* body = object->FindElement("Model::Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetNode()->GetParent(), rootNode);
    EXPECT_EQ(body->GetMesh()->GetVertexCount(), 6);

    // The bind pose with an entry per limb, and the skin bound to it.
    ASSERT_EQ(object->GetPoses().GetSize(), 1u);
    GRPSKIN::POSE* pose = object->GetPoses().Get(0);
    ASSERT_EQ(pose->GetNodes().GetSize(), 2u);
    EXPECT_EQ(pose->GetNodes().Get(0)->GetNode(), hips);
    EXPECT_EQ(pose->GetNodes().Get(1)->GetNode(), spine);
    GRPSKIN* skin = body->GetSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetPose(), pose);
    EXPECT_EQ(skin->GetElement(), body);
    ASSERT_EQ(skin->GetClusters().GetSize(), 2u);
    EXPECT_EQ(skin->GetClusters().Get(1)->GetLimbs().Get(0), spine);
    EXPECT_EQ(skin->GetClusters().Get(1)->indices.GetSize(), 3u);  // the zero weight went with its index
    EXPECT_NE(skin->GetBoneMatrices(), nullptr);
    EXPECT_EQ(body->GetProgram(), GRPSHADERLIBRARY::Find("Skinning"));

    GRPANIMATION::CONTROL* control = object->GetAnimationControl();
    GRPANIMATION::STACK* stack = control->GetStack(0);
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->GetLayers().size(), 1u);
    EXPECT_EQ(stack->GetLayers()[0]->GetNodes()[0]->GetTarget(), spine);

    ASSERT_TRUE(scene.Add(object));
    scene.Refresh();
    control->SetFrame(stack->TimeToFrame(0));
    scene.Render();
    const std::vector<unsigned char> start = Frame(64, 64);
    EXPECT_NEAR(spine->GetPosition().x, 0.0f, 0.01f);
    control->SetFrame(stack->TimeToFrame(GRPANIMATION::TICKS_PER_SECOND));
    scene.Render();
    const std::vector<unsigned char> end = Frame(64, 64);
    EXPECT_NEAR(spine->GetPosition().x, 150.0f, 0.01f);
    EXPECT_GT(Covered(start), 0);
    EXPECT_GT(Covered(end), 0);
    // The skinned quad slid along with its limb, partly out of view.
    EXPECT_LT(Covered(end), Covered(start) * 9 / 10);
  }
}
