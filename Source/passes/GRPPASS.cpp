// GRPPASS: construction, the draw list and the observer part. The per-frame
// run is in GRPPASSDRAW.cpp, the ties to the scene in GRPPASSSCENE.cpp.
#include "GRPPASS.h"

#include "CODES.h"
#include "FACTORY.h"
#include "GRPCAMERA.h"
#include "GRPPASSMANAGER.h"
#include "LOG.h"
#include "ZMUTEX.h"

GRPPASS::GRPPASS(const char* name) {
  QUORL::LOG::GetInstance()->Print("GRPPASS::GRPPASS", 0, "Creating pass %s", name ? name : "");
  viewTransform.LoadIdentity();
  clearColor = GRPCOLOR::BLACK;
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  mutex = factory ? factory->CreateMutex() : nullptr;
  drawList = new GRPDRAWLIST;
  SetName(name);
}

GRPPASS::~GRPPASS() {
  // The manager must never hand out a pass that is gone.
  GRPPASSMANAGER::Forget(this);
  // Only the camera the pass made is its own: a camera set by pointer or by
  // name belongs to the scene and may serve other passes.
  if (ownCamera) {
    GRPCAMERA* dying = ownCamera;
    ownCamera = nullptr;
    camera = nullptr;
    delete dying;
  }
  DeleteDrawList();
  delete mutex;
  mutex = nullptr;
}

// ============================================================ draw list

bool GRPPASS::AddDrawable(GRPDRAWABLE* drawable) {
  ZMUTEXLOCK lock(mutex);
  if (drawList) drawList->Add(drawable);
  return true;
}

bool GRPPASS::RemoveDrawable(GRPDRAWABLE* drawable) {
  ZMUTEXLOCK lock(mutex);
  return drawList && drawList->Delete(drawable);
}

void GRPPASS::ShareDrawList(GRPDRAWLIST* list) {
  ZMUTEXLOCK lock(mutex);
  if (list == drawList) return;
  if (!drawListShared) delete drawList;
  drawList = list;
  drawListShared = list != nullptr;
}

void GRPPASS::DeleteDrawList() {
  ZMUTEXLOCK lock(mutex);
  if (!drawListShared) delete drawList;
  drawList = nullptr;
  drawListShared = false;
}

void GRPPASS::CreateDrawList() {
  ZMUTEXLOCK lock(mutex);
  DeleteDrawList();
  drawList = new GRPDRAWLIST;
}

void GRPPASS::ClearDrawList() {
  ZMUTEXLOCK lock(mutex);
  if (drawList) drawList->DeleteAll();
}

GRPDRAWABLE* GRPPASS::FindDrawableOf(GRPSUBJECT* subject) {
  if (!drawList || !subject) return nullptr;
  // The listed drawables are alive, so asking them is safe; the subject may
  // be on its way out.
  for (ZLISTDATA<GRPDRAWABLE*>* node = drawList->GetFirst(); node; node = node->next)
    if (node->data && dynamic_cast<GRPSUBJECT*>(node->data) == subject) return node->data;
  return nullptr;
}

// ============================================================ observer part

bool GRPPASS::Notify(int message, GRPSUBJECT* subject) {
  if (message == GRPMESSAGE::DESTROYED && subject) {
    if (subject == static_cast<GRPSUBJECT*>(ownCamera)) {
      // The scene deleted the camera the pass made: it is no longer ours.
      ownCamera = nullptr;
      camera = nullptr;
    } else if (subject->GetSubjectType() == GRPKIND::ELEMENT) {
      ZMUTEXLOCK lock(mutex);
      if (GRPDRAWABLE* drawable = FindDrawableOf(subject)) RemoveDrawable(drawable);
      return true;
    }
  }
  if (message == GRPMESSAGE::DRAW_ORDER_CHANGED) {
    // Held across removal and re-insertion so that no other thread sees the
    // element missing.
    ZMUTEXLOCK lock(mutex);
    GRPDRAWABLE* drawable = FindDrawableOf(subject);
    if (drawable && RemoveDrawable(drawable)) AddDrawable(drawable);
    return true;
  }
  if (message == GRPMESSAGE::ADDED_TO_SCENE) initialised = false;
  return NotifyFrom(message, subject);
}
