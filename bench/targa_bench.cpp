// The engine's Targa reader (QUORL::STB::LoadFromMemory, which hands Targa
// files to QUORL::TARGA) beside stb_image's Targa loader on every kind of
// picture at the decoded-size limit (PICTURE_MAX_DECODED_BYTES, 256 MiB):
// uncompressed grey, grey asked as RGBA, grey with alpha, 5-bit colour, BGR
// (also asked as RGBA) and BGRA; run-length BGRA and grey; colour-mapped with and without
// run-length packets; grey and BGRA stored as a one-pixel repeat packet per
// pixel (at 4096 x 4096 and, grey, at the limit). Each kind's pair runs one after the other on the same
// bytes, the engine's pixels checked equal to stb_image's first. The
// target: every picture within 1 s, and no kind slower than stb_image.
//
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
#include <string>
#include <utility>
#include <vector>

#include "GRPIMAGE.h"
#include "STB.h"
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

// ---- the engine's reader at the limit ------------------------------------------

struct KIND {
  const char* name;
  int type;       // 1-3 plain, 9-11 run-length
  int bits;       // per stored pixel or index
  int width, height;
  int requested;  // channels asked for, 0 for the file's
  bool singles = false;  // every pixel a repeat packet of its own
};

// Each the largest of its kind within 256 MiB decoded (one square side, or
// 8192 wide for four bytes a pixel).
const KIND KINDS[] = {
    {"grey", 3, 8, 16384, 16383, 0},       {"grey_as_rgba", 3, 8, 8192, 8191, 4},
    {"grey_alpha", 3, 16, 11585, 11585, 0}, {"bgr555", 2, 16, 9459, 9459, 0},
    {"bgr", 2, 24, 9459, 9459, 0},          {"bgr_as_rgba", 2, 24, 8192, 8191, 4},
    {"bgra", 2, 32, 8192, 8191, 0},
    {"rle_bgra", 10, 32, 8192, 8191, 0},    {"rle_grey", 11, 8, 16384, 16383, 0},
    {"mapped", 1, 8, 9459, 9459, 0},        {"rle_mapped", 9, 8, 9459, 9459, 0},
    // A packet per pixel, each a repeat of one: the most packets a picture
    // can hold, two bytes of file for each byte of grey.
    {"rle_grey_singles_4096", 11, 8, 4096, 4096, 0, true},
    {"rle_grey_singles", 11, 8, 16384, 16383, 0, true},
    {"rle_bgra_singles_4096", 10, 32, 4096, 4096, 0, true},
};

// Every pixel a repeat packet of one pixel.
Bytes PackSingles(const Bytes& pixels, size_t bytes) {
  Bytes out;
  out.reserve(pixels.size() / bytes * (bytes + 1));
  for (size_t at = 0; at < pixels.size(); at += bytes) {
    out.push_back(0x80);
    out.insert(out.end(), pixels.begin() + long(at), pixels.begin() + long(at + bytes));
  }
  return out;
}

// A cheap, fixed-seed stream of bytes (the pictures are hundreds of MB).
struct NOISE {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint8_t Next() {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return uint8_t(state >> 24);
  }
};

// Painted areas: a pixel repeats its left neighbour with probability
// 23/24, so runs of a few to a hundred pixels.
Bytes Pixels(size_t count, size_t bytes) {
  NOISE noise;
  Bytes out(count * bytes);
  uint8_t pixel[4] = {};
  for (size_t p = 0; p < count; ++p) {
    if (noise.Next() % 24 == 0)
      for (size_t b = 0; b < bytes; ++b) pixel[b] = noise.Next();
    std::memcpy(&out[p * bytes], pixel, bytes);
  }
  return out;
}

Bytes PackRuns(const Bytes& pixels, size_t bytes) {
  const size_t count = pixels.size() / bytes;
  auto same = [&](size_t a, size_t b) { return std::memcmp(&pixels[a * bytes], &pixels[b * bytes], bytes) == 0; };
  Bytes out;
  out.reserve(pixels.size() / 4);
  for (size_t i = 0; i < count;) {
    size_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run > 1) {
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), pixels.begin() + long(i * bytes), pixels.begin() + long((i + 1) * bytes));
    } else {
      while (i + run < count && run < 128 && !(i + run + 1 < count && same(i + run, i + run + 1))) ++run;
      out.push_back(uint8_t(run - 1));
      out.insert(out.end(), pixels.begin() + long(i * bytes), pixels.begin() + long((i + run) * bytes));
    }
    i += run;
  }
  return out;
}

