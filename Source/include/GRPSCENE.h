// GRPSCENE: the retained layer's scene, what one frame of the older renderer
// draws. It lists objects, nodes, elements, cameras, lights, sprites, paths,
// viewports and render targets and owns an ordered list of render passes.
// Once per frame the renderer calls Render on every active scene: under the
// scene's mutex it sets the default GL state, advances every object's
// animation, updates every node (all local matrices, then all world
// matrices), steps the sprites and lets the passes draw in the order they
// were added. A pass whose Draw fails leaves the list (it is not deleted) and
// the passes behind it wait for the next frame.
//
// Ownership: the scene deletes its passes when it is destroyed; Clear (also
// run by the destructor) deletes the listed sprites, elements, objects,
// cameras, nodes, paths and viewports, each once, though an object deletes
// cameras, lights and nodes the scene lists too. Lights, render targets and
// auxiliary objects are only listed. The scene observes its members and
// drops one that announces its destruction; a pass that is handed an
// element observes it, so the element leaves the pass's list when it dies.
//
// Lights: at most AllowedLights of them reach the programs that read
// "lightDataMatrix", as two arrays of 4x4 matrices staged here.
//
// The mutex is re-entrant: held by Render for the whole frame and taken by
// the object, node, pass and sprite additions and the node and drawable
// removals, which Render's passes (or Add, through AddNode and AddPass) may
// call while it is held. Element, camera and light additions, Clear and the
// look-ups take no lock.
//
// Sections: construction and frame; creation; adding and removing;
// selection and look-up; lights; observer part; fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GRPSCENELIST.h"
#include "OBSERVER.h"
#include "ZVECTOR.h"

class GRPCAMERA;
class GRPELEMENT;
class GRPLIGHT;
class GRPMATERIAL;
class GRPNODE;
class GRPOBJECT;
class GRPPASS;
class GRPPATH;
class GRPRENDERER;
class GRPRENDERTARGET;
class GRPSCREEN;
class GRPSHADERPROGRAM;
class GRPSPRITE;
class GRPVECTOR;
class GRPVIEWPORT;
class ZMUTEX;

class GRPSCENE : public GRPSUBJECT, public GRPOBSERVER {
 public:
  // Init flags.
  enum INITFLAG { INIT_MAIN_PASS = 1, INIT_DEFAULT_CAMERA = 2, INIT_VIEWPORT = 4, INIT_ALL = 7 };
  // How many lights reach the programs, process-wide; nothing changes it.
  static inline const uint32_t AllowedLights = 1;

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
  // are not deleted) and deletes the sprites, elements, objects, cameras,
  // nodes, paths and viewports, each once.
  virtual void Clear();
  // Gives the main pass's drawables without a program "DOT3" ("DOTDiff" to
  // an element whose node has no textured material), marks every node
  // modified, prepares the lights, marks every camera moved, then tells the
  // observers (message 19).
  void Refresh();

  bool IsActive() const { return active; }
  void SetActive(bool flag) { active = flag; }
  GRPRENDERER* GetRenderer() { return renderer; }
  void SetRenderer(GRPRENDERER* value) { renderer = value; }
  GRPSCREEN* GetScreen() { return screen; }
  // The re-entrant mutex Render holds for the whole frame.
  ZMUTEX* GetMutex() { return mutex; }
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
  // A light with its matrices built, listed as a light and as a node; null
  // when either fails.
  GRPLIGHT* CreateLight();
  GRPVIEWPORT* CreateViewport();
  GRPRENDERTARGET* CreateRenderTarget(int32_t width, int32_t height);
  // A plain pass of the priority for this scene, appended with the add flag
  // (unlike AddPass: without the mutex, unobserved and without message 7).
  GRPPASS* CreatePass(const char* typeName, int32_t priority, bool add);

  // ---------------------------------------------------------- adding and removing
  // Under the mutex: the object hears message 7 (its observers decide).
  // Accepted, a new object is listed with its cameras, lights, nodes and
  // passes; every element of it is observed and offered to the current pass
  // (again on a second Add); its default camera is selected and the lights
  // prepared. The scene observes the object even when refused, and makes
  // its default camera when it has no active one. False only for null.
  bool Add(GRPOBJECT* object);
  // An element without node gets a scene node and the program "Diffuse";
  // the element goes into the main pass's list and the element list, both
  // of which observe it. False for null.
  bool AddElement(GRPELEMENT* element);
  // Appends and observes the light; a spot light is a camera too. False for
  // null.
  bool AddLight(GRPLIGHT* light);
  // Under the mutex: into the main pass's list and the sprite list. False
  // for null.
  bool AddSprite(GRPSPRITE* sprite);
  bool AddPath(GRPPATH* path);
  // Under the mutex: every pass lets go of the element's drawable.
  bool RemoveFromPasses(GRPELEMENT* element);
  // Hands the material to the material library.
  bool RegisterMaterial(GRPMATERIAL* material);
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
  GRPLIGHT* FindLight(const std::string& name);
  // The last added object whose root node has the name.
  GRPOBJECT* FindObject(const std::string& name);
  // Over the objects' elements, objects and elements from the last: the
  // element of that name, or (ByNodeName) whose node has it.
  GRPELEMENT* FindElement(const std::string& name);
  GRPELEMENT* FindElementByNodeName(const std::string& name);
  // Bit 0 shows or hides every element of the objects, bit 1 those of the
  // auxiliary objects.
  void SetObjectFlags(int flags = 1);
  // Appends, depth first, every listed node whose parent is the given node,
  // each followed by its own children; answers the vector's size.
  uint32_t CollectChildren(ZVECTOR<GRPNODE*>& out, GRPNODE* parent);

