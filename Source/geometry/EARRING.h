// The ear clipper's working polygon (internal to Source/geometry/): the
// points as a ring in polygon order, clipped one ear at a time.
//
// Every decision is exact (EXACTORIENTATION.h), so the triangles cover the
// polygon exactly, without overlaps, whenever it is simple or only touches
// itself at shared points, as outlines with merged holes do. An ear is
// looked for next to the last one clipped, and its triangle is checked only
// against the points that could block it, found near it: the points that
// are not convex corners (and those sharing their place with another point)
// are watched, and a corner that turns convex leaves them; none turns back.
// A small polygon keeps them in a list, a larger one in a uniform grid
// (ChoosePath picks, and how the walk goes on after an ear),
// where only the cells the triangle crosses are searched: a row's cells lie
// side by side in one array, so each row the triangle crosses is one run of
// points. The largest keep their grid a second time column after column and
// search an ear across the shorter side of its box, so that a long, steep
// sliver is a few column runs, not a row for each cell of its length. Four
// points at a time are tested against the ear's box, then its sides in float
// (in the largest, eight at a time against its sides at once), and the few
// left exactly.
//
// Results kept from the plain procedure for small outlines: the first ear
// tried is the earliest point of smallest x, and the last triangle has the
// earliest point of smallest x of its three as its ear.
//
// The fast walk tests an ear against points only, which is sound where no
// two edges cross: before it, the ring's edges are looked through for
// crossings (CrossingEdges: a sweep of their boxes, or a grid of edges for
// a large ring). An outline that crosses
// itself, or one that leaves the walk with no ear (its triangles then taken
// back), goes to EARRINGRECOVERY.cpp: the walk goes round again clear of
// the edges that cross, and what it leaves is clipped with the slower,
// careful test, which gives no triangle where the outline is not filled
// (where no ear is left, flat corners are dropped, twists undone, then the
// ring split in two along a diagonal inside it; only a piece with no
// diagonal loses a corner), with a log line.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <emmintrin.h>

#include "EXACTORIENTATION.h"
#include "GRPOBJECTBUILDER.h"
#include "YBANDS.h"

#if !defined(__SSE2__)
#error "the ear clipper's searches are written for SSE2, which every x86-64 processor has"
#endif

// The ways the ring can take (EARRING::ChoosePath).
struct EARRINGPATH {
  // How an ear's triangle is searched for points that block it: a plain
  // list of the watched points, a grid of them, or the large outline's grid
  // (eight points at a time, finer cells, a second copy by columns).
  enum class SEARCH : uint8_t { CHOOSE, LIST, GRID, LARGE_GRID };
  // Where the walk goes after clipping an ear: back to the corner before it
  // always, or on, back only where the clip made that corner convex.
  enum class WALK : uint8_t { CHOOSE, BACK, ONWARD };
  // The instructions the grid's making and the searches run with: the
  // plain x86-64 set, or AVX2 (the same results).
  enum class ISA : uint8_t { CHOOSE, SSE2, AVX2 };
  // How edges that cross or touch are looked for before the walk: a sweep
  // of the edges' boxes sorted by their low end, or a grid of edges (the
  // same crossings; the grid gives up on long edges across many cells).
  enum class CROSSINGS : uint8_t { CHOOSE, SWEEP, GRID };
  SEARCH search = SEARCH::CHOOSE;
  WALK walk = WALK::CHOOSE;
  ISA isa = ISA::CHOOSE;
  CROSSINGS crossings = CROSSINGS::CHOOSE;
};

class EARRING {
 public:
  // Eight floats, or eight 32-bit integers, in one vector: AVX registers
  // where the code is built for them, else two SSE registers each.
  typedef float FLOATS8 __attribute__((vector_size(32)));
  typedef int32_t INTS8 __attribute__((vector_size(32)));

  // ---------------------------------------------------------------- paths
  typedef EARRINGPATH PATH;
  typedef EARRINGPATH::SEARCH SEARCH;
  typedef EARRINGPATH::WALK WALK;
  typedef EARRINGPATH::ISA ISA;
  typedef EARRINGPATH::CROSSINGS CROSSINGSEARCH;
  // The one place the ring's path is chosen, for a ring of `points` points
  // (those left once non-finite and repeated ones are out); what `forced`
  // sets is kept (tests force each path; AVX2 only where the processor has
  // it). The limits and their reasons are beside it in EARRING.cpp.
  static PATH ChoosePath(int32_t points, PATH forced = PATH());
  // Whether this processor runs AVX2 (asked once).
  static bool HasAvx2();

