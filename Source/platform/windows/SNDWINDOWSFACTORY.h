// The sound factory the platform makes while sound is on: it owns the OpenAL
// back end, hands it every loading and playing operation, and makes the
// FFmpeg sound files and their libswresample resamplers. It counts as
// initialised only when the back end's device opened; otherwise it still
// forwards (files still decode, plays find no source) but its per-frame
// update does nothing.
#pragma once

#include "SNDFACTORY.h"

class SNDOPENAL;

class SNDWINDOWSFACTORY : public SNDFACTORY {
 public:
  // With sound on (SoundEnabled), makes and initialises the back end.
  SNDWINDOWSFACTORY();
  ~SNDWINDOWSFACTORY() override;  // deletes the back end

  SNDELEMENT* AddFile(const char* name, bool stream) override;
  SNDELEMENT* AddFile(const std::string& name, bool stream) override;
  SNDELEMENT* GetFile(const char* name, bool stream) override;
  SNDELEMENT* GetFile(const std::string& name, bool stream) override;
  bool RemoveFile(SNDELEMENT* element) override;
  SNDELEMENT* CreateStream() override;
  SNDINSTANCE* PlaySound(SNDELEMENT* element) override;
  void StopSound(SNDELEMENT* element) override;
  SNDINSTANCE* PauseSound(SNDELEMENT* element) override;
  bool IsAnyPlaying() override;
  void StopAll() override;
  void SetMasterVolume(float volume) override;
  float GetMasterVolume() override;
  SNDRESAMPLER* CreateResampler() override;  // a new SNDWINDOWSRESAMPLER
  SNDFILE* CreateSoundFile() override;       // a new SNDFILEFFMPEG
  void UpdateBackend() override;

  // Deletes what the factory made; null is ignored.
  void DeleteObject(SNDFILE* file);
  void DeleteObject(SNDRESAMPLER* resampler);
  void DeleteObject(SNDINSTANCE* instance);

  // Null with sound off.
  SNDOPENAL* GetBackend() const { return backend; }

 private:
  SNDOPENAL* backend = nullptr;  // owned
};
