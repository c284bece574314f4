// Contours and shapes: building, orientation, copies, the crossing tests, the
// polygon predicates, bounds, length shares and the printed dump.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "GRPSHAPE.h"
#include "LogCapture.h"

namespace {

using POINT = GRPSPLINE::POINT;

// The caller owns the result: the tests either wrap it in a unique_ptr or pass it to AddContour,
// which takes it over.
GRPSPLINE* MakeContour(const std::vector<std::pair<float, float>>& xy, int32_t type = POINT::LINE) {
  auto* contour = new GRPSPLINE;
  for (const auto& [x, y] : xy) contour->AddPoint(type, x, y);
  return contour;
}

// Its doubled signed area is +32.
const std::vector<std::pair<float, float>> kCounterClockwiseSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
// Lies wholly inside the square and turns the other way, with a doubled signed area of −8.
const std::vector<std::pair<float, float>> kClockwiseHole = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};

}  // namespace

TEST(ShapeTest, AddPointCreatesContourZeroAndAppendsToTheLastContour) {
  GRPSHAPE shape;
  // A shape without contours counts as normalized, and there is nothing to reverse.
  EXPECT_TRUE(shape.NormalizeOrientation());
  EXPECT_EQ(shape.ReverseAll(), 0);

  // The arguments are type, index, x, y, z, w. The shape has no contour yet, so this call has to
  // make one.
  ASSERT_TRUE(shape.AddPoint(POINT::CUBIC, 7, 1.0f, 2.0f, 3.0f, 4.0f));
  ASSERT_EQ(shape.contours.size(), 1u);
  ASSERT_EQ(shape.contours[0]->points.size(), 1u);
  const POINT* record = shape.contours[0]->points[0];
  EXPECT_EQ(record->type, POINT::CUBIC);
  EXPECT_EQ(record->point.index, 7);
  EXPECT_EQ(record->point.w, 4.0f);
  EXPECT_EQ(record->GetPoint().w, 4.0f);

  // From here on points go to contour 1, and contour 0 must keep its single record.
  shape.AddContour(new GRPSPLINE);
  // Without a type argument the record becomes a LINE.
  EXPECT_TRUE(shape.AddPoint(5.0f, 6.0f, 7.0f));
  // With one integer before four floats, the integer is the index, not the type.
  EXPECT_TRUE(shape.AddPoint(2, 8.0f, 9.0f, 1.0f, 0.5f));
  EXPECT_EQ(shape.contours[0]->points.size(), 1u);
  ASSERT_EQ(shape.contours[1]->points.size(), 2u);
  EXPECT_EQ(shape.contours[1]->points[0]->type, POINT::LINE);
  EXPECT_EQ(shape.contours[1]->points[1]->point.index, 2);
  // A null contour is refused and the list stays as it was.
  EXPECT_FALSE(shape.AddContour(nullptr));
  EXPECT_EQ(shape.contours.size(), 2u);
}

TEST(ShapeTest, NormalizeOrientationMakesTheOuterContourClockwiseAndKeepsHolesOpposite) {
  GRPSHAPE shape;
  shape.AddContour(MakeContour(kCounterClockwiseSquare));
  shape.AddContour(MakeContour(kClockwiseHole));
  // Checks the starting windings, so that the flips below prove something.
  ASSERT_TRUE(shape.contours[0]->IsCounterClockwise());
  ASSERT_FALSE(shape.contours[1]->IsCounterClockwise());

  // Both contours are reversed together. Turning only the outer one would leave the hole winding
  // the same way as its outline.
  EXPECT_TRUE(shape.NormalizeOrientation());
  EXPECT_FALSE(shape.contours[0]->IsCounterClockwise());
  EXPECT_TRUE(shape.contours[1]->IsCounterClockwise());

  // Already clockwise: nothing changes.
  EXPECT_TRUE(shape.NormalizeOrientation());
  EXPECT_FALSE(shape.contours[0]->IsCounterClockwise());
}

TEST(ShapeTest, ContainsPointIsEvenOddOverContours) {
  GRPSHAPE shape;
  shape.AddContour(MakeContour(kCounterClockwiseSquare));
  shape.AddContour(MakeContour(kClockwiseHole));
  EXPECT_TRUE(shape.ContainsPoint(0.5f, 0.5f));   // in the ring
  EXPECT_FALSE(shape.ContainsPoint(2.0f, 2.0f));  // in the hole: inside two contours
  EXPECT_FALSE(shape.ContainsPoint(5.0f, 2.0f));  // outside everything
}

