// The screen-plane passes: each draws one full-screen plane with a program
// of its own.
//
//   GRPBACKGROUNDPASS  a background or post-processing image ("PostProcessing")
//                      drawn where the depth buffer still holds the plane's
//                      depth (GL_EQUAL, no depth writes, no blending)
//   GRPSKYBOXPASS      the same plane drawn with "Skybox"
//   GRPOVERLAYPASS     a masked overlay in two iterations: the picture where
//                      the mask is dark ("Mask", alpha-blended, no depth
//                      test), then 1 written into the stencil buffer where
//                      the mask is light ("Overlay"). The stencil test
//                      (GL_EQUAL 1) and the colour and depth write masks stay
//                      in force for the passes after it, until one of them
//                      applies its own.
//   GRPVIDEOPASS       a background pass that runs the video player's
//                      per-frame step before it draws
//
// The pass owns its plane (the geometry builder's square from -1 to 1 in the
// XY plane, facing +Z). Setup gives the plane a node of the scene, scaled by
// 100 and named "LoaderScreenPlaneNode" (the plane is "LoaderScreenPlane"),
// and a scene camera without target ("BackgroundCamera"); a repeated Setup
// reuses both. The plane draws with its own program: the pass's
// use-own-program flag stays off. The node and the camera belong to the
// scene's lists but the pass deletes them when it dies; when the scene
// deletes them first, the pass hears of it and forgets them. So the scene
// must outlive the pass, or clear itself before it goes.
#pragma once

#include "GRPPASS.h"

class GRPELEMENT;
class GRPMATERIAL;
class GRPNODE;
class GRPSHADERPROGRAM;
class GRPVIEWPORT;
class VIDEOCODEC;

class GRPBACKGROUNDPASS : public GRPPASS {
 public:
  // Priority 999, the plane, no clear, no light upload, "PostProcessing".
  explicit GRPBACKGROUNDPASS(const char* name = "background");
  // Deletes the plane's node and the camera (out of the scene) and the plane.
  ~GRPBACKGROUNDPASS() override;

  // Depth test GL_EQUAL without writes, blending and stencil test off.
  void Begin() override;
  // GL_LESS with depth writes again, applied (and announced) at once.
  void EndIteration() override;
  // False, with a log line, without a scene or a plane.
  bool Setup() override;
  // A program for the pass and the plane; null is ignored.
  GRPPASS* SetProgram(GRPSHADERPROGRAM* value) override;
  // Kept for Setup, and given to the plane's node at once when it has one.
  void SetMaterial(GRPMATERIAL* value) override;
  GRPMATERIAL* GetMaterial() override { return material; }
  // Message 2 from the plane's node: the scene deleted it.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

  GRPELEMENT* GetPlane() const { return plane; }

 protected:
  // The plane on its named, scaled scene node with the pass program; the
  // node's material is left to the caller. False without a scene or plane,
  // or when the scene cannot list a node.
  bool PreparePlane(const char* caller);
  // The scene camera of the pass, made once and named "BackgroundCamera".
  bool PrepareCamera();
  // The plane in the draw list, once.
  void ListPlane();

  GRPMATERIAL* material = nullptr;
  GRPELEMENT* plane = nullptr;

 private:
  GRPNODE* planeNode = nullptr;
};

class GRPSKYBOXPASS : public GRPBACKGROUNDPASS {
 public:
  GRPSKYBOXPASS() : GRPBACKGROUNDPASS("skybox") {}
  // The background set-up, then the plane draws with "Skybox" while the
  // pass keeps its own program.
  bool Setup() override;
};

class GRPOVERLAYPASS : public GRPBACKGROUNDPASS {
 public:
  // Priority 0, stencil clear, two iterations, no light upload, "Overlay".
  explicit GRPOVERLAYPASS(const char* name = "overlay");

  // Iteration 0 draws the picture through "Mask"; iteration 1 clears the
  // stencil buffer and writes 1 where "Overlay" draws.
  void Begin() override;
  // After iteration 1: the later passes draw only where the stencil holds 1.
  void EndIteration() override;
  // A frustum viewport over the pass's viewport rectangle, the plane (with
  // the pass material, else the library's material of the material name)
  // and the camera.
  bool Setup() override;

 private:
  GRPVIEWPORT* ownViewport = nullptr;
};

class GRPVIDEOPASS : public GRPBACKGROUNDPASS {
 public:
  explicit GRPVIDEOPASS(const char* name = "videopass") : GRPBACKGROUNDPASS(name) {}

  // The video player's per-frame step, then the background state.
  void Begin() override;
  void SetVideoSource(VIDEOCODEC* source) { videoSource = source; }
  VIDEOCODEC* GetVideoSource() const { return videoSource; }

 private:
  // The player's codec; not owned.
  VIDEOCODEC* videoSource = nullptr;
};
