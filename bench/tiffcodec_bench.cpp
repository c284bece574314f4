// The TIFF decompressors beside libtiff's own decoding of the same strips:
// LZW strips of a 2048 x 2048 RGB picture, and one Group 4 page of A4 at
// 300 dpi with text-like blocks. libtiff writes the file; both sides decode
// its strips, checked equal before timing (a mismatch ends the run with 1).
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "TIFFCODECS.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Fixture {
  std::string path;
  TIFF* tif = nullptr;
  uint32_t width = 0, rowsPerStrip = 0, height = 0;
  size_t stripSize = 0;
  std::vector<Bytes> strips;  // as stored in the file

  ~Fixture() {
    if (tif) TIFFClose(tif);
    if (!path.empty()) std::remove(path.c_str());
  }
};

// Writes rows with libtiff, then reopens the file for both decoders.
void Write(Fixture& f, uint16_t compression, uint16_t samples, uint16_t bits, const Bytes& pixels) {
  char name[] = "/tmp/quorl-tiffbench-XXXXXX";
  close(mkstemp(name));
  f.path = name;
  TIFF* out = TIFFOpen(name, "w");
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, f.width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, f.height);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
  TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, f.rowsPerStrip);
  const size_t rowBytes = (size_t{f.width} * samples * bits + 7) / 8;
  for (uint32_t row = 0; row < f.height; row++) TIFFWriteScanline(out, (void*)(pixels.data() + row * rowBytes), row, 0);
  TIFFClose(out);

  f.tif = TIFFOpen(name, "r");
  f.stripSize = TIFFStripSize(f.tif);
  uint64_t* offsets = nullptr;
  uint64_t* counts = nullptr;
  TIFFGetField(f.tif, TIFFTAG_STRIPOFFSETS, &offsets);
  TIFFGetField(f.tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
  std::ifstream in(name, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (uint32_t s = 0; s < TIFFNumberOfStrips(f.tif); s++) {
    f.strips.emplace_back(file.begin() + offsets[s], file.begin() + offsets[s] + counts[s]);
  }
}

Fixture& LzwPicture() {
  static Fixture f = [] {
    Fixture made;
    made.width = made.height = 2048;
    made.rowsPerStrip = 16;
    Bytes pixels;
    pixels.reserve(size_t{2048} * 2048 * 3);
    std::mt19937 random(9);
    // Smooth gradients with some grain, as a photograph or a render.
    for (uint32_t y = 0; y < 2048; y++) {
      for (uint32_t x = 0; x < 2048; x++) {
        const uint8_t grain = (random() & 3);
        pixels.push_back(uint8_t((x / 8) + grain));
        pixels.push_back(uint8_t((y / 8) ^ ((x / 64) & 1 ? 0x10 : 0)));
        pixels.push_back(uint8_t(((x + y) / 16) + grain));
      }
    }
    Write(made, COMPRESSION_LZW, 3, 8, pixels);
    return made;
  }();
  return f;
}

Fixture& Group4Page() {
  static Fixture f = [] {
    Fixture made;
    made.width = 2480;
    made.height = 3508;
    made.rowsPerStrip = 3508;
    const size_t rowBytes = (2480 + 7) / 8;
    Bytes pixels(rowBytes * 3508, 0);
    std::mt19937 random(4);
    // Lines of "words": blocks of letter strokes 30 rows high, 300 dpi margins.
    for (uint32_t line = 0; line < 90; line++) {
      const uint32_t top = 300 + line * 35;
      uint32_t x = 300;
      while (x < 2180) {
        const uint32_t word = 40 + random() % 160;
        for (uint32_t letter = x; letter < x + word && letter < 2180; letter += 14) {
          const uint32_t stroke = 3 + random() % 6;
          const uint32_t high = 18 + random() % 12;
          for (uint32_t row = top + 30 - high; row < top + 30; row++) {
            for (uint32_t c = letter; c < letter + stroke; c++)
              pixels[row * rowBytes + c / 8] |= uint8_t(0x80u >> (c % 8));
          }
        }
        x += word + 25;
      }
    }
    Write(made, COMPRESSION_CCITTFAX4, 1, 1, pixels);
    return made;
  }();
  return f;
}

Bytes DecodeLzwOurs(const Bytes& strip, size_t stripSize) {
  TiffLzwBuffer out;
  size_t length = 0;
  if (DecodeTiffLzwPiece(strip.data(), strip.size(), stripSize, out, length) != TIFF_LZW_OK) return {};
  return Bytes(out.Data(), out.Data() + length);
}

bool CheckEqual(Fixture& f, const std::function<Bytes(size_t)>& ours) {
  Bytes theirs(f.stripSize);
  for (size_t s = 0; s < f.strips.size(); s++) {
    const tmsize_t got = TIFFReadEncodedStrip(f.tif, s, theirs.data(), theirs.size());
    Bytes mine = ours(s);
    if (got < 0 || mine.size() < size_t(got) || !std::equal(theirs.begin(), theirs.begin() + got, mine.begin())) {
      std::fprintf(stderr, "strip %zu differs from libtiff's\n", s);
      return false;
    }
  }
  return true;
}

void Verify(Fixture& f, const std::function<Bytes(size_t)>& ours) {
  if (!CheckEqual(f, ours)) std::exit(1);
}

// Both sides write into a buffer kept across strips, as a picture's rows:
// ours decodes each strip once, as the TIFF decoder does, into room bounded
// by the strip's size.
void BM_LzwOurs(benchmark::State& state) {
  Fixture& f = LzwPicture();
  Verify(f, [&](size_t s) { return DecodeLzwOurs(f.strips[s], f.stripSize); });
  TiffLzwBuffer out;
  for (auto _ : state) {
    for (const Bytes& strip : f.strips) {
      size_t length = 0;
      DecodeTiffLzwPiece(strip.data(), strip.size(), f.stripSize, out, length);
      benchmark::DoNotOptimize(out.Data());
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t{2048} * 2048 * 3);
}
BENCHMARK(BM_LzwOurs)->Unit(benchmark::kMillisecond);

void BM_LzwLibtiff(benchmark::State& state) {
  Fixture& f = LzwPicture();
  Bytes out(f.stripSize);
  for (auto _ : state) {
    for (size_t s = 0; s < f.strips.size(); s++) TIFFReadEncodedStrip(f.tif, s, out.data(), out.size());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{2048} * 2048 * 3);
}
BENCHMARK(BM_LzwLibtiff)->Unit(benchmark::kMillisecond);

Bytes DecodeGroup4Ours(const Fixture& f) {
  Bytes out;
  DecodeTiffCcittGroup4(f.strips[0].data(), f.strips[0].size(), f.width, f.height, TIFF_MSB_FIRST, out);
  return out;
}

void BM_Group4Ours(benchmark::State& state) {
  Fixture& f = Group4Page();
  Verify(f, [&](size_t) { return DecodeGroup4Ours(f); });
  Bytes out;
  for (auto _ : state) {
    DecodeTiffCcittGroup4(f.strips[0].data(), f.strips[0].size(), f.width, f.height, TIFF_MSB_FIRST, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Group4Ours)->Unit(benchmark::kMillisecond);

void BM_Group4Libtiff(benchmark::State& state) {
  Fixture& f = Group4Page();
  Bytes out(f.stripSize);
  for (auto _ : state) TIFFReadEncodedStrip(f.tif, 0, out.data(), out.size());
}
BENCHMARK(BM_Group4Libtiff)->Unit(benchmark::kMillisecond);

}  // namespace
// DecodeTiffLzw's two modes alone: counting the bytes a strip unpacks to
// (what sizing a strip by decoding it first would add), and filling a buffer
// of the strip's size.
namespace {
void BM_LzwCountPass(benchmark::State& state) {
  Fixture& f = LzwPicture();
  for (auto _ : state) {
    for (const Bytes& strip : f.strips) {
      size_t length = 0;
      DecodeTiffLzw(strip.data(), strip.size(), nullptr, 0, length);
      benchmark::DoNotOptimize(length);
    }
  }
}
BENCHMARK(BM_LzwCountPass)->Unit(benchmark::kMillisecond);
void BM_LzwFillPass(benchmark::State& state) {
  Fixture& f = LzwPicture();
  Bytes out(f.stripSize);
  for (auto _ : state) {
    for (const Bytes& strip : f.strips) {
      size_t length = 0;
      DecodeTiffLzw(strip.data(), strip.size(), out.data(), out.size(), length);
      benchmark::DoNotOptimize(out.data());
    }
  }
}
BENCHMARK(BM_LzwFillPass)->Unit(benchmark::kMillisecond);
}  // namespace
