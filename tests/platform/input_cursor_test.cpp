// Cursors, their rectangle mapping and motion tracking, and point paths.
#include <gtest/gtest.h>

#include "INPCURSOR.h"

namespace {
// A path with its points put in directly: adding through AddPoint keeps
// nothing, so the queries are checked on points placed by hand.
void Place(INPPATH& path, std::initializer_list<std::pair<float, float>> points) {
  // Takes a motion recorder as well as a plain path, since INPCURSORMOTION is passed here as an
  // INPPATH. Every point gets z = 0.
  for (auto [x, y] : points) path.GetPoints().Add(new INPPATHPOINT(x, y, 0.0f));
}
}  // namespace

TEST(InputCursor, StartsAtTheOriginWithTheIdentityMapping) {
  INPCURSOR cursor;
  EXPECT_EQ(cursor.GetId(), 0);
  EXPECT_FALSE(cursor.IsMoved());
  EXPECT_EQ(cursor.GetZ(), 0.0f);
  EXPECT_NE(cursor.GetTimer(), nullptr);
  cursor.SetX(0.25f);
  EXPECT_EQ(cursor.GetX(), 0.25f);
  // Without rectangles set, coordinates come back unchanged and unclamped, negative ones included.
  cursor.SetPosition(-10.0f, 300.0f, 2.5f);
  EXPECT_EQ(cursor.GetX(), -10.0f);
  EXPECT_EQ(cursor.GetY(), 300.0f);
  EXPECT_EQ(cursor.GetZ(), 2.5f);
}

// Both rectangles are given as left, top, right, bottom edges, not as a position and size. A
// coordinate maps to target start + (value - source start) * target extent / source extent. In the
// third case x = 150 gives 0 + 50 * 10 / 200 = 2.5, and y = 100, which lies outside the source,
// gives 0 - 100 * 20 / 200 = -10: nothing is clamped.
TEST(InputCursor, MapsCoordinatesFromTheSourceToTheTargetRectangle) {
  struct CASE {
    float source[4];
    float target[4];
    float x, y;
    float mappedX, mappedY;
  };
  const CASE cases[] = {
      {{0, 0, 2, 2}, {0, 0, 1, 1}, 3.0f, 1.0f, 1.5f, 0.5f},
      {{0, 0, 640, 480}, {-1, -1, 1, 1}, 320.0f, 120.0f, 0.0f, -0.5f},
      {{100, 200, 300, 400}, {0, 0, 10, 20}, 150.0f, 100.0f, 2.5f, -10.0f},
      {{5, 5, 5, 5}, {7, 8, 9, 9}, 1.0f, 2.0f, 7.0f, 8.0f},  // an empty source places at the target's corner
  };
  for (const CASE& c : cases) {
    INPCURSOR cursor;
    cursor.SetSourceRect(c.source[0], c.source[1], c.source[2], c.source[3]);
    cursor.SetTargetRect(c.target[0], c.target[1], c.target[2], c.target[3]);
    cursor.SetX(c.x);
    cursor.SetY(c.y);
    EXPECT_FLOAT_EQ(cursor.GetX(), c.mappedX);
    EXPECT_FLOAT_EQ(cursor.GetY(), c.mappedY);
    // Set has to map x and y exactly as SetX and SetY do, so the same results are expected again.
    cursor.Set(c.x, c.y, -4.0f);
    EXPECT_FLOAT_EQ(cursor.GetX(), c.mappedX);
    EXPECT_FLOAT_EQ(cursor.GetY(), c.mappedY);
    cursor.SetZ(9.0f);
    EXPECT_EQ(cursor.GetZ(), 9.0f);  // z is never mapped
  }
}

TEST(InputCursor, IsInsideIncludesTheEdges) {
  INPCURSOR cursor;
  cursor.Set(10.0f, 20.0f, 0.0f);
  // Here the arguments are x, y, width and height, unlike the edges used for the mapping
  // rectangles. An empty rectangle still contains its own corner.
  EXPECT_TRUE(cursor.IsInside(10.0f, 20.0f, 0.0f, 0.0f));
  EXPECT_TRUE(cursor.IsInside(0.0f, 0.0f, 10.0f, 20.0f));
  EXPECT_FALSE(cursor.IsInside(0.0f, 0.0f, 9.0f, 30.0f));
  // x = 10 lies within 0 to 20, but y = 20 is just short of 21: both axes must match.
  EXPECT_FALSE(cursor.IsInside(0.0f, 21.0f, 20.0f, 5.0f));
}

TEST(InputCursor, TrackingAPressAndReleaseLeavesAnEmptyFinishedRecording) {
  INPCURSOR cursor;
  INPCURSORMOTION& recorder = cursor.GetMotionRecorder();
  cursor.Track(true);
  EXPECT_TRUE(recorder.IsTracking());
  cursor.Track(true);
  cursor.Track(false);
  EXPECT_FALSE(recorder.IsTracking());
  EXPECT_EQ(recorder.GetPointCount(), 0u);
  // A finished recording without points does not count as complete, and its direction, length and
  // class all read 0.
  EXPECT_FALSE(recorder.IsComplete());
  EXPECT_GE(recorder.GetEndTime(), 0);
  EXPECT_EQ(recorder.GetDirection(), 0.0f);
  EXPECT_EQ(recorder.GetSquaredLength(), 0);
  EXPECT_EQ(recorder.GetDirectionClass(true), 0);

  // A new press starts over.
  recorder.SetEndTime(1234);
  cursor.Track(true);
  EXPECT_EQ(recorder.GetEndTime(), 0);
}

