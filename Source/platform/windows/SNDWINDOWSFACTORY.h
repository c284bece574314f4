// The sound factory the platform makes while sound is on: it makes the
// FFmpeg sound files and their libswresample resamplers. Playing operations
// are still the silent factory's.
#pragma once

#include "SNDFACTORY.h"

class SNDWINDOWSFACTORY : public SNDFACTORY {
 public:
  SNDRESAMPLER* CreateResampler() override;  // a new SNDWINDOWSRESAMPLER
  SNDFILE* CreateSoundFile() override;       // a new SNDFILEFFMPEG
  // Deletes what the factory made; null is ignored.
  void DeleteObject(SNDFILE* file);
  void DeleteObject(SNDRESAMPLER* resampler);
};
