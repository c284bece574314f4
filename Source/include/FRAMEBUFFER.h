// QUORL::FRAMEBUFFER: an off-screen render target that a scene puts behind
// its drawing, and the plain post-process.
//
// A framebuffer is a texture (binding it in a material slot binds its colour
// texture) and a drawable (drawing it draws its image out through its
// full-screen entity's program). A scene keeps an ordered chain of them:
// the first renders the scene into itself, each next one renders from the
// one before, the last draws to the screen; disabled ones are left out.
//
// The effect kinds add a step where their image is drawn out: HDRFIX
// (exposure tone mapping and gamma), BLOOM (bright pass, separable blur,
// composition) and OUTLINE (a coloured outline around the entities whose
// outline is on; it works as the first link of a chain only). Every effect
// target holds float colour, so scene colours above 1 live until the tone
// mapping; only the plain Create makes an 8-bit target.
//
// The full-screen entity lives in the entity registry; its material comes
// from the material library, shared by name, so each draw puts the image it
// shows into the material's albedo slot first. GL names are made only while
// a context exists.
#pragma once

#include <cstdint>
#include <string>

#include "ENTITY.h"
#include "TEXTURE.h"

namespace QUORL {

class SCENE;
class SHADER;

class FRAMEBUFFER : public TEXTURE, public DRAWABLE {
 public:
  // The framebuffer object and a registered full-screen entity.
  FRAMEBUFFER();
  // Deletes the framebuffer object (while the context lasts).
  ~FRAMEBUFFER() override;
  FRAMEBUFFER(const FRAMEBUFFER&) = delete;
  FRAMEBUFFER& operator=(const FRAMEBUFFER&) = delete;

  // ---------------------------------------------------------- creators
  // A float RGBA target drawn out through the program (null: "offscreen");
  // its material is "quorl::framebuffer::postprocess::" + program name.
  static FRAMEBUFFER* CreatePostProcess(const std::string& name, int32_t width, int32_t height, SHADER* program);
  // An HDR fix of that size drawing with that gamma and exposure.
  static FRAMEBUFFER* CreateHDRFix(int32_t width, int32_t height, float gamma, float exposure);
  static FRAMEBUFFER* CreateBloom(int32_t width, int32_t height);
  static FRAMEBUFFER* CreateOutline(int32_t width, int32_t height, float outlineWidth);
  // An 8-bit target "gamma_correction" drawn out through "offscreen".
  static FRAMEBUFFER* CreateGammaCorrection(int32_t width, int32_t height);
  // Width and height 0 and 0 become the active camera's viewport size (the
  // window size while there is no active camera).
  static void ResolveSize(int32_t& width, int32_t& height);
  // A post-process program ("hdr", "bloomsplit", "hblur", "vblur",
  // "compose", "spb") over the shared full-screen stage, registered from
  // its built-in sources when the registry has none for the name.
  static SHADER* GetPostProcessProgram(const std::string& name);

  // The colour texture stands in for the texture's own GL name.
  uint32_t GetGLTexture() override { return GetColorTexture(); }
  virtual uint32_t GetColorTexture();

  // Pushes the viewport (0, 0, width, height), binds the framebuffer object
  // and clears with the mask.
  virtual void Begin(uint32_t mask);
  // Binds again the framebuffer that was bound at Begin (so a link drawing
  // inside another target keeps drawing there) and pops the viewport.
  virtual void End();
  // Attachments of that size: an 8-bit RGBA colour texture (then the GL
  // wrapper's linear-filter switch is turned on for later textures), or
  // 32-bit float RGB / RGBA ones; and a depth-stencil render buffer. The
  // default framebuffer is bound afterwards.
  virtual void Create(int32_t width, int32_t height);
  virtual void CreateFloatRGB(int32_t width, int32_t height);
  virtual void CreateFloatRGBA(int32_t width, int32_t height);
  // Begin (all buffers), the scene's Draw (nothing without a scene), End.
  virtual void RenderScene();
  // Begin (all buffers), the source's DrawToScreen, End.
  virtual void RenderFrom(FRAMEBUFFER* from);
  // Begin (all buffers), the material library's screen quad drawn with the
  // program, End.
  virtual void RenderWith(SHADER* program);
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
  uint32_t GetDepthStencil() const { return depthStencil < 0 ? 0 : static_cast<uint32_t>(depthStencil); }
  // The texture the entity's albedo slot shows (this framebuffer unless
  // set): bloom's bright pass shows the bloom's own image.
  void SetImage(TEXTURE* value) { image = value; }
  TEXTURE* GetImage() const { return image ? image : const_cast<FRAMEBUFFER*>(this); }
  // Puts the image into the shared material's albedo slot (done before
  // every draw, since materials are shared by name).
  void ShowImage();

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
  uint32_t boundBeforeBegin = 0;
  TEXTURE* image = nullptr;  // not owned

