// The outline-to-mesh pipeline: flattening, hole merging, BuildElement,
// TriangulizeObject, the close-vertex report, line-strip outlines and the
// contour predicates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPOBJECT.h"
#include "GRPOBJECTBUILDER.h"
#include "LogCapture.h"

namespace {

using POINT = GRPSPLINE::POINT;
using XY = std::vector<std::pair<float, float>>;

GRPSPLINE* Contour(const XY& points, int index = 0) {
  auto* contour = new GRPSPLINE;
  for (const auto& [x, y] : points) contour->AddPoint(POINT::LINE, index, x, y, 0.0f, 0.0f);
  return contour;
}

// A closed axis-aligned square, clockwise (y up) unless counter-clockwise.
XY Square(float x0, float y0, float x1, float y1, bool counterClockwise = false) {
  if (counterClockwise) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

std::unique_ptr<GRPSHAPE> Shape(const std::vector<XY>& contours) {
  auto shape = std::make_unique<GRPSHAPE>();
  for (const XY& points : contours) shape->AddContour(Contour(points, 7));
  return shape;
}

XY Points(const GRPSPLINE* contour) {
  XY out;
  for (const POINT* record : contour->points) out.emplace_back(record->point.x, record->point.y);
  return out;
}

// Twice the signed area of the element's triangles (counter-clockwise
// positive), and the sum of their absolute areas.
std::pair<double, double> Areas(GRPELEMENT* element) {
  GRPMESH* mesh = element->GetMesh();
  const GRPMESH::VERTEX* v = mesh->GetVertices();
  const uint32_t* index = mesh->GetIndices();
  double signedArea = 0, absolute = 0;
  for (int32_t i = 0; i + 2 < mesh->GetIndexCount(); i += 3) {
    const float* a = v[index[i]].position;
    const float* b = v[index[i + 1]].position;
    const float* c = v[index[i + 2]].position;
    const double area = 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
    signedArea += area;
    absolute += std::fabs(area);
  }
  return {signedArea, absolute};
}

GRPOBJECTBUILDER* Builder() { return GRPOBJECTBUILDER::GetInstance(); }

}  // namespace

// ---------------------------------------------------------------- flattening

TEST(FlattenTest, QuadraticRunGivesStepsPointsEndingAtItsEndAnchor) {
  GRPSPLINE contour;
  POINT origin(POINT::LINE);
  contour.origin = &origin;
  contour.AddPoint(POINT::LINE, 0, 0);
  contour.AddPoint(POINT::QUADRATIC, 0, 0);
  contour.AddPoint(POINT::QUADRATIC, 10, 0);
  contour.AddPoint(POINT::CONTROL, 5, 10);
  contour.AddPoint(POINT::LINE, 10, -5);

  std::unique_ptr<GRPSPLINE> flat(GRPOBJECTBUILDER::FlattenContour(&contour, 10));
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->curveSteps, 10);
  EXPECT_EQ(flat->origin, &origin);
  ASSERT_EQ(flat->points.size(), 12u);
  for (const POINT* record : flat->points) EXPECT_EQ(record->type, POINT::LINE);
  EXPECT_EQ(flat->points[0]->point.x, 0.0f);
  EXPECT_NEAR(flat->points[1]->point.x, 1.0f, 1e-5);  // t = 0.1: 2·0.9·0.1·5 + 0.01·10
  EXPECT_NEAR(flat->points[1]->point.y, 1.8f, 1e-5);
  EXPECT_NEAR(flat->points[5]->point.x, 5.0f, 1e-5);  // t = 0.5
  EXPECT_NEAR(flat->points[5]->point.y, 5.0f, 1e-5);
  EXPECT_NEAR(flat->points[10]->point.x, 10.0f, 1e-4);  // the end anchor, up to the rounding of t
  EXPECT_NEAR(flat->points[10]->point.y, 0.0f, 1e-4);
  EXPECT_EQ(flat->points[11]->point.y, -5.0f);

