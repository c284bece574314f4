// GRPPASS: one drawing step of a retained scene.
//
// A scene runs its passes in the order they were added, once per frame and
// under the scene's mutex. A pass applies its GL state block (the render
// flags choose which entries), takes its camera and viewport (its own, else
// the scene's active ones), clears when it has a clear mask, and draws its
// draw list: drawables kept in draw order under the pass's own mutex, never
// owned. Every pass kind derives from this class and changes it only by
// overriding the virtual operations below and by presetting fields in its
// constructor.
//
// Sections: construction; per-frame run and its hooks; draw list; camera,
// viewport, light, scene; program, target, material; state block; fields.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "GRPCOLOR.h"
#include "GRPDRAWABLE.h"
#include "GRPMATRIX.h"
#include "OBSERVER.h"

class GRPCAMERA;
class GRPLIGHT;
class GRPMATERIAL;
class GRPNODE;
class GRPRENDERTARGET;
class GRPSCENE;
class GRPSHADERPROGRAM;
class GRPTEXTURE;
class GRPVIEWPORT;
class ZMUTEX;

// Which entries of the state block Begin applies.
namespace GRPRENDERFLAG {
inline constexpr int32_t TEXTURE_2D = 0x1;
inline constexpr int32_t DEPTH_TEST = 0x2;
inline constexpr int32_t DEPTH_WRITE = 0x4;
inline constexpr int32_t DEPTH_FUNC = 0x8;
inline constexpr int32_t CLEAR_DEPTH = 0x10;
inline constexpr int32_t COLOR_WRITE = 0x20;
inline constexpr int32_t CULLING = 0x40;
inline constexpr int32_t BLENDING = 0x80;
inline constexpr int32_t SCISSOR = 0x100;
// The three below take effect only together with STENCIL_TEST.
inline constexpr int32_t STENCIL_TEST = 0x200;
inline constexpr int32_t STENCIL_OP = 0x400;
inline constexpr int32_t STENCIL_MASK = 0x800;
inline constexpr int32_t STENCIL_FUNC = 0x1000;
inline constexpr int32_t DEFAULT = DEPTH_TEST | DEPTH_WRITE | COLOR_WRITE;
}  // namespace GRPRENDERFLAG

class GRPPASS : public GRPSUBJECT, public GRPOBSERVER {
 public:
  struct RECT {
    float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
  };

  // ---------------------------------------------------------- construction
  explicit GRPPASS(const char* name = "pass");
  // Deletes the camera the pass made itself and its draw list unless shared.
  ~GRPPASS() override;
  GRPPASS(const GRPPASS&) = delete;
  GRPPASS& operator=(const GRPPASS&) = delete;

  int GetSubjectType() override { return 32; }

  // ---------------------------------------------------------- per-frame run
  // Hooks of one iteration, empty here.
  virtual void BeginIteration() {}
  virtual void PrepareDrawable(GRPDRAWABLE*) {}
  // Applies the state block, the pass's own viewport and the clear, then
  // tells the observers that the iteration begins (message 27).
  virtual void Begin();
  virtual void EndIteration() {}
  virtual void End() {}

  // ---------------------------------------------------------- draw list
  // Inserts in draw order under the mutex; true.
  virtual bool AddDrawable(GRPDRAWABLE* drawable);
  virtual bool IsWidgetPass(void*) { return false; }
  // Removes the first entry holding the drawable under the mutex; true when
  // it was listed.
  virtual bool RemoveDrawable(GRPDRAWABLE* drawable);

  // The one-time set-up before the first draw (again after message 7); the
  // base binds the camera named by SetCameraByName. False drops the pass.
  virtual bool Setup();
  virtual GRPPASS* SetProgram(GRPSHADERPROGRAM* value);
  // The frame's run: true when disabled; false once when Setup fails (the
  // scene then drops the pass); otherwise the iterations, End and true.
  virtual bool Draw();
  virtual bool Render() { return Draw(); }
  // Draws every listed drawable with the pass's program.
  virtual bool DrawWithProgram();
  // Draws every visible drawable with its own program; false without a list.
  virtual bool DrawList();

