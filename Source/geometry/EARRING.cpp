// The ear clipper's working polygon: exact ear tests over a grid of the
// points that can block an ear.
//
//   paths     the limits that choose the search and the walk, and the
//             instruction set (ChoosePath)
//   loading   the ring from the caller's points, cleaned up
//   watching  the list or the grid of the points that can block an ear
//   search    an ear's triangle against the watched points near it
//   blocking  the exact test of one point against an ear
// The careful clip of outlines that are not simple is EARRINGRECOVERY.cpp.
#include "EARRING.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <emmintrin.h>

#include "EXACTORIENTATION.h"

// The grid's making and the ear searches (with the sides' working out) are
// built twice, the second for processors with AVX2: the same vector
// instructions in their three-operand forms spare the copies of registers
// that the two-operand forms need, about a tenth of the instructions run,
// with the same results. Each ring runs the copy ChoosePath picks, through
// a flag the calls test, not a chooser the loader runs (which would run
// before a sanitizer's runtime is up): every compiler builds both copies,
// and the tests run both.
#define EARRING_AVX2 __attribute__((target("avx2")))

// ================================================================ paths
//
// The limits count the points left once non-finite and repeated ones are
// out. Figures: the clip alone of smooth "flowers" (corners in long runs, as
// a glyph's) and random combs (corners alternating) of each size, each path
// forced, medians of 7, g++ -O3, on a shared 8-core machine at load 12-25
// (so ±20 %). EarClipPathTest forces every path on outlines on both sides of
// the limits and finds the same triangles through every search and both
// instruction sets.

namespace {

// Up to this many points the watched points are a plain list, searched
// whole for each ear; above it, a grid of cells where an ear searches only
// the cells its triangle crosses. Making the grid, with its table of cells,
// costs more than a small outline's searches save: from 50 to 192 points
// the grid took 1.26-1.62× the list's time on the combs (one flower of 150
// points 0.77×), at 250 points 0.84-1.00×, at 400 points 0.37-0.70×.
constexpr int32_t kListLimit = 192;
// Up to this many points the walk goes back to the corner before each ear
// it clips, which eats a run of reflex corners from its end in one visit;
// above it, it walks on, back only where the clip made the corner before
// convex, so that fans round one corner do not grow long triangles across
// the outline. The two walks give different triangles (both cover the
// outline exactly): this limit keeps the triangles of glyph and widget
// outlines as they were (EarClipGuardTest holds them byte for byte). Walking
// on took 0.59-0.74× the time of going back at 250 and 400 points, and
// 0.79-1.26× from 50 to 192.
constexpr int32_t kWalkBackLimit = 192;
// From this many points the grid is the large outline's: points are tested
// eight at a time against an ear's box, corners and sides at once (its
// sides worked out before any point), on lines √2 cells wide cut into cells
// a third of a cell long, the lines' runs found sixteen at a time, and a
// second copy of the grid by columns searches a steep ear across its
// shorter side. They go together: the cheaper test per point is what moved
// the best width of a line and length of a cell. From 16,384 to 100,000
// points of the comb it took 0.40-0.75× the grid's time (0.49-1.76× from
// 4,000 to 12,000 points); the smooth flowers took 1.1-2.9× at every size,
// but a smooth outline of that size is rare (a glyph has a few hundred).
constexpr int32_t kLargeGrid = 16384;
// Up to this many points the search for crossing edges sweeps the edges'
// boxes sorted by their low end (a counting sort, no grid made): the whole
// clip of 'S' of 53 points took 4.0-4.2 µs beside 4.6-4.8 µs testing every
// pair of boxes, those of 101-389 points 0.81-0.91× the time with the grid.
// Above, a random comb's long teeth would cost the sweep more than the
// grid, which gives up on them.
constexpr int32_t kCrossingSweep = 512;

}  // namespace

bool EARRING::HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

EARRING::PATH EARRING::ChoosePath(int32_t points, PATH forced) {
  PATH chosen = forced;
  if (chosen.search == SEARCH::CHOOSE)
    chosen.search = points <= kListLimit ? SEARCH::LIST : points < kLargeGrid ? SEARCH::GRID : SEARCH::LARGE_GRID;
  if (chosen.walk == WALK::CHOOSE) chosen.walk = points <= kWalkBackLimit ? WALK::BACK : WALK::ONWARD;
  if (chosen.crossings == CROSSINGSEARCH::CHOOSE)
    chosen.crossings = points <= kCrossingSweep ? CROSSINGSEARCH::SWEEP : CROSSINGSEARCH::GRID;
  if (chosen.isa == ISA::CHOOSE || !HasAvx2()) chosen.isa = HasAvx2() ? ISA::AVX2 : ISA::SSE2;
  return chosen;
}

namespace {

// A triangle's x range row by row: its corners by height, A lowest, C
// highest; at a height one side runs along A–C, the other along A–B below B
// and B–C above it.
struct SPANS {
  double ax, ay, bx, by, cx, cy;
  double acRun, abRun, bcRun;  // x per unit of height; 0 along a level edge

