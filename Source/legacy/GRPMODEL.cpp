// GRPMODEL: the loader's settings, the dispatch by extension, the relay of
// its reader's messages and the progress figure.
#include "GRPMODEL.h"

#include "FACTORY.h"
#include "GRPOBJECT.h"
#include "LOG.h"
#include "READERTABLE.h"
#include "RESOURCEFOLDERS.h"
#include "TIMER.h"
#include "MODELBUDGET.h"

GRPMODEL::GRPMODEL() {
  if (QUORL::FACTORY* factory = QUORL::FACTORY::Instance()) timer.reset(factory->CreateTimer());
}

GRPMODEL::~GRPMODEL() {
  timer.reset();
  // The reader's end reaches Notify as message 2, passed on like any other.
  GRPMODEL* dying = reader;
  reader = nullptr;
  delete dying;
}

bool GRPMODEL::Notify(int message, GRPSUBJECT* subject) {
  if (message == GRPMESSAGE::DESTROYED) UnsubscribeAll();
  NotifyFrom(message, subject);
  return true;
}

GRPOBJECT* GRPMODEL::Load(const std::string& file, int32_t) {
  const std::string requested = file;  // the argument may be one of our own fields
  SetPath(requested);

  GRPMODEL* previous = reader;
  reader = nullptr;
  delete previous;

  bool known = false;
  const std::string extension = PathExtension(requested);
  GRPMODEL* made = MakeReader(extension, known);
  if (!made) {
    if (known)
      QUORL::DEBUG::Print(4, "GRPMODEL::Load", "No reader for \"%s\" files in this build", extension.c_str());
    else
      QUORL::DEBUG::PrintLine(4, "GRPMODEL::Load", "GRPMODEL::Load : Error, unknown format!");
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
    result = reader->Load(requested, -1);
    if (QUORL::MODELBUDGET::Refused()) result = nullptr;
  }

  if (!result) {
    QUORL::LOG::GetInstance()->Print("GRPMODEL::Load", 4, "Loading Failed! %s", requested.c_str());
    if (createdTarget) {
      // The reader forgets it too: nobody may delete it a second time.
      delete object;
      object = nullptr;
      reader->SetObject(nullptr);
    }
  }
  if (logFlags & LOG_PROGRESS) QUORL::LOG::GetInstance()->Write(1, "Loading Complete", "GRPMODEL::Load");
  return result;
}

float GRPMODEL::GetProgress() {
  if (subLoadProgress.empty()) return progress;
  float sum = progress;
  for (float entry : subLoadProgress) sum += entry;
  return sum / static_cast<float>(subLoadProgress.size());
}

void GRPMODEL::RegisterReader(const std::string& extension, READERMAKER maker) {
  READERTABLE<GRPMODEL>::Instance().Set(extension, std::move(maker));
}

GRPMODEL* GRPMODEL::MakeReader(const std::string& extension, bool& known) {
  if (READERMAKER maker = READERTABLE<GRPMODEL>::Instance().Find(extension)) {
    known = true;
    return maker();
  }
  return MakeBuiltInReader(extension, known);
}
