// The text FBX reader's number parsers over a million generated values
// beside the C library's strtod / strtoll and std::from_chars (glibc,
// libstdc++). The decimals have up to 15 significant digits and exponents
// within +-30, written plain, fixed and scientific as exporters write them;
// the integers are those of index and key-time arrays (up to 12 digits,
// signed). Before timing, every value is compared: the integers must equal
// from_chars's, the decimals lie within 1e-12 of strtod's, and the largest
// distance in units in the last place is reported (the reader's sum is not
// correctly rounded: strtod's is). Target: ParseDecimal at least as fast as
// strtod.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "GRPFILE3DFBX.h"

namespace {

// Generates one fixed set of decimal texts and one of integer texts, then times three parsers on
// each set over the same values. Every benchmark first calls its agreement check, which builds the
// set on first use and compares the parsers, so neither generation nor comparison falls inside a
// timing loop. After a failed check the benchmark returns without timing. The sets and the check
// results are function-local statics, shared by the benchmarks of one kind for the rest of the
// process.
constexpr int kValues = 1000000;

// The texts, zero-terminated one after another, in both widths.
struct TEXTS {
  std::string narrow;
  // Holds narrow unit for unit, so one entry of starts addresses the same number in both strings.
  std::u16string wide;
  std::vector<uint32_t> starts;
  // Lengths leave out the terminator. Only from_chars uses them, as its end pointer; the other
  // parsers get a start pointer alone.
  std::vector<uint32_t> lengths;
};

TEXTS Make(bool decimals) {
  TEXTS texts;
  // The fixed seed makes every run parse the same texts. Adding, removing or reordering a draw
  // below changes the values that follow it.
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<int> digitCount(1, decimals ? 15 : 12), exponent(-30, 30), form(0, 2), digit(0, 9);
  for (int i = 0; i < kValues; i++) {
    std::string digits;
    const int count = digitCount(random);
    // The first digit is never zero: 1 + digit % 9 takes 0 to 8 onto 1 to 9, and 9 back onto 1. So
    // no value is zero, which the division by the reference in DecimalsAgree relies on.
    for (int d = 0; d < count; d++) digits += static_cast<char>('0' + (d == 0 ? 1 + digit(random) % 9 : digit(random)));
    std::string text = random() & 1 ? "-" : "";
    if (!decimals)
      text += digits;
    else if (const int kind = form(random); kind == 0)
      text += digits;
    else if (kind == 1) {
      // The point may fall at either end. With digits 123, position 0 gives 0.123, position 1
      // gives 1.23 and position 3 gives 123 followed by a bare point.
      const size_t point = random() % (digits.size() + 1);
      text += (point == 0 ? "0" : digits.substr(0, point)) + "." + digits.substr(point);
    } else
      text += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent(random));
    // 32 bits are enough: the longest text is a sign, 15 digits, a point, an e and a signed
    // two-digit exponent, 22 characters with the terminator, so a million texts take at most 22
    // million.
    texts.starts.push_back(static_cast<uint32_t>(texts.narrow.size()));
    texts.lengths.push_back(static_cast<uint32_t>(text.size()));
    texts.narrow += text;
    texts.narrow += '\0';
  }
  texts.wide.assign(texts.narrow.begin(), texts.narrow.end());
  return texts;
}

const TEXTS& Decimals() {
  static const TEXTS texts = Make(true);
  return texts;
}

const TEXTS& Integers() {
  static const TEXTS texts = Make(false);
  return texts;
}

// Counts the representable doubles between a and b by comparing their bit patterns as integers;
// neighbouring values are 1 apart.
uint64_t UlpDistance(double a, double b) {
  int64_t x, y;
  std::memcpy(&x, &a, 8);
  std::memcpy(&y, &b, 8);
  // Doubles are sign and magnitude, so the raw bits of negative values run backwards. This
  // subtraction turns them round and joins both halves at zero: -0.0, whose bits are INT64_MIN,
  // becomes 0, and the smallest negative double becomes -1.
  if (x < 0) x = INT64_MIN - x;
  if (y < 0) y = INT64_MIN - y;
  return x > y ? static_cast<uint64_t>(x - y) : static_cast<uint64_t>(y - x);
}

