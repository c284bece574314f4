// Palette pictures whose pixels index past the end of their palette (the
// files a short PLTE makes, as some writers and damaged files do), read by
// every PNG path of the engine and by libspng. A missing entry is opaque
// black in both, the same on every run, and every pixel agrees.
#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GRPIMAGE.h"
#include "IMAGE.h"
#include "PngWriter.h"
#include "STB.h"
#include "TempDirectory.h"

using namespace pngfixture;

namespace {

struct PALETTED {
  const char* name;
  uint32_t width, height;
  uint8_t depth;                 // bits per index
  int colours;                   // PLTE entries
  int alphas;                    // tRNS entries (0: no tRNS)
  std::vector<uint8_t> indices;  // width x height, rows top-down
};

// Signature, IHDR (colour type 3), PLTE of distinct colours, tRNS of
// distinct alphas, the packed rows deflated into one IDAT, IEND.
Bytes PalettePNG(const PALETTED& p) {
  Bytes png = Signature();
  Append(png, IHDR(p.width, p.height, 3, p.depth));
  Bytes palette;
  for (int i = 0; i < p.colours; ++i)
    palette.insert(palette.end(), {uint8_t(40 + i), uint8_t(200 - i), uint8_t(7 * i)});
  Append(png, Chunk("PLTE", palette));
  if (p.alphas) {
    Bytes alpha;
    for (int i = 0; i < p.alphas; ++i) alpha.push_back(uint8_t(30 * i + 10));
    Append(png, Chunk("tRNS", alpha));
  }
  Bytes raw;
  const uint32_t perByte = 8 / p.depth;
  for (uint32_t y = 0; y < p.height; ++y) {
    raw.push_back(0);  // filter: none
    const size_t rowStart = raw.size();
    raw.resize(rowStart + (p.width + perByte - 1) / perByte, 0);
    for (uint32_t x = 0; x < p.width; ++x) {
      const uint8_t index = p.indices[y * p.width + x];
      const int shift = 8 - p.depth * int(x % perByte + 1);
      raw[rowStart + x / perByte] |= uint8_t(index << shift);
    }
  }
  uLongf size = compressBound(uLong(raw.size()));
  Bytes deflated(size);
  EXPECT_EQ(compress2(deflated.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
  deflated.resize(size);
  Append(png, IDAT(deflated));
  Append(png, IEND());
  return png;
}

// libspng's RGBA pixels, rows top-down, the palette's alphas applied.
Bytes SpngRGBA(const Bytes& png) {
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(0), spng_ctx_free);
  EXPECT_EQ(spng_set_png_buffer(context.get(), png.data(), png.size()), 0);
  size_t size = 0;
  EXPECT_EQ(spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size), 0);
  Bytes pixels(size);
  const int result = spng_decode_image(context.get(), pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  EXPECT_EQ(result, 0) << spng_strerror(result);
  return pixels;
}

// The RGBA pixels as `channels` (3: alpha dropped, 4: as they are).
Bytes AsChannels(const Bytes& rgba, int channels) {
  if (channels == 4) return rgba;
  Bytes out;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) out.insert(out.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  return out;
}

Bytes FlipRows(const Bytes& pixels, size_t rowBytes) {
  Bytes flipped;
  for (size_t row = pixels.size() / rowBytes; row-- > 0;)
    flipped.insert(flipped.end(), pixels.begin() + long(row * rowBytes), pixels.begin() + long((row + 1) * rowBytes));
  return flipped;
}

const std::vector<PALETTED>& Cases() {
  static const std::vector<PALETTED> cases = {
      // Two pixels, a one-entry palette indexed with 1.
      {"one entry, index 1", 2, 1, 8, 1, 0, {0, 1}},
      {"1 bit, one entry", 9, 2, 1, 1, 0, {0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1}},
      {"2 bits, two entries", 5, 2, 2, 2, 0, {0, 1, 2, 3, 0, 3, 3, 2, 1, 0}},
      {"4 bits, three entries", 6, 3, 4, 3, 0, {0, 1, 2, 3, 15, 14, 9, 2, 1, 0, 4, 5, 6, 7, 8, 10, 11, 12}},
      {"8 bits, 100 entries", 4, 2, 8, 100, 0, {0, 99, 100, 255, 128, 7, 200, 101}},
      {"8 bits, alphas for some", 5, 1, 8, 4, 2, {0, 1, 2, 3, 250}},
      {"4 bits, alphas for all", 4, 1, 4, 3, 3, {0, 2, 3, 15}},
      {"full palette", 3, 1, 8, 256, 0, {0, 128, 255}},
  };
  return cases;
}

TEST(ShortPalettes, PixelsPastThePaletteAreOpaqueBlackAsLibspngReadsThem) {
  const std::string folder = MakeTempFolder("quorl-palette-");
  for (const PALETTED& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Bytes png = PalettePNG(c);
    const Bytes expected = SpngRGBA(png);
    for (size_t i = 0; i < c.indices.size(); ++i)
      if (c.indices[i] >= c.colours) {
        EXPECT_EQ(Bytes(expected.begin() + long(4 * i), expected.begin() + long(4 * i + 4)), (Bytes{0, 0, 0, 255}))
            << "libspng, pixel " << i;
      }

    // The frame reader behind both image classes.
    QUORL::STB::FRAMESET record = {};
    QUORL::STB::LoadPNGFrames(png.data(), int32_t(png.size()), &record);
    ASSERT_TRUE(record.success);
    ASSERT_EQ(record.frameCount, 1);
    const int channels = c.alphas ? 4 : 3;
    ASSERT_EQ(record.channels, channels);
    const size_t bytes = size_t(c.width) * c.height * size_t(channels);
    EXPECT_EQ(Bytes(record.frames[0], record.frames[0] + bytes), AsChannels(expected, channels));
    QUORL::STB::Free(record.frames[0]);
    QUORL::STB::Free(record.frames);

    // The entity layer's and the retained layer's PNG classes, from a file.
    const std::string path = folder + "/palette.png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    std::unique_ptr<QUORL::IMAGE> image(QUORL::IMAGE::Create(path));
    ASSERT_NE(dynamic_cast<QUORL::IMAGEPNG*>(image.get()), nullptr);
    ASSERT_EQ(image->GetChannels(), channels);
    EXPECT_EQ(Bytes(image->GetFrame(0), image->GetFrame(0) + bytes), AsChannels(expected, channels));
    GRPIMAGEPNG older;
    ASSERT_TRUE(older.Load(path));
    ASSERT_EQ(older.GetChannels(), channels);
    EXPECT_EQ(Bytes(older.GetData(0), older.GetData(0) + bytes),
              FlipRows(AsChannels(expected, channels), size_t(c.width) * size_t(channels)));
  }
  std::filesystem::remove_all(folder);
}

// A tRNS longer than the palette is a broken file: refused as before, not
// read with the alphas of entries that do not exist.
TEST(ShortPalettes, MoreAlphasThanColoursIsStillRefused) {
  PALETTED c = {"more alphas", 2, 1, 8, 2, 3, {0, 1}};
  const Bytes png = PalettePNG(c);
  int w = 0, h = 0, n = 0;
  uint8_t* pixels = QUORL::STB::LoadFromMemory(png.data(), int32_t(png.size()), &w, &h, &n, 4);
  EXPECT_EQ(pixels, nullptr);
  QUORL::STB::Free(pixels);
}

}  // namespace
