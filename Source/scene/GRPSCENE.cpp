// GRPSCENE: construction, the frame (Init, Render), Clear, Refresh and the
// observer part. Members are made, listed and looked up in
// GRPSCENEMEMBERS.cpp.
#include "GRPSCENE.h"

#include <GL/glew.h>

#include "CODES.h"
#include "FACTORY.h"
#include "GRPCAMERA.h"
#include "GRPGL.h"
#include "GRPNODE.h"
#include "GRPPASS.h"
#include "GRPSCREEN.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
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
  // Every local matrix before any world matrix: a child's world matrix reads
  // its parent's local one.
  for (uint32_t i = 0; i < nodes.GetSize(); ++i)
    if (GRPNODE* node = nodes.Get(i)) node->Update();
  for (uint32_t i = 0; i < nodes.GetSize(); ++i)
    if (GRPNODE* node = nodes.Get(i)) node->UpdateWorldMatrix();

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
  for (ZLISTDATA<GRPDRAWABLE*>* node = list->GetFirst(); node; node = node->next)
    if (node->data && !node->data->GetProgram()) node->data->SetProgram(dot3);
}

// ============================================================ Clear

void GRPSCENE::Clear() {
  // The members still report to the scene: each leaves its list through
  // Notify while it is deleted.
  UnsubscribeAll();
  // Observers (the renderer, a loading screen) hear of the end before they
  // are detached; detached first, the notice would reach nobody.
  GRPSUBJECT::Notify(GRPMESSAGE::DESTROYED);
  RemoveAllObservers();
  passes.clear();
  DeleteCameras();
  DeleteNodes();
  DeleteViewports();
}

void GRPSCENE::ForgetMember(GRPSUBJECT* member) {
  if (!member) return;
  // Compared as subjects: a member may already be half destroyed, so it is
  // never asked anything.
  for (uint32_t i = cameras.GetSize(); i-- > 0;)
    if (cameras.Get(i) && static_cast<GRPSUBJECT*>(cameras.Get(i)) == member) cameras.DeleteIndex(i);
  for (uint32_t i = nodes.GetSize(); i-- > 0;)
    if (nodes.Get(i) && static_cast<GRPSUBJECT*>(nodes.Get(i)) == member) nodes.DeleteIndex(i);
}

void GRPSCENE::DeleteCameras() {
  while (!cameras.IsEmpty()) {
    GRPCAMERA* camera = cameras.GetLast();
    if (!camera) {
      cameras.DeleteIndex(cameras.GetSize() - 1);
      continue;
    }
    ForgetMember(camera);
    delete camera;
  }
}

void GRPSCENE::DeleteNodes() {
  while (!nodes.IsEmpty()) {
    GRPNODE* node = nodes.GetLast();
    if (!node) {
      nodes.DeleteIndex(nodes.GetSize() - 1);
      continue;
    }
    ForgetMember(node);
    delete node;
  }
}

void GRPSCENE::DeleteViewports() {
  while (!viewports.IsEmpty()) {
    GRPVIEWPORT* viewport = viewports.GetLast();
    while (viewports.Delete(viewport)) {
    }
    if (!viewport) continue;
    // The screen resizes the viewports it lists: it must not keep this one.
    if (screen) screen->RemoveViewport(viewport);
    delete viewport;
  }
}

// ============================================================ observer part

bool GRPSCENE::Notify(int message, GRPSUBJECT* subject) {
  if (!subject) return true;
  if (message == GRPMESSAGE::DESTROYED) {
    if (subject->GetSubjectType() == GRPKIND::ELEMENT) {
      for (GRPPASS* pass : std::vector<GRPPASS*>(passes)) pass->Notify(GRPMESSAGE::DESTROYED, subject);
      return true;
    }
    ZMUTEXLOCK lock(mutex);
    ForgetMember(subject);
    return true;
  }
  if (message == GRPMESSAGE::DRAW_ORDER_CHANGED) {
    for (GRPPASS* pass : std::vector<GRPPASS*>(passes)) pass->Notify(GRPMESSAGE::DRAW_ORDER_CHANGED, subject);
  }
  return true;
}
