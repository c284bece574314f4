#include "SNDELEMENT.h"

#include "MEDIAFILE.h"

std::atomic<int> SNDINSTANCE::liveCount{0};
std::atomic<int> SNDSOURCE::liveCount{0};

SNDINSTANCE::SNDINSTANCE(SNDFACTORY* factory, SNDSOURCE* source, SNDELEMENT* element)
    : factory(factory), source(source), element(element) {
  ++liveCount;
}

SNDINSTANCE::~SNDINSTANCE() {
  active = false;
  playing = false;
  owned = false;
  element = nullptr;
  --liveCount;
}

SNDINSTANCE* SNDINSTANCE::Create(SNDFACTORY* factory, SNDSOURCE* source, SNDELEMENT* element) {
  return new SNDINSTANCE(factory, source, element);
}

void SNDINSTANCE::Delete(SNDINSTANCE* instance) { delete instance; }

bool SNDINSTANCE::Stop() {
  if (active && source) {
    source->Stop();
  }
  return true;
}

bool SNDINSTANCE::Pause() {
  if (active && source && !source->IsPaused()) {
    source->Pause();
  }
  return true;
}

bool SNDINSTANCE::Play() {
  if (active && source && source->IsPaused()) {
    source->Play();
  }
  return true;
}

float SNDINSTANCE::GetVolume() { return active && source ? source->GetVolume() : 0.0f; }

float SNDINSTANCE::GetPitch() { return active && source ? source->GetPitch() : 0.0f; }

void SNDINSTANCE::SetVolume(float volume) {
  if (active && source) {
    source->SetVolume(volume);
  }
}

void SNDINSTANCE::SetPitch(float pitch) {
  if (active && source) {
    source->SetPitch(pitch);
  }
}

SNDSOURCE::SNDSOURCE() { ++liveCount; }

SNDSOURCE::~SNDSOURCE() { --liveCount; }

void SNDSOURCE::SetInstance(SNDINSTANCE* value) {
  if (instance != value) {
    SNDINSTANCE::Delete(instance);
  }
  instance = value;
}

bool SNDSOURCE::IsInstanceActive() const { return instance && instance->IsActive(); }

SNDELEMENT::~SNDELEMENT() { delete file; }