  SPANS(double px, double py, double qx, double qy, double rx, double ry) {
    if (py > qy) std::swap(px, qx), std::swap(py, qy);
    if (qy > ry) std::swap(qx, rx), std::swap(qy, ry);
    if (py > qy) std::swap(px, qx), std::swap(py, qy);
    ax = px, ay = py, bx = qx, by = qy, cx = rx, cy = ry;
    acRun = cy > ay ? (cx - ax) / (cy - ay) : 0.0;
    abRun = by > ay ? (bx - ax) / (by - ay) : 0.0;
    bcRun = cy > by ? (cx - bx) / (cy - by) : 0.0;
  }

  // The x of the triangle's two sides at height y, clamped to [ay, cy]: A–C,
  // and A–B below B or B–C above it. A level lower or upper edge gives B's x,
  // its other end coming from A–C.
  void At(double y, double& along, double& other) const {
    y = std::min(std::max(y, ay), cy);
    along = ax + (y - ay) * acRun;
    other = y <= by ? (by > ay ? ax + (y - ay) * abRun : bx) : (cy > by ? bx + (y - by) * bcRun : bx);
  }

  // The corners within heights [low, high] widen [from, to] as they are, not
  // as worked out along an edge (A is worked out exactly, at ay).
  void Corners(double low, double high, double& from, double& to) const {
    if (low <= by && by <= high) from = std::min(from, bx), to = std::max(to, bx);
    if (high >= cy) from = std::min(from, cx), to = std::max(to, cx);
  }

  // How far x moves along a side for a unit of height, at most.
  double Steepest() const { return std::max({std::fabs(acRun), std::fabs(abRun), std::fabs(bcRun)}); }
};

}  // namespace

// ================================================================ loading

EARRING::EARRING(const ZVECTOR<GRPPOINT*>& points, PATH forced) {
  Prepare(Load(static_cast<int32_t>(points.GetSize()),
               [&points](int32_t i) { return points.FastGet(static_cast<uint32_t>(i)); }),
          forced);
}

EARRING::EARRING(const std::vector<GRPSPLINE::POINT*>& records, size_t count, PATH forced) {
  Prepare(Load(static_cast<int32_t>(std::min(count, records.size())),
               [&records](int32_t i) { return &records[static_cast<size_t>(i)]->point; }),
          forced);
}

template <class POINTAT>
bool EARRING::Load(int32_t count, POINTAT pointAt) {
  nodes.resize(static_cast<size_t>(count));
  points.reserve(static_cast<size_t>(count));
  // Whether every point is finite and none repeats the one before, as in
  // almost every outline: then nothing is taken out, and no pass looks.
  // Marks are gathered without a branch: x − x is 0 when x is finite, and
  // a repeat is equal in both coordinates.
  const __m128d zero = _mm_setzero_pd();
  __m128d last = _mm_set1_pd(std::numeric_limits<double>::quiet_NaN()), odd = zero;
  for (int32_t i = 0; i < count; ++i) {
    const GRPPOINT* point = pointAt(i);
    const double x = point->x, y = point->y;
    nodes[static_cast<size_t>(i)] = NODE(x, y, i - 1, i + 1);
    points.push_back(point);
    const __m128d place = _mm_setr_pd(x, y), repeat = _mm_cmpeq_pd(place, last);
    odd = _mm_or_pd(odd, _mm_cmpneq_pd(_mm_sub_pd(place, place), zero));
    odd = _mm_or_pd(odd, _mm_and_pd(repeat, _mm_shuffle_pd(repeat, repeat, 1)));
    last = place;
  }
  bool plain = _mm_movemask_pd(odd) == 0;
  if (count > 1 && Same(count - 1, 0)) plain = false;
  return plain;
}

void EARRING::Prepare(bool plain, PATH forced) {
  CleanUp(plain);
  path = ChoosePath(alive, forced);
  avx2 = path.isa == ISA::AVX2;
  walkOn = path.walk == WALK::ONWARD;
  BuildGrid();
}

// The ring as it was loaded, for the careful clip (EARRINGRECOVERY.cpp).
void EARRING::Reload() {
  const std::vector<const GRPPOINT*> loaded = std::move(points);
  points.clear();
  nodes.clear();
  gridded = large = alternating = false;
  listed = 0;
  CleanUp(Load(static_cast<int32_t>(loaded.size()), [&loaded](int32_t i) { return loaded[static_cast<size_t>(i)]; }));
  notSimple = true;
}

void EARRING::CleanUp(bool plain) {
  const int32_t count = static_cast<int32_t>(nodes.size());
  // The ring closes.
  if (count > 0) nodes.front().previous = count - 1, nodes.back().next = 0;
  alive = count;
  any = count > 0 ? 0 : -1;
  if (!plain) {
    for (int32_t i = 0; i < count; ++i)
      if (!std::isfinite(nodes[i].x) || !std::isfinite(nodes[i].y)) Remove(i);
    for (int32_t i = 0; i < count; ++i)
      if (nodes[i].alive && alive > 1 && Same(i, nodes[i].previous)) Remove(i);
  }
}

// ================================================================ watching

[[gnu::always_inline]] inline size_t EARRING::Place(const NODE& node, size_t slots) {
  const auto bits = [](double value) {
    value += 0.0;  // −0 and +0 are one place
    uint64_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
  };
  const uint64_t hash = (bits(node.x) * 0x9E3779B97F4A7C15ull) ^ (bits(node.y) * 0xC2B2AE3D27D4EB4Full);
  // The top bits: the low ones of a product keep the many zero low bits
  // of a float's coordinate.
  return static_cast<size_t>(hash >> (64 - std::countr_zero(slots)));
}

