// The look the reward screen and the final victory share: see BANNERSCREEN.h.
#include "BANNERSCREEN.h"

#include "CAMERA.h"
#include "MATERIAL.h"
#include "NODE.h"
#include "TEXTPLATE.h"

namespace {

// Each line of a text centred in its box.
constexpr int32_t kCentredLines = 3;
// The texts in front of the screen's background (0) and grey band (0.1).
constexpr float kTextDepth = 0.2f;

}  // namespace

namespace BANNERSCREEN {

PARTS Build(QUORL::SCENE& scene, const GAMESCENES::SCREENSIZE& screen, const std::string& sceneName,
            const std::string& title, QUORL::MATERIAL* buttonMaterial, const std::string& buttonName,
            INPDEVICE* mouse) {
  const float w = screen.width, h = screen.height;
  PARTS parts;
  parts.layout = REWARDLAYOUT::Lay(w, h);
  const REWARDLAYOUT::LAYOUT& layout = parts.layout;

  scene.Clear();
  GAMESCENES::SetUpInterfaceScene(scene, screen, sceneName, "Explore UI CAM", "");
  // The screen stands still until the pointer moves onto the button: its
  // picture (a full-screen background, the band, the title and what stands
  // in the band) is kept and copied rather than shaded again every frame.
  scene.KeepStillImage(true);

  parts.overlay = QUORL::OVERLAY::Create(&scene, nullptr);
  scene.Add(parts.overlay);
  // The title stands in front of the background and the band (drawn after
  // it at the same or a nearer depth, they would hide it), its glyphs
  // centred in the title's band and shrunk to it where the window is too
  // low or narrow for them.
  QUORL::OVERLAY::TextSize = layout.titleTextSize;
  QUORL::BOUNDINGBOXFLAG titleBox;
  titleBox.width = w;
  titleBox.height = layout.title.height;
  titleBox.flag = kCentredLines;
  parts.title = parts.overlay->AddText(title, &titleBox);
  parts.title->name = "victory";
  PlaceText(parts.title, layout.title);

  parts.button = parts.overlay->AddButton(buttonMaterial, mouse);
  parts.button->name = buttonName;
  parts.button->GetNode()->SetScale(layout.button.width, layout.button.height, 1.0f);
  parts.button->GetNode()->SetPosition(layout.button.left, layout.button.bottom, 0.1f);

  QUORL::MATERIAL::LIBRARY* materials = QUORL::MATERIAL::LIBRARY::Instance();
  QUORL::OVERLAY::ICON* background = parts.overlay->AddIcon(materials->Find("reward_bg"), 0);
  background->GetNode()->SetScale(w, h, 0.0f);
  QUORL::OVERLAY::ICON* band = parts.overlay->AddColorQuad(0.5f, 0.5f, 0.5f, 1.0f);
  band->GetNode()->SetScale(layout.band.width, layout.band.height, 1.0f);
  band->GetNode()->SetPosition(layout.band.left, layout.band.bottom, 0.1f);
  return parts;
}

QUORL::MATERIAL* ButtonMaterial(const std::string& name, const std::string& picture) {
  QUORL::MATERIAL::LIBRARY* materials = QUORL::MATERIAL::LIBRARY::Instance();
  if (QUORL::MATERIAL* found = materials->Find(name)) return found;
  return materials->CreateFromTextures(name, {{0, "sprite(" + picture + ",1,4)"}});
}

void PlaceText(QUORL::OVERLAY::TEXT* text, const REWARDLAYOUT::RECT& within) {
  TEXTPLATE::Centre(text, within.left, within.bottom, within.width, within.height, kTextDepth);
}

void Draw(QUORL::SCENE& scene) {
  GAMESCENES::ClearDepthForLayer();
  if (!scene.GetCameras().empty()) QUORL::SCENE::SetProcessActiveCamera(scene.GetCameras().front());
  scene.Update();
}

}  // namespace BANNERSCREEN
