// The engine's one sound service, obtained from the platform factory
// (QUORL::FACTORY::GetSoundFactory). This base class is both the interface
// and the silent back end: every operation does nothing, the loading and
// playing ones write a debug line, and every result is empty (null, false or
// 0), so a system with sound switched off plays nothing. Callers accept null
// elements and instances.
#pragma once

#include <string>
#include <vector>

#include "ZVECTOR.h"

class SNDELEMENT;
class SNDINSTANCE;
class SNDRESAMPLER;
class SNDFILE;

class SNDFACTORY {
 public:
  SNDFACTORY();
  SNDFACTORY(const SNDFACTORY&) = delete;
  SNDFACTORY& operator=(const SNDFACTORY&) = delete;
  // Clears the initialised flag; the instances listed are not deleted.
  virtual ~SNDFACTORY();

  virtual SNDELEMENT* AddFile(const char* name, bool stream);
  virtual SNDELEMENT* AddFile(const std::string& name, bool stream);
  virtual SNDELEMENT* GetFile(const char* name, bool stream);
  virtual SNDELEMENT* GetFile(const std::string& name, bool stream);
  virtual bool RemoveFile(SNDELEMENT* element);
  virtual SNDELEMENT* CreateStream();
  // Adds every file of the folder (names without the folder) through the
  // platform's sound factory; false for an empty folder or at the first
  // file that fails (those added before stay loaded).
  virtual bool LoadDirectory(const char* folder);
  virtual SNDINSTANCE* PlaySound(SNDELEMENT* element);
  // GetFile, else AddFile, then PlaySound; null when the sound cannot be had.
  virtual SNDINSTANCE* PlayByName(const char* name);
  virtual void StopSound(SNDELEMENT* element);
  virtual void StopByName(const char* name);
  virtual SNDINSTANCE* PauseSound(SNDELEMENT* element);
  virtual bool IsAnyPlaying();
  virtual void StopAll();
  virtual void ReservedHook();
  virtual void SetMasterVolume(float volume);
  virtual float GetMasterVolume();
  virtual SNDRESAMPLER* CreateResampler();
  virtual SNDFILE* CreateSoundFile();
  virtual void UpdateBackend();

  // Once per frame, when the factory is initialised: runs the back end's
  // update, deletes the queued instances and warns while more than 100
  // instances are registered. Uninitialised, the queue is kept.
  void Update();
  bool IsInitialised() const { return initialised; }
  // The instance is deleted by the next update of an initialised factory.
  void QueueDelete(SNDINSTANCE* instance);

 protected:
  ZVECTOR<SNDINSTANCE*> instances;  // registered by a back end; never owned here
  std::vector<SNDINSTANCE*> deleteQueue;
  bool initialised = false;
};
