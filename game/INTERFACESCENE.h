// What the game's scene builders share: the screen size they lay out for,
// and the set-up of an interface scene drawn with an orthographic camera in
// screen pixels.
#pragma once

#include <string>

#include "APPLICATION.h"
#include "CAMERA.h"
#include "GRPAPPLICATION.h"
#include "GRPGL.h"
#include "GRPSCREEN.h"
#include "SCENE.h"

namespace GAMESCENES {

struct SCREENSIZE {
  float width = 0;
  float height = 0;
};

// The application's screen, read now; before the screen exists (tests that
// build scenes without one) the entity layer's record of the main screen.
inline SCREENSIZE ScreenSize(const GRPAPPLICATION& application) {
  if (const GRPSCREEN* screen = application.GetScreen())
    return {static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight())};
  return {static_cast<float>(QUORL::ScreenWidth), static_cast<float>(QUORL::ScreenHeight)};
}

// Initialises the scene and puts in place of its default light and cameras
// one orthographic camera over the whole screen, active and updated. The
// scene is named twice, before and after the camera is made, as the game
// always did (an empty final name keeps the first).
inline QUORL::CAMERA* SetUpInterfaceScene(QUORL::SCENE& scene, const SCREENSIZE& size, const std::string& sceneName,
                                          const std::string& cameraName, const std::string& finalSceneName) {
  scene.Init();
  scene.DeleteLights();
  scene.DeleteCameras();
  scene.name = sceneName;
  QUORL::CAMERA* camera = scene.CreateCamera();
  camera->SetName(cameraName);
  if (!finalSceneName.empty()) scene.name = finalSceneName;
  scene.SetActiveCamera(camera);
  camera->SetProjection(0);
  camera->SetViewportRect(0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height));
  camera->Update();
  return camera;
}

// Clears depth before a scene drawn over another. Stencil goes with it,
// unused as it is: depth and stencil share one buffer, and clearing depth
// alone makes a software rasteriser read, mask and write the whole buffer
// where clearing both writes it straight.
inline void ClearDepthForLayer() { GRPGL::Clear(GRPGL::ClearDepthBit | GRPGL::ClearStencilBit); }

}  // namespace GAMESCENES