// Points at one place (a hole bridged to a point, or touching) stay watched
// whatever their corner. Each point looks for an earlier one at its place in
// a hash table of places of `slots` entries, a power of two, and is entered
// when none is there (sorting them cost more than the whole clip of a
// widget's outline). Returns how many of the two this makes watched that
// were not.
[[gnu::always_inline]] inline int32_t EARRING::Share(int32_t index, int32_t* table, size_t slots) {
  NODE& node = nodes[static_cast<size_t>(index)];
  for (size_t slot = Place(node, slots);; ++slot) {
    int32_t& entry = table[slot & (slots - 1)];
    if (entry < 0) {
      entry = index;
      return 0;
    }
    if (Same(entry, index)) {
      NODE& earlier = nodes[static_cast<size_t>(entry)];
      const int32_t newly = (node.turn < 0) + (!earlier.shared && earlier.turn < 0);
      node.shared = earlier.shared = true;
      return newly;
    }
  }
}

template <EARRING::ISA>
[[gnu::always_inline]] inline void EARRING::BuildGridWith() {
  if (alive == 0) return;
  // The box, the points that are not convex corners, and those at the
  // place of another, in one pass: a large outline's nodes do not stay in
  // the cache from one pass to the next. A small outline's table of places
  // and list of watched points are on the stack, the table at most half
  // full, and no larger: clearing it is part of every clip.
  const size_t slots = std::bit_ceil(2 * static_cast<size_t>(alive));
  int32_t listTable[std::bit_ceil(2u * kListLimit)], listWatched[kListLimit + 1];
  std::vector<int32_t> gridTable;
  std::unique_ptr<int32_t[]> gridWatched;
  int32_t *table = listTable, *watchedNodes = listWatched;
  if (alive > kListLimit) {
    gridTable.assign(slots, -1);
    gridWatched = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(alive) + 1);
    table = gridTable.data(), watchedNodes = gridWatched.get();
  } else {
    std::fill(table, table + slots, -1);
  }
  int32_t found = 0;         // watched nodes in `watchedNodes`
  int32_t convexShared = 0;  // convex corners watched for sharing their place
  double highX = nodes[any].x, highY = nodes[any].y;
  double startX = std::numeric_limits<double>::infinity();  // the smallest x so far, at `start`
  gridX = highX, gridY = highY;
  // A large table leaves the cache, and a place's slot is as good as random:
  // there, each is fetched some points ahead of its look.
  const auto pass = [&]<bool kFetchAhead>() __attribute__((always_inline)) {
    constexpr size_t kAhead = 16;
    const size_t count = nodes.size(), fetchUpTo = count > kAhead ? count - kAhead : 0;
    for (size_t i = 0; i < count; ++i) {
      if (kFetchAhead && i < fetchUpTo) __builtin_prefetch(&table[Place(nodes[i + kAhead], slots)], 1);
      NODE& node = nodes[i];
      if (!node.alive) continue;
      if (node.x < startX) start = static_cast<int32_t>(i), startX = node.x;
      gridX = std::min(gridX, node.x), highX = std::max(highX, node.x);
      gridY = std::min(gridY, node.y), highY = std::max(highY, node.y);
      node.turn = static_cast<int8_t>(EXACTORIENTATION::Sign(nodes[node.previous], node, nodes[node.next]));
      // Written each time and kept only if watched: whether a corner is
      // convex is a coin's toss on a random outline, and a branch on it went
      // the wrong way half the time.
      watchedNodes[found] = static_cast<int32_t>(i);
      found += node.turn >= 0;
      convexShared += Share(static_cast<int32_t>(i), table, slots);
    }
  };
  if (slots * sizeof(int32_t) > (256u << 10))
    pass.template operator()<true>();
  else
    pass.template operator()<false>();
  // Convex corners watched for sharing their place come after: a place is
  // known to be shared only once its later point is reached.
  if (convexShared > 0)
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].alive && nodes[i].shared && nodes[i].turn < 0) watchedNodes[found++] = static_cast<int32_t>(i);

  if (path.search == SEARCH::LIST) {
    BuildList(watchedNodes, found);
    return;
  }
  gridded = true;
  // Corners change between convex and not twice for each run of watched
  // ones (in the order of the points): a random outline's change about three
  // times in four, a glyph's a few times along its arcs.
  int32_t runs = found > 0;
  for (int32_t k = 1; k < found; ++k) runs += watchedNodes[k] != watchedNodes[k - 1] + 1;
  alternating = 2 * runs > alive / 4;

  // About one of them a cell, over the box of all points: finer cells cost
  // more rows to cross than they save in points to test, and coarser ones
  // fill with points that long, thin ears (the teeth of a dense comb) must
  // test.
  const double width = highX - gridX, height = highY - gridY;
  scale = 0;
  if (width > 0 && height > 0) scale = std::sqrt(static_cast<double>(found) / (width * height));
  if (!(scale > 0) || width * scale > 4096 || height * scale > 4096) {
    const double longest = std::max(width, height);
    scale = longest > 0 ? std::min(4096.0, static_cast<double>(found) + 1) / longest : 1.0;
  }
  // A large outline's points are tested eight at a time, sides and all,
  // which makes a point cheaper against a line to cross: its lines are
  // √2 cells wide, cut into cells a third of a cell long, so that a line's
  // run ends nearer where the ear does.
  large = path.search == SEARCH::LARGE_GRID;
  cellScale = large ? 3 * scale : scale;
  if (large) scale /= std::sqrt(2.0);
  columns = std::max(1, std::min(4097, static_cast<int32_t>(width * scale) + 1));
  rows = std::max(1, std::min(4097, static_cast<int32_t>(height * scale) + 1));
  rowCells = std::max(1, std::min(3 * 4097, static_cast<int32_t>(width * cellScale) + 1));
  columnCells = std::max(1, std::min(3 * 4097, static_cast<int32_t>(height * cellScale) + 1));
  lastCell[0] = columns - 1, lastCell[1] = rows - 1;
  lineSide = 1 / scale;
  // Far from the origin, a height or an x worked out along an edge is off
  // by the rounding of the coordinates' size, which may exceed a small
  // cell's share.
  reach = 1e-12 * (std::fabs(gridX) + std::fabs(gridY) + width + height);

  // The watched points by cell, row after row, and for a large outline
  // column after column too.
  const size_t count = static_cast<size_t>(found);
  std::vector<int32_t> cellOf;
  cellOf.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    const NODE& node = nodes[static_cast<size_t>(watchedNodes[k])];
    cellOf.push_back(Row(node.y) * rowCells + RowCell(node.x));
  }
  byRow.Sort(nodes, watchedNodes, cellOf, static_cast<size_t>(rows) * static_cast<size_t>(rowCells),
             [this](int32_t i, int32_t at) { nodes[i].entry = at; });
  if (!large) return;
  for (size_t k = 0; k < count; ++k) {
    const NODE& node = nodes[static_cast<size_t>(watchedNodes[k])];
    cellOf[k] = Column(node.x) * columnCells + ColumnCell(node.y);
  }
  columnEntry.assign(nodes.size(), -1);
  byColumn.Sort(nodes, watchedNodes, cellOf, static_cast<size_t>(columns) * static_cast<size_t>(columnCells),
                [this](int32_t i, int32_t at) { columnEntry[static_cast<size_t>(i)] = at; });
}

