// The state passes on a real context: what the blending, depth, stencil,
// viewport and reflection passes take from the main pass, the state they
// leave behind, and what reaches the colour, depth and stencil buffers.
#include "GRPSTATEPASS.h"
#include "LogCapture.h"
#include "passscene_fixture.h"

using StatePass = PassScene;

namespace {
// A full-screen quad on the far plane in the given colour, drawn by a later
// pass without depth test.
GRPPASS* ScreenQuadPass(GRPELEMENT* quad) {
  // The caller adds the pass to the scene and stays the owner of the quad, which needs a node with
  // a material for its colour.
  auto* later = new GRPPASS("later");
  later->SetDepthTest(false);
  quad->SetProgram(GRPSHADERLIBRARY::Find("PostProcessing"));
  later->AddDrawable(quad);
  return later;
}
}  // namespace

// Three elements count as transparent for different reasons: a low opacity, a low opacity with a
// texture, and the blending flag on an opaque material. The set-up has to move all three out of
// the main pass's list.
TEST_F(StatePass, BlendingTakesTheTransparentElementsAndDrawsThemOverTheOpaqueOnes) {
  GRPELEMENT* opaque = ScenePlane(Material(Red), 0.0f);
  GRPELEMENT* glass = ScenePlane(Material(Blue, 0.5f), 1.0f);
  GRPELEMENT* picture = ScenePlane(Material(Green, 0.5f, true), 1.0f, 1.0f);
  GRPELEMENT* blended = ScenePlane(Material(Green), 2.0f, 0.5f);
  blended->SetBlending(true);
  GRPPASS* main = scene->GetMainPass();
  ASSERT_EQ(main->GetDrawList()->GetSize(), 4u);

  auto* pass = new GRPBLENDINGPASS;
  EXPECT_EQ(pass->GetName(), "blending");
  EXPECT_EQ(pass->GetPriority(), 200);
  EXPECT_EQ(pass->GetRenderFlags(), 0x8E);
  EXPECT_EQ(pass->GetClearMask(), 0);
  EXPECT_FALSE(pass->GetUploadLights());
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();

  EXPECT_EQ(ListOrder(*main), std::vector<GRPDRAWABLE*>{opaque});
  std::vector<GRPDRAWABLE*> moved = ListOrder(*pass);
  EXPECT_EQ(moved.size(), 3u);
  // Only membership is checked, as the order within the blending pass is not fixed by this test.
  for (GRPELEMENT* element : {glass, picture, blended})
    EXPECT_NE(std::find(moved.begin(), moved.end(), element), moved.end());
  EXPECT_EQ(glass->GetProgram(), GRPSHADERLIBRARY::Find("WidgetDiffuse"));
  EXPECT_EQ(blended->GetProgram(), GRPSHADERLIBRARY::Find("WidgetDiffuse"));
  // The texture decides between the two blending programs; the opaque element keeps the one it
  // had.
  EXPECT_EQ(picture->GetProgram(), GRPSHADERLIBRARY::Find("WidgetTexture"));
  EXPECT_EQ(opaque->GetProgram(), GRPSHADERLIBRARY::Find("Diffuse"));

  // The first frame's main pass drew them all before the set-up moved them:
  // the next frame shows half blue over the red drawn first.
  ClearFrame();
  scene->Render();
  BindTarget();
  // Alpha 0.25: the material's opacity times the node's copy of it.
  const RGBA mixed = Read(10, 16);
  // Red keeps 0.75 of 255, about 191, and blue adds 0.25 of 255, about 64. Green is 0 because
  // neither green plane reaches this pixel.
  EXPECT_NEAR(mixed[0], 191, 2);
  EXPECT_EQ(mixed[1], 0);
  EXPECT_NEAR(mixed[2], 64, 2);
  // The passes after it find blending off and depth writes on.
  EXPECT_FALSE(GRPGL::Blending);
  EXPECT_TRUE(GRPGL::DepthWrites);

  // A new set-up finds nothing left to move.
  pass->Notify(GRPMESSAGE::ADDED_TO_SCENE, scene.get());
  scene->Render();
  // An element moved earlier must neither be entered twice nor return to the main list.
  EXPECT_EQ(pass->GetDrawList()->GetSize(), 3u);
  EXPECT_EQ(main->GetDrawList()->GetSize(), 1u);

  // A dying transparent element leaves the blending pass's list.
  scene->RemoveFromPasses(glass);
  EXPECT_EQ(pass->GetDrawList()->GetSize(), 2u);
}

