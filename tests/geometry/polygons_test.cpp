// Outlines from map data and bug reports (tests/data/polygons/, README.md
// there) through the builder's own steps: MergeHoles, NormalizeOrientation
// and BuildElement with an ear clipper. Such outlines touch or cross
// themselves, hold hundreds of holes, some of no area, or have no area at
// all; whatever they are, the triangles cover the outline's area less its
// holes' within 2%, and none lies outside the outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"
#include "LogCapture.h"
#include "geometry/HOLECROSSING.h"

namespace {

using RING = std::vector<std::pair<double, double>>;

// The fixtures' form: a JSON array of rings, each an array of [x, y].
std::vector<RING> ParseRings(const char* text) {
  std::vector<RING> rings;
  std::vector<double> pair;
  int depth = 0;
  for (const char* at = text; *at && depth >= 0;) {
    if (*at == '[') {
      if (++depth == 2) rings.emplace_back();
      ++at;
    } else if (*at == ']') {
      if (depth-- == 3 && pair.size() == 2) rings.back().emplace_back(pair[0], pair[1]);
      pair.clear();
      ++at;
      if (depth == 0) break;
    } else if (depth == 3 && (*at == '-' || (*at >= '0' && *at <= '9'))) {
      char* end = nullptr;
      pair.push_back(std::strtod(at, &end));
      at = end;
    } else {
      ++at;
    }
  }
  return rings;
}

std::string ReadFixture(const std::string& name) {
  std::ifstream file(std::string(QUORL_TEST_DATA_DIR) + "/polygons/" + name);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The shape the builder is given: each ring closed by repeating its first
// point, unless it already is.
std::unique_ptr<GRPSHAPE> Shape(const std::vector<RING>& rings) {
  auto shape = std::make_unique<GRPSHAPE>();
  for (const RING& ring : rings) {
    auto* contour = new GRPSPLINE;
    for (const auto& [x, y] : ring)
      contour->AddPoint(GRPSPLINE::POINT::LINE, 0, static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f);
    if (!ring.empty() && ring.front() != ring.back())
      contour->AddPoint(GRPSPLINE::POINT::LINE, 0, static_cast<float>(ring[0].first),
                        static_cast<float>(ring[0].second), 0.0f, 0.0f);
    shape->AddContour(contour);
  }
  return shape;
}

struct TRIANGLE {
  double ax, ay, bx, by, cx, cy;
  double Area() const { return std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / 2; }
};

std::vector<TRIANGLE> Triangulate(const std::vector<RING>& rings) {
  std::unique_ptr<GRPSHAPE> shape = Shape(rings);
  std::unique_ptr<GRPSHAPE> merged(GRPOBJECTBUILDER::MergeHoles(shape.get()));
  if (!merged) return {};
  merged->NormalizeOrientation();
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear;
  ear.SetFaceNormal(GRPVECTOR(0, 0, 1));
  std::unique_ptr<GRPELEMENT> element(GRPOBJECTBUILDER::GetInstance()->BuildElement(merged.get(), &ear));
  std::vector<TRIANGLE> triangles;
  if (!element) return triangles;
  GRPMESH* mesh = element->GetMesh();
  const GRPMESH::VERTEX* v = mesh->GetVertices();
  const uint32_t* index = mesh->GetIndices();
  for (int32_t i = 0; i + 2 < mesh->GetIndexCount(); i += 3) {
    const float *a = v[index[i]].position, *b = v[index[i + 1]].position, *c = v[index[i + 2]].position;
    triangles.push_back({a[0], a[1], b[0], b[1], c[0], c[1]});
  }
  return triangles;
}

// Even-odd inside test against the rings, their edges sorted into bands of
// height so that a long coastline answers quickly.
class RINGTEST {
 public:
  explicit RINGTEST(const std::vector<RING>& rings) {
    for (const RING& ring : rings)
      for (size_t i = 0, j = ring.size() - 1; !ring.empty() && i < ring.size(); j = i++)
        edges.push_back({ring[j], ring[i]});
    if (edges.empty()) return;
    low = high = edges[0].first.second;
    for (const auto& [a, b] : edges) low = std::min({low, a.second, b.second}), high = std::max({high, a.second, b.second});
    bands.resize(std::max<size_t>(1, edges.size() / 8));
    for (size_t i = 0; i < edges.size(); ++i)
      for (size_t b = Band(std::min(edges[i].first.second, edges[i].second.second));
           b <= Band(std::max(edges[i].first.second, edges[i].second.second)); ++b)
        bands[b].push_back(i);
  }
  bool Inside(double x, double y) const {
    if (edges.empty() || y < low || y > high) return false;
    bool inside = false;
    for (size_t i : bands[Band(y)]) {
      const auto& [b, a] = edges[i];
      if ((a.second > y) != (b.second > y) && x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
        inside = !inside;
    }
    return inside;
  }

 private:
  size_t Band(double y) const {
    if (high <= low) return 0;
    return std::min(bands.size() - 1, static_cast<size_t>((y - low) / (high - low) * static_cast<double>(bands.size())));
  }
  std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> edges;
  double low = 0, high = 0;
  std::vector<std::vector<size_t>> bands;
};

// The triangles cover the area within 2 % (none where it is 0), and none
// of some area has its centre outside the outline or inside a hole.
void ExpectCovered(const std::vector<RING>& rings, double expected) {
  const std::vector<TRIANGLE> triangles = Triangulate(rings);
  double covered = 0;
  const RINGTEST filled(rings);
  size_t outside = 0;
  for (const TRIANGLE& t : triangles) {
    const double area = t.Area();
    covered += area;
    const double x = (t.ax + t.bx + t.cx) / 3, y = (t.ay + t.by + t.cy) / 3;
    if (area > 1e-9 * expected && !filled.Inside(x, y)) ++outside;
  }
  EXPECT_EQ(outside, 0u);
  if (expected == 0)
    EXPECT_EQ(covered, 0);
  else
    EXPECT_NEAR(covered, expected, 0.02 * expected);
}

struct FIXTURE {
  const char* file;
  double area;  // the outline's less its holes' (README.md)
};

// The outside world's (earcut's test data) and ours (make-polygons.py).
const FIXTURE kFixtures[] = {
    {"water.json", 1.76055e+06},
    {"water3b.json", 1.88558e+07},
    {"water-huge.json", 2.61856e+06},
    {"degenerate.json", 0},
    {"empty-square.json", 0},
    {"issue149.json", 256},
    {"self-touching.json", 19000},
    {"touching-holes.json", 8900},
    {"hole-size-of-outline.json", 0},
    {"hole-crossing-outline.json", 978095},
    {"spike.json", 10000},
    {"water-large.json", 1.08241e+10},
};

void PrintTo(const FIXTURE& fixture, std::ostream* out) { *out << fixture.file; }

class PolygonsTest : public testing::TestWithParam<FIXTURE> {};

}  // namespace

TEST_P(PolygonsTest, CoversTheOutlineLessItsHoles) {
  const FIXTURE& fixture = GetParam();
  const std::vector<RING> rings = ParseRings(ReadFixture(fixture.file).c_str());
  ASSERT_FALSE(rings.empty());
  ExpectCovered(rings, fixture.area);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PolygonsTest, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<FIXTURE>& info) {
                           std::string name;
                           for (const char* c = info.param.file; *c && *c != '.'; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// The messy map outlines of make-polygons.py (messy-maps.json, one a line
// with its area): lattice coasts touching themselves at pinches, lakes
// touching the coast and each other, lakes sharing a side, many lakes of
// one cell, bent and warped sides, repeated points, straight runs and a
// few twists.
TEST(PolygonSweepTest, MessyMapOutlinesAreCovered) {
  const std::string text = ReadFixture("messy-maps.json");
  int outlines = 0;
  for (size_t at = text.find("{\"seed\":"); at != std::string::npos; at = text.find("{\"seed\":", at + 1)) {
    const int seed = std::atoi(text.c_str() + at + 8);
    const double area = std::strtod(text.c_str() + text.find("\"area\":", at) + 7, nullptr);
    const std::vector<RING> rings = ParseRings(text.c_str() + text.find("\"rings\":", at));
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_FALSE(rings.empty());
    ExpectCovered(rings, area);
    ++outlines;
  }
  EXPECT_EQ(outlines, 32);
}

// What hole merging makes of contours that are not plain holes: a hole
// crossing its outline is cut out of it, or where that would leave two
// pieces merged all the same, with a line saying so; a contour on one line
// is left out; a hole that is its outline cancels it; a small hole lying
// outside its outline, touching it, is left out.
TEST(PolygonHolesTest, HolesThatAreNotPlainAreMergedOrLeftOutSoundly) {
  const RING square = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
  const struct {
    const char* name;
    std::vector<RING> rings;
    size_t contours, records;  // of the merged shape
    size_t warnings;
  } cases[] = {
      // Cut out: the outline gains the hole's two corners inside it and
      // the two crossings.
      {"crossing", {square, {{80, 40}, {120, 40}, {120, 60}, {80, 60}}}, 1, 8 + 1, 1},
      // Crossing twice over, in two pieces: merged as it is.
      {"crossing into two pieces",
       {square, {{-10, 45}, {20, 40}, {50, 40}, {80, 40}, {110, 45}, {110, 55}, {80, 60}, {50, 60}, {20, 60}, {-10, 55}}},
       1,
       5 + 11 + 2,
       1},
      {"slit", {square, {{20, 20}, {50, 50}, {20, 20}}}, 1, 5, 0},
      {"point", {square, {{20, 20}, {20, 20}}}, 1, 5, 0},
      {"outline on a line", {{{0, 0}, {5, 0}, {9, 0}}, square}, 1, 5, 0},
      {"the outline itself", {square, {{100, 100}, {0, 100}, {0, 0}, {100, 0}}}, 0, 0, 0},
      // A sliver touching the outline's corner from outside is a hole
      // turned out: left out, not filled beyond the outline.
      {"hole turned out at a corner", {square, {{100, 100}, {102, 101}, {101, 102}}}, 1, 5, 1},
      // Alike squares meeting at a corner, and an islet apart, are filled.
      {"squares meeting at a corner", {square, {{100, 100}, {100, 200}, {200, 200}, {200, 100}}}, 2, 5, 0},
      {"islet apart", {square, {{110, 110}, {112, 111}, {111, 112}}}, 2, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    std::unique_ptr<GRPSHAPE> shape = Shape(c.rings);
    std::unique_ptr<GRPSHAPE> merged(GRPOBJECTBUILDER::MergeHoles(shape.get()));
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->contours.size(), c.contours);
    if (c.contours) EXPECT_EQ(merged->contours[0]->points.size(), c.records);
    EXPECT_EQ(log.From("GRPOBJECTBUILDER::MergeHoles").size(), c.warnings);
  }
}

// The cut tries each pair of edges near the hole once: past its bound on
// pairs it gives up, and the hole is merged as it is.
TEST(PolygonHolesTest, CuttingAHoleOutIsBoundedByItsPairsOfEdges) {
  const RING square = {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}};
  const RING hole = {{80, 40}, {120, 40}, {120, 60}, {80, 60}, {80, 40}};
  std::unique_ptr<GRPSHAPE> shape = Shape({square, hole});
  std::unique_ptr<GRPSPLINE> cut(CutHoleOut(shape->contours[0], shape->contours[1]));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->points.size(), 9u);
  // One side of the square reaches the hole's box, against its four.
  EXPECT_NE(std::unique_ptr<GRPSPLINE>(CutHoleOut(shape->contours[0], shape->contours[1], 4)), nullptr);
  EXPECT_EQ(std::unique_ptr<GRPSPLINE>(CutHoleOut(shape->contours[0], shape->contours[1], 3)), nullptr);
}