  // Steps 0: the contour's own curve steps.
  contour.curveSteps = 4;
  std::unique_ptr<GRPSPLINE> own(GRPOBJECTBUILDER::FlattenContour(&contour, 0));
  EXPECT_EQ(own->curveSteps, 4);
  EXPECT_EQ(own->points.size(), 6u);
}

TEST(FlattenTest, ShortAndBrokenRuns) {
  // A quadratic anchor with only one record after it: null.
  std::unique_ptr<GRPSPLINE> tail(Contour({{0, 0}}));
  tail->AddPoint(POINT::QUADRATIC, 0, 0);
  tail->AddPoint(POINT::QUADRATIC, 1, 1);
  EXPECT_EQ(GRPOBJECTBUILDER::FlattenContour(tail.get(), 10), nullptr);

  // A quadratic anchor followed by line points is dropped.
  std::unique_ptr<GRPSPLINE> loose(Contour({{0, 0}}));
  loose->AddPoint(POINT::QUADRATIC, 5, 5);
  loose->AddPoint(POINT::LINE, 1, 0);
  loose->AddPoint(POINT::LINE, 1, 1);
  std::unique_ptr<GRPSPLINE> flat(GRPOBJECTBUILDER::FlattenContour(loose.get(), 10));
  ASSERT_TRUE(flat);
  EXPECT_EQ(Points(flat.get()), (XY{{0, 0}, {1, 0}, {1, 1}}));

  // A cubic anchor without its two controls and end anchor is dropped,
  // never read past the end.
  std::unique_ptr<GRPSPLINE> cubicTail(Contour({{0, 0}, {1, 0}}));
  cubicTail->AddPoint(POINT::CUBIC, 1, 0);
  cubicTail->AddPoint(POINT::CONTROL, 2, 2);
  std::unique_ptr<GRPSPLINE> cut(GRPOBJECTBUILDER::FlattenContour(cubicTail.get(), 10));
  ASSERT_TRUE(cut);
  EXPECT_EQ(Points(cut.get()), (XY{{0, 0}, {1, 0}}));

  // FlattenShape leaves out the contour that gives null.
  GRPSHAPE shape;
  shape.AddContour(tail.release());
  shape.AddContour(loose.release());
  std::unique_ptr<GRPSHAPE> flatShape(GRPOBJECTBUILDER::FlattenShape(&shape, 10));
  ASSERT_EQ(flatShape->contours.size(), 1u);
  EXPECT_EQ(flatShape->contours[0]->points.size(), 3u);
}

TEST(FlattenTest, CubicRunGivesItsSamplesButTheLast) {
  std::unique_ptr<GRPSPLINE> contour(Contour({{0, 0}}));
  contour->AddPoint(POINT::CUBIC, 0, 0);
  contour->AddPoint(POINT::CONTROL, 0, 10);
  contour->AddPoint(POINT::CONTROL, 10, 10);
  contour->AddPoint(POINT::CUBIC, 10, 0);
  contour->AddPoint(POINT::LINE, 10, -5);
  std::unique_ptr<GRPSPLINE> flat(GRPOBJECTBUILDER::FlattenContour(contour.get(), 10));
  // Sampling at 10 steps gives 10 points from t = 0 to 1; the last (the end
  // anchor) is left out.
  ASSERT_EQ(flat->points.size(), 11u);
  EXPECT_EQ(flat->points[1]->point.x, 0.0f);  // t = 0 repeats the start
  EXPECT_NEAR(flat->points[9]->point.x, 10.0f * (1 - std::pow(1 - 8.0f / 9, 3)) - 0, 1.0);
  EXPECT_GT(flat->points[9]->point.y, 0.5f);  // not yet at the end anchor
  EXPECT_EQ(flat->points[10]->point.y, -5.0f);
}

// ---------------------------------------------------------------- hole merging

