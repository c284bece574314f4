// The retained layer's procedural geometry service and its mesh algorithms.
//
//   GRPOBJECTBUILDER  the process-wide builder: it owns the shared ear-clipping
//                     and extrude algorithms and the mutex under which
//                     outlines become meshes, and turns outlines (GRPSHAPE.h)
//                     into elements: flattening of curve records, merging of
//                     holes into their enclosing contours, BuildElement,
//                     TriangulizeObject and line-strip outlines.
//   GRPOBJECTBUILDER::ALGORITHM
//                     the interface of the mesh algorithms: BuildMesh turns
//                     contour 0 of a shape into a new mesh of face records.
//   GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR
//                     fills contour 0 by ear clipping.
//   GRPOBJECTBUILDERALGORITHMEXTRUDE
//                     builds the side walls of contour 0 swept along z.
//   GRPOBJECTBUILDERALGORITHMSTROKE
//                     a band of constant width along contour 0 (borders,
//                     glyph outlines), with optional back faces and walls.
//
// The builder also makes ready-to-draw primitives (planes, rectangles,
// rounded rectangles and their borders, lines, curves, ellipses, a quad, a
// point, a cube mesh) and the contours they are made from, and owns the
// widget UI's font manager (GRPFONTMANAGER.h).
//
// Geometry is built in a frame whose y axis points up. The ear clipper
// expects its contour to run CLOCKWISE (GRPSHAPE::NormalizeOrientation makes
// contour 0 so); a face normal with z > 0 then gives triangles wound
// counter-clockwise seen from +z.
//
// Threads: BuildElement holds the builder's mutex for the whole call. The
// algorithms keep no scratch state outside the call that uses it, so
// different algorithm objects may run at once; one object is configured by
// its caller and must not be changed while a build uses it. Everything else
// here reads its input and builds new objects without a lock.
//
// Ownership: every operation that returns a shape, contour, element or mesh
// hands it to the caller; the input is left in place (TriangulizeObject
// alone reorients its input shape).
//
// Sections: GRPOBJECTBUILDER (lifecycle, element primitives, contour
// primitives, flattening, hole merging, elements, predicates, ear
// predicates), the three algorithms, 2-D helpers. Sources:
// GRPOBJECTBUILDER.cpp (lifecycle), GRPOBJECTBUILDERPLANE.cpp,
// GRPOBJECTBUILDERRECTANGLES.cpp (rectangles, rounded rectangles, borders),
// GRPOBJECTBUILDERVERTEXELEMENTS.cpp (lines, curves, ellipses, quad, point),
// GRPOBJECTBUILDERCUBE.cpp, GRPOBJECTBUILDERCONTOURS.cpp,
// GRPOBJECTBUILDEREAR.cpp (with EARRING.h, the clipper's working polygon),
// GRPOBJECTBUILDEREXTRUDE.cpp, GRPOBJECTBUILDERSTROKE.cpp,
// GRPOBJECTBUILDERFLATTEN.cpp, GRPOBJECTBUILDERHOLES.cpp,
// GRPOBJECTBUILDERELEMENT.cpp, GRPOBJECTBUILDERPREDICATES.cpp; TABLEDFACES.h
// writes tabled triangles into meshes.
#pragma once

#include <cstdint>
#include <vector>

#include "GRPSHAPE.h"
#include "GRPVECTOR.h"
#include "ZLAZY.h"
#include "ZVECTOR.h"

class GRPELEMENT;
class GRPFACE;
class GRPFONTMANAGER;
class GRPMESH;
class GRPOBJECT;
class ZMUTEX;
class GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR;
class GRPOBJECTBUILDERALGORITHMEXTRUDE;
class EARRING;

// ============================================================ GRPOBJECTBUILDER

class GRPOBJECTBUILDER {
 public:
  // ---------------------------------------------------------- ALGORITHM
  // A way of turning a one-contour shape into a mesh. Callers set the
  // fields an algorithm reads before handing it to BuildElement.
  class ALGORITHM {
   public:
    ALGORITHM() = default;
    ALGORITHM(const ALGORITHM&) = delete;
    ALGORITHM& operator=(const ALGORITHM&) = delete;
    virtual ~ALGORITHM() = default;

