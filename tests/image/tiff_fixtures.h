// Strips for the TIFF decompressor tests, compressed by libtiff: a picture
// is written to a temporary TIFF file and its strips are read back as stored.
#pragma once

#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDirectory.h"

struct TiffPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t samples = 1;        // per pixel
  uint16_t bitsPerSample = 8;  // 1 for bilevel pictures (1 = black, rows padded)
  std::vector<uint8_t> pixels;

  size_t RowBytes() const { return (static_cast<size_t>(width) * samples * bitsPerSample + 7) / 8; }
};

struct TiffStrips {
  uint32_t rowsPerStrip = 0;
  std::vector<std::vector<uint8_t>> strips;  // as stored in the file
};

// Writes the picture with the compression and fill order and returns its
// strips. Group 3 options are passed through for bilevel pictures.
inline TiffStrips CompressWithLibtiff(const TiffPicture& picture, uint16_t compression, uint32_t rowsPerStrip,
                                      uint16_t fillOrder = FILLORDER_MSB2LSB, uint32_t group3Options = 0) {
  std::string path = TempDirectory() + "/quorl-tiff-XXXXXX";
  const int fd = mkstemp(path.data());
  close(fd);
  TiffStrips result;
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, picture.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, picture.height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, picture.samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, picture.bitsPerSample);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               picture.bitsPerSample == 1 ? PHOTOMETRIC_MINISWHITE
                                          : (picture.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_FILLORDER, fillOrder);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, group3Options);
  const size_t rowBytes = picture.RowBytes();
  for (uint32_t row = 0; row < picture.height; row++) {
    TIFFWriteScanline(tif, const_cast<uint8_t*>(picture.pixels.data() + row * rowBytes), row, 0);
  }
  TIFFClose(tif);

  // The strips are read from the file's bytes, as the engine's decoder reads them.
  tif = TIFFOpen(path.c_str(), "r");
  uint64_t* offsets = nullptr;
  uint64_t* counts = nullptr;
  TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets);
  TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
  TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &result.rowsPerStrip);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); s++) {
    result.strips.emplace_back(file.begin() + offsets[s], file.begin() + offsets[s] + counts[s]);
  }
  TIFFClose(tif);
  std::remove(path.c_str());
  return result;
}

// Writes codes or single bits into bytes, in either bit order.
class TestBitWriter {
 public:
  explicit TestBitWriter(bool lsbFirst = false) : lsbFirst(lsbFirst) {}

  void Bit(int bit) {
    if (used == 0) bytes.push_back(0);
    if (bit) bytes.back() |= lsbFirst ? uint8_t(1u << used) : uint8_t(0x80u >> used);
    used = (used + 1) % 8;
  }
  // A code given as its text of '0' and '1'.
  void Code(const char* bits) {
    for (; *bits; bits++) Bit(*bits == '1');
  }
  // An n-bit number, most significant bit first, or least first when the
  // writer packs least-significant-bit first (as older LZW data did).
  void Number(uint32_t value, int count) {
    for (int i = 0; i < count; i++) Bit(lsbFirst ? (value >> i) & 1 : (value >> (count - 1 - i)) & 1);
  }

  std::vector<uint8_t> bytes;

 private:
  bool lsbFirst;
  int used = 0;
};
