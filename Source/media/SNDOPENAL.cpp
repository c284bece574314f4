// The OpenAL back end. Sections: device and pool (constructor, destructor,
// Init); loading (AddFile, GetFile, RemoveFile, CreateStream); playing
// (PlaySound, StopElement, PauseElement, Update and the pool-wide calls);
// the update thread.
#include "SNDOPENAL.h"

#include <new>

#include "FACTORY.h"
#include "LOG.h"
#include "MEDIAFILE.h"
#include "RESOURCEFOLDERS.h"
#include "SNDFACTORY.h"
#include "ZMUTEX.h"
#include "ZSYSTEM.h"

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

SNDOPENAL::SNDOPENAL(SNDFACTORY* owner) : owner(owner) {
  if (QUORL::FACTORY* platform = QUORL::FACTORY::Instance()) {
    streamLock = platform->CreateMutex();
  }
}

SNDOPENAL::~SNDOPENAL() {
  StopAll();
  stopThread = true;
  if (updateThread) {
    updateThread->Wait();
    delete updateThread;
    updateThread = nullptr;
  }
  StopAll();
  // The streams' buffers come off their sources while those still exist.
  for (uint32_t i = 0; i < streams.GetSize(); ++i) {
    streams.Get(i)->ReleaseQueuedBuffers();
    streams.Get(i)->SetSource(nullptr);
  }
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
  for (uint32_t i = 0; i < streams.GetSize(); ++i) {
    delete streams.Get(i);
  }
  streams.DeleteAll();
  if (device) {
    alcMakeContextCurrent(nullptr);
    if (context) {
      alcDestroyContext(context);
    }
    alcCloseDevice(device);
  }
  delete streamLock;
}