  // ---------------------------------------------------------- objects made in the scene
  // A scene camera that becomes the pass camera and belongs to the pass.
  virtual GRPCAMERA* CreateCamera(bool useTarget);
  // A scene viewport of the screen's size that becomes the pass viewport.
  virtual GRPVIEWPORT* CreateViewport(int projectionType);
  virtual GRPPASS* SetViewportRect(float x0, float y0, float x1, float y1);
  virtual GRPPASS* SetViewportRect(const RECT& rect);
  virtual RECT GetViewportRect() { return viewportRect; }
  virtual void SetCameraByName(const std::string& name);
  virtual GRPPASS* SetViewport(GRPVIEWPORT* value);
  virtual void SetViewportByName(const std::string& name);
  // Pass kinds that draw from a light keep it; the base ignores it.
  virtual void SetLight(GRPLIGHT*) {}
  // Stores the name and, with a scene, hands SetLight the scene's light of
  // that name (null when the scene has none).
  virtual void SetLightByName(const std::string& name);
  // A scene render target of the viewport's size. The pass's texture
  // (GetTexture), when it has one, becomes its colour attachment 0, which
  // also gives it a depth-stencil buffer; the target then owns that texture.
  // The default framebuffer is bound again afterwards.
  virtual GRPRENDERTARGET* CreateRenderTarget();
  virtual GRPPASS* SetScene(GRPSCENE* value);
  virtual void SetNode(GRPNODE*) {}
  virtual void SetMaterial(GRPMATERIAL*) {}
  virtual void SetMaterialName(const std::string& name) { materialName = name; }
  virtual GRPMATERIAL* GetMaterial() { return nullptr; }
  // The texture the pass renders into; none here.
  virtual GRPTEXTURE* GetTexture() { return nullptr; }
  // Pass kinds with parameters answer true for the ids they take.
  virtual bool SetIntParameter(int, int) { return false; }
  virtual bool SetFloatParameter(int, double) { return false; }
  // The names scene descriptions use for the two above.
  bool SetParameter(int id, int value) { return SetIntParameter(id, value); }
  bool SetParameterReal(int id, double value) { return SetFloatParameter(id, value); }

  // The observer part: 2 drops a dying element's drawable, 7 asks for a new
  // Setup, 9 re-sorts a changed element; the rest (7 included) goes on to
  // the pass's own observers.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

  // ---------------------------------------------------------- draw list access
  GRPDRAWLIST* GetDrawList() { return drawList; }
  // Drops the own list (a shared one is left alone) and draws the given one.
  void ShareDrawList(GRPDRAWLIST* list);
  // Deletes the list unless shared; afterwards the pass has none.
  void DeleteDrawList();
  void CreateDrawList();
  // Empties the list; the drawables stay alive.
  void ClearDrawList();
  bool IsDrawListShared() const { return drawListShared; }
  void SetShareSceneDrawList(bool flag) { shareSceneDrawList = flag; }
  bool GetShareSceneDrawList() const { return shareSceneDrawList; }

  // ---------------------------------------------------------- camera, viewport, scene
  void SetCamera(GRPCAMERA* value) { camera = value; }
  // The pass camera, else the scene's active one, with its view rebuilt.
  GRPCAMERA* GetCamera();
  const std::string& GetCameraName() const { return cameraName; }
  // The pass viewport, else the scene's current one, with its projection
  // rebuilt (which sets the GL viewport).
  GRPVIEWPORT* GetViewport();
  const std::string& GetViewportName() const { return viewportName; }
  const std::string& GetLightName() const { return lightName; }
  GRPSCENE* GetScene() { return scene; }
  // The matrices of the running iteration, read by the drawables.
  GRPMATRIX* GetViewMatrix() { return viewMatrix; }
  GRPMATRIX* GetProjectionMatrix() { return projectionMatrix; }
  GRPMATRIX& GetViewProjectionMatrix() { return viewProjection; }
  // Takes the camera and viewport of the iteration and builds its matrices.
  void UpdateMatrices();

  // ---------------------------------------------------------- program, target
  GRPSHADERPROGRAM* GetProgram() { return program; }
  void SetUseOwnProgram(bool flag) { useOwnProgram = flag; }
  bool GetUseOwnProgram() const { return useOwnProgram; }
  GRPRENDERTARGET* GetRenderTarget() { return renderTarget; }
  void SetRenderTarget(GRPRENDERTARGET* value) { renderTarget = value; }
  const std::string& GetMaterialName() const { return materialName; }

  // ---------------------------------------------------------- frame settings
  void SetEnabled(bool flag) { enabled = flag; }
  bool IsEnabled() const { return enabled; }
  void SetPriority(int32_t value) { priority = value; }
  int32_t GetPriority() const { return priority; }
  void SetIterations(int32_t count) { iterations = count; }
  int32_t GetIterations() const { return iterations; }
  int32_t GetCurrentIteration() const { return currentIteration; }
  void SetUploadLights(bool flag) { uploadLights = flag; }
  bool GetUploadLights() const { return uploadLights; }
  bool IsInitialised() const { return initialised; }
  void SetUseViewTransform(bool flag) { useViewTransform = flag; }
  GRPMATRIX& GetViewTransform() { return viewTransform; }