// The answer is worked out from the blending flag and the material reached through the node, so
// the test supplies these links one at a time. A missing node or material counts as opaque here.
TEST_F(StatePass, TransparencyNeedsBlendingOrALessThanOpaqueMaterial) {
  GRPELEMENT loose;
  EXPECT_FALSE(loose.IsTransparent()) << "no node";
  GRPNODE bare;
  loose.SetNode(&bare);
  EXPECT_FALSE(loose.IsTransparent()) << "a node without material";
  bare.SetMaterial(Material(Red, 0.99f));
  EXPECT_TRUE(loose.IsTransparent());
  bare.SetMaterial(Material(Red));
  EXPECT_FALSE(loose.IsTransparent());
  loose.SetBlending(true);
  EXPECT_TRUE(loose.IsTransparent());
  // The node was declared after the element and dies first, so the element has to let go of it.
  loose.SetNode(nullptr);
}

TEST_F(StatePass, DepthPassInFrontLetsTheMainPassShadeOnlyTheNearestSurface) {
  ScenePlane(Material(Red), 0.0f);
  ScenePlane(Material(Green), 1.0f);
  GRPPASS* main = scene->GetMainPass();
  // Every fragment the main pass shades adds one to the stencil.
  main->AddRenderFlags(GRPRENDERFLAG::STENCIL_TEST | GRPRENDERFLAG::STENCIL_OP | GRPRENDERFLAG::STENCIL_FUNC |
                       GRPRENDERFLAG::STENCIL_MASK);
  main->SetStencilTest(true);
  // GL_ALWAYS lets every fragment through the stencil test, and GL_INCR acts only when the depth
  // test passes too. Drawn without the depth pass, red and then the nearer green would both pass
  // and leave 2 in the centre.
  main->SetStencilFunc(GL_ALWAYS, 0);
  main->SetStencilPassOp(GL_INCR);

  auto* depth = new GRPDEPTHPASS;
  EXPECT_EQ(depth->GetName(), "depth");
  EXPECT_EQ(depth->GetRenderFlags(), 0x2E);
  EXPECT_EQ(depth->GetClearMask(), GL_DEPTH_BUFFER_BIT);
  EXPECT_EQ(depth->GetProgram(), GRPSHADERLIBRARY::Find("Basic"));
  EXPECT_TRUE(depth->GetShareSceneDrawList());
  ASSERT_TRUE(scene->AddPass(depth, false));
  // The two passes hold the very same list, so an element added to the scene or removed from it
  // changes for both.
  EXPECT_EQ(depth->GetDrawList(), main->GetDrawList());
  // The depth buffer has to be filled before the main pass compares against it, so the depth pass
  // is moved to the front.
  PutFirst(depth);
  scene->Render();

  // Adding the depth pass also switches these flag bits on in the main pass.
  EXPECT_EQ(main->GetRenderFlags() & 0x2C, 0x2C);
  BindTarget();
  EXPECT_EQ(Read(16, 16), Green);
  EXPECT_EQ(ReadStencil(16, 16), 1) << "the hidden red plane was not shaded";
  EXPECT_EQ(Read(1, 1), Black);
  EXPECT_EQ(GRPGL::DepthFunc, static_cast<unsigned>(GL_EQUAL));
  // The main pass only compares with the depth already there. The equal test and the closed depth
  // mask are still in force after the frame.
  EXPECT_FALSE(GRPGL::DepthWrites);
}