TEST(ShapeTest, ReverseKeepsTheSameRecordObjects) {
  std::unique_ptr<GRPSPLINE> contour(MakeContour({{1, 1}, {2, 2}}));
  contour->AddPoint(POINT::CONTROL, 3.0f, 3.0f);
  // Copies the pointers, not the records, so identity can be checked after the reversal.
  const std::vector<POINT*> before = contour->points;
  EXPECT_TRUE(contour->Reverse());
  ASSERT_EQ(contour->points.size(), 3u);
  // Addresses matter here because a contour's origin may point at a record; replacing the records
  // would leave it dangling.
  EXPECT_EQ(contour->points[0], before[2]);
  EXPECT_EQ(contour->points[1], before[1]);
  EXPECT_EQ(contour->points[2], before[0]);
  EXPECT_EQ(contour->points[0]->type, POINT::CONTROL);
  EXPECT_EQ(contour->points[0]->point.x, 3.0f);
}

TEST(ShapeTest, ClonesAreIndependentWithDefaultFields) {
  // A raw pointer, because the test deletes the source halfway through.
  auto* source = new GRPSHAPE;
  source->AddPoint(POINT::QUADRATIC, 3, 1.0f, 2.0f, 3.0f, 9.0f);
  source->AddPoint(POINT::CONTROL, 0, 4.0f, 5.0f, 6.0f, 0.0f);
  auto* second = MakeContour({{7, 8}});
  // Neither field has its default here, so a clone that copied them would be caught by the checks
  // for 1 and null.
  second->curveSteps = 0;
  // Points into the first contour's records, which die with the source; a clone that kept this
  // pointer would dangle.
  second->origin = source->contours[0]->points[1];
  source->AddContour(second);

  // Has to be cloned before the source is deleted, since the source owns this contour by now.
  std::unique_ptr<GRPSPLINE> contourCopy(second->Clone());
  std::unique_ptr<GRPSHAPE> copy(source->Clone());
  delete source;  // the copies must not share anything with it

  ASSERT_EQ(contourCopy->points.size(), 1u);
  EXPECT_EQ(contourCopy->curveSteps, 1);
  EXPECT_EQ(contourCopy->origin, nullptr);
  EXPECT_EQ(contourCopy->points[0]->point.y, 8.0f);

  ASSERT_EQ(copy->contours.size(), 2u);
  const GRPSPLINE* first = copy->contours[0];
  ASSERT_EQ(first->points.size(), 2u);
  EXPECT_EQ(first->points[0]->type, POINT::QUADRATIC);
  EXPECT_EQ(first->points[0]->point.index, 3);
  EXPECT_EQ(first->points[0]->point.z, 3.0f);
  EXPECT_EQ(first->points[0]->point.w, 9.0f);
  EXPECT_EQ(copy->contours[1]->curveSteps, 1);
  EXPECT_EQ(copy->contours[1]->origin, nullptr);
}

TEST(ShapeTest, CopyPointsAppendsCopiesAndMayCopyItself) {
  std::unique_ptr<GRPSPLINE> contour(MakeContour({{1, 2}, {3, 4}}));
  // The source grows while it is being read, so the copy must cover just the two original records:
  // (1,2), (3,4) becomes (1,2), (3,4), (1,2), (3,4).
  EXPECT_TRUE(contour->CopyPoints(contour.get()));
  ASSERT_EQ(contour->points.size(), 4u);
  EXPECT_NE(contour->points[2], contour->points[0]);
  EXPECT_EQ(contour->points[3]->point.x, 3.0f);

  GRPSHAPE shape;
  // Passing a reference copies the contour, whereas passing a pointer hands it over. The
  // unique_ptr therefore still owns the original.
  EXPECT_TRUE(shape.AddContour(*contour));
  ASSERT_EQ(shape.contours.size(), 1u);
  EXPECT_NE(shape.contours[0], contour.get());
  EXPECT_EQ(shape.contours[0]->points.size(), 4u);

  // A point list makes a single contour out of all its points.
  GRPSHAPE fromList({{0, 0}, {1, 0}, {1, 1}});
  ASSERT_EQ(fromList.contours.size(), 1u);
  EXPECT_EQ(fromList.contours[0]->points.size(), 3u);
  EXPECT_EQ(fromList.contours[0]->points[2]->point.y, 1.0f);
}