  // ---------------------------------------------------------- state block
  // Each setter only stores; the entry takes effect when its flag is set.
  void SetRenderFlags(int32_t bits) { renderFlags = bits; }
  int32_t GetRenderFlags() const { return renderFlags; }
  void AddRenderFlags(int32_t bits) { renderFlags |= bits; }
  void RemoveRenderFlags(int32_t bits) { renderFlags &= ~bits; }
  void SetTexture2D(bool on) { texture2D = on; }
  void SetDepthTest(bool on) { depthTest = on; }
  void SetDepthWrite(bool on) { depthWrite = on; }
  void SetDepthFunc(int32_t function) { depthFunc = function; }
  void SetClearDepth(float depth) { clearDepth = depth; }
  void SetColorMask(bool on) { colorWrite = on; }
  void SetCulling(bool on, int32_t face) {
    culling = on;
    culledFace = face;
  }
  void SetBlending(bool on, int32_t mode) {
    blending = on;
    blendMode = mode;
  }
  void SetStencilTest(bool on) { stencilTest = on; }
  void SetStencilFailOp(int32_t op) { stencilFail = op; }
  void SetStencilDepthFailOp(int32_t op) { stencilDepthFail = op; }
  void SetStencilPassOp(int32_t op) { stencilPass = op; }
  void SetStencilFunc(int32_t function, int32_t reference) {
    stencilFunc = function;
    stencilReference = reference;
  }
  void SetStencilRef(int32_t reference) { stencilReference = reference; }
  void SetStencilMask(int32_t mask) { stencilWriteMask = mask; }
  void SetScissor(bool on, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void SetClearColor(const GRPCOLOR& colour) { clearColor = colour; }
  const GRPCOLOR& GetClearColor() const { return clearColor; }
  void SetClearMask(int32_t bits) { clearMask = bits; }
  int32_t GetClearMask() const { return clearMask; }

  // Presets of the stencil passes: write the reference where drawn (no
  // colour, no depth), draw only where it is, stencil off.
  void BeginStencilMask(int32_t reference);
  void UseStencilMask(int32_t reference);
  void DisableStencil();

  // The GL state of the flagged entries, in the order of the flags.
  void ApplyRenderState();
  // glClear of the clear mask with the clear colour.
  void Clear();

 protected:
  // The camera CreateCamera made, while the pass still owns it.
  GRPCAMERA* GetOwnCamera() const { return ownCamera; }

  GRPMATRIX viewProjection;
  GRPMATRIX* viewMatrix = nullptr;
  GRPMATRIX* projectionMatrix = nullptr;
  GRPMATRIX viewTransform;
  bool useViewTransform = false;
  int32_t iterations = 1;
  int32_t currentIteration = 0;
  int32_t priority = 100;
  bool useOwnProgram = false;
  bool uploadLights = true;
  // Atomic: a loader thread may switch a pass off while the main thread draws.
  std::atomic<bool> enabled{true};
  int32_t renderFlags = GRPRENDERFLAG::DEFAULT;
  GRPSCENE* scene = nullptr;
  GRPCAMERA* camera = nullptr;
  std::string cameraName;
  GRPVIEWPORT* viewport = nullptr;
  std::string viewportName;
  std::string lightName;
  GRPRENDERTARGET* renderTarget = nullptr;
  GRPSHADERPROGRAM* program = nullptr;
  GRPCOLOR clearColor;
  int32_t clearMask = 0;

  // ---- state block
  bool scissor = false;
  bool stencilTest = false;
  int32_t stencilFail = 0x1E00;       // GL_KEEP
  int32_t stencilDepthFail = 0x1E00;  // GL_KEEP
  int32_t stencilPass = 0x1E00;       // GL_KEEP
  int32_t stencilFunc = 0x0207;       // GL_ALWAYS
  int32_t stencilReference = 1;
  int32_t stencilWriteMask = 255;
  bool texture2D = true;
  bool depthTest = true;
  bool depthWrite = true;
  int32_t depthFunc = 0x0201;  // GL_LESS
  float clearDepth = 1.0f;
  bool colorWrite = true;
  bool culling = true;
  int32_t culledFace = 0x0405;  // GL_BACK
  bool blending = false;
  int32_t blendMode = 0;
  int32_t scissorRect[4] = {0, 0, 0, 0};

  GRPDRAWLIST* drawList = nullptr;
  bool drawListShared = false;
  bool shareSceneDrawList = false;
  ZMUTEX* mutex = nullptr;
  RECT viewportRect;
  bool initialised = false;
  std::string materialName;

 private:
  // The listed drawable that is this subject, or null.
  GRPDRAWABLE* FindDrawableOf(GRPSUBJECT* subject);

  // The camera CreateCamera made; the only camera the pass deletes.
  GRPCAMERA* ownCamera = nullptr;
};
