// QUORL::OVERLAY: naming, ownership of the items, the frame (pinning to the
// anchor, removal of finished items) and look-ups.
#include "OVERLAY.h"

#include <algorithm>
#include <atomic>

#include "CAMERA.h"
#include "GRPMATRIX.h"
#include "NODE.h"
#include "SCENE.h"

namespace QUORL {

float OVERLAY::TextSize = 16.0f;

namespace {
std::atomic<int32_t> overlayCounter{0};
}  // namespace

OVERLAY::OVERLAY(SCENE* owningScene, CAMERA* projectingCamera) : scene(owningScene), camera(projectingCamera) {
  name = "Overlay Object " + std::to_string(overlayCounter++);
}

OVERLAY* OVERLAY::Create(SCENE* scene, CAMERA* camera) {
  OVERLAY* overlay = new OVERLAY(scene, camera);
  Register(overlay);
  return overlay;
}

OVERLAY::~OVERLAY() {
  // The object's destructor forgets its entities without deleting them;
  // the items are ours, so they go here, parts of bars and tags with them.
  std::vector<ENTITY*>& list = GetEntities();
  DetachSceneNodes();
  for (ITEM* item : items) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    delete item;
  }
  items.clear();
}

void OVERLAY::DetachSceneNodes() {
  // A bar's node stays in the scene's node list, which the scene keeps
  // updating: cut it from the root that is about to go. A scene clearing
  // itself has already released its nodes and emptied the list, so only
  // nodes still listed are touched.
  if (!scene) return;
  const std::vector<NODE*>& sceneNodes = scene->GetNodes();
  for (ITEM* item : items) {
    NODE* node = item->GetNode();
    // Membership first: a node the scene no longer lists may be gone.
    if (!node || std::find(sceneNodes.begin(), sceneNodes.end(), node) == sceneNodes.end()) continue;
    if (node->GetParent() == GetRootNode()) node->SetParent(nullptr);
  }
}

void OVERLAY::AdoptItem(ITEM* item) {
  items.push_back(item);
  AddEntity(item);
}

// ============================================================ per frame

void OVERLAY::Update() {
  if (anchor) PinToAnchor();
  OBJECT::Update();
  RemoveFinishedItems();
}

void OVERLAY::PinToAnchor() {
  // Without a camera there is nothing to project through.
  if (!camera) return;
  camera->Update();
  const GRPMATRIX& matrix = anchor->GetWorldMatrixOrLocal();
  anchorOffset.w = 1.0f;
  GRPVECTOR point = matrix.TransformVector4(anchorOffset);
  point.w = 1.0f;

  GRPVECTOR screen;
  const bool inFront = camera->WorldToScreen(point.x, point.y, point.z, point.w, screen);
  culled = !inFront;
  if (!inFront) {
    // The camera leaves the pixel unset behind it; the root still follows
    // the point, through its mirrored projection, so that the items do not
    // jump to the corner while hidden.
    const GRPMATRIX viewProjection = *camera->GetProjectionMatrix() * *camera->GetViewMatrix();
    const GRPVECTOR clip = viewProjection.TransformVector4(point);
    if (clip.w != 0.0f) {
      const CAMERA::VIEWPORT& viewport = camera->GetViewport();
      screen.x = (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(viewport.width);
      screen.y = (clip.y / clip.w + 1.0f) * 0.5f * static_cast<float>(viewport.height);
    } else {
      screen = GetRootNode()->GetPosition();
    }
  }
  NODE* root = GetRootNode();
  root->SetPosition(screen.x, screen.y, 0.0f);
  // The items take the root's world matrix during this same update.
  root->UpdateLocalMatrix();
  root->UpdateWorldMatrix();
}

void OVERLAY::RemoveFinishedItems() {
  std::vector<ENTITY*>& list = GetEntities();
  for (auto it = list.begin(); it != list.end();) {
    const auto owned = std::find(items.begin(), items.end(), *it);
    if (owned == items.end() || !(*owned)->finished) {
      ++it;
      continue;
    }
    delete *owned;
    items.erase(owned);
    it = list.erase(it);
  }
}

void OVERLAY::Draw() { OBJECT::Draw(); }

// ============================================================ items

void OVERLAY::PlayAll() {
  for (ENTITY* entity : GetEntities())
    if (ITEM* item = dynamic_cast<ITEM*>(entity)) item->Play();
}

OVERLAY::ITEM* OVERLAY::Find(const std::string& itemName) const {
  for (ITEM* item : items)
    if (item->name == itemName) return item;
  return nullptr;
}

}  // namespace QUORL