    // A new element owning the mesh of BuildMesh, or null.
    virtual GRPELEMENT* Execute(GRPSHAPE* shape) = 0;
    // A new mesh holding face records (its vertex arrays are not built), or
    // null; the caller owns it.
    virtual GRPMESH* BuildMesh(GRPSHAPE* shape) = 0;
    // A new mesh whose vertex and index arrays are those SetFaceBuffers
    // makes of BuildMesh's faces (none when there are no faces), or null as
    // BuildMesh; whether it keeps the face records is the algorithm's
    // choice. BuildElement, which keeps only the arrays, builds through it.
    virtual GRPMESH* BuildArrays(GRPSHAPE* shape);

    // Only the sign of z is read: z > 0 selects the ear clipper's front
    // winding.
    void SetFaceNormal(const GRPVECTOR& normal) { faceNormal.Set(normal.x, normal.y, normal.z, normal.w); }
    const GRPVECTOR& GetFaceNormal() const { return faceNormal; }
    void SetSegments(int32_t value) { segments = value; }
    int32_t GetSegments() const { return segments; }
    void SetDepth(float value) { depth = value; }
    float GetDepth() const { return depth; }
    void SetSideNormals(bool flag) { sideNormals = flag; }
    bool GetSideNormals() const { return sideNormals; }
    void SetInvertSideNormals(bool flag) { invertSideNormals = flag; }
    bool GetInvertSideNormals() const { return invertSideNormals; }
    // Added by the ear clipper to every vertex z.
    void SetZOffset(float value) { zOffset = value; }
    float GetZOffset() const { return zOffset; }

   protected:
    GRPVECTOR faceNormal;
    int32_t segments = 1;
    float depth = 1.0f;
    bool sideNormals = false;
    bool invertSideNormals = false;
    float zOffset = 0.0f;
  };

  // ---------------------------------------------------------- HOLE
  // What MergeHoles keeps about one hole while it works.
  struct HOLE {
    GRPSPLINE* hole = nullptr;
    GRPSPLINE* enclosing = nullptr;
    GRPSPLINE::POINT* holeBridgePoint = nullptr;
    GRPSPLINE::POINT* enclosingBridgePoint = nullptr;
    int32_t holeBridgeIndex = 0;
    int32_t holeIndex = 0;
    int32_t enclosingBridgeIndex = 0;
    int32_t enclosingIndex = 0;
    // (enclosing bridge x − hole bridge x) / (enclosing bridge y − hole
    // bridge y) in single precision: infinite or NaN for a level bridge.
    float slope = 0.0f;
  };

  // ---------------------------------------------------------- lifecycle
  // The singleton, made (and initialised) by the first call.
  static GRPOBJECTBUILDER* GetInstance();
  // Deletes the singleton; the next GetInstance makes a fresh one. Pointers
  // to the old builder's algorithms must not be used afterwards.
  static void DestroyInstance();

  // The singleton when one exists, else null (never makes one).
  static GRPOBJECTBUILDER* FindInstance();

  // Makes whatever member is missing, in this order: the mutex (platform
  // factory), the font manager, the ear-clipping algorithm, the extrude
  // algorithm. Members present stay.
  void Init();

  // The font manager, made first when missing.
  GRPFONTMANAGER* CreateFontManager();
  // The same manager on every call until DestroyInstance; null only before
  // Init (or when memory ran out).
  GRPFONTMANAGER* GetFontManager() const { return fontManager; }

  GRPOBJECTBUILDER(const GRPOBJECTBUILDER&) = delete;
  GRPOBJECTBUILDER& operator=(const GRPOBJECTBUILDER&) = delete;
  virtual ~GRPOBJECTBUILDER();

  ZMUTEX* GetMutex() const { return mutex; }

  // ---------------------------------------------------------- element primitives
  // Each returns a new element owning a new mesh (the caller owns the
  // element), or null when no element or mesh comes or memory runs out.

  // The square from −1 to 1 facing +z in the XY plane (orientation 1), −x in
  // the YZ plane (2) or +y in the XZ plane (3 and every other value): two
  // triangles, and two more facing the other way with u mirrored when
  // backFaces is set. Texture coordinates span 0 to 1 on the square.
  static GRPELEMENT* CreatePlane(int orientation, bool backFaces);