  // The entity's material (library, by name) with the image in its
  // albedo slot, the screen plane, the program and the entity's name.
  void SetUpEntity(const std::string& materialName, const std::string& entityName, SHADER* program);

 private:
  // Common to the three creation operations: attachments made by `make`.
  template <class MAKE>
  void Attach(int32_t width, int32_t height, MAKE make);
  void ReleaseAttachments();
};

// ================================================================ HDR fix

// Exposure tone mapping and gamma through "hdr".
class HDRFIX : public FRAMEBUFFER {
 public:
  HDRFIX();
  // A float RGBA target, the material "quorl::framebuffer::hdrfix::material"
  // and "hdr" built from its sources with exposure 0.25 and gamma 2.2.
  void Create(int32_t width, int32_t height) override;
  // Sends exposure and gamma when they differ from those the program got
  // last, then draws the entity.
  void DrawToScreen() override;

  float exposure = 1.0f;
  float gamma = 2.2f;

  // Forgets what every program was sent (a new GL context has new programs).
  static void ForgetSentValues();

 protected:
  // Sends exposure and gamma to the current program unless it has them.
  void SendExposureAndGamma(SHADER* program);
};

// ================================================================ bloom

// Bright pass at the reduced size, separable blur steps, then "compose"
// adds the blurred bright image to the scene image and tone-maps the sum.
// The configuration's QUALITY bloom value b (1 when 0 or less) divides the
// reduced size and counts the blur steps.
class BLOOM : public HDRFIX {
 public:
  BLOOM();
  ~BLOOM() override;
  void Create(int32_t width, int32_t height) override;
  void DrawToScreen() override;

  // The configuration's bloom value as a divisor: 1 when 0 or less.
  static float Divisor();

  FRAMEBUFFER* GetSplit() const { return split; }
  FRAMEBUFFER* GetHorizontal() const { return horizontal; }
  FRAMEBUFFER* GetVertical() const { return vertical; }
  FRAMEBUFFER* GetSinglePass() const { return singlePass; }

 private:
  FRAMEBUFFER* split = nullptr;       // owned
  FRAMEBUFFER* horizontal = nullptr;  // owned
  FRAMEBUFFER* vertical = nullptr;    // owned
  FRAMEBUFFER* singlePass = nullptr;  // owned, made and kept, never drawn
  void ReleaseBuffers();
};

// ================================================================ outline

// A coloured outline around the entities whose outline is on. Only its own
// RenderScene fills the scene image and the selection, so it works as the
// first link of a chain.
class OUTLINE : public HDRFIX {
 public:
  OUTLINE();
  ~OUTLINE() override;
  void Create(int32_t width, int32_t height) override;
  void RenderScene() override;
  void DrawToScreen() override;
  void SetWidth(float value) { outlineWidth = value; }
  float GetWidth() const { return outlineWidth; }

  FRAMEBUFFER* GetSceneImage() const { return sceneImage; }
  FRAMEBUFFER* GetSelection() const { return selection; }

 private:
  float outlineWidth = 5.0f;
  float divisor = 1.0f;
  FRAMEBUFFER* sceneImage = nullptr;  // owned
  FRAMEBUFFER* selection = nullptr;   // owned
  FRAMEBUFFER* compose = nullptr;     // owned, made and kept, never drawn
  SHADER* program = nullptr;          // the registry's
  void ReleaseBuffers();
};

}  // namespace QUORL
