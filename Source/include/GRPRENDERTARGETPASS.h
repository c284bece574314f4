// The off-screen passes.
//
//   GRPRENDERTARGETPASS      draws the main pass's list a second time into a
//                            texture ("RenderTarget", the size of the viewport
//                            given to SetViewport) that a library material of
//                            the same name shows, so other objects can wear
//                            the picture. Objects drawn before the pass in a
//                            frame show the previous frame's picture.
//   GRPHIGHDINAMICRANGEPASS  prepares a texture (no pixels, counted as
//                            uploaded) and a material of the viewport's size
//                            and binds its framebuffer name around its draw.
//                            Nothing makes that framebuffer: the name stays 0
//                            until a caller gives one, so the pass draws to
//                            whatever framebuffer 0 is.
//
// Ownership: the pass owns its texture until its render target takes it (the
// target then deletes it, once); the render target is listed by the scene
// but deleted by the pass, so the scene must outlive the pass. The material
// leaves the library and is deleted with the pass, as it points at the
// texture.
#pragma once

#include "GRPPASS.h"

class GRPRENDERTARGETPASS : public GRPPASS {
 public:
  // "offscreen": clears colour and depth, shares the main list.
  explicit GRPRENDERTARGETPASS(const char* name = "offscreen");
  ~GRPRENDERTARGETPASS() override;

  // The viewport becomes the pass's; a new texture of its requested size
  // and its material replace the earlier ones (an attached texture stays
  // with its render target until a new target takes the new one).
  GRPPASS* SetViewport(GRPVIEWPORT* value) override;
  // The scene's current viewport becomes the pass's (the texture stays) and
  // a render target takes the texture, once. False, with a log line, when no
  // viewport was given before (no texture to draw into).
  bool Setup() override;
  // Stencil off, the target's framebuffer bound with the texture attached,
  // and the clear (twice: the result equals one).
  void Begin() override;
  // The default framebuffer again.
  void EndIteration() override;
  GRPMATERIAL* GetMaterial() override { return material; }
  GRPTEXTURE* GetTexture() override { return texture; }

 protected:
  // Takes the material out of the library and deletes it, and the texture
  // when no render target holds it.
  void DropTextureAndMaterial();
  // Names the texture "RenderTarget" and makes its library material.
  void MakeMaterial();

  GRPTEXTURE* texture = nullptr;
  GRPMATERIAL* material = nullptr;
  // True when the library did not keep the material (its name was taken).
  bool ownsMaterial = false;
};

class GRPHIGHDINAMICRANGEPASS : public GRPRENDERTARGETPASS {
 public:
  explicit GRPHIGHDINAMICRANGEPASS(const char* name = "offscreen") : GRPRENDERTARGETPASS(name) {}

  GRPPASS* SetViewport(GRPVIEWPORT* value) override;
  // Takes the scene's current viewport; true.
  bool Setup() override;
  // Stencil off, the pass framebuffer bound, the clear twice.
  void Begin() override;
  void EndIteration() override;
  // Nothing: the pass keeps its texture.
  GRPRENDERTARGET* CreateRenderTarget() override { return nullptr; }

  void SetFramebuffer(unsigned int name) { framebuffer = name; }
  unsigned int GetFramebuffer() const { return framebuffer; }

 private:
  unsigned int framebuffer = 0;
};