  // The points in polygon order, clockwise (y up); the caller keeps them,
  // and the ring reads them where they are. Points with a non-finite
  // coordinate, and points repeating the one before, are taken out at once.
  explicit EARRING(const ZVECTOR<GRPPOINT*>& points, PATH forced = PATH());
  // The first `count` records of a contour.
  EARRING(const std::vector<GRPSPLINE::POINT*>& records, size_t count, PATH forced = PATH());

  // Clips ears until fewer than three points are left, calling
  // emit(ear, previous, next) with their positions in the input for each
  // (a flat ear included; a point that repeats a neighbour goes without
  // one). Where the walk finds no ear, the outline is not simple: undo(n)
  // takes back the n triangles emitted so far, and the outline is clipped
  // again by the careful test, which gives triangles only where it is
  // filled. False when part of it is left uncovered (logged).
  template <class EMIT, class UNDO>
  bool Clip(EMIT emit, UNDO undo);
  // The path the ring took.
  PATH Path() const { return path; }
  // Whether the outline was found not simple and clipped the careful way.
  bool NotSimple() const { return notSimple; }

  // The point at this position of the input.
  const GRPPOINT& Point(int32_t position) const { return *points[static_cast<size_t>(position)]; }
  // The positions of the points still in the ring, in polygon order.
  void Remaining(std::vector<int32_t>& out) const;
  // Whether the point at this position of the input was taken out.
  bool Removed(int32_t position) const { return !nodes[position].alive; }

 private:
  struct NODE {
    // Made unset, without a pass that zeroes them: the ring's loading sets
    // every field, and a large outline's nodes leave the cache.
    NODE() {}
    NODE(double x, double y, int32_t previous, int32_t next)
        : x(x), y(y), previous(previous), next(next), entry(-1), alive(true), shared(false), turn(0) {}
    double x, y;
    int32_t previous, next;
    int32_t entry;  // its place in the grid or the list; −1 when not watched
    bool alive;
    bool shared;  // another point lies at the same place
    // Its corner's, as `EXACTORIENTATION::Sign` gives it (0 or more: not
    // convex), or, once a neighbour is clipped, `kTurnUnknown` until needed;
    // current at all times where corners alternate (`alternating`).
    int8_t turn;
  };
  static constexpr int8_t kTurnUnknown = 2;
  // The x of an entry no longer watched, which no ear's box holds.
  static constexpr float kGone = std::numeric_limits<float>::infinity();
  static_assert(sizeof(NODE) == 32);

  // An ear's corners and box, and its edges in float for a quick test of
  // the points in the box.
  struct EAR {
    int32_t previous, ear, next;
    bool flat;
    bool bounded;                     // `sideLanes` (or `wideLanes`) are worked out
    double lowX, lowY, highX, highY;  // in this order: each corner's x and y are loaded as a pair
    // The sides in float, each value in four lanes, or eight for a large
    // outline: x, y, dx, dy and the most the turn in float can be off, for
    // four or eight points at a time.
    union {
      __m128 sideLanes[3][5];
      FLOATS8 wideLanes[3][5];
    };

    // Works out the sides, in eight lanes when `wide`, before any point is
    // tested against them: most ears have no watched point in their box but
    // their own corners.
    template <ISA kIsa>
    void Bound(const NODE& p, const NODE& v, const NODE& n, bool wide);
    void BoundSse2(const NODE& p, const NODE& v, const NODE& n, bool wide);
    void BoundAvx2(const NODE& p, const NODE& v, const NODE& n, bool wide);
    template <ISA kIsa>
    [[gnu::always_inline]] void BoundWith(const NODE& p, const NODE& v, const NODE& n, bool wide);
  };