// The two copies of the grid's making.
void EARRING::BuildGridSse2() { BuildGridWith<ISA::SSE2>(); }
EARRING_AVX2 void EARRING::BuildGridAvx2() { BuildGridWith<ISA::AVX2>(); }

// A counting sort of the watched nodes by cell.
template <class PLACE>
void EARRING::ENTRIES::Sort(const std::vector<NODE>& nodes, const int32_t* watchedNodes,
                            const std::vector<int32_t>& cellOf, size_t cellCount, PLACE place) {
  Make(cellOf.size(), cellOf.size());
  first.assign(cellCount + 1, 0);
  for (const int32_t cell : cellOf) ++first[static_cast<size_t>(cell) + 1];
  for (size_t c = 0; c < cellCount; ++c) first[c + 1] += first[c];
  std::vector<int32_t> fill(first.begin(), first.end() - 1);
  for (size_t k = 0; k < cellOf.size(); ++k) {
    const int32_t at = fill[static_cast<size_t>(cellOf[k])]++, node = watchedNodes[k];
    Put(at, nodes[static_cast<size_t>(node)], node);
    place(node, at);
  }
}

void EARRING::ENTRIES::Make(size_t count, size_t filled) {
  const size_t size = count + 8;  // the last group of eight may read past the entries
  spare = static_cast<int32_t>(count);
  x = std::make_unique_for_overwrite<float[]>(size);
  y = std::make_unique_for_overwrite<float[]>(size);
  node = std::make_unique_for_overwrite<int32_t[]>(size);
  std::fill(x.get() + filled, x.get() + size, kGone);
  std::fill(y.get() + filled, y.get() + size, 0.0f);
  std::fill(node.get() + filled, node.get() + size, -1);
}

void EARRING::ENTRIES::Put(int32_t at, const NODE& place, int32_t index) {
  x[static_cast<size_t>(at)] = static_cast<float>(place.x);
  y[static_cast<size_t>(at)] = static_cast<float>(place.y);
  node[static_cast<size_t>(at)] = index;
}

void EARRING::BuildList(const int32_t* watchedNodes, int32_t count) {
  byRow.Make(static_cast<size_t>(alive), static_cast<size_t>(count));
  listed = count;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t node = watchedNodes[k];
    nodes[static_cast<size_t>(node)].entry = k;
    byRow.Put(k, nodes[static_cast<size_t>(node)], node);
  }
}

// Clamped without a branch (minimum and maximum instructions).
int32_t EARRING::Column(double x) const {
  return static_cast<int32_t>(std::min(std::max((x - gridX) * scale, 0.0), static_cast<double>(columns - 1)));
}

int32_t EARRING::Row(double y) const {
  return static_cast<int32_t>(std::min(std::max((y - gridY) * scale, 0.0), static_cast<double>(rows - 1)));
}

int32_t EARRING::RowCell(double x) const {
  return static_cast<int32_t>(std::min(std::max((x - gridX) * cellScale, 0.0), static_cast<double>(rowCells - 1)));
}

int32_t EARRING::ColumnCell(double y) const {
  return static_cast<int32_t>(std::min(std::max((y - gridY) * cellScale, 0.0), static_cast<double>(columnCells - 1)));
}

