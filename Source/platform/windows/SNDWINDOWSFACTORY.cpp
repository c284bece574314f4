/*
 * Passes the loading and playing calls on to one OpenAL back end, made in the constructor and
 * deleted in the destructor. With sound off, or when the back end could not be allocated, its
 * pointer stays null and the forwarded calls answer null, false or zero, or do nothing. Sound
 * files and resamplers are made and deleted without looking at that pointer.
 */
#include "platform/windows/SNDWINDOWSFACTORY.h"

#include <new>

#include "GRPCONFIG.h"
#include "MEDIAFILE.h"
#include "SNDELEMENT.h"
#include "SNDOPENAL.h"
#include "SNDRESAMPLER.h"

SNDWINDOWSFACTORY::SNDWINDOWSFACTORY() {
  if (!SoundEnabled) {
    return;
  }
  backend = new (std::nothrow) SNDOPENAL(this);
  // A back end whose Init fails is kept, so the pointer alone does not say that sound works; the
  // methods below test the pointer and still forward to it.
  initialised = backend && backend->Init();
}

SNDWINDOWSFACTORY::~SNDWINDOWSFACTORY() {
  delete backend;
  backend = nullptr;
}

SNDELEMENT* SNDWINDOWSFACTORY::AddFile(const char* name, bool stream) {
  return backend ? backend->AddFile(name, stream) : nullptr;
}

SNDELEMENT* SNDWINDOWSFACTORY::AddFile(const std::string& name, bool stream) {
  return backend ? backend->AddFile(name, stream) : nullptr;
}

SNDELEMENT* SNDWINDOWSFACTORY::GetFile(const char* name, bool stream) {
  return backend ? backend->GetFile(name, stream) : nullptr;
}

SNDELEMENT* SNDWINDOWSFACTORY::GetFile(const std::string& name, bool stream) {
  return backend ? backend->GetFile(name, stream) : nullptr;
}

bool SNDWINDOWSFACTORY::RemoveFile(SNDELEMENT* element) { return backend && backend->RemoveFile(element); }

SNDELEMENT* SNDWINDOWSFACTORY::CreateStream() { return backend ? backend->CreateStream() : nullptr; }

SNDINSTANCE* SNDWINDOWSFACTORY::PlaySound(SNDELEMENT* element) {
  return backend ? backend->PlaySound(element) : nullptr;
}

void SNDWINDOWSFACTORY::StopSound(SNDELEMENT* element) {
  if (backend) {
    backend->StopElement(element);
  }
}

SNDINSTANCE* SNDWINDOWSFACTORY::PauseSound(SNDELEMENT* element) {
  return backend ? backend->PauseElement(element) : nullptr;
}

bool SNDWINDOWSFACTORY::IsAnyPlaying() { return backend && backend->IsAnyPlaying(); }

void SNDWINDOWSFACTORY::StopAll() {
  if (backend) {
    backend->StopAll();
  }
}

void SNDWINDOWSFACTORY::SetMasterVolume(float volume) {
  if (backend) {
    backend->SetMasterVolume(volume);
  }
}

// Zero also stands for a missing back end, so it cannot be told from a volume set to zero.
float SNDWINDOWSFACTORY::GetMasterVolume() { return backend ? backend->GetMasterVolume() : 0.0f; }

SNDRESAMPLER* SNDWINDOWSFACTORY::CreateResampler() { return new (std::nothrow) SNDWINDOWSRESAMPLER; }

SNDFILE* SNDWINDOWSFACTORY::CreateSoundFile() { return new (std::nothrow) SNDFILEFFMPEG; }

void SNDWINDOWSFACTORY::UpdateBackend() {
  if (backend) {
    backend->Update();
  }
}

void SNDWINDOWSFACTORY::DeleteObject(SNDFILE* file) { delete file; }

void SNDWINDOWSFACTORY::DeleteObject(SNDRESAMPLER* resampler) { delete resampler; }

// An instance goes through its class's own Delete, where files and resamplers take a plain delete.
void SNDWINDOWSFACTORY::DeleteObject(SNDINSTANCE* instance) { SNDINSTANCE::Delete(instance); }
