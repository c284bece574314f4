// QUORL::SCENE: the root container of the entity layer, held by value by the
// game and driven by it once per frame: one Update call does the scene's
// whole frame (first-use set-up, frame timing, node matrices, camera, entity
// and object updates, lights and shadow maps, and the drawing, straight to
// the bound framebuffer or through the chain of post-processes).
//
// Ownership: the scene owns its cameras, lights, post-processes and objects
// (objects whose keep flag is set excepted: someone else holds them) and
// releases its nodes when cleared; scene-level entities belong to the entity
// registry. Draw order: scene-level entities, objects without blended
// materials, objects with them, the active camera's sky, the grid. Nothing
// is sorted by depth.
//
// Process-wide values: the active camera every camera builds its frustum
// from, and FrameDelta, the whole milliseconds between the previous and the
// current Update of the scene being updated (objects advance their
// animations by it). Each scene keeps its own clock reading.
//
// Sections: RENDERORDER; the scene (process-wide values, life cycle, per
// frame, building, look-ups, picking, fields).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ENTITY.h"
#include "GRID.h"
#include "GRPBB.h"
#include "GRPVECTOR.h"
#include "STILLIMAGE.h"

// The JSON reader's node (JSON.h), named here for the scene-file readers.
namespace std::json {
struct node;
}

namespace QUORL {

class CAMERA;
class FRAMEBUFFER;
class LIGHT;
class MATERIAL;
class NODE;
class OBJECT;

// ================================================================ RENDERORDER

// A list no operation fills yet: the place for a future draw order.
class RENDERORDER {
 public:
  std::vector<void*> order;
};

// ================================================================ SCENE

class SCENE : public RENDERORDER, public ENTITY {
 public:
  // One hit of a ray pick; hits compare by distance, the nearer first.
  struct HIT {
    int32_t mask = 0;
    double distance = 0;
    OBJECT* object = nullptr;
    ENTITY* entity = nullptr;
    GRPVECTOR point;
    bool operator<(const HIT& other) const { return distance < other.distance; }
  };

  // ============================================================ process-wide values

  // The process-wide active camera. SetProcessActiveCamera changes only it;
  // the scene's SetActiveCamera also keeps it as the scene's own. Atomic: a
  // load thread that sets a scene up writes it while the main thread draws.
  static CAMERA* GetActiveCamera() { return activeCameraGlobal; }
  static void SetProcessActiveCamera(CAMERA* camera) { activeCameraGlobal = camera; }

  // Milliseconds between the previous and the current Update of the scene
  // being updated. Tests set it themselves.
  static inline int32_t FrameDelta = 0;

  // The process clock in milliseconds; tests put their own in (null: the
  // steady clock again).
  using CLOCK = int32_t (*)();
  static void SetClock(CLOCK clock) { clockSource = clock; }
  static int32_t ReadClock();

  // ============================================================ life cycle

  SCENE() = default;
  // Cameras, lights, objects without the keep flag, post-processes and the
  // grid go; nodes stay in the node registry.
  ~SCENE() override;
  SCENE(const SCENE&) = delete;
  SCENE& operator=(const SCENE&) = delete;

  // First-use set-up, every call: the built-in programs, a camera
  // "default", the first camera made active, a directional light, the grid
  // and the clock.
  virtual void Init();
  // Entities forgotten, nodes and objects released (objects with the keep
  // flag only forgotten), lights and cameras released, the grid freed; the
  // post-processes and the sky material stay.
  void Clear();
  void DeleteLights();
  void DeleteCameras();

  bool IsInitialised() const { return initialised; }
  int32_t GetLastClock() const { return lastClock; }

  // ============================================================ per frame

  // The frame: Init when needed, FrameDelta, nodes, camera, entities,
  // objects, lights, shadows, Render.
  void Update() override;
  // The scene into whatever framebuffer is bound.
  void Draw() override;
  // Every entity of the scene with one program.
  void DrawWith(SHADER* program) override;
  // Scene-level entities, then every object's entities; with the flag only
  // outlined ones.
  void DrawEntitiesWith(SHADER* program, bool outlinedOnly);
  virtual void SetSkyMaterial(MATERIAL* material);

