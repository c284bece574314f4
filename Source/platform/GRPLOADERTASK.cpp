// A load task: progress figures, the synchronous load through the GRPFILE3D
// dispatcher and the relay of the reader's messages.
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

#include "FACTORY.h"
#include "GRPFILE3D.h"
#include "GRPLOADER.h"
#include "GRPOBJECT.h"
#include "LOG.h"
#include "TIMER.h"
#include "ZMUTEX.h"

GRPLOADERTASK::GRPLOADERTASK(const std::string& name) { SetName(name.c_str()); }

GRPLOADERTASK::~GRPLOADERTASK() {
  delete reader;
  reader = nullptr;
  delete timer;
  delete mutex;
  if (ownsObject) delete object;
}

void GRPLOADERTASK::SetObject(GRPOBJECT* value) {
  if (value == object) return;
  if (ownsObject) delete object;
  ownsObject = false;
  object = value;
}

void GRPLOADERTASK::AddItem(const std::string& name, uint32_t value) { items.Add(name, value); }

void GRPLOADERTASK::AddProgress(float amount) {
  progress += amount;
  UpdatePercent();
  GRPSUBJECT::Notify(GRPMESSAGE::PROGRESS);
}

void GRPLOADERTASK::UpdatePercent() {
  if (total != 0.0f) percent = progress / total * 100.0f;
  // Averaged over the parts and the whole, on a 0-1 scale rather than a
  // percentage; callers of item-based tasks read it that way.
  const uint32_t n = items.GetSize();
  if (n > 0) percent = (progress + base) / static_cast<float>(n + 1);
}

void GRPLOADERTASK::Report(int level, const std::string& text) {
  if (loader) loader->Report(level, text);
}

void GRPLOADERTASK::Reportf(int level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  int written = format ? vsnprintf(text, sizeof(text), format, args) : -1;
  va_end(args);
  Report(level, written < 0 ? std::string() : std::string(text));
}

bool GRPLOADERTASK::Notify(int message, GRPSUBJECT* subject) {
  NotifyFrom(message, subject);
  return true;
}

bool GRPLOADERTASK::Start() {
  finished = false;
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  if (!timer) timer = factory ? factory->CreateTimer() : nullptr;
  if (!timer) return false;
  timer->Reset();
  if (!mutex) mutex = factory->CreateMutex();
  if (!mutex) {
    delete timer;
    timer = nullptr;
    return false;
  }
  // The timer only marks the start; nothing reads it afterwards.
  delete timer;
  timer = nullptr;
  return true;
}

void GRPLOADERTASK::Run() {
  if (!object) {
    object = new (std::nothrow) GRPOBJECT();
    ownsObject = object != nullptr;
  }
  base = 0.0f;
  delete reader;
  reader = new (std::nothrow) GRPFILE3D();
  if (!reader) {
    finished = true;
    return;
  }
  reader->SetObject(object);
  reader->SetLogFlags(logFlags);
  reader->SetLoadFlags(loadFlags);
  Subscribe(reader);
  QUORL::DEBUG::PrintLineW(1, "GRPLOADERTASK::Run", u"Starting Load");

  GRPOBJECT* loaded = reader->Load(path);
  if (loaded) {
    // The object is whoever hears 20's to take (the loading screen gives it
    // to its scene).
    object = loaded;
    ownsObject = false;
    base += progress;
    GRPSUBJECT::Notify(GRPMESSAGE::FINISHED);
    delete reader;
    reader = nullptr;
    finished = true;
    return;
  }
  delete reader;
  reader = nullptr;
  // A failed read leaves the object empty or half filled: one made here
  // goes, one the caller gave stays the caller's.
  if (ownsObject) delete object;
  ownsObject = false;
  object = nullptr;
  GRPSUBJECT::Notify(GRPMESSAGE::ENDED);
}