TEST(MergeHolesTest, ASquareHoleIsCutInAlongTheShortestBridge) {
  const struct {
    const char* name;
    XY hole;
    XY merged;
    double area;
  } cases[] = {
      // The hole lies nearest the outer corner (4, 4): outer records up to
      // it, the bridge point, the hole from its bridge point around, the
      // hole's bridge point again, the outer bridge point again, the rest.
      {"corner",
       Square(2.5f, 2.5f, 3.5f, 3.5f, true),
       {{0, 0},
        {0, 4},
        {4, 4},
        {3.5f, 3.5f},
        {2.5f, 3.5f},
        {2.5f, 2.5f},
        {2.5f, 2.5f},
        {3.5f, 2.5f},
        {3.5f, 3.5f},
        {4, 4},
        {4, 0},
        {0, 0}},
       15.0},
      // Centred: every outer corner is as close; the later record (the
      // closing copy of the first) wins.
      {"centred",
       Square(1, 1, 3, 3, true),
       {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}, {1, 1}, {1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}, {0, 0}},
       12.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto shape = Shape({Square(0, 0, 4, 4), c.hole});
    std::unique_ptr<GRPSHAPE> merged(GRPOBJECTBUILDER::MergeHoles(shape.get()));
    ASSERT_EQ(merged->contours.size(), 1u);
    EXPECT_EQ(Points(merged->contours[0]), c.merged);
    for (size_t i = 0; i < merged->contours[0]->points.size(); ++i)
      EXPECT_EQ(merged->contours[0]->points[i]->point.index, static_cast<int>(i));

    // The merged outline clips to the ring's area.
    Builder()->earClipping->SetFaceNormal(GRPVECTOR(0, 0, 1));
    std::unique_ptr<GRPELEMENT> element(Builder()->BuildElement(merged.get(), Builder()->earClipping));
    const auto [signedArea, absolute] = Areas(element.get());
    EXPECT_NEAR(signedArea, c.area, 1e-4);
    EXPECT_NEAR(absolute, c.area, 1e-4);
  }
}

TEST(MergeHolesTest, HolesSharingABridgePointGoInOrderOfSlope) {
  // Both holes bridge to the corner (10, 10): hole 1 by the slope
  // (10 − 9) / (10 − 9.5) = 2, hole 2 by (10 − 9.5) / (10 − 8) = 0.25. The
  // outer contour runs counter-clockwise, as the pipeline merges before it
  // reorients: the smaller slope is then the first excursion in the turning
  // order at the corner.
  auto shape = Shape({Square(0, 0, 10, 10, true), Square(8, 8.5f, 9, 9.5f), Square(8.5f, 7, 9.5f, 8)});
  std::unique_ptr<GRPSHAPE> merged(GRPOBJECTBUILDER::MergeHoles(shape.get()));
  ASSERT_EQ(merged->contours.size(), 1u);
  const XY points = Points(merged->contours[0]);
  ASSERT_EQ(points.size(), 5u + 2 * 7u);
  EXPECT_EQ(points[2], (std::pair<float, float>(10, 10)));
  EXPECT_EQ(points[3], (std::pair<float, float>(9.5f, 8)));  // the smaller slope first
  EXPECT_EQ(points[9], (std::pair<float, float>(10, 10)));
  EXPECT_EQ(points[10], (std::pair<float, float>(9, 9.5f)));
  EXPECT_EQ(points[16], (std::pair<float, float>(10, 10)));

  merged->NormalizeOrientation();
  Builder()->earClipping->SetFaceNormal(GRPVECTOR(0, 0, 1));
  std::unique_ptr<GRPELEMENT> element(Builder()->BuildElement(merged.get(), Builder()->earClipping));
  const auto [signedArea, absolute] = Areas(element.get());
  EXPECT_NEAR(signedArea, 98.0, 1e-3);
  EXPECT_NEAR(absolute, 98.0, 1e-3);
}

