// GRPTEXTUREEXT: a retained-layer texture whose pixels the caller streams in
// (the video planes): it keeps no CPU frames, and every Upload replaces the
// whole image of its GL texture with width x height 8-bit single-channel
// bytes. Main thread only; without a GL context no name is made and nothing
// is uploaded.
#pragma once

#include <cstdint>

#include "GRPTEXTURE.h"

class GRPTEXTUREEXT : public GRPTEXTURE {
 public:
  // Filter mode that turns linear sampling off at the next upload.
  static constexpr int FILTER_NEAREST = 2;

  // Counted as uploaded from the start: it has no CPU frames for the base's
  // lazy upload to send, so that upload must never be tried.
  GRPTEXTUREEXT() { SetUploaded(true); }

  // Binds the current GL name as a 2-D texture on the unit; true.
  bool Bind(int32_t unit) override;

  // GenerateName (false ends it), size, format, filter mode, then Upload of
  // the data (null: the image's storage without content).
  virtual bool Create(const void* data, int width, int height, int format, int filterMode);
  // A new GL texture name appended to the frame list; false without a GL
  // context or when GL gives none.
  virtual bool GenerateName();
  virtual void SetSize(int width, int height);
  // Stored; the upload always sends one 8-bit channel.
  virtual void SetFormat(int value) { format = value; }
  virtual bool Upload(const void* data);
  virtual void ReservedHook12(void*) {}
  virtual void SetFilterMode(int value) { filterMode = value; }
  virtual int32_t GetGLName() { return GRPTEXTURE::GetGLName(); }

  int GetFormat() const { return format; }
  int GetFilterMode() const { return filterMode; }
  int GetPixelWidth() const { return pixelWidth; }
  int GetPixelHeight() const { return pixelHeight; }

 private:
  int format = 0;
  int filterMode = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
};
