// PNG decoding through QUORL::STB::LoadPNGFrames (the file readers of both
// layers) and QUORL::STB::LoadFromMemory (pictures handed over in memory)
// beside stb_image itself (and libspng as a reference line): a 2048 x 2048
// RGBA still picture, and a 60-frame 256 x 256 RGBA animation beside
// stb_image decoding the same 60 frames as standalone PNGs plus one canvas
// copy each. Before timing, every line decodes once and checks that its
// pixels equal the picture that was written, so the work compared is the
// same and every line starts timing from the same state of the heap (a
// check that held two 16 MB pictures in one line only would leave that
// line's heap laid out differently).
#include <benchmark/benchmark.h>
#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "PngWriter.h"
#include "STB.h"
#include "StbImage.h"

using namespace pngfixture;

namespace {

// Smooth gradients with a little noise: compresses like a painted texture.
Picture Texture(uint32_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Picture picture = Solid(size, size, {0, 0, 0, 0});
  uint8_t* p = picture.pixels.data();
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x, p += 4) {
      p[0] = uint8_t((x + seed * 8) * 255 / size + random() % 8);
      p[1] = uint8_t(y * 255 / size + random() % 8);
      p[2] = uint8_t(((x ^ y) + seed) & 0xFF);
      p[3] = uint8_t(192 + random() % 64);
    }
  return picture;
}

struct Still {
  Still() : picture(Texture(2048, 1)), file(StillPNG(picture)) {}
  Picture picture;
  Bytes file;
};

const Still& TheStill() {
  static const Still still;
  return still;
}

struct Animation {
  Animation() {
    std::vector<Frame> frames;
    for (uint32_t i = 0; i < 60; ++i) {
      Frame frame;
      frame.picture = Texture(256, i + 1);
      frames.push_back(frame);
      standalone.push_back(StillPNG(frame.picture));
      pictures.push_back(frame.picture.pixels);
    }
    file = AnimatedPNG(256, 256, frames);
  }
  Bytes file;
  std::vector<Bytes> standalone;
  std::vector<Bytes> pictures;
};

const Animation& TheAnimation() {
  static const Animation animation;
  return animation;
}

// The frames LoadPNGFrames gives, freed when done.
struct Frames {
  explicit Frames(const Bytes& file) { QUORL::STB::LoadPNGFrames(file.data(), int32_t(file.size()), &record); }
  ~Frames() {
    for (int i = 0; record.frames && i < record.frameCount; ++i) QUORL::STB::Free(record.frames[i]);
    QUORL::STB::Free(record.frames);
  }
  QUORL::STB::FRAMESET record = {};
};

bool Same(const Bytes& picture, const uint8_t* pixels) {
  return pixels && std::memcmp(picture.data(), pixels, picture.size()) == 0;
}

// stb_image's decode of one PNG, checked against the picture written.
bool StbDecodes(const Bytes& png, const Bytes& picture) {
  int w = 0, h = 0, n = 0;
  uint8_t* pixels = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
  const bool same = size_t(w) * size_t(h) * 4 == picture.size() && Same(picture, pixels);
  stbi_image_free(pixels);
  return same;
}

void BM_Still_LoadPNGFrames(benchmark::State& state) {
  const Still& still = TheStill();
  {
    Frames check(still.file);
    if (!check.record.success || check.record.channels != 4 || !Same(still.picture.pixels, check.record.frames[0]))
      return state.SkipWithError("LoadPNGFrames differs from the picture");
  }
  for (auto _ : state) {
    Frames frames(still.file);
    benchmark::DoNotOptimize(frames.record.frames);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2048 * 2048 * 4);
}
BENCHMARK(BM_Still_LoadPNGFrames)->Unit(benchmark::kMillisecond);