TEST(MergeHolesTest, SeparateContoursStayApartAndAreRenumbered) {
  auto shape = Shape({Square(0, 0, 1, 1), Square(5, 5, 6, 6)});
  std::unique_ptr<GRPSHAPE> merged(GRPOBJECTBUILDER::MergeHoles(shape.get()));
  ASSERT_EQ(merged->contours.size(), 2u);
  for (const GRPSPLINE* contour : merged->contours) {
    ASSERT_EQ(contour->points.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(contour->points[i]->point.index, i);
  }
  EXPECT_EQ(merged->contours[1]->points[0]->point.x, 5.0f);

  auto single = Shape({Square(0, 0, 1, 1)});
  std::unique_ptr<GRPSHAPE> copy(GRPOBJECTBUILDER::MergeHoles(single.get()));
  ASSERT_EQ(copy->contours.size(), 1u);
  EXPECT_NE(copy->contours[0], single->contours[0]);
  EXPECT_EQ(GRPOBJECTBUILDER::MergeHoles(nullptr), nullptr);
}

TEST(MergeHolesTest, EnclosureIsCountedOverAllOtherContours) {
  auto shape = Shape({Square(0, 0, 10, 10), Square(2, 2, 8, 8, true), Square(4, 4, 6, 6)});
  EXPECT_EQ(GRPOBJECTBUILDER::FindEnclosingContour(0, shape.get()), -1);
  EXPECT_EQ(GRPOBJECTBUILDER::FindEnclosingContour(1, shape.get()), 0);
  EXPECT_EQ(GRPOBJECTBUILDER::FindEnclosingContour(2, shape.get()), -1);  // an island
  EXPECT_EQ(GRPOBJECTBUILDER::FindEnclosingContour(3, shape.get()), -1);
}

TEST(MergeHolesTest, AHoleInsideAnIslandNoLongerDropsTheHolesAfterIt) {
  // Contour 3 lies in the island 1 but is found last inside the hole 2, a
  // hole itself: it has nowhere to go. The separate square 4 and its hole 5
  // come after it and must still be merged.
  auto shape = Shape({Square(0, 0, 10, 10), Square(4, 4, 6, 6), Square(2, 2, 8, 8, true),
                      Square(4.5f, 4.5f, 5.5f, 5.5f, true), Square(20, 0, 30, 10), Square(22, 2, 28, 8, true)});
  EXPECT_EQ(GRPOBJECTBUILDER::FindEnclosingContour(3, shape.get()), 2);
  std::unique_ptr<GRPSHAPE> merged(GRPOBJECTBUILDER::MergeHoles(shape.get()));
  ASSERT_EQ(merged->contours.size(), 3u);
  EXPECT_EQ(merged->contours[0]->points.size(), 12u);  // outer square with hole 2
  EXPECT_EQ(merged->contours[1]->points.size(), 5u);   // the island alone
  ASSERT_EQ(merged->contours[2]->points.size(), 12u);  // square 4 with hole 5
  bool holeFive = false;
  for (const POINT* record : merged->contours[2]->points) holeFive |= record->point.x == 22.0f;
  EXPECT_TRUE(holeFive);
}

TEST(MergeHolesTest, ClosestPointsPreferTheLaterRecordsOfTheSecondContour) {
  std::unique_ptr<GRPSPLINE> a(Contour({{0, 0}, {10, 0}}));
  std::unique_ptr<GRPSPLINE> b(Contour({{5, 1}, {5, -1}}));
  POINT* ofB = nullptr;
  POINT* ofA = GRPOBJECTBUILDER::FindClosestPointPair(a.get(), b.get(), &ofB);
  ASSERT_TRUE(ofA && ofB);
  EXPECT_EQ(ofB, b->points[1]);
  EXPECT_EQ(ofA, a->points[1]);  // equal distances: the last record stays the candidate
  float distance = -1;
  EXPECT_EQ(GRPOBJECTBUILDER::FindClosestPoint(a.get(), b->points[0], &distance), a->points[1]);
  EXPECT_FLOAT_EQ(distance, 26.0f);
  GRPSPLINE empty;
  EXPECT_EQ(GRPOBJECTBUILDER::FindClosestPoint(&empty, b->points[0], &distance), nullptr);
}

// ---------------------------------------------------------------- elements

TEST(BuildElementTest, ContoursAreBuiltLastToFirstIntoOneMesh) {
  Builder()->earClipping->SetFaceNormal(GRPVECTOR(0, 0, 1));
  // Three clockwise triangles at x 0, 10 and 20.
  auto shape = Shape(
      {{{0, 0}, {0, 1}, {1, 0}, {0, 0}}, {{10, 0}, {10, 1}, {11, 0}, {10, 0}}, {{20, 0}, {20, 1}, {21, 0}, {20, 0}}});
  std::unique_ptr<GRPELEMENT> element(Builder()->BuildElement(shape.get(), Builder()->earClipping));
  ASSERT_TRUE(element && element->GetMesh());
  GRPMESH* mesh = element->GetMesh();
  ASSERT_EQ(mesh->GetVertexCount(), 9);
  ASSERT_EQ(mesh->GetIndexCount(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_GE(mesh->GetVertices()[i].position[0], 20.0f - 10.0f * (i / 3)) << i;
    EXPECT_LE(mesh->GetVertices()[i].position[0], 21.0f - 10.0f * (i / 3)) << i;
    EXPECT_EQ(mesh->GetIndices()[i], static_cast<uint32_t>(i));
  }
  // The input is left as it was.
  EXPECT_EQ(shape->contours.size(), 3u);

  GRPSHAPE empty;
  std::unique_ptr<GRPELEMENT> none(Builder()->BuildElement(&empty, Builder()->earClipping));
  ASSERT_TRUE(none && none->GetMesh());
  EXPECT_EQ(none->GetMesh()->GetVertexCount(), 0);
  auto firstEmpty = Shape({{}, Square(0, 0, 1, 1)});
  none.reset(Builder()->BuildElement(firstEmpty.get(), Builder()->earClipping));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetMesh()->GetVertexCount(), 0);

  LogCapture log;
  EXPECT_EQ(Builder()->BuildElement(shape.get(), nullptr), nullptr);
  EXPECT_EQ(log.From("GRPOBJECTBUILDER::BuildElement").size(), 1u);
}

TEST(BuildElementTest, TriangulizeObjectBuildsTheFrontAndWallsWithoutABackCap) {
  for (const float depth : {0.0f, 2.0f}) {
    SCOPED_TRACE(depth);
    // Counter-clockwise on purpose: the pipeline reorients it.
    auto shape = Shape({Square(0, 0, 4, 4, true), Square(1, 1, 3, 3)});
    LogCapture log;
    std::unique_ptr<GRPELEMENT> element(Builder()->TriangulizeObject(shape.get(), depth));
    ASSERT_TRUE(element && element->GetMesh());
    bool timed = false;  // the probe's line
    for (const LogLine& line : log.From("MEASURE::Output"))
      timed |= line.text.find("GRPOBJECTBUILDER::TriangulizeObject") != std::string::npos;
    EXPECT_TRUE(timed);
    EXPECT_FALSE(shape->contours[0]->IsCounterClockwise());
    EXPECT_EQ(element->GetRenderMode(), 4);

    GRPMESH* mesh = element->GetMesh();
    const GRPMESH::VERTEX* v = mesh->GetVertices();
    int front = 0, walls = 0;
    for (int32_t i = 0; i < mesh->GetVertexCount(); ++i) {
      EXPECT_NE(v[i].normal[2], -1.0f);  // no back cap
      if (v[i].normal[2] == 1.0f) {
        ++front;
        EXPECT_EQ(v[i].position[2], 0.0f);
        EXPECT_FLOAT_EQ(v[i].texCoord[0], v[i].position[0] / 4);
        EXPECT_FLOAT_EQ(v[i].texCoord[1], v[i].position[1] / 4);
      } else {
        ++walls;
        EXPECT_TRUE(v[i].position[2] == 0.0f || v[i].position[2] == -depth);
      }
    }
    // The front: the ring of area 12 in counter-clockwise triangles.
    EXPECT_EQ(front % 3, 0);
    double area = 0;
    for (int32_t i = 0; i < front; i += 3) {
      const float *a = v[i].position, *b = v[i + 1].position, *c = v[i + 2].position;
      const double twice = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
      EXPECT_GE(twice, 0.0);
      area += twice / 2;
    }
    EXPECT_NEAR(area, 12.0, 1e-4);
    // Two contours of four edges, two triangles an edge.
    EXPECT_EQ(walls, depth == 0 ? 0 : 2 * 4 * 2 * 3);
  }
  EXPECT_EQ(Builder()->TriangulizeObject(nullptr, 1), nullptr);
}

TEST(BuildElementTest, WeldVertexesReportsEachClosePairTwiceAndChangesNothing) {
  GRPELEMENT element;
  element.SetMesh(new GRPMESH);
  const float positions[] = {1, 1, 0, 5, 5, 0, 1, 1, 3};
  const float normals[9] = {};
  const float texcoords[9] = {};
  ASSERT_TRUE(element.GetMesh()->LoadModel(3, positions, normals, texcoords));
  LogCapture log;
  EXPECT_EQ(GRPOBJECTBUILDER::WeldVertexes(&element, 0.001f), 0);
  const std::vector<LogLine> lines = log.From("GRPOBJECTBUILDER::WeldVertexes");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, " Vertex 0 and 2 distance 0.000000");
  EXPECT_EQ(lines[1].text, " Vertex 2 and 0 distance 0.000000");
  EXPECT_EQ(lines[0].level, 1);
  EXPECT_EQ(element.GetMesh()->GetVertexCount(), 3);
  EXPECT_EQ(element.GetMesh()->GetVertices()[2].position[2], 3.0f);
}

