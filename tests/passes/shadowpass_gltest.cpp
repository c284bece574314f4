// The shadow, point-shadow and environment-map passes on a real context: the
// light they take, the casters and receiver programs, the depth and colour
// they render, the faces of the cube passes, and repeated set-ups.
#include "GRPLIGHT.h"
#include "GRPRENDERTARGET.h"
#include "GRPSHADOWPASS.h"
#include "GRPSKIN.h"
#include "GRPVIEWPORT.h"
#include "passscene_fixture.h"

namespace {

// Records the program each caster is drawn with.
class RECORDINGSHADOWPASS : public GRPSHADOWPASS {
 public:
  // The base class runs first and chooses the program for this drawable. Reading GetProgram before
  // that call would record the choice made for the previous one.
  void PrepareDrawable(GRPDRAWABLE* drawable) override {
    GRPSHADOWPASS::PrepareDrawable(drawable);
    drawn.emplace_back(drawable, GetProgram());
  }
  std::vector<std::pair<GRPDRAWABLE*, GRPSHADERPROGRAM*>> drawn;
};

// What each face of the point pass starts with.
class RECORDINGPOINTPASS : public GRPSHADOWPOINTLIGHTPASS {
 public:
  // Holds what was true when one face began: the iteration, the camera's place in the world, and
  // the cube face and texture attached for depth.
  struct FACE {
    int iteration;
    GRPVECTOR cameraWorld;
    GLint attachedFace;
    GLint attachedTexture;
  };
  void Begin() override {
    // The base Begin has to come first, since the queries below read the camera and the attachment
    // it leaves for this face.
    GRPSHADOWPOINTLIGHTPASS::Begin();
    FACE face{GetCurrentIteration(), {}, 0, 0};
    GetCamera()->GetWorldPosition(face.cameraWorld);
    // GL answers for the framebuffer bound now. The first query gives the face as a GL constant,
    // the second the name of the attached texture.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face.attachedFace);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &face.attachedTexture);
    faces.push_back(face);
  }
  // Grows by one entry per face and is not emptied by the pass, so a test clears it before looking
  // at another frame.
  std::vector<FACE> faces;
};

}  // namespace

using ShadowPass = PassScene;
using EnvironmentPass = PassScene;

// The passes are only constructed here and never added to a scene, so the values are those of the
// constructors alone.
TEST_F(ShadowPass, DefaultsOfTheThreeKinds) {
  GRPSHADOWPASS shadow;
  EXPECT_EQ(shadow.GetName(), "shadowpass");
  EXPECT_EQ(shadow.GetRenderFlags(), 102);
  EXPECT_EQ(shadow.GetPriority(), 1);
  EXPECT_EQ(shadow.GetClearMask(), GL_DEPTH_BUFFER_BIT);
  EXPECT_EQ(shadow.GetProgram(), GRPSHADERLIBRARY::Find("LightSpace"));
  EXPECT_TRUE(shadow.GetUseOwnProgram());
  EXPECT_TRUE(shadow.GetUploadLights());
  EXPECT_FLOAT_EQ(shadow.GetShadowSize(), 1024.0f);
  EXPECT_EQ(shadow.GetLight(), nullptr);

  GRPSHADOWPOINTLIGHTPASS point;
  EXPECT_EQ(point.GetName(), "shadowpass");
  EXPECT_EQ(point.GetIterations(), 6);
  EXPECT_EQ(point.GetRenderFlags(), 102);
  EXPECT_FALSE(point.GetUploadLights());
  EXPECT_FLOAT_EQ(point.GetShadowSize(), 512.0f);
  EXPECT_EQ(point.GetProgram(), GRPSHADERLIBRARY::Find("LightSpace"));

  GRPENVIRONMENTMAPPASS environment;
  EXPECT_EQ(environment.GetName(), "EnvironmentMapping");
  EXPECT_EQ(environment.GetIterations(), 6);
  EXPECT_EQ(environment.GetRenderFlags(), 102);
  EXPECT_EQ(environment.GetPriority(), 1);
  EXPECT_EQ(environment.GetClearMask(), GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  EXPECT_FALSE(environment.GetShareSceneDrawList());
  // Without this check the library lookup below could also succeed by comparing null with null.
  ASSERT_NE(environment.GetMaterial(), nullptr);
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindMaterial("EnvironmentMapping"), environment.GetMaterial());
}