TEST(ShapeTest, RecordsKeepTheirPlaceAndValuesAsTheContourGrowsAndCopiesItself) {
  GRPSPLINE contour;
  // Type, index, x and y all depend on i, so a record that is lost, swapped or overwritten shows
  // up.
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(contour.AddPoint(i % 2 ? POINT::CUBIC : POINT::CONTROL, i, float(i), -float(i), 1.0f, 0.5f));
  const std::vector<POINT*> before = contour.points;
  // Making room for more records must not move the existing ones, whose addresses were saved just
  // above.
  ASSERT_TRUE(contour.Reserve(3000));
  ASSERT_TRUE(contour.CopyPoints(&contour));
  ASSERT_TRUE(contour.AddPoint(POINT::LINE, 7, 8));
  ASSERT_EQ(contour.points.size(), 2001u);
  for (size_t i = 0; i < 2000; ++i) {
    const POINT* record = contour.points[i];
    // Maps a copy back to its original: record 1003 must match record 3, a CUBIC with index 3, x =
    // 3 and y = −3.
    const int n = int(i % 1000);
    // Only the first thousand are the original objects; the rest are copies with addresses of
    // their own.
    if (i < 1000) {
      ASSERT_EQ(record, before[i]) << "record " << i << " moved";
    }
    ASSERT_EQ(record->type, n % 2 ? POINT::CUBIC : POINT::CONTROL);
    ASSERT_EQ(record->point.index, n);
    ASSERT_EQ(record->point.x, float(n));
    ASSERT_EQ(record->point.y, -float(n));
    ASSERT_EQ(record->point.w, 0.5f);
  }
  EXPECT_NE(contour.points[1000], contour.points[0]);
  EXPECT_EQ(contour.points[2000]->point.y, 8.0f);
}

