// The off-screen passes on a real context: the texture and material made for
// the viewport, the set-up that needs them, what the texture holds frame by
// frame and who deletes it.
#include "GRPRENDERTARGET.h"
#include "GRPRENDERTARGETPASS.h"
#include "GRPVIEWPORT.h"
#include "LogCapture.h"
#include "passscene_fixture.h"

using OffscreenPass = PassScene;

// The sides differ on purpose: with 16 by 8, a texture made with width and height swapped would
// fail the checks.
TEST_F(OffscreenPass, SetViewportMakesATextureOfTheRequestedSizeAndItsMaterial) {
  auto* pass = new GRPRENDERTARGETPASS;
  EXPECT_EQ(pass->GetName(), "offscreen");
  EXPECT_EQ(pass->GetClearMask(), GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  EXPECT_TRUE(pass->GetShareSceneDrawList());
  EXPECT_EQ(pass->GetTexture(), nullptr);
  GRPVIEWPORT small;
  small.SetSize(16.0f, 8.0f);
  pass->SetViewport(&small);
  GRPTEXTURE* texture = pass->GetTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetName(), "RenderTarget");
  EXPECT_FLOAT_EQ(texture->GetWidth(), 16.0f);
  EXPECT_FLOAT_EQ(texture->GetHeight(), 8.0f);
  EXPECT_EQ(texture->GetBytesPerPixel(), 4);
  EXPECT_EQ(texture->GetKind(), 0);
  EXPECT_EQ(texture->GetFrameCount(), 1);
  // One frame of 16 * 8 pixels at 4 bytes each, so 512 bytes.
  EXPECT_EQ(texture->GetFrameByteSize(), 16 * 8 * 4);
  GRPMATERIAL* material = pass->GetMaterial();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindMaterial("RenderTarget"), material);
  EXPECT_EQ(material->GetTexture(0), texture);

  // The material leaves the library with the pass.
  delete pass;
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindMaterial("RenderTarget"), nullptr);
}

// AddPass accepts a pass that has no viewport; the lack shows only in the first Render, where the
// set-up runs and fails.
TEST_F(OffscreenPass, SetupWithoutAViewportFailsWithALogLineAndTheSceneDropsThePass) {
  LogCapture log;
  auto* pass = new GRPRENDERTARGETPASS;
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  // The scene only takes the pointer out of its list and does not delete the pass, so the checks
  // below may still use it and the test has to delete it.
  EXPECT_EQ(std::count(scene->GetPasses().begin(), scene->GetPasses().end(), pass), 0);
  EXPECT_EQ(log.TextsFrom("GRPRENDERTARGETPASS::Setup"),
            std::vector<std::string>{"The pass offscreen has no texture to draw into: give it a viewport first"});
  EXPECT_EQ(pass->GetRenderTarget(), nullptr);
  delete pass;
}

