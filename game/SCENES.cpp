// The game's scenes and their cameras: the card scene, the UI scene with its
// overlay and the targeting strip, the exploration UI scene and the shelves
// scene's camera, light and model. The deck browser's scene is in
// DECKSCENE.cpp.
//
// Every builder reads the screen size when it runs: a window resized later
// keeps the old layout until the scene is built again. Overlay positions and
// sizes are screen pixels from the lower-left corner.
//
// Sections: helpers; card scene; UI scene; exploration UI scene; shelves.
#include <cmath>
#include <set>
#include <string>

#include "CAMERA.h"
#include "FONT.h"
#include "GLOAMWICK.h"
#include "GRPVECTOR.h"
#include "INTERFACESCENE.h"
#include "LIGHT.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "NODE.h"
#include "OBJECT.h"
#include "OVERLAY.h"
#include "SHADER.h"

namespace {

// The text size of the interface's labels, in pixels.
constexpr float kLabelTextSize = 24.0f;
// Text layout alignment 3: each line centred in the box, wrapped at its width.
constexpr int32_t kCentredLines = 3;

// The information label: an empty text centred across the screen near its top.
QUORL::OVERLAY::TEXT* AddInformationLabel(QUORL::OVERLAY* overlay, const GAMESCENES::SCREENSIZE& size) {
  QUORL::FONT::LIBRARY::Instance()->Find("arial");
  QUORL::OVERLAY::TextSize = kLabelTextSize;
  QUORL::BOUNDINGBOXFLAG box;
  box.width = size.width;
  box.height = size.height;
  box.flag = kCentredLines;
  QUORL::OVERLAY::TEXT* label = overlay->AddText("", &box);
  label->name = "mouseover";
  label->GetNode()->SetPosition(0, 0.95f * size.height, 0);
  return label;
}

// The DECK button: the back of a card at the screen's left edge.
QUORL::OVERLAY::BUTTON* AddDeckButton(QUORL::OVERLAY* overlay, QUORL::MATERIAL* backcard, INPDEVICE* mouse,
                                      const GAMESCENES::SCREENSIZE& size) {
  QUORL::OVERLAY::BUTTON* button = overlay->AddButton(backcard, mouse);
  button->name = "deck";
  button->GetNode()->SetScale(0.05f * size.width, 0.1f * size.height, 1.0f);
  button->GetNode()->SetPosition(0.01f * size.width, 0.5f * size.height, 0);
  return button;
}

QUORL::MATERIAL* InterfaceMaterial(const std::map<int32_t, QUORL::MATERIAL*>& materials, int32_t code) {
  const auto found = materials.find(code);
  return found == materials.end() ? nullptr : found->second;
}

QUORL::CAMERA* FirstCamera(QUORL::SCENE& scene) {
  return scene.GetCameras().empty() ? nullptr : scene.GetCameras().front();
}

// The shelves are framed for a 16:9 window, with the camera's usual 45
// degrees of height. A narrower window keeps the width of view that 16:9
// has and sees more above and below, so that the outer bookcases stay
// whole; a wider one sees more at the sides.
constexpr float kShelvesFieldOfView = 45.0f;
constexpr float kShelvesFramedAspect = 16.0f / 9.0f;

float ShelvesFieldOfView(const GAMESCENES::SCREENSIZE& size) {
  if (size.width <= 0.0f || size.height <= 0.0f) return kShelvesFieldOfView;
  const float aspect = size.width / size.height;
  if (aspect >= kShelvesFramedAspect) return kShelvesFieldOfView;
  constexpr float degrees = 3.14159265f / 180.0f;
  const float halfHeight = std::tan(kShelvesFieldOfView * degrees / 2.0f) * kShelvesFramedAspect / aspect;
  return 2.0f * std::atan(halfHeight) / degrees;
}

// Initialises a scene the load task sets up while the main thread plays the
// intro. A scene's initialisation makes its new camera the process-wide
// active one, which the intro draws with without choosing its own: the
// camera in use before is put back at once.
void InitialiseKeepingTheActiveCamera(QUORL::SCENE& scene) {
  QUORL::CAMERA* drawing = QUORL::SCENE::GetActiveCamera();
  scene.Init();
  QUORL::SCENE::SetProcessActiveCamera(drawing);
}

}  // namespace

// ============================================================ card scene

void GLOAMWICK::BuildCardScene() {
  const GAMESCENES::SCREENSIZE size = GAMESCENES::ScreenSize(*this);
  cardScene.name = "cards";
  InitialiseKeepingTheActiveCamera(cardScene);
  QUORL::CAMERA* camera = FirstCamera(cardScene);
  camera->SetName("card_Cam");
  camera->SetViewportRect(0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height));
  // Straight down on the table; a little nearer the hand than z -1.9, which
  // let the window's bottom edge cut the cards.
  camera->SetPosition(2.0f, 6.0f, -1.78f);
  camera->SetAngles(270.0f, -90.0f, 0.0f);
  camera->SetDistance(10.0f);
  cardScene.GetGrid().SetFlag(0);
}

// ============================================================ UI scene

