// Segments sorted into horizontal bands by the heights they span, so that
// the segments meeting a height, or a range of heights, are found without
// walking them all (internal to Source/geometry/: hole merging's ray
// casts, bridge checks and point-in-contour tests).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

class YBANDS {
 public:
  struct SEGMENT {
    double lowY, highY;
  };

  // Aims at a few segments a band; when long segments would be listed in
  // too many bands, fewer and taller bands are used.
  explicit YBANDS(const std::vector<SEGMENT>& segments) {
    if (segments.empty()) return;
    low = segments[0].lowY;
    double high = segments[0].highY;
    for (const SEGMENT& s : segments) {
      if (!(s.lowY >= low)) low = std::isfinite(s.lowY) ? s.lowY : low;
      if (!(s.highY <= high)) high = std::isfinite(s.highY) ? s.highY : high;
    }
    const size_t count = segments.size();
    // Short lists are walked whole: one band.
    size_t bands = count < 64 ? 1 : std::clamp<size_t>(count / 4, 1, size_t{1} << 18);
    for (;; bands = (bands + 1) / 2) {
      scale = high > low ? static_cast<double>(bands) / (high - low) : 0.0;
      this->bands = static_cast<int32_t>(bands);
      size_t entries = 0;
      for (const SEGMENT& s : segments) entries += static_cast<size_t>(Band(s.highY) - Band(s.lowY) + 1);
      if (entries <= 8 * count || bands == 1) break;
    }
    starts.assign(static_cast<size_t>(this->bands) + 1, 0);
    for (const SEGMENT& s : segments)
      for (int32_t b = Band(s.lowY); b <= Band(s.highY); ++b) ++starts[static_cast<size_t>(b) + 1];
    for (size_t b = 0; b < static_cast<size_t>(this->bands); ++b) starts[b + 1] += starts[b];
    items.resize(starts.back());
    std::vector<uint32_t> fill(starts.begin(), starts.end() - 1);
    for (size_t i = 0; i < count; ++i)
      for (int32_t b = Band(segments[i].lowY); b <= Band(segments[i].highY); ++b)
        items[fill[static_cast<size_t>(b)]++] = static_cast<uint32_t>(i);
  }

  // Calls visit(segment index) for every segment listed in a band that
  // meets [lowY, highY] (once per band: a segment may come more than once
  // when the range covers several bands). A false answer stops the walk;
  // the result is whether it ran to the end.
  template <class VISIT>
  bool Visit(double lowY, double highY, VISIT visit) const {
    if (items.empty()) return true;
    for (int32_t b = Band(lowY), last = Band(highY); b <= last; ++b)
      for (uint32_t k = starts[static_cast<size_t>(b)]; k < starts[static_cast<size_t>(b) + 1]; ++k)
        if (!visit(items[k])) return false;
    return true;
  }

 private:
  int32_t Band(double y) const {
    const double band = (y - low) * scale;
    if (!(band > 0)) return 0;  // below, or not a number
    return band >= bands - 1 ? bands - 1 : static_cast<int32_t>(band);
  }

  double low = 0, scale = 0;
  int32_t bands = 1;
  std::vector<uint32_t> starts, items;
};
