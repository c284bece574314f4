// What a sound back end plays with: a source is one playback voice of the
// back end's fixed pool, an element one loaded sound as callers see it (name,
// decoded file, volume, pitch, loop), and an instance the handle of one
// playing sound. A stream element is fed decoded chunks instead of holding a
// whole sound, and a stream instance is the handle that feeds it. The bases
// do nothing; the OpenAL forms are in SNDOPENAL.h.
//
// Ownership: elements belong to the back end, an instance to the source that
// plays it (a source given a new instance deletes the old one).
#pragma once

#include <atomic>
#include <string>

class SNDFACTORY;
class SNDFILE;
class SNDSOURCE;
class SNDELEMENT;

class SNDINSTANCE {
 public:
  SNDINSTANCE(SNDFACTORY* factory, SNDSOURCE* source, SNDELEMENT* element);
  SNDINSTANCE(const SNDINSTANCE&) = delete;
  SNDINSTANCE& operator=(const SNDINSTANCE&) = delete;
  virtual ~SNDINSTANCE();

  static SNDINSTANCE* Create(SNDFACTORY* factory, SNDSOURCE* source, SNDELEMENT* element);
  static void Delete(SNDINSTANCE* instance);  // null is ignored
  static int GetLiveCount() { return liveCount.load(); }

  bool IsActive() const { return active; }
  bool IsPlaying() const { return playing; }
  bool IsOwned() const { return owned; }
  void SetActive(bool value) { active = value; }
  void SetPlaying(bool value) { playing = value; }
  void SetOwned(bool value) { owned = value; }
  SNDFACTORY* GetFactory() const { return factory; }
  SNDSOURCE* GetSource() const { return source; }
  SNDELEMENT* GetElement() const { return element; }

  // Each acts only while the instance is active; Pause and Play look at the
  // source's own state, so a paused sound resumes and a playing one pauses.
  bool Stop();
  bool Pause();
  bool Play();
  float GetVolume();
  float GetPitch();
  void SetVolume(float volume);
  void SetPitch(float pitch);

 private:
  static std::atomic<int> liveCount;
  std::atomic<bool> active{true};  // a stream's is written by the update thread
  bool playing = false;
  bool owned = true;
  SNDFACTORY* factory;
  SNDSOURCE* source;
  SNDELEMENT* element;
};

class SNDSOURCE {
 public:
  SNDSOURCE();
  SNDSOURCE(const SNDSOURCE&) = delete;
  SNDSOURCE& operator=(const SNDSOURCE&) = delete;
  virtual ~SNDSOURCE();  // the instance is not deleted here: the back end does

  virtual void Stop() {}
  virtual void Pause() {}
  virtual void Play() {}
  virtual void SetLooping(bool) {}
  virtual bool IsPlaying() { return false; }
  virtual bool IsStopped() { return false; }
  virtual bool IsPaused() { return false; }
  virtual void SetVolume(float) {}
  virtual float GetVolume() { return 0.0f; }
  virtual void SetPitch(float) {}
  virtual float GetPitch() { return 0.0f; }
  virtual void SetElement(SNDELEMENT* value) { element = value; }
  virtual SNDELEMENT* GetElement() { return element; }
  virtual void SetSecondOffset(float) {}
  virtual void SetSampleOffset(int) {}

  // Deletes the previous instance, then keeps this one (null allowed).
  void SetInstance(SNDINSTANCE* value);
  SNDINSTANCE* GetInstance() const { return instance; }
  bool IsInstanceActive() const;
  static int GetLiveCount() { return liveCount.load(); }

 protected:
  SNDELEMENT* element = nullptr;    // not owned
  SNDINSTANCE* instance = nullptr;  // owned

 private:
  static std::atomic<int> liveCount;
};

class SNDELEMENT {
 public:
  SNDELEMENT() = default;
  SNDELEMENT(const SNDELEMENT&) = delete;
  SNDELEMENT& operator=(const SNDELEMENT&) = delete;
  virtual ~SNDELEMENT();  // deletes the sound file

  virtual std::string GetName() { return name; }
  virtual void SetName(const char* value) { name = value ? value : ""; }
  virtual void SetLoop(bool value) { loop = value; }
  virtual bool GetLoop() { return loop; }
  virtual void SetVolume(float value) { volume = value; }
  virtual float GetVolume() { return volume; }
  virtual void SetPitch(float value) { pitch = value; }
  virtual float GetPitch() { return pitch; }
  virtual void SetDuration(float value) { duration = value; }
  virtual float GetDuration() { return duration; }
  virtual void SetSamples(int value) { samples = value; }
  virtual int GetSamples() { return samples; }
  virtual bool IsStream() { return stream; }
  virtual void SetFile(SNDFILE* value) { file = value; }
  virtual SNDFILE* GetFile() { return file; }

 protected:
  std::string name;
  SNDFILE* file = nullptr;  // owned
  bool loop = false;
  float volume = 1.0f;
  float pitch = 1.0f;
  float duration = 0.0f;
  int samples = 0;  // sample frames per channel
  bool stream = false;
};

// A sound fed in chunks of 16-bit PCM. Channels and rate are ints: a rate
// above 65,535 Hz (96 kHz) must reach the buffers whole.
class SNDSTREAMELEMENT : public SNDELEMENT {
 public:
  SNDSTREAMELEMENT() { stream = true; }

  virtual void Start() {}
  // size in bytes; the data is copied.
  virtual void PushChunk(int size, const void* data) = 0;

  int GetChannels() const { return channels; }
  int GetRate() const { return rate; }
  // For a stream made without a file (CreateStream), whose chunks come from
  // elsewhere.
  void SetChannels(int value) { channels = value; }
  void SetRate(int value) { rate = value; }

 protected:
  int channels = 0;
  int rate = 0;
};

// The handle of a playing stream; Update feeds it one decoded packet.
class SNDSTREAMINSTANCE : public SNDINSTANCE {
 public:
  SNDSTREAMINSTANCE(SNDFACTORY* factory, SNDSOURCE* source, SNDELEMENT* element);

  // One step of feeding: reads and pushes one packet of the element's file;
  // once two seconds are queued the stream starts. The instance turns
  // inactive when the file has ended and the source has played it out.
  void Update();
  float GetQueuedTime() const { return queuedTime; }
  bool IsStarted() const { return started; }

 private:
  void PushPacket();

  float queuedTime = 0.0f;
  bool started = false;
};
