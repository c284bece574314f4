// The TIFF decoder on files made by the test writer: every layout of the
// table in both byte orders through both front ends, the files that must
// fail, and the retained layer's loader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "GRPIMAGE.h"
#include "TIFF.h"
#include "TiffWriter.h"
#include "tiff_decode.h"
#include "tiff_fixtures.h"
#include "TempDirectory.h"

using namespace tifffixture;

namespace {

// ---------------------------------------------------------------- pixels

Bytes GreyAlpha(std::initializer_list<int> greys) {
  Bytes out;
  // Grey decodes to two bytes a pixel, the value and then an alpha of 255, so the list {0, 50}
  // becomes 0, 255, 50, 255.
  for (int g : greys) out.insert(out.end(), {uint8_t(g), 255});
  return out;
}

// Takes its first argument by value, so the caller's bytes stay as they were and calls can be
// nested to join several pieces.
Bytes Append(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Turns float samples into strip bytes. The writer of the file under test supplies U32, so that
// the samples go through the same writer as the rest of the file.
Bytes Floats(const TiffWriter& w, std::initializer_list<float> values) {
  Bytes out;
  for (float v : values) {
    uint32_t bits;
    // The bits are copied rather than read through a cast pointer, which C++ aliasing rules
    // forbid.
    std::memcpy(&bits, &v, 4);
    out = Append(out, w.U32(bits));
  }
  return out;
}

// 16 palette entries: red i x 16 + 1, green 255 - i x 16, blue i (as bytes).
TiffWriter& Palette16(TiffWriter& w) {
  // A TIFF palette lists the reds first, then the greens, then the blues, as 16-bit values. The
  // decoder is expected to keep the high byte: for entry 5 the red is 5 x 4096 + 300 = 0x512C,
  // giving 0x51 = 81, and the green is 65535 - 20480 = 0xAFFF, giving 175.
  std::vector<uint32_t> map;
  for (uint32_t i = 0; i < 16; ++i) map.push_back(i * 4096 + 300);
  for (uint32_t i = 0; i < 16; ++i) map.push_back(65535 - i * 4096);
  for (uint32_t i = 0; i < 16; ++i) map.push_back(i * 256);
  return w.Short(320, map);
}

// Has to agree with the high bytes of the Palette16 entries; change the two together.
Bytes PaletteColour(int i) { return {uint8_t(i * 16 + 1), uint8_t(255 - i * 16), uint8_t(i), 255}; }

// A grey picture of value (x + 2y) mod 256.
uint8_t Ramp(int x, int y) { return uint8_t(x + 2 * y); }

// The expected output for a picture filled with Ramp, row by row from the top. The values wrap: at
// x = 2, y = 499 the sum is 1000, stored as 232.
Bytes RampPicture(int width, int height) {
  Bytes out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.insert(out.end(), {Ramp(x, y), 255});
  return out;
}

// ---------------------------------------------------------------- the table

struct Case {
  const char* name;
  // Returns the complete file. The writer is passed in so that one case can be built in either
  // byte order.
  std::function<Bytes(TiffWriter&)> build;
  int format;
  Bytes pixels;
};

// The layouts that must decode, each with its exact output. A case leaves the byte order to the
// writer it is given, so its expected pixels must hold for both orders.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"8-bit grey, black is zero",
                   [](TiffWriter& w) {
                     // Picture takes width, height, the bits of each sample and the photometric
                     // code: here 1 for black is zero, in later cases 0 for white is zero, 2 for
                     // RGB, 3 for palette, 5 for CMYK and 6 for YCbCr.
                     return w.Picture(3, 2, {8}, 1).Strips({{0, 50, 100, 150, 200, 255}}).Build();
                   },
                   TIFF_FORMAT_GREY_ALPHA, GreyAlpha({0, 50, 100, 150, 200, 255})});
  cases.push_back({"8-bit grey, white is zero",
                   [](TiffWriter& w) {
                     // The same strip as above, so each output is 255 minus the stored byte: 50
                     // gives 205.
                     return w.Picture(3, 2, {8}, 0).Strips({{0, 50, 100, 150, 200, 255}}).Build();
                   },
                   TIFF_FORMAT_GREY_ALPHA, GreyAlpha({255, 205, 155, 105, 55, 0})});
  cases.push_back({"1-bit rows start on a fresh byte",
                   [](TiffWriter& w) {
                     // Ten pixels take two bytes a row, and the last six bits are padding. 0xA0
                     // 0xC0 reads 1010000011; the second row must start at 0x5F and reads
                     // 0101111100.
                     return w.Picture(10, 2, {1}, 1).Strips({{0xA0, 0xC0, 0x5F, 0x00}}).Build();
                   },
                   TIFF_FORMAT_GREY_ALPHA,
                   GreyAlpha({255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 0, 255, 0, 255, 255, 255, 255, 255, 0, 0})});
  cases.push_back({"16-bit RGB takes each sample's most significant byte",
                   [](TiffWriter& w) {
                     Bytes strip;
                     // 0x00FF must give 0x00 and 0x7FFF must give 0x7F, which rules out rounding.
                     // Taking the wrong byte would show too: 0x1234 would give 0x34 instead of
                     // 0x12.
                     for (uint32_t v : {0x1234u, 0xABCDu, 0x00FFu, 0xFF00u, 0x8001u, 0x7FFFu})
                       strip = Append(strip, w.U16(v));
                     return w.Picture(2, 1, {16, 16, 16}, 2).Strips({strip}).Build();
                   },
                   TIFF_FORMAT_RGBA, Bytes{0x12, 0xAB, 0x00, 255, 0xFF, 0x80, 0x7F, 255}});
  cases.push_back({"4-bit palette",
                   [](TiffWriter& w) {
                     // The high half of a byte is the left pixel, so the indices are 0, 5, 15 and
                     // 9.
                     return Palette16(w.Picture(4, 1, {4}, 3)).Strips({{0x05, 0xF9}}).Build();
                   },
                   TIFF_FORMAT_RGBA,
                   Append(Append(PaletteColour(0), PaletteColour(5)), Append(PaletteColour(15), PaletteColour(9)))});
  cases.push_back({"palette with predictor 2 is not differenced",
                   [](TiffWriter& w) {
                     // If the indices were summed as differences, 0, 5, 15, 9 would become 0, 5,
                     // 4, 13 in four bits and pick other colours.
                     return Palette16(w.Picture(4, 1, {4}, 3)).Short(317, {2}).Strips({{0x05, 0xF9}}).Build();
                   },
                   TIFF_FORMAT_RGBA,
                   Append(Append(PaletteColour(0), PaletteColour(5)), Append(PaletteColour(15), PaletteColour(9)))});
  cases.push_back({"a palette index outside the palette leaves the pixel 0",
                   [](TiffWriter& w) {
                     // Six values make a palette of two entries. Index 1 has red and green 65535
                     // and blue 0; index 7 has no entry, and its alpha stays 0 as well.
                     return w.Picture(2, 1, {8}, 3).Short(320, {0, 65535, 0, 65535, 0, 0}).Strips({{1, 7}}).Build();
                   },
                   TIFF_FORMAT_RGBA, Bytes{255, 255, 0, 255, 0, 0, 0, 0}});
  cases.push_back({"ExtraSamples 1 gives alpha",
                   [](TiffWriter& w) {
                     return w.Picture(2, 1, {8, 8, 8, 8}, 2).Short(338, {1}).Strips({{1, 2, 3, 4, 5, 6, 7, 8}}).Build();
                   },
                   TIFF_FORMAT_RGBA, Bytes{1, 2, 3, 4, 5, 6, 7, 8}});
  cases.push_back({"ExtraSamples 2 is passed over",
                   [](TiffWriter& w) {
                     // The fourth sample still has to be stepped over: the second pixel starts at
                     // 5, and both alphas become 255 instead of 4 and 8.
                     return w.Picture(2, 1, {8, 8, 8, 8}, 2).Short(338, {2}).Strips({{1, 2, 3, 4, 5, 6, 7, 8}}).Build();
                   },
                   TIFF_FORMAT_RGBA, Bytes{1, 2, 3, 255, 5, 6, 7, 255}});
  cases.push_back({"grey and alpha with a 32-bit packed alpha sample",
                   [](TiffWriter& w) {
                     // A pixel is 4 + 32 = 36 bits, so the second one starts in the middle of the
                     // fifth byte. Its alpha 0x80000000 is scaled to the range 0 to 255, 127.5 cut
                     // to 127; taking the high byte would give 128.
                     return w.Picture(2, 1, {4, 32}, 1)
                         .Short(338, {1})
                         .Strips({{0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x80, 0x00, 0x00, 0x00}})
                         .Build();
                   },
                   TIFF_FORMAT_GREY_ALPHA, Bytes{255, 255, 0, 127}});
  cases.push_back({"8 strips of 64 rows at height 500",
                   [](TiffWriter& w) {
                     std::vector<Bytes> strips(8);
                     for (int y = 0; y < 500; ++y)
                       for (int x = 0; x < 3; ++x) strips[size_t(y / 64)].push_back(Ramp(x, y));
                     // Seven strips hold 448 rows and leave 52 for the last. This checks the
                     // test's own strips, so that a short last strip is really what the decoder
                     // gets.
                     EXPECT_EQ(strips[7].size(), 52u * 3);
                     return w.Picture(3, 500, {8}, 1).Short(278, {64}).Strips(strips).Build();
                   },
                   TIFF_FORMAT_GREY_ALPHA, RampPicture(3, 500)});
  cases.push_back({"200 x 100 in 64 x 64 tiles, clipped at the right and bottom",
                   [](TiffWriter& w) {
                     // Covering 200 x 100 takes four tiles across and two down, stored row by row.
                     // The last column has 8 columns inside the picture and the lower tiles have
                     // 36 rows; the rest is 0xEE filler that must not reach the output.
                     std::vector<Bytes> tiles;
                     for (int ty = 0; ty < 2; ++ty)
                       for (int tx = 0; tx < 4; ++tx) {
                         Bytes tile;
                         for (int y = ty * 64; y < ty * 64 + 64; ++y)
                           for (int x = tx * 64; x < tx * 64 + 64; ++x)
                             tile.push_back(x < 200 && y < 100 ? Ramp(x, y) : 0xEE);
                         tiles.push_back(tile);
                       }
                     return w.Picture(200, 100, {8}, 1).Long(322, {64}).Long(323, {64}).Tiles(tiles).Build();
                   },
                   TIFF_FORMAT_GREY_ALPHA, RampPicture(200, 100)});
  cases.push_back({"RGB with predictor 2",
                   [](TiffWriter& w) {
                     // Rows of 3 pixels (10,20,30) (15,5,250) (200,100,0), differenced.
                     const Bytes row = {10, 20, 30, 5, uint8_t(-15), 220, 185, 95, 6};
                     return w.Picture(3, 2, {8, 8, 8}, 2).Short(317, {2}).Strips({Append(row, row)}).Build();
                   },
                   TIFF_FORMAT_RGBA,
                   Append(Bytes{10, 20, 30, 255, 15, 5, 250, 255, 200, 100, 0, 255},
                          Bytes{10, 20, 30, 255, 15, 5, 250, 255, 200, 100, 0, 255})});
  cases.push_back({"white-is-zero grey with predictor 2 is undone before the complement",
                   [](TiffWriter& w) {
                     // The sums are 10, 30 and 280, stored as 24, and their complements are 245,
                     // 225 and 231. Complementing first would give 245, 224, 229.
                     return w.Picture(3, 1, {8}, 0).Short(317, {2}).Strips({{10, 20, 250}}).Build();
                   },
                   TIFF_FORMAT_GREY_ALPHA, GreyAlpha({245, 225, 231})});
  cases.push_back({"float grey maps 0 to 512 by default, clamped",
                   [](TiffWriter& w) {
                     // 256 is half the range, 127.5 cut to 127. Values beyond either end are
                     // clamped, and NAN, which is neither above nor below any limit, must come out
                     // as 0.
                     const Bytes strip = Floats(w, {256.0f, 0.0f, 512.0f, 1024.0f, NAN, -5.0f});
                     return w.Picture(6, 1, {32}, 1).Short(339, {3}).Strips({strip}).Build();
                   },
                   TIFF_FORMAT_GREY_ALPHA, GreyAlpha({127, 0, 255, 255, 0, 0})});
  cases.push_back(
      {"float grey with SMinSampleValue 0 and SMaxSampleValue 1",
       [](TiffWriter& w) {
         // The two entries replace the default range: 0.5 gives 127 and 2.0 is clamped to 255.
         // Under the default 0 to 512, 1.0 would give 0 instead of 255.
         const Bytes strip = Floats(w, {0.5f, 1.0f, 0.0f, 2.0f});
         return w.Picture(4, 1, {32}, 1).Short(339, {3}).Short(340, {0}).Short(341, {1}).Strips({strip}).Build();
       },
       TIFF_FORMAT_GREY_ALPHA, GreyAlpha({127, 255, 0, 255})});
  cases.push_back({"YCbCr 4 x 2 in 2 x 2 blocks",
                   [](TiffWriter& w) {
                     // A block is four brightness bytes, upper row first, followed by one Cb and
                     // one Cr shared by its four pixels. So 10 and 20 land in the top row and 30
                     // and 40 below them. Chroma of 127 must leave the pixels grey.
                     return w.Picture(4, 2, {8, 8, 8}, 6)
                         .Strips({{128, 128, 128, 128, 127, 127, 10, 20, 30, 40, 127, 127}})
                         .Build();
                   },
                   TIFF_FORMAT_RGBA, Bytes{128, 128, 128, 255, 128, 128, 128, 255, 10, 10, 10, 255, 20, 20, 20, 255,
                                           128, 128, 128, 255, 128, 128, 128, 255, 30, 30, 30, 255, 40, 40, 40, 255}});
  cases.push_back({"planar RGB reads its planes into bytes 0, 1 and 2",
                   [](TiffWriter& w) {
                     // Each strip holds one whole plane, because 278 gives two rows a strip and
                     // the picture has two rows. The first pixel gathers the first byte of each
                     // strip: 1, 11, 21.
                     return w.Picture(2, 2, {8, 8, 8}, 2)
                         .Short(284, {2})
                         .Short(278, {2})
                         .Strips({{1, 2, 3, 4}, {11, 12, 13, 14}, {21, 22, 23, 24}})
                         .Build();
                   },
                   TIFF_FORMAT_RGBA, Bytes{1, 11, 21, 255, 2, 12, 22, 255, 3, 13, 23, 255, 4, 14, 24, 255}});
  cases.push_back({"CMYK with alpha stays as stored",
                   [](TiffWriter& w) {
                     // Five bytes a pixel come out: there is no conversion to RGB, and the alpha
                     // is kept as the fifth byte.
                     return w.Picture(1, 1, {8, 8, 8, 8, 8}, 5).Short(338, {1}).Strips({{1, 2, 3, 4, 5}}).Build();
                   },
                   TIFF_FORMAT_CMYKA, Bytes{1, 2, 3, 4, 5}});
  cases.push_back({"a first entry of type SSHORT is skipped and the rest read",
                   [](TiffWriter& w) {
                     // Raw takes tag, type, count and value bytes. An entry of a type the decoder
                     // does not read must cost that entry alone, not the directory.
                     w.Raw(1000, 8, 1, w.U16(0xFFFF));
                     return w.Picture(3, 1, {8}, 1).Strips({{7, 8, 9}}).Build();
                   },
                   TIFF_FORMAT_GREY_ALPHA, GreyAlpha({7, 8, 9})});
  cases.push_back({"a second directory is not read",
                   [](TiffWriter& w) {
                     // The file ends with the directory's link to the next one, four bytes that
                     // are overwritten below with the offset where the new directory will be
                     // appended. The size must therefore be taken before anything is added.
                     Bytes file = w.Picture(3, 1, {8}, 1).Strips({{7, 8, 9}}).Build();
                     // The next directory: one entry, width 0.
                     const Bytes at = w.U32(uint32_t(file.size()));
                     std::copy(at.begin(), at.end(), file.end() - 4);
                     // Entry count, then tag, type, count and value of the single entry, then the
                     // link that ends the chain. A decoder that followed the link would meet a
                     // width of 0.
                     for (const Bytes& part : {w.U16(1), w.U16(256), w.U16(3), w.U32(1), w.U32(0), w.U32(0)})
                       file = Append(file, part);
                     return file;
                   },
                   TIFF_FORMAT_GREY_ALPHA, GreyAlpha({7, 8, 9})});
  return cases;
}