void EARRING::LeaveGrid(int32_t node) {
  const int32_t at = nodes[node].entry;
  if (at < 0) return;
  if (gridded) {
    Unwatch(node, Mask(true));
    return;
  }
  nodes[node].entry = -1;
  // The list's order does not matter: the last takes the place.
  const size_t last = static_cast<size_t>(--listed), to = static_cast<size_t>(at);
  if (to != last) {
    byRow.x[to] = byRow.x[last], byRow.y[to] = byRow.y[last], byRow.node[to] = byRow.node[last];
    nodes[byRow.node[to]].entry = at;
  }
  byRow.x[last] = kGone;
}

void EARRING::Unlink(int32_t node) {
  NODE& gone = nodes[node];
  gone.alive = false;
  --alive;
  nodes[gone.previous].next = gone.next;
  nodes[gone.next].previous = gone.previous;
  LeaveGrid(node);
  any = alive > 0 ? gone.next : -1;
  if (edgeCells) [[unlikely]]
    IndexEdge(gone.previous);
}

void EARRING::Remove(int32_t node) {
  const int32_t previous = nodes[node].previous;
  Unlink(node);
  // Two neighbours meeting at one point become one.
  while (alive > 1 && Same(previous, nodes[previous].next)) Unlink(nodes[previous].next);
}

void EARRING::Remaining(std::vector<int32_t>& out) const {
  out.clear();
  if (alive == 0) return;
  int32_t first = -1;
  for (size_t i = 0; i < nodes.size() && first < 0; ++i)
    if (nodes[i].alive) first = static_cast<int32_t>(i);
  int32_t node = first;
  do {
    // A split's copies stand for their originals, listed once.
    if (node < firstCopy || std::find(out.begin(), out.end(), Source(node)) == out.end()) out.push_back(Source(node));
    node = nodes[node].next;
  } while (node != first);
}

// ================================================================ search

// An ear's box and two corners, spread over the four lanes once an ear.
struct EARRING::LANES {
  __m128 lowX, highX, lowY, highY;
  __m128i previousEntry, nextEntry;
  int32_t previous, next;

  LANES(const EAR& ear, int32_t previousEntry, int32_t nextEntry) {
    const __m128 low = _mm_cvtpd_ps(_mm_loadu_pd(&ear.lowX)), high = _mm_cvtpd_ps(_mm_loadu_pd(&ear.highX));
    lowX = _mm_shuffle_ps(low, low, 0x00), lowY = _mm_shuffle_ps(low, low, 0x55);
    highX = _mm_shuffle_ps(high, high, 0x00), highY = _mm_shuffle_ps(high, high, 0x55);
    this->previousEntry = _mm_set1_epi32(previousEntry), this->nextEntry = _mm_set1_epi32(nextEntry);
    previous = previousEntry, next = nextEntry;
  }
};

// Four points of a run at a time are tested against the ear's box and its
// two corners in one mask, then those in the box against its sides in float:
// a point kept (one inside or on the ear, but for its two corners) is rare,
// and so is a branch that goes the wrong way. A branch for each test went the
// wrong way about once a point. With the sides known (a large outline's),
// eight at a time are tested against all of them at once: there most groups
// hold a point in the box, and the test costs per point a little more than
// half what four at a time did.
template <EARRING::ISA kIsa, bool kBounded>
[[gnu::always_inline]] inline bool EARRING::Blocked(const ENTRIES& entries, int32_t from, int32_t to, EAR& ear,
                                                    const LANES& lanes) const {
  const float *xs = entries.x.get(), *ys = entries.y.get();
  if constexpr (kBounded) {
    // Away: beyond the box's right side (as a point no longer watched is),
    // one of the ear's two corners, or outside a side (a NaN or an overflow
    // stays, for the exact test). Eight vector lanes are AVX's where the
    // search is built for it, else two SSE registers' each.
    const FLOATS8 highX = __builtin_shufflevector(lanes.highX, lanes.highX, 0, 0, 0, 0, 0, 0, 0, 0);
    const INTS8 previousEntry = INTS8{} + lanes.previous, nextEntry = INTS8{} + lanes.next;
    INTS8 lane = INTS8{0, 1, 2, 3, 4, 5, 6, 7} + from;
    for (int32_t at = from; at < to; at += 8) {
      FLOATS8 x, y;
      std::memcpy(&x, xs + at, sizeof x);
      std::memcpy(&y, ys + at, sizeof y);
      INTS8 away = (x > highX) | (lane == previousEntry) | (lane == nextEntry);
      lane += 8;
      for (int side = 0; side < 3; ++side) {
        const FLOATS8* s = ear.wideLanes[side];
        away |= s[2] * (y - s[1]) - s[3] * (x - s[0]) > s[4];
      }
      __m128 low, high;
      std::memcpy(&low, &away, sizeof low);
      std::memcpy(&high, reinterpret_cast<const char*>(&away) + sizeof low, sizeof high);
      if (_mm_movemask_ps(_mm_and_ps(low, high)) == 15) [[likely]]  // all eight away
        continue;
      unsigned inside = ~static_cast<unsigned>(_mm_movemask_ps(low) | (_mm_movemask_ps(high) << 4)) & 255u;
      for (; inside != 0; inside &= inside - 1)
        if (BlocksPure(entries.node[static_cast<size_t>(at + std::countr_zero(inside))], ear)) return true;
    }
    return false;
  }
  // Each lane's place in the entries, to tell the corners by.
  __m128i lane = _mm_add_epi32(_mm_set1_epi32(from), _mm_setr_epi32(0, 1, 2, 3));
  // A group of four may reach past the run into the next cells: their
  // points are watched points too, and testing them changes no answer.
  for (int32_t at = from; at < to; at += 4) {
    const __m128 x = _mm_loadu_ps(xs + at), y = _mm_loadu_ps(ys + at);
    const __m128 inBox = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(x, lanes.lowX), _mm_cmple_ps(x, lanes.highX)),
                                    _mm_and_ps(_mm_cmpge_ps(y, lanes.lowY), _mm_cmple_ps(y, lanes.highY)));
    const __m128i corner =
        _mm_or_si128(_mm_cmpeq_epi32(lane, lanes.previousEntry), _mm_cmpeq_epi32(lane, lanes.nextEntry));
    const __m128 box = _mm_andnot_ps(_mm_castsi128_ps(corner), inBox);
    unsigned inside = static_cast<unsigned>(_mm_movemask_ps(box));
    lane = _mm_add_epi32(lane, _mm_set1_epi32(4));
    if (inside == 0) [[likely]]
      continue;
    if (!ear.bounded) ear.Bound<kIsa>(nodes[ear.previous], nodes[ear.ear], nodes[ear.next], false);
    // The turn from each side, in float; a NaN or an overflow keeps the
    // point, for the exact tests.
    __m128 keep = box;
    for (int side = 0; side < 3; ++side) {
      const __m128* lane = ear.sideLanes[side];
      const __m128 turn =
          _mm_sub_ps(_mm_mul_ps(lane[2], _mm_sub_ps(y, lane[1])), _mm_mul_ps(lane[3], _mm_sub_ps(x, lane[0])));
      keep = _mm_and_ps(keep, _mm_cmpngt_ps(turn, lane[4]));
    }
    inside = static_cast<unsigned>(_mm_movemask_ps(keep));
    // The few points left get the exact test.
    for (; inside != 0; inside &= inside - 1)
      if (Blocks(entries.node[static_cast<size_t>(at + std::countr_zero(inside))], ear)) return true;
  }
  return false;
}

