// PICTURESCALE: scaling a picture down by area (see PICTURESCALE.h).
#include "image/PICTURESCALE.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "STOPREQUEST.h"

namespace QUORL {

namespace PICTURESCALE {

namespace {

// The weights are fixed point: those of one new pixel along one side add up
// to exactly ONE. A new pixel's sum of old bytes times both sides' weights
// is then at most 255 x ONE x ONE, which with the half for rounding fits 32
// bits.
constexpr uint32_t WEIGHT_BITS = 12;
constexpr uint32_t ONE = 1u << WEIGHT_BITS;
constexpr uint32_t HALF = 1u << (2 * WEIGHT_BITS - 1);

// In units of 1 / (oldSize x size) of a side, old pixel i spans
// [i x size, (i + 1) x size) and new pixel n spans [n x oldSize, (n + 1) x
// oldSize). Appends to weights those of the old pixels new pixel n covers,
// in order, and answers the first of them. Each weight is the step of the
// new pixel's rounded running share, so they add up to ONE whatever the
// rounding.
uint32_t AppendWeights(uint32_t oldSize, uint32_t size, uint32_t n, std::vector<uint32_t>& weights) {
  const uint64_t begin = uint64_t(n) * oldSize;
  const uint64_t end = begin + oldSize;
  const auto share = [&](uint64_t at) { return uint32_t(((at - begin) * ONE + oldSize / 2) / oldSize); };
  const uint32_t first = uint32_t(begin / size);
  const uint32_t past = uint32_t((end + size - 1) / size);
  for (uint32_t i = first; i < past; ++i) {
    const uint64_t low = std::max(begin, uint64_t(i) * size);
    const uint64_t high = std::min(end, uint64_t(i + 1) * size);
    weights.push_back(share(high) - share(low));
  }
  return first;
}

// The weights along a row, made once and used for every old row: for new
// pixel n its first old pixel, and its weights from offsets[n] to
// offsets[n + 1]. A new pixel covers at most one old pixel past its share
// of them, so the list holds at most oldSize + size weights.
struct ROWWEIGHTS {
  std::vector<uint32_t> first;
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> weights;
};

void MakeRowWeights(uint32_t oldSize, uint32_t size, ROWWEIGHTS& row) {
  row.first.resize(size);
  row.offsets.resize(size + 1);
  row.weights.reserve(size_t(oldSize) + size);
  for (uint32_t n = 0; n < size; ++n) {
    row.offsets[n] = uint32_t(row.weights.size());
    row.first[n] = AppendWeights(oldSize, size, n, row.weights);
  }
  row.offsets[size] = uint32_t(row.weights.size());
}

// Reads the stop request once per STOP_READ_BYTES read.
class WATCH {
 public:
  explicit WATCH(STOPPED stopped) : stopped(stopped ? stopped : STOPREQUEST::Requested) {}
  // bytes more were read; true once the scaling must give up.
  bool Read(uint64_t bytes) {
    unread += bytes;
    if (unread < STOP_READ_BYTES) return false;
    unread = 0;
    return stopped();
  }

 private:
  STOPPED stopped;
  uint64_t unread = 0;
};

// How many new pixels of a row are summed between two looks at the watch.
constexpr uint32_t PIXELS_BETWEEN_LOOKS = 4096;

// One old row summed along the row into sums (C per new pixel, each old
// byte times its weight); false when the watch says to give up.
template <int C>
bool SumRow(const uint8_t* row, const ROWWEIGHTS& side, uint32_t size, uint32_t* sums, WATCH& watch) {
  for (uint32_t start = 0; start < size; start += PIXELS_BETWEEN_LOOKS) {
    const uint32_t stop = std::min(size, start + PIXELS_BETWEEN_LOOKS);
    for (uint32_t n = start; n < stop; ++n) {
      const uint8_t* pixel = row + size_t(side.first[n]) * C;
      const uint32_t* weight = side.weights.data() + side.offsets[n];
      const uint32_t* const last = side.weights.data() + side.offsets[n + 1];
      uint32_t sum[C] = {};
      for (; weight != last; ++weight, pixel += C)
        for (int c = 0; c < C; ++c) sum[c] += *weight * pixel[c];
      for (int c = 0; c < C; ++c) sums[size_t(n) * C + c] = sum[c];
    }
    if (watch.Read(uint64_t(side.offsets[stop] - side.offsets[start]) * C)) return false;
  }
  return true;
}

template <int C>
uint8_t* Scale(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t newWidth, uint32_t newHeight,
               STOPPED stopped) {
  ROWWEIGHTS across;
  MakeRowWeights(width, newWidth, across);
  const size_t rowValues = size_t(newWidth) * C;
  uint8_t* scaled = static_cast<uint8_t*>(std::malloc(rowValues * newHeight));
  if (!scaled) return nullptr;
  std::vector<uint32_t> rowSums(rowValues), totals(rowValues), down;
  WATCH watch(stopped);
  // The old row whose sums rowSums holds: the last old row of a new row is
  // often the first of the next.
  uint32_t summed = UINT32_MAX;
  for (uint32_t m = 0; m < newHeight; ++m) {
    // The weights down the picture are made a new row at a time: a tall
    // picture needs no list of them.
    down.clear();
    uint32_t row = AppendWeights(height, newHeight, m, down);
    std::fill(totals.begin(), totals.end(), 0u);
    for (const uint32_t weight : down) {
      if (row != summed) {
        if (!SumRow<C>(pixels + size_t(row) * width * C, across, newWidth, rowSums.data(), watch)) {
          std::free(scaled);
          return nullptr;
        }
        summed = row;
      }
      for (size_t v = 0; v < rowValues; ++v) totals[v] += weight * rowSums[v];
      ++row;
    }
    uint8_t* out = scaled + size_t(m) * rowValues;
    for (size_t v = 0; v < rowValues; ++v) out[v] = uint8_t((totals[v] + HALF) >> (2 * WEIGHT_BITS));
  }
  return scaled;
}

}  // namespace

uint8_t* ScaleDown(const uint8_t* pixels, int width, int height, int channels, int newWidth, int newHeight,
                   STOPPED stopped) {
  if (!pixels || newWidth <= 0 || newHeight <= 0 || newWidth > width || newHeight > height || width > MAX_WIDTH)
    return nullptr;
  const uint32_t w = uint32_t(width), h = uint32_t(height), nw = uint32_t(newWidth), nh = uint32_t(newHeight);
  switch (channels) {
    case 1: return Scale<1>(pixels, w, h, nw, nh, stopped);
    case 2: return Scale<2>(pixels, w, h, nw, nh, stopped);
    case 3: return Scale<3>(pixels, w, h, nw, nh, stopped);
    case 4: return Scale<4>(pixels, w, h, nw, nh, stopped);
    default: return nullptr;
  }
}

}  // namespace PICTURESCALE

}  // namespace QUORL
