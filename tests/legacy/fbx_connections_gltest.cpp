// The generated character of tools/fbxgen.py loaded through the retained
// loader GRPFILE3D and drawn in a scene: its links hold, and its animation
// moves the skinned body on screen.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../passes/pass_probes.h"
#include "GRPANIMATION.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPFILE3D.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECT.h"
#include "GRPPASS.h"
#include "GRPSCENE.h"
#include "GRPSKIN.h"
#include "GRPSHADERLIBRARY.h"
#include "RESOURCEFOLDERS.h"
#include "RetainedGLFixture.h"
#include "TempDirectory.h"

namespace {

// Draws a generated FBX character in a live scene and judges the load twice: by the links between
// its nodes, material, camera, light and skin, and by the pixels it leaves in a 64 by 64 frame.
// The fixture writes the model files into a fresh folder before the test and removes them after
// it. Two frames are taken at two animation times over a blue background; both must show something
// and they must differ.
class FbxConnectionsGL : public RetainedGLFixture {
 protected:
  FbxConnectionsGL() : RetainedGLFixture(64, 64, true) {}
  void SetUp() override {
    RetainedGLFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it is looked up here
    // before more is built on it.
    if (HasFatalFailure()) return;
    root = MakeTempFolder("quorlfbxlinksgl");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/graphics");
    const std::string command =
        "/usr/bin/python3 " QUORL_TEST_DATA_DIR "/fbx/make_fixtures.py " + root + "/graphics/gen";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Load names are taken relative to the graphics folder under this base: "gen/character.fbx" is
    // the file made above in root + "/graphics/gen".
    RESOURCEFOLDERS::Instance()->SetBase(root);
  }
  void TearDown() override {
    // The library and the folders are shared through static access, so they go here, lest a later
    // test find this one's materials or base folder.
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    // An empty root means that set-up stopped before the folder was made.
    if (!root.empty()) std::filesystem::remove_all(root);
    RetainedGLFixture::TearDown();
  }
  std::string root;
};

std::vector<unsigned char> Frame(int width, int height) {
  // Four bytes a pixel keep each row a multiple of four, so the default pack alignment adds no
  // padding: 64 by 64 gives 16384 bytes.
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

TEST_F(FbxConnectionsGL, TheCharacterLoadsWholeAndMovesWithItsAnimation) {
  if (HasFatalFailure()) return;
  PLAINSCREEN screen(64, 64);
  GRPSCENE scene(&screen);
  ASSERT_TRUE(scene.Init(GRPSCENE::INIT_ALL));
  GRPPASS* main = scene.GetMainPass();
  main->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  main->SetClearMask(GRPGL::ClearAllBits);
  GRPCAMERA* camera = scene.GetActiveCamera();
  ASSERT_NE(camera, nullptr);
  // The character is two units wide: scaled up below to the size the
  // scene tests' models have in front of this camera.
  camera->SetPosition(0.0f, 0.0f, 600.0f);
  camera->GetTarget()->SetPosition(0.0f, 0.0f, 0.0f);

  GRPFILE3D loader;
  GRPOBJECT* object = loader.Load("gen/character.fbx");
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(scene.Add(object));  // the scene deletes it

  GRPNODE* character = object->FindNode("Model::Character");
  GRPNODE* body = object->FindNode("Model::Body");
  GRPNODE* target = object->FindNode("Model::Target");
  ASSERT_TRUE(character && body && target);
  EXPECT_EQ(character->GetParent(), object->GetRootNode());
  EXPECT_EQ(body->GetParent(), character);
  GRPMATERIAL* material = body->GetMaterial();
  ASSERT_NE(material, nullptr);
  EXPECT_TRUE(material->HasTexture(0));
  EXPECT_TRUE(material->HasTexture(2));
  ASSERT_NE(object->FindCamera("Model::Eye"), nullptr);
  EXPECT_EQ(object->FindCamera("Model::Eye")->GetTarget(), target);
  ASSERT_NE(object->FindLight("Model::Spot"), nullptr);
  EXPECT_EQ(object->FindLight("Model::Spot")->GetType(), 2);
  GRPELEMENT* element = nullptr;
  for (uint32_t i = 0; i < object->GetElements().GetSize(); i++)
    if (object->GetElements().Get(i)->GetNode() == body) element = object->GetElements().Get(i);
  ASSERT_NE(element, nullptr);
  ASSERT_NE(element->GetSkin(), nullptr);
  EXPECT_EQ(element->GetProgram(), GRPSHADERLIBRARY::Find("Skinning"));

  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  ASSERT_NE(control, nullptr);
  GRPANIMATION::STACK* stack = control->GetStack(0);
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->GetLayers().size(), 1u);
  GRPANIMATION::NODE* node = stack->GetLayers()[0]->GetNodes()[0];
  // Type 1 is a "T" node, and channel 2 below is its "d|X" curve.
  EXPECT_EQ(node->GetPropertyType(), 1);
  EXPECT_NE(node->GetCurves().Get(2), nullptr);

  // Replaces the root's scale from the load: two units times 50 make a width of 100, seen from 600
  // away.
  object->GetRootNode()->SetScale(50.0f, 50.0f, 50.0f);
  scene.Refresh();
  control->SetFrame(stack->TimeToFrame(0));
  scene.Render();
  const std::vector<unsigned char> start = Frame(64, 64);
  GRPNODE* hip = object->FindNode("Model::Hip");
  ASSERT_NE(hip, nullptr);
  // Copied as a number, because the later frame moves this same node.
  const float startX = hip->GetPosition().x;
  control->SetFrame(stack->TimeToFrame(2 * GRPANIMATION::TICKS_PER_SECOND));
  scene.Render();
  const std::vector<unsigned char> end = Frame(64, 64);
  EXPECT_GT(Covered(start), 0);
  EXPECT_GT(Covered(end), 0);
  EXPECT_NE(hip->GetPosition().x, startX);
  // One differing byte is enough here; the counts above rule out a difference that comes from a
  // blank frame.
  EXPECT_NE(start, end);
}