TEST(TiffDecoder, TableOfLayoutsInBothByteOrders) {
  for (const Case& c : Cases()) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
      // A new writer for each run, since a case adds its entries to the writer it receives.
      TiffWriter writer(bigEndian);
      const Decoded decoded = Decode(c.build(writer));
      // Stops the whole test at the first file that does not decode, because there would be no
      // pixels to compare.
      ASSERT_TRUE(decoded.ok);
      EXPECT_EQ(decoded.format, c.format);
      EXPECT_EQ(decoded.pixels, c.pixels);
    }
  }
}

// ---------------------------------------------------------------- compressions

// A grey ramp and a bilevel picture compressed by libtiff, then put in the
// test writer's files: the decoder sees only the strips.
TEST(TiffDecoder, CompressedStripsDecodeToThePicture) {
  // Neither width is a multiple of 8 and neither height a multiple of the 8 rows per strip asked
  // for below, so rows end inside a byte in the bilevel picture and the last strip is short in
  // both: 5 rows here, 3 there.
  TiffPicture grey;
  grey.width = 37;
  grey.height = 21;
  for (uint32_t y = 0; y < grey.height; ++y)
    for (uint32_t x = 0; x < grey.width; ++x) grey.pixels.push_back(uint8_t(x * 7 + y * y));
  TiffPicture bilevel;
  bilevel.width = 45;
  bilevel.height = 19;
  bilevel.bitsPerSample = 1;
  // Needs the width and bit depth set above, which decide the row size. The zeros matter too,
  // because the loop below can only set bits.
  bilevel.pixels.assign(bilevel.height * bilevel.RowBytes(), 0);
  // Sets stripes three columns wide with gaps of six, moved three columns to the left every second
  // row. The top bit of a byte is its leftmost pixel.
  for (uint32_t y = 0; y < bilevel.height; ++y)
    for (uint32_t x = 0; x < bilevel.width; ++x)
      if ((x / 3 + y / 2) % 3 == 0) bilevel.pixels[y * bilevel.RowBytes() + x / 8] |= uint8_t(0x80 >> (x % 8));

  // Points at the pictures above rather than copying them. The compression and fill order are used
  // twice: to compress the strips and as entries in the file that carries them.
  struct Compressed {
    const char* name;
    const TiffPicture* picture;
    uint16_t compression;
    uint16_t fillOrder;
    uint32_t group3Options;
  };
  const Compressed cases[] = {
      {"LZW", &grey, COMPRESSION_LZW, FILLORDER_MSB2LSB, 0},
      {"PackBits", &grey, COMPRESSION_PACKBITS, FILLORDER_MSB2LSB, 0},
      {"Deflate", &grey, COMPRESSION_ADOBE_DEFLATE, FILLORDER_MSB2LSB, 0},
      {"Deflate, old code", &grey, COMPRESSION_DEFLATE, FILLORDER_MSB2LSB, 0},
      {"modified Huffman", &bilevel, COMPRESSION_CCITTRLE, FILLORDER_MSB2LSB, 0},
      {"modified Huffman, fill order 2", &bilevel, COMPRESSION_CCITTRLE, FILLORDER_LSB2MSB, 0},
      {"Group 3", &bilevel, COMPRESSION_CCITTFAX3, FILLORDER_MSB2LSB, 0},
      {"Group 3, fill order 2", &bilevel, COMPRESSION_CCITTFAX3, FILLORDER_LSB2MSB, 0},
      {"Group 4", &bilevel, COMPRESSION_CCITTFAX4, FILLORDER_MSB2LSB, 0},
  };
  for (const Compressed& c : cases) {
    SCOPED_TRACE(c.name);
    // The same rows-per-strip count must reach the file, so it is taken from the result below
    // rather than written a second time.
    const TiffStrips strips = CompressWithLibtiff(*c.picture, c.compression, 8, c.fillOrder, c.group3Options);
    const bool bits = c.picture->bitsPerSample == 1;
    TiffWriter writer;
    // The bilevel picture is labelled white is zero and the grey one black is zero, which is why
    // the expected pixels below are worked out in two ways.
    writer.Picture(c.picture->width, c.picture->height, {c.picture->bitsPerSample}, bits ? 0 : 1)
        .Short(259, {c.compression})
        .Short(266, {c.fillOrder})
        .Short(278, {strips.rowsPerStrip})
        .Strips(strips.strips);
    const Decoded decoded = Decode(writer.Build());
    ASSERT_TRUE(decoded.ok);
    Bytes expected;
    // Rebuilds the picture as grey and alpha. Pixel x = 10 of a bilevel row is in byte 1, shifted
    // down by 7 - 2 = 5; a set bit gives 0 and a clear one 255.
    for (uint32_t y = 0; y < c.picture->height; ++y)
      for (uint32_t x = 0; x < c.picture->width; ++x) {
        // Bilevel: 1 is black (white is zero).
        const uint8_t grey = bits
                                 ? ((c.picture->pixels[y * c.picture->RowBytes() + x / 8] >> (7 - x % 8)) & 1 ? 0 : 255)
                                 : c.picture->pixels[y * c.picture->width + x];
        expected.insert(expected.end(), {grey, 255});
      }
    EXPECT_EQ(decoded.pixels, expected);
  }
}

