// Outlines: contours of typed point records (GRPSPLINE) and shapes made of
// contours (GRPSHAPE), with the 2-D polygon predicates that go with them.
//
// Glyph readers, the text model reader and the builder pass outlines around
// as shapes. A contour's records carry plain points and, until the builder
// flattens them, the anchors and control points of curve segments:
//   - a straight segment is one line record at its end point;
//   - a quadratic segment is (quadratic anchor at the start, quadratic anchor
//     at the end, control point);
//   - a cubic segment is (cubic anchor, control, control, cubic anchor).
// A shape owns its contours and a contour owns its records; copies always
// make new records, never share them. A contour makes its records itself
// (AddPoint, CopyPoints), a block of them at a time, and frees them all with
// itself: `points` may be reordered, but only the contour adds to it.
//
// Sections: GRPSPLINE::POINT, GRPSPLINE, GRPSHAPE, polygon predicates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "GRPBB.h"
#include "GRPVECTOR.h"
#include "ZVECTOR.h"

// ---------------------------------------------------------------- GRPSPLINE

class GRPSPLINE {
 public:
  // ---- GRPSPLINE::POINT: one typed record of a contour
  struct POINT {
    enum TYPE : int32_t { LINE = 0, QUADRATIC = 1, CUBIC = 2, CONTROL = 3 };

    int32_t type = LINE;
    GRPPOINT point;

    explicit POINT(int32_t recordType) : type(recordType) {}
    POINT(int32_t recordType, int index, float x, float y, float z, float w);

    // All five values of the point (a GRPPOINT copy constructor would drop w).
    GRPPOINT GetPoint() const;
    // "L" for line points and cubic anchors, "B" for quadratic anchors, "C"
    // for control points; "?" for a type the engine does not know.
    static const char16_t* Letter(int32_t type);
  };

  // Curve steps 1, the default box (-1, -1, 0) to (1, 1, 1), no origin.
  GRPSPLINE() = default;
  ~GRPSPLINE();
  // A copy would share the records; every copy goes through CopyPoints/Clone.
  GRPSPLINE(const GRPSPLINE&) = delete;
  GRPSPLINE& operator=(const GRPSPLINE&) = delete;

  // Appends a new record for every record of the source (type and all five
  // point values). False as soon as a record cannot be allocated; the records
  // copied so far stay. The source may be this contour.
  bool CopyPoints(const GRPSPLINE* source);
  // The same copies; returns this contour.
  GRPSPLINE* CopyPoints(const GRPSPLINE& source);

  bool AddPoint(int32_t type, int index, float x, float y, float z, float w);
  // Index 0, z 0, w 0.
  bool AddPoint(int32_t type, float x, float y);
  // Room for `count` more records (and their entries in `points`), so that
  // adding them allocates nothing more; false when memory runs out.
  bool Reserve(size_t count);

  // Sign of the shoelace sum in single precision: true when it exceeds 1e-11.
  bool IsCounterClockwise() const;
  // Reverses the order in place; the records stay the same objects.
  bool Reverse();
  // Tight box of the records on x, y and z. A contour without records gets
  // (and returns) the default box.
  GRPBB& ComputeBoundingBox();
  // One entry per record: 0, then each segment's share of the contour's 3-D
  // length (not cumulative). A contour of length 0 gets zeros.
  void ComputeSegmentFractions();
  // A new contour with default fields (curve steps 1, no origin) holding copies
  // of the records; null when it cannot be allocated.
  GRPSPLINE* Clone() const;
  // Even-odd crossing test on x and y with strict comparisons: for an
  // axis-aligned square, its left and bottom edges are inside, its right and
  // top edges outside. A null record is outside.
  bool ContainsPoint(const POINT* record) const;
  // Level-1 lines under "GRPSPLINE::Print": the origin, then one per record.
  void Print() const;

  // Steps in which the builder samples each curve segment when flattening.
  int32_t curveSteps = 1;
  GRPBB boundingBox;
  // The record of another contour this contour starts from (glyph pen
  // position); never owned, never followed once that contour has gone.
  POINT* origin = nullptr;
  std::vector<POINT*> points;
  std::vector<float> segmentFractions;

