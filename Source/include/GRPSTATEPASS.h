// The state passes: passes that draw ordinary scene elements and differ from
// GRPPASS in the GL state they set around the draw and in where their draw
// list comes from.
//
//   GRPBLENDINGPASS    takes the transparent elements out of the main pass's
//                      list at set-up and draws them alpha-blended, without
//                      depth writes; it leaves blending off and depth writes
//                      on for the passes after it
//   GRPSTENCILPASS     writes its reference into the stencil buffer where its
//                      drawables are (no colour, no depth) and leaves the
//                      stencil test at GL_EQUAL 1 for the passes after it
//   GRPVIEWPORTPASS    draws the main pass's list again, seen by a named
//                      camera, into a part of the screen over a cleared depth
//   GRPDEPTHPASS       a depth pre-pass over the main pass's list: the main
//                      pass then shades only the fragments whose depth equals
//                      the stored one (GL_EQUAL, no depth writes)
//   GRPREFLECTIONPASS  a planar mirror in three iterations seen through the
//                      view mirrored in y: mark the mirrors in the stencil
//                      buffer, clear the depth, draw the scene list where the
//                      stencil holds 1
//
// The stencil, depth and reflection constructors apply the clear colour (a
// clear with an empty mask): make them on the thread that owns the context.
#pragma once

#include "GRPPASS.h"

class GRPBLENDINGPASS : public GRPPASS {
 public:
  // "blending", priority 200: alpha blending (mode 6), depth test GL_LESS
  // without writes, no clear, no light upload.
  explicit GRPBLENDINGPASS(const char* name = "blending");

  // CollectTransparent, then "WidgetDiffuse" (or "WidgetTexture" for an
  // element whose node material has a texture layer) on every listed
  // element; true.
  bool Setup() override;
  void Begin() override;
  // Blending off and depth writes on, applied at once.
  void EndIteration() override;
  // Moves the transparent elements of the main pass's list (blending on, or
  // a node material less than opaque) into this pass's list, keeping their
  // order; nothing with a shared list or without a scene. Answers the size
  // of this pass's list.
  uint32_t CollectTransparent();
};

class GRPSTENCILPASS : public GRPPASS {
 public:
  // "stencil", priority 0, program "Basic", own draw list, no clear.
  explicit GRPSTENCILPASS(const char* name = "stencil");

  // Writes the reference where its drawables are, into the stencil only,
  // over a cleared colour, depth and stencil buffer.
  void Begin() override;
  // GL_ALWAYS with the reference: the low 32 bits of the pass identifier, 1
  // for identifier 0.
  void PrepareDrawable(GRPDRAWABLE* drawable) override;
  // Leaves GL_EQUAL 1 with write mask 0 in force (applied and announced).
  void End() override;
  int32_t GetReference();

 private:
  bool referenceReported = false;
};

class GRPVIEWPORTPASS : public GRPPASS {
 public:
  // Priority 100, shares the main list, clears the depth.
  explicit GRPVIEWPORTPASS(const char* name = "background");

  // A perspective viewport of its own over the pass's viewport rectangle;
  // the scene camera of the camera name when the pass has no camera; true.
  bool Setup() override;
  void Begin() override;
  // Scissor off, applied at once.
  void EndIteration() override;
};

class GRPDEPTHPASS : public GRPPASS {
 public:
  // Priority 100, shares the main list, clears the depth, program "Basic".
  explicit GRPDEPTHPASS(const char* name = "depth");

  // The main pass draws from then on at GL_EQUAL without depth writes; true.
  bool Setup() override;
  // GL_LESS with depth and colour writes, with the pass program.
  void Begin() override;
  // GL_EQUAL without depth writes, applied at once.
  void EndIteration() override;
};

class GRPREFLECTIONPASS : public GRPPASS {
 public:
  // "reflection", priority 0, three iterations, view mirrored by (1, -1, 1),
  // both lists empty.
  explicit GRPREFLECTIONPASS(const char* name = "reflection");
  // Releases the current list, then deletes both own lists.
  ~GRPREFLECTIONPASS() override;

  void BeginIteration() override;
  // Iteration 0 marks the mirror list, 1 clears the depth, 2 draws the scene
  // list where the stencil holds 1, with front faces culled.
  void Begin() override;
  // Sorts the main pass's elements: those with the reflection flag into the
  // mirror list, the others into the scene list. Nothing without a scene.
  virtual void CollectElements();
  // A dying element leaves both lists.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

  GRPDRAWLIST* GetMirrorList() { return mirrorList; }
  GRPDRAWLIST* GetSceneList() { return sceneList; }

 private:
  GRPDRAWLIST* mirrorList = nullptr;
  GRPDRAWLIST* sceneList = nullptr;
};