// ---------------------------------------------------------------- failures

struct Failure {
  // Like Case, but with no format or pixels, since refusal is the whole expectation.
  const char* name;
  std::function<Bytes(TiffWriter&)> build;
};

TEST(TiffDecoder, MalformedFilesFailThroughBothFrontEnds) {
  const Failure cases[] = {
      {"one BitsPerSample value on RGB",
       [](TiffWriter& w) {
         // Entry 277 states three samples a pixel while the bit depth is given for one.
         return w.Picture(1, 1, {8}, 2).Short(277, {3}).Strips({{1, 2, 3}}).Build();
       }},
      {"SampleFormat with fewer values than SamplesPerPixel",
       [](TiffWriter& w) {
         return w.Picture(1, 1, {8, 8, 8}, 2).Short(339, {1}).Strips({{1, 2, 3}}).Build();
       }},
      {"planar grey",
       [](TiffWriter& w) { return w.Picture(1, 1, {8}, 1).Short(284, {2}).Short(278, {1}).Strips({{1}}).Build(); }},
      {"planar RGB without RowsPerStrip",
       [](TiffWriter& w) {
         // Differs from the planar layout that decodes in having no 278 entry, though one strip a
         // plane would be enough for its single row.
         return w.Picture(1, 1, {8, 8, 8}, 2).Short(284, {2}).Strips({{1}, {2}, {3}}).Build();
       }},
      {"a strip whose byte count reaches past the file",
       [](TiffWriter& w) {
         Bytes file = w.Picture(3, 1, {8}, 1).Strips({{7, 8, 9}}).Build();
         // A count equal to the file's size is too long for any strip that does not start at
         // offset 0, and the strip lies behind the header.
         const Bytes big = w.U32(uint32_t(file.size()));
         // The byte-count table is the last entry's value, in place: grow it.
         std::copy(big.begin(), big.end(), file.end() - 8);
         return file;
       }},
      {"a strip offset of 4 GB",
       [](TiffWriter& w) { return w.Picture(1, 1, {8}, 1).Long(273, {0xFFFFFFFF}).Long(279, {1}).Build(); }},
      {"a directory beyond the file",
       [](TiffWriter& w) {
         Bytes file = w.Picture(1, 1, {8}, 1).Strips({{1}}).Build();
         const Bytes far = w.U32(0xFFFFFFF0);
         // Bytes 4 to 7 of the header hold the offset of the first directory. With 0xFFFFFFF0,
         // adding 16 in 32 bits wraps to 0, so a bounds check must not rely on such a sum.
         std::copy(far.begin(), far.end(), file.begin() + 4);
         return file;
       }},
      {"entry values reaching past the file",
       [](TiffWriter& w) { return w.Picture(1, 1, {8}, 1).Raw(320, 3, 0x40000000, w.U32(8)).Strips({{1}}).Build(); }},
      {"a directory of no entries",
       [](TiffWriter& w) {
         Bytes file = w.Build();
         // Cuts off the two-byte entry count and the four-byte link, then writes both again as
         // zeros so that the count is certain to be 0.
         file.resize(file.size() - 6);
         return Append(file, Append(w.U16(0), w.U32(0)));
       }},
      {"an unknown compression",
       [](TiffWriter& w) { return w.Picture(1, 1, {8}, 1).Short(259, {7}).Strips({{1}}).Build(); }},
      {"Group 3 with fill bits before end-of-line codes",
       [](TiffWriter& w) {
         // Bit 4 of entry 292 announces the fill bits; the refusal is expected even though the
         // rest of the file describes a plain 8 x 1 picture.
         return w.Picture(8, 1, {1}, 0).Short(259, {3}).Long(292, {4}).Strips({{0x00, 0x10}}).Build();
       }},
      {"bit-packed CMYK",
       [](TiffWriter& w) {
         // Four samples of four bits make two bytes a pixel, so the strip has the right length and
         // the bit depth is the reason to refuse.
         return w.Picture(2, 1, {4, 4, 4, 4}, 5).Strips({{1, 2, 3, 4}}).Build();
       }},
      {"width x height above the limit",
       [](TiffWriter& w) { return w.Picture(65536, 8192, {8}, 1).Strips({{1}}).Build(); }},
      {"a picture beyond the buffer cap",
       [](TiffWriter& w) {
         // The area is 2^29 - 1, one pixel less than the 65536 x 8192 of the case above, so this
         // aims at the buffer size instead: four bytes a pixel make 2,147,483,644 bytes.
         return w.Picture(536870911, 1, {8, 8, 8}, 2).Strips({{1}}).Build();
       }},
      {"a broken LZW strip",
       [](TiffWriter& w) {
         // The first nine bits are 511, which is neither the clear code 256 nor a code the table
         // could hold yet.
         return w.Picture(4, 1, {8}, 1).Short(259, {5}).Strips({{0xFF, 0xFF, 0xFF}}).Build();
       }},
      {"tile and strip tables at once",
       [](TiffWriter& w) {
         // The one tile is complete, 16 x 16 = 256 bytes, so the added strip offset is what makes
         // the file contradictory.
         return w.Picture(1, 1, {8}, 1).Long(322, {16}).Long(323, {16}).Tiles({Bytes(256, 1)}).Long(273, {8}).Build();
       }},
  };
  for (const Failure& c : cases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
      TiffWriter writer(bigEndian);
      const Bytes file = c.build(writer);
      // The two front ends are asked separately, so a file that slips through one of them is
      // reported for that one.
      EXPECT_FALSE(ThroughFile(file).ok);
      EXPECT_FALSE(ThroughMemory(file).ok);
    }
  }
}

