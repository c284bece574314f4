/*
 * Wraps OpenAL names: a buffer takes 16-bit PCM, and a source plays either one whole buffer or a
 * queue of them. The playing flag is a cached answer that IsPlaying corrects from the OpenAL
 * state; PlayBuffer and Start ask it first, so a sound under way is not restarted. Gain is stored
 * already multiplied by the owner's master volume.
 */
#include <algorithm>

#include "MEDIAFILE.h"
#include "SNDOPENAL.h"

void SNDOPENALBUFFER::Generate() { alGenBuffers(1, &name); }

void SNDOPENALBUFFER::Delete() {
  if (name != 0) {
    alDeleteBuffers(1, &name);
    name = 0;
  }
}

void SNDOPENALBUFFER::SetData(int channels, const void* data, int size, int rate) {
  const ALenum format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  alBufferData(name, format, data, size, rate);
}

SNDOPENALSOURCE::SNDOPENALSOURCE(SNDOPENAL* owner) : owner(owner) {
  // Clears an error left by some earlier call, so the check below judges alGenSources alone. valid
  // is set only at the end, which keeps the destructor from deleting a name that was never made.
  alGetError();
  alGenSources(1, &name);
  if (alGetError() != AL_NO_ERROR) {
    name = 0;
    return;
  }
  alSourcef(name, AL_PITCH, 1.0f);
  alSourcef(name, AL_GAIN, 1.0f);
  alSource3f(name, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSource3f(name, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  alSourcei(name, AL_LOOPING, AL_FALSE);
  valid = true;
}

SNDOPENALSOURCE::~SNDOPENALSOURCE() {
  if (valid) {
    alDeleteSources(1, &name);
  }
}

ALint SNDOPENALSOURCE::State() {
  ALint state = AL_INITIAL;
  alGetSourcei(name, AL_SOURCE_STATE, &state);
  return state;
}

void SNDOPENALSOURCE::Stop() {
  alSourceStop(name);
  playing = false;
}

void SNDOPENALSOURCE::Pause() {
  alSourcePause(name);
  // A paused source still counts as playing, as it does in IsPlaying, so PlayBuffer and Start
  // leave it alone; Play resumes it.
  playing = true;
}

void SNDOPENALSOURCE::Play() { alSourcePlay(name); }

void SNDOPENALSOURCE::SetLooping(bool looping) { alSourcei(name, AL_LOOPING, looping ? AL_TRUE : AL_FALSE); }

bool SNDOPENALSOURCE::IsPlaying() {
  if (!playing) {
    return false;
  }
  const ALint state = State();
  playing = state == AL_PLAYING || state == AL_PAUSED;
  // The flag was set but OpenAL reports neither playing nor paused: the sound ran out, and the
  // instance is told once, since the next call returns at the top.
  if (!playing && instance) {
    instance->SetActive(false);
    instance->SetPlaying(false);
  }
  return playing;
}

bool SNDOPENALSOURCE::IsStopped() {
  const ALint state = State();
  return state == AL_STOPPED || state == AL_INITIAL;
}

bool SNDOPENALSOURCE::IsPaused() { return State() == AL_PAUSED; }

void SNDOPENALSOURCE::SetVolume(float volume) { alSourcef(name, AL_GAIN, owner->GetMasterVolume() * volume); }

float SNDOPENALSOURCE::GetVolume() {
  const float master = owner->GetMasterVolume();
  if (master == 0.0f) {
    return 0.0f;
  }
  ALfloat gain = 0.0f;
  alGetSourcef(name, AL_GAIN, &gain);
  // Undoes SetVolume: master 0.5 and volume 0.8 store a gain of 0.4, and 0.4 / 0.5 gives 0.8 back.
  return gain / master;
}

void SNDOPENALSOURCE::SetPitch(float pitch) { alSourcef(name, AL_PITCH, pitch); }

float SNDOPENALSOURCE::GetPitch() {
  ALfloat pitch = 0.0f;
  alGetSourcef(name, AL_PITCH, &pitch);
  return pitch;
}

void SNDOPENALSOURCE::SetSecondOffset(float seconds) {
  if (element && element->GetDuration() >= seconds) {
    alSourcef(name, AL_SEC_OFFSET, seconds);
  }
}

void SNDOPENALSOURCE::SetSampleOffset(int sample) {
  if (!element) {
    return;
  }
  alSourcei(name, AL_SAMPLE_OFFSET, std::min(sample, element->GetSamples()));
}

void SNDOPENALSOURCE::PlayBuffer(SNDOPENALBUFFER* buffer) {
  if (IsPlaying()) {
    return;
  }
  // OpenAL refuses a new AL_BUFFER on a playing or paused source, so the check has to come first.
  alSourcei(name, AL_BUFFER, static_cast<ALint>(buffer->GetName()));
  alSourcePlay(name);
  playing = true;
}

void SNDOPENALSOURCE::Start() {
  if (IsPlaying()) {
    return;
  }
  alSourcePlay(name);
  playing = true;
}

void SNDOPENALSOURCE::QueueBuffer(SNDOPENALBUFFER* buffer) {
  if (!buffer) {
    return;
  }
  const ALuint bufferName = buffer->GetName();
  alSourceQueueBuffers(name, 1, &bufferName);
}

void SNDOPENALSOURCE::UnqueueBuffer(SNDOPENALBUFFER*) {
  alSourceStop(name);
  // A stopped source has processed its whole queue, so the oldest buffer
  // comes off; OpenAL writes back which one that was.
  ALuint unqueued = 0;
  alSourceUnqueueBuffers(name, 1, &unqueued);
}

int SNDOPENALSOURCE::GetBuffersQueued() {
  ALint count = 0;
  alGetSourcei(name, AL_BUFFERS_QUEUED, &count);
  return count;
}

int SNDOPENALSOURCE::GetBuffersProcessed() {
  ALint count = 0;
  alGetSourcei(name, AL_BUFFERS_PROCESSED, &count);
  return count;
}

void SNDOPENALSOURCE::SetStreaming(bool value) {
  // OpenAL queues nothing on a source that still holds a whole sound.
  if (value && !streaming) {
    alSourcei(name, AL_BUFFER, 0);
  }
  streaming = value;
}
