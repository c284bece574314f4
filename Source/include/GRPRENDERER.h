// GRPRENDERER: the retained layer's renderer. It owns the list of retained
// scenes, clears the frame with its clear mask, draws every active scene in
// list order and can take a snapshot of the next frame.
//
// The graphics factory makes it for a screen and a context; the application
// frame then makes the main scene through it, lists it and initialises
// (Ini), and once per frame calls Clear, DrawScenes and, after the buffer
// swap, DoSnapShot. Its destruction deletes the listed scenes and releases
// the older layer's shader-program library. GL thread only; no lock.
#pragma once

#include <cstdint>
#include <string>

#include "GRPCOLOR.h"
#include "OBSERVER.h"
#include "ZVECTOR.h"

class GRPCONTEXT;
class GRPSCENE;
class GRPSCREEN;

class GRPRENDERER : public GRPOBSERVER {
 public:
  // What DoSnapShot does with the pixels.
  enum SNAPSHOTMODE : int32_t { SNAPSHOT_BASE64 = 0, SNAPSHOT_PNG_FILE = 1 };

  // Clear mask colour | depth; the shader-program library is made (empty).
  GRPRENDERER(GRPSCREEN* screen, GRPCONTEXT* context);
  // Deletes the listed scenes, then releases the shader-program library.
  ~GRPRENDERER() override;
  GRPRENDERER(const GRPRENDERER&) = delete;
  GRPRENDERER& operator=(const GRPRENDERER&) = delete;

  // A scene announcing its destruction (message 2, kind 27) leaves the list
  // without being deleted. Always true.
  bool Notify(int message, GRPSUBJECT* subject) override;

  // Fills the shader-program library with the built-in programs, initialises
  // every listed scene with flags 7 (false at the first that fails), sets the
  // GL clear colour to (0.1, 0.1, 0.1, 0.1) and the clear mask to
  // colour | depth.
  bool Ini();

  // A new scene for the renderer's screen, not yet listed.
  GRPSCENE* CreateScene();
  // Lists the scene (owned from now on) and gives it this renderer.
  void AddScene(GRPSCENE* scene);
  void AddPass(GRPSCENE* scene) { AddScene(scene); }
  // Null past the end.
  GRPSCENE* GetScene(uint32_t index) { return scenes.Get(index); }
  GRPSCENE* GetPass(uint32_t index) { return GetScene(index); }
  ZVECTOR<GRPSCENE*>* GetSceneList() { return &scenes; }
  ZVECTOR<GRPSCENE*>* GetPassList() { return GetSceneList(); }

  void SetScreen(GRPSCREEN* value) { screen = value; }
  GRPSCREEN* GetScreen() const { return screen; }
  GRPCONTEXT* GetContext() const { return context; }

  // Stores the colour and hands it to GL.
  void SetClearColor(const GRPCOLOR& color);
  GRPCOLOR GetClearColor() const { return clearColor; }
  void SetClearMask(uint32_t mask) { clearMask = mask; }
  uint32_t GetClearMask() const { return clearMask; }

  // Clears the bound framebuffer with the clear mask.
  void Clear();
  // Renders every listed scene whose active flag is set, in list order.
  void DrawScenes();
  // GRPSCENE::Clear on every listed scene, in list order.
  void ClearScenes();
  void UpdatePasses() { ClearScenes(); }
  // GRPSCENE::Refresh on every listed scene, in list order.
  void RefreshScenes();
  void EndPasses() { RefreshScenes(); }

  // Asks for a snapshot of the next frame; a non-null name replaces the file
  // name ("snapshot.png" at first), which lives in the resource root.
  void RequestSnapShot(int32_t mode, const char* fileName);
  // After the swap: when a snapshot is asked for, draws the scenes again,
  // reads the whole screen and writes an upright PNG file (mode 1) or keeps
  // the PNG's base64 text (mode 0); the request is then cleared.
  void DoSnapShot();
  bool IsSnapShotRequested() const { return snapshotRequested; }
  const std::string& GetSnapShotFileName() const { return snapshotFileName; }
  const std::string& GetSnapShotBase64() const { return snapshotBase64; }

 private:
  bool snapshotRequested = false;
  std::string snapshotFileName;
  int32_t snapshotMode = SNAPSHOT_PNG_FILE;
  std::string snapshotBase64;
  uint32_t clearMask = 0;
  GRPSCREEN* screen = nullptr;
  GRPCONTEXT* context = nullptr;
  GRPCOLOR clearColor;
  ZVECTOR<GRPSCENE*> scenes;  // owned
};
