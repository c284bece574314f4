// GRPBACKGROUNDPASS: the plane, its node and camera, and the state of the
// background family.
#include "GRPBACKGROUNDPASS.h"

#include <GL/glew.h>

#include "CODES.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPNODE.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSCENE.h"
#include "GRPSHADERLIBRARY.h"
#include "LOG.h"

namespace {
constexpr float PlaneScale = 100.0f;
}

GRPBACKGROUNDPASS::GRPBACKGROUNDPASS(const char* name) : GRPPASS(name) {
  priority = 999;
  plane = GRPOBJECTBUILDER::CreatePlane(1, false);
  clearMask = 0;
  uploadLights = false;
  program = GRPSHADERLIBRARY::Find("PostProcessing");
}

GRPBACKGROUNDPASS::~GRPBACKGROUNDPASS() {
  if (planeNode) {
    GRPNODE* dying = planeNode;
    planeNode = nullptr;
    Unsubscribe(dying);
    if (plane) plane->SetNode(nullptr);
    if (scene) scene->RemoveNode(dying);
    // Its death notice takes it out of whatever else of the scene lists it.
    delete dying;
  }
  // The camera the pass made goes with the pass part, which tells the scene.
  ClearDrawList();
  delete plane;
  plane = nullptr;
}

// ============================================================ set-up

bool GRPBACKGROUNDPASS::PreparePlane(const char* caller) {
  if (!scene || !plane) {
    QUORL::DEBUG::Print(4, caller, "The pass %s has no %s", GetName().c_str(), scene ? "plane" : "scene");
    return false;
  }
  if (!planeNode) {
    planeNode = scene->CreateNode();
    if (!planeNode) return false;
    // The scene may delete the node before the pass (Clear).
    Subscribe(planeNode);
  }
  plane->SetNode(planeNode);
  plane->SetProgram(program);
  planeNode->SetScale(PlaneScale);
  plane->SetName("LoaderScreenPlane");
  planeNode->SetName("LoaderScreenPlaneNode");
  return true;
}

bool GRPBACKGROUNDPASS::PrepareCamera() {
  GRPCAMERA* made = GetOwnCamera();
  if (!made) made = CreateCamera(false);
  if (!made) return false;
  made->SetName("BackgroundCamera");
  return true;
}

void GRPBACKGROUNDPASS::ListPlane() {
  // A repeated Setup must not list the plane twice.
  RemoveDrawable(plane);
  AddDrawable(plane);
}

bool GRPBACKGROUNDPASS::Setup() {
  if (!PreparePlane("GRPBACKGROUNDPASS::Setup")) return false;
  planeNode->SetMaterial(material);
  if (!PrepareCamera()) return false;
  ListPlane();
  initialised = true;
  return true;
}

// ============================================================ settings

GRPPASS* GRPBACKGROUNDPASS::SetProgram(GRPSHADERPROGRAM* value) {
  if (plane && value) {
    program = value;
    plane->SetProgram(value);
  }
  return this;
}

void GRPBACKGROUNDPASS::SetMaterial(GRPMATERIAL* value) {
  material = value;
  if (plane && plane->GetNode()) plane->GetNode()->SetMaterial(value);
}

bool GRPBACKGROUNDPASS::Notify(int message, GRPSUBJECT* subject) {
  if (message == GRPMESSAGE::DESTROYED && subject && planeNode && subject == static_cast<GRPSUBJECT*>(planeNode)) {
    planeNode = nullptr;
    if (plane) plane->SetNode(nullptr);
    return true;
  }
  return GRPPASS::Notify(message, subject);
}

// ============================================================ per iteration

void GRPBACKGROUNDPASS::Begin() {
  using namespace GRPRENDERFLAG;
  depthWrite = false;
  depthTest = true;
  DisableStencil();
  depthFunc = GL_EQUAL;
  SetBlending(false, 0);
  AddRenderFlags(BLENDING | DEPTH_FUNC | DEPTH_TEST);
  GRPPASS::Begin();
}

void GRPBACKGROUNDPASS::EndIteration() {
  depthWrite = true;
  depthTest = true;
  depthFunc = GL_LESS;
  GRPPASS::Begin();
}

// ============================================================ sky box

bool GRPSKYBOXPASS::Setup() {
  if (!GRPBACKGROUNDPASS::Setup()) return false;
  plane->SetProgram(GRPSHADERLIBRARY::Find("Skybox"));
  return true;
}
