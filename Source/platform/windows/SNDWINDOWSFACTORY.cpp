#include "platform/windows/SNDWINDOWSFACTORY.h"

#include <new>

#include "MEDIAFILE.h"
#include "SNDRESAMPLER.h"

SNDRESAMPLER* SNDWINDOWSFACTORY::CreateResampler() { return new (std::nothrow) SNDWINDOWSRESAMPLER; }

SNDFILE* SNDWINDOWSFACTORY::CreateSoundFile() { return new (std::nothrow) SNDFILEFFMPEG; }

void SNDWINDOWSFACTORY::DeleteObject(SNDFILE* file) { delete file; }

void SNDWINDOWSFACTORY::DeleteObject(SNDRESAMPLER* resampler) { delete resampler; }