TEST_F(StatePass, StencilReferenceFollowsTheIdentifierAndLaterPassesTestForOne) {
  // For identifier 0 the area is marked with 1, so the later quad passes its test and shows blue.
  // For 5 the area holds 5, the comparison with 1 fails, the centre stays black and a warning is
  // expected.
  struct CASE {
    int64_t id;
    RGBA inside;
    int stencil;
    size_t warnings;
  };
  for (const CASE& c : {CASE{0, Blue, 1, 0}, CASE{5, Black, 5, 1}}) {
    SCOPED_TRACE(c.id);
    // A new capture for each case, so warnings from one are not counted in the other.
    LogCapture log;
    auto* stencil = new GRPSTENCILPASS;
    stencil->SetID(c.id);
    EXPECT_EQ(stencil->GetName(), "stencil");
    EXPECT_EQ(stencil->GetPriority(), 0);
    EXPECT_EQ(stencil->GetRenderFlags(), 0x1E26);
    EXPECT_EQ(stencil->GetProgram(), GRPSHADERLIBRARY::Find("Basic"));
    stencil->AddDrawable(LoosePlane(Material(Red), 0.0f));
    ASSERT_TRUE(scene->AddPass(stencil, false));
    GRPNODE* quadNode = Node(0, 0, 0, 1);
    quadNode->SetMaterial(Material(Blue, 1.0f, true));
    looseElements.emplace_back(GRPOBJECTBUILDER::CreatePlane(1, false));
    looseElements.back()->SetNode(quadNode);
    GRPPASS* later = ScreenQuadPass(looseElements.back().get());
    ASSERT_TRUE(scene->AddPass(later, false));

    ClearFrame();
    scene->Render();
    // The second frame shows that the warning is given once and not again with each frame, as the
    // expected count for identifier 5 is still 1.
    scene->Render();
    BindTarget();
    EXPECT_EQ(ReadStencil(16, 16), c.stencil);
    EXPECT_EQ(ReadStencil(1, 1), 0);
    // The stencil pass's plane is red, but red appears in neither case: it marks the area without
    // leaving colour.
    EXPECT_EQ(Read(16, 16), c.inside);
    EXPECT_EQ(Read(1, 1), Black) << "outside the stencil area";
    EXPECT_TRUE(GRPGL::StencilTest);
    EXPECT_EQ(GRPGL::StencilFunc, static_cast<unsigned>(GL_EQUAL));
    // With the write mask at 0, the passes that follow can test the area but not alter it.
    EXPECT_EQ(GRPGL::StencilWriteMask, 0u);
    EXPECT_EQ(log.From("GRPSTENCILPASS::PrepareDrawable").size(), c.warnings);
    // Both passes leave the scene before the next case; otherwise the old stencil pass would draw
    // into the new case's frame.
    DeletePass(later);
    DeletePass(stencil);
  }
}

TEST_F(StatePass, ViewportPassDrawsTheMainListThroughItsNamedCameraInItsRectangle) {
  ScenePlane(Material(Green), 0.0f);
  GRPCAMERA* side = scene->CreateCamera();
  side->SetName("side");
  side->SetPosition(0.0f, 0.0f, 10.0f);
  // The fixture's camera is selected again, so the pass can reach the new one only through its
  // name.
  scene->SelectCameraByPointer(camera);
  // With the main pass off, every pixel drawn comes from the viewport pass. Its list is still
  // filled and is the one shared below.
  scene->GetMainPass()->SetEnabled(false);

  auto* pass = new GRPVIEWPORTPASS;
  EXPECT_EQ(pass->GetName(), "background");
  EXPECT_EQ(pass->GetClearMask(), GL_DEPTH_BUFFER_BIT);
  // The four values are edges and not a size: left 0.5 and right 1.0 give the width of 0.5 checked
  // below.
  pass->SetViewportRect(0.5f, 0.0f, 1.0f, 1.0f);
  pass->SetCameraByName("side");
  ASSERT_TRUE(scene->AddPass(pass, false));
  EXPECT_EQ(pass->GetDrawList(), scene->GetMainPass()->GetDrawList());
  scene->Render();

  EXPECT_EQ(pass->GetCamera(), side);
  GRPVIEWPORT* own = pass->GetViewport();
  ASSERT_NE(own, scene->GetCurrentViewport());
  float x = 0, y = 0, w = 0, h = 0;
  own->GetPosition(x, y);
  own->GetExtent(w, h);
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_FLOAT_EQ(w, 0.5f);
  EXPECT_FLOAT_EQ(h, 1.0f);
  BindTarget();
  // The right half covers columns 16 to 31, with 24 in its middle. Column 8 lies outside the
  // rectangle and must stay black.
  EXPECT_EQ(Read(24, 16), Green) << "the middle of the right half";
  EXPECT_EQ(Read(8, 16), Black);
  // A scissor test left on would cut the drawing of later passes.
  EXPECT_FALSE(GRPGL::ScissorTest);

  // Set up again: the same viewport.
  const uint32_t viewports = scene->GetViewports().GetSize();
  pass->Notify(GRPMESSAGE::ADDED_TO_SCENE, scene.get());
  scene->Render();
  EXPECT_EQ(scene->GetViewports().GetSize(), viewports);
}