// In float, each difference and product of a side's turn towards a point of
// the box is off by at most ε = 2^−24 of itself, dx and dy too: four times ε
// of the two products' sizes bounds the whole; eight, and the smallest
// normal float for underflow, to be safe. The ends are floats already.
template <EARRING::ISA kIsa>
void EARRING::EAR::Bound(const NODE& p, const NODE& v, const NODE& n, bool wide) {
  if constexpr (kIsa == ISA::AVX2)
    BoundAvx2(p, v, n, wide);
  else
    BoundSse2(p, v, n, wide);
}

template <EARRING::ISA>
[[gnu::always_inline]] inline void EARRING::EAR::BoundWith(const NODE& p, const NODE& v, const NODE& n, bool wide) {
  // The three sides at once, one a lane: from p to v, v to n and n to p.
  typedef double DOUBLES4 __attribute__((vector_size(32)));
  typedef float FLOATS4 __attribute__((vector_size(16)));
  const DOUBLES4 x = {p.x, v.x, n.x, 0}, y = {p.y, v.y, n.y, 0};
  const DOUBLES4 dx = DOUBLES4{v.x, n.x, p.x, 0} - x, dy = DOUBLES4{v.y, n.y, p.y, 0} - y;
  const DOUBLES4 floatError =
      8 * 5.9604644775390625e-8 * ((dx < 0 ? -dx : dx) * (highY - lowY) + (dy < 0 ? -dy : dy) * (highX - lowX));
  const FLOATS4 values[5] = {__builtin_convertvector(x, FLOATS4), __builtin_convertvector(y, FLOATS4),
                             __builtin_convertvector(dx, FLOATS4), __builtin_convertvector(dy, FLOATS4),
                             __builtin_convertvector(floatError, FLOATS4) * 1.001f +
                                 4 * std::numeric_limits<float>::min()};
  const auto spread = [&](auto& lanes, auto side) __attribute__((always_inline)) {
    constexpr int s = decltype(side)::value;
    for (int k = 0; k < 5; ++k) {
      if constexpr (sizeof lanes[0][0] == sizeof(FLOATS8))
        lanes[s][k] = __builtin_shufflevector(values[k], values[k], s, s, s, s, s, s, s, s);
      else
        lanes[s][k] = __builtin_shufflevector(values[k], values[k], s, s, s, s);
    }
  };
  const auto all = [&](auto& lanes) __attribute__((always_inline)) {
    spread(lanes, std::integral_constant<int, 0>());
    spread(lanes, std::integral_constant<int, 1>());
    spread(lanes, std::integral_constant<int, 2>());
  };
  if (wide)
    all(wideLanes);
  else
    all(sideLanes);
  bounded = true;
}

// The two copies of the sides' working out.
[[gnu::noinline]] void EARRING::EAR::BoundSse2(const NODE& p, const NODE& v, const NODE& n, bool wide) {
  BoundWith<ISA::SSE2>(p, v, n, wide);
}
[[gnu::noinline]] EARRING_AVX2 void EARRING::EAR::BoundAvx2(const NODE& p, const NODE& v, const NODE& n, bool wide) {
  BoundWith<ISA::AVX2>(p, v, n, wide);
}

