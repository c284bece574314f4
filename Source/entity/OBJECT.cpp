// QUORL::OBJECT: the object list, life cycle, the frame and look-ups.
#include "OBJECT.h"

#include <algorithm>

#include "CAMERA.h"
#include "ENTITY.h"
#include "FACTORY.h"
#include "LOG.h"
#include "LIGHT.h"
#include "MATERIAL.h"
#include "MORPH.h"
#include "SCENE.h"
#include "SHADER.h"
#include "SKELETON.h"
#include "STOPREQUEST.h"
#include "PROCESSLIST.h"
#include "ZMUTEX.h"

namespace QUORL {

// ============================================================ the object list

namespace {

// The object list (not owned).
using OBJECTLIST = PROCESSLIST<std::vector<OBJECT*>>;
OBJECTLIST& List() { return OBJECTLIST::Instance(); }

bool IsBlended(const ENTITY* entity) { return entity->GetMaterial() && entity->GetMaterial()->blending; }

}  // namespace

void OBJECT::Register(OBJECT* object) {
  if (!object) return;
  OBJECTLIST& list = List();
  ZMUTEXLOCK lock(list.mutex);
  list.items.push_back(object);
}

bool OBJECT::Unregister(OBJECT* object) {
  OBJECTLIST& list = List();
  ZMUTEXLOCK lock(list.mutex);
  const auto found = std::find(list.items.begin(), list.items.end(), object);
  if (found == list.items.end()) return false;
  list.items.erase(found);
  return true;
}

void OBJECT::ClearAll() {
  OBJECTLIST& list = List();
  ZMUTEXLOCK lock(list.mutex);
  list.items.clear();
}

int OBJECT::GetListCount() {
  OBJECTLIST& list = List();
  ZMUTEXLOCK lock(list.mutex);
  return static_cast<int>(list.items.size());
}

// ============================================================ life cycle

OBJECT::OBJECT() {
  hitBox.minX = hitBox.minY = hitBox.minZ = -1.0f;
  hitBox.maxX = hitBox.maxY = hitBox.maxZ = 1.0f;
}

OBJECT::~OBJECT() {
  DEBUG::Print(DEBUG::LEVEL_VERBOSE, "QUORL::OBJECT::~OBJECT", "Destroying %p %s", static_cast<void*>(this),
               secondName.c_str());
  player.SetAnimation(nullptr);
  entities.clear();
  nodes.clear();
  DeleteAdopted();
  // A dead object must not stay listed: a later object at the same address
  // would be mistaken for it.
  Unregister(this);
}

// ============================================================ what a reader made for it

namespace {

template <class PART>
void AdoptOnce(std::vector<PART*>& list, PART* part) {
  if (part && std::find(list.begin(), list.end(), part) == list.end()) list.push_back(part);
}

template <class PART>
void DeleteEach(std::vector<PART*>& list) {
  for (PART* part : list) delete part;
  list.clear();
}

}  // namespace

void OBJECT::Adopt(ENTITY* entity) { AdoptOnce(adopted.entities, entity); }
void OBJECT::Adopt(MESH* mesh) { AdoptOnce(adopted.meshes, mesh); }
void OBJECT::Adopt(MORPH* morph) { AdoptOnce(adopted.morphs, morph); }
void OBJECT::Adopt(SKELETON* skeleton) { AdoptOnce(adopted.skeletons, skeleton); }
void OBJECT::Adopt(ANIMATION* set) { AdoptOnce(adopted.sets, set); }
void OBJECT::Adopt(CAMERA* camera) { AdoptOnce(adopted.cameras, camera); }
void OBJECT::Adopt(LIGHT* light) { AdoptOnce(adopted.lights, light); }
void OBJECT::Adopt(NODE* node) {
  NODE::Unregister(node);
  AdoptOnce(adopted.nodes, node);
}

void OBJECT::ReleaseCamerasAndLights() {
  adopted.cameras.clear();
  adopted.lights.clear();
}

void OBJECT::DeleteAdopted() {
  // Entities first: they point at the skeletons, morphs and meshes (and
  // delete only skeletons of their own, which are never adopted here).
  DeleteEach(adopted.entities);
  DeleteEach(adopted.skeletons);
  DeleteEach(adopted.morphs);
  DeleteEach(adopted.meshes);
  DeleteEach(adopted.sets);  // each leaves the animation registry
  DeleteEach(adopted.cameras);
  DeleteEach(adopted.lights);
  // Last: the parts above point at them.
  DeleteEach(adopted.nodes);
}

OBJECT* OBJECT::Create() {
  OBJECT* object = new OBJECT;
  Register(object);
  return object;
}

// ============================================================ per frame

void OBJECT::Update() {
  player.Update(this);
  for (NODE* node : nodes)
    if (node) node->UpdateLocalMatrix();
  root.UpdateLocalMatrix();
  for (CAMERA* camera : cameras)
    if (camera) camera->Update();
  for (NODE* node : nodes)
    if (node) node->UpdateWorldMatrix();
  hasBlended = false;
  for (ENTITY* entity : entities) {
    if (!entity) continue;
    if (IsBlended(entity)) hasBlended = true;
    entity->Update();
  }
  root.UpdateWorldMatrix();
}

void OBJECT::Draw() {
  if (!visible || culled) return;
  CAMERA* camera = SCENE::GetActiveCamera();
  for (const bool blendedPass : {false, true}) {
    for (ENTITY* entity : entities) {
      if (!entity || IsBlended(entity) != blendedPass) continue;
      // Between two draws, each of which may make its program and its
      // code: the stop request ends the object's draw (SCENEFRAME.cpp).
      if (STOPREQUEST::Glance()) return;
      SHADER* shader = entity->GetShader();
      // A program without sources (the default one before a light fills
      // it) cannot be built; the entity's own draw skips it too.
      if (shader && (shader->loaded || !shader->sources.empty())) {
        shader->Enable();
        if (camera) {
          const GRPVECTOR& eye = camera->GetEye();
          SHADER::SetCameraValues(*camera->GetViewMatrix(), *camera->GetProjectionMatrix(), eye.x, eye.y, eye.z);
        }
      }
      if (entity->GetSkeleton()) entity->GetSkeleton()->Apply();
      entity->Draw();
    }
  }
}

// ============================================================ contents and look-ups

ENTITY* OBJECT::AddEntity(ENTITY* entity) {
  if (!entity) return nullptr;
  entities.push_back(entity);
  if (!entity->GetNode()) {
    NODE* node = NODE::Create();
    node->SetParent(&root);
    entity->SetNode(node);
  }
  return entity;
}

NODE* OBJECT::AddNode(NODE* node) {
  if (node) nodes.push_back(node);
  return node;
}

void OBJECT::SetShader(SHADER* shader) {
  for (ENTITY* entity : entities)
    if (entity) entity->SetShader(shader);
}

NODE* OBJECT::FindNode(const std::string& nodeName) const {
  for (NODE* node : nodes)
    if (node && node->GetName() == nodeName) return node;
  return nullptr;
}

int32_t OBJECT::FindNodeIndex(const std::string& nodeName) const {
  for (size_t i = 0; i < nodes.size(); i++)
    if (nodes[i] && nodes[i]->GetName() == nodeName) return static_cast<int32_t>(i);
  DEBUG::Print(3, "QUORL::OBJECT::FindNodeIndex", "No node %s in %s: the first node stands in", nodeName.c_str(),
               name.c_str());
  return 0;
}

ENTITY* OBJECT::FindEntity(const std::string& entityName) const {
  for (ENTITY* entity : entities)
    if (entity && entity->name == entityName) return entity;
  return nullptr;
}

void OBJECT::ShowTree() const {
  DEBUG::Print(1, "QUORL::OBJECT::ShowTree", "Object name: %s", name.c_str());
  DEBUG::Print(1, "QUORL::OBJECT::ShowTree", "Entities: %d", static_cast<int>(entities.size()));
  for (const ENTITY* entity : entities)
    if (entity) entity->ShowTree(0);
  DEBUG::Print(1, "QUORL::OBJECT::ShowTree", "Nodes: %d", static_cast<int>(nodes.size()));
}

}  // namespace QUORL
