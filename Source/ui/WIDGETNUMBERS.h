// Number conversions of the widget code that never overflow: style values
// come from page text and may be anything a float holds.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace WIDGETNUMBERS {

// Truncated towards zero and held inside int; NaN is 0.
inline int Cut(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// A size: truncated, never below 0 (a negative size is no size, never a
// wrapped four-billion-pixel one).
inline int Size(double value) {
  int cut = Cut(value);
  return cut < 0 ? 0 : cut;
}

// The whole number of a float, as a float; non-finite values become 0.
inline float Whole(float value) { return std::isfinite(value) ? std::trunc(value) : 0.0f; }

}  // namespace WIDGETNUMBERS
