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
// matrix, colours, outline, program, mesh (and a text's letters), materials
// and their textures (with the texture animation time where a texture has
// frames or cells to choose) and depth and culling settings. Anything else that changes the
// picture (the contents of a material's textures, an entity's own GL state)
// is not seen: the scene's owner calls Forget. A scene with a skeleton or a
// morph among its entities is always drawn.
//
// The kept picture replaces the colour below it. A scene kept as the first
// thing drawn on a target just cleared (KeepStillImage(true)) keeps its own
// picture; one kept over what lies below (KeepStillImage(true, true), a
// layer such as a panel over a backdrop) keeps the whole picture with what
// lay below, and copies it only while both what lay below (the kept
// pictures drawn before it since the first) and the layer itself are
// unchanged; over anything not kept it is drawn every frame. Only colour is
// copied: the target's depth stays as cleared, so what is drawn over the
// scene clears depth first (as layered scenes do). A multisampled target is
// drawn on directly.
//
// The copy waits: a still backdrop under still layers would otherwise be
// copied once for each of them. The last kept picture reaches the target
// when anything else is drawn (a scene not kept, a layer that changed) or
// when the frame ends (FinishFrame, before the buffers are swapped). A
// scene drawn under a scissor (a part of the picture, as a draw ahead into
// one pixel) goes through the same steps within the scissor but keeps
// nothing.
#pragma once

#include <cstdint>

namespace QUORL {

class FRAMEBUFFER;
class SCENE;

class STILLIMAGE {
 public:
  // `over`: kept over what lies below rather than first on a cleared target.
  explicit STILLIMAGE(bool over = false) : over(over) {}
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
  bool IsOver() const { return over; }

  // The kept picture that waits reaches the target now; what the target
  // shows is then no longer known to be a kept picture. Before anything is
  // drawn that is not a kept scene, and at the end of every frame.
  static void FinishFrame();

 private:
  // A sum of everything the header lists; 0 when the scene is never kept.
  static uint64_t Summary(SCENE& scene, const int viewport[4]);
  // A target of the viewport's size on this context; false when none can
  // be made.
  bool Prepare(int32_t width, int32_t height);
  // The kept picture onto the framebuffer bound before; `whole`: the whole
  // viewport, not only what a scissor set now leaves.
  void CopyTo(uint32_t target, const int viewport[4], bool whole) const;
  // The target's picture (what lay below and this layer) into the image.
  void KeepFrom(uint32_t target, const int viewport[4]) const;
  // Draws the scene straight onto the target, keeping nothing.
  void DrawStraight(SCENE& scene);
  // Under a scissor: every step of a kept draw (target, drawing, copies,
  // within the scissor), keeping nothing, so that a draw ahead into one
  // pixel makes what the first real frame would make.
  void Rehearse(SCENE& scene, uint32_t target, const int viewport[4]);

  // The picture waiting to be copied, and where to; what the target shows
  // (0: not a kept picture, or unknown).
  struct WAITING {
    const STILLIMAGE* image = nullptr;
    uint32_t target = 0;
    int viewport[4] = {0, 0, 0, 0};
    uint64_t shows = 0;
  };
  static WAITING waiting;

  FRAMEBUFFER* image = nullptr;  // owned
  uint32_t generation = 0;       // the context the image lives in
  uint64_t summary = 0;
  bool kept = false;
  int64_t redraws = 0;
  bool over = false;
};

}  // namespace QUORL
