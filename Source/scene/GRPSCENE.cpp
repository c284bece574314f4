// GRPSCENE: construction, the frame (Init, Render), Clear, Refresh and the
// observer part. Members are made, listed and looked up in
// GRPSCENEMEMBERS.cpp, objects and their kin in GRPSCENEOBJECTS.cpp, lights
// in GRPSCENELIGHTS.cpp.
#include "GRPSCENE.h"

#include <GL/glew.h>

#include "CODES.h"
#include "FACTORY.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPLIGHT.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPPASS.h"
#include "GRPPATH.h"
#include "GRPSCREEN.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSPRITE.h"
#include "GRPVIEWPORT.h"
#include "PROFILER.h"
#include "ZMUTEX.h"

// ============================================================ construction

GRPSCENE::GRPSCENE() : GRPSCENE(nullptr) {}

GRPSCENE::GRPSCENE(GRPSCREEN* screen) : screen(screen) {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  mutex = factory ? factory->CreateMutex() : nullptr;
}

GRPSCENE::~GRPSCENE() {
  // The list is emptied before any pass dies, so a pass's death notice finds
  // the scene holding nothing of it.
  std::vector<GRPPASS*> owned;
  owned.swap(passes);
  mainPass = nullptr;
  currentPass = nullptr;
  for (GRPPASS* pass : owned) delete pass;
  Clear();
  delete mutex;
  mutex = nullptr;
}

// ============================================================ frame

bool GRPSCENE::Init(int flags) {
  if (flags & INIT_MAIN_PASS) {
    mainPass = CreatePass("main", 100, true);
    currentPass = mainPass;
  } else if (!passes.empty()) {
    currentPass = passes.front();
  }

  if (flags & INIT_VIEWPORT) {
    GRPVIEWPORT* viewport = new GRPVIEWPORT;
    viewport->SetProjectionType(GRPVIEWPORT::PERSPECTIVE);
    viewport->SetPosition(0.0f, 0.0f);
    if (screen) screen->AddViewport(viewport);
    viewport->UpdateProjection();
    viewports.Add(viewport);
    if (mainPass) mainPass->SetViewport(viewport);
  } else if (!viewports.IsEmpty() && mainPass) {
    mainPass->SetViewport(viewports.Get(0));
  }

  if ((flags & INIT_DEFAULT_CAMERA) && cameras.IsEmpty()) {
    CreateDefaultCamera();
    SelectCamera(0);
  }
  return true;
}

