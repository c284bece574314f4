// Runs a TIFF through both front ends of the engine's decoder: LoadTiffFile
// over an in-memory stream and QUORL::IMAGETIF::LoadFromMemory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "IMAGE.h"
#include "TIFF.h"
#include "TiffWriter.h"

namespace tifffixture {

struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
  int format = 0;    // the file front end's format code
  int channels = 0;  // the memory front end's
  Bytes pixels;
};

inline Decoded ThroughFile(const Bytes& file) {
  Decoded out;
  FILE* stream = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
  if (!stream) return out;
  uint8_t* pixels = LoadTiffFile(stream, out.width, out.height, out.format);
  std::fclose(stream);
  if (!pixels) return out;
  out.ok = true;
  out.pixels.assign(pixels, pixels + size_t(out.width) * size_t(out.height) * size_t(TiffFormatBytes(out.format)));
  std::free(pixels);
  return out;
}

inline Decoded ThroughMemory(const Bytes& file) {
  Decoded out;
  QUORL::IMAGETIF image;
  out.ok = image.LoadFromMemory(file.data(), int32_t(file.size()));
  if (!out.ok) return out;
  out.width = image.GetWidth();
  out.height = image.GetHeight();
  out.channels = image.GetChannels();
  const uint8_t* frame = image.GetFrame(0);
  out.pixels.assign(frame, frame + size_t(out.width) * size_t(out.height) * size_t(out.channels));
  return out;
}

// Both front ends, which must agree; the file front end's result.
inline Decoded Decode(const Bytes& file) {
  Decoded viaFile = ThroughFile(file);
  const Decoded viaMemory = ThroughMemory(file);
  EXPECT_EQ(viaFile.ok, viaMemory.ok);
  if (viaFile.ok && viaMemory.ok) {
    EXPECT_EQ(viaFile.width, viaMemory.width);
    EXPECT_EQ(viaFile.height, viaMemory.height);
    EXPECT_EQ(TiffFormatBytes(viaFile.format), viaMemory.channels);
    EXPECT_EQ(viaFile.pixels, viaMemory.pixels);
  }
  return viaFile;
}

}  // namespace tifffixture