TEST(ShapeTest, CrossingTestCountsLeftAndBottomEdgesOfTheUnitSquareAsInside) {
  std::unique_ptr<GRPSPLINE> square(MakeContour({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  struct CASE {
    float x, y;
    bool inside;
  };
  // Because the right and top edges are left out, a point on the border shared by two adjoining
  // squares belongs to just one of them.
  const CASE cases[] = {
      {0.0f, 0.5f, true}, {0.5f, 0.0f, true},   {1.0f, 0.5f, false}, {0.5f, 1.0f, false},
      {0.5f, 0.5f, true}, {-0.1f, 0.5f, false}, {0.5f, 1.5f, false},
  };
  for (const CASE& c : cases) {
    const POINT probe(POINT::LINE, 0, c.x, c.y, 0.0f, 0.0f);
    EXPECT_EQ(square->ContainsPoint(&probe), c.inside) << c.x << "," << c.y;
  }

  // Fewer than two distinct y values: every edge is horizontal.
  std::unique_ptr<GRPSPLINE> flat(MakeContour({{0, 1}, {5, 1}, {2, 1}}));
  // Lies on the flat contour itself and still counts as outside.
  const POINT onLine(POINT::LINE, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_FALSE(flat->ContainsPoint(&onLine));
  // A null probe and a contour without points both answer false instead of failing.
  EXPECT_FALSE(square->ContainsPoint(nullptr));
  EXPECT_FALSE(GRPSPLINE().ContainsPoint(&onLine));
}

TEST(ShapeTest, IsCounterClockwiseNeedsADoubledAreaAboveTheThreshold) {
  struct CASE {
    std::vector<std::pair<float, float>> points;
    bool counterClockwise;
  };
  // The first two cases place the threshold between 1e-12 and 1e-10. An empty contour has no area
  // and so is not counter-clockwise.
  const CASE cases[] = {
      {{{0, 0}, {1e-6f, 0}, {0, 1e-6f}}, false},  // doubled area 1e-12
      {{{0, 0}, {1e-5f, 0}, {0, 1e-5f}}, true},   // doubled area 1e-10
      {{}, false},
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, true},  // a closing repeat adds nothing
      {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, false},
  };
  for (const CASE& c : cases) {
    std::unique_ptr<GRPSPLINE> contour(MakeContour(c.points));
    EXPECT_EQ(contour->IsCounterClockwise(), c.counterClockwise) << c.points.size() << " points";
  }
}

TEST(ShapeTest, PolygonPredicates) {
  const GRPPOINT origin(0, 0, 0);
  // Collinear, clockwise, counter-clockwise, and a clockwise turn so slight
  // (v = 5e-12) that it reads as counter-clockwise.
  EXPECT_EQ(ContourOrientation(origin, GRPPOINT(1, 1, 0), GRPPOINT(2, 2, 0)), 0);
  // The turn is v = (q.y − p.y)(r.x − q.x) − (q.x − p.x)(r.y − q.y). Here that is 1·1 − 0·0 = 1,
  // clockwise; the next line gives 0·0 − 1·1 = −1, counter-clockwise.
  EXPECT_EQ(ContourOrientation(origin, GRPPOINT(0, 1, 0), GRPPOINT(1, 1, 0)), 1);
  EXPECT_EQ(ContourOrientation(origin, GRPPOINT(1, 0, 0), GRPPOINT(1, 1, 0)), 2);
  EXPECT_EQ(ContourOrientation(origin, GRPPOINT(0, 1e-6f, 0), GRPPOINT(5e-6f, 1e-6f, 0)), 2);  // v = 5e-12
  // The same clockwise turn as above, given as contour records. The middle one is a CONTROL
  // record, which makes no difference to the result.
  const POINT a(POINT::LINE, 0, 0, 0, 0, 0), b(POINT::CONTROL, 0, 0, 1, 0, 0), c(POINT::LINE, 0, 1, 1, 0, 0);
  EXPECT_EQ(ContourOrientation(a, b, c), 1);

  // The middle argument is the point tested against the segment between the other two, and the
  // segment's ends count as on it.
  EXPECT_TRUE(ContourOnSegment(origin, GRPPOINT(1, 1, 0), GRPPOINT(2, 2, 0)));
  EXPECT_TRUE(ContourOnSegment(origin, GRPPOINT(2, 2, 0), GRPPOINT(2, 2, 0)));
  EXPECT_FALSE(ContourOnSegment(origin, GRPPOINT(3, 1, 0), GRPPOINT(2, 2, 0)));

  struct CROSS {
    GRPPOINT p1, q1, p2, q2;
    bool cross;
  };
  const CROSS crossings[] = {
      {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, true},   // an X
      {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, false},  // parallel
      {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, true},   // collinear overlap
      {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, false},  // collinear apart
      {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 5, 0}, true},   // touching ends
  };
  // Overlapping collinear segments have no turn at any end, so orientation alone cannot tell them
  // from collinear ones that lie apart; that takes the on-segment test.
  for (const CROSS& x : crossings) EXPECT_EQ(ContourSegmentsCross(x.p1, x.q1, x.p2, x.q2), x.cross);
  // The diagonal from (0,0) to (1,1) against the one from (0,1) to (1,0), through the overload for
  // records.
  EXPECT_TRUE(ContourSegmentsCross(a, c, b, POINT(POINT::LINE, 0, 1, 0, 0, 0)));

  GRPPOINT corners[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  ZVECTOR<GRPPOINT*> square;
  // The polygon holds addresses, so the loop must bind by reference; a copy would leave every
  // entry pointing at a dead local.
  for (GRPPOINT& corner : corners) square.Add(&corner);
  EXPECT_TRUE(PolygonContainsPoint(square, GRPPOINT(2, 1, 0)));
  EXPECT_FALSE(PolygonContainsPoint(square, GRPPOINT(5, 1, 0)));
  EXPECT_FALSE(PolygonContainsPoint(square, GRPPOINT(-1, 1, 0)));
  // Unlike GRPSPLINE::ContainsPoint, which leaves out the right edge, this predicate counts points
  // on the left and right edges as inside.
  EXPECT_TRUE(PolygonContainsPoint(square, GRPPOINT(4, 2, 0)));  // on an edge
  EXPECT_TRUE(PolygonContainsPoint(square, GRPPOINT(0, 2, 0)));

  ZVECTOR<GRPPOINT*> line;
  line.Add(&corners[0]);
  line.Add(&corners[1]);
  // The point lies on the segment, yet two corners do not make a polygon.
  EXPECT_FALSE(PolygonContainsPoint(line, GRPPOINT(1, 0, 0)));
  // One null corner makes the answer false, even for (2,1), which was inside a few lines above.
  square.Add(nullptr);
  EXPECT_FALSE(PolygonContainsPoint(square, GRPPOINT(2, 1, 0)));
}

TEST(ShapeTest, BoundingBoxAndSegmentFractions) {
  std::unique_ptr<GRPSPLINE> contour(new GRPSPLINE);
  contour->AddPoint(POINT::LINE, 0, 0.0f, 0.0f, 2.0f, 0.0f);
  contour->AddPoint(POINT::LINE, 0, 3.0f, 0.0f, 2.0f, 0.0f);
  contour->AddPoint(POINT::LINE, 0, 3.0f, -4.0f, 5.0f, 0.0f);
  const GRPBB& box = contour->ComputeBoundingBox();
  EXPECT_EQ(box.minimum.x, 0.0f);
  EXPECT_EQ(box.minimum.y, -4.0f);
  EXPECT_EQ(box.minimum.z, 2.0f);
  EXPECT_EQ(box.maximum.x, 3.0f);
  EXPECT_EQ(box.maximum.y, 0.0f);
  EXPECT_EQ(box.maximum.z, 5.0f);

  // The segments are 3 and 5 long, 8 in all. Each entry is that segment's own share, not a running
  // total, and the first point has no segment before it.
  contour->ComputeSegmentFractions();
  ASSERT_EQ(contour->segmentFractions.size(), 3u);
  EXPECT_FLOAT_EQ(contour->segmentFractions[0], 0.0f);
  EXPECT_FLOAT_EQ(contour->segmentFractions[1], 3.0f / 8.0f);
  EXPECT_FLOAT_EQ(contour->segmentFractions[2], 5.0f / 8.0f);  // (0, -4, 3) is 5 long

  // Nothing to measure: the default box, and zeros instead of 0 / 0.
  GRPSPLINE empty;
  // A stale value, to show that computing the box of an empty contour resets it instead of leaving
  // it alone.
  empty.boundingBox.maximum.x = 42.0f;
  const GRPBB& emptyBox = empty.ComputeBoundingBox();
  EXPECT_EQ(emptyBox.minimum.x, -1.0f);
  EXPECT_EQ(emptyBox.maximum.x, 1.0f);
  // Three equal points make the total length 0, the divisor of every share.
  std::unique_ptr<GRPSPLINE> still(MakeContour({{2, 2}, {2, 2}, {2, 2}}));
  still->ComputeSegmentFractions();
  ASSERT_EQ(still->segmentFractions.size(), 3u);
  for (float fraction : still->segmentFractions) EXPECT_EQ(fraction, 0.0f);
}

TEST(ShapeTest, PrintWritesContoursOriginsAndLettersAtInfoLevel) {
  GRPSHAPE shape;
  shape.AddPoint(POINT::LINE, 0, 0.5f, 1.0f, 0.0f, 0.0f);
  shape.AddPoint(POINT::QUADRATIC, 0, 2.0f, 3.0f, 0.0f, 0.0f);
  auto* second = new GRPSPLINE;
  second->AddPoint(POINT::CUBIC, 4.0f, 5.0f);
  second->AddPoint(POINT::CONTROL, 6.0f, 7.0f);
  // Points at the record (2,3) of contour 0, which the dump prints as this contour's origin.
  second->origin = shape.contours[0]->points[1];
  shape.AddContour(second);

  // Must exist before Print runs, since it collects the lines as they are logged.
  LogCapture log;
  shape.Print();
  std::vector<std::string> texts;
  for (const LogLine& line : log.lines) {
    EXPECT_EQ(line.level, 1);
    // Joins source and text, so the comparison also shows which Print wrote each line.
    texts.push_back(line.source + "|" + line.text);
  }
  // Point numbers restart in each contour, and the origin line appears only where an origin is
  // set. QUADRATIC prints as B and CONTROL as C, while CUBIC shares L with LINE.
  const std::vector<std::string> expected = {
      "GRPSHAPE::Print|Contour: 0",
      "GRPSPLINE::Print|    [0] L (0.500000,1.000000)",
      "GRPSPLINE::Print|    [1] B (2.000000,3.000000)",
      "GRPSHAPE::Print|Contour: 1",
      "GRPSPLINE::Print|   Origin: (2.000000,3.000000)",
      "GRPSPLINE::Print|    [0] L (4.000000,5.000000)",
      "GRPSPLINE::Print|    [1] C (6.000000,7.000000)",
  };
  EXPECT_EQ(texts, expected);
}
