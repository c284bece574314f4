// GRPSCENE: making, listing, selecting and finding the scene's members.
#include <cstdint>

#include "CODES.h"
#include "GRPCAMERA.h"
#include "GRPLIGHT.h"
#include "GRPNODE.h"
#include "GRPPASS.h"
#include "GRPPASSMANAGER.h"
#include "GRPRENDERTARGET.h"
#include "GRPSCENE.h"
#include "GRPSCREEN.h"
#include "GRPVECTOR.h"
#include "GRPVIEWPORT.h"
#include "LOG.h"
#include "ZMUTEX.h"

// ============================================================ creation

GRPNODE* GRPSCENE::CreateNode() {
  // AddNode takes the same mutex again while this lock is held, so the mutex must allow one thread
  // to lock it twice.
  ZMUTEXLOCK lock(mutex);
  GRPNODE* node = new GRPNODE;
  if (!AddNode(node)) {
    delete node;
    return nullptr;
  }
  node->ResetMatrices();
  return node;
}

GRPNODE* GRPSCENE::CreateNodeAt(float x, float y, float z) {
  GRPNODE* node = CreateNode();
  if (!node) return nullptr;
  node->SetPosition(x, y, z);
  // CreateNode did this before the position was set, so it is done again.
  node->ResetMatrices();
  return node;
}

GRPNODE* GRPSCENE::CreateNodeAt(const GRPVECTOR& position) { return CreateNodeAt(position.x, position.y, position.z); }

GRPCAMERA* GRPSCENE::CreateCamera() {
  GRPCAMERA* camera = new GRPCAMERA;
  camera->GetViewMatrix().LoadIdentity();
  camera->BuildViewMatrix();
  // A refused camera is in no list, so it is deleted here and the caller gets null.
  if (!AddCamera(camera)) {
    delete camera;
    return nullptr;
  }
  return camera;
}

GRPCAMERA* GRPSCENE::CreateDefaultCamera() {
  GRPCAMERA* camera = CreateCamera();
  if (!camera) return nullptr;
  // The camera is still made when its target cannot be; it then simply has none.
  if (GRPNODE* target = CreateNodeAt(0.01f, 0.01f, 0.01f)) {
    target->SetName("Default Camera Target");
    camera->SetTarget(target);
  }
  camera->SetPosition(-153.093f, 125.0f, -153.093f);
  camera->SetName("Default Camera Node");
  // CreateCamera built the view before the target and position were set, so it is built again from
  // both.
  camera->BuildViewMatrix();
  if (mainPass) mainPass->SetCamera(camera);
  return camera;
}

// A light is listed twice, among the lights and among the nodes, and is returned only when both
// lists took it.
GRPLIGHT* GRPSCENE::CreateLight() {
  GRPLIGHT* light = new GRPLIGHT;
  light->BuildMatrices();
  if (!AddLight(light)) {
    delete light;
    return nullptr;
  }
  if (!AddNode(light)) {
    // Its death notice takes it out of the lights again.
    delete light;
    return nullptr;
  }
  return light;
}

GRPVIEWPORT* GRPSCENE::CreateViewport() {
  GRPVIEWPORT* viewport = new GRPVIEWPORT;
  viewports.Add(viewport);
  return viewport;
}

GRPRENDERTARGET* GRPSCENE::CreateRenderTarget(int32_t width, int32_t height) {
  GRPRENDERTARGET* target = new GRPRENDERTARGET(width, height);
  renderTargets.Add(target);
  return target;
}

GRPPASS* GRPSCENE::CreatePass(const char* typeName, int32_t priority, bool add) {
  // The manager makes a plain pass named "pass" for every type name it does
  // not know, "main" among them.
  GRPPASS* pass = GRPPASSMANAGER::GetInstance()->Create(typeName, 101);
  if (!pass) return nullptr;
  pass->SetPriority(priority);
  pass->SetScene(this);
  // Listing here skips what AddPass does: no subscription, no ADDED_TO_SCENE message and no shared
  // draw list. With add false the pass knows its scene but is not in its list.
  if (add) passes.push_back(pass);
  return pass;
}

// ============================================================ adding and removing

bool GRPSCENE::AddPass(GRPPASS* pass, bool shareMainDrawList) {
  if (!pass) return false;
  ZMUTEXLOCK lock(mutex);
  passes.push_back(pass);
  pass->SetScene(this);
  if (shareMainDrawList) pass->SetShareSceneDrawList(true);
  // Asked after the flag may have been set above, so a pass that already had the flag shares too.
  // The main pass is left out, as it would share its list with itself.
  if (pass->GetShareSceneDrawList() && mainPass && mainPass != pass) pass->ShareDrawList(mainPass->GetDrawList());
  Subscribe(pass);
  // Sent last, when the pass is listed, knows its scene and has its draw list.
  pass->Notify(GRPMESSAGE::ADDED_TO_SCENE, this);
  return true;
}

bool GRPSCENE::AddNode(GRPNODE* node) {
  if (!node) return false;
  ZMUTEXLOCK lock(mutex);
  // A node is listed once; a second Add is refused and returns false, which makes CreateNode
  // delete its node.
  if (nodes.Holds(node)) return false;
  node->SetModified(true);
  Subscribe(node);
  return nodes.Add(node);
}

bool GRPSCENE::AddCamera(GRPCAMERA* camera) {
  // A null camera and one the list refuses both end in the listing below, which logs the cameras
  // present.
  if (camera && cameras.Add(camera)) {
    Subscribe(camera);
    return true;
  }
  for (uint32_t i = 0; i < cameras.GetSize(); ++i)
    QUORL::DEBUG::Print(1, "GRPSCENE::Add", "[%d] %p", static_cast<int>(i), static_cast<void*>(cameras.Get(i)));
  return false;
}