// The file front end refuses version 43 while the memory front end takes it, but a version of 0
// fails in memory as well.
TEST(TiffDecoder, VersionWordDependsOnTheFrontEnd) {
  TiffWriter writer;
  const Bytes file = writer.Version(43).Picture(1, 1, {8}, 1).Strips({{9}}).Build();
  // The format starts at 7 so that the check for 0 proves the failed load wrote it.
  int w = 0, h = 0, format = 7;
  // Opened for reading, so the cast away from const leads to no write into the bytes.
  FILE* stream = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
  EXPECT_EQ(LoadTiffFile(stream, w, h, format), nullptr);
  EXPECT_EQ(format, 0);
  std::fclose(stream);
  EXPECT_TRUE(ThroughMemory(file).ok);

  // A separate writer, because the first one already holds the entries of its own file.
  TiffWriter zero;
  EXPECT_FALSE(ThroughMemory(zero.Version(0).Picture(1, 1, {8}, 1).Strips({{9}}).Build()).ok);
}

// Loads a good image first, then fails twice on the same object, and checks that channels, depth
// and pixels are still those of the good load.
TEST(TiffDecoder, MemoryFailureKeepsTheImageAsItWas) {
  TiffWriter good;
  const Bytes file = good.Picture(2, 1, {8}, 1).Strips({{3, 4}}).Build();
  QUORL::IMAGETIF image;
  ASSERT_TRUE(image.LoadFromMemory(file.data(), int32_t(file.size())));
  EXPECT_FALSE(image.LoadFromMemory(nullptr, 10));
  Bytes broken = file;
  // Spoils the first byte of the byte-order mark, so the data are refused at the header.
  broken[0] = 'X';
  EXPECT_FALSE(image.LoadFromMemory(broken.data(), int32_t(broken.size())));
  ASSERT_EQ(image.GetChannels(), 2);
  EXPECT_EQ(image.GetBitsPerPixel(), 16);
  EXPECT_EQ(image.GetFrameCount(), 1);
  EXPECT_EQ(Bytes(image.GetFrame(0), image.GetFrame(0) + 4), (Bytes{3, 255, 4, 255}));
  // Outside a decode there is no data to read a directory from.
  std::vector<TiffEntry> entries;
  // Offset 8 is just past the header, a place where a directory could start; the call must still
  // fail, since the loads above have finished.
  EXPECT_FALSE(image.Read(8, entries));
}

