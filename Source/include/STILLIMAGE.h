// QUORL::STILLIMAGE: the last picture of a scene, kept so that frames in
// which nothing the scene shows has changed copy it instead of drawing the
// scene again. A still backdrop (the shelves between fights) is drawn once
// and then costs a copy a frame, where a software rasteriser spent most of
// the frame shading the same pixels again.
//
// What the scene shows is summed up, every frame, over: the viewport, the
// clear colour and depth, the active camera's view, projection and eye, the
// scene's lights, the grid's flag and, for every drawable entity (the
// scene's own and those of its visible objects), its visibility, model
// matrix, colours, outline, program, mesh, materials and their textures
// (with the texture animation time where a texture has frames or cells to
// choose) and depth and culling settings. Anything else that changes the
// picture (the contents of a material's textures, an entity's own GL state)
// is not seen: the scene's owner calls Forget. A scene with a skeleton or a
// morph among its entities is always drawn.
//
// The kept picture replaces the colour below it: the scene must be the first
// thing drawn on a target just cleared. Only colour is copied: the target's
// depth stays as cleared, so what is drawn over the scene clears depth first
// (as layered scenes do). A multisampled target is drawn on directly.
#pragma once

#include <cstdint>

namespace QUORL {

class FRAMEBUFFER;
class SCENE;

class STILLIMAGE {
 public:
  STILLIMAGE() = default;
  ~STILLIMAGE();
  STILLIMAGE(const STILLIMAGE&) = delete;
  STILLIMAGE& operator=(const STILLIMAGE&) = delete;

  // The scene into the bound framebuffer: the kept picture when the scene
  // shows what it showed at the last draw, else drawn afresh and kept.
  void Draw(SCENE& scene);
  // The next Draw draws the scene afresh.
  void Forget() { kept = false; }
  // How many times Draw drew the scene rather than the kept picture.
  int64_t GetRedraws() const { return redraws; }

 private:
  // A sum of everything the header lists; 0 when the scene is never kept.
  static uint64_t Summary(SCENE& scene, const int viewport[4]);
  // A target of the viewport's size on this context; false when none can
  // be made.
  bool Prepare(int32_t width, int32_t height);
  // The kept picture onto the framebuffer bound before.
  void CopyTo(uint32_t target, const int viewport[4]) const;

  FRAMEBUFFER* image = nullptr;  // owned
  uint32_t generation = 0;       // the context the image lives in
  uint64_t summary = 0;
  bool kept = false;
  int64_t redraws = 0;
};

}  // namespace QUORL
