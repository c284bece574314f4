// UTF8View over 10 MB of well-formed Spanish text beside utfcpp's unchecked
// decoder (which trusts its input and validates nothing). Both walks sum the
// code points so neither loop can be dropped; the code points are checked
// equal once before timing. Target: UTF8View within 1.2x of utfcpp.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "UTF8View.h"
#include "utf8.h"

namespace {

const std::string& SpanishText() {
  static const std::string text = [] {
    const std::string sentence =
        "El pequeño dragón jugó su última carta: «¡Fuego!», gritó, y la señora Núñez sonrió. "
        "¿Quién ganará la partida? Él lo sabía: más allá del río, la cigüeña esperaba. ";
    std::string all;
    while (all.size() < 10u * 1024u * 1024u) all += sentence;
    return all;
  }();
  return text;
}

uint64_t SumUtfcpp(const std::string& text) {
  uint64_t sum = 0;
  const char* i = text.data();
  const char* end = i + text.size();
  while (i < end) sum += utf8::unchecked::next(i);
  return sum;
}

uint64_t SumView(const std::string& text) {
  uint64_t sum = 0;
  for (uint32_t c : UTF8View(text)) sum += c;
  return sum;
}

bool SameCodePoints() {
  const std::string& text = SpanishText();
  const char* i = text.data();
  const char* end = i + text.size();
  UTF8View view(text);
  auto walk = view.begin();
  for (; i < end && walk != view.end(); ++walk)
    if (utf8::unchecked::next(i) != *walk) return false;
  return i == end && !(walk != view.end());
}

void BM_Utf8View(benchmark::State& state) {
  const std::string& text = SpanishText();
  for (auto _ : state) benchmark::DoNotOptimize(SumView(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Utfcpp(benchmark::State& state) {
  const std::string& text = SpanishText();
  for (auto _ : state) benchmark::DoNotOptimize(SumUtfcpp(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

const bool checked = [] {
  if (!SameCodePoints()) {
    std::fprintf(stderr, "UTF8View and utfcpp disagree on the text\n");
    std::exit(1);
  }
  return true;
}();

}  // namespace

BENCHMARK(BM_Utf8View)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utfcpp)->Unit(benchmark::kMillisecond);
