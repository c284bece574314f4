// The horizontal predictor on samples wider than a byte: files written by
// libtiff with Predictor 2 in both byte orders, each compared sample for
// sample with libtiff's own reading of them; and the depths libtiff does not
// difference, which are refused.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "TiffWriter.h"
#include "tiff_decode.h"

using namespace tifffixture;

namespace {

struct LAYOUT {
  const char* name;
  uint16_t bits;
  uint16_t samples;  // per pixel
  uint16_t photometric;
  uint16_t sampleFormat;
  uint16_t compression;
  uint16_t planar;
};

constexpr uint32_t kWidth = 29;
constexpr uint32_t kHeight = 5;

// Random samples (wide swings, so that a sum taken on the wrong bytes or in
// the wrong order shows); floats between 0 and 512, the range the engine
// maps onto bytes by default.
Bytes Samples(const LAYOUT& layout, uint32_t seed) {
  std::mt19937 random(seed);
  const size_t count = size_t(kWidth) * kHeight * layout.samples;
  Bytes bytes(count * layout.bits / 8);
  for (size_t i = 0; i < count; ++i) {
    if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP) {
      const float value = float(random() % 51200) / 100.0f;
      std::memcpy(&bytes[i * 4], &value, 4);
    } else {
      for (size_t b = 0; b < layout.bits / 8u; ++b) bytes[i * layout.bits / 8 + b] = uint8_t(random());
    }
  }
  return bytes;
}

