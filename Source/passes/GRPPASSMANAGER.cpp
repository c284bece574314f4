// GRPPASSMANAGER: the table of pass kinds and the record of made passes.
#include "GRPPASSMANAGER.h"

#include <cstring>

#include "GRPBACKGROUNDPASS.h"
#include "GRPCONSOLE.h"
#include "GRPDEBUGGER.h"
#include "GRPLOADERPASS.h"
#include "GRPPASS.h"
#include "GRPRENDERTARGETPASS.h"
#include "GRPSHADOWPASS.h"
#include "GRPSTATEPASS.h"
#include "GRPWIDGETPASS.h"
#include "ZLAZY.h"

namespace {

// Makes passes from a type name and keeps a record of them for lookup by name or index. Create
// picks a maker from the table, falls back to a plain pass, and records the result; the destructor
// of GRPPASS calls Forget, which takes the pass out again. The record is reached under one lock
// that lives outside the manager and so outlasts it.
ZLAZY<GRPPASSMANAGER> instance;
// Guards the record of whichever manager exists, and its destruction, so a
// pass dying on another thread never edits a manager being deleted.
std::mutex recordLock;

struct PASSKIND {
  const char* typeName;
  GRPPASS* (*make)();
};

// Gives every kind a function of one signature for the table; the class needs a constructor
// callable without arguments.
template <class PASS>
GRPPASS* Make() {
  return new PASS;
}

// Tried in this order; the first exact match wins.
const PASSKIND Kinds[] = {
    {"console", Make<GRPCONSOLE>},           {"skybox", Make<GRPSKYBOXPASS>},
    {"blending", Make<GRPBLENDINGPASS>},     {"background", Make<GRPBACKGROUNDPASS>},
    {"reflection", Make<GRPREFLECTIONPASS>}, {"environment", Make<GRPENVIRONMENTMAPPASS>},
    {"shadows", Make<GRPSHADOWPASS>},        {"pointshadows", Make<GRPSHADOWPOINTLIGHTPASS>},
    {"stencil", Make<GRPSTENCILPASS>},       {"debug", Make<GRPDEBUGGERPASS>},
    {"viewport", Make<GRPVIEWPORTPASS>},     {"overlay", Make<GRPOVERLAYPASS>},
    {"depth", Make<GRPDEPTHPASS>},           {"offscreen", Make<GRPRENDERTARGETPASS>},
    {"hdr", Make<GRPHIGHDINAMICRANGEPASS>},  {"widget", Make<GRPWIDGETPASS>},
    {"video", Make<GRPVIDEOPASS>},           {"loader", Make<GRPLOADERPASS>},
};

}  // namespace

GRPPASSMANAGER* GRPPASSMANAGER::GetInstance() {
  return instance.Get([] { return new GRPPASSMANAGER; });
}

void GRPPASSMANAGER::DestroyInstance() {
  std::lock_guard<std::mutex> guard(recordLock);
  // The lock is not recursive: nothing run by this delete may destroy a pass, since its destructor
  // would wait in Forget for the same lock.
  delete instance.Take();
}

void GRPPASSMANAGER::Forget(GRPPASS* pass) {
  std::lock_guard<std::mutex> guard(recordLock);
  // Peek instead of GetInstance, so that a dying pass does not bring a manager into being.
  if (GRPPASSMANAGER* manager = instance.Peek()) manager->passes.Delete(pass);
}

GRPPASS* GRPPASSMANAGER::Create(const char* typeName, int32_t priority) {
  if (!typeName) return nullptr;
  GRPPASS* pass = nullptr;
  if (*typeName) {
    for (const PASSKIND& kind : Kinds) {
      if (std::strcmp(kind.typeName, typeName) == 0) {
        pass = kind.make();
        break;
      }
    }
  }
  // Reached for an empty or unknown name: "shadow" does not match "shadows" and yields a plain
  // pass, not null.
  if (!pass) pass = new GRPPASS("pass");
  pass->SetPriority(priority);
  std::lock_guard<std::mutex> guard(recordLock);
  passes.Add(pass);
  return pass;
}

GRPPASS* GRPPASSMANAGER::Find(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> guard(recordLock);
  // Names need not be unique, and the lowest index wins. The pointer outlives the lock, so the
  // caller must know that no other thread deletes the pass.
  for (uint32_t i = 0; i < passes.GetSize(); ++i)
    if (passes.FastGet(i)->GetName() == name) return passes.FastGet(i);
  return nullptr;
}

uint32_t GRPPASSMANAGER::GetCount() {
  std::lock_guard<std::mutex> guard(recordLock);
  return passes.GetSize();
}

GRPPASS* GRPPASSMANAGER::Get(uint32_t index) {
  std::lock_guard<std::mutex> guard(recordLock);
  // The count may have shrunk since the caller asked for it, so the index is checked again under
  // the lock.
  return index < passes.GetSize() ? passes.FastGet(index) : nullptr;
}
