// A text FBX loaded through the model loader GRPMODEL draws in a retained
// scene on a real context: a red floor quad under the scene's default
// camera, lit by the file's own lamp, covers the middle of the frame.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "../passes/pass_probes.h"
#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPMODEL.h"
#include "GRPOBJECT.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "RESOURCEFOLDERS.h"
#include "RetainedGLFixture.h"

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
    char pattern[] = "/tmp/quorlfbxglXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    std::filesystem::create_directories(root + "/graphics");
    RESOURCEFOLDERS::Instance()->SetBase(root);
    std::ofstream(root + "/graphics/floor.fbx", std::ios::binary) << FLOOR;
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