// Writes the samples (in the processor's order) through libtiff with the
// predictor, in the byte order asked for; the file's bytes.
Bytes WriteWithLibtiff(const LAYOUT& layout, bool bigEndian, const Bytes& samples, const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.planar);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
  TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
  if (layout.samples == 2) {
    const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  const size_t sampleBytes = layout.bits / 8u;
  bool written = true;
  if (layout.planar == PLANARCONFIG_SEPARATE) {
    Bytes row(kWidth * sampleBytes);
    for (uint16_t plane = 0; plane < layout.samples; ++plane)
      for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x)
          std::memcpy(&row[x * sampleBytes], &samples[((y * kWidth + x) * layout.samples + plane) * sampleBytes],
                      sampleBytes);
        written = written && TIFFWriteScanline(tif, row.data(), y, plane) == 1;
      }
  } else {
    const size_t rowBytes = size_t(kWidth) * layout.samples * sampleBytes;
    for (uint32_t y = 0; y < kHeight; ++y) {
      Bytes row(samples.begin() + long(y * rowBytes), samples.begin() + long((y + 1) * rowBytes));
      written = written && TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
  }
  TIFFClose(tif);
  if (!written) return {};
  FILE* file = std::fopen(path.c_str(), "rb");
  Bytes bytes;
  for (int c; file && (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
  if (file) std::fclose(file);
  return bytes;
}

// libtiff's own reading of the file: the samples in the processor's order,
// chunky.
Bytes ReadWithLibtiff(const LAYOUT& layout, const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return {};
  const size_t sampleBytes = layout.bits / 8u;
  Bytes samples(size_t(kWidth) * kHeight * layout.samples * sampleBytes);
  Bytes row(size_t(TIFFScanlineSize(tif)));
  for (uint16_t plane = 0; plane < (layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1); ++plane)
    for (uint32_t y = 0; y < kHeight; ++y) {
      if (TIFFReadScanline(tif, row.data(), y, plane) != 1) {
        TIFFClose(tif);
        return {};
      }
      if (layout.planar != PLANARCONFIG_SEPARATE) {
        std::memcpy(&samples[y * row.size()], row.data(), row.size());
        continue;
      }
      for (uint32_t x = 0; x < kWidth; ++x)
        std::memcpy(&samples[((y * kWidth + x) * layout.samples + plane) * sampleBytes], &row[x * sampleBytes],
                    sampleBytes);
    }
  TIFFClose(tif);
  return samples;
}

// The byte the engine gives for a sample: its most significant byte, or a
// float mapped from 0..512 onto 0..255.
uint8_t EngineByte(const LAYOUT& layout, const uint8_t* sample) {
  if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP) {
    float value;
    std::memcpy(&value, sample, 4);
    return uint8_t(std::min(255.0, std::max(0.0, double(value) * 255.0 / 512.0)));
  }
  return sample[layout.bits / 8 - 1];
}

TEST(TiffPredictor, SamplesAsLibtiffReadsThemInBothByteOrders) {
  const LAYOUT layouts[] = {
      {"8-bit RGB", 8, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, COMPRESSION_LZW, PLANARCONFIG_CONTIG},
      {"16-bit RGB", 16, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, COMPRESSION_LZW, PLANARCONFIG_CONTIG},
      {"16-bit RGB, Deflate", 16, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, COMPRESSION_ADOBE_DEFLATE,
       PLANARCONFIG_CONTIG},
      {"16-bit grey", 16, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, COMPRESSION_LZW, PLANARCONFIG_CONTIG},
      {"16-bit grey and alpha", 16, 2, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, COMPRESSION_LZW, PLANARCONFIG_CONTIG},
      {"16-bit planar RGB", 16, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, COMPRESSION_LZW, PLANARCONFIG_SEPARATE},
      {"32-bit float grey", 32, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_IEEEFP, COMPRESSION_LZW, PLANARCONFIG_CONTIG},
  };
  const std::string folder = MakeTempFolder("tiffpredictor");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/picture.tif";
  uint32_t seed = 1;
  for (const LAYOUT& layout : layouts) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(layout.name) + (bigEndian ? ", big-endian" : ", little-endian"));
      const Bytes samples = Samples(layout, seed++);
      const Bytes file = WriteWithLibtiff(layout, bigEndian, samples, path);
      ASSERT_FALSE(file.empty());
      ASSERT_EQ(file[0], bigEndian ? 'M' : 'I');
      const Bytes read = ReadWithLibtiff(layout, path);
      ASSERT_EQ(read, samples) << "libtiff reads back what it wrote";

      const Decoded decoded = Decode(file);
      ASSERT_TRUE(decoded.ok);
      const int channels = TiffFormatBytes(decoded.format);
      const size_t sampleBytes = layout.bits / 8u;
      size_t differences = 0;
      for (size_t p = 0; p < size_t(kWidth) * kHeight; ++p)
        for (size_t s = 0; s < layout.samples; ++s) {
          // Grey goes to byte 0 and its alpha to byte 1; RGB to bytes 0 to 2.
          const uint8_t expected = EngineByte(layout, &read[(p * layout.samples + s) * sampleBytes]);
          differences += decoded.pixels[p * size_t(channels) + s] != expected;
        }
      EXPECT_EQ(differences, 0u);
    }
  }
  unlink(path.c_str());
  rmdir(folder.c_str());
}

// libtiff differences samples of 8, 16, 32 and 64 bits only; the engine
// refuses the others, as it does samples of several widths under one
// predictor, rather than sum what libtiff would not.
TEST(TiffPredictor, OtherDepthsAreRefused) {
  struct CASE {
    const char* name;
    std::vector<uint32_t> bits;
    uint32_t photometric;
    Bytes strip;
  };
  const CASE cases[] = {
      {"4-bit grey", {4}, 1, {0x12, 0x34}},
      {"1-bit bilevel", {1}, 0, {0xA5}},
      {"12-bit grey", {12}, 1, {0x12, 0x34, 0x56}},
      {"24-bit grey", {24}, 1, {1, 2, 3, 4, 5, 6}},
      {"RGB of 8 and 16 bits", {8, 16, 8}, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    TiffWriter writer;
    const Bytes file = writer.Picture(2, 1, c.bits, c.photometric).Short(317, {2}).Strips({c.strip}).Build();
    EXPECT_FALSE(Decode(file).ok);
    // Without the predictor the same file is read.
    TiffWriter plain;
    EXPECT_TRUE(Decode(plain.Picture(2, 1, c.bits, c.photometric).Strips({c.strip}).Build()).ok);
  }
}

}  // namespace