// ---------------------------------------------------------------- files on disk

class TiffFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder("quorl_tiff_");
    // With an empty folder name the paths below would point at the root directory, so a failure
    // here has to keep the test body from running.
    ASSERT_FALSE(folder.empty());
  }
  // Removes the folder with whatever the test wrote, also when an ASSERT ended the test early.
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder + "/" + name;
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // file is complete before its path is handed to a loader.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  std::string folder;
};

TEST_F(TiffFileTest, ImageTifLoadAnswersWhatTheDecodeAnswered) {
  TiffWriter writer;
  const Bytes file = writer.Picture(1, 2, {8, 8, 8}, 2).Strips({{1, 2, 3, 4, 5, 6}}).Build();
  Write("good.tif", file);
  Bytes broken = file;
  // Takes off the four-byte link, the last twelve-byte entry and four bytes of the one before, so
  // the directory promises more entries than the file holds.
  broken.resize(broken.size() - 20);
  Write("broken.tif", broken);

  // Create has to pick the TIFF class from the path, which the cast below confirms; the unique_ptr
  // owns the result.
  std::unique_ptr<QUORL::IMAGE> good(QUORL::IMAGE::Create(folder + "/good.tif"));
  ASSERT_TRUE(dynamic_cast<QUORL::IMAGETIF*>(good.get()));
  EXPECT_TRUE(good->Load());
  EXPECT_EQ(good->GetChannels(), 4);
  EXPECT_EQ(Bytes(good->GetFrame(0), good->GetFrame(0) + 8), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));

  QUORL::IMAGETIF bad;
  bad.SetPath(folder + "/broken.tif");
  EXPECT_FALSE(bad.Load());
  // A fresh object has no earlier image to keep, so after a failed load there is no frame.
  EXPECT_EQ(bad.GetFrame(0), nullptr);
}