TEST(BuildElementTest, OutlinesBecomeLineStrips) {
  // Contour 1: a line point, a quadratic run (4 samples), its end anchor
  // (no run after it), the control point, a line point.
  GRPSHAPE shape;
  shape.AddContour(Contour({{0, 0}, {4, 0}, {4, 4}}));
  GRPSPLINE* curved = Contour({{0, 0}});
  curved->AddPoint(POINT::QUADRATIC, 0, 0);
  curved->AddPoint(POINT::QUADRATIC, 2, 0);
  curved->AddPoint(POINT::CONTROL, 1, 2);
  curved->AddPoint(POINT::LINE, 2, 0);
  shape.AddContour(curved);

  std::unique_ptr<GRPELEMENT> outline(GRPOBJECTBUILDER::CreateShapeOutline(&shape));
  ASSERT_TRUE(outline && outline->GetMesh());
  EXPECT_EQ(outline->GetRenderMode(), 3);
  EXPECT_EQ(outline->GetMesh()->GetVertexCount(), 6);
  EXPECT_EQ(outline->GetColor().a, 1.0f);
  const GRPMESH::VERTEX* v = outline->GetMesh()->GetVertices();
  EXPECT_NEAR(v[3].position[1], 8.0f / 9, 1e-5);  // t = 2/3: 2·(1/3)·(2/3)·2
  EXPECT_FLOAT_EQ(v[5].texCoord[0], 0.5f);        // x 2 over the box 0..4
  EXPECT_EQ(v[5].normal[2], 1.0f);

  GRPOBJECT object;
  EXPECT_TRUE(GRPOBJECTBUILDER::AddShapeOutlines(&object, &shape));
  EXPECT_EQ(object.GetElements().GetSize(), 2u);
  EXPECT_EQ(object.GetElements().Get(0)->GetMesh()->GetVertexCount(), 3);
  EXPECT_TRUE(GRPOBJECTBUILDER::AddShapeOutlines(nullptr, &shape));  // nothing to keep them: deleted
}