TEST_F(StatePass, ReflectionWithEmptyListsOnlyClearsStencilAndDepth) {
  auto* pass = new GRPREFLECTIONPASS;
  EXPECT_EQ(pass->GetName(), "reflection");
  EXPECT_EQ(pass->GetIterations(), 3);
  EXPECT_EQ(pass->GetPriority(), 0);
  // Element 5 of the 4 x 4 matrix scales y and element 0 scales x, so the view is turned upside
  // down but not sideways.
  EXPECT_FLOAT_EQ(pass->GetViewTransform()[5], -1.0f);
  EXPECT_FLOAT_EQ(pass->GetViewTransform()[0], 1.0f);
  EXPECT_EQ(pass->GetMirrorList()->GetSize(), 0u);
  EXPECT_EQ(pass->GetSceneList()->GetSize(), 0u);
  MESSAGEPROBE probe;
  probe.Subscribe(pass);
  ASSERT_TRUE(scene->AddPass(pass, false));

  BindTarget();
  GRPGL::SetClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  // Depth 0.25 and stencil 7 differ from what the pass should leave, so a clear that did not
  // happen would be noticed.
  GRPGL::SetClearDepth(0.25f);
  glClearStencil(7);
  GRPGL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Clear values are lasting GL state and the pass's own clear uses them, so they go back to 0 and
  // 1 before the frame.
  glClearStencil(0);
  GRPGL::SetClearDepth(1.0f);
  scene->Render();
  BindTarget();
  EXPECT_EQ(Read(16, 16), Red);
  EXPECT_EQ(ReadStencil(16, 16), 0);
  EXPECT_FLOAT_EQ(ReadDepth(16, 16), 1.0f);
  // All three iterations are announced even when both lists are empty.
  EXPECT_EQ(probe.Count(GRPMESSAGE::PASS_BEGIN), 3);
  EXPECT_EQ(GRPGL::CullFace, static_cast<unsigned>(GL_FRONT));
}

TEST_F(StatePass, ReflectionDrawsTheSceneMirroredOnlyWhereTheMirrorsAre) {
  // The mirror: a small two-sided plane at the centre (the mirrored view
  // turns its winding); the scene: a large plane.
  GRPELEMENT* mirror = ScenePlane(Material(Black), 0.0f, 1.0f, true);
  // This flag sorts the element into the mirror list; the wall, without it, goes into the scene
  // list.
  mirror->SetReflectionPass(true);
  GRPELEMENT* wall = ScenePlane(Material(Green), -1.0f, 5.0f);
  // Any green on the screen must now come from the reflection pass.
  scene->GetMainPass()->SetEnabled(false);
  auto* pass = new GRPREFLECTIONPASS;
  ASSERT_TRUE(scene->AddPass(pass, false));
  pass->SetScene(scene.get());
  // Called by hand so that the lists can be checked before a frame is drawn.
  pass->CollectElements();
  EXPECT_EQ(ListOrder(*pass).size(), 0u) << "its own list stays empty";
  ASSERT_EQ(pass->GetMirrorList()->GetSize(), 1u);
  ASSERT_EQ(pass->GetSceneList()->GetSize(), 1u);
  EXPECT_EQ(pass->GetMirrorList()->GetFirst()->data, static_cast<GRPDRAWABLE*>(mirror));
  EXPECT_EQ(pass->GetSceneList()->GetFirst()->data, static_cast<GRPDRAWABLE*>(wall));

  scene->Render();
  BindTarget();
  EXPECT_EQ(Read(16, 16), Green) << "the mirrored wall inside the mirror";
  // The wall is five times the mirror's size, so it is the stencil marked by the mirror that keeps
  // it from this corner.
  EXPECT_EQ(Read(2, 2), Black) << "nothing outside it";
  EXPECT_EQ(ReadStencil(16, 16), 1);

  // A dying element leaves both lists.
  scene->RemoveFromPasses(wall);
  // The wall is not really deleted, so the message is sent by hand. The pass has to react to it
  // because the mirror and scene lists are its own, apart from its normal draw list.
  pass->Notify(GRPMESSAGE::DESTROYED, wall);
  EXPECT_EQ(pass->GetSceneList()->GetSize(), 0u);
}