  // The rectangle (0,0)–(width,height) at z 0 facing +z, u = x / width ·
  // uScale + uOffset and v alike. The element owns its mesh.
  static GRPELEMENT* CreateRectangle(float width, float height, float uScale, float vScale, float uOffset,
                                     float vOffset);
  // The same with corners rounded by the radius (clamped to the half
  // sizes), ear-clipped from CreateRoundedRectangleShape with mask 15; a
  // radius of 0 or below gives CreateRectangle. Texture coordinates as
  // CreateRectangle's (a zero width or height gives that term 0).
  GRPELEMENT* CreateRoundedRectangle(float width, float height, float radius, float uScale, float vScale, float uOffset,
                                     float vOffset);
  // A band of the given thickness outside the edges of
  // CreateRoundedRectangleShape(edge mask), mitred at its corners, with
  // texture coordinates as CreateRoundedRectangle's.
  GRPELEMENT* CreateRoundedRectangleBorder(float width, float height, float radius, float thickness, int edgeMask,
                                           float uScale, float vScale, float uOffset, float vOffset);
  // The same band keeping the stroke's coordinates (u 1 outside, 0 inside).
  GRPELEMENT* CreateBorder(float width, float height, float radius, float thickness, int edgeMask);

  // Elements loaded from vertex arrays (three floats per vertex each; the
  // third texture-coordinate float is not read), drawn with the program
  // currently in use. They keep the element's default primitive mode.
  static GRPELEMENT* CreateVertexElement(int count, const float* positions, const float* normals,
                                         const float* texcoords);
  // Two vertices, texture coordinates (0,0) and (1,0).
  static GRPELEMENT* CreateLine(GRPPOINT a, GRPPOINT b);
  // steps + 1 vertices on the quadratic Bezier curve (x and y, z 0), t as
  // in CreateBezierSpline, texture coordinate (t, 0).
  static GRPELEMENT* CreateBezierCurve(GRPPOINT start, GRPPOINT end, GRPPOINT control, unsigned steps);
  // A line strip of segments + 1 vertices (no minimum): (xScale·radius·(sin
  // a + cx), radius·(cos a + cy), cz) for a from 0 to 360 degrees.
  static GRPELEMENT* CreateEllipse(GRPPOINT centre, float radius, float xScale, unsigned segments);
  static GRPELEMENT* CreateCircle(GRPPOINT centre, float radius, unsigned segments);
  // The 2 × 2 quad at z 0 as two face records (corner numbers 0, 1, 2 and
  // 0, 2, 3), draw order 400.
  static GRPELEMENT* CreateQuad();
  // One vertex with everything zero.
  static GRPELEMENT* CreatePoint();

  // The library's mesh "GRPOBJECTBUILDER::cube" when one is registered
  // (still the library's), else a new unit cube centred on the origin that
  // the caller owns. Null when no mesh can be made.
  static GRPMESH* cube();

  // ---------------------------------------------------------- contour primitives
  // steps + 1 line points on the quadratic Bezier curve from start to end
  // (x, y and z), t growing by 1/steps in single precision; curve steps =
  // steps. Null when the contour cannot be allocated.
  static GRPSPLINE* CreateBezierSpline(GRPPOINT start, GRPPOINT end, GRPPOINT control, unsigned steps);
  // The edges of the rectangle from–to chosen by the mask (y up: 1 the edge
  // at y2, 2 at x2, 4 at x1, 8 at y1), flattened at 10 steps per rounded
  // corner; a corner is rounded when both its edges are drawn. With all
  // four the contour runs clockwise from (x2, y2 − r) back to it. Radius 0
  // takes fixed point lists by the whole mask (6, 9, 0, above 15 and
  // negative masks give an empty contour); otherwise only bits 1–8 are read
  // and the radius is clamped to the half sizes.
  static GRPSPLINE* CreateRoundedRectangleShape(GRPPOINT from, GRPPOINT to, float radius, int edgeMask);
  // (a.x, a.y, 1) and (b.x, b.y, 1).
  static GRPSPLINE* CreateLineContour(GRPPOINT a, GRPPOINT b);
  // The centre, segments + 1 arc points at angles measured from +y towards
  // +x, and the centre again.
  static GRPSPLINE* CreateSectorContour(GRPPOINT centre, float radius, float startDegrees, float endDegrees,
                                        unsigned segments);
  // segments + 1 points (at least 3 segments), the last repeating the
  // first: (xScale·radius·(sin a + cx), radius·(cos a + cy), cz).
  static GRPSPLINE* CreateEllipseContour(GRPPOINT centre, float radius, float xScale, unsigned segments);
  static GRPSPLINE* CreateCircleContour(GRPPOINT centre, float radius, unsigned segments);