// ---------------------------------------------------------------- predicates

TEST(OutlinePredicateTest, PointInContourAndItsKin) {
  std::unique_ptr<GRPSPLINE> square(Contour(Square(0, 0, 1, 1)));
  ZVECTOR<GRPPOINT*> polygon;
  for (const POINT* record : square->points) polygon.Add(const_cast<GRPPOINT*>(&record->point));
  const struct {
    GRPPOINT p;
    bool inside;
  } cases[] = {{GRPPOINT(0.5f, 0.5f, 0), true}, {GRPPOINT(2, 0.5f, 0), false}, {GRPPOINT(0.5f, -1, 0), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(GRPOBJECTBUILDER::PointInContour(c.p, square.get()), c.inside);
    EXPECT_EQ(GRPOBJECTBUILDER::PointInContourStrict(c.p, square.get()), c.inside);
    EXPECT_EQ(GRPOBJECTBUILDER::PointInPolygon(c.p, polygon), c.inside);
  }
  polygon.DeleteAll();

  POINT *top = nullptr, *left = nullptr, *bottom = nullptr, *right = nullptr;
  GRPOBJECTBUILDER::FindContourExtremes(square.get(), &top, &left, &bottom, &right, nullptr, nullptr);
  EXPECT_EQ(top, square->points[1]);     // (0, 1), the first of largest y
  EXPECT_EQ(left, square->points[0]);    // (0, 0)
  EXPECT_EQ(bottom, square->points[0]);  // (0, 0)
  EXPECT_EQ(right, square->points[2]);   // (1, 1)

  const GRPPOINT a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  EXPECT_FLOAT_EQ(GRPOBJECTBUILDER::TriangleSign(a, b, c), 1.0f);
  EXPECT_FALSE(GRPOBJECTBUILDER::IsOrientedWith(&a, &b, &c));  // counter-clockwise: cross z > 0
  EXPECT_TRUE(GRPOBJECTBUILDER::IsOrientedWith(&a, &c, &b));
  EXPECT_FLOAT_EQ(GRPOBJECTBUILDER::SquaredDistance2D(&b, &c), 2.0f);

  std::unique_ptr<GRPSPLINE> far(Contour({{5, 0}, {0.5f, 0}, {0, 5}}));
  int32_t index = -2;
  GRPOBJECTBUILDER::FindClosestPointIndex(square.get(), far.get(), &index);
  EXPECT_EQ(index, 1);
}

// ---------------------------------------------------------------- the builder

TEST(ObjectBuilderTest, OneBuilderWithItsMembersUntilDestroyed) {
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  ASSERT_NE(builder, nullptr);
  EXPECT_EQ(GRPOBJECTBUILDER::GetInstance(), builder);
  ASSERT_NE(builder->GetMutex(), nullptr);
  ASSERT_NE(builder->earClipping, nullptr);
  ASSERT_NE(builder->extrude, nullptr);
  // Init keeps what is there.
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR* ear = builder->earClipping;
  builder->Init();
  EXPECT_EQ(builder->earClipping, ear);
  // A fresh clipper winds for the back until told otherwise; the extrude
  // starts with one slice of depth 1 and side normals.
  EXPECT_EQ(GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR().GetFaceNormal().z, 0.0f);
  GRPOBJECTBUILDERALGORITHMEXTRUDE extrude;
  EXPECT_EQ(extrude.GetSegments(), 1);
  EXPECT_EQ(extrude.GetDepth(), 1.0f);
  EXPECT_TRUE(extrude.GetSideNormals());

  GRPOBJECTBUILDER::DestroyInstance();
  GRPOBJECTBUILDER* fresh = GRPOBJECTBUILDER::GetInstance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->GetMutex(), nullptr);
  EXPECT_NE(fresh->earClipping, nullptr);
}