  // Makes the ring of `count` points, the point at each position from
  // `pointAt`.
  // Whether every point is finite and none repeats the one before.
  template <class POINTAT>
  bool Load(int32_t count, POINTAT pointAt);
  // Cleans up, chooses the path, then watches the points that can block an
  // ear.
  void Prepare(bool plain, PATH forced);
  // Takes out the points the constructor does not keep (unless `plain`
  // says there are none).
  void CleanUp(bool plain);
  // The fast walk: false when it finds no ear with three or more points
  // left.
  template <class EMIT>
  bool Walk(EMIT& emit);
  // Takes back the fast walk's triangles and clips the outline again.
  template <class EMIT, class UNDO>
  bool Recover(EMIT& emit, UNDO& undo);
  // The careful clip of an outline that is not simple (EARRINGRECOVERY.cpp):
  // every ear left tested against every point and edge near it.
  template <class EMIT>
  bool ClipNotSimple(EMIT& emit);
  void Reload();
  bool SafeEar(int32_t ear) const;
  // The edges of the ring (as loaded) that cross or touch another away from
  // their ends, by cell (`crossings`), and the grid made again for a second
  // walk: false when there are none (the walk would stop where it did).
  bool FindCrossings(bool regrid = true);
  // The nodes whose edges cross or touch another away from their ends, by
  // the path's search; false where the search gave up (EARRINGRECOVERY.cpp).
  bool CrossingEdges(std::vector<int32_t>& out) const;
  static constexpr size_t kCrossingEntries = 4;
  static constexpr size_t kCrossingPairs = 12;
  // Rings up to this many edges finish their sweep whatever it costs (at
  // most 2,016 pairs of boxes); larger ones past kCrossingPairs pairs a
  // point go to the grid.
  static constexpr size_t kCrossingSmall = 64;
  bool ConvexOnce() const;
  // Whether the ring as loaded crosses itself: then the fast walk, which
  // tests an ear against points only, is not run on it. The edges found
  // are kept for the walk clear of them (FindCrossings). Where the search
  // gives up, the walk runs, and the careful clip takes over only where it
  // finds no ear.
  bool Crossed() {
    if (!gridded && listed == 0 && alive >= 3 && ConvexOnce()) {
      crossingNodes.clear();
      crossingsKnown = true;
      return false;
    }
    crossingsKnown = CrossingEdges(crossingNodes);
    return !crossingNodes.empty();
  }
  std::vector<int32_t> crossingNodes;
  bool crossingsKnown = false;
  // Whether the ear's triangle meets none of those edges.
  bool ClearOfCrossings(int32_t ear) const;
  int32_t CrossingCell(double at, double origin, int32_t count) const;
  struct CROSSINGS {
    double x0 = 0, y0 = 0, scale = 1;
    int32_t columns = 1, rows = 1;
    std::vector<std::vector<int32_t>> cells;
    std::vector<double> ends;  // x, y, x, y of each edge
  };
  std::unique_ptr<CROSSINGS> crossings;  // while the second walk runs
  // The ring's edges as loaded, by height, while it is recovered: an ear is
  // taken only where that ring winds round it once (where it winds twice,
  // a loop of a twist lying over the outline, it is not filled).
  struct LOADED {
    std::vector<double> ends;  // x, y, x, y of each edge
    std::unique_ptr<YBANDS> bands;
  };
  std::unique_ptr<LOADED> loaded;
  void KeepLoaded();
  int LoadedWinding(double x, double y) const;
  bool EdgeEntersTriangle(int32_t from, int32_t to, const NODE& p, const NODE& v, const NODE& n) const;
  int Winding(double x, double y) const;
  void Ring(std::vector<int32_t>& out) const;
  bool DropFlat();
  bool CutCrossings();
  // Splits the ring along a diagonal that crosses and touches no edge and
  // leaves both its ends into the filled side; the piece that is not
  // clipped next waits in `pieces`. False when no such diagonal is near.
  // Each diagonal tried costs `work` one, as an ear test does.
  bool SplitRing(int64_t& work);
  // Whether the piece clipped may still have a diagonal: once a search finds
  // none, the corners it drops do not search again (each would cost a pass
  // of searches), until a new piece.
  bool splittable = true;
  bool Diagonal(int32_t a, int32_t b) const;
  bool LocallyInside(int32_t corner, const NODE& towards) const;
  // A copy of the node at its place, linked nowhere yet.
  int32_t CopyNode(int32_t node);
  bool DropSmallestCorner();
  // The next piece a split left waiting, once this one is clipped (its
  // last one or two points leave the ring). False when none waits.
  bool NextPiece();
  // The input position of a node: a copy made by a split stands for its
  // original.
  int32_t Source(int32_t node) const { return node < firstCopy ? node : copyOf[static_cast<size_t>(node - firstCopy)]; }
  // The careful clip's index of the ring's edges by cell, so that an ear
  // tests only the edges near it and the winding only those along one row.
  // An edge that changes is entered again; entries of edges gone stay, and
  // are passed over.
  struct EDGECELLS {
    double x0 = 0, y0 = 0, scale = 1;
    int32_t columns = 1, rows = 1;
    std::vector<std::vector<int32_t>> cells;
    std::vector<int32_t> wide;  // edges across too many cells, tested by all
    std::vector<uint32_t> seen;
    uint32_t visit = 0;
    std::vector<uint32_t> member;  // the piece a split looks in, by stamp
    uint32_t piece = 0;
  };
  void IndexEdges();
  void IndexEdge(int32_t node);
  // Calls look(node) once for each node whose edge may meet the box.
  template <class LOOK>
  void EdgesNear(double lowX, double lowY, double highX, double highY, LOOK look) const;
  void ReportNotSimple() const;
  // Whether a point at the corner's place runs along both its sides: the
  // ring comes back over the corner's edges (a spike of no width, an
  // outline of no area), and the corner's triangle is not filled.
  bool Overlaps(const NODE& other, const NODE& corner, const NODE& side1, const NODE& side2) const;
  // Marks the point, and an earlier one at its place, as shared.
  int32_t Share(int32_t index, int32_t* table, size_t slots);
  // The slot where the table of places looks for the node's place first.
  static size_t Place(const NODE& node, size_t slots);
  // Lists the watched nodes, `count` of them.
  void BuildList(const int32_t* watchedNodes, int32_t count);
  // Whether the corner is an ear: convex (or flat), and no point blocks it.
  bool IsEar(int32_t ear) {
    NODE& v = nodes[ear];
    if (v.turn == kTurnUnknown)
      v.turn = static_cast<int8_t>(EXACTORIENTATION::Sign(nodes[v.previous], v, nodes[v.next]));
    // Turning left: a reflex corner of a clockwise ring.
    return v.turn <= 0 && Clear(ear, v.turn == 0) && (!crossings || ClearOfCrossings(ear));
  }
  // Whether no point blocks the convex or flat corner's ear. With no
  // watched point (a convex outline, as a widget's) every ear is clear,
  // without a call.
  bool Clear(int32_t ear, bool flat) const { return (!gridded && listed == 0) || Search(ear, flat); }
  // Whether no watched point blocks the ear, with the instructions chosen.
  bool Search(int32_t ear, bool flat) const { return avx2 ? SearchAvx2(ear, flat) : SearchSse2(ear, flat); }
  bool SearchSse2(int32_t ear, bool flat) const;
  bool SearchAvx2(int32_t ear, bool flat) const;
  template <ISA kIsa>
  [[gnu::always_inline]] bool SearchWith(int32_t ear, bool flat) const;
  // The grid's search of the ear, row by row, or column by column.
  template <ISA kIsa, bool kColumns>
  bool ClearLines(EAR& ear, int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn) const;
  // Whether the point keeps the ear from being clipped (exact).
  bool Blocks(int32_t other, const EAR& ear) const;
  // The same, declared free of side effects for the eight-lane search: the
  // compiler then keeps the ear's sides and the grid's measures in
  // registers across the rare call, where it reloaded them on every line.
  // (The four-lane search lost a little by it.)
  [[gnu::pure, gnu::noinline]] bool BlocksPure(int32_t other, const EAR& ear) const { return Blocks(other, ear); }
  bool EntersCorner(const NODE& other, const NODE& corner, const NODE& side1, const NODE& side2) const;
  void Unlink(int32_t node);
  // Unlinks the node, then a neighbour left repeating the point before it.
  void Remove(int32_t node);
  // Watches the points that can block an ear, in the list or the grid.
  void BuildGrid() { avx2 ? BuildGridAvx2() : BuildGridSse2(); }
  void BuildGridSse2();
  void BuildGridAvx2();
  template <ISA kIsa>
  [[gnu::always_inline]] void BuildGridWith();
  // Takes a node whose neighbours changed out of the grid once it is a
  // convex corner for good. Its corner is worked out again here if it is
  // watched, else when its ear is next tested. Where corners alternate
  // (`alternating`), every such corner is worked out at once instead (a
  // glyph's fans would work many out for nothing), and a watched one that
  // turned convex leaves without a branch: on a random outline that is a
  // coin's toss, and a branch on it went the wrong way in more than half the
  // clips. A node that stays marks the spare entry, which is no longer
  // watched already.
  void Review(int32_t node) {
    NODE& n = nodes[node];
    if (!alternating) {
      n.turn = kTurnUnknown;
      if (n.entry >= 0) ReviewWatched(node);
      return;
    }
    n.turn = static_cast<int8_t>(EXACTORIENTATION::Sign(nodes[n.previous], n, nodes[n.next]));
    Unwatch(node, Mask((n.entry >= 0) & !n.shared & (n.turn < 0)));
  }
  // Takes the watched node out of the grid where the mask is all ones; where
  // it is 0, marks the spare entries instead, which changes nothing. Inlined
  // into the review: called, its selections went back to branches.
  [[gnu::always_inline]] void Unwatch(int32_t node, int32_t mask) {
    NODE& n = nodes[node];
    byRow.x[static_cast<size_t>(Choose(mask, n.entry, byRow.spare))] = kGone;
    if (large)
      byColumn.x[static_cast<size_t>(Choose(mask, columnEntry[static_cast<size_t>(node)], byColumn.spare))] = kGone;
    n.entry |= mask;
  }
  // All ones when the condition holds, else 0; and `chosen` where the mask
  // is all ones, `otherwise` where it is 0. Selections the walk makes on
  // the outline's shape are made with them, without a branch to go wrong.
  static int32_t Mask(bool condition) { return -static_cast<int32_t>(condition); }
  static int32_t Choose(int32_t mask, int32_t chosen, int32_t otherwise) {
    return otherwise ^ ((otherwise ^ chosen) & mask);
  }
  // Clipping an ear only narrows its neighbours' corners: one that has
  // become convex stays so and can block nothing any more.
  void ReviewWatched(int32_t node) {
    NODE& n = nodes[node];
    if (!n.alive || n.shared) return;
    n.turn = static_cast<int8_t>(EXACTORIENTATION::Sign(nodes[n.previous], n, nodes[n.next]));
    if (n.turn < 0) LeaveGrid(node);
  }
  void LeaveGrid(int32_t node);
  // The column and the row (the lines) at x and at y, and the cell along a
  // row at x and along a column at y.
  int32_t Column(double x) const;
  int32_t Row(double y) const;
  int32_t RowCell(double x) const;
  int32_t ColumnCell(double y) const;
  bool Same(int32_t a, int32_t b) const { return nodes[a].x == nodes[b].x && nodes[a].y == nodes[b].y; }

