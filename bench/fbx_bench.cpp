// The text FBX reader's array readers over 1,000,000 values beside the C
// library's strtod/strtol loops and std::from_chars over the same text. Every
// reader's values are checked against strtod's (1e-12 relative) and strtol's
// before anything is timed.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "MODELFBX.h"

namespace {

constexpr int64_t Count = 1000000;

// An array block's body as the grammar leaves it: "a: " + values + NUL.
struct BODY {
  std::string text;
  std::string_view View() const { return text; }
  const char* Values() const { return text.c_str() + 3; }
};

// Vertex-like coordinates as exporters write them (%.17g, some with exponents).
const BODY& Doubles() {
  static const BODY body = [] {
    std::mt19937_64 random(46);
    std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
    BODY made{"a: "};
    char number[40];
    for (int64_t i = 0; i < Count; ++i) {
      const double value = i % 50 == 0 ? coordinate(random) * 1e-7 : coordinate(random);
      std::snprintf(number, sizeof number, i ? ",%.17g" : "%.17g", value);
      made.text += number;
    }
    made.text += '\0';
    return made;
  }();
  return body;
}

// Polygon vertex indices: ascending with every third one complemented.
const BODY& Ints() {
  static const BODY body = [] {
    BODY made{"a: "};
    for (int64_t i = 0; i < Count; ++i) {
      const int32_t value = i % 3 == 2 ? int32_t(-1 - i) : int32_t(i);
      made.text += (i ? "," : "") + std::to_string(value);
    }
    made.text += '\0';
    return made;
  }();
  return body;
}

std::vector<double> Strtod(const BODY& body) {
  std::vector<double> values(Count);
  const char* p = body.Values();
  for (double& value : values) {
    char* end = nullptr;
    value = std::strtod(p, &end);
    p = end + 1;
  }
  return values;
}

std::vector<double> FromCharsDouble(const BODY& body) {
  std::vector<double> values(Count);
  const char* p = body.Values();
  const char* end = body.text.data() + body.text.size();
  for (double& value : values) p = std::from_chars(p, end, value).ptr + 1;
  return values;
}

std::vector<int32_t> Strtol(const BODY& body) {
  std::vector<int32_t> values(Count);
  const char* p = body.Values();
  for (int32_t& value : values) {
    char* end = nullptr;
    value = int32_t(std::strtol(p, &end, 10));
    p = end + 1;
  }
  return values;
}

std::vector<int32_t> FromCharsInt(const BODY& body) {
  std::vector<int32_t> values(Count);
  const char* p = body.Values();
  const char* end = body.text.data() + body.text.size();
  for (int32_t& value : values) p = std::from_chars(p, end, value).ptr + 1;
  return values;
}

bool CheckDoubles() {
  const std::vector<double> expected = Strtod(Doubles());
  const std::vector<double> ours = QUORL::FBX::ReadDoubleArray(Doubles().View(), Count);
  const std::vector<double> charconv = FromCharsDouble(Doubles());
  for (int64_t i = 0; i < Count; ++i) {
    const double tolerance = std::fabs(expected[i]) * 1e-12;
    if (std::fabs(ours[i] - expected[i]) > tolerance || std::fabs(charconv[i] - expected[i]) > tolerance) {
      std::fprintf(stderr, "value %lld differs: %.17g %.17g %.17g\n", (long long)i, expected[i], ours[i], charconv[i]);
      return false;
    }
  }
  return true;
}

bool CheckInts() {
  QUORL::FBX::CONVERSION status;
  const std::vector<int32_t> expected = Strtol(Ints());
  return !status.failed && QUORL::FBX::ReadInt32Array(Ints().View(), Count, status) == expected &&
         QUORL::FBX::ReadIntArray(Ints().View(), Count, status) == expected && FromCharsInt(Ints()) == expected &&
         !status.failed;
}

void ReadDoubleArray(benchmark::State& state) {
  if (!CheckDoubles()) return state.SkipWithError("values differ");
  for (auto _ : state) benchmark::DoNotOptimize(QUORL::FBX::ReadDoubleArray(Doubles().View(), Count));
  state.SetItemsProcessed(state.iterations() * Count);
}

void StrtodLoop(benchmark::State& state) {
  Doubles();
  for (auto _ : state) benchmark::DoNotOptimize(Strtod(Doubles()));
  state.SetItemsProcessed(state.iterations() * Count);
}

void FromCharsDoubleLoop(benchmark::State& state) {
  Doubles();
  for (auto _ : state) benchmark::DoNotOptimize(FromCharsDouble(Doubles()));
  state.SetItemsProcessed(state.iterations() * Count);
}

void ReadInt32Array(benchmark::State& state) {
  if (!CheckInts()) return state.SkipWithError("values differ");
  QUORL::FBX::CONVERSION status;
  for (auto _ : state) benchmark::DoNotOptimize(QUORL::FBX::ReadInt32Array(Ints().View(), Count, status));
  state.SetItemsProcessed(state.iterations() * Count);
}

void StrtolLoop(benchmark::State& state) {
  Ints();
  for (auto _ : state) benchmark::DoNotOptimize(Strtol(Ints()));
  state.SetItemsProcessed(state.iterations() * Count);
}

void FromCharsIntLoop(benchmark::State& state) {
  Ints();
  for (auto _ : state) benchmark::DoNotOptimize(FromCharsInt(Ints()));
  state.SetItemsProcessed(state.iterations() * Count);
}

}  // namespace

BENCHMARK(ReadDoubleArray)->Unit(benchmark::kMillisecond);
BENCHMARK(StrtodLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(FromCharsDoubleLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadInt32Array)->Unit(benchmark::kMillisecond);
BENCHMARK(StrtolLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(FromCharsIntLoop)->Unit(benchmark::kMillisecond);
