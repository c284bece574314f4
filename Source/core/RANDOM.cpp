// The shared random engine (see RANDOM.h).
#include "RANDOM.h"

#include <cmath>

namespace {

// Holds the last seed set explicitly; the engine's random first seed is not recorded, so until
// then RandomGetSeed returns 0.
uint32_t storedSeed = 0;

}  // namespace

// The engine is built on first use, so static initialisers elsewhere may call it. Draws from it
// take no lock.
std::mt19937& RandomEngine() {
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}

void RandomSetSeed(uint32_t seed) {
  storedSeed = seed;
  RandomEngine().seed(seed);
}

uint32_t HashFNV1a(const void* bytes, size_t length) {
  uint32_t hash = 2166136261u;
  const auto* data = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

uint32_t HashFNV1a(const std::string& text) { return HashFNV1a(text.data(), text.size()); }

void RandomSetSeedFromText(const std::string& text) { RandomSetSeed(HashFNV1a(text)); }

uint32_t RandomGetSeed() { return storedSeed; }

int RandomInt(int a, int b) {
  // Swapped bounds are accepted, and both ends can be drawn.
  if (b < a) std::swap(a, b);
  std::uniform_int_distribution<int> distribution(a, b);
  return distribution(RandomEngine());
}

float RandomFloat(float a, float b) {
  if (a > b) std::swap(a, b);
  // Written as a negation so that NaN bounds return here too, along with equal ones.
  if (!(a < b)) return a;
  std::uniform_real_distribution<float> distribution(a, b);
  const float value = distribution(RandomEngine());
  // a + (b - a) * u can round up to b in single precision; keep [a, b).
  return value < b ? value : std::nextafter(b, a);
}

float Random01() {
  static std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
  return distribution(RandomEngine());
}

// The comparison is strict, so a p of 0 is never true.
bool RandomChance(float p) { return p > Random01(); }