  // Each point's place and links, in 32 bytes: a large outline's nodes
  // leave the cache, and every pass over them costs their size. The
  // caller's points, read only to emit triangles, lie apart.
  std::vector<NODE> nodes;
  std::vector<const GRPPOINT*> points;
  int32_t alive = 0;
  int32_t any = -1;    // some node still in the ring
  int32_t start = -1;  // the earliest point of smallest x, where clipping starts
  // The column and the row of (x, y): ((x − gridX)·scale, (y − gridY)·scale);
  // gridX and gridY are loaded as a pair. Rows are cut into `rowCells`
  // cells, and columns into `columnCells`, of 1 / cellScale each: as many as
  // there are columns and rows, but in a large outline (`BuildGrid`).
  double gridX = 0, gridY = 0, scale = 0, cellScale = 0;
  int32_t columns = 0, rows = 0, rowCells = 0, columnCells = 0;
  double lastCell[2] = {0, 0};  // columns − 1 and rows − 1, to clamp a column and a row at once
  // Ears whose box is fewer cells long, along the rows (or the columns) it
  // is searched by, search it whole: finding the cells a short box's
  // triangle crosses costs more than testing the rest. 2 to 8 were tried
  // on the random outlines of 1,000 to 100,000 points; 4 took the fewest
  // instructions (EarClipPathTest forces the grids on small outlines, where
  // most boxes are narrow).
  static constexpr int32_t kNarrow = 4;
  double lineSide = 0;  // 1 / scale, a row's height and a column's width
  double reach = 0;     // how far a row's or column's span is widened for rounding, beyond its share of a cell
  // The watched points by cell, in one order of the cells: their places
  // (every coordinate comes from a float, which holds it exactly), apart, so
  // that four (eight in a large outline) are tested at once, and their
  // nodes. One that stops being watched stays, with an x no ear's box holds,
  // `kGone` (in the list, the last takes its place). Eight more of those end
  // the arrays, for the last group of eight. A large outline's arrays leave
  // the cache, so each entry is written once: by its point, or as one that
  // is no longer watched.
  struct ENTRIES {
    std::unique_ptr<float[]> x, y;
    std::unique_ptr<int32_t[]> node;
    std::vector<int32_t> first;  // the first entry of each cell, and the end after the last
    int32_t spare = 0;           // the first of the eight after the entries
    // Room for `count` entries and the eight after; those from `filled` on
    // are made as no longer watched.
    void Make(size_t count, size_t filled);
    void Put(int32_t at, const NODE& node, int32_t index);
    template <class PLACE>
    void Sort(const std::vector<NODE>& nodes, const int32_t* watchedNodes, const std::vector<int32_t>& cellOf,
              size_t cellCount, PLACE place);
  };
  // The grid's cells row after row (and the list, as one cell), and for a
  // large outline column after column; a node's `entry` is its place in the
  // first, and `columnEntry` in the second. The second copy pays for itself
  // only where many ears are slivers across many cells.
  ENTRIES byRow, byColumn;
  std::vector<int32_t> columnEntry;
  bool large = false;  // the grid is the large outline's (SEARCH::LARGE_GRID)
  // Whether a watched point from `from` up to `to` of the entries blocks
  // the ear, whose box is spread over `lanes`. Its sides are worked out at
  // the first point in the box, since most ears have none, unless
  // `kBounded` says they are already (a large outline's, whose points are
  // then tested eight at a time against them).
  struct LANES;
  template <ISA kIsa, bool kBounded>
  bool Blocked(const ENTRIES& entries, int32_t from, int32_t to, EAR& ear, const LANES& lanes) const;
  bool gridded = false;  // the watched points are in the grid, not the list
  // Whether, in the grid, convex corners and the others alternate as coin
  // tosses would (a random outline), not in runs (a glyph's arcs): branches
  // on a corner's turn then go the wrong way, and the walk does without.
  bool alternating = false;
  // A small polygon's watched points are the first `listed` entries, in no
  // order, as if in one cell.
  int32_t listed = 0;
  PATH path;
  bool avx2 = false;       // the grid's making and the searches run with AVX2
  bool walkOn = false;     // the walk goes on after an ear (WALK::ONWARD)
  bool notSimple = false;  // the careful clip ran
  int32_t dropped = 0;     // corners it left out (DropSmallestCorner)
  int32_t splits = 0;      // diagonals it split the ring along
  int32_t leftOver = 0;    // points of pieces that enclose nothing left to clip
  // Pieces of the ring that wait to be clipped (a node and the count).
  struct PIECE {
    int32_t start, count;
  };
  std::vector<PIECE> pieces;
  // The original of each copy a split made, from node `firstCopy` on.
  std::vector<int32_t> copyOf;
  int32_t firstCopy = std::numeric_limits<int32_t>::max();
  int32_t emitted = 0;     // triangles the fast walk gave
  int32_t loadedPoints = 0;  // the ring's points, as the careful clip loaded it
  // The careful clip's work, in ear tests a point of the outline: map data
  // with hundreds of twists took 3.9 (2,520 points) and 8.2 (5,253 points);
  // random points, crossing everywhere, stop at it with no triangle.
  static constexpr int64_t kCarefulWork = 16;
  std::unique_ptr<EDGECELLS> edgeCells;  // while the careful clip runs
};