  // ---------------------------------------------------------- flattening
  // A new contour of line points: each quadratic run (anchor, anchor,
  // control) gives `steps` points ending at its end anchor, each cubic run
  // (anchor, control, control, anchor) its samples but the last. Steps 0
  // keeps the contour's own curve steps (a negative count samples nothing
  // past the run's start). Null when a quadratic anchor has fewer than two
  // records after it; a cubic anchor with fewer than three is dropped.
  static GRPSPLINE* FlattenContour(const GRPSPLINE* contour, int32_t steps);
  // FlattenContour of every contour, in order; a contour that gives null is
  // left out. Null only for a null shape or when memory runs out.
  static GRPSHAPE* FlattenShape(const GRPSHAPE* shape, int32_t steps);
  // The cubic run sampled by GRPBEZIERSPLINE::Sample.
  static GRPSPLINE* FlattenBezierRun(const GRPSPLINE* run, int32_t steps);

  // ---------------------------------------------------------- hole merging
  // A new shape of simple outlines: every hole (a contour inside an odd
  // number of others) is joined to the contour that encloses it by a bridge
  // between their closest points; each contour's point indices are its
  // record positions. Holes whose enclosing contour is itself a hole are
  // left out. Fewer than two contours give a copy; null for a null shape.
  static GRPSHAPE* MergeHoles(const GRPSHAPE* shape);
  // The last contour found to hold a record of the given one when an odd
  // number do; -1 otherwise.
  static int32_t FindEnclosingContour(int32_t index, const GRPSHAPE* shape);
  // Of all pairs (record of a, record of b), the closest in x and y (later
  // records of b win ties): returns a's record and writes b's.
  static GRPSPLINE::POINT* FindClosestPointPair(const GRPSPLINE* a, const GRPSPLINE* b, GRPSPLINE::POINT** recordOfB);
  // The contour's record closest to the given one in x and y (the last
  // record unless one is strictly closer) and its squared distance; null
  // for a missing or empty contour or a null record.
  static GRPSPLINE::POINT* FindClosestPoint(const GRPSPLINE* contour, const GRPSPLINE::POINT* record,
                                            float* squaredDistance);

  // ---------------------------------------------------------- elements
  // Under the builder's mutex: every contour, last to first, goes alone to
  // the algorithm; its mesh's arrays are built and appended to one new
  // element. An empty shape gives an element with an empty mesh. Null when
  // no element or mesh comes or appending fails (logged), and for a null
  // algorithm.
  GRPELEMENT* BuildElement(GRPSHAPE* shape, ALGORITHM* algorithm);
  // The whole pipeline with projected texture coordinates: holes merged,
  // the front ear-clipped facing +z at z 0 and, for a non-zero depth, side
  // walls from z 0 to z −depth (no back cap). Reorients the input shape.
  // Null for a null shape or when no element comes.
  GRPELEMENT* TriangulizeObject(GRPSHAPE* shape, float depth);
  // Reports (level 1) every ordered pair of vertices closer in x and y than
  // the threshold (squared); changes nothing and answers 0.
  static int WeldVertexes(GRPELEMENT* element, float threshold);
  // One line-strip element per contour (line points and quadratic runs
  // sampled at 3 steps), added to the object's elements on its root node
  // when an object is given. False when an element or the arrays cannot be
  // made.
  static bool AddShapeOutlines(GRPOBJECT* object, GRPSHAPE* shape);
  // The same on a copy of the shape; returns the last contour's element,
  // coloured opaque white (the others are deleted), or null.
  static GRPELEMENT* CreateShapeOutline(GRPSHAPE* shape);