// Without a name the pass takes the light created last; SetLightByName overrides that. The test
// follows the light from its choice through the depth it renders to its deletion.
TEST_F(ShadowPass, TakesTheLastLightOrTheNamedOneAndRendersTheCastersDepth) {
  GRPLIGHT* first = scene->CreateLight();
  first->SetName("first");
  GRPLIGHT* last = scene->CreateLight();
  last->SetName("last");
  last->SetPosition(0.0f, 0.0f, 10.0f);
  // A rotation other than zero is set on purpose: the checks below show that the set-up takes it
  // back to 0.
  last->SetRotation(30.0f, 0.0f, 0.0f);
  ScenePlane(Material(Red), 0.0f);

  auto* pass = new GRPSHADOWPASS;
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  ASSERT_EQ(pass->GetLight(), last);
  // The light itself is the pass's camera, so the scene is drawn from where the light stands and
  // through the light's own viewport.
  EXPECT_EQ(pass->GetCamera(), last);
  EXPECT_FLOAT_EQ(last->GetShadowBias(), 0.000003f);
  EXPECT_EQ(pass->GetViewport(), last->GetViewport());
  float w = 0, h = 0;
  last->GetViewport()->GetSize(w, h);
  EXPECT_FLOAT_EQ(w, 1024.0f);
  EXPECT_FLOAT_EQ(h, 1024.0f);
  // A point light (type 0) looks along +z with no rotation.
  EXPECT_FLOAT_EQ(last->GetRotation().x, 0.0f);
  EXPECT_FLOAT_EQ(last->GetLookDirection().z, 1.0f);
  GRPRENDERTARGET* target = last->GetRenderTarget();
  ASSERT_NE(target, nullptr);
  GRPTEXTURE* depth = last->GetDepthTexture();
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->GetName(), "last::DepthRenderTexture");
  EXPECT_EQ(target->GetWidth(), 1024);

  // The plane's depth in the middle of face 0, nothing at the edge.
  target->SelectCubeFace(0);
  // The sample is the middle of the 1024 x 1024 face. A cleared texel reads 1, so anything smaller
  // proves that the plane was drawn there.
  EXPECT_LT(ReadDepth(512, 512), 1.0f);
  EXPECT_FLOAT_EQ(ReadDepth(2, 2), 1.0f);
  target->Unbind();
  // Asked of GL directly, so the answer does not depend on what the wrapper has noted.
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  EXPECT_TRUE(GRPGL::Culling);
  EXPECT_EQ(GRPGL::CullFace, static_cast<unsigned>(GL_BACK));

  // A second set-up builds no second texture.
  pass->Notify(GRPMESSAGE::ADDED_TO_SCENE, scene.get());
  scene->Render();
  // The same pointers as before show that the texture and the target were kept, not built again.
  EXPECT_EQ(last->GetDepthTexture(), depth);
  EXPECT_EQ(last->GetRenderTarget(), target);

  auto* named = new GRPSHADOWPASS;
  // The name is given before the pass joins the scene, so it is known when the light is looked
  // for.
  named->SetLightByName("first");
  ASSERT_TRUE(scene->AddPass(named, false));
  scene->Render();
  EXPECT_EQ(named->GetLight(), first);

  // The light dies: the pass is without light and draws nothing.
  delete first;
  // The pass must have let go of the deleted light. Its camera was that light too, so it falls
  // back to the scene's active camera.
  EXPECT_EQ(named->GetLight(), nullptr);
  EXPECT_EQ(named->GetCamera(), scene->GetActiveCamera());
  MESSAGEPROBE probe;
  probe.Subscribe(named);
  scene->Render();
  EXPECT_EQ(probe.Count(GRPMESSAGE::PASS_BEGIN), 0);
}

