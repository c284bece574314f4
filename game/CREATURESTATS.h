// Reading and writing a creature's stats the way the combat rules count:
// a stat is a float read truncated toward zero to a 32-bit integer, the
// arithmetic is done on integers and the result is stored back as a float.
// Reading a stat the creature lacks creates it with 0.
//
// The one rule for turning a stat into an integer, wherever the game does it
// (the rules, the figures' numbers, bars and icons, a card's price): through
// TruncateStat (ReadStat), never by a plain cast, which is undefined for a
// float outside the 32-bit range or NaN, and a data file may hold any float
// (3e9, 1e30, "-nan"). A sum or difference of a stat and another integer (a
// card's cost paid or given back, damage, a heal) is taken in 64 bits and
// brought back through SaturateStat, so it pins at the 32-bit limits rather
// than wrapping round to the other sign.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "RECORDS.h"

// Truncation toward zero that stays defined for every float: out-of-range
// values saturate and NaN reads as 0.
inline int32_t TruncateStat(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Integer sums of stats saturate rather than wrap, so absurd data cannot
// turn a huge blow into a heal.
inline int32_t SaturateStat(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

inline int32_t ReadStat(CREATURE& creature, const std::string& stat) { return TruncateStat(creature.stats[stat]); }

inline void WriteStat(CREATURE& creature, const std::string& stat, int32_t value) {
  creature.stats[stat] = static_cast<float>(value);
}

// Adds delta to the stat, saturated: a cost paid or given back, a block.
inline void AddToStat(CREATURE& creature, const std::string& stat, int64_t delta) {
  WriteStat(creature, stat, SaturateStat(static_cast<int64_t>(ReadStat(creature, stat)) + delta));
}

// Whether the hero's power pays the cost: the hand's grey marks and the
// play itself ask the same question.
inline bool CanPay(CREATURE& payer, int32_t cost) { return cost <= ReadStat(payer, "power"); }

// Effects pass over creatures that are dying or already off the board.
inline bool IsOutOfPlay(const CREATURE& creature) {
  return creature.state == CREATURE_DYING || creature.state == CREATURE_DEAD;
}