// Follows one picture through four frames. The off-screen pass fills its texture in each frame,
// and the wearer shows that texture on the fixture's target, always one frame late.
TEST_F(OffscreenPass, WearersShowThePreviousFrameUntilThePassHasDrawn) {
  GRPMATERIAL* plane = Material(Green);
  ScenePlane(plane, 0.0f);
  auto* pass = new GRPRENDERTARGETPASS;
  pass->SetViewport(scene->GetCurrentViewport());
  pass->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  // A pass in front of it shows the pass's texture over the whole screen.
  auto* wearer = new GRPPASS("wearer");
  // Without a depth test, depth values already in the target cannot reject the quad.
  wearer->SetDepthTest(false);
  GRPNODE* quadNode = Node(0, 0, 0, 1);
  quadNode->SetMaterial(pass->GetMaterial());
  // looseElements keeps the plane alive; the wearer is handed only a raw pointer to it.
  looseElements.emplace_back(GRPOBJECTBUILDER::CreatePlane(1, false));
  looseElements.back()->SetNode(quadNode);
  looseElements.back()->SetProgram(GRPSHADERLIBRARY::Find("PostProcessing"));
  wearer->AddDrawable(looseElements.back().get());
  // The wearer is added before the off-screen pass and draws before it in a frame, so it samples
  // what that pass left there one frame earlier. The other order would show the current picture
  // and break the checks below.
  ASSERT_TRUE(scene->AddPass(wearer, false));
  ASSERT_TRUE(scene->AddPass(pass, false));

  // Taken before the first Render, because the set-up in that frame adds the pass's target. The
  // later checks are relative to this count, so targets the scene already had do not matter.
  const uint32_t targets = scene->GetRenderTargets().GetSize();
  scene->Render();
  ASSERT_NE(pass->GetRenderTarget(), nullptr);
  EXPECT_EQ(pass->GetRenderTarget()->GetTexture(), pass->GetTexture()) << "the target holds the pass's texture";
  EXPECT_EQ(scene->GetRenderTargets().GetSize(), targets + 1);

  // The texture itself: the plane, and the clear colour around it (two
  // clears give what one gives).
  GRPRENDERTARGET* target = pass->GetRenderTarget();
  // Makes the pass's target the source of the next two reads, so they see the texture directly and
  // not the wearer's quad. Unbind ends this before the next frame.
  target->SelectCubeFace(0);
  EXPECT_EQ(Read(16, 16), Green);
  EXPECT_EQ(Read(1, 1), Blue);
  target->Unbind();

  ClearFrame();
  scene->Render();
  // The off-screen pass works on a framebuffer of its own, so the fixture's target is bound again
  // before each read of the screen picture.
  BindTarget();
  EXPECT_EQ(Read(16, 16), Green) << "last frame's picture";
  EXPECT_EQ(Read(1, 1), Blue);

  // The change takes two frames to show. In the third Render the wearer still samples the green
  // picture while the pass redraws its texture in red; in the fourth the wearer samples the red
  // one.
  plane->GetAttributes().SetDiffuse(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  ClearFrame();
  scene->Render();
  BindTarget();
  EXPECT_EQ(Read(16, 16), Green) << "still the frame before the change";
  ClearFrame();
  scene->Render();
  BindTarget();
  EXPECT_EQ(Read(16, 16), Red);

  // A new set-up keeps the target; deleting the pass deletes it and its
  // texture once and takes it out of the scene.
  pass->Notify(GRPMESSAGE::ADDED_TO_SCENE, scene.get());
  scene->Render();
  EXPECT_EQ(pass->GetRenderTarget(), target);
  EXPECT_EQ(scene->GetRenderTargets().GetSize(), targets + 1);
  // The wearer stays in the scene and its quad's node still points to the pass's material, which
  // goes away with the pass. Clearing the pointer first keeps it from dangling.
  quadNode->SetMaterial(nullptr);
  DeletePass(pass);
  EXPECT_EQ(scene->GetRenderTargets().GetSize(), targets);
}

// For this pass a null render target is not a failed set-up: it stays in the scene and begins its
// iteration, unlike a GRPRENDERTARGETPASS without a viewport.
TEST_F(OffscreenPass, HighDynamicRangePassKeepsAnEmptyUploadedTextureAndMakesNoTarget) {
  auto* pass = new GRPHIGHDINAMICRANGEPASS;
  EXPECT_EQ(pass->GetName(), "offscreen");
  EXPECT_EQ(pass->GetClearMask(), GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  GRPVIEWPORT wide;
  wide.SetSize(20.0f, 10.0f);
  pass->SetViewport(&wide);
  GRPTEXTURE* texture = pass->GetTexture();
  ASSERT_NE(texture, nullptr);
  // No frame of pixels is kept, yet the texture counts as uploaded and has its size; the
  // GRPRENDERTARGETPASS texture above has one frame.
  EXPECT_EQ(texture->GetFrameCount(), 0);
  EXPECT_TRUE(texture->IsUploaded());
  EXPECT_FLOAT_EQ(texture->GetWidth(), 20.0f);
  EXPECT_FLOAT_EQ(texture->GetHeight(), 10.0f);
  EXPECT_EQ(pass->GetMaterial()->GetTexture(0), texture);
  EXPECT_EQ(pass->CreateRenderTarget(), nullptr);

  const uint32_t targets = scene->GetRenderTargets().GetSize();
  MESSAGEPROBE probe;
  probe.Subscribe(pass);
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  EXPECT_EQ(pass->GetFramebuffer(), 0u);
  // The set-up puts the scene's current viewport in place of the one given before, while the
  // texture was made from the 20 by 10 one.
  EXPECT_EQ(pass->GetViewport(), scene->GetCurrentViewport());
  EXPECT_EQ(scene->GetRenderTargets().GetSize(), targets);
  EXPECT_EQ(probe.Count(GRPMESSAGE::PASS_BEGIN), 1);
  // Starts at -1 so that a query that writes nothing cannot pass for framebuffer 0.
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
}

TEST_F(OffscreenPass, ASecondPassOfTheSameNameKeepsItsOwnMaterialAndEitherEndOrderIsClean) {
  GRPVIEWPORT viewport;
  viewport.SetSize(4.0f, 4.0f);
  auto first = std::make_unique<GRPRENDERTARGETPASS>();
  auto second = std::make_unique<GRPRENDERTARGETPASS>();
  first->SetViewport(&viewport);
  second->SetViewport(&viewport);
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  // Both materials want the same name and the library keeps the first. The second cannot be found
  // by name, but its pass still holds it.
  EXPECT_EQ(library->FindMaterial("RenderTarget"), first->GetMaterial());
  ASSERT_NE(second->GetMaterial(), nullptr);
  EXPECT_NE(second->GetMaterial(), first->GetMaterial());
  EXPECT_EQ(second->GetMaterial()->GetTexture(0), second->GetTexture());
  // A new viewport replaces the texture and the material.
  viewport.SetSize(8.0f, 2.0f);
  // The same viewport object is passed again after its size changed, so an unchanged pointer must
  // not be taken to mean that nothing is to be done.
  second->SetViewport(&viewport);
  EXPECT_FLOAT_EQ(second->GetTexture()->GetWidth(), 8.0f);
  second.reset();
  // The second pass must not take the entry out by name alone, since that entry belongs to the
  // first.
  EXPECT_EQ(library->FindMaterial("RenderTarget"), first->GetMaterial());
  // The library ends first: it took its material along.
  GRPMATERIALLIBRARY::DestroyInstance();
  // No macro checks this step. A second delete of the material that the library already took along
  // would show only as a crash or a sanitizer report.
  first.reset();
}