 private:
  // A run of records in one allocation; the newest block comes first.
  struct RECORDBLOCK {
    RECORDBLOCK* older;
    size_t used, capacity;
    POINT* At(size_t i);
  };
  // A record from the newest block, or from a new one twice its size; null
  // when memory runs out.
  POINT* NewRecord(int32_t type);
  bool AddBlock(size_t capacity);

  RECORDBLOCK* blocks = nullptr;
};

// ---------------------------------------------------------------- GRPSHAPE

class GRPSHAPE {
 public:
  using CONTOURS = std::vector<GRPSPLINE*>;

  GRPSHAPE() = default;
  // One contour of line records at the given (x, y) pairs.
  explicit GRPSHAPE(const std::vector<std::pair<float, float>>& points);
  ~GRPSHAPE();
  GRPSHAPE(const GRPSHAPE&) = delete;
  GRPSHAPE& operator=(const GRPSHAPE&) = delete;

  // Appends to the LAST contour, creating contour 0 when there is none.
  bool AddPoint(int32_t type, int index, float x, float y, float z, float w);
  bool AddPoint(int index, float x, float y, float z, float w);  // line record
  bool AddPoint(float x, float y, float z);                      // line record, index 0, w 0

  // The shape takes ownership. A null contour is refused (false).
  bool AddContour(GRPSPLINE* contour);
  // Adds a new contour, owned by the shape, holding copies of the records.
  bool AddContour(const GRPSPLINE& contour);

  // An independent copy: new contours (curve steps 1, no origin) with copies
  // of the records and a default box. A contour that cannot be allocated is
  // left out; null when the shape itself cannot be.
  GRPSHAPE* Clone() const;
  // Reverses every contour when contour 0 runs counter-clockwise, so that
  // contour 0 ends clockwise (y up) and holes keep the opposite sense.
  bool NormalizeOrientation();
  // Reverses every contour; answers the number of contours.
  int ReverseAll();
  // "Contour: %d" at level 1 under "GRPSHAPE::Print", then the contour's lines.
  void Print() const;
  void DeleteContours();
  GRPBB& GetBoundingBox() { return boundingBox; }
  // Even-odd over contours: a point inside a hole is outside.
  bool ContainsPoint(float x, float y) const;

  CONTOURS::iterator ContoursBegin() { return contours.begin(); }
  CONTOURS::iterator ContoursEnd() { return contours.end(); }

  // Contour 0 is the outer contour; the others are holes or further parts.
  CONTOURS contours;
  // Kept for callers; nothing here updates it.
  GRPBB boundingBox;
};

// ---------------------------------------------------------------- polygon predicates

// v = (q.y − p.y)(r.x − q.x) − (q.x − p.x)(r.y − q.y) in floats: 0 when v is
// exactly 0, 1 (clockwise) when v > 1e-11, else 2 (also for 0 < v ≤ 1e-11).
int ContourOrientation(const GRPPOINT& p, const GRPPOINT& q, const GRPPOINT& r);
int ContourOrientation(const GRPSPLINE::POINT& p, const GRPSPLINE::POINT& q, const GRPSPLINE::POINT& r);
// q within the x and y ranges of p and r, bounds included.
bool ContourOnSegment(const GRPPOINT& p, const GRPPOINT& q, const GRPPOINT& r);
bool ContourOnSegment(const GRPSPLINE::POINT& p, const GRPSPLINE::POINT& q, const GRPSPLINE::POINT& r);
// Whether segments p1–q1 and p2–q2 cross or touch.
bool ContourSegmentsCross(const GRPPOINT& p1, const GRPPOINT& q1, const GRPPOINT& p2, const GRPPOINT& q2);
bool ContourSegmentsCross(const GRPSPLINE::POINT& p1, const GRPSPLINE::POINT& q1, const GRPSPLINE::POINT& p2,
                          const GRPSPLINE::POINT& q2);
// Ray to (10000, p.y): odd crossings mean inside; a point on an edge is inside.
// False for fewer than three points or a null entry.
bool PolygonContainsPoint(const ZVECTOR<GRPPOINT*>& polygon, const GRPPOINT& p);
