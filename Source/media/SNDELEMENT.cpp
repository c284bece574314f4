/*
 * Carries one play of a sound: an instance passes stop, pause, volume and pitch on to its source,
 * but only while it is active. The source owns its instance and deletes it when SetInstance
 * replaces it. For streams, Update runs once per round of the OpenAL back end's feeding thread,
 * under the stream lock: it queues one decoded packet and starts the element once enough lies
 * ahead.
 */
#include "SNDELEMENT.h"

#include "MEDIACODEC.h"
#include "MEDIAFILE.h"
#include "MEDIAFRAMEREADER.h"
#include "ZBUFFER.h"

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
  // Resumes a paused source only; a stopped one is left alone, and true comes back either way.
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
  // Setting the same pointer again must not delete it. Any other value, null included, ends the
  // old instance, so pointers to it are dead afterwards.
  if (instance != value) {
    SNDINSTANCE::Delete(instance);
  }
  instance = value;
}

bool SNDSOURCE::IsInstanceActive() const { return instance && instance->IsActive(); }

SNDELEMENT::~SNDELEMENT() { delete file; }

SNDSTREAMINSTANCE::SNDSTREAMINSTANCE(SNDFACTORY* factory, SNDSOURCE* source, SNDELEMENT* element)
    : SNDINSTANCE(factory, source, element) {}

void SNDSTREAMINSTANCE::Update() {
  auto* element = static_cast<SNDSTREAMELEMENT*>(GetElement());
  SNDSOURCE* source = GetSource();
  if (!element || !source) {
    return;
  }
  SNDFILE* file = element->GetFile();
  MEDIACODEC* codec = file ? file->GetCodec() : nullptr;
  MEDIAFRAMEREADER* reader = codec ? codec->GetFrameReader() : nullptr;
  if (!reader) {
    // Fed by hand: it lasts while the source plays what was pushed.
    if (element->GetDuration() > 0.0f) {
      SetActive(source->IsPlaying());
    }
    return;
  }
  const bool ended = reader->IsEndOfStream();
  if (ended) {
    SetActive(source->IsPlaying());
  }
  // A stream shorter than the two seconds queued ahead starts at its end,
  // or it would never be heard.
  if (!started && (queuedTime >= 2.0f || ended)) {
    element->Start();
    // Must come after the end check above, which may just have cleared the flag because a short
    // stream's source was not playing yet.
    SetActive(true);
    started = true;
  }
  PushPacket();
}

// Relies on Update having found the file, codec and reader; none is checked again here.
void SNDSTREAMINSTANCE::PushPacket() {
  auto* element = static_cast<SNDSTREAMELEMENT*>(GetElement());
  MEDIACODEC* codec = element->GetFile()->GetCodec();
  MEDIAPACKET packet{};
  codec->GetFrameReader()->ReadPacket(&packet);
  ZBUFFER decoded;
  codec->DecodePacketInto(&decoded, &packet);
  delete[] packet.data;  // a codec that left it
  // Counts all time queued, not what remains unplayed. With 0.5 s packets, four calls reach 2.0
  // and the fifth Update starts playback.
  queuedTime += static_cast<float>(packet.duration);
  if (decoded.GetSize() > 0) {
    element->PushChunk(static_cast<int>(decoded.GetSize()), decoded.Get());
  }
}
