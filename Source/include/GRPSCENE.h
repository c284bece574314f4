// GRPSCENE: the retained layer's scene, what one frame of the older renderer
// draws. It lists nodes, cameras, viewports and render targets and owns an
// ordered list of render passes. Once per frame the renderer calls Render on
// every active scene: under the scene's mutex it sets the default GL state,
// updates every node (all local matrices, then all world matrices) and lets
// the passes draw in the order they were added. A pass whose Draw fails
// leaves the list (it is not deleted) and the passes behind it wait for the
// next frame.
//
// Ownership: the scene deletes its passes when it is destroyed; Clear (also
// run by the destructor) deletes the listed cameras, nodes and viewports,
// while render targets are only listed. The scene observes its nodes,
// cameras and passes and drops a member that announces its destruction.
// Objects, elements, lights and sprites join as further lists beside these,
// each with its place in Render, Clear and Notify.
//
// The mutex is re-entrant: held by Render for the whole frame and taken by
// the node and pass additions and removals, which Render's passes may call.
//
// Sections: construction and frame; creation; adding and removing;
// selection and look-up; lights; observer part; fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OBSERVER.h"
#include "ZVECTOR.h"

class GRPCAMERA;
class GRPNODE;
class GRPPASS;
class GRPRENDERER;
class GRPRENDERTARGET;
class GRPSCREEN;
class GRPVECTOR;
class GRPVIEWPORT;
class ZMUTEX;

class GRPSCENE : public GRPSUBJECT, public GRPOBSERVER {
 public:
  // Init flags.
  enum INITFLAG { INIT_MAIN_PASS = 1, INIT_DEFAULT_CAMERA = 2, INIT_VIEWPORT = 4, INIT_ALL = 7 };

  // ---------------------------------------------------------- construction and frame
  GRPSCENE();
  explicit GRPSCENE(GRPSCREEN* screen);
  // Deletes the passes, then Clear.
  ~GRPSCENE() override;
  GRPSCENE(const GRPSCENE&) = delete;
  GRPSCENE& operator=(const GRPSCENE&) = delete;

  int GetSubjectType() override { return 27; }
  // Flag 1: the main pass (priority 100), made current; without it the first
  // pass becomes current. Flag 4: a perspective viewport the size of the
  // screen for the main pass; without it the main pass gets the first
  // viewport. Flag 2: the default camera, selected, unless there are
  // cameras. The renderer passes 7.
  virtual bool Init(int flags);
  // One frame; see the top of this file.
  virtual void Render();
  // Forgets every subject and observer, empties the pass list (the passes
  // are not deleted) and deletes the cameras, nodes and viewports.
  virtual void Clear();
  // Gives the main pass's drawables without a program "DOT3", marks every
  // node modified and every camera moved, then tells the observers
  // (message 19).
  void Refresh();

  bool IsActive() const { return active; }
  void SetActive(bool flag) { active = flag; }
  GRPRENDERER* GetRenderer() { return renderer; }
  void SetRenderer(GRPRENDERER* value) { renderer = value; }
  GRPSCREEN* GetScreen() { return screen; }
  GRPPASS* GetMainPass() { return mainPass; }
  // The pass that additions fill; the main pass again after every Render.
  GRPPASS* GetCurrentPass() { return currentPass; }
  void SetCurrentPass(GRPPASS* pass) { currentPass = pass; }

  // ---------------------------------------------------------- creation
  // Each new member is added to the scene.
  // A node listed under the mutex with its matrices reset; null when it
  // cannot be listed.
  GRPNODE* CreateNode();
  GRPNODE* CreateNodeAt(float x, float y, float z);
  GRPNODE* CreateNodeAt(const GRPVECTOR& position);
  // A camera with an identity view, added with AddCamera; null when that fails.
  GRPCAMERA* CreateCamera();
  // "Default Camera Node" at (-153.093, 125, -153.093) looking at "Default
  // Camera Target" at (0.01, 0.01, 0.01); it becomes the main pass's camera.
  GRPCAMERA* CreateDefaultCamera();
  GRPVIEWPORT* CreateViewport();
  GRPRENDERTARGET* CreateRenderTarget(int32_t width, int32_t height);
  // A plain pass of the priority for this scene, appended with the add flag
  // (unlike AddPass: without the mutex, unobserved and without message 7).
  GRPPASS* CreatePass(const char* typeName, int32_t priority, bool add);