void GRPSCENE::Render() {
  ZMUTEXLOCK lock(mutex);

  GRPPROFILER::ScenesRendered++;
  // The first program of the frame must reach GL.
  GRPCURRENTPROGRAM::Reset();

  GRPGL::SetBlending(false, 0);
  GRPGL::SetDepthTest(true);
  GRPGL::SetDepthMask(true);
  GRPGL::SetDepthFunc(GL_LESS);
  GRPGL::SetCulling(true, GL_BACK, GL_CCW);
  GRPGL::SetColorMask(true, true, true, true, true);
  UseProgramId(0);

  GRPPROFILER::Nodes += static_cast<int32_t>(nodes.GetSize());
  // Animation first: it moves the nodes updated below.
  for (uint32_t i = 0; i < objects.GetSize(); ++i)
    if (GRPOBJECT* object = objects.Get(i)) object->Update();
  // Every local matrix before any world matrix: a child's world matrix reads
  // its parent's local one.
  for (uint32_t i = 0; i < nodes.GetSize(); ++i)
    if (GRPNODE* node = nodes.Get(i)) node->Update();
  for (uint32_t i = 0; i < nodes.GetSize(); ++i)
    if (GRPNODE* node = nodes.Get(i)) node->UpdateWorldMatrix();
  for (uint32_t i = 0; i < sprites.GetSize(); ++i)
    if (GRPSPRITE* sprite = sprites.Get(i)) sprite->Update();

  for (size_t i = 0; i < passes.size(); ++i) {
    GRPPASS* pass = passes[i];
    if (pass->Draw()) {
      GRPPROFILER::Passes++;
      continue;
    }
    // Dropped for good, not deleted; the passes behind it wait for the next
    // frame.
    passes.erase(passes.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }

  currentPass = mainPass;
}

void GRPSCENE::Refresh() {
  currentPass = mainPass;
  AssignDefaultPrograms();
  for (uint32_t i = 0; i < nodes.GetSize(); ++i)
    if (GRPNODE* node = nodes.Get(i)) node->SetModified(true);
  PrepareLights();
  for (uint32_t i = 0; i < cameras.GetSize(); ++i) {
    GRPCAMERA* camera = cameras.Get(i);
    if (!camera) continue;
    camera->SetPositionChanged(true);
    camera->SetRotationChanged(true);
    camera->SetScaleChanged(true);
  }
  GRPSUBJECT::Notify(GRPMESSAGE::SCENE_REFRESHED);
}

void GRPSCENE::AssignDefaultPrograms() {
  GRPDRAWLIST* list = mainPass ? mainPass->GetDrawList() : nullptr;
  if (!list) return;
  GRPSHADERPROGRAM* dot3 = GRPSHADERLIBRARY::Find("DOT3");
  GRPSHADERPROGRAM* dotDiff = GRPSHADERLIBRARY::Find("DOTDiff");
  // A new program re-sorts an element in the lists that observe it (message
  // 9), this one included: walk a copy.
  std::vector<GRPDRAWABLE*> drawables;
  for (ZLISTDATA<GRPDRAWABLE*>* node = list->GetFirst(); node; node = node->next) drawables.push_back(node->data);
  for (GRPDRAWABLE* drawable : drawables) {
    if (!drawable || drawable->GetProgram()) continue;
    drawable->SetProgram(dot3);
    // The textured program would sample a texture the element does not have.
    GRPELEMENT* element = dynamic_cast<GRPELEMENT*>(drawable);
    if (!element || !element->GetNode()) continue;
    GRPMATERIAL* material = element->GetNode()->GetMaterial();
    if (!material || material->GetLayerCount() == 0) element->SetProgram(dotDiff);
  }
}

// ============================================================ Clear

void GRPSCENE::Clear() {
  // The members still report to the scene: each leaves its lists through
  // Notify while it is deleted.
  UnsubscribeAll();
  // Observers (the renderer, a loading screen) hear of the end before they
  // are detached; detached first, the notice would reach nobody.
  GRPSUBJECT::Notify(GRPMESSAGE::DESTROYED);
  RemoveAllObservers();
  passes.clear();
  DeleteSprites();
  DeleteElements();
  DeleteObjects();
  DeleteCameras();
  DeleteNodes();
  DeletePaths();
  DeleteViewports();
  // Members that a deleted one made while it went.
  DeleteSprites();
}

namespace {

// Pops the last entry, dropping null ones; null when the list is empty.
template <class T>
T* PopLast(ZVECTOR<T*>& list) {
  while (!list.IsEmpty()) {
    T* last = list.GetLast();
    list.DeleteIndex(list.GetSize() - 1);
    if (last) return last;
  }
  return nullptr;
}

}  // namespace

void GRPSCENE::ForgetMember(GRPSUBJECT* member) {
  if (!member) return;
  objects.Remove(member);
  auxiliaryObjects.Remove(member);
  lights.Remove(member);
  cameras.Remove(member);
  nodes.Remove(member);
  sprites.Remove(member);
  elements.Remove(member);
}

// Each member is unlisted everywhere before it is deleted, so no list still
// holds it when the next one is taken, whatever its death notice reaches.

// An element that an object lists is the object's to delete.
bool GRPSCENE::IsObjectElement(GRPELEMENT* element) {
  for (ZVECTOR<GRPOBJECT*>* list : {&objects, &auxiliaryObjects})
    for (uint32_t i = 0; i < list->GetSize(); ++i)
      if (GRPOBJECT* object = list->Get(i); object && object->GetElements().Find(element) >= 0) return true;
  return false;
}

void GRPSCENE::DeleteSprites() {
  while (GRPSPRITE* sprite = sprites.PopLast()) {
    const bool objects = IsObjectElement(sprite);
    ForgetMember(sprite);
    if (!objects) delete sprite;
  }
}

void GRPSCENE::DeleteElements() {
  while (GRPELEMENT* element = elements.PopLast()) {
    const bool objects = IsObjectElement(element);
    ForgetMember(element);
    if (!objects) delete element;
  }
}

void GRPSCENE::DeleteObjects() {
  while (GRPOBJECT* object = objects.PopLast()) {
    ForgetMember(object);
    // The object deletes these with itself; the scene lists some of them.
    for (uint32_t i = 0; i < object->GetCameras().GetSize(); ++i) ForgetMember(object->GetCameras().Get(i));
    for (uint32_t i = 0; i < object->GetLights().GetSize(); ++i) ForgetMember(object->GetLights().Get(i));
    for (uint32_t i = 0; i < object->GetNodes().GetSize(); ++i) ForgetMember(object->GetNodes().Get(i));
    for (uint32_t i = 0; i < object->GetElements().GetSize(); ++i) ForgetMember(object->GetElements().Get(i));
    delete object;
  }
}

void GRPSCENE::DeleteCameras() {
  while (GRPCAMERA* camera = cameras.PopLast()) {
    ForgetMember(camera);
    delete camera;
  }
}

void GRPSCENE::DeleteNodes() {
  while (GRPNODE* node = nodes.PopLast()) {
    ForgetMember(node);
    delete node;
  }
}

void GRPSCENE::DeletePaths() {
  while (GRPPATH* path = PopLast(paths)) {
    while (paths.Delete(path)) {
    }
    delete path;
  }
}

void GRPSCENE::DeleteViewports() {
  while (GRPVIEWPORT* viewport = PopLast(viewports)) {
    while (viewports.Delete(viewport)) {
    }
    // The screen resizes the viewports it lists: it must not keep this one.
    if (screen) screen->RemoveViewport(viewport);
    delete viewport;
  }
}

// ============================================================ observer part

bool GRPSCENE::Notify(int message, GRPSUBJECT* subject) {
  if (!subject) return true;
  if (message == GRPMESSAGE::DESTROYED) {
    const int kind = subject->GetSubjectType();
    if (kind == GRPKIND::ELEMENT) {
      for (GRPPASS* pass : std::vector<GRPPASS*>(passes)) pass->Notify(GRPMESSAGE::DESTROYED, subject);
      elements.Remove(subject);
      sprites.Remove(subject);
      return true;
    }
    if (kind == GRPKIND::OBJECT) {
      objects.Remove(subject);
      auxiliaryObjects.Remove(subject);
      return true;
    }
    // A light is a camera and a node too, a camera a node.
    lights.Remove(subject);
    cameras.Remove(subject);
    ZMUTEXLOCK lock(mutex);
    nodes.Remove(subject);
    return true;
  }
  if (message == GRPMESSAGE::DRAW_ORDER_CHANGED) {
    for (GRPPASS* pass : std::vector<GRPPASS*>(passes)) pass->Notify(GRPMESSAGE::DRAW_ORDER_CHANGED, subject);
  }
  return true;
}
