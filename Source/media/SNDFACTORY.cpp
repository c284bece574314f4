// The silent sound factory: the interface every sound user talks to, with
// operations that play nothing.
#include "SNDFACTORY.h"

#include <memory>

#include "FACTORY.h"
#include "GRPFILE.h"
#include "LOG.h"
#include "SNDELEMENT.h"

namespace {
const char* const undefinedCall = "--------- CALLING UNDEFINED----------- ";
}

SNDFACTORY::SNDFACTORY() { instances.SetGrowthStep(10); }

SNDFACTORY::~SNDFACTORY() { initialised = false; }

SNDELEMENT* SNDFACTORY::AddFile(const char*, bool) {
  QUORL::DEBUG::Print(0, "SNDFACTORY::AddFile", "%s", undefinedCall);
  return nullptr;
}

SNDELEMENT* SNDFACTORY::AddFile(const std::string& name, bool stream) { return AddFile(name.c_str(), stream); }

SNDELEMENT* SNDFACTORY::GetFile(const char*, bool) {
  QUORL::DEBUG::PrintW(0, "SNDFACTORY::GetFile", u"%hs", undefinedCall);
  return nullptr;
}

SNDELEMENT* SNDFACTORY::GetFile(const std::string& name, bool stream) { return GetFile(name.c_str(), stream); }

bool SNDFACTORY::RemoveFile(SNDELEMENT*) { return false; }

SNDELEMENT* SNDFACTORY::CreateStream() { return nullptr; }

// Adds each listed file as a whole sound to the platform's factory, which need not be this object.
// The first failure ends the loop without undoing earlier loads: if the second of three files
// fails, the first stays, the third is not tried and the result is false. An empty folder also
// gives false.
bool SNDFACTORY::LoadDirectory(const char* folder) {
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  if (!platform) return false;
  std::unique_ptr<GRPDIR> directory(platform->CreateDirectory());
  if (!directory) return false;
  std::vector<std::string> names;
  if (!directory->List(folder ? folder : "", names, GRPDIR::FLAG_FILES)) return false;
  bool loaded = !names.empty();
  SNDFACTORY* sound = platform->GetSoundFactory();
  for (const std::string& name : names) {
    if (!sound || !sound->AddFile(name, false)) {
      loaded = false;
      break;
    }
  }
  return loaded;
}

SNDINSTANCE* SNDFACTORY::PlaySound(SNDELEMENT*) {
  QUORL::DEBUG::Print(1, "SNDFACTORY::PlaySound", "%s", "===================== ");
  return nullptr;
}

SNDINSTANCE* SNDFACTORY::PlayByName(const char* name) {
  // Looked up first so that a sound already loaded is not loaded again.
  SNDELEMENT* element = GetFile(name, false);
  if (!element) element = AddFile(name, false);
  if (!element) return nullptr;
  return PlaySound(element);
}

void SNDFACTORY::StopSound(SNDELEMENT*) {}

// An unknown name gives null, so StopSound has to accept null, as the empty one here does.
void SNDFACTORY::StopByName(const char* name) { StopSound(GetFile(name, false)); }

SNDINSTANCE* SNDFACTORY::PauseSound(SNDELEMENT*) { return nullptr; }

bool SNDFACTORY::IsAnyPlaying() { return false; }

void SNDFACTORY::StopAll() {}

void SNDFACTORY::ReservedHook() {}

void SNDFACTORY::SetMasterVolume(float) {}

float SNDFACTORY::GetMasterVolume() { return 0.0f; }

SNDRESAMPLER* SNDFACTORY::CreateResampler() { return nullptr; }

SNDFILE* SNDFACTORY::CreateSoundFile() { return nullptr; }

void SNDFACTORY::UpdateBackend() {}

void SNDFACTORY::Update() {
  // Until this flag is set, queued instances are kept, not deleted.
  if (!initialised) return;
  UpdateBackend();
  // After the back end's turn, so an instance queued during UpdateBackend goes in this same pass.
  for (SNDINSTANCE* instance : deleteQueue) {
    SNDINSTANCE::Delete(instance);
  }
  deleteQueue.clear();
  // Only a warning, repeated on each update while there are more than 100; nothing is dropped.
  if (instances.GetSize() > 100)
    QUORL::DEBUG::PrintW(4, "SNDFACTORY::Update", u"%s", u"WARNING: too many SNDINSTANCES");
}

// Hands the instance over: it must not be queued twice or deleted elsewhere, by its source's
// SetInstance for example, before Update empties the queue.
void SNDFACTORY::QueueDelete(SNDINSTANCE* instance) { deleteQueue.push_back(instance); }
