// Inflate throughput: 4 MB of image-like rows and 4 MB of text, compressed at
// zlib's default level, inflated by the engine's TIFF inflater, by zlib's
// uncompress and by libdeflate, each into room it already holds (a TIFF
// decoder reuses its buffer strip after strip). Every output is checked
// against the original before timing. Rates are output bytes per second.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "TIFFINFLATE.h"

namespace {

using BYTES = std::vector<uint8_t>;

constexpr size_t SIZE = 4 << 20;

// RGB rows with gradients, a little noise and flat patches.
BYTES ImageRows() {
  std::mt19937 random(4);
  const size_t width = 640;
  BYTES data(SIZE);
  for (size_t i = 0; i < SIZE; ++i) {
    const size_t pixel = i / 3, x = pixel % width, y = pixel / width;
    const int channel = static_cast<int>(i % 3);
    int value = static_cast<int>((x * (channel + 1) + y * 2) / 3 % 256);
    if ((x / 64 + y / 64) % 3 == 0)
      value = 40 * channel + 20;
    else
      value += static_cast<int>(random() % 4);
    data[i] = static_cast<uint8_t>(value);
  }
  return data;
}

// Spanish prose from a vocabulary of game words.
BYTES Text() {
  static const char* const words[] = {"la",      "carta",  "del",   "mazo",    "roba",   "turno",  "enemigo",
                                      "jugador", "oro",    "poder", "escudo",  "ataque", "de",     "y",
                                      "con",     "maná",   "fase",  "final",   "robar",  "mesa",   "el",
                                      "una",     "veneno", "fuego", "hechizo", "sobre",  "cuando", "gana"};
  std::mt19937 random(8);
  BYTES data;
  while (data.size() < SIZE) {
    const char* word = words[random() % (sizeof(words) / sizeof(words[0]))];
    while (*word) data.push_back(static_cast<uint8_t>(*word++));
    data.push_back(random() % 9 == 0 ? '.' : ' ');
    if (random() % 40 == 0) data.push_back('\n');
  }
  data.resize(SIZE);
  return data;
}

struct INPUT {
  BYTES original;
  BYTES stream;
};

INPUT Compressed(BYTES original) {
  INPUT in{std::move(original), BYTES(compressBound(SIZE))};
  uLongf size = static_cast<uLongf>(in.stream.size());
  compress2(in.stream.data(), &size, in.original.data(), SIZE, Z_DEFAULT_COMPRESSION);
  in.stream.resize(size);
  return in;
}

// 0: image rows; 1: text.
const INPUT& Input(int kind) {
  static const INPUT image = Compressed(ImageRows());
  static const INPUT text = Compressed(Text());
  return kind == 0 ? image : text;
}

void Fail(benchmark::State& state, const char* what) {
  state.SkipWithError(what);
  std::fprintf(stderr, "%s\n", what);
}

void Quorl(benchmark::State& state) {
  const INPUT& in = Input(static_cast<int>(state.range(0)));
  TiffInflateBuffer output;
  if (InflateTiffZlib(in.stream.data(), in.stream.size(), output, SIZE) != TIFFINFLATE::OK ||
      BYTES(output.data, output.data + output.length) != in.original)
    return Fail(state, "InflateTiffZlib output differs");
  for (auto _ : state) {
    const int result = InflateTiffZlib(in.stream.data(), in.stream.size(), output, SIZE);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(output.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIZE);
}

void Zlib(benchmark::State& state) {
  const INPUT& in = Input(static_cast<int>(state.range(0)));
  BYTES output(SIZE);
  uLongf size = SIZE;
  if (uncompress(output.data(), &size, in.stream.data(), in.stream.size()) != Z_OK || output != in.original)
    return Fail(state, "uncompress output differs");
  for (auto _ : state) {
    size = SIZE;
    const int result = uncompress(output.data(), &size, in.stream.data(), in.stream.size());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIZE);
}

void Libdeflate(benchmark::State& state) {
  const INPUT& in = Input(static_cast<int>(state.range(0)));
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  BYTES output(SIZE);
  size_t size = 0;
  if (libdeflate_zlib_decompress(decompressor, in.stream.data(), in.stream.size(), output.data(), SIZE, &size) !=
          LIBDEFLATE_SUCCESS ||
      output != in.original) {
    libdeflate_free_decompressor(decompressor);
    return Fail(state, "libdeflate output differs");
  }
  for (auto _ : state) {
    const auto result =
        libdeflate_zlib_decompress(decompressor, in.stream.data(), in.stream.size(), output.data(), SIZE, &size);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(output.data());
  }
  libdeflate_free_decompressor(decompressor);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIZE);
}

// Argument 0: image rows; 1: text.
BENCHMARK(Quorl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Zlib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Libdeflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
