// QUORL::GRID: the reference ground grid of a scene, an infinite grid on the
// plane y = 0 drawn as one full-screen quad whose program ("grid")
// intersects each view ray with the plane. Every scene embeds one, sets it
// up in Init, draws it last while it is shown and frees it when cleared or
// destroyed. Hidden at start.
#pragma once

#include <cstdint>

namespace QUORL {

class OBJECT;

class GRID {
 public:
  GRID() = default;
  ~GRID() { Free(); }
  GRID(const GRID&) = delete;
  GRID& operator=(const GRID&) = delete;

  // 0 hides the grid; anything else shows it.
  void SetFlag(int32_t value) { visible = value != 0; }
  bool IsVisible() const { return visible; }
  int32_t GetScale() const { return scale; }
  void SetScale(int32_t value) { scale = value; }

  // The object "grid" (one screen-plane entity with the program "grid"),
  // when there is none yet.
  void Init();
  // Nothing while hidden; else the quad with blending (mode 6) on and
  // "grid_config" = (scale, scale / 10, 0), the blending flag restored.
  void Draw();
  // Deletes the object; harmless without one.
  void Free();
  // Init when needed, then the program "defaultinfiniteplane".
  void SetDefaultPlane();
  // Init when needed; null: no material and the program "grid"; else the
  // material "infinite_texture" with the description as its albedo and the
  // program "infiniteplane".
  void SetTexture(const char* description);

  OBJECT* GetPlane() const { return plane; }

 private:
  bool visible = false;
  int32_t scale = 10;
  OBJECT* plane = nullptr;  // owned
};

}  // namespace QUORL
