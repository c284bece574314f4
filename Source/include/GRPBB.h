// Bounding boxes and the picking ray.
//
// GRPAABB is the axis-aligned box of meshes, elements, objects and shapes;
// GRPBB is the box those classes hold, which also carries the layout values of
// text: margins around the element and the metrics of a glyph. GRPRAY is a ray
// with an origin, a direction and a length, tested against planes and boxes.
//
// Sections: GRPAABB, GRPBB, GRPRAY.
#pragma once

#include "GRPVECTOR.h"

class GRPSTRING;

// ---------------------------------------------------------------- GRPAABB

class GRPAABB {
 public:
  GRPPOINT minimum;
  GRPPOINT maximum;
  // maximum - minimum per axis (x, y, z).
  float width = 0.0f;
  float height = 0.0f;
  float depth = 0.0f;
  // The larger of |maximum| and |minimum|.
  float radius = 0.0f;

  GRPAABB() = default;
  GRPAABB(const GRPAABB& other) = default;
  GRPAABB& operator=(const GRPAABB& other) = default;
  virtual ~GRPAABB() = default;

  // Recomputes the size and the radius from the corners.
  void Update();
  float GetRadius() const { return radius; }
  // minimum ≤ point ≤ maximum on every axis.
  bool IsInside(float x, float y, float z) const;
};

// ---------------------------------------------------------------- GRPBB

class GRPBB : public GRPAABB {
 public:
  // Margins before and after the element along each axis (left, right, top,
  // bottom for text). The array align tool adds them with its margin flag.
  float marginbeforex = 0.0f;
  float marginafterx = 0.0f;
  float marginbeforey = 0.0f;
  float marginaftery = 0.0f;
  // Glyph metrics the font writes into the box of each glyph element, in
  // scene units. Ascent, descent, line height and kerning are "the four text
  // metrics from the ascent on" that a transform bake scales (ScaleTextMetrics).
  float leftsidebearing = 0.0f;
  float advancewidth = 0.0f;
  float ascent = 0.0f;
  float descent = 0.0f;
  float lineheight = 0.0f;
  float kerning = 0.0f;
  float marginbeforez = 0.0f;
  float marginafterz = 0.0f;
  // Set on an element whose box must not be recomputed from its mesh.
  bool fixed = false;
  // Set on a glyph element whose glyph has no outline (a blank).
  bool emptyglyph = false;

  // (-1, -1, 0) to (1, 1, 1) with every further value 0: the box every
  // element, mesh, object and shape starts with.
  GRPBB();
  // Minimum x and y, maximum x and y, then the margins before and after in x
  // and in y, the left side bearing, advance width, ascent and descent;
  // minimum z 0, maximum z 1.
  GRPBB(float minx, float miny, float maxx, float maxy, float margin0, float margin1, float margin2, float margin3,
        float further0, float further1, float further2, float further3);
  // A copy of the box whose corners become (0, 0, 0) and (1, 1, 1).
  explicit GRPBB(const GRPAABB& box);
  GRPBB(const GRPBB& other) = default;
  GRPBB& operator=(const GRPBB& other) = default;

  // Multiplies ascent, descent, line height and kerning by s.
  void ScaleTextMetrics(float s);
};

// ---------------------------------------------------------------- GRPRAY

class GRPRAY {
 public:
  GRPVECTOR origin;
  GRPVECTOR end;
  GRPVECTOR direction;
  // +infinity by default; a negative length means unlimited in the slab test.
  float length;

  // Origin (0, 0, 0), end and direction (0, -1, 0).
  GRPRAY();
  // The direction is normalised; the end is zero.
  GRPRAY(float ox, float oy, float oz, float dx, float dy, float dz);
  GRPRAY(const GRPVECTOR& rayorigin, const GRPVECTOR& raydirection);

  // One-sided: only a plane whose normal runs along the ray (dot > 1e-6) is
  // hit. The plane is dot(n, p) = d.
  bool IntersectPlane(float nx, float ny, float nz, float d, float& outx, float& outy, float& outz) const;
  // Slab test over t in [0, length]; on a hit, the entry point (the origin
  // itself when the ray starts inside).
  bool IntersectSlabs(const double minimum[3], const double maximum[3], const double rayorigin[3],
                      const double raydirection[3], double hit[3]) const;
  bool IntersectSlabs(const double minimum[3], const double maximum[3], const double rayorigin[3],
                      const double raydirection[3], GRPVECTOR& hit) const;
  // Box given as min/max pairs per axis; runs the slab test from this ray.
  bool IntersectBox(float minx, float maxx, float miny, float maxy, float minz, float maxz, GRPVECTOR& hit) const;

  // "Ray Origin: x,y,zRay Direction: x,y,zRay End: x,y,z".
  void Print(GRPSTRING& out) const;
  GRPSTRING Print() const;

  static void SwapDoubles(double& a, double& b);
  static double Infinity();
};
