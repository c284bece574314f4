// The OpenAL back end. Sections: device and pool (constructor, destructor,
// Init); loading (AddFile, GetFile, RemoveFile); playing (PlaySound,
// StopElement, PauseElement, Update and the pool-wide calls).
#include "SNDOPENAL.h"

#include "LOG.h"
#include "MEDIAFILE.h"
#include "RESOURCEFOLDERS.h"
#include "FACTORY.h"
#include "SNDFACTORY.h"

namespace {

// alcGetError's code as the name and number the failure line shows; an
// unknown code keeps the number already stored.
const char* AlcErrorName(ALCenum code, int& number) {
  switch (code) {
    case ALC_NO_ERROR: number = 0; return "AL_NO_ERROR";
    case ALC_INVALID_DEVICE: number = 1; return "ALC_INVALID_DEVICE";
    case ALC_INVALID_CONTEXT: number = 2; return "ALC_INVALID_CONTEXT";
    case ALC_INVALID_ENUM: number = 3; return "ALC_INVALID_ENUM";
    case ALC_INVALID_VALUE: number = 4; return "ALC_INVALID_VALUE";
    case ALC_OUT_OF_MEMORY: number = 5; return "ALC_OUT_OF_MEMORY";
    default: return "UNKNOWN";
  }
}

}  // namespace

// ---- device and pool -----------------------------------------------------------------

SNDOPENAL::SNDOPENAL(SNDFACTORY* owner) : owner(owner) {}

SNDOPENAL::~SNDOPENAL() {
  StopAll();
  for (uint32_t i = 0; i < sources.GetSize(); ++i) {
    SNDOPENALSOURCE* source = sources.Get(i);
    source->SetInstance(nullptr);
    delete source;
  }
  sources.DeleteAll();
  sourceCount = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(elementLock);
    for (SNDOPENALELEMENT* element : elements) {
      delete element;
    }
    elements.clear();
    for (SNDOPENALELEMENT* element : removed) {
      delete element;
    }
    removed.clear();
  }
  if (device) {
    alcMakeContextCurrent(nullptr);
    if (context) {
      alcDestroyContext(context);
    }
    alcCloseDevice(device);
  }
}

bool SNDOPENAL::Init() {
  device = alcOpenDevice(nullptr);
  if (!device) {
    // No context exists yet, so only alcGetError knows why.
    const char* name = AlcErrorName(alcGetError(nullptr), errorNumber);
    QUORL::LOG::GetInstance()->Print("SNDOPENAL::Init", 4, "%d Unable to Initialize sound : %s", errorNumber, name);
    return false;
  }
  alGetError();
  context = alcCreateContext(device, nullptr);
  alGetError();
  if (!alcMakeContextCurrent(context)) {
    return false;
  }
  QUORL::DEBUG::Print(0, "SNDOPENAL::Init", "Sound backend in use: %s\n",
                      alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER));
  while (sources.GetSize() < static_cast<uint32_t>(MaxSources)) {
    auto* source = new SNDOPENALSOURCE(this);
    if (!source->IsValid()) {
      delete source;
      break;
    }
    sources.Add(source);
  }
  sourceCount = static_cast<int>(sources.GetSize());
  QUORL::DEBUG::Print(1, "SNDOPENAL::Init", "OpenAL Max Sources: %d", sourceCount);
  masterGain = 1.0f;
  return true;
}

// ---- loading -------------------------------------------------------------------------

SNDOPENALELEMENT* SNDOPENAL::FindElement(const char* name) {
  std::lock_guard<std::recursive_mutex> lock(elementLock);
  for (SNDOPENALELEMENT* element : elements) {
    if (element->GetName() == name) {
      return element;
    }
  }
  return nullptr;
}

