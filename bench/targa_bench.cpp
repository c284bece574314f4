// The retained layer's own Targa decoder (GRPIMAGETGA::Decode) beside
// stb_image's Targa loader on a 2048 x 2048 RGBA picture stored plain with
// its top row first and run-length packed; and GRPIMAGEDDS on a cube map of
// six 1024 x 1024 faces. Before timing, the Targa cases check that the
// decoder's frame equals stb_image's pixels turned bottom-up, so the work
// compared is the same (stb_image leaves rows top-down, which saves it the
// flip).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "GRPIMAGE.h"
#include "StbImage.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const int SIDE = 2048;

// Flat areas with noisy edges: runs of a few to a hundred pixels, like a
// painted texture with an alpha mask.
Bytes Bgra() {
  std::mt19937 random(7);
  Bytes pixels(size_t(SIDE) * SIDE * 4);
  uint8_t colour[4] = {};
  for (size_t p = 0; p < size_t(SIDE) * SIDE; ++p) {
    if (random() % 24 == 0)
      for (uint8_t& c : colour) c = uint8_t(random());
    std::memcpy(&pixels[p * 4], colour, 4);
  }
  return pixels;
}

Bytes Header(uint8_t type) {
  return {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, SIDE & 0xFF, SIDE >> 8, SIDE & 0xFF, SIDE >> 8, 32, 0x28};
}

Bytes RunLength(const Bytes& pixels) {
  const size_t count = pixels.size() / 4;
  auto same = [&](size_t a, size_t b) { return std::memcmp(&pixels[a * 4], &pixels[b * 4], 4) == 0; };
  Bytes out;
  for (size_t i = 0; i < count;) {
    size_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run > 1) {
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), pixels.begin() + long(i * 4), pixels.begin() + long(i * 4 + 4));
    } else {
      while (i + run < count && run < 128 && !(i + run + 1 < count && same(i + run, i + run + 1))) ++run;
      out.push_back(uint8_t(run - 1));
      out.insert(out.end(), pixels.begin() + long(i * 4), pixels.begin() + long((i + run) * 4));
    }
    i += run;
  }
  return out;
}

const Bytes& File(bool runLength) {
  static const Bytes pixels = Bgra();
  static Bytes files[2];
  Bytes& file = files[runLength];
  if (file.empty()) {
    file = Header(runLength ? 10 : 2);
    const Bytes data = runLength ? RunLength(pixels) : pixels;
    file.insert(file.end(), data.begin(), data.end());
  }
  return file;
}

bool SameAsStb(const Bytes& file) {
  GRPIMAGETGA image;
  if (!image.Decode(file.data(), int64_t(file.size()))) return false;
  int w = 0, h = 0, n = 0;
  uint8_t* reference = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
  if (!reference) return false;
  const size_t row = size_t(SIDE) * 4;
  bool same = true;
  for (int y = 0; y < SIDE && same; ++y)
    same = std::memcmp(image.GetData(0) + size_t(y) * row, reference + size_t(SIDE - 1 - y) * row, row) == 0;
  stbi_image_free(reference);
  return same;
}

void Targa(benchmark::State& state) {
  const Bytes& file = File(state.range(0) != 0);
  if (!SameAsStb(file)) return state.SkipWithError("GRPIMAGETGA differs from stb_image");
  for (auto _ : state) {
    GRPIMAGETGA image;
    benchmark::DoNotOptimize(image.Decode(file.data(), int64_t(file.size())));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 4);
}

void TargaStb(benchmark::State& state) {
  const Bytes& file = File(state.range(0) != 0);
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    uint8_t* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 4);
}

void DdsCubeMap(benchmark::State& state) {
  const uint32_t face = 1024;
  Bytes file(128, 0);
  std::memcpy(file.data(), "DDS ", 4);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&file[4 + at], &v, 4); };
  put(0, 124);
  put(8, face);
  put(12, face);
  put(76, 0x40);
  put(84, 32);
  put(108, 0x200);
  file.resize(128 + size_t(6) * face * face * 4, 0x5A);
  for (auto _ : state) {
    GRPIMAGEDDS image;
    benchmark::DoNotOptimize(image.LoadDDS(file.data(), int64_t(file.size())));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 6 * face * face * 4);
}

}  // namespace

// Argument 0: plain (type 2); 1: run-length (type 10).
BENCHMARK(Targa)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TargaStb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DdsCubeMap)->Unit(benchmark::kMillisecond);