  void UpdateNodes();
  void UpdateCamera();
  void UpdateEntities();
  void UpdateObjects();
  void UpdateLights();
  // The lights' shadow maps, when the shadows are on and some drawable of
  // the scene has a program that samples them (SamplesShadows).
  void RenderShadows();
  bool SamplesShadows() const;
  // Draw, or the chain of enabled post-processes; a scene that keeps its
  // still image (without post-processes) copies it when nothing changed.
  void Render();
  // Frames in which the scene shows what it showed at the one before copy
  // the kept picture instead of drawing (STILLIMAGE.h); off at start.
  // `over`: the scene is a layer over what is drawn before it, and keeps
  // the picture with what lay below.
  void KeepStillImage(bool on, bool over = false);
  STILLIMAGE* GetStillImage() const { return stillImage.get(); }

  // ============================================================ building

  // False for null. The object's lights and cameras join the scene.
  bool Add(OBJECT* object);
  void AddEntity(ENTITY* entity);
  void AddLight(LIGHT* light);
  void AddCamera(CAMERA* camera);
  void AddNode(NODE* node);
  NODE* CreateNode();
  CAMERA* CreateCamera();
  void SetActiveCamera(CAMERA* camera);
  void AddPostProcess(FRAMEBUFFER* postProcess);
  // A ".quorlscene" file below the texture root added to the scene (its
  // cameras and lights replace the scene's). A missing file, or one with
  // nothing this reader knows, leaves the scene as it was and answers true;
  // a text the JSON reader refused (its tree past what a file may decode
  // to) leaves it as it was and answers false, with a line naming the
  // file. The files it names (models,
  // material pictures, light and sky pictures) are held to the rule for
  // names read from files below the texture root (NameFault,
  // RESOURCEFOLDERS.h): a refused one is logged with the scene file's path
  // and left out.
  bool Load(std::string fileName);

  // ============================================================ look-ups

  NODE* FindNode(std::string nodeName);
  OBJECT* FindObject(const std::string& objectName);
  ENTITY* FindEntity(const std::string& entityName);
  FRAMEBUFFER* FindPostProcess(const std::string& postProcessName);
  std::vector<LIGHT*>& GetLights() { return lights; }
  LIGHT* GetLight(size_t index) { return index < lights.size() ? lights[index] : nullptr; }

  std::vector<ENTITY*>& GetEntities() { return entities; }
  std::vector<NODE*>& GetNodes() { return nodes; }
  std::vector<CAMERA*>& GetCameras() { return cameras; }
  std::vector<OBJECT*>& GetObjects() { return objects; }
  std::vector<FRAMEBUFFER*>& GetPostProcesses() { return postProcesses; }
  CAMERA* GetSceneCamera() const { return activeCamera; }
  CAMERA* GetDefaultCamera() const { return defaultCamera; }
  MATERIAL* GetSkyMaterial() const { return skyMaterial; }
  GRID& GetGrid() { return grid; }

  // ============================================================ picking

  // Hits of the ray on the boxes of the entities of every object whose
  // pick mask shares a bit with the mask, nearest first; their count.
  int Pick(const GRPRAY& ray, std::vector<HIT>& hits, int32_t mask);

 private:
  // Sections of a scene file, in the order Load reads them.
  void LoadNodes(const std::json::node& list);
  void LoadCameras(const std::json::node& list);
  // `path` is the scene file's, for refused names.
  void LoadEntity(const std::json::node& entry, const std::string& path);
  void LoadLights(const std::json::node& list, const std::string& path);
  void LoadPostProcesses(const std::json::node& list);

  // Forgets a released camera wherever it is referenced.
  void ForgetCamera(CAMERA* camera);
  // True when a camera is there; logs the first time one is missing.
  bool HasCamera(const char* source);

  static inline std::atomic<CAMERA*> activeCameraGlobal{nullptr};
  static inline CLOCK clockSource = nullptr;

  bool initialised = false;
  int32_t lastClock = 0;
  std::vector<FRAMEBUFFER*> postProcesses;  // owned
  std::vector<ENTITY*> entities;            // the entity registry's
  std::vector<NODE*> nodes;                 // released by Clear
  std::vector<CAMERA*> cameras;             // owned
  std::vector<OBJECT*> objects;             // owned unless kept
  MATERIAL* skyMaterial = nullptr;
  CAMERA* activeCamera = nullptr;
  GRID grid;
  CAMERA* defaultCamera = nullptr;
  std::vector<LIGHT*> lights;  // owned
  bool missingCameraLogged = false;
  std::unique_ptr<STILLIMAGE> stillImage;
};

}  // namespace QUORL