template <class EMIT>
bool EARRING::Walk(EMIT& emit) {
  if (alive < 3) return true;
  int32_t ear = start;
  int32_t stop = ear;
  // The corner the last ears were clipped at, and how many in a row.
  int32_t fan = -1, fanned = 0;
  while (alive > 3) {
    const int32_t previous = nodes[ear].previous, next = nodes[ear].next;
    if (IsEar(ear)) {
      const bool watched = nodes[previous].entry >= 0;
      emit(ear, previous, next);
      ++emitted;
      Remove(ear);
      Review(previous);
      Review(nodes[previous].next);
      fanned = (previous == fan) * (fanned + 1);
      fan = previous;
      // The corner before may have just turned convex and become an ear:
      // going back to it eats a run of reflex corners from its end in one
      // visit, where walking on would come round once for each of them. A
      // ring that walks on (WALK::ONWARD) goes back only then, but ears
      // clipped one after another at one corner make a fan whose triangles
      // grow long across the outline, with many points in their boxes: from
      // the third, the walk steps past the next corner and leaves it to a
      // later round (from the second, the 389-point "S" cost 3 % more; from
      // the fourth, random 1,000 points 19 % more).
      if (walkOn) {
        const int32_t after = nodes[previous].next;
        int32_t onward = Choose(Mask(fanned >= 2), nodes[after].next, after);
        // A reflex corner there is no ear: where turns are kept current, it is
        // stepped past at once, and the walk tests the same corners without a
        // branch on it.
        if (alternating) onward = Choose(Mask(nodes[onward].turn > 0), nodes[onward].next, onward);
        ear = Choose(Mask(watched & (nodes[previous].entry < 0)), previous, onward);
      } else {
        ear = previous;
      }
      stop = ear;
      continue;
    }
    ear = next;
    if (ear == stop) return false;  // no ear left: the outline is not simple
  }
  if (alive < 3) return true;
  // The earliest point of smallest x of the last three.
  ear = any;
  for (int32_t other = nodes[any].next; other != any; other = nodes[other].next)
    if (nodes[other].x < nodes[ear].x || (nodes[other].x == nodes[ear].x && other < ear)) ear = other;
  for (int tries = 0; tries < 3; ++tries, ear = nodes[ear].next)
    if (IsEar(ear)) {
      emit(ear, nodes[ear].previous, nodes[ear].next);
      ++emitted;
      Remove(ear);
      return true;
    }
  return false;
}

