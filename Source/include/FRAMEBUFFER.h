// QUORL::FRAMEBUFFER: an off-screen render target that a scene puts behind
// its drawing, and the plain post-process.
//
// A framebuffer is a texture (binding it in a material slot binds its colour
// texture) and a drawable (drawing it draws its image out through its
// full-screen entity's program). A scene keeps an ordered chain of them:
// the first renders the scene into itself, each next one renders from the
// one before, the last draws to the screen; disabled ones are left out.
//
// So far the framebuffer offers what the chain runs on; the creators and
// the effect kinds build on it. Its full-screen entity lives in the entity
// registry. GL names are made only while a context exists.
#pragma once

#include <cstdint>
#include <string>

#include "ENTITY.h"
#include "TEXTURE.h"

namespace QUORL {

class SCENE;

class FRAMEBUFFER : public TEXTURE, public DRAWABLE {
 public:
  // The framebuffer object and a registered full-screen entity.
  FRAMEBUFFER();
  // Deletes the framebuffer object (while the context lasts).
  ~FRAMEBUFFER() override;
  FRAMEBUFFER(const FRAMEBUFFER&) = delete;
  FRAMEBUFFER& operator=(const FRAMEBUFFER&) = delete;

  // The colour texture stands in for the texture's own GL name.
  uint32_t GetGLTexture() override { return GetColorTexture(); }
  virtual uint32_t GetColorTexture();

  // Pushes the viewport (0, 0, width, height), binds the framebuffer object
  // and clears with the mask.
  virtual void Begin(uint32_t mask);
  // Binds the default framebuffer and pops the viewport Begin pushed.
  virtual void End();
  // Begin (all buffers), the scene's Draw (nothing without a scene), End.
  virtual void RenderScene();
  // Begin (all buffers), the source's DrawToScreen, End.
  virtual void RenderFrom(FRAMEBUFFER* from);
  // This framebuffer's image through the entity's program, into whatever
  // is bound.
  virtual void DrawToScreen();
  void Draw() override { DrawToScreen(); }

  void SetScene(SCENE* value) { scene = value; }
  SCENE* GetScene() const { return scene; }
  void SetSource(FRAMEBUFFER* value) { source = value; }
  FRAMEBUFFER* GetSource() const { return source; }
  ENTITY* GetEntity() const { return entity; }
  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  uint32_t GetFramebufferObject() const { return framebuffer; }

  bool enabled = true;

 protected:
  SCENE* scene = nullptr;         // not owned
  FRAMEBUFFER* source = nullptr;  // not owned
  ENTITY* entity = nullptr;       // the entity registry's
  int32_t width = 0;
  int32_t height = 0;
  uint32_t framebuffer = 0;
  int32_t colourTexture = -1;
  int32_t depthStencil = -1;
};

}  // namespace QUORL
