// The material library's CPU side: a texture description shared by many
// cards (the lookup every later use pays, under the library's lock), a
// material object read again (parse, lookup, per-key update), and the
// first decode of a description against the cached one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "IMAGE.h"
#include "MATERIAL.h"
#include "STB.h"
#include "TEXTURE.h"

namespace {

using QUORL::IMAGECACHE;
using QUORL::MATERIAL;
using QUORL::TEXTURE;

// A texture root holding one 64 x 64 RGBA picture, "card.png" (written
// through the engine's PNG writer).
struct ROOT {
  std::string folder;
  ROOT() {
    char pattern[] = "/tmp/quorlmaterialbenchXXXXXX";
    folder = mkdtemp(pattern);
    MATERIAL::LIBRARY::Instance()->SetRoot(folder);
    const std::vector<uint8_t> pixels(64 * 64 * 4, 128);
    QUORL::STB::WritePNG((folder + "/card.png").c_str(), 64, 64, 4, pixels.data(), 64 * 4);
  }
  ~ROOT() {
    MATERIAL::LIBRARY::Destroy();
    IMAGECACHE::DestroyInstance();
    std::filesystem::remove_all(folder);
  }
};

void SharedDescriptionLookup(benchmark::State& state) {
  ROOT root;
  MATERIAL::LIBRARY* library = MATERIAL::LIBRARY::Instance();
  for (int i = 0; i < 200; i++) library->GetTexture("rgba(0," + std::to_string(i) + ",0,1)");
  library->GetTexture("card.png");
  for (auto _ : state) benchmark::DoNotOptimize(library->GetTexture("card.png"));
}
BENCHMARK(SharedDescriptionLookup);

void MaterialObjectReadAgain(benchmark::State& state) {
  ROOT root;
  MATERIAL::LIBRARY* library = MATERIAL::LIBRARY::Instance();
  const std::string text =
      R"j({"name":"card","albedo":"card.png","normal":"card.png","cutoff":0.3,"blending":"no","dissolve":1})j";
  library->CreateFromJSON(text);
  for (auto _ : state) benchmark::DoNotOptimize(library->CreateFromJSON(text));
}
BENCHMARK(MaterialObjectReadAgain);

void FileDescriptionFirstDecode(benchmark::State& state) {
  ROOT root;
  for (auto _ : state) {
    TEXTURE texture;
    texture.Create("card.png");
    state.PauseTiming();
    IMAGECACHE::DestroyInstance();  // so the next one decodes again
    state.ResumeTiming();
  }
}
BENCHMARK(FileDescriptionFirstDecode);

void FileDescriptionCached(benchmark::State& state) {
  ROOT root;
  TEXTURE first;
  first.Create("card.png");
  for (auto _ : state) {
    TEXTURE texture;
    benchmark::DoNotOptimize(texture.Create("card.png"));
  }
}
BENCHMARK(FileDescriptionCached);

}  // namespace
