// Inflate throughput: image-like rows and text, 4 MB and 48 MB of each,
// compressed at zlib's default level, inflated by the engine's inflater (INFLATE.h),
// by zlib's uncompress and by libdeflate. Each inflates into room it already
// holds (a TIFF decoder reuses its buffer strip after strip) or, in the
// "fresh" runs, into room allocated anew for every inflate (a picture's first
// strip). Every output is checked against the original before timing. Rates
// are output bytes per second.
//
// Arguments: kind (0 image rows, 1 text), size in MB, fresh (0 or 1).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "INFLATE.h"

namespace {

using BYTES = std::vector<uint8_t>;

// RGB rows with gradients, a little noise and flat patches.
BYTES ImageRows(size_t size) {
  std::mt19937 random(4);
  const size_t width = 640;
  BYTES data(size);
  for (size_t i = 0; i < size; ++i) {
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
BYTES Text(size_t size) {
  static const char* const words[] = {"la",      "carta",  "del",   "mazo",    "roba",   "turno",  "enemigo",
                                      "jugador", "oro",    "poder", "escudo",  "ataque", "de",     "y",
                                      "con",     "maná",   "fase",  "final",   "robar",  "mesa",   "el",
                                      "una",     "veneno", "fuego", "hechizo", "sobre",  "cuando", "gana"};
  std::mt19937 random(8);
  BYTES data;
  while (data.size() < size) {
    const char* word = words[random() % (sizeof(words) / sizeof(words[0]))];
    while (*word) data.push_back(static_cast<uint8_t>(*word++));
    data.push_back(random() % 9 == 0 ? '.' : ' ');
    if (random() % 40 == 0) data.push_back('\n');
  }
  data.resize(size);
  return data;
}

struct INPUT {
  BYTES original;
  BYTES stream;
  size_t Size() const { return original.size(); }
};

INPUT Compressed(BYTES original) {
  INPUT in{std::move(original), {}};
  in.stream.resize(compressBound(static_cast<uLong>(in.original.size())));
  uLongf size = static_cast<uLongf>(in.stream.size());
  compress2(in.stream.data(), &size, in.original.data(), static_cast<uLong>(in.original.size()), Z_DEFAULT_COMPRESSION);
  in.stream.resize(size);
  return in;
}

// Made once per kind and size.
const INPUT& Input(const benchmark::State& state) {
  static std::map<std::pair<int64_t, int64_t>, INPUT> made;
  const auto key = std::make_pair(state.range(0), state.range(1));
  auto found = made.find(key);
  if (found == made.end()) {
    const size_t size = static_cast<size_t>(state.range(1)) << 20;
    found = made.emplace(key, Compressed(state.range(0) == 0 ? ImageRows(size) : Text(size))).first;
  }
  return found->second;
}

bool Fresh(const benchmark::State& state) { return state.range(2) != 0; }

void Fail(benchmark::State& state, const char* what) {
  state.SkipWithError(what);
  std::fprintf(stderr, "%s\n", what);
}

void Quorl(benchmark::State& state) {
  const INPUT& in = Input(state);
  const size_t size = in.Size();
  InflateBuffer output;
  if (InflateZlib(in.stream.data(), in.stream.size(), output, size) != INFLATE::OK ||
      BYTES(output.data, output.data + output.length) != in.original)
    return Fail(state, "InflateZlib output differs");
  for (auto _ : state) {
    if (Fresh(state)) output = InflateBuffer();
    const int result = InflateZlib(in.stream.data(), in.stream.size(), output, size);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(output.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Room of the original's size, not cleared, as the peers are handed it.
std::unique_ptr<uint8_t[]> Room(size_t size) { return std::unique_ptr<uint8_t[]>(new uint8_t[size]); }

bool Same(const uint8_t* output, const INPUT& in) { return std::equal(in.original.begin(), in.original.end(), output); }

void Zlib(benchmark::State& state) {
  const INPUT& in = Input(state);
  const size_t size = in.Size();
  auto output = Room(size);
  uLongf length = size;
  if (uncompress(output.get(), &length, in.stream.data(), in.stream.size()) != Z_OK || !Same(output.get(), in))
    return Fail(state, "uncompress output differs");
  for (auto _ : state) {
    if (Fresh(state)) output = Room(size);
    length = size;
    const int result = uncompress(output.get(), &length, in.stream.data(), in.stream.size());
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(output.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void Libdeflate(benchmark::State& state) {
  const INPUT& in = Input(state);
  const size_t size = in.Size();
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  auto output = Room(size);
  size_t length = 0;
  if (libdeflate_zlib_decompress(decompressor, in.stream.data(), in.stream.size(), output.get(), size, &length) !=
          LIBDEFLATE_SUCCESS ||
      !Same(output.get(), in)) {
    libdeflate_free_decompressor(decompressor);
    return Fail(state, "libdeflate output differs");
  }
  for (auto _ : state) {
    if (Fresh(state)) output = Room(size);
    const auto result =
        libdeflate_zlib_decompress(decompressor, in.stream.data(), in.stream.size(), output.get(), size, &length);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(output.get());
  }
  libdeflate_free_decompressor(decompressor);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void Arguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "MB", "fresh"});
  for (int64_t fresh : {0, 1})
    for (int64_t mb : {4, 48})
      for (int64_t kind : {0, 1}) b->Args({kind, mb, fresh});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Quorl)->Apply(Arguments);
BENCHMARK(Zlib)->Apply(Arguments);
BENCHMARK(Libdeflate)->Apply(Arguments);

}  // namespace