bool SNDOPENAL::Init() {
  device = alcOpenDevice(nullptr);
  if (!device) {
    // No context exists yet, so only alcGetError knows why.
    const char* name = AlcErrorName(alcGetError(nullptr), errorNumber);
    QUORL::LOG::GetInstance()->Print("SNDOPENAL::Init", 4, "%d Unable to Initialize sound : %s", errorNumber, name);
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "SNDOPENAL::Init", "%s",
                        "No sound device: the program runs silent");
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

SNDOPENALSTREAMELEMENT* SNDOPENAL::FindStream(const char* name) {
  ZMUTEXLOCK lock(streamLock);
  for (uint32_t i = 0; i < streams.GetSize(); ++i) {
    if (streams.Get(i)->GetName() == name) {
      return streams.Get(i);
    }
  }
  return nullptr;
}

SNDELEMENT* SNDOPENAL::AddFile(const char* name, bool stream) {
  if (!name) {
    return nullptr;
  }
  const std::string path = RESOURCEFOLDERS::Instance()->GetFolder("sounds") + name;
  if (stream) {
    if (SNDOPENALSTREAMELEMENT* found = FindStream(name)) {
      return found;
    }
    SNDFILE* file = owner ? owner->CreateSoundFile() : nullptr;
    if (!file) {
      return nullptr;
    }
    if (!file->Open(path, name, true)) {
      QUORL::DEBUG::Print(4, "SNDOPENAL::AddFile", "Couldn't load %s", name);
      delete file;
      return nullptr;
    }
    auto* element = new (std::nothrow) SNDOPENALSTREAMELEMENT;
    if (!element) {
      delete file;
      return nullptr;
    }
    element->SetFile(file);
    ZMUTEXLOCK lock(streamLock);
    // As for whole sounds: a name opened twice at once keeps the first.
    if (SNDOPENALSTREAMELEMENT* found = FindStream(name)) {
      delete element;
      return found;
    }
    streams.Add(element);
    return element;
  }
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
  if (!name) {
    return nullptr;
  }
  if (stream) {
    return FindStream(name);
  }
  return FindElement(name);
}

bool SNDOPENAL::RemoveFile(SNDELEMENT* element) {
  StopElement(element);
  removalQueue.Add(element);
  return true;
}

SNDELEMENT* SNDOPENAL::CreateStream() {
  auto* element = new (std::nothrow) SNDOPENALSTREAMELEMENT;
  if (!element) {
    return nullptr;
  }
  ZMUTEXLOCK lock(streamLock);
  streams.Add(element);
  return element;
}

// ---- playing -------------------------------------------------------------------------

SNDOPENALSOURCE* SNDOPENAL::FreeSource() {
  for (uint32_t i = 0; i < static_cast<uint32_t>(sourceCount) && i < sources.GetSize(); ++i) {
    SNDOPENALSOURCE* source = sources.Get(i);
    if (source->IsStopped() && !source->GetElement()) {
      return source;
    }
  }
  return nullptr;
}

SNDINSTANCE* SNDOPENAL::PlaySound(SNDELEMENT* element) {
  // Without a device there is no pool: sound is off, which Init has said
  // once, so every play is dropped without a line of its own.
  if (!element || sources.GetSize() == 0) {
    return nullptr;
  }
  if (element->IsStream()) {
    return PlayStream(static_cast<SNDOPENALSTREAMELEMENT*>(element));
  }
  auto* staticElement = static_cast<SNDOPENALELEMENT*>(element);
  if (SNDOPENALSOURCE* source = FreeSource()) {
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

SNDINSTANCE* SNDOPENAL::PlayStream(SNDOPENALSTREAMELEMENT* element) {
  // Streams play only while something feeds them.
  if (element->GetFile()) {
    StartUpdateThread();
  }
  ZMUTEXLOCK lock(streamLock);
  SNDOPENALSOURCE* source = FreeSource();
  if (!source) {
    const std::string name = element->GetName();
    if (!name.empty()) {
      QUORL::DEBUG::Print(4, "SNDOPENAL::PlaySound", "No available Source : %s", name.c_str());
    }
    return nullptr;
  }
  element->SetSource(source);
  source->SetElement(element);
  source->SetVolume(element->GetVolume());
  source->SetStreaming(true);
  source->SetLooping(element->GetLoop());
  source->SetPitch(element->GetPitch());
  auto* instance = new SNDSTREAMINSTANCE(owner, source, element);
  source->SetInstance(instance);
  instance->SetOwned(false);
  return instance;
}

void SNDOPENAL::StopElement(SNDELEMENT* element) {
  if (!element) {
    return;
  }
  if (element->IsStream()) {
    // A stream plays on its current source; the next update frees it.
    ZMUTEXLOCK lock(streamLock);
    if (SNDOPENALSOURCE* source = static_cast<SNDOPENALSTREAMELEMENT*>(element)->GetSource()) {
      source->Stop();
      source->SetInstance(nullptr);
    }
    return;
  }
  if (SNDOPENALSOURCE* source = static_cast<SNDOPENALELEMENT*>(element)->FindSource()) {
    source->Stop();
    source->SetInstance(nullptr);
  }
}

SNDINSTANCE* SNDOPENAL::PauseElement(SNDELEMENT* element) {
  if (!element) {
    return nullptr;
  }
  if (element->IsStream()) {
    ZMUTEXLOCK lock(streamLock);
    SNDOPENALSOURCE* source = static_cast<SNDOPENALSTREAMELEMENT*>(element)->GetSource();
    if (!source || !source->IsPlaying()) {
      return nullptr;
    }
    source->Pause();
    return source->GetInstance();
  }
  SNDOPENALSOURCE* source = static_cast<SNDOPENALELEMENT*>(element)->FindSource();
  if (!source || !source->IsPlaying()) {
    return nullptr;
  }
  source->Pause();
  return source->GetInstance();
}

void SNDOPENAL::FreeStreamSource(SNDOPENALSOURCE* source) {
  auto* element = static_cast<SNDOPENALSTREAMELEMENT*>(source->GetElement());
  element->ReleaseQueuedBuffers();
  element->SetSource(nullptr);
  source->SetLooping(false);
  source->SetPitch(1.0f);
  source->SetStreaming(false);
  source->SetInstance(nullptr);
  source->SetElement(nullptr);
  source->Stop();
  // From the beginning, should it be played again.
  if (SNDFILE* file = element->GetFile()) {
    file->Reopen();
  }
}

void SNDOPENAL::Update() {
  for (int i = sourceCount - 1; i >= 0; --i) {
    SNDOPENALSOURCE* source = sources.Get(static_cast<uint32_t>(i));
    if (source->IsStreaming()) {
      // Checked under the lock: the feeding thread may be starting it.
      ZMUTEXLOCK lock(streamLock);
      if (source->GetElement() && !source->IsInstanceActive()) {
        FreeStreamSource(source);
      }
      continue;
    }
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
    if (!element) {
      continue;
    }
    if (element->IsStream()) {
      auto* stream = static_cast<SNDOPENALSTREAMELEMENT*>(element);
      ZMUTEXLOCK lock(streamLock);
      if (streams.Delete(stream)) {
        // Still on a source (stopped, not yet freed): the source lets go first.
        if (SNDOPENALSOURCE* source = stream->GetSource()) {
          FreeStreamSource(source);
        }
        delete stream;
      }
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

// ---- the update thread ---------------------------------------------------------------

bool SNDOPENAL::StartUpdateThread() {
  if (updateThread) {
    return true;
  }
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  ZTHREAD* thread = platform ? platform->CreateThread("sound", UpdateThread, this) : nullptr;
  if (!thread) {
    return false;
  }
  // Asked here: the thread must never be the one to make the platform's
  // objects, which may be going away while it runs.
  system = platform->GetSystem();
  stopThread = false;
  if (!thread->Start()) {
    delete thread;
    return false;
  }
  updateThread = thread;
  return true;
}

void SNDOPENAL::FeedStreams() {
  ZMUTEXLOCK lock(streamLock);
  for (uint32_t i = 0; i < streams.GetSize(); ++i) {
    SNDOPENALSOURCE* source = streams.Get(i)->GetSource();
    if (source && source->IsInstanceActive()) {
      static_cast<SNDSTREAMINSTANCE*>(source->GetInstance())->Update();
    }
  }
}

uint32_t SNDOPENAL::UpdateThread(void* argument) {
  auto* backend = static_cast<SNDOPENAL*>(argument);
  while (!backend->stopThread) {
    backend->FeedStreams();
    if (backend->system) {
      backend->system->Sleep(1);
    }
  }
  return 0;
}