// Two choices of program are checked together: the one each element keeps for receiving shadows in
// the main pass, and the one the shadow pass uses while it draws that element's depth.
TEST_F(ShadowPass, CastersReceiversAndTheirProgramsInOneFrame) {
  GRPELEMENT* plain = ScenePlane(Material(Red), 0.0f);
  GRPELEMENT* textured = ScenePlane(Material(Red, 1.0f, true), 0.5f, 1.0f);
  GRPELEMENT* skinned = ScenePlane(Material(Red, 1.0f, true), 1.0f, 0.5f);
  skinned->SetSkin(new GRPSKIN);
  GRPELEMENT* outside = ScenePlane(Material(Red), -1.0f);
  // The two switches are separate. SetShadowList(false) keeps the element from casting;
  // SetShadowCaster(false) keeps its program from being replaced by a shadow-receiving one. This
  // element uses both and must come out unchanged.
  outside->SetShadowList(false);
  outside->SetShadowCaster(false);
  GRPSHADERPROGRAM* before = outside->GetProgram();
  GRPLIGHT* light = scene->CreateLight();
  light->SetPosition(0.0f, 0.0f, 10.0f);

  auto* pass = new RECORDINGSHADOWPASS;
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  EXPECT_EQ(pass->GetDrawList()->GetSize(), 3u);
  // Collecting again by hand gives three once more, not six.
  EXPECT_EQ(pass->CollectCasters(), 3u);
  EXPECT_EQ(plain->GetProgram(), GRPSHADERLIBRARY::Find("ShadowCastingDiffuse"));
  EXPECT_EQ(textured->GetProgram(), GRPSHADERLIBRARY::Find("ShadowCasting"));
  EXPECT_EQ(skinned->GetProgram(), GRPSHADERLIBRARY::Find("ShadowCastingSkin"));
  EXPECT_EQ(outside->GetProgram(), before);

  ASSERT_EQ(pass->drawn.size(), 3u);
  // Texture makes no difference to the depth drawing: plain and textured share one program, and
  // only the skinned element needs the skin variant.
  for (auto& [drawable, program] : pass->drawn)
    EXPECT_EQ(program, GRPSHADERLIBRARY::Find(drawable == skinned ? "LightSpaceSkin" : "LightSpace"));

  // Message 7 again: the same casters, each once.
  pass->Notify(GRPMESSAGE::ADDED_TO_SCENE, scene.get());
  scene->Render();
  std::vector<GRPDRAWABLE*> casters = ListOrder(*pass);
  EXPECT_EQ(casters.size(), 3u);
  // The size alone would not notice one caster listed twice while another is absent, so each is
  // counted.
  for (GRPELEMENT* element : {plain, textured, skinned})
    EXPECT_EQ(std::count(casters.begin(), casters.end(), element), 1);
}

TEST_F(ShadowPass, ReceiverDarkensWhereACasterHidesTheLight) {
  // The light looks at the origin from the upper left; the caster between
  // them throws its shadow onto the middle of the receiver.
  GRPNODE* aim = Node(0.0f, 0.0f, 0.0f, 1.0f);
  GRPLIGHT* light = scene->CreateLight();
  light->SetPosition(-4.0f, 0.0f, 10.0f);
  // Aimed at the node in the origin. On the line from (-4, 0, 10) to (0, 0, 0) the point at height
  // z = 5 is (-2, 0, 5), exactly where the caster is placed below.
  light->SetTarget(aim);
  GRPELEMENT* receiver = ScenePlane(Material({255, 255, 255, 255}), 0.0f, 5.0f);
  // The receiver casts nothing but still gets a shadow-receiving program; the caster below is set
  // the other way round.
  receiver->SetShadowList(false);
  GRPELEMENT* caster = ScenePlane(Material(Green), 5.0f, 0.5f, true);
  caster->GetNode()->SetPosition(-2.0f, 0.0f, 5.0f);
  caster->GetNode()->Update();
  caster->SetShadowCaster(false);
  auto* pass = new GRPSHADOWPASS;
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  ASSERT_NE(light->GetDepthTexture(), nullptr);
  // A light with a target renders one flat depth map and not a cube.
  EXPECT_FALSE(light->GetDepthTexture()->IsCubeMap());
  EXPECT_EQ(receiver->GetProgram(), GRPSHADERLIBRARY::Find("ShadowCastingDiffuse"));
  // The main pass drew before the pass: the next frame has the map.
  ClearFrame();
  scene->Render();
  BindTarget();
  // The first sample is the middle of the picture, where the receiver meets the line from light to
  // caster. The second is ten pixels higher, outside the small shadow.
  const RGBA shadowed = Read(16, 16), lit = Read(16, 26);
  // The lower bound keeps the ratio below meaningful, since nearly black values would prove
  // little. A lit value of 100, for example, asks for a shadowed value under 50.
  EXPECT_GT(lit[0], 40);
  EXPECT_LT(shadowed[0] * 2, lit[0]) << "lit " << int(lit[0]) << ", shadowed " << int(shadowed[0]);
}