  // ---------------------------------------------------------- predicates (x and y)
  // Even-odd test; the last record closes the contour as a copy of the
  // first.
  static bool PointInContour(GRPPOINT point, const GRPSPLINE* contour);
  // A signed crossing count; a point on the line of a horizontal edge,
  // beyond the edge's end, is inside.
  static bool PointInContourStrict(GRPPOINT point, const GRPSPLINE* contour);
  // Even-odd test over points whose last closes the polygon.
  static bool PointInPolygon(GRPPOINT point, const ZVECTOR<GRPPOINT*>& polygon);
  // Extreme records (the first of equal ones); any output may be null.
  static void FindContourExtremes(const GRPSPLINE* contour, GRPSPLINE::POINT** largestY, GRPSPLINE::POINT** smallestX,
                                  GRPSPLINE::POINT** smallestY, GRPSPLINE::POINT** largestX,
                                  GRPSPLINE::POINT** largestZ, GRPSPLINE::POINT** smallestZ);
  // The index of b's record closest to a (later records win ties); -1 for
  // empty contours.
  static void FindClosestPointIndex(const GRPSPLINE* a, const GRPSPLINE* b, int32_t* index);
  // The smallest squared distance from the record to the contour's
  // records; FLT_MAX for an empty contour.
  static void GetClosestDistance(const GRPSPLINE* contour, const GRPSPLINE::POINT* record, float* squaredDistance);
  static float TriangleSign(GRPPOINT p1, GRPPOINT p2, GRPPOINT p3);
  // Whether (a − b) × (b − c) points away from +z (its z is 0 or negative).
  static bool IsOrientedWith(const GRPPOINT* a, const GRPPOINT* b, const GRPPOINT* c);
  static float SquaredDistance2D(const GRPPOINT* p, const GRPPOINT* q);

  // ---------------------------------------------------------- ear predicates
  struct EXTREMES {
    GRPPOINT* smallestX = nullptr;
    GRPPOINT* smallestY = nullptr;
    GRPPOINT* largestX = nullptr;
    GRPPOINT* largestY = nullptr;
  };
  struct NEIGHBOURS {
    GRPPOINT* next = nullptr;
    GRPPOINT* previous = nullptr;
    int32_t nextPosition = -1;
    int32_t previousPosition = -1;
  };
  // Each search starts at point 0 and moves only on a strictly smaller or
  // larger coordinate, so the earliest of equal points wins.
  static EXTREMES FindExtremePoints(const ZVECTOR<GRPPOINT*>& polygon);
  // The points around the vertex (found by identity); nulls when absent.
  static NEIGHBOURS EarNeighbours(const ZVECTOR<GRPPOINT*>& polygon, const GRPPOINT* vertex);
  // Whether p lies in triangle (a, b, d): a corner is outside, a point on an
  // edge inside; degenerate triangles contain nothing.
  static bool EarPointInTriangle(const GRPPOINT& p, const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& d);
  // Whether p lies on segment s0–s1 within 1e-11: computed in floats, compared
  // in double.
  static bool EarPointOnSegment(const GRPPOINT& s0, const GRPPOINT& s1, const GRPPOINT& p);
  // EarPointInTriangle for one triangle against many points, answering
  // exactly as it does; what depends on the triangle alone is worked out
  // once (the ear test runs it over the whole polygon).
  class EARTRIANGLE {
   public:
    EARTRIANGLE(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& d);
    bool Contains(const GRPPOINT& p) const;
    // A box (x and y) outside which Contains is false for every point;
    // false when there is none to give.
    bool Bounds(double& lowX, double& highX, double& lowY, double& highY) const {
      lowX = boxLowX, highX = boxHighX, lowY = boxLowY, highY = boxHighY;
      return prunable;
    }