TEST(ObjectBuilderTest, BezierSplineSamplesStepsPlusOnePoints) {
  std::unique_ptr<GRPSPLINE> curve(
      GRPOBJECTBUILDER::CreateBezierSpline(GRPPOINT(0, 0, 0), GRPPOINT(4, 0, 2), GRPPOINT(2, 4, 1), 4));
  ASSERT_EQ(curve->points.size(), 5u);
  EXPECT_EQ(curve->curveSteps, 4);
  EXPECT_FLOAT_EQ(curve->points[2]->point.x, 2.0f);  // t = 0.5
  EXPECT_FLOAT_EQ(curve->points[2]->point.y, 2.0f);
  EXPECT_FLOAT_EQ(curve->points[2]->point.z, 1.0f);
  EXPECT_NEAR(curve->points[4]->point.x, 4.0f, 1e-5);
  std::unique_ptr<GRPSPLINE> start(
      GRPOBJECTBUILDER::CreateBezierSpline(GRPPOINT(1, 2, 0), GRPPOINT(4, 0, 0), GRPPOINT(2, 4, 0), 0));
  ASSERT_EQ(start->points.size(), 1u);
  EXPECT_EQ(start->curveSteps, 0);
  EXPECT_EQ(start->points[0]->point.y, 2.0f);
}