void BM_Still_stbi_load_from_memory(benchmark::State& state) {
  const Still& still = TheStill();
  if (!StbDecodes(still.file, still.picture.pixels)) return state.SkipWithError("stb_image differs from the picture");
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    uint8_t* pixels = stbi_load_from_memory(still.file.data(), int(still.file.size()), &w, &h, &n, 0);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2048 * 2048 * 4);
}
BENCHMARK(BM_Still_stbi_load_from_memory)->Unit(benchmark::kMillisecond);

// The path of a picture handed over in memory (QUORL::IMAGE and GRPIMAGE
// LoadFromMemory, base64 and embedded textures): no frame reader at all.
void BM_Still_LoadFromMemory(benchmark::State& state) {
  const Still& still = TheStill();
  {
    int w = 0, h = 0, n = 0;
    uint8_t* pixels = QUORL::STB::LoadFromMemory(still.file.data(), int32_t(still.file.size()), &w, &h, &n, 4);
    const bool same = Same(still.picture.pixels, pixels);
    QUORL::STB::Free(pixels);
    if (!same) return state.SkipWithError("LoadFromMemory differs from the picture");
  }
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    uint8_t* pixels = QUORL::STB::LoadFromMemory(still.file.data(), int32_t(still.file.size()), &w, &h, &n, 4);
    benchmark::DoNotOptimize(pixels);
    QUORL::STB::Free(pixels);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2048 * 2048 * 4);
}
BENCHMARK(BM_Still_LoadFromMemory)->Unit(benchmark::kMillisecond);

void BM_Still_spng(benchmark::State& state) {
  const Still& still = TheStill();
  std::vector<uint8_t> out(size_t(2048) * 2048 * 4);
  auto decode = [&] {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, still.file.data(), still.file.size());
    const int result = spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_RGBA8, 0);
    spng_ctx_free(ctx);
    return result;
  };
  if (decode() != 0 || std::memcmp(out.data(), still.picture.pixels.data(), out.size()) != 0)
    return state.SkipWithError("libspng differs from the picture");
  for (auto _ : state) benchmark::DoNotOptimize(decode());
  state.SetBytesProcessed(int64_t(state.iterations()) * 2048 * 2048 * 4);
}
BENCHMARK(BM_Still_spng)->Unit(benchmark::kMillisecond);

void BM_Animation_LoadPNGFrames(benchmark::State& state) {
  const Animation& animation = TheAnimation();
  {
    Frames check(animation.file);
    if (!check.record.success || check.record.frameCount != 60)
      return state.SkipWithError("the animation did not load");
    for (int i = 0; i < 60; ++i)
      if (!Same(animation.pictures[size_t(i)], check.record.frames[i]))
        return state.SkipWithError("a composed frame differs from its picture");
  }
  for (auto _ : state) {
    Frames frames(animation.file);
    benchmark::DoNotOptimize(frames.record.frames);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 60);
}
BENCHMARK(BM_Animation_LoadPNGFrames)->Unit(benchmark::kMillisecond);

void BM_Animation_stb_standalone_frames(benchmark::State& state) {
  const Animation& animation = TheAnimation();
  const size_t canvas = size_t(256) * 256 * 4;
  for (size_t i = 0; i < 60; ++i)
    if (!StbDecodes(animation.standalone[i], animation.pictures[i]))
      return state.SkipWithError("stb_image differs from a frame's picture");
  for (auto _ : state) {
    std::vector<uint8_t*> frames;
    for (const Bytes& png : animation.standalone) {
      int w = 0, h = 0, n = 0;
      uint8_t* pixels = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
      uint8_t* copy = static_cast<uint8_t*>(std::malloc(canvas));
      std::memcpy(copy, pixels, canvas);
      stbi_image_free(pixels);
      frames.push_back(copy);
    }
    benchmark::DoNotOptimize(frames.data());
    for (uint8_t* frame : frames) std::free(frame);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 60);
}
BENCHMARK(BM_Animation_stb_standalone_frames)->Unit(benchmark::kMillisecond);

}  // namespace
