// Contours: typed point records, orientation, bounds, length shares and the
// crossing test.
#include "GRPSHAPE.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "LOG.h"

// ================================================================ GRPSPLINE::POINT

GRPSPLINE::POINT::POINT(int32_t recordType, int index, float x, float y, float z, float w) : type(recordType) {
  point.index = index;
  point.x = x;
  point.y = y;
  point.z = z;
  point.w = w;
}

GRPPOINT GRPSPLINE::POINT::GetPoint() const {
  GRPPOINT copy;
  copy = point;
  return copy;
}

const char16_t* GRPSPLINE::POINT::Letter(int32_t type) {
  switch (type) {
    case LINE: return u"L";
    case QUADRATIC: return u"B";
    case CUBIC: return u"L";
    case CONTROL: return u"C";
    default: return u"?";
  }
}

// ================================================================ record blocks

namespace {

// The first block of a contour that was not told its size; each later one
// doubles the last, so n records take about log2(n) allocations.
constexpr size_t FIRST_BLOCK_RECORDS = 16;

}  // namespace

// A block is freed without running its records' destructors.
static_assert(std::is_trivially_destructible_v<GRPSPLINE::POINT>);

GRPSPLINE::POINT* GRPSPLINE::RECORDBLOCK::At(size_t i) {
  static_assert(sizeof(RECORDBLOCK) % alignof(POINT) == 0, "records follow the block's fields");
  return reinterpret_cast<POINT*>(this + 1) + i;
}

bool GRPSPLINE::AddBlock(size_t capacity) {
  if (capacity > (SIZE_MAX - sizeof(RECORDBLOCK)) / sizeof(POINT)) return false;
  void* memory = ::operator new(sizeof(RECORDBLOCK) + capacity * sizeof(POINT), std::nothrow);
  if (memory == nullptr) return false;
  blocks = ::new (memory) RECORDBLOCK{blocks, 0, capacity};
  return true;
}

GRPSPLINE::POINT* GRPSPLINE::NewRecord(int32_t type) {
  if (blocks == nullptr || blocks->used == blocks->capacity) {
    if (!AddBlock(blocks == nullptr ? FIRST_BLOCK_RECORDS : std::max(FIRST_BLOCK_RECORDS, 2 * blocks->capacity)))
      return nullptr;
  }
  return ::new (blocks->At(blocks->used++)) POINT(type);
}

