// The screens that close a fight, the reward screen and the final victory,
// share one look: the background picture with its gold frame over the whole
// window, a grey band across its middle, a title in the band above the
// frame's middle and one button at the foot of the grey band, all where
// REWARDLAYOUT.h lays them out for the window's shape.
#pragma once

#include <string>

#include "INTERFACESCENE.h"
#include "OVERLAY.h"
#include "REWARDLAYOUT.h"
#include "SCENE.h"

class INPDEVICE;

namespace QUORL {
class MATERIAL;
}

namespace BANNERSCREEN {

struct PARTS {
  REWARDLAYOUT::LAYOUT layout;
  QUORL::OVERLAY* overlay = nullptr;
  QUORL::OVERLAY::TEXT* title = nullptr;
  QUORL::OVERLAY::BUTTON* button = nullptr;
};

// Builds the screen afresh in the scene (whatever the scene listed is
// deleted with it: take out first what others own): its orthographic camera,
// one overlay with the title (named "victory"), the button of the material
// and the name given (read through the mouse), the background "reward_bg"
// and the grey band. The scene is kept as a still picture while nothing on
// it changes.
PARTS Build(QUORL::SCENE& scene, const GAMESCENES::SCREENSIZE& screen, const std::string& sceneName,
            const std::string& title, QUORL::MATERIAL* buttonMaterial, const std::string& buttonName, INPDEVICE* mouse);

// The button picture's material: the one of the name, else one made from
// the picture, a 1 by 4 sheet (away, hovered, pressed, pressed again).
QUORL::MATERIAL* ButtonMaterial(const std::string& name, const std::string& picture);

// A text of the screen in front of its background and band, shrunk where it
// would not fit the rectangle, and centred in it.
void PlaceText(QUORL::OVERLAY::TEXT* text, const REWARDLAYOUT::RECT& within);

// Draws the screen over the frame.
void Draw(QUORL::SCENE& scene);

}  // namespace BANNERSCREEN