// Having no light is not an error: the pass stays in the scene's list, but it collects no casters,
// announces no iteration and leaves the main picture as it was.
TEST_F(ShadowPass, WithoutAnyLightThePassAppliesNothing) {
  ScenePlane(Material(Red), 0.0f);
  auto* pass = new GRPSHADOWPASS;
  MESSAGEPROBE probe;
  probe.Subscribe(pass);
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  EXPECT_EQ(pass->GetLight(), nullptr);
  EXPECT_EQ(probe.Count(GRPMESSAGE::PASS_BEGIN), 0);
  EXPECT_EQ(pass->GetDrawList()->GetSize(), 0u);
  EXPECT_NE(std::find(scene->GetPasses().begin(), scene->GetPasses().end(), pass), scene->GetPasses().end());
  BindTarget();
  EXPECT_EQ(Read(16, 16), Red) << "the main pass's picture is left alone";
}

TEST_F(ShadowPass, PointPassRendersSixFacesFromTheLightsCurrentPosition) {
  GRPLIGHT* light = scene->CreateLight();
  light->SetPosition(3.0f, 0.0f, 0.0f);
  // A two-sided caster across the x axis at the origin.
  ASSERT_TRUE(scene->AddElement(Plane(Material(Red), 0.0f, 3.0f, 2, 0.0f)));
  auto* pass = new RECORDINGPOINTPASS;
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();

  ASSERT_NE(pass->GetViewport(), nullptr);
  EXPECT_EQ(pass->GetViewport()->GetName(), "OmniView");
  float nearPlane = 0, farPlane = 0;
  pass->GetViewport()->GetNearFar(nearPlane, farPlane);
  EXPECT_FLOAT_EQ(nearPlane, 0.000001f);
  EXPECT_FLOAT_EQ(farPlane, 100000.0f);
  // Six square views of 90 degrees meet at their edges and together cover every direction around
  // the light.
  EXPECT_FLOAT_EQ(pass->GetViewport()->GetFieldOfView(), 90.0f);
  // As a child of the light, the camera moves along with it without a new set-up.
  EXPECT_EQ(pass->GetCamera()->GetParent(), light);
  EXPECT_EQ(pass->GetDrawList()->GetSize(), 1u);
  ASSERT_NE(pass->GetCubeDepthTexture(), 0u);
  GLint side = 0;
  glBindTexture(GL_TEXTURE_CUBE_MAP, pass->GetCubeDepthTexture());
  glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_WIDTH, &side);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  EXPECT_EQ(side, 512) << "the cube as big as the faces rendered into it";

  auto expectFaces = [&](float x, float y) {
    // A failing ASSERT leaves only this lambda, but that is enough to keep the loop from reading
    // past the end of faces.
    ASSERT_EQ(pass->faces.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      const RECORDINGPOINTPASS::FACE& face = pass->faces[i];
      EXPECT_EQ(face.iteration, i);
      // GL numbers the cube faces one after another as +X, -X, +Y, -Y, +Z, -Z, so iteration 1 must
      // be drawing to -X.
      EXPECT_EQ(face.attachedFace, GL_TEXTURE_CUBE_MAP_POSITIVE_X + i);
      EXPECT_EQ(face.attachedTexture, static_cast<GLint>(pass->GetCubeDepthTexture()));
      EXPECT_NEAR(face.cameraWorld.x, x, 1e-4) << "face " << i;
      EXPECT_NEAR(face.cameraWorld.y, y, 1e-4) << "face " << i;
      EXPECT_NEAR(face.cameraWorld.z, 0.0f, 1e-4) << "face " << i;
    }
  };
  expectFaces(3.0f, 0.0f);
  // The caster lies on the -X side of the light: face 1 holds its depth,
  // face 0 looks away from it.
  auto faceDepth = [&](int face) {
    // Binds the pass's own framebuffer and attaches the wanted face, because depth can be read
    // only from the bound framebuffer.
    GRPGL::RENDERBUFFER::BindFramebuffer(pass->GetFramebuffer());
    GRPGL::RENDERBUFFER::AttachDepthFace(pass->GetCubeDepthTexture(), face);
    // The centre of a 512 x 512 face lies straight along its axis. The light is at x = 3 and the
    // caster crosses the axis at x = 0, so face 1 meets it.
    const float depth = ReadDepth(256, 256);
    GRPGL::RENDERBUFFER::BindFramebuffer(0);
    return depth;
  };
  EXPECT_FLOAT_EQ(faceDepth(0), 1.0f);
  EXPECT_LT(faceDepth(1), 1.0f);
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);

  // The light moves: the next frame's faces follow it.
  light->SetPosition(0.0f, 2.0f, 0.0f);
  // Without this the next frame would bring the count to twelve and the check for six would fail.
  pass->faces.clear();
  scene->Render();
  expectFaces(0.0f, 2.0f);

  // A second set-up keeps the cube, the camera and the casters.
  const unsigned int cube = pass->GetCubeDepthTexture();
  GRPCAMERA* own = pass->GetCamera();
  pass->Notify(GRPMESSAGE::ADDED_TO_SCENE, scene.get());
  scene->Render();
  EXPECT_EQ(pass->GetCubeDepthTexture(), cube);
  EXPECT_EQ(pass->GetCamera(), own);
  // The caster must not be entered a second time.
  EXPECT_EQ(pass->GetDrawList()->GetSize(), 1u);
}

