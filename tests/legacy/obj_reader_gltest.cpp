// An OBJ model with its MTL library drawn in a retained scene: the cube's
// "map_Kd" picture and the panel's "Kd" colour are read back from the frame.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../passes/pass_probes.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPFILE3D.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECT.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "RESOURCEFOLDERS.h"
#include "RetainedGLFixture.h"
#include "StbImageWrite.h"
#include "TempDirectory.h"

namespace {

class ObjReaderGL : public RetainedGLFixture {
 protected:
  ObjReaderGL() : RetainedGLFixture(64, 64, true) {}

  void SetUp() override {
    RetainedGLFixture::SetUp();
    if (HasFatalFailure()) return;
    root = MakeTempFolder("quorlobjgl");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/graphics/models");
    for (const char* file : {"cube.obj", "cube.mtl"})
      std::filesystem::copy(std::string(QUORL_TEST_DATA_DIR "/obj/") + file, root + "/graphics/models/" + file);
    RESOURCEFOLDERS::Instance()->SetBase(root);
  }
  void TearDown() override {
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    if (!root.empty()) std::filesystem::remove_all(root);
    RetainedGLFixture::TearDown();
  }

  std::string root;
};

bool Near(const std::array<unsigned char, 4>& pixel, int r, int g, int b) {
  return std::abs(pixel[0] - r) <= 3 && std::abs(pixel[1] - g) <= 3 && std::abs(pixel[2] - b) <= 3;
}

}  // namespace

TEST_F(ObjReaderGL, DrawsTheCubesPictureAndThePanelsDiffuseColour) {
  if (HasFatalFailure()) return;
  // The cube's picture: one colour, 4 x 4.
  unsigned char pixels[4 * 4 * 4];
  for (int i = 0; i < 16; i++) {
    pixels[4 * i] = 200;
    pixels[4 * i + 1] = 40;
    pixels[4 * i + 2] = 90;
    pixels[4 * i + 3] = 255;
  }
  ASSERT_NE(stbi_write_png((root + "/graphics/models/cube.png").c_str(), 4, 4, 4, pixels, 16), 0);

  PLAINSCREEN screen(64, 64);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
  GRPPASS* main = scene.GetMainPass();
  main->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  main->SetClearMask(GRPGL::ClearAllBits);
  // Straight down -z from (0, 0, 10): the cube (x -3 to -1) lands left of
  // the centre, the panel (x 1 to 3) right of it.
  GRPCAMERA* camera = scene.GetActiveCamera();
  ASSERT_NE(camera, nullptr);
  camera->SetPosition(0.0f, 0.0f, 10.0f);
  camera->GetTarget()->SetPosition(0.0f, 0.0f, 0.0f);

  GRPFILE3D loader;
  GRPOBJECT* object = loader.Load("models/cube.obj");
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(scene.Add(object));  // the scene deletes it
  ASSERT_EQ(object->GetElements().GetSize(), 2u);
  GRPELEMENT* cube = object->GetElements().Get(0);
  GRPELEMENT* panel = object->GetElements().Get(1);
  EXPECT_EQ(cube->GetProgram(), GRPSHADERLIBRARY::Find("Texture"));
  // The reader gives every element the textured program; the panel has no
  // picture, so it is drawn with its material's flat diffuse colour.
  panel->SetProgram(GRPSHADERLIBRARY::Find("Diffuse"));

  scene.Render();
  const int cubeX = 32 - int(2.0 / (10.0 * std::tan(27.0 * M_PI / 180.0)) * 32.0);
  const int panelX = 64 - cubeX;
  const std::array<unsigned char, 4> onCube = PixelAt(cubeX, 32);
  const std::array<unsigned char, 4> onPanel = PixelAt(panelX, 32);
  EXPECT_TRUE(Near(onCube, 200, 40, 90)) << int(onCube[0]) << " " << int(onCube[1]) << " " << int(onCube[2]);
  EXPECT_TRUE(Near(onPanel, 26, 179, 77)) << int(onPanel[0]) << " " << int(onPanel[1]) << " " << int(onPanel[2]);
  // Between them only the clear colour.
  EXPECT_TRUE(Near(PixelAt(32, 32), 0, 0, 255));
}