  ZVECTOR<GRPNODE*>& GetNodes() { return nodes; }
  // The objects added with Add, whose animation advances every frame.
  ZVECTOR<GRPOBJECT*>& GetAnimatedObjects() { return objects; }
  // The auxiliary objects a tool lists here besides adding them.
  ZVECTOR<GRPOBJECT*>& GetObjects() { return auxiliaryObjects; }
  ZVECTOR<GRPELEMENT*>& GetElements() { return elements; }
  ZVECTOR<GRPLIGHT*>& GetLights() { return lights; }
  ZVECTOR<GRPSPRITE*>& GetSprites() { return sprites; }
  ZVECTOR<GRPPATH*>& GetPaths() { return paths; }
  ZVECTOR<GRPCAMERA*>& GetCameras() { return cameras; }
  ZVECTOR<GRPVIEWPORT*>& GetViewports() { return viewports; }
  ZVECTOR<GRPRENDERTARGET*>& GetRenderTargets() { return renderTargets; }
  std::vector<GRPPASS*>& GetPasses() { return passes; }
  uint32_t GetActiveCameraIndex() const { return activeCameraIndex; }
  uint32_t GetCurrentViewportIndex() const { return currentViewportIndex; }

  // ---------------------------------------------------------- lights
  // With lights: fresh zeroed staging arrays, every light's matrices built,
  // and the library's programs that read "lightDataMatrix" listed. False
  // when an array cannot be had.
  bool PrepareLights();
  // Called by a lighting pass while it sets up its matrices: the first
  // AllowedLights lights, in the view space of the current pass, go to
  // every lit program (compiled here when it has not been yet).
  bool UploadLights();
  const std::vector<GRPSHADERPROGRAM*>& GetLitPrograms() const { return litPrograms; }

  // ---------------------------------------------------------- observer part
  // 2: a dying member leaves every list that holds it (an element is first
  // dropped by every pass); 9: every pass re-sorts the element. Always true.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

 private:
  void AssignDefaultPrograms();
  // Takes the member out of every list of subjects it is in.
  void ForgetMember(GRPSUBJECT* member);
  // An element goes into the pass's list, and the pass observes it so that
  // the element leaves the list when it dies.
  static void OfferToPass(GRPPASS* pass, GRPELEMENT* element);
  // True when a listed (or auxiliary) object holds the element, which is
  // then the object's to delete.
  bool IsObjectElement(GRPELEMENT* element);
  // Deletes every listed member once, taking each out of the lists first so
  // that its death notice finds nothing left to remove.
  void DeleteSprites();
  void DeleteElements();
  void DeleteObjects();
  void DeleteCameras();
  void DeleteNodes();
  void DeletePaths();
  void DeleteViewports();

  bool active = true;
  ZMUTEX* mutex = nullptr;
  GRPRENDERER* renderer = nullptr;
  uint32_t activeCameraIndex = 0;
  uint32_t currentViewportIndex = 0;
  GRPPASS* mainPass = nullptr;
  GRPPASS* currentPass = nullptr;
  GRPSCREEN* screen = nullptr;
  // Staging arrays of AllowedLights 4x4 matrices each.
  std::unique_ptr<float[]> lightData;
  std::unique_ptr<float[]> lightColors;
  std::vector<GRPSHADERPROGRAM*> litPrograms;
  std::vector<GRPPASS*> passes;
  // The member lists count their entries (GRPSCENELIST.h): adding,
  // checking and unlisting do not read a whole list.
  GRPSCENELIST<GRPNODE> nodes;
  GRPSCENELIST<GRPOBJECT> auxiliaryObjects;
  GRPSCENELIST<GRPOBJECT> objects;
  GRPSCENELIST<GRPCAMERA> cameras;
  GRPSCENELIST<GRPLIGHT> lights;
  ZVECTOR<GRPVIEWPORT*> viewports;
  ZVECTOR<GRPPATH*> paths;
  ZVECTOR<GRPRENDERTARGET*> renderTargets;
  GRPSCENELIST<GRPSPRITE> sprites;
  GRPSCENELIST<GRPELEMENT> elements;
};