bool GRPSPLINE::Reserve(size_t count) {
  try {
    points.reserve(points.size() + count);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  const size_t room = blocks == nullptr ? 0 : blocks->capacity - blocks->used;
  return room >= count || AddBlock(std::max(count, FIRST_BLOCK_RECORDS));
}

// ================================================================ lifetime and copies

GRPSPLINE::~GRPSPLINE() {
  while (blocks != nullptr) {
    RECORDBLOCK* older = blocks->older;
    ::operator delete(blocks);
    blocks = older;
  }
}

bool GRPSPLINE::CopyPoints(const GRPSPLINE* source) {
  if (source == nullptr) return true;
  // By index and over the size at the start, so a contour can copy itself.
  const size_t count = source->points.size();
  if (!Reserve(count)) return false;
  if (count == 0) return true;
  // Reserve leaves room for them all, side by side in the newest block and
  // in `points`: nothing below allocates or fails.
  POINT* copies = blocks->At(blocks->used);
  blocks->used += count;
  const size_t base = points.size();
  points.resize(base + count);
  for (size_t i = 0; i < count; ++i) {
    const POINT* from = source->points[i];
    POINT* copy = ::new (copies + i) POINT(from->type);
    copy->point = from->point;
    points[base + i] = copy;
  }
  return true;
}

GRPSPLINE* GRPSPLINE::CopyPoints(const GRPSPLINE& source) {
  CopyPoints(&source);
  return this;
}

GRPSPLINE* GRPSPLINE::Clone() const {
  GRPSPLINE* copy = new (std::nothrow) GRPSPLINE;
  if (copy != nullptr) copy->CopyPoints(this);
  return copy;
}

bool GRPSPLINE::AddPoint(int32_t type, int index, float x, float y, float z, float w) {
  POINT* record = NewRecord(type);
  if (record == nullptr) return false;
  *record = POINT(type, index, x, y, z, w);
  // A record left out here stays unused in its block until the contour goes.
  try {
    points.push_back(record);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool GRPSPLINE::AddPoint(int32_t type, float x, float y) { return AddPoint(type, 0, x, y, 0.0f, 0.0f); }

// ================================================================ orientation and order

bool GRPSPLINE::IsCounterClockwise() const {
  const size_t n = points.size();
  float sum = 0.0f;
  // Every product of the first sum before any of the second: the rounding
  // of the result depends on that order.
  for (size_t i = 0; i < n; ++i) sum += points[i]->point.x * points[i + 1 < n ? i + 1 : 0]->point.y;
  for (size_t i = 0; i < n; ++i) sum -= points[i]->point.y * points[i + 1 < n ? i + 1 : 0]->point.x;
  return static_cast<double>(sum) > 1e-11;
}

bool GRPSPLINE::Reverse() {
  std::reverse(points.begin(), points.end());
  return true;
}

// ================================================================ bounds and lengths

GRPBB& GRPSPLINE::ComputeBoundingBox() {
  if (points.empty()) {
    boundingBox = GRPBB();
    return boundingBox;
  }
  GRPPOINT low = points[0]->point;
  GRPPOINT high = low;
  for (const POINT* record : points) {
    const GRPPOINT& p = record->point;
    low.x = std::min(low.x, p.x);
    low.y = std::min(low.y, p.y);
    low.z = std::min(low.z, p.z);
    high.x = std::max(high.x, p.x);
    high.y = std::max(high.y, p.y);
    high.z = std::max(high.z, p.z);
  }
  boundingBox.minimum.x = low.x;
  boundingBox.minimum.y = low.y;
  boundingBox.minimum.z = low.z;
  boundingBox.maximum.x = high.x;
  boundingBox.maximum.y = high.y;
  boundingBox.maximum.z = high.z;
  return boundingBox;
}

void GRPSPLINE::ComputeSegmentFractions() {
  segmentFractions.clear();
  segmentFractions.push_back(0.0f);
  float total = 0.0f;
  for (size_t i = 1; i < points.size(); ++i) {
    const GRPPOINT& a = points[i - 1]->point;
    const GRPPOINT& b = points[i]->point;
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    segmentFractions.push_back(length);
    total += length;
  }
  // A single record or only coincident records: no length to share out.
  if (total == 0.0f) {
    std::fill(segmentFractions.begin(), segmentFractions.end(), 0.0f);
    return;
  }
  for (float& fraction : segmentFractions) fraction /= total;
}

// ================================================================ crossing test

bool GRPSPLINE::ContainsPoint(const POINT* record) const {
  if (record == nullptr || points.empty()) return false;
  const float px = record->point.x;
  const float py = record->point.y;
  bool inside = false;
  const size_t n = points.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const float xi = points[i]->point.x, yi = points[i]->point.y;
    const float xj = points[j]->point.x, yj = points[j]->point.y;
    if (yi == yj) continue;
    if ((yi > py) != (yj > py)) {
      const float xc = (xj - xi) * ((py - yi) / (yj - yi)) + xi;
      if (xc > px) inside = !inside;
    }
  }
  return inside;
}

// ================================================================ printing

void GRPSPLINE::Print() const {
  if (origin != nullptr)
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_INFO, "GRPSPLINE::Print", u"   Origin: (%f,%f)",
                         static_cast<double>(origin->point.x), static_cast<double>(origin->point.y));
  for (size_t i = 0; i < points.size(); ++i) {
    const POINT* record = points[i];
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_INFO, "GRPSPLINE::Print", u"    [%d] %ls (%f,%f)", static_cast<int>(i),
                         POINT::Letter(record->type), static_cast<double>(record->point.x),
                         static_cast<double>(record->point.y));
  }
}