Bytes KindFile(const KIND& kind) {
  const bool mapped = kind.type == 1 || kind.type == 9;
  const size_t bytes = size_t(kind.bits / 8);
  const size_t count = size_t(kind.width) * size_t(kind.height);
  Bytes file = {0, uint8_t(mapped), uint8_t(kind.type), 0, 0, 0, uint8_t(mapped), uint8_t(mapped ? 24 : 0), 0, 0, 0, 0,
                uint8_t(kind.width), uint8_t(kind.width >> 8), uint8_t(kind.height), uint8_t(kind.height >> 8),
                uint8_t(kind.bits), 0};  // bottom row first, as most files store it
  if (mapped) {
    NOISE noise;
    for (int i = 0; i < 256 * 3; ++i) file.push_back(noise.Next());
  }
  Bytes pixels = Pixels(count, bytes);
  const Bytes data = kind.singles    ? PackSingles(pixels, bytes)
                     : kind.type >= 9 ? PackRuns(pixels, bytes)
                                      : std::move(pixels);
  // Sized once and copied into: g++ 12 takes an insert at the end for a
  // free of a pointer inside the block (-Wfree-nonheap-object), wrongly.
  const size_t header = file.size();
  file.resize(header + data.size());
  std::memcpy(file.data() + header, data.data(), data.size());
  return file;
}

// One kind's file at a time: both readers of a kind run one after the other.
const Bytes& FileOf(const KIND& kind) {
  static std::string made;
  static Bytes file;
  if (made != kind.name) {
    file = Bytes();
    file = KindFile(kind);
    made = kind.name;
  }
  return file;
}

bool EngineSameAsStb(const Bytes& file, int requested) {
  int w = 0, h = 0, n = 0, sw = 0, sh = 0, sn = 0;
  uint8_t* ours = QUORL::STB::LoadFromMemory(file.data(), int32_t(file.size()), &w, &h, &n, requested);
  uint8_t* theirs = stbi_load_from_memory(file.data(), int(file.size()), &sw, &sh, &sn, requested);
  const size_t size = size_t(w) * size_t(h) * size_t(requested ? requested : n);
  const bool same = ours && theirs && w == sw && h == sh && n == sn && std::memcmp(ours, theirs, size) == 0;
  QUORL::STB::Free(ours);
  stbi_image_free(theirs);
  return same;
}

void EngineTarga(benchmark::State& state, const KIND& kind) {
  const Bytes& file = FileOf(kind);
  if (!EngineSameAsStb(file, kind.requested)) return state.SkipWithError("the engine's pixels differ from stb_image's");
  int w = 0, h = 0, n = 0;
  for (auto _ : state) {
    uint8_t* pixels = QUORL::STB::LoadFromMemory(file.data(), int32_t(file.size()), &w, &h, &n, kind.requested);
    benchmark::DoNotOptimize(pixels);
    QUORL::STB::Free(pixels);
  }
  state.counters["MB"] = double(size_t(w) * size_t(h) * size_t(kind.requested ? kind.requested : n)) / 1e6;
}

void StbTarga(benchmark::State& state, const KIND& kind) {
  const Bytes& file = FileOf(kind);
  int w = 0, h = 0, n = 0;
  for (auto _ : state) {
    uint8_t* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, kind.requested);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.counters["MB"] = double(size_t(w) * size_t(h) * size_t(kind.requested ? kind.requested : n)) / 1e6;
}

// Registered in pairs, ours first: "Limit/<kind>/engine", "Limit/<kind>/stb".
[[maybe_unused]] const bool registered = [] {
  for (const KIND& kind : KINDS) {
    const std::string name = std::string("Limit/") + kind.name;
    benchmark::RegisterBenchmark((name + "/engine").c_str(), EngineTarga, kind)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/stb").c_str(), StbTarga, kind)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

// Argument 0: plain (type 2); 1: run-length (type 10).
BENCHMARK(Targa)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TargaStb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DdsCubeMap)->Unit(benchmark::kMillisecond);