bool GRPSCENE::AddLight(GRPLIGHT* light) {
  if (!light || !lights.Add(light)) return false;
  // A spot light is also a camera: its view is the one its shadow is drawn
  // from.
  if (light->GetType() == GRPLIGHT::SPOT) AddCamera(light);
  // The type is looked at only while adding: a light that becomes a spot light later is not put
  // among the cameras by this method.
  Subscribe(light);
  return true;
}

bool GRPSCENE::AddViewport(GRPVIEWPORT* viewport) { return viewport && viewports.Add(viewport); }

bool GRPSCENE::AddRenderTarget(GRPRENDERTARGET* target) { return target && renderTargets.Add(target); }

bool GRPSCENE::RemoveNode(GRPNODE* node) {
  ZMUTEXLOCK lock(mutex);
  if (!node || !nodes.Holds(node)) return false;
  // Only the list entry goes. The node is not deleted here, and the scene's subscription to it is
  // left as it is.
  nodes.Remove(node);
  return true;
}

// False also when the scene has no mutex. Each successful Lock needs its own Unlock.
bool GRPSCENE::Lock() { return mutex && mutex->Lock(); }

bool GRPSCENE::Unlock() { return mutex && mutex->Unlock(); }

// ============================================================ selection

GRPCAMERA* GRPSCENE::SelectCamera(int index) {
  const bool inRange = index >= 0 && static_cast<uint32_t>(index) < cameras.GetSize();
  // An index out of range falls back to the first camera: with three cameras, 5 and -1 both select
  // camera 0.
  activeCameraIndex = inRange ? static_cast<uint32_t>(index) : 0;
  GRPCAMERA* camera = cameras.Get(activeCameraIndex);
  if (!camera) return nullptr;

  // Comes before the viewport copies the field of view below, so that the viewport gets the value
  // after this call.
  camera->ApplyFocalLength();
  GRPVIEWPORT* viewport = GetCurrentViewport();
  if (viewport) {
    viewport->SetFieldOfView(camera->GetFieldOfView());
    viewport->SetCameraIndex(index);
  }
  if (currentPass) {
    currentPass->SetViewport(viewport);
    currentPass->SetCamera(camera);
  }
  // All change flags are set before the view is rebuilt, so a newly selected camera counts as
  // changed even if it has not moved.
  camera->SetModified(true);
  camera->SetPositionChanged(true);
  camera->SetRotationChanged(true);
  camera->SetScaleChanged(true);
  camera->BuildViewMatrix();
  return camera;
}

GRPCAMERA* GRPSCENE::SelectCameraByPointer(GRPCAMERA* camera) {
  const int index = cameras.Find(camera);
  // A camera that is not listed leaves the selection alone. The return value is then the camera
  // active before, so a caller must compare it to learn whether the selection took place.
  if (camera && index >= 0) SelectCamera(index);
  return GetActiveCamera();
}

GRPCAMERA* GRPSCENE::GetActiveCamera() {
  if (cameras.IsEmpty()) return nullptr;
  // The list may have shrunk since the selection: index 3 with two cameras left becomes 1, and the
  // correction is kept. The empty case returns earlier because size - 1 would wrap around.
  if (activeCameraIndex >= cameras.GetSize()) activeCameraIndex = cameras.GetSize() - 1;
  return cameras.Get(activeCameraIndex);
}

GRPVIEWPORT* GRPSCENE::SelectViewport(uint32_t index) {
  currentViewportIndex = index < viewports.GetSize() ? index : 0;
  return viewports.Get(index);
}

GRPVIEWPORT* GRPSCENE::GetCurrentViewport() { return viewports.Get(currentViewportIndex); }

// ============================================================ look-up

namespace {
// The last listed member with exactly that name.
template <class T>
T* FindLastByName(ZVECTOR<T*>& list, const std::string& name) {
  // Walks from the end, so of two members with the same name at 1 and 4 the one at 4 is found. The
  // unsigned index is tested before it is lowered, which also makes an empty list end at once.
  for (uint32_t i = list.GetSize(); i-- > 0;) {
    T* member = list.Get(i);
    if (member && member->GetName() == name) return member;
  }
  return nullptr;
}
}  // namespace

GRPNODE* GRPSCENE::FindNode(const std::string& name) { return FindLastByName(nodes, name); }

GRPCAMERA* GRPSCENE::FindCamera(const std::string& name) { return FindLastByName(cameras, name); }

GRPVIEWPORT* GRPSCENE::FindViewport(const std::string& name) { return FindLastByName(viewports, name); }

GRPLIGHT* GRPSCENE::FindLight(const std::string& name) { return FindLastByName(lights, name); }

// Appends depth first: each child is followed by its own descendants before the next child. The
// output is not cleared, so the returned size includes what it held before. A null parent starts
// from the nodes without one. The parent links must form no loop, or the recursion would not end.
// Each node found costs another pass over the whole node list.
uint32_t GRPSCENE::CollectChildren(ZVECTOR<GRPNODE*>& out, GRPNODE* parent) {
  for (uint32_t i = 0; i < nodes.GetSize(); ++i) {
    GRPNODE* node = nodes.Get(i);
    if (!node || node->GetParent() != parent) continue;
    out.Add(node);
    CollectChildren(out, node);
  }
  return out.GetSize();
}