// Line by line (rows, or columns when `kColumns`), each line's run of cells
// within the ear's box.
template <EARRING::ISA kIsa, bool kColumns>
[[gnu::always_inline]] inline bool EARRING::ClearLines(EAR& ear, int32_t firstRow, int32_t lastRow, int32_t firstColumn,
                                                       int32_t lastColumn) const {
  const NODE &p = nodes[ear.previous], &v = nodes[ear.ear], &n = nodes[ear.next];
  const ENTRIES& entries = kColumns ? byColumn : byRow;
  const LANES lanes(ear, kColumns ? columnEntry[static_cast<size_t>(ear.previous)] : p.entry,
                    kColumns ? columnEntry[static_cast<size_t>(ear.next)] : n.entry);
  const int32_t firstLine = kColumns ? firstColumn : firstRow, lastLine = kColumns ? lastColumn : lastRow;
  const int32_t firstCell = kColumns ? firstRow : firstColumn, lastCell = kColumns ? lastRow : lastColumn;
  const size_t lineLength = static_cast<size_t>(kColumns ? columnCells : rowCells);
  if (lastCell - firstCell < kNarrow || firstLine == lastLine) {
    // A box a few cells long, or one line across: each line's cells in it,
    // whether the triangle crosses them or not, cost less than finding
    // which it crosses.
    const auto whole = [&]<bool kBounded>(int32_t begin, int32_t end) __attribute__((always_inline)) {
      for (int32_t line = firstLine; line <= lastLine; ++line) {
        const int32_t* cell = &entries.first[static_cast<size_t>(line) * lineLength];
        if (Blocked<kIsa, kBounded>(entries, cell[begin], cell[end + 1], ear, lanes)) return false;
      }
      return true;
    };
    if (!large) return whole.template operator()<false>(firstCell, lastCell);
    if (!ear.bounded) ear.Bound<kIsa>(p, v, n, true);
    return whole.template operator()<true>(kColumns ? ColumnCell(ear.lowY) : RowCell(ear.lowX),
                                           kColumns ? ColumnCell(ear.highY) : RowCell(ear.highX));
  }
  // Line by line, the cells the triangle crosses: its x range over the
  // line's band, from its sides' x where the band starts and ends (each end
  // worked out once, for the lines on both sides of it) and the corners
  // within it. A rounding's width wider: in x, and as far as a side moves
  // over that width of height. Along a column, x stands for y.
  const double slack = 1e-9 * lineSide + reach, side = lineSide, origin = kColumns ? gridX : gridY;
  const SPANS spans = kColumns ? SPANS(p.y, p.x, v.y, v.x, n.y, n.x) : SPANS(p.x, p.y, v.x, v.y, n.x, n.y);
  const double widen = slack + slack * spans.Steepest();
  // The run of entries of each line in turn, from `line` on, `count` of
  // them, to `runs` (its first entry and the end after its last).
  double lowAlong, lowOther;
  spans.At(origin + firstLine * side, lowAlong, lowOther);
  const auto runsOf = [&](int32_t line, int32_t count, int32_t (*runs)[2]) __attribute__((always_inline)) {
    for (int32_t k = 0; k < count; ++k, ++line) {
      const double bandLow = origin + line * side, bandHigh = origin + (line + 1) * side;
      double highAlong, highOther;
      spans.At(bandHigh, highAlong, highOther);
      double from = std::min(std::min(lowAlong, lowOther), std::min(highAlong, highOther));
      double to = std::max(std::max(lowAlong, lowOther), std::max(highAlong, highOther));
      spans.Corners(bandLow, bandHigh, from, to);
      lowAlong = highAlong, lowOther = highOther;
      const int32_t* cell = &entries.first[static_cast<size_t>(line) * lineLength];
      const int32_t begin = kColumns ? ColumnCell(from - widen) : RowCell(from - widen);
      const int32_t end = kColumns ? ColumnCell(to + widen) : RowCell(to + widen);
      runs[k][0] = cell[begin], runs[k][1] = cell[end + 1];
    }
  };
  if (!large) {
    for (int32_t line = firstLine; line <= lastLine; ++line) {
      int32_t run[1][2];
      runsOf(line, 1, run);
      if (Blocked<kIsa, false>(entries, run[0][0], run[0][1], ear, lanes)) return false;
    }
    return true;
  }
  // A large outline's long ears meet points in their box about every other
  // group: the sides are worked out first, and tested with the box's right
  // side, without a branch between. Its lines' runs are found a batch at a
  // time, then searched: apart, the two loops each keep their own values in
  // registers (3 M more instructions, 4-6 % less time, at 100,000 points).
  if (!ear.bounded) ear.Bound<kIsa>(p, v, n, true);
  constexpr int32_t kBatch = 16;
  int32_t runs[kBatch][2];
  for (int32_t line = firstLine; line <= lastLine; line += kBatch) {
    const int32_t count = std::min(kBatch, lastLine - line + 1);
    runsOf(line, count, runs);
    for (int32_t k = 0; k < count; ++k)
      if (Blocked<kIsa, true>(entries, runs[k][0], runs[k][1], ear, lanes)) return false;
  }
  return true;
}