SNDELEMENT* SNDOPENAL::AddFile(const char* name, bool stream) {
  if (!name || stream) {
    return nullptr;  // streamed files are not played by this back end yet
  }
  const std::string path = RESOURCEFOLDERS::Instance()->GetFolder("sounds") + name;
  if (SNDOPENALELEMENT* found = FindElement(name)) {
    return found;
  }
  SNDFACTORY* factory = QUORL::FACTORY::Instance()->GetSoundFactory();
  SNDFILE* file = factory ? factory->CreateSoundFile() : nullptr;
  if (!file) {
    return nullptr;
  }
  // Decoding takes long: it runs outside the lock so the main thread can
  // play meanwhile.
  if (!file->Open(path, name, false)) {
    QUORL::DEBUG::Print(4, "SNDOPENAL::AddFile", "Couldn't load %s", path.c_str());
    delete file;
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(elementLock);
  // Another thread may have loaded the same name while this one decoded:
  // keep the first element, so every caller shares one.
  if (SNDOPENALELEMENT* found = FindElement(name)) {
    delete file;
    return found;
  }
  auto* element = new SNDOPENALELEMENT();
  element->SetFile(file);
  element->SetDuration(file->GetDuration());
  if (file->GetChannels() == 0) {
    QUORL::DEBUG::PrintW(4, "SNDOPENAL::AddFile", u" SNDOPENAL::AddFile: Exception using 0 channels to set samples");
  } else {
    element->SetSamples(file->GetTotalSamples() / file->GetChannels());
  }
  elements.push_back(element);
  return element;
}

SNDELEMENT* SNDOPENAL::GetFile(const char* name, bool stream) {
  if (!name || stream) {
    return nullptr;
  }
  return FindElement(name);
}

bool SNDOPENAL::RemoveFile(SNDELEMENT* element) {
  StopElement(element);
  removalQueue.Add(element);
  return true;
}

// ---- playing -------------------------------------------------------------------------

SNDINSTANCE* SNDOPENAL::PlaySound(SNDELEMENT* element) {
  if (!element || element->IsStream()) {
    return nullptr;
  }
  auto* staticElement = static_cast<SNDOPENALELEMENT*>(element);
  for (uint32_t i = 0; i < static_cast<uint32_t>(sourceCount) && i < sources.GetSize(); ++i) {
    SNDOPENALSOURCE* source = sources.Get(i);
    if (!source->IsStopped() || source->GetElement()) {
      continue;
    }
    staticElement->AttachSource(source);
    source->SetElement(element);
    source->SetVolume(element->GetVolume());
    staticElement->PlayOnSource();
    source->SetLooping(element->GetLoop());
    source->SetPitch(element->GetPitch());
    source->SetInstance(nullptr);
    SNDINSTANCE* instance = SNDINSTANCE::Create(owner, source, element);
    source->SetInstance(instance);
    return instance;
  }
  const std::string name = element->GetName();
  if (!name.empty()) {
    QUORL::DEBUG::Print(4, "SNDOPENAL::PlaySound", "No available Source : %s", name.c_str());
  }
  return nullptr;
}

void SNDOPENAL::StopElement(SNDELEMENT* element) {
  if (!element || element->IsStream()) {
    return;
  }
  if (SNDOPENALSOURCE* source = static_cast<SNDOPENALELEMENT*>(element)->FindSource()) {
    source->Stop();
    source->SetInstance(nullptr);
  }
}

SNDINSTANCE* SNDOPENAL::PauseElement(SNDELEMENT* element) {
  if (!element || element->IsStream()) {
    return nullptr;
  }
  SNDOPENALSOURCE* source = static_cast<SNDOPENALELEMENT*>(element)->FindSource();
  if (!source || !source->IsPlaying()) {
    return nullptr;
  }
  source->Pause();
  return source->GetInstance();
}

void SNDOPENAL::Update() {
  for (int i = sourceCount - 1; i >= 0; --i) {
    SNDOPENALSOURCE* source = sources.Get(static_cast<uint32_t>(i));
    SNDELEMENT* element = source->GetElement();
    // IsPlaying first: it is what marks the instance of an ended sound.
    if (source->IsPlaying() || !element) {
      continue;
    }
    source->SetLooping(false);
    source->SetPitch(1.0f);
    // This source, not the element's latest one: an element may play on
    // several sources at once.
    static_cast<SNDOPENALELEMENT*>(element)->RemoveSource(source);
    source->SetInstance(nullptr);
    source->SetElement(nullptr);
    source->Stop();
  }
  for (uint32_t i = 0; i < removalQueue.GetSize(); ++i) {
    SNDELEMENT* element = removalQueue.Get(i);
    if (!element || element->IsStream()) {
      continue;
    }
    // Dropped from the list only: groups and listeners may still hold it.
    const std::string fileName = static_cast<SNDOPENALELEMENT*>(element)->GetFileName();
    std::lock_guard<std::recursive_mutex> lock(elementLock);
    for (auto it = elements.begin(); it != elements.end(); ++it) {
      if ((*it)->GetFileName() == fileName) {
        removed.push_back(*it);
        elements.erase(it);
        break;
      }
    }
  }
  removalQueue.DeleteAll();
}

bool SNDOPENAL::IsAnyPlaying() {
  for (uint32_t i = 0; i < static_cast<uint32_t>(sourceCount); ++i) {
    if (sources.Get(i)->IsPlaying()) {
      return true;
    }
  }
  return false;
}

void SNDOPENAL::StopAll() {
  for (uint32_t i = 0; i < static_cast<uint32_t>(sourceCount); ++i) {
    sources.Get(i)->Stop();
  }
}

void SNDOPENAL::SetMasterVolume(float volume) {
  for (uint32_t i = 0; i < static_cast<uint32_t>(sourceCount); ++i) {
    alSourcef(sources.Get(i)->GetName(), AL_GAIN, volume);
  }
  masterGain = volume;
}