TEST_F(TiffFileTest, LoadTifExpandsGreyAlphaFlipsAndRefusesCmyk) {
  TiffWriter grey;
  // Four pixels of grey and alpha with distinct values, so that a swapped row, column or alpha
  // would show.
  const std::string greyPath =
      Write("grey.tif", grey.Picture(2, 2, {8, 8}, 1).Short(338, {1}).Strips({{10, 1, 20, 2, 30, 3, 40, 4}}).Build());
  GRPIMAGETIF image;
  ASSERT_TRUE(image.LoadTIF(GRPSTRING(greyPath)));
  // The grey is repeated into three colour bytes and the alpha kept: 30, 3 becomes 30, 30, 30, 3.
  EXPECT_EQ(image.GetChannels(), 4);
  EXPECT_EQ(image.GetBitsPerPixel(), 32);
  EXPECT_EQ(image.GetWidth(), 2);
  // Bottom-up: the file's second row first.
  EXPECT_EQ(Bytes(image.GetData(0), image.GetData(0) + 16),
            (Bytes{30, 30, 30, 3, 40, 40, 40, 4, 10, 10, 10, 1, 20, 20, 20, 2}));

  TiffWriter rgb;
  const std::string rgbPath = Write("rgb.tif", rgb.Picture(1, 1, {8, 8, 8}, 2).Strips({{5, 6, 7}}).Build());
  GRPIMAGETIF colour;
  ASSERT_TRUE(colour.LoadTIF(GRPSTRING(rgbPath)));
  EXPECT_EQ(Bytes(colour.GetData(0), colour.GetData(0) + 4), (Bytes{5, 6, 7, 255}));

  TiffWriter cmyk;
  const std::string cmykPath = Write("cmyk.tif", cmyk.Picture(1, 1, {8, 8, 8, 8}, 5).Strips({{1, 2, 3, 4}}).Build());
  GRPIMAGETIF ink;
  // The decoder itself accepts 8-bit CMYK layouts; the refusal tested here is that of LoadTIF,
  // which must answer false just as it does for a missing file.
  EXPECT_FALSE(ink.LoadTIF(GRPSTRING(cmykPath)));
  EXPECT_FALSE(ink.LoadTIF(GRPSTRING(folder + "/missing.tif")));
}

