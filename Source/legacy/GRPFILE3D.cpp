// GRPFILE3D: the loader's settings, the dispatch by extension, the relay of
// its reader's messages and the progress figure.
#include "GRPFILE3D.h"

#include "FACTORY.h"
#include "GRPOBJECT.h"
#include "LOG.h"
#include "MODELBUDGET.h"
#include "READERTABLE.h"
#include "RESOURCEFOLDERS.h"
#include "TIMER.h"

GRPFILE3D::GRPFILE3D() {
  if (QUORL::FACTORY* factory = QUORL::FACTORY::Instance()) timer.reset(factory->CreateTimer());
}

GRPFILE3D::~GRPFILE3D() {
  timer.reset();
  // The reader's end reaches Notify as message 2, passed on like any other.
  GRPFILE3D* dying = reader;
  reader = nullptr;
  delete dying;
}

bool GRPFILE3D::Notify(int message, GRPSUBJECT* subject) {
  if (message == GRPMESSAGE::DESTROYED) UnsubscribeAll();
  NotifyFrom(message, subject);
  return true;
}

GRPOBJECT* GRPFILE3D::Load(const std::string& file) {
  const std::string requested = file;  // the argument may be one of our own fields
  SetPath(requested);

  GRPFILE3D* previous = reader;
  reader = nullptr;
  delete previous;

  bool known = false;
  const std::string extension = PathExtension(requested);
  GRPFILE3D* made = MakeReader(extension, known);
  if (!made) {
    if (known)
      QUORL::DEBUG::Print(4, "GRPFILE3D::Load", "No reader for \"%s\" files in this build", extension.c_str());
    else
      QUORL::DEBUG::PrintLineW(1, "GRPFILE3D::Load", u"GRPFILE3D::Load : Error, unknown format!");
    return nullptr;
  }
  reader = made;

  bool createdTarget = false;
  if (!object) {
    object = new GRPOBJECT();
    createdTarget = true;
  }

  Subscribe(reader);
  reader->SetPath(requested);
  reader->SetFileName(requested);
  reader->SetObject(object);
  reader->SetScene(scene);
  reader->SetLoadFlags(loadMask);
  reader->SetLogFlags(logFlags);
  reader->SetLayerId(layerId);

  GRPOBJECT* result = nullptr;
  {
    // What the reader makes holds to a model's budget; past it the read fails.
    const QUORL::MODELBUDGET::SCOPE budget(requested);
    result = reader->Load(requested);
    if (QUORL::MODELBUDGET::Refused()) result = nullptr;
  }

  if (!result && createdTarget) {
    // The reader forgets it too: nobody may delete it a second time.
    delete object;
    object = nullptr;
    reader->SetObject(nullptr);
  }
  if (logFlags & LOG_PROGRESS) QUORL::DEBUG::PrintLineW(1, "GRPFILE3D::Load", u"Loading Complete");
  return result;
}

float GRPFILE3D::GetProgress() {
  const uint32_t count = subLoadProgress.GetSize();
  if (count == 0) return progress;
  float sum = progress;
  for (uint32_t i = 0; i < count; i++) sum += subLoadProgress.Get(i);
  return sum / static_cast<float>(count);
}

void GRPFILE3D::RegisterReader(const std::string& extension, READERMAKER maker) {
  READERTABLE<GRPFILE3D>::Instance().Set(extension, std::move(maker));
}

GRPFILE3D* GRPFILE3D::MakeReader(const std::string& extension, bool& known) {
  if (READERMAKER maker = READERTABLE<GRPFILE3D>::Instance().Find(extension)) {
    known = true;
    return maker();
  }
  return MakeBuiltInReader(extension, known);
}