TEST(InputPath, AddingAndGeneratingKeepNoPoints) {
  INPPATH path;
  EXPECT_TRUE(path.AddPoint(1.0f, 2.0f, 3.0f));
  EXPECT_TRUE(path.AddLine(1, 2, 0, 0, 100, 40));
  EXPECT_TRUE(path.AddLine(2, 0, 5, 5, -5, -5));  // a zero step does not divide
  EXPECT_TRUE(path.AddLine(1, -3, 0, 0, 3, 0));   // a negative stride counts as 0
  EXPECT_TRUE(path.AddCircle(3, 10, 50.0f, 50.0f, 20.0f));
  EXPECT_TRUE(path.AddEllipse(0, 0, 30, 0));
  // A radius close to the largest int, which doubling would overflow. The call must still return.
  EXPECT_TRUE(path.AddEllipse(0, 0, 2000000000, 5));
  EXPECT_EQ(path.GetPointCount(), 0u);
  EXPECT_EQ(path.GetFirstPoint(), nullptr);
  EXPECT_EQ(path.GetLastPoint(), nullptr);
  // Without points the answer is false even for a rectangle this large: an empty path is inside
  // nothing.
  EXPECT_FALSE(path.IsInsideRect(-1e9f, -1e9f, 2e9f, 2e9f));
  // Clear tells whether there was anything to remove: false here, true for the filled path in the
  // next test.
  EXPECT_FALSE(path.Clear());
}

TEST(InputPath, QueriesMeasureFromTheFirstToTheLastPoint) {
  INPPATH path;
  // The middle point lies far from both ends, so it would show if the length took it in. From
  // first to last the squared length is 3 * 3 + 4 * 4 = 25, where the untruncated coordinates
  // would give about 21.3.
  Place(path, {{1.9f, 1.0f}, {50.0f, -20.0f}, {4.2f, 5.0f}});
  EXPECT_EQ(path.GetPointCount(), 3u);
  EXPECT_EQ(path.GetFirstPoint()->GetX(), 1.9f);
  EXPECT_EQ(path.GetLastPoint()->GetY(), 5.0f);
  // Differences of the truncated coordinates: (4 - 1, 5 - 1).
  EXPECT_EQ(path.GetSquaredLength(), 25);
  // Every point counts here, not just the two ends: the rectangle spans x from 1.9 to 50 and y
  // from -20 to 5, touching the outermost points. Moving its left edge to 2.0 shuts out the first
  // point and makes the answer false.
  EXPECT_TRUE(path.IsInsideRect(1.9f, -20.0f, 48.1f, 25.0f));
  EXPECT_FALSE(path.IsInsideRect(2.0f, -20.0f, 48.0f, 25.0f));
  EXPECT_TRUE(path.Clear());
  EXPECT_EQ(path.GetPointCount(), 0u);
}

// The angle runs from +x towards +y, from 0 up to 360 degrees. With eight classes, 1 to 4 stand
// for +y, -y, +x and -x, and 5 to 8 for the diagonals, so the numbers do not follow the angle.
TEST(InputPath, DirectionClassesSplitTheCircle) {
  struct CASE {
    float dx, dy;
    float degrees;
    int eight;
    int four;
  };
  const CASE cases[] = {
      // The angle constant is a little below pi, so exact diagonals land a
      // hair past their boundary: 45 reads 45.00004, 180 reads 180.0001.
      {1, 0, 0.0f, 3, 3},    {1, 1, 45.0f, 5, 1},   {0, 1, 90.0f, 1, 1},
      {-1, 1, 135.0f, 6, 4}, {-1, 0, 180.0f, 4, 2}, {-1, -1, 225.0f, 8, 2},
      {0, -1, 270.0f, 2, 2}, {1, -1, 315.0f, 7, 3}, {10, 1, 5.710593f, 3, 3},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.degrees);
    INPCURSORMOTION motion;
    // Paths start at (100, 100) and not at the origin, so a direction taken from the end point
    // alone would fail.
    Place(motion, {{100.0f, 100.0f}, {100.0f + c.dx, 100.0f + c.dy}});
    // The tolerance leaves room for the small excess of the angle constant, such as 180.0001 for
    // 180.
    EXPECT_NEAR(motion.GetDirection(), c.degrees, 1e-3);
    EXPECT_EQ(motion.GetDirectionClass(true), c.eight);
    EXPECT_EQ(motion.GetDirectionClass(false), c.four);
  }
  INPCURSORMOTION single;
  // A single point has no direction, so the class is 0, which none of the real directions above
  // use. It is still enough for the recording to count as complete, until Reset removes it.
  Place(single, {{3.0f, 4.0f}});
  EXPECT_EQ(single.GetDirection(), 0.0f);
  EXPECT_EQ(single.GetDirectionClass(true), 0);
  EXPECT_TRUE(single.IsComplete());
  single.Reset();
  EXPECT_EQ(single.GetPointCount(), 0u);
  EXPECT_FALSE(single.IsComplete());
}