// Compares every value once; false stops the benchmarks that need it.
bool DecimalsAgree(benchmark::State& state) {
  // -1 means not compared yet, 1 agreed, 0 differed. The loop can only lower 1 to 0, and later
  // calls reuse the result but still mark their own state as skipped.
  static int checked = -1;
  static double worstError = 0.0;
  static uint64_t worstUlps = 0;
  if (checked < 0) {
    const TEXTS& texts = Decimals();
    checked = 1;
    for (int i = 0; i < kValues; i++) {
      const double ours = GRPFILE3DFBX::ParseDecimal(texts.wide.data() + texts.starts[i]);
      const double theirs = std::strtod(texts.narrow.data() + texts.starts[i], nullptr);
      // from_chars leaves its output untouched when it fails, so a failed parse stays at 0 and is
      // caught below, as no generated value is zero.
      double peer = 0.0;
      const char* begin = texts.narrow.data() + texts.starts[i];
      std::from_chars(begin, begin + texts.lengths[i], peer);
      // Both library parsers round correctly, so these two must be equal to the last bit; only the
      // reader gets a tolerance.
      if (peer != theirs) checked = 0;
      const double error = std::fabs(ours - theirs) / std::fabs(theirs);
      // Written as a negated less-than so that a NaN from the reader also counts as disagreement.
      if (!(error < 1e-12)) checked = 0;
      if (error > worstError) worstError = error;
      const uint64_t ulps = UlpDistance(ours, theirs);
      if (ulps > worstUlps) worstUlps = ulps;
    }
    std::printf("decimals: largest relative error %.3g, largest distance %llu ULP\n", worstError,
                static_cast<unsigned long long>(worstUlps));
  }
  if (!checked) state.SkipWithError("the parsers disagree");
  state.counters["max_ulp"] = static_cast<double>(worstUlps);
  return checked;
}

// Works like DecimalsAgree but without tolerance: from_chars is the reference, and both
// ParseInteger and strtoll must equal it exactly.
bool IntegersAgree(benchmark::State& state) {
  static int checked = -1;
  if (checked < 0) {
    const TEXTS& texts = Integers();
    checked = 1;
    for (int i = 0; i < kValues; i++) {
      const char* begin = texts.narrow.data() + texts.starts[i];
      int64_t peer = 0;
      std::from_chars(begin, begin + texts.lengths[i], peer);
      if (GRPFILE3DFBX::ParseInteger(texts.wide.data() + texts.starts[i]) != peer) checked = 0;
      if (std::strtoll(begin, nullptr, 10) != peer) checked = 0;
    }
  }
  if (!checked) state.SkipWithError("the parsers disagree");
  return checked;
}

// ---------------------------------------------------------------- decimals

void BM_Decimal_ParseDecimal(benchmark::State& state) {
  if (!DecimalsAgree(state)) return;
  const TEXTS& texts = Decimals();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kValues; i++) sum += GRPFILE3DFBX::ParseDecimal(texts.wide.data() + texts.starts[i]);
    // Without a use of the sum the compiler could drop the parsing whose result nobody reads.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_Decimal_strtod(benchmark::State& state) {
  if (!DecimalsAgree(state)) return;
  const TEXTS& texts = Decimals();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kValues; i++) sum += std::strtod(texts.narrow.data() + texts.starts[i], nullptr);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_Decimal_from_chars(benchmark::State& state) {
  if (!DecimalsAgree(state)) return;
  const TEXTS& texts = Decimals();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kValues; i++) {
      const char* begin = texts.narrow.data() + texts.starts[i];
      double value = 0;
      std::from_chars(begin, begin + texts.lengths[i], value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

// ---------------------------------------------------------------- integers

void BM_Integer_ParseInteger(benchmark::State& state) {
  if (!IntegersAgree(state)) return;
  const TEXTS& texts = Integers();
  for (auto _ : state) {
    // The sum cannot overflow: a million values below 10^12 in magnitude stay below 10^18, within
    // int64_t.
    int64_t sum = 0;
    for (int i = 0; i < kValues; i++) sum += GRPFILE3DFBX::ParseInteger(texts.wide.data() + texts.starts[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_Integer_strtoll(benchmark::State& state) {
  if (!IntegersAgree(state)) return;
  const TEXTS& texts = Integers();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kValues; i++) sum += std::strtoll(texts.narrow.data() + texts.starts[i], nullptr, 10);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_Integer_from_chars(benchmark::State& state) {
  if (!IntegersAgree(state)) return;
  const TEXTS& texts = Integers();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kValues; i++) {
      const char* begin = texts.narrow.data() + texts.starts[i];
      int64_t value = 0;
      std::from_chars(begin, begin + texts.lengths[i], value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

}  // namespace

// One iteration parses a million values, so the milliseconds reported per iteration read directly
// as nanoseconds per value.
BENCHMARK(BM_Decimal_ParseDecimal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decimal_strtod)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decimal_from_chars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Integer_ParseInteger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Integer_strtoll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Integer_from_chars)->Unit(benchmark::kMillisecond);
