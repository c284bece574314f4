/*
 * Groups sounds under names and plays or stops them by sound and group name. Add has the
 * platform's sound factory load a file and stores the element pointer in the group; Play and Stop
 * then search that group and hand the element back to the factory. No lock is taken around the
 * groups.
 */
#include "SNDMANAGER.h"

#include <new>

#include "FACTORY.h"
#include "LOG.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"
#include "ZLAZY.h"

namespace {
// Made once however many threads ask first, like every other singleton: the
// manager is used from the main thread, but nothing stops a first request
// from elsewhere, and two managers would split the groups.
constinit ZLAZY<SNDMANAGER> instance;

// Asked for at each use, not stored, and null without a platform, so callers check it.
SNDFACTORY* SoundFactory() {
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  return platform ? platform->GetSoundFactory() : nullptr;
}
}  // namespace

SNDMANAGER* SNDMANAGER::GetInstance() {
  return instance.Get([] { return new (std::nothrow) SNDMANAGER; });
}

void SNDMANAGER::DestroyInstance() { delete instance.Take(); }

SNDMANAGER::~SNDMANAGER() {
  // The member lists were allocated in Add and must be freed while the map still holds their
  // pointers.
  groups.DeleteElementContents();
  groups.DeleteAll();
}

void SNDMANAGER::Add(const std::string& file, const std::string& group) {
  if (ZVECTOR<SNDELEMENT*>* members = FindGroup(group.c_str())) {
    for (uint32_t i = 0; i < members->GetSize(); ++i) {
      // A name already in the group ends the call before the factory is asked.
      if (members->Get(i)->GetName() == file) {
        return;
      }
    }
    SNDFACTORY* sound = SoundFactory();
    SNDELEMENT* element = sound ? sound->AddFile(file, false) : nullptr;
    if (!element) {
      QUORL::DEBUG::PrintW(4, "SNDMANAGER::Add", u"SNDMANAGER::Add(%hs,%hs) : unable to add sound", file.c_str(),
                           group.c_str());
      return;
    }
    members->Add(element);
    return;
  }
  auto* members = new (std::nothrow) ZVECTOR<SNDELEMENT*>;
  if (!members) {
    return;
  }
  groups.Add(group, members);
  // The group now exists, so this second call takes the branch above. If loading fails there, the
  // empty group remains.
  Add(file, group);
}

ZVECTOR<SNDELEMENT*>* SNDMANAGER::FindGroup(const char* group) {
  const int index = groups.Find(group ? group : "");
  return index < 0 ? nullptr : groups.GetElement(static_cast<uint32_t>(index));
}

SNDELEMENT* SNDMANAGER::FindElement(const std::string& name, const std::string& group) {
  ZVECTOR<SNDELEMENT*>* members = FindGroup(group.c_str());
  if (!members) {
    return nullptr;
  }
  for (uint32_t i = 0; i < members->GetSize(); ++i) {
    if (members->Get(i)->GetName() == name) {
      return members->Get(i);
    }
  }
  return nullptr;
}

void SNDMANAGER::Play(const std::string& name, const std::string& group, float volume) {
  // Null means an unknown group or a name missing from it; neither is loaded on demand, unlike in
  // SNDFACTORY::PlayByName.
  SNDELEMENT* element = FindElement(name, group);
  if (!element) {
    QUORL::DEBUG::PrintW(4, "SNDMANAGER::Play", u"%s", u"SNDANIMATIONMANAGER::Play sonido desconocido");
    QUORL::DEBUG::PrintW(4, "SNDMANAGER::Play", u"%hs::%hs", group.c_str(), name.c_str());
    return;
  }
  // Set before playing, because the OpenAL back end copies the element's volume to the source when
  // a play starts. It stays on the element for later plays.
  element->SetVolume(volume);
  if (SNDFACTORY* sound = SoundFactory()) {
    sound->PlaySound(element);
  }
}

void SNDMANAGER::Stop(const std::string& name, const std::string& group) {
  SNDELEMENT* element = FindElement(name, group);
  if (!element) {
    QUORL::DEBUG::PrintW(4, "SNDMANAGER::Stop", u"SNDMANAGER::Stop sonido desconocido %hs::%hs", group.c_str(),
                         name.c_str());
    return;
  }
  if (SNDFACTORY* sound = SoundFactory()) {
    sound->StopSound(element);
  }
}