bool GLOAMWICK::BuildUIScene() {
  const GAMESCENES::SCREENSIZE size = GAMESCENES::ScreenSize(*this);
  GAMESCENES::SetUpInterfaceScene(uiScene, size, "UI scene", "UI CAM", "UI SCENE");

  // The arc from the acting hero to the creature it aims at; hidden until a
  // pick waits. Its own clock stands still, and both sides are drawn.
  targetingStrip = QUORL::OBJECT::CreateStrip(GRPPOINT(0, 0, 0), GRPPOINT(0, 0, 2), 1.0f, 20, 0.025f);
  targetingStrip->SetShader(QUORL::SHADER::Get("diffuse"));
  if (!targetingStrip->GetEntities().empty()) {
    QUORL::ENTITY* arc = targetingStrip->GetEntities().front();
    arc->SetMaterial(nullptr);
    arc->SetSpeed(0.0f);
    arc->doubleSided = true;
    arc->color = QUORL::COLOR(0.905f, 0.874f, 0.431f, 1.0f);
  }
  targetingStrip->visible = false;
  GetScene().Add(targetingStrip);

  QUORL::MATERIAL* endTurn =
      QUORL::MATERIAL::LIBRARY::Instance()->CreateFromTextures("endturn", {{0, "sprite(gloamwick/EndTurn.png,1,4)"}});

  uiOverlay = QUORL::OVERLAY::Create(&uiScene, GetScene().GetSceneCamera());
  AddInformationLabel(uiOverlay, size);
  QUORL::OVERLAY::BUTTON* endTurnButton = uiOverlay->AddButton(endTurn, GetMouse());
  endTurnButton->name = "endturn";
  endTurnButton->GetNode()->SetScale(0.1f * size.width, 0.05f * size.height, 1.0f);
  endTurnButton->GetNode()->SetPosition(0.9f * size.width, 0.5f * size.height, 0);
  AddDeckButton(uiOverlay, InterfaceMaterial(uiMaterials, 3), GetMouse(), size);
  uiScene.Add(uiOverlay);
  return true;
}

// ============================================================ exploration UI scene

void GLOAMWICK::BuildExploreUIScene() {
  QUORL::SCENE& scene = explore.exploreUIScene;
  // The previous overlay is also listed by the UI scene, whose clearing
  // deletes it: only forgotten here.
  scene.GetObjects().clear();
  scene.Clear();
  const GAMESCENES::SCREENSIZE size = GAMESCENES::ScreenSize(*this);
  GAMESCENES::SetUpInterfaceScene(scene, size, "Explore UI scene", "Explore UI CAM", "");
  // Drawn over the shelves: while neither changes, the two are one kept
  // picture.
  scene.KeepStillImage(true, true);

  // Drawn here, but listed by the UI scene as well, which deletes it when
  // cleared or destroyed: it belongs to the UI scene, so it never refers to
  // this scene after this scene is gone.
  QUORL::OVERLAY* overlay = QUORL::OVERLAY::Create(&uiScene, FirstCamera(shelvesScene));
  explore.exploreOverlay = overlay;
  scene.Add(overlay);
  explore.exploreItems["mouseover"] = AddInformationLabel(overlay, size);
  QUORL::OVERLAY::BUTTON* deckButton = AddDeckButton(overlay, InterfaceMaterial(uiMaterials, 3), GetMouse(), size);
  deckButton->state = 0;
  explore.exploreItems["deck"] = deckButton;
  uiScene.Add(overlay);
  deckButton->visible = true;
}

// ============================================================ shelves

void GLOAMWICK::BuildShelvesScene() {
  const GAMESCENES::SCREENSIZE size = GAMESCENES::ScreenSize(*this);
  InitialiseKeepingTheActiveCamera(shelvesScene);
  QUORL::CAMERA* camera = FirstCamera(shelvesScene);
  camera->SetViewportRect(0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height));
  camera->SetPosition(-2.321097f, 0.05061028f, -0.04187059f);
  camera->SetAngles(360.0f, 16.0f, 0.0f);
  camera->SetDistance(2.0f);
  camera->SetFieldOfView(ShelvesFieldOfView(size));
  camera->SetMode(3);  // target
  shelvesScene.GetGrid().SetFlag(0);
  // The shelves stand still between a hover and the next: their picture is
  // kept and copied, not shaded again every frame.
  shelvesScene.KeepStillImage(true);

  shelvesScene.DeleteLights();
  auto* light = new QUORL::LIGHT(QUORL::LIGHT::TYPE_POINT);
  light->GetNode()->SetPosition(-3.0f, 3.0f, 3.0f);
  light->SetAmbient(0, 0, 0, 1);
  light->SetDiffuse(1, 1, 1, 1);
  light->SetSpecular(0.2f, 0.2f, 0.2f, 1);
  light->SetAttenuation(0.5f, 0.2f, 0.1f);
  light->GetNode()->SetParent(shelvesScene.CreateNode());
  shelvesScene.AddLight(light);

  QUORL::OBJECT* shelves = QUORL::MODEL::Load("gloamwick/shelves.fbx", 0, 0);
  if (!shelves) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GLOAMWICK::BuildShelvesScene", "%s",
                        "no shelves model: the shelves scene stays empty");
    return;
  }
  shelves->name = "shelves";
  shelves->pickMask = 255;
  shelves->SetShader(QUORL::SHADER::Get("light"));
  shelves->GetRootNode()->SetUniformScale(0.025f);
  // Entities sharing a mesh flip it once.
  std::set<QUORL::MESH*> flipped;
  for (QUORL::ENTITY* entity : shelves->GetEntities()) {
    QUORL::MESH* mesh = entity->GetMesh();
    if (mesh && flipped.insert(mesh).second) mesh->FlipTexCoord(1);
  }
  shelvesScene.Add(shelves);
}
