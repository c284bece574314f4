// QUORL::SCENE: the root container of the entity layer, held by value by the
// game and driven by it once per frame.
//
// So far the scene has its life cycle only: construction, destruction and
// the first-use set-up, which registers the built-in programs of the shader
// registry (once per process, again after the registry is cleared) and
// starts the scene's clock. Its lists, cameras, lights, grid and frame
// cycle join as the entity layer grows.
#pragma once

#include <cstdint>

namespace QUORL {

class CAMERA;

class SCENE {
 public:
  SCENE() = default;
  virtual ~SCENE() = default;
  SCENE(const SCENE&) = delete;
  SCENE& operator=(const SCENE&) = delete;

  // First-use set-up; may be called again at any time.
  virtual void Init();

  bool IsInitialised() const { return initialised; }
  // The process clock, in milliseconds, at the last Init.
  int32_t GetLastClock() const { return lastClock; }

  // The process-wide active camera, set by the scene being drawn; every
  // camera builds its frustum from it. Null until a scene sets one.
  static CAMERA* GetActiveCamera() { return activeCamera; }
  static void SetActiveCamera(CAMERA* camera) { activeCamera = camera; }

  // The whole milliseconds between the previous and the current update of
  // the scene being updated; the objects' animations advance by it. Tests
  // set it themselves.
  static inline int32_t FrameDelta = 0;

 private:
  static inline CAMERA* activeCamera = nullptr;

  bool initialised = false;
  int32_t lastClock = 0;
};

}  // namespace QUORL
