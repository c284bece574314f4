// The OpenAL sound back end: it opens the default device, keeps the sources
// the device grants as a fixed pool, holds each loaded sound whole in one
// OpenAL buffer, plays a sound on the lowest free source and frees sources
// whose sound has ended in its per-frame Update.
//
// Stream elements are fed in chunks, one OpenAL buffer queued per chunk; the
// back end's update thread (started by the first stream played) reads and
// decodes their files.
//
// Threads: the load thread and the main thread may add files at once; the
// element list is guarded by a re-entrant lock and decoding happens outside
// it. The stream list, and every stream's source and instance, are guarded
// by the stream lock, which the update thread holds while it feeds; the two
// locks are never held together. Playing, stopping and the update run on the
// main thread.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "SNDELEMENT.h"
#include "ZLIST.h"
#include "ZVECTOR.h"

class SNDFACTORY;
class SNDOPENAL;
class ZMUTEX;
class ZSYSTEM;
class ZTHREAD;

class SNDOPENALBUFFER {
 public:
  void Generate();
  void Delete();
  ALuint GetName() const { return name; }
  // STEREO16 for two channels, MONO16 for any other count.
  void SetData(int channels, const void* data, int size, int rate);

 private:
  ALuint name = 0;
};

class SNDOPENALSOURCE : public SNDSOURCE {
 public:
  explicit SNDOPENALSOURCE(SNDOPENAL* owner);
  ~SNDOPENALSOURCE() override;

  void Stop() override;
  void Pause() override;
  void Play() override;
  void SetLooping(bool looping) override;
  // Also what notices the end of a sound: a source found no longer playing
  // turns its instance inactive. A paused source counts as playing.
  bool IsPlaying() override;
  bool IsStopped() override;  // stopped or never started
  bool IsPaused() override;
  void SetVolume(float volume) override;  // the OpenAL gain is volume x master
  float GetVolume() override;
  void SetPitch(float pitch) override;
  float GetPitch() override;
  // Beyond the element's duration, or without an element: ignored.
  void SetSecondOffset(float seconds) override;
  // Lowered to the element's sample count; ignored without an element.
  void SetSampleOffset(int sample) override;

  void PlayBuffer(SNDOPENALBUFFER* buffer);   // only while not playing
  void Start();                               // plays what is queued, unless playing
  void QueueBuffer(SNDOPENALBUFFER* buffer);  // null is ignored
  // Stops the source and takes its oldest processed buffer off the queue.
  void UnqueueBuffer(SNDOPENALBUFFER* buffer);
  int GetBuffersQueued();
  int GetBuffersProcessed();
  // A source turning to a stream lets go of the whole sound it held, so
  // that buffers can be queued on it.
  void SetStreaming(bool value);
  bool IsStreaming() const { return streaming; }
  bool IsValid() const { return valid; }
  ALuint GetName() const { return name; }

 private:
  ALint State();

  ALuint name = 0;
  SNDOPENAL* owner;
  // Read by the main thread and by the update thread feeding streams.
  std::atomic<bool> playing{false};
  bool streaming = false;
  bool valid = false;
};

class SNDOPENALELEMENT : public SNDELEMENT {
 public:
  SNDOPENALELEMENT();
  ~SNDOPENALELEMENT() override;  // deletes the buffer

  void SetLoop(bool value) override;
  void SetVolume(float value) override;
  void SetPitch(float value) override;
  // Uploads the file's whole PCM and takes its name.
  void SetFile(SNDFILE* value) override;

  // A source is appended and becomes the current one; null drops the
  // current source from the list.
  void AttachSource(SNDOPENALSOURCE* source);
  void RemoveSource(SNDOPENALSOURCE* source);
  // The first source of the list still playing this element, or null.
  SNDOPENALSOURCE* FindSource();
  void PlayOnSource();
  SNDOPENALBUFFER* GetBuffer() { return &buffer; }
  const std::string& GetFileName() const { return fileName; }

 private:
  SNDOPENALBUFFER buffer;
  ZVECTOR<SNDOPENALSOURCE*> sources;
  SNDOPENALSOURCE* current = nullptr;
  std::string fileName;
};

class SNDOPENALSTREAMELEMENT : public SNDSTREAMELEMENT {
 public:
  // Releases the queued buffers; the base deletes the file.
  ~SNDOPENALSTREAMELEMENT() override;

  // Takes the file's name, channels and rate; nothing is decoded.
  void SetFile(SNDFILE* value) override;
  void Start() override;
  // Uploads the chunk into a new buffer, adds its length to the duration
  // and queues it on the current source (kept unqueued without one).
  void PushChunk(int size, const void* data) override;