template <EARRING::ISA kIsa>
[[gnu::always_inline]] inline bool EARRING::SearchWith(int32_t ear, bool flat) const {
  const int32_t previous = nodes[ear].previous, next = nodes[ear].next;
  const NODE &p = nodes[previous], &v = nodes[ear], &n = nodes[next];
  // The sides are left unset until needed: clearing them first would cost
  // a small polygon's ear a tenth of its time.
  EAR corners;
  corners.previous = previous, corners.ear = ear, corners.next = next, corners.flat = flat;
  corners.bounded = false;
  // The box, and its cells, for x and y at once.
  const __m128d pv = _mm_loadu_pd(&p.x), vv = _mm_loadu_pd(&v.x), nv = _mm_loadu_pd(&n.x);
  const __m128d low = _mm_min_pd(_mm_min_pd(pv, vv), nv), high = _mm_max_pd(_mm_max_pd(pv, vv), nv);
  _mm_storeu_pd(&corners.lowX, low), _mm_storeu_pd(&corners.highX, high);
  if (!gridded) return !Blocked<kIsa, false>(byRow, 0, listed, corners, LANES(corners, p.entry, n.entry));
  // As Column and Row work them out.
  const __m128d origin = _mm_loadu_pd(&gridX), scales = _mm_set1_pd(scale), zero = _mm_setzero_pd();
  const __m128d limit = _mm_loadu_pd(lastCell);
  const auto cell = [&](__m128d at) {
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_sub_pd(at, origin), scales), zero), limit));
  };
  alignas(16) int32_t cells[4];  // first column, first row, last column, last row
  _mm_store_si128(reinterpret_cast<__m128i*>(cells), _mm_unpacklo_epi64(cell(low), cell(high)));
  const int32_t firstColumn = cells[0], firstRow = cells[1], lastColumn = cells[2], lastRow = cells[3];
  if (!large || lastColumn - firstColumn >= lastRow - firstRow)
    return ClearLines<kIsa, false>(corners, firstRow, lastRow, firstColumn, lastColumn);
  return ClearLines<kIsa, true>(corners, firstRow, lastRow, firstColumn, lastColumn);
}

// The two copies of the search.
bool EARRING::SearchSse2(int32_t ear, bool flat) const { return SearchWith<ISA::SSE2>(ear, flat); }
EARRING_AVX2 bool EARRING::SearchAvx2(int32_t ear, bool flat) const { return SearchWith<ISA::AVX2>(ear, flat); }

// ================================================================ blocking

// Whether the ring point `other` keeps the ear from being clipped: the
// boundary would then pass inside its triangle, or the point would come to
// lie on the edge the clip makes.
bool EARRING::Blocks(int32_t other, const EAR& ear) const {
  const NODE& r = nodes[other];
  if (other == ear.previous || other == ear.ear || other == ear.next) return false;
  const NODE &p = nodes[ear.previous], &v = nodes[ear.ear], &n = nodes[ear.next];
  const bool flat = ear.flat;
  // The ring passing again through a corner blocks when it enters the
  // triangle there; at the tip of a flat ear it would end up on the new edge.
  if (Same(other, ear.ear)) return flat || EntersCorner(r, v, p, n) || Overlaps(r, v, p, n);
  if (Same(other, ear.previous)) return !flat && (EntersCorner(r, p, v, n) || Overlaps(r, p, v, n));
  if (Same(other, ear.next)) return !flat && (EntersCorner(r, n, p, v) || Overlaps(r, n, p, v));
  if (flat) return EXACTORIENTATION::Sign(p, n, r) == 0 && EXACTORIENTATION::Sign(p, v, r) == 0;
  // Inside the clockwise triangle, or on its edges: no turn to the left.
  if (EXACTORIENTATION::Sign(p, v, r) > 0 || EXACTORIENTATION::Sign(v, n, r) > 0) return false;
  const int side = EXACTORIENTATION::Sign(n, p, r);
  if (side > 0) return false;
  if (side == 0) return true;  // on the new edge
  // A convex point inside implies a reflex one inside, which will block.
  return EXACTORIENTATION::Sign(nodes[r.previous], r, nodes[r.next]) >= 0;
}

// Whether an edge leaving `other` (which lies on `corner`) runs strictly
// inside the triangle's angle at that corner.
bool EARRING::EntersCorner(const NODE& other, const NODE& corner, const NODE& side1, const NODE& side2) const {
  const int toSide2 = EXACTORIENTATION::Sign(corner, side1, side2);
  const int toSide1 = -toSide2;
  for (const int32_t neighbour : {other.previous, other.next}) {
    const NODE& q = nodes[neighbour];
    if (EXACTORIENTATION::Sign(corner, side1, q) == toSide2 && EXACTORIENTATION::Sign(corner, side2, q) == toSide1)
      return true;
  }
  return false;
}

bool EARRING::Overlaps(const NODE& other, const NODE& corner, const NODE& side1, const NODE& side2) const {
  // Along a side: on its line, the same way from the corner (the signs of
  // the differences are exact).
  const auto along = [&corner](const NODE& side, const NODE& q) {
    return EXACTORIENTATION::Sign(corner, side, q) == 0 && (side.x > corner.x) == (q.x > corner.x) &&
           (side.x < corner.x) == (q.x < corner.x) && (side.y > corner.y) == (q.y > corner.y) &&
           (side.y < corner.y) == (q.y < corner.y);
  };
  const NODE &a = nodes[other.previous], &b = nodes[other.next];
  return (along(side1, a) && along(side2, b)) || (along(side1, b) && along(side2, a));
}
