// The shared random engine: one process-wide MT19937 that serves every
// random choice of the game (integer draws, floats, chance tests, shuffles).
//
// It seeds itself once from the operating system's random source on first
// use, unless the game seeds it (RandomSetSeed, RandomSetSeedFromText), which
// makes a whole run reproducible: every draw advances the same sequence, so
// the order of draws decides the results. The engine has no lock; the game
// never draws from two threads at the same time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

template <class T>
class ZVECTOR;

// The engine, created and seeded on first use.
std::mt19937& RandomEngine();

// Stores the seed and restarts the engine's sequence from it.
void RandomSetSeed(uint32_t seed);
// Seeds with HashFNV1a of the text's bytes.
void RandomSetSeedFromText(const std::string& text);
// The last seed given; 0 until one is set.
uint32_t RandomGetSeed();

// FNV-1a, 32 bits: 0x811c9dc5, then per byte (hash ^ byte) * 0x01000193.
uint32_t HashFNV1a(const std::string& text);
uint32_t HashFNV1a(const void* bytes, size_t length);

// Uniform integer in [a, b], both ends included; reversed bounds are swapped.
int RandomInt(int a, int b);
// Uniform float in [a, b); reversed bounds are swapped; a == b gives a.
float RandomFloat(float a, float b);
// Uniform float in [0, 1).
float Random01();
// True when p > Random01(): 0 never, 1 always.
bool RandomChance(float p);

// Fisher-Yates shuffle of a whole container (std::shuffle over the engine).
template <class CONTAINER>
void RandomShuffle(CONTAINER& container) {
  std::shuffle(std::begin(container), std::end(container), RandomEngine());
}

template <class T>
void RandomShuffle(ZVECTOR<T>& vector) {
  T* data = vector.GetData();
  if (data != nullptr) std::shuffle(data, data + vector.GetSize(), RandomEngine());
}
