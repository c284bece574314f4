// The older layer's texture-detail scaling: PICTURESCALE::ScaleDown (what
// GRPIMAGE::ApplyTextureQuality runs on every frame) beside
// stb_image_resize's stbir_resize_uint8 with its default filters (what it
// ran before), on the tall, narrow pictures whose filter tables made
// stb_image_resize's work grow with the square of the taller side, and on a
// square picture for reference:
//
//   Scale/<w>/<h>/<frames>/<detail>      ours, every frame, fresh output
//   Stbir/<w>/<h>/<frames>/<detail>      stb_image_resize on the same frames
//   Factory/<w>/<h>/<frames>             GRPIMAGEFACTORY::CreateImage of a
//                                        GIF of that canvas at detail 3:
//                                        read, decode, flip and scale
//
// Each case scales RGBA noise. The outputs are not compared (the filters
// differ); their sizes are the same.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "GRPCONFIG.h"
#include "GRPIMAGE.h"
#include "image/PICTURESCALE.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include "stb_image_resize.h"
#pragma GCC diagnostic pop

namespace {

using Bytes = std::vector<uint8_t>;

// The side factor of each texture detail level.
double Factor(int detail) {
  switch (detail) {
    case 1: return 0.125;
    case 2: return 0.25;
    case 3: return 0.5;
    default: return 0.75;
  }
}

std::vector<Bytes> NoiseFrames(int width, int height, int frames) {
  std::mt19937 random(11);
  std::vector<Bytes> out(size_t(frames), Bytes(size_t(width) * size_t(height) * 4));
  for (Bytes& frame : out)
    for (uint8_t& byte : frame) byte = uint8_t(random());
  return out;
}

void Scale(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1)), frames = int(state.range(2));
  const double factor = Factor(int(state.range(3)));
  const int newWidth = int(width * factor), newHeight = int(height * factor);
  const std::vector<Bytes> pixels = NoiseFrames(width, height, frames);
  for (auto _ : state)
    for (const Bytes& frame : pixels) {
      uint8_t* out = QUORL::PICTURESCALE::ScaleDown(frame.data(), width, height, 4, newWidth, newHeight);
      benchmark::DoNotOptimize(out);
      std::free(out);
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * frames * width * int64_t(height) * 4);
}

void Stbir(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1)), frames = int(state.range(2));
  const double factor = Factor(int(state.range(3)));
  const int newWidth = int(width * factor), newHeight = int(height * factor);
  const std::vector<Bytes> pixels = NoiseFrames(width, height, frames);
  Bytes out(size_t(newWidth) * size_t(newHeight) * 4);
  for (auto _ : state)
    for (const Bytes& frame : pixels) {
      stbir_resize_uint8(frame.data(), width, height, 0, out.data(), newWidth, newHeight, 0, 4);
      benchmark::DoNotOptimize(out.data());
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * frames * width * int64_t(height) * 4);
}

// A GIF whose screen is width x height pixels, each frame one pixel.
Bytes CanvasGif(int width, int height, int frames) {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', uint8_t(width), uint8_t(width >> 8), uint8_t(height),
               uint8_t(height >> 8), 0x81, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  for (int f = 0; f < frames; ++f) {
    const uint8_t index = uint8_t(1 + f % 3);
    const unsigned codes = 4u | (unsigned(index) << 3) | (5u << 6);
    gif.insert(gif.end(), {0x21, 0xF9, 0x04, 0x04, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2,
                           uint8_t(codes), uint8_t(codes >> 8), 0});
  }
  gif.push_back(';');
  return gif;
}

void Factory(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1)), frames = int(state.range(2));
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("texturedetail_bench_" + std::to_string(width) + "x" + std::to_string(height) +
                                      ".gif");
  const Bytes gif = CanvasGif(width, height, frames);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
  GRPCONFIG::TextureDetail = 3;
  for (auto _ : state) {
    GRPIMAGE* image = GRPIMAGEFACTORY::GetInstance()->CreateImage(path.string());
    if (!image || image->GetHeight() != height / 2 || image->GetBufferCount() != frames) {
      state.SkipWithError("the GIF did not load at half its size");
      delete image;
      break;
    }
    delete image;
  }
  GRPCONFIG::TextureDetail = 5;
  std::filesystem::remove(path);
}

// The two pictures of the report (6 x 55512, 2 frames; 182 x 51043, 3
// frames) at texture detail 3, the narrow one at detail 4 too, and a square
// 2048 x 2048 picture at detail 3 and 4.
void Shapes(benchmark::internal::Benchmark* bench) {
  bench->Args({6, 55512, 2, 3})->Args({182, 51043, 3, 3})->Args({6, 55512, 2, 4})->Args({2048, 2048, 1, 3})
      ->Args({2048, 2048, 1, 4})->Unit(benchmark::kMillisecond);
}

BENCHMARK(Scale)->Apply(Shapes);
BENCHMARK(Stbir)->Apply(Shapes)->Iterations(1);
BENCHMARK(Factory)->Args({6, 55512, 2})->Args({182, 51043, 3})->Unit(benchmark::kMillisecond);

}  // namespace