  void SetSource(SNDOPENALSOURCE* source) { current = source; }
  SNDOPENALSOURCE* GetSource() const { return current; }
  // Unqueues and deletes every buffer queued on the current source.
  void ReleaseQueuedBuffers();
  const ZLIST<SNDOPENALBUFFER*>& GetQueued() const { return queued; }

 private:
  SNDOPENALSOURCE* current = nullptr;
  ZLIST<SNDOPENALBUFFER*> queued;  // owned, in queue order
};

class SNDOPENAL {
 public:
  // owner: the platform's sound factory; instances are made for it.
  explicit SNDOPENAL(SNDFACTORY* owner);
  SNDOPENAL(const SNDOPENAL&) = delete;
  SNDOPENAL& operator=(const SNDOPENAL&) = delete;
  // Stops everything, deletes sources, instances and elements, then closes
  // the context and the device.
  virtual ~SNDOPENAL();

  virtual bool Init();
  // Loads "sounds" folder + name once; the same name again gives the same
  // element. A static sound is decoded whole; a stream only opened, to be
  // decoded while it plays.
  virtual SNDELEMENT* AddFile(const char* name, bool stream);
  virtual SNDELEMENT* AddFile(const std::string& name, bool stream) { return AddFile(name.c_str(), stream); }
  virtual SNDELEMENT* GetFile(const char* name, bool stream);
  virtual SNDELEMENT* GetFile(const std::string& name, bool stream) { return GetFile(name.c_str(), stream); }
  // Stops the element; the next Update drops it from the list (it is not
  // deleted before the back end: other holders may keep it).
  virtual bool RemoveFile(SNDELEMENT* element);
  // An empty stream, fed by its user with PushChunk (give it channels and
  // rate first).
  virtual SNDELEMENT* CreateStream();
  // The lowest free source plays it; null when none is free. A stream gets
  // its source and a stream instance; it starts once enough is queued.
  virtual SNDINSTANCE* PlaySound(SNDELEMENT* element);
  // For a stream: its current source.
  virtual void StopElement(SNDELEMENT* element);
  virtual SNDINSTANCE* PauseElement(SNDELEMENT* element);

  // Frees the sources whose sound ended or was stopped (a stream's source
  // once its instance is inactive), then handles the removal queue.
  void Update();
  bool IsAnyPlaying();
  void StopAll();
  // Sets every source's gain to the volume itself (playing sounds lose
  // their own volume until played again) and keeps it as master gain.
  void SetMasterVolume(float volume);
  float GetMasterVolume() const { return masterGain; }
  int GetSourceCount() const { return sourceCount; }
  // Whole sounds loaded and still listed.
  size_t GetElementCount() {
    std::lock_guard<std::recursive_mutex> lock(elementLock);
    return elements.size();
  }
  int GetErrorNumber() const { return errorNumber; }
  SNDFACTORY* GetOwner() const { return owner; }

  // Starts the thread that feeds playing streams, once; false when it
  // cannot be made. The destructor stops it by flag and waits for it.
  bool StartUpdateThread();
  bool HasUpdateThread() const { return updateThread != nullptr; }
  // The thread's body: until stopped, one feeding step for every stream
  // whose source holds an active instance, then a millisecond's sleep.
  static uint32_t UpdateThread(void* argument);

  // More sources than this are never asked for, whatever the device grants.
  static constexpr int MaxSources = 1024;

 private:
  SNDOPENALELEMENT* FindElement(const char* name);
  SNDOPENALSTREAMELEMENT* FindStream(const char* name);
  SNDOPENALSOURCE* FreeSource();
  SNDINSTANCE* PlayStream(SNDOPENALSTREAMELEMENT* element);
  void FreeStreamSource(SNDOPENALSOURCE* source);
  void FeedStreams();

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  float masterGain = 0.0f;
  SNDFACTORY* owner;
  ZVECTOR<SNDOPENALSOURCE*> sources;        // owned
  std::vector<SNDOPENALELEMENT*> elements;  // owned, in load order
  // Elements dropped from the list by Update: their holders may still play
  // them, so they live until the back end goes.
  std::vector<SNDOPENALELEMENT*> removed;
  ZVECTOR<SNDOPENALSTREAMELEMENT*> streams;  // owned
  ZVECTOR<SNDELEMENT*> removalQueue;
  int sourceCount = 0;
  ZTHREAD* updateThread = nullptr;  // owned
  ZSYSTEM* system = nullptr;        // the platform's, for the thread's sleep
  ZMUTEX* streamLock = nullptr;     // owned; guards the stream list
  std::recursive_mutex elementLock;
  std::atomic<bool> stopThread{false};
  int errorNumber = 0;
};