TEST_F(TiffFileTest, ConvertedFrontEndFoldsAlpha) {
  struct Conversion {
    const char* name;
    std::function<Bytes(TiffWriter&)> build;
    int format;
    Bytes pixels;
  };
  const Conversion cases[] = {
      {"RGBA to RGB",
       [](TiffWriter& w) {
         // The expected bytes are each colour plus 255 - alpha, here 200, kept to eight bits: 100
         // + 200 = 300 gives 44, 200 + 200 = 400 gives 144, and 0 gives 200.
         return w.Picture(1, 1, {8, 8, 8, 8}, 2).Short(338, {1}).Strips({{100, 200, 0, 55}}).Build();
       },
       TIFF_FORMAT_RGB, Bytes{44, 144, 200}},
      {"grey and alpha to grey",
       [](TiffWriter& w) {
         // With alpha 255 nothing is added, so the grey stays 100.
         return w.Picture(1, 1, {8, 8}, 1).Short(338, {1}).Strips({{100, 255}}).Build();
       },
       TIFF_FORMAT_GREY, Bytes{100}},
      {"CMYK and alpha to CMYK",
       [](TiffWriter& w) {
         // Here the alpha is dropped without touching the inks; adding 255 - 5 = 250 would have
         // changed them.
         return w.Picture(1, 1, {8, 8, 8, 8, 8}, 5).Short(338, {1}).Strips({{1, 2, 3, 4, 5}}).Build();
       },
       TIFF_FORMAT_CMYK, Bytes{1, 2, 3, 4}},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.name);
    TiffWriter writer;
    const Bytes file = c.build(writer);
    FILE* stream = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
    int w = 0, h = 0, format = 0;
    uint8_t* pixels = LoadTiffFileConverted(stream, w, h, format);
    std::fclose(stream);
    // Must come before the pixels are read, since a failed load returns null.
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(Bytes(pixels, pixels + c.pixels.size()), c.pixels);
    // The caller owns the returned buffer and releases it with free, not delete.
    std::free(pixels);
  }
  // A valid mark and version with no directory offset after them, so the header itself is cut
  // short.
  const Bytes junk = {'I', 'I', 42, 0};
  FILE* stream = fmemopen(const_cast<uint8_t*>(junk.data()), junk.size(), "rb");
  int w = 0, h = 0, format = 9;
  EXPECT_EQ(LoadTiffFileConverted(stream, w, h, format), nullptr);
  std::fclose(stream);
  // A failed load resets its outputs, format to 0 and both sizes to -1; the starting values 9 and
  // 0 differ from these so that the writes can be seen.
  EXPECT_EQ(format, 0);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
}

}  // namespace
