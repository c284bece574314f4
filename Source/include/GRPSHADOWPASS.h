// The passes that render the scene from another point of view into a texture
// that later drawing samples.
//
//   GRPSHADOWPASS            the shadow casters into the depth texture of a
//                            light (a light is a camera: the pass looks
//                            through it), once per frame
//   GRPSHADOWPOINTLIGHTPASS  the casters six times into a cube depth texture
//                            around a point light, through a camera that
//                            follows the light
//   GRPENVIRONMENTMAPPASS    its own draw list six times into a cube colour
//                            texture around a node, for reflections; the
//                            texture is layer 3 of the "EnvironmentMapping"
//                            material
//
// Set-up binds the light (or node), builds the viewport, camera and textures
// once, and collects the casters of the main pass's list afresh: a repeated
// set-up (message 7) reuses what the first one made. Casters that join the
// scene later wait for the next set-up.
//
// Casters are elements with a mesh and the shadow-list flag; receivers (the
// elements with the shadow-caster flag) get the shadow programs
// "ShadowCastingDiffuse", or "ShadowCasting" / "ShadowCastingSkin" when their
// node material has a layer-0 texture. A caster draws with "LightSpace"
// ("LightSpaceSkin" when skinned), whose "lightSpaceMatrix" gets the light's
// view-projection.
#pragma once

#include "GRPPASS.h"

class GRPELEMENT;

class GRPSHADOWPASS : public GRPPASS {
 public:
  // "shadowpass", priority 1: culling, depth test and writes, clears the
  // depth, draws with its own program ("LightSpace").
  explicit GRPSHADOWPASS(const char* name = "shadowpass");

  // The light set, else the scene's light of the light name, else the
  // scene's last light; without any the pass stays without light and draws
  // nothing. Then the light's viewport, bias, depth texture and camera,
  // and the casters and receiver programs; true.
  bool Setup() override;
  // Without a light: nothing (no state, no clear, no message).
  void Begin() override;
  // Back faces culled again and the default framebuffer bound.
  void EndIteration() override;
  // With a 2-D shadow map (a light that looks at a target): the receiver
  // programs get the light's view-projection ("lightSpaceMatrix"), the
  // bias and the map's size ("textureSize5"), and the map is bound on the
  // unit of their shadow sampler ("textureChannel5", unit 8). Receivers drawn
  // before the pass in a frame use the map of the frame before.
  void End() override;
  // "LightSpaceSkin" for a skinned element, else "LightSpace", made current
  // with the light's view-projection.
  void PrepareDrawable(GRPDRAWABLE* drawable) override;
  // The pass hears when the light dies and is then without light.
  void SetLight(GRPLIGHT* value) override;
  GRPLIGHT* GetLight() const { return light; }
  // Message 2 from the light: the pass forgets it, its view and its
  // viewport, and draws nothing until a new set-up finds another.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

  // Replaces the pass's list by the elements of the main pass's list that
  // have a mesh and the shadow-list flag; answers its size.
  uint32_t CollectCasters();
  // Gives every receiver of the main pass's list its shadow program.
  void SelectCasterProgram();

  void SetShadowSize(float value) { shadowSize = value; }
  float GetShadowSize() const { return shadowSize; }

 protected:
  // The light set or found by name, else the scene's last; may be null.
  GRPLIGHT* FindLight();

  GRPLIGHT* light = nullptr;
  GRPSHADERPROGRAM* skinProgram = nullptr;
  float shadowSize = 1024.0f;
};

class GRPSHADOWPOINTLIGHTPASS : public GRPSHADOWPASS {
 public:
  // Six iterations into a 512 cube, no light upload.
  explicit GRPSHADOWPOINTLIGHTPASS(const char* name = "shadowpass");
  ~GRPSHADOWPOINTLIGHTPASS() override;

  // The "OmniView" viewport (90 degrees, near 0.000001, far 100000), a
  // camera linked under the light, the casters and the cube; true.
  bool Setup() override;
  // Face i: the camera at the light's current world position, turned to
  // the face, and the face attached to the pass framebuffer.
  void BeginIteration() override;
  void Begin() override;
  void EndIteration() override;
  // A depth cube of the shadow-map size on each face, attached (layered) to
  // a framebuffer without colour buffers. Once.
  void CreateCubeDepthTexture();

  unsigned int GetFramebuffer() const { return framebuffer; }
  unsigned int GetCubeDepthTexture() const { return cubeDepthTexture; }

 private:
  unsigned int framebuffer = 0;
  unsigned int cubeDepthTexture = 0;
};

class GRPENVIRONMENTMAPPASS : public GRPPASS {
 public:
  // "EnvironmentMapping", priority 1, six iterations clearing colour and
  // depth, own draw list; makes the library material of its name.
  explicit GRPENVIRONMENTMAPPASS(const char* name = "EnvironmentMapping");
  ~GRPENVIRONMENTMAPPASS() override;

  // The "EnvView" viewport (512, 90 degrees, near 0.01), a camera at the
  // followed node (or followed itself), its 512 cube colour texture as
  // layer 3 of the material; true, or false when the cube cannot be made.
  bool Setup() override;
  // Face i: the camera turned to it.
  void BeginIteration() override;
  // The face attached, then the clear of colour and depth.
  void Begin() override;
  void EndIteration() override;
  void SetNode(GRPNODE* value) override { node = value; }
  GRPNODE* GetNode() const { return node; }
  GRPTEXTURE* GetTexture() override { return cubeTexture; }
  GRPMATERIAL* GetMaterial() override { return material; }

 private:
  GRPNODE* node = nullptr;
  GRPTEXTURE* cubeTexture = nullptr;
  GRPMATERIAL* material = nullptr;
  // True when the library did not keep the material (its name was taken).
  bool ownsMaterial = false;
};