TEST_F(EnvironmentPass, CubeAroundANodeBetweenARedAndABluePlane) {
  GRPNODE* centre = Node(0.0f, 0.0f, 0.0f, 1.0f);
  auto* pass = new GRPENVIRONMENTMAPPASS;
  // The cube is centred on this node. It is given before the pass is added, and the pass's camera
  // later turns out to be its child.
  pass->SetNode(centre);
  // Two-sided planes across the x axis, red on +x and blue on -x.
  pass->AddDrawable(LoosePlane(Material(Red), 0.0f, 20.0f, 2, 5.0f));
  // The planes go into the pass's own list by hand, since this pass does not share the scene's
  // draw list.
  pass->AddDrawable(LoosePlane(Material(Blue), 0.0f, 20.0f, 2, -5.0f));
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();

  ASSERT_NE(pass->GetViewport(), nullptr);
  EXPECT_EQ(pass->GetViewport()->GetName(), "EnvView");
  GRPCAMERA* own = pass->GetCamera();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetParent(), centre);
  GRPTEXTURE* cube = pass->GetTexture();
  ASSERT_NE(cube, nullptr);
  EXPECT_TRUE(cube->IsCubeMap());
  EXPECT_FLOAT_EQ(cube->GetWidth(), 512.0f);
  // The finished cube is offered to other drawing code through texture slot 3 of the pass's
  // material.
  EXPECT_EQ(pass->GetMaterial()->GetTexture(3), cube);

  GRPRENDERTARGET* target = own->GetRenderTarget();
  ASSERT_NE(target, nullptr);
  target->SelectCubeFace(0);
  // From the origin, face 0 looks along +x at the red plane at x = 5, and face 1 looks the other
  // way at the blue one at x = -5. Swapped faces would swap the colours.
  EXPECT_EQ(Read(256, 256), Red) << "+X";
  target->SelectCubeFace(1);
  EXPECT_EQ(Read(256, 256), Blue) << "-X";
  target->Unbind();

  pass->Notify(GRPMESSAGE::ADDED_TO_SCENE, scene.get());
  scene->Render();
  EXPECT_EQ(pass->GetTexture(), cube);
  // The cube and the camera are kept over a second set-up, so pointers to them stay good.
  EXPECT_EQ(pass->GetCamera(), own);
}
