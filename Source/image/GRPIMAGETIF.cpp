// GRPIMAGETIF: the retained layer's TIFF loader. The file is read whole
// through the file layer, as every other picture is, and decoded from memory.
#include <cstdio>
#include <cstdlib>

#include "GRPIMAGE.h"
#include "LOADBUDGET.h"
#include "STB.h"
#include "TIFF.h"
#include "image/PICTURELIMIT.h"
#include "image/PICTUREREFUSAL.h"
#include "UTF8.h"
#include "tiff/TIFFDECODER.h"

bool GRPIMAGETIF::LoadTIF(const GRPSTRING& path) {
  const std::string utf8 = UTF16ToUTF8(path.Get(), size_t(path.GetSize()));
  const QUORL::LOADBUDGET::READING reading(utf8);  // a refusal names the file
  const std::vector<uint8_t> bytes = ReadWholeFile(utf8);
  if (bytes.empty()) return false;
  TiffMemorySource source(bytes.data(), bytes.size());
  int w = 0;
  int h = 0;
  int format = TIFF_FORMAT_NONE;
  uint8_t* decoded = DecodeTiffFile(source, w, h, format);
  if (!decoded) return false;

  const size_t pixels = size_t(w) * size_t(h);
  int newChannels = 0;
  switch (format) {
    case TIFF_FORMAT_RGBA: newChannels = 4; break;
    case TIFF_FORMAT_GREY_ALPHA: {
      // Widened in place, back to front, so no second picture is held; the
      // two bytes a pixel gains are charged beside the decode's two.
      QUORL::LOADBUDGET::PENDING wider;
      char what[64];
      std::snprintf(what, sizeof(what), "A %d x %d picture", w, h);
      if (!QUORL::PictureWithinLimit(1, uint64_t(w), uint64_t(h), 4, "GRPIMAGETIF::LoadTIF") ||
          !wider.Charge(uint64_t(pixels) * 2, what, "GRPIMAGETIF::LoadTIF"))
        break;
      auto* expanded = static_cast<uint8_t*>(QUORL::LOADBUDGET::Reallocate(decoded, pixels ? pixels * 4 : 1));
      if (!expanded) break;
      wider.HeldBy(expanded);
      decoded = expanded;
      for (size_t i = pixels; i-- > 0;) {
        const uint8_t grey = decoded[2 * i];
        const uint8_t alpha = decoded[2 * i + 1];
        decoded[4 * i] = decoded[4 * i + 1] = decoded[4 * i + 2] = grey;
        decoded[4 * i + 3] = alpha;
      }
      newChannels = 4;
      break;
    }
    case TIFF_FORMAT_RGB: newChannels = 3; break;
    case TIFF_FORMAT_GREY: newChannels = 1; break;
    default: break;  // CMYK has no texture layout
  }
  if (format == TIFF_FORMAT_CMYK || format == TIFF_FORMAT_CMYKA)
    QUORL::PictureRefused(TIFF_SOURCE, TIFF_PICTURE, "its CMYK pixels have no texture layout");
  if (newChannels == 0 || !AllocateFrames(1)) {
    QUORL::STB::Free(decoded);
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