   private:
    // EarPointOnSegment for one segment.
    struct EDGE {
      EDGE(const GRPPOINT& s0, const GRPPOINT& s1);
      bool Holds(const GRPPOINT& p) const;
      bool vertical;
      float lowX = 0, highX = 0, lowY = 0, highY = 0, slope = 0, intercept = 0;
      double fromX = 0, toX = 0;
    };
    GRPPOINT a, b, d;
    EDGE ab, ad, bd;
    float g0x, g0y, g0z, g1x, g1y, g1z, d00, d11, d01;
    bool spans;  // neither side degenerate: the barycentric test can answer
    double inverse;
    // Points outside this box cannot be inside (see the constructor).
    bool prunable;
    double boxLowX, boxHighX, boxLowY, boxHighY;
  };

  // The builder's shared algorithms: callers set them up, then pass them to
  // BuildElement.
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR* earClipping = nullptr;
  GRPOBJECTBUILDERALGORITHMEXTRUDE* extrude = nullptr;

 private:
  GRPOBJECTBUILDER();

  GRPFONTMANAGER* fontManager = nullptr;
  ZMUTEX* mutex = nullptr;

  static ZLAZY<GRPOBJECTBUILDER> instance;
};

// ============================================================ ear clipping

class GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR : public GRPOBJECTBUILDER::ALGORITHM {
 public:
  // Every setting at its default: the face normal is zero, so triangles
  // come wound for the back until the caller sets it.
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR() = default;
  ~GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR() override = default;

  // An element with the mesh of BuildMesh; null when no element or mesh
  // comes or memory runs out.
  GRPELEMENT* Execute(GRPSHAPE* shape) override;
  // Triangles over contour 0 (the last record, which repeats the first, is
  // left out); no faces for fewer than three records.
  GRPMESH* BuildMesh(GRPSHAPE* shape) override;
  // The triangles go straight into the arrays, without face records.
  GRPMESH* BuildArrays(GRPSHAPE* shape) override;

  // Clips ears off the polygon until fewer than three points are left;
  // clipped points are deleted, the rest stay in the polygon. False when an
  // outline that is not simple keeps part of it uncovered (logged).
  bool ClipEars(ZVECTOR<GRPPOINT*>& polygon, ZVECTOR<GRPFACE*>& faces);
  // A vertex that does not turn left and whose triangle with its neighbours
  // holds no other point of the polygon.
  bool IsEar(const ZVECTOR<GRPPOINT*>& polygon, const GRPPOINT* vertex);

 private:
  bool IsEarAt(const ZVECTOR<GRPPOINT*>& polygon, int32_t position);
  // The mesh with the faces of contour 0; false when memory runs out.
  bool Fill(GRPSHAPE* shape, GRPMESH* mesh);
  // Clips the ring's ears into faces, made in one block of memory; each
  // corner is numbered by its position in the ring's input, or keeps its
  // point's own number.
  // False as ClipEars.
  bool ClipInto(EARRING& ring, bool numberByPosition, uint32_t points, ZVECTOR<GRPFACE*>& faces) const;
  // The same triangles as vertices and indices of the mesh, each corner
  // numbered by its record's position; throws std::bad_alloc.
  void ClipIntoArrays(EARRING& ring, uint32_t points, GRPMESH* mesh) const;
};

// ============================================================ extrusion

class GRPOBJECTBUILDERALGORITHMEXTRUDE : public GRPOBJECTBUILDER::ALGORITHM {
 public:
  // Segments 1, depth 1, side normals on.
  GRPOBJECTBUILDERALGORITHMEXTRUDE();
  ~GRPOBJECTBUILDERALGORITHMEXTRUDE() override = default;

  GRPELEMENT* Execute(GRPSHAPE* shape) override;
  // Side walls of contour 0 of the shape's merged outline from z 0 to z
  // depth in `segments` slices; no caps. Null when no mesh comes.
  GRPMESH* BuildMesh(GRPSHAPE* shape) override;
};

// ============================================================ stroke

class GRPOBJECTBUILDERALGORITHMSTROKE : public GRPOBJECTBUILDER::ALGORITHM {
 public:
  // Depth 0, z shift 0, outer width 0, inner width 0.02, no back faces,
  // reserve factor 1, join mode 0, merge distance 0.
  GRPOBJECTBUILDERALGORITHMSTROKE();
  ~GRPOBJECTBUILDERALGORITHMSTROKE() override = default;

