// The OpenAL sound back end: it opens the default device, keeps the sources
// the device grants as a fixed pool, holds each loaded sound whole in one
// OpenAL buffer, plays a sound on the lowest free source and frees sources
// whose sound has ended in its per-frame Update.
//
// Threads: the load thread and the main thread may add files at once; the
// element list is guarded by a re-entrant lock and decoding happens outside
// it. Playing, stopping and the update run on the main thread.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>
#include <string>
#include <vector>

#include "SNDELEMENT.h"
#include "ZVECTOR.h"

class SNDFACTORY;
class SNDOPENAL;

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

  void PlayBuffer(SNDOPENALBUFFER* buffer);  // only while not playing
  bool IsValid() const { return valid; }
  ALuint GetName() const { return name; }

 private:
  ALint State();

  ALuint name = 0;
  SNDOPENAL* owner;
  bool playing = false;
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
  // element. Static elements only.
  virtual SNDELEMENT* AddFile(const char* name, bool stream);
  virtual SNDELEMENT* AddFile(const std::string& name, bool stream) { return AddFile(name.c_str(), stream); }
  virtual SNDELEMENT* GetFile(const char* name, bool stream);
  virtual SNDELEMENT* GetFile(const std::string& name, bool stream) { return GetFile(name.c_str(), stream); }
  // Stops the element; the next Update drops it from the list (it is not
  // deleted before the back end: other holders may keep it).
  virtual bool RemoveFile(SNDELEMENT* element);
  // The lowest free source plays it; null when none is free.
  virtual SNDINSTANCE* PlaySound(SNDELEMENT* element);
  virtual void StopElement(SNDELEMENT* element);
  virtual SNDINSTANCE* PauseElement(SNDELEMENT* element);

  // Frees the sources whose sound ended or was stopped, then handles the
  // removal queue.
  void Update();
  bool IsAnyPlaying();
  void StopAll();
  // Sets every source's gain to the volume itself (playing sounds lose
  // their own volume until played again) and keeps it as master gain.
  void SetMasterVolume(float volume);
  float GetMasterVolume() const { return masterGain; }
  int GetSourceCount() const { return sourceCount; }
  int GetErrorNumber() const { return errorNumber; }
  SNDFACTORY* GetOwner() const { return owner; }

  // More sources than this are never asked for, whatever the device grants.
  static constexpr int MaxSources = 1024;

 private:
  SNDOPENALELEMENT* FindElement(const char* name);

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  float masterGain = 0.0f;
  SNDFACTORY* owner;
  ZVECTOR<SNDOPENALSOURCE*> sources;        // owned
  std::vector<SNDOPENALELEMENT*> elements;  // owned, in load order
  // Elements dropped from the list by Update: their holders may still play
  // them, so they live until the back end goes.
  std::vector<SNDOPENALELEMENT*> removed;
  ZVECTOR<SNDELEMENT*> removalQueue;
  int sourceCount = 0;
  std::recursive_mutex elementLock;
  int errorNumber = 0;
};
