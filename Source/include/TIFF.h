// The engine's TIFF decoder: the first image of a TIFF file, 8 bits per
// channel, from strips or tiles, chunky or planar, any compression of
// TIFFCODECS.h and INFLATE.h.
//
//   TiffEntry               one directory entry as read
//   TiffDirectory           the tags the decoder uses, with their defaults
//   TIFFFORMAT              the layouts of a decoded picture
//   LoadTiffFile            the file front end (a FILE stream)
//   LoadTiffFileConverted   the file front end with alpha folded in
//
// QUORL::IMAGETIF (IMAGE.h) is the memory front end. Both check every count,
// offset and byte count of the file against its size before reading or
// allocating; nothing is read outside the data, and the picture with the
// piece being decompressed stays within TIFF_MAX_BUFFER_BYTES, the limit of
// every picture (PICTURELIMIT.h). A failure is a null or false result; a
// picture refused for its size, the load's budget (LOADBUDGET.h) or a stop
// request (STOPREQUEST.h) is logged, damage is not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image/PICTURELIMIT.h"

// Entry types the decoder understands; any other type is flagged.
enum TIFFTYPE : uint16_t {
  TIFF_TYPE_BYTE = 1,
  TIFF_TYPE_ASCII = 2,
  TIFF_TYPE_SHORT = 3,
  TIFF_TYPE_LONG = 4,
  TIFF_TYPE_RATIONAL = 5,
};

// Output formats: the layout of each pixel of a decoded picture.
enum TIFFFORMAT : int {
  TIFF_FORMAT_NONE = 0,
  TIFF_FORMAT_RGBA = 1,        // R, G, B, A
  TIFF_FORMAT_CMYK = 2,        // cyan, magenta, yellow, black
  TIFF_FORMAT_CMYKA = 3,       // cyan, magenta, yellow, black, A
  TIFF_FORMAT_GREY_ALPHA = 4,  // grey, A
  TIFF_FORMAT_RGB = 5,         // R, G, B (LoadTiffFileConverted only)
  TIFF_FORMAT_GREY = 6,        // grey (LoadTiffFileConverted only)
};

// Bytes per pixel of a format code; 0 for an unknown code.
int TiffFormatBytes(int format);

// The most the decoder holds at once: the picture and the piece being
// decompressed together, or a table. The limit of every picture.
inline constexpr uint64_t TIFF_MAX_BUFFER_BYTES = QUORL::PICTURE_MAX_DECODED_BYTES;

struct TiffEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  // The value when count is 1 (a RATIONAL as numerator / denominator).
  double value = 0;
  // An ASCII entry's characters up to and including the first zero.
  std::string text;
  // The values when count is above 1: integers for BYTE, SHORT and LONG,
  // quotients for RATIONAL (0 where the denominator is 0).
  std::vector<uint32_t> integers;
  std::vector<double> rationals;
  // -1 when the type cannot be decoded: the entry is skipped.
  int32_t error = 0;

  // Value n: -1 when n is not below the count, for a flagged entry and for
  // ASCII; the scalar when the count is 1; else element n.
  double GetValue(uint32_t n) const;
};

// The state of the image being decoded. Numbers are 64-bit so that no
// value the file can hold overflows them.
struct TiffDirectory {
  int64_t width = -1;
  int64_t height = -1;
  int64_t bitsPerSample[16] = {};
  int64_t compression = 1;
  int64_t photometric = -1;
  int64_t fillOrder = 1;
  std::vector<uint32_t> stripOffsets;
  int64_t samplesPerPixel = 0;
  int64_t rowsPerStrip = 0;
  std::vector<uint32_t> stripByteCounts;
  // R, G, B bytes per entry (each 16-bit value / 256).
  std::vector<uint8_t> palette;
  int64_t paletteEntries = 0;
  int64_t planarConfiguration = 1;
  int64_t predictor = 1;
  double lumaRed = 0.299;
  double lumaGreen = 0.587;
  double lumaBlue = 0.114;
  int64_t subsamplingHorizontal = 2;
  int64_t subsamplingVertical = 2;
  int64_t positioning = 1;
  uint32_t t4Options = 0;
  int64_t tileWidth = 0;
  int64_t tileLength = 0;
  std::vector<uint32_t> tileOffsets;
  std::vector<uint32_t> tileByteCounts;
  int64_t extraSamples = 0;
  int64_t sampleFormat[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::vector<uint32_t> maxSampleValues;
  std::vector<uint32_t> minSampleValues;
  int byteOrder = -1;  // 1 big-endian, 2 little-endian

  bool UsesTiles() const { return tileWidth != 0 || tileLength != 0; }
};

// Decodes the TIFF held in an open stream (offsets from its start). On
// success: a malloc'd buffer of width x height pixels, rows top-down, and the
// format (1 to 4); the caller frees the buffer and closes the file. On
// failure: null and format 0; width and height are set only once the
// directory passed the layout check.
uint8_t* LoadTiffFile(FILE* file, int& width, int& height, int& format);

// LoadTiffFile, then RGBA becomes RGB and grey+alpha grey (each colour byte
// (value + 255 - alpha) mod 256), CMYK+alpha becomes CMYK; CMYK stays. On
// failure null, format 0, width and height -1.
uint8_t* LoadTiffFileConverted(FILE* file, int& width, int& height, int& format);