  // ---------------------------------------------------------- adding and removing
  // Under the mutex: appends the pass and gives it the scene; with the share
  // flag (or a pass that asks for it) the pass draws the main pass's list;
  // the scene observes the pass and sends it message 7. False for null.
  bool AddPass(GRPPASS* pass, bool shareMainDrawList);
  // Under the mutex: false for null or a node already listed; otherwise the
  // node is marked modified, observed and appended.
  bool AddNode(GRPNODE* node);
  // Appends and observes the camera; false (with the list dumped to the
  // debug printer) when it cannot be listed.
  bool AddCamera(GRPCAMERA* camera);
  bool AddViewport(GRPVIEWPORT* viewport);
  bool AddRenderTarget(GRPRENDERTARGET* target);
  // Removes every occurrence, under the mutex.
  bool RemoveNode(GRPNODE* node);
  bool Lock();
  bool Unlock();

  // ---------------------------------------------------------- selection and look-up
  // Camera n (0 when out of range) becomes active: it takes its field of view
  // from its focal length, the current viewport takes that field of view,
  // and the current pass gets the viewport and the camera. Null without
  // cameras.
  GRPCAMERA* SelectCamera(int index);
  GRPCAMERA* SelectCameraByPointer(GRPCAMERA* camera);
  // The active camera; an index past the end falls back to the last camera.
  GRPCAMERA* GetActiveCamera();
  // The index becomes current when it is in range (else 0); answers the
  // viewport at the given index, null out of range.
  GRPVIEWPORT* SelectViewport(uint32_t index);
  GRPVIEWPORT* GetCurrentViewport();
  // Exact names, the last added first; null when none matches.
  GRPNODE* FindNode(const std::string& name);
  GRPCAMERA* FindCamera(const std::string& name);
  GRPVIEWPORT* FindViewport(const std::string& name);
  // Appends, depth first, every listed node whose parent is the given node,
  // each followed by its own children; answers the vector's size.
  uint32_t CollectChildren(ZVECTOR<GRPNODE*>& out, GRPNODE* parent);

  ZVECTOR<GRPNODE*>& GetNodes() { return nodes; }
  ZVECTOR<GRPCAMERA*>& GetCameras() { return cameras; }
  ZVECTOR<GRPVIEWPORT*>& GetViewports() { return viewports; }
  ZVECTOR<GRPRENDERTARGET*>& GetRenderTargets() { return renderTargets; }
  std::vector<GRPPASS*>& GetPasses() { return passes; }
  uint32_t GetActiveCameraIndex() const { return activeCameraIndex; }
  uint32_t GetCurrentViewportIndex() const { return currentViewportIndex; }

  // ---------------------------------------------------------- lights
  // The passes call UploadLights while they set up their matrices. The
  // scene lists no lights yet, so both have nothing to do.
  bool PrepareLights();
  bool UploadLights();

  // ---------------------------------------------------------- observer part
  // 2: a dying member leaves every list that holds it (an element is first
  // dropped by every pass); 9: every pass re-sorts the element. Always true.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

 private:
  void AssignDefaultPrograms();
  // Takes the member out of the lists of the nodes and cameras it is in.
  void ForgetMember(GRPSUBJECT* member);
  // Deletes every listed member once, taking each out of the lists first so
  // that its death notice finds nothing left to remove.
  void DeleteCameras();
  void DeleteNodes();
  void DeleteViewports();

  bool active = true;
  ZMUTEX* mutex = nullptr;
  GRPRENDERER* renderer = nullptr;
  uint32_t activeCameraIndex = 0;
  uint32_t currentViewportIndex = 0;
  GRPPASS* mainPass = nullptr;
  GRPPASS* currentPass = nullptr;
  GRPSCREEN* screen = nullptr;
  std::vector<GRPPASS*> passes;
  ZVECTOR<GRPNODE*> nodes;
  ZVECTOR<GRPCAMERA*> cameras;
  ZVECTOR<GRPVIEWPORT*> viewports;
  ZVECTOR<GRPRENDERTARGET*> renderTargets;
};