  // How consecutive segments meet.
  enum JOIN : int32_t {
    JOIN_NONE = 0,   // each segment adds its end pair as it is
    JOIN_MITRE = 2,  // the previous end pair moves to the offset lines' crossings
    JOIN_BEVEL = 3,  // Bevel
  };

  GRPELEMENT* Execute(GRPSHAPE* shape) override;
  // The band along contour 0: an offset ring of (outer, inner) pairs, the
  // outer edge to the left of the contour's direction (y up), joined back
  // to its first pair; front faces facing +z with u 1 outside and 0
  // inside, back faces at z + depth when asked, and side walls when the
  // depth is not 0. The mesh holds face records only; null when no mesh
  // comes.
  GRPMESH* BuildMesh(GRPSHAPE* shape) override;

  // The ring's points carry their vertex numbers in their index fields.
  typedef std::vector<GRPPOINT> RING;
  // Join mode 3 for one segment: moves the ring's last pair or appends the
  // segment's end pair by how the offset lines cross; `counter` hands out
  // vertex numbers. The segment number and the shape are not read.
  void Bevel(RING& ring, int32_t segment, const GRPPOINT& outer0, const GRPPOINT& inner0, GRPPOINT& outer1,
             GRPPOINT& inner1, GRPSHAPE* shape, int32_t& counter);

  // The stroke's depth is the base setting (SetDepth), 0 here by default.
  void SetZShift(float value) { zShift = value; }
  float GetZShift() const { return zShift; }
  void SetOuterWidth(float value) { outerWidth = value; }
  float GetOuterWidth() const { return outerWidth; }
  void SetInnerWidth(float value) { innerWidth = value; }
  float GetInnerWidth() const { return innerWidth; }
  // Non-zero: every front face gets a back face at z + depth.
  void SetBackFaces(float value) { backFaces = value; }
  float GetBackFaces() const { return backFaces; }
  // The face list is reserved for records × 2 × this factor entries.
  void SetReserveFactor(int32_t value) { reserveFactor = value; }
  int32_t GetReserveFactor() const { return reserveFactor; }
  void SetJoinMode(int32_t value) { joinMode = value; }
  int32_t GetJoinMode() const { return joinMode; }
  // Mitred corners whose two crossings lie closer (squared) than this get a
  // bevel pair instead.
  void SetMergeDistance(float value) { mergeDistance = value; }
  float GetMergeDistance() const { return mergeDistance; }
  // Kept for callers that set them; the build does not read them.
  void SetUnusedOption(int32_t value) { unusedOption = value; }
  int32_t GetUnusedOption() const { return unusedOption; }
  void SetUnusedValue1(int32_t value) { unusedValue1 = value; }
  int32_t GetUnusedValue1() const { return unusedValue1; }
  void SetUnusedValue2(int32_t value) { unusedValue2 = value; }
  int32_t GetUnusedValue2() const { return unusedValue2; }

 private:
  // The offset ring of contour 0, numbered from the counter on.
  void BuildRing(const GRPSPLINE* contour, RING& ring, int32_t& counter);
  bool AddFrontFaces(const RING& ring, GRPMESH* mesh, int32_t& counter);
  bool AddSideWalls(const RING& ring, int32_t records, GRPMESH* mesh, int32_t& counter);

  float zShift = 0.0f;
  float outerWidth = 0.0f;
  float innerWidth = 0.02f;
  float backFaces = 0.0f;
  int32_t reserveFactor = 1;
  int32_t unusedOption = 0;
  int32_t joinMode = JOIN_NONE;
  int32_t unusedValue1 = 0;
  int32_t unusedValue2 = 0;
  float mergeDistance = 0.0f;
};

// ============================================================ 2-D helpers

// (p1 − p2)·(p3 − p2).
float Dot2D(const GRPPOINT& p1, const GRPPOINT& p2, const GRPPOINT& p3);
// (p1.x − p2.x)(p3.y − p2.y) − (p1.y − p2.y)(p3.x − p2.x).
float Cross2D(const GRPPOINT& p1, const GRPPOINT& p2, const GRPPOINT& p3);
// The direction of q − p in degrees, in [0, 360).
float Angle2D(const GRPPOINT& p, const GRPPOINT& q);
