// GRPIMAGETIF: the retained layer's TIFF loader over the file front end.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "GRPIMAGE.h"
#include "FILELIMITS.h"
#include "TIFF.h"
#include "UTF8.h"

bool GRPIMAGETIF::LoadTIF(const GRPSTRING& path) {
  const std::string utf8 = UTF16ToUTF8(path.Get(), size_t(path.GetSize()));
  // Measured before a byte is read, as every picture is.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(utf8, error);
  if (error || !QUORL::SizeWithinLimit(utf8, uint64_t(size), QUORL::FILE_PICTURE, "GRPIMAGETIF::LoadTIF"))
    return false;
  FILE* file = std::fopen(utf8.c_str(), "rb");
  if (!file) return false;
  int w = 0;
  int h = 0;
  int format = TIFF_FORMAT_NONE;
  uint8_t* decoded = LoadTiffFile(file, w, h, format);
  std::fclose(file);
  if (!decoded) return false;

  const size_t pixels = size_t(w) * size_t(h);
  int newChannels = 0;
  switch (format) {
    case TIFF_FORMAT_RGBA: newChannels = 4; break;
    case TIFF_FORMAT_GREY_ALPHA: {
      uint8_t* expanded = static_cast<uint8_t*>(std::malloc(pixels * 4));
      if (!expanded) break;
      for (size_t i = 0; i < pixels; ++i) {
        const uint8_t grey = decoded[2 * i];
        expanded[4 * i] = expanded[4 * i + 1] = expanded[4 * i + 2] = grey;
        expanded[4 * i + 3] = decoded[2 * i + 1];
      }
      std::free(decoded);
      decoded = expanded;
      newChannels = 4;
      break;
    }
    case TIFF_FORMAT_RGB: newChannels = 3; break;
    case TIFF_FORMAT_GREY: newChannels = 1; break;
    default: break;  // CMYK has no texture layout
  }
  if (newChannels == 0 || !AllocateFrames(1)) {
    std::free(decoded);
    return false;
  }
  width = w;
  height = h;
  channels = newChannels;
  bitsPerPixel = 8 * newChannels;
  frames[0] = decoded;
  frameCount = 1;
  byteSize = ByteSizeOf(w, h, newChannels);
  FlipVertical();
  return true;
}
