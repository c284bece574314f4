// The TIFF decoder beside libtiff on one file: a 2048 x 2048 RGB picture in
// LZW strips of 16 rows with horizontal differencing (Predictor 2), written
// by libtiff. The engine decodes it whole through LoadTiffFile (open, read
// the directory, every strip, RGBA out) and through QUORL::IMAGETIF from
// memory; libtiff reads and undoes the same strips with TIFFReadEncodedStrip
// into one picture. The pixels are checked equal before timing (a mismatch
// ends the run with 1).
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "IMAGE.h"
#include "TIFF.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSide = 2048;

struct Fixture {
  std::string path;
  Bytes file;
  TIFF* tif = nullptr;

  ~Fixture() {
    if (tif) TIFFClose(tif);
    if (!path.empty()) std::remove(path.c_str());
  }
};

Fixture& Picture() {
  static Fixture f = [] {
    Fixture made;
    char name[] = "/tmp/quorl-tiffbench-XXXXXX";
    close(mkstemp(name));
    made.path = name;
    TIFF* out = TIFFOpen(name, "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(out, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 16);
    std::mt19937 random(9);
    Bytes row(size_t{kSide} * 3);
    // Smooth gradients with some grain, as a photograph or a render.
    for (uint32_t y = 0; y < kSide; y++) {
      for (uint32_t x = 0; x < kSide; x++) {
        const uint8_t grain = random() & 3;
        row[3 * x] = uint8_t(x / 8 + grain);
        row[3 * x + 1] = uint8_t((y / 8) ^ ((x / 64) & 1 ? 0x10 : 0));
        row[3 * x + 2] = uint8_t((x + y) / 16 + grain);
      }
      TIFFWriteScanline(out, row.data(), y, 0);
    }
    TIFFClose(out);
    std::ifstream in(name, std::ios::binary);
    made.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    made.tif = TIFFOpen(name, "r");
    return made;
  }();
  return f;
}

// libtiff's picture: every strip read and undone into its rows.
void ReadWithLibtiff(Fixture& f, Bytes& picture) {
  const tmsize_t stripBytes = TIFFStripSize(f.tif);
  uint8_t* at = picture.data();
  for (uint32_t s = 0; s < TIFFNumberOfStrips(f.tif); s++) {
    const tmsize_t got = TIFFReadEncodedStrip(f.tif, s, at, stripBytes);
    if (got < 0) std::exit(1);
    at += got;
  }
}

uint8_t* LoadOurs(const Fixture& f, int& width, int& height, int& format) {
  FILE* file = std::fopen(f.path.c_str(), "rb");
  uint8_t* pixels = LoadTiffFile(file, width, height, format);
  std::fclose(file);
  return pixels;
}

void Verify(Fixture& f) {
  static bool done = false;
  if (done) return;
  Bytes theirs(size_t{kSide} * kSide * 3);
  ReadWithLibtiff(f, theirs);
  int width = 0, height = 0, format = 0;
  uint8_t* ours = LoadOurs(f, width, height, format);
  bool same = ours && width == int(kSide) && height == int(kSide) && format == TIFF_FORMAT_RGBA;
  for (size_t i = 0; same && i < size_t{kSide} * kSide; i++)
    same = ours[4 * i] == theirs[3 * i] && ours[4 * i + 1] == theirs[3 * i + 1] &&
           ours[4 * i + 2] == theirs[3 * i + 2] && ours[4 * i + 3] == 255;
  std::free(ours);
  if (!same) {
    std::fprintf(stderr, "the decoded picture differs from libtiff's\n");
    std::exit(1);
  }
  done = true;
}

void BM_TiffLoadFile(benchmark::State& state) {
  Fixture& f = Picture();
  Verify(f);
  for (auto _ : state) {
    int width = 0, height = 0, format = 0;
    uint8_t* pixels = LoadOurs(f, width, height, format);
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 3);
}
BENCHMARK(BM_TiffLoadFile)->Unit(benchmark::kMillisecond);

void BM_TiffImageFromMemory(benchmark::State& state) {
  Fixture& f = Picture();
  Verify(f);
  for (auto _ : state) {
    QUORL::IMAGETIF image;
    if (!image.LoadFromMemory(f.file.data(), int32_t(f.file.size()))) std::exit(1);
    benchmark::DoNotOptimize(image.GetFrame(0));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 3);
}
BENCHMARK(BM_TiffImageFromMemory)->Unit(benchmark::kMillisecond);

void BM_TiffLibtiffStrips(benchmark::State& state) {
  Fixture& f = Picture();
  Verify(f);
  Bytes picture(size_t{kSide} * kSide * 3);
  for (auto _ : state) {
    ReadWithLibtiff(f, picture);
    benchmark::DoNotOptimize(picture.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 3);
}
BENCHMARK(BM_TiffLibtiffStrips)->Unit(benchmark::kMillisecond);

}  // namespace
