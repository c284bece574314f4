// QUORL::SCENE: life cycle, building and look-ups.
#include "SCENE.h"

#include <algorithm>
#include <chrono>

#include "APPLICATION.h"
#include "CAMERA.h"
#include "FRAMEBUFFER.h"
#include "LIGHT.h"
#include "LOG.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SHADER.h"

namespace QUORL {

// ============================================================ the clock

int32_t SCENE::ReadClock() {
  if (clockSource) return clockSource();
  return static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// ============================================================ life cycle

SCENE::~SCENE() {
  for (CAMERA* camera : cameras) {
    ForgetCamera(camera);
    delete camera;
  }
  cameras.clear();
  DeleteLights();
  // Kept objects (the game's card models) belong to whoever set the flag.
  for (OBJECT* object : objects)
    if (object && !object->keep) delete object;
  objects.clear();
  nodes.clear();
  for (FRAMEBUFFER* postProcess : postProcesses) delete postProcess;
  postProcesses.clear();
  grid.Free();
}

void SCENE::Init() {
  SHADER::RegisterDefaults();

  CAMERA* camera = new CAMERA;
  defaultCamera = camera;
  camera->SetName("default");
  AddCamera(camera);
  SetActiveCamera(cameras.front());

  LIGHT* light = new LIGHT;
  light->SetType(LIGHT::TYPE_DIRECTIONAL);
  light->SetDirection(-1, -1, -1);
  light->SetAmbient(0.1f, 0.1f, 0.1f, 1);
  light->SetDiffuse(1, 1, 1, 1);
  light->SetSpecular(2, 2, 2, 1);
  AddLight(light);

  grid.Init();

  lastClock = ReadClock();
  initialised = true;
  missingCameraLogged = false;
}

void SCENE::Clear() {
  entities.clear();
  // The registry would release these nodes a second time at teardown.
  for (NODE* node : nodes) {
    if (!node) continue;
    NODE::Unregister(node);
    delete node;
  }
  nodes.clear();
  // An object with the keep flag is still held by its owner: it is only
  // dropped from the list.
  for (OBJECT* object : objects)
    if (object && !object->keep) delete object;
  objects.clear();
  // The lights go with the list, or every Clear would leak them.
  DeleteLights();
  DeleteCameras();
  grid.Free();
}

void SCENE::DeleteLights() {
  for (LIGHT* light : lights) delete light;
  lights.clear();
}

void SCENE::DeleteCameras() {
  for (CAMERA* camera : cameras) {
    // A light a scene file attached to the camera would keep the camera's
    // node past it: it gets a node of its own again, where the camera was.
    for (LIGHT* light : lights)
      if (light && light->GetNode() == camera->GetNode()) {
        NODE* own = NODE::Create();
        own->SetName(own->GetName() + " Light");
        const GRPVECTOR& at = camera->GetNode()->GetPosition();
        own->SetPosition(at.x, at.y, at.z);
        light->SetNode(own);
      }
    ForgetCamera(camera);
    delete camera;
  }
  cameras.clear();
}

void SCENE::ForgetCamera(CAMERA* camera) {
  if (activeCamera == camera) activeCamera = nullptr;
  if (defaultCamera == camera) defaultCamera = nullptr;
  activeCameraGlobal.compare_exchange_strong(camera, nullptr);
}

// ============================================================ building

bool SCENE::Add(OBJECT* object) {
  if (!object) return false;
  for (LIGHT* light : object->GetLights()) AddLight(light);
  for (CAMERA* camera : object->GetCameras()) AddCamera(camera);
  // The scene deletes them from now on.
  object->ReleaseCamerasAndLights();
  objects.push_back(object);
  return true;
}

void SCENE::AddEntity(ENTITY* entity) { entities.push_back(entity); }

void SCENE::AddLight(LIGHT* light) { lights.push_back(light); }

void SCENE::AddCamera(CAMERA* camera) {
  CAMERA* none = nullptr;
  activeCameraGlobal.compare_exchange_strong(none, camera);
  if (defaultCamera) defaultCamera->SetViewport(ScreenWidth, ScreenHeight);
  cameras.push_back(camera);
}

void SCENE::AddNode(NODE* node) { nodes.push_back(node); }

NODE* SCENE::CreateNode() {
  NODE* node = NODE::Create();
  nodes.push_back(node);
  return node;
}

CAMERA* SCENE::CreateCamera() {
  CAMERA* camera = new CAMERA;
  cameras.push_back(camera);
  return camera;
}

void SCENE::SetActiveCamera(CAMERA* camera) {
  activeCamera = camera;
  activeCameraGlobal = camera;
  if (camera) camera->MarkChanged();
  missingCameraLogged = false;
}

void SCENE::AddPostProcess(FRAMEBUFFER* postProcess) {
  if (!postProcess) return;
  postProcess->SetScene(this);
  postProcesses.push_back(postProcess);
}

void SCENE::SetSkyMaterial(MATERIAL* material) {
  skyMaterial = material;
  for (CAMERA* camera : cameras)
    if (camera) camera->SetSkyMaterial(material);
}

// ============================================================ look-ups

NODE* SCENE::FindNode(std::string nodeName) {
  for (NODE* node : nodes)
    if (node && node->GetName() == nodeName) return node;
  return nullptr;
}

OBJECT* SCENE::FindObject(const std::string& objectName) {
  for (OBJECT* object : objects)
    if (object && object->name == objectName) return object;
  return nullptr;
}

ENTITY* SCENE::FindEntity(const std::string& entityName) {
  for (ENTITY* entity : entities)
    if (entity && entity->name == entityName) return entity;
  OBJECT* object = FindObject(entityName);
  if (!object || object->GetEntities().empty()) return nullptr;
  return object->GetEntities().front();
}

FRAMEBUFFER* SCENE::FindPostProcess(const std::string& postProcessName) {
  for (FRAMEBUFFER* postProcess : postProcesses)
    if (postProcess && postProcess->GetName() == postProcessName) return postProcess;
  return nullptr;
}

}  // namespace QUORL