template <class EMIT, class UNDO>
bool EARRING::Clip(EMIT emit, UNDO undo) {
  if (!Crossed() && Walk(emit)) [[likely]]
    return true;
  return Recover(emit, undo);
}

// The fast walk's triangles are taken back: it may have clipped ears across
// a crossing before it stopped. The walk then goes round the outline again,
// clear of every edge that crosses or touches another away from their ends,
// and the careful clip takes only what it leaves: on map data, a few
// twists among thousands of points. Apart from the fast walk, so that it
// stays as small as it was.
template <class EMIT, class UNDO>
[[gnu::noinline]] bool EARRING::Recover(EMIT& emit, UNDO& undo) {
  // Where the walk clipped nothing (the ring was found crossing itself
  // before), its ring and grid are as loaded.
  const bool clipped = emitted > 0;
  if (clipped) {
    undo(emitted);
    emitted = 0;
    Reload();
  }
  notSimple = true;
  loadedPoints = alive;
  KeepLoaded();
  if (FindCrossings(clipped)) {
    Walk(emit);
    crossings.reset();
  }
  return ClipNotSimple(emit);
}

// Ears whose triangles hold no point or edge of the ring and lie where it
// is filled; when none is left, flat corners are dropped, then small
// crossings cut off (EARRINGRECOVERY.cpp), and the walk goes round again.
template <class EMIT>
bool EARRING::ClipNotSimple(EMIT& emit) {
  DropFlat();
  IndexEdges();
  // The work is bounded in proportion to the points: an ear test counts
  // one, a round of dropping and undoing a pass over the ring. An outline
  // that crosses itself everywhere (random points) would otherwise drop its
  // corners one at a time, each followed by a walk round the whole ring.
  int64_t work = kCarefulWork * static_cast<int64_t>(loadedPoints) + 1024;
  int32_t ear = any, stop = ear;
  while (work > 0) {
    if (alive < 3) {
      if (!NextPiece()) break;
      ear = stop = any;
      continue;
    }
    const int32_t next = nodes[ear].next;
    --work;
    if (SafeEar(ear)) {
      emit(Source(ear), Source(nodes[ear].previous), Source(next));
      Remove(ear);
      if (alive >= 3) ear = stop = nodes[next].alive ? next : any;
      continue;
    }
    ear = next;
    if (ear != stop) continue;
    work -= alive;
    if (!DropFlat() && !CutCrossings() && !(splittable && SplitRing(work)) && !DropSmallestCorner()) {
      // A piece turning the other way all round encloses nothing: the
      // next one is clipped, and its points stay in the ring.
      if (pieces.empty()) break;
      leftOver += alive;
      alive = 0;
      NextPiece();
    }
    ear = stop = any;
  }
  ReportNotSimple();
  edgeCells.reset();
  loaded.reset();
  return alive < 3 && pieces.empty() && leftOver == 0;
}
