// Bezier splines and curves: Bernstein and de Casteljau evaluation, control
// lists from contours, sampling counts and the amplitude helper.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "GRPBEZIERSPLINE.h"
#include "GRPSHAPE.h"
#include "LogCapture.h"

namespace {

using POINT = GRPSPLINE::POINT;

// Exposes the control lists so a test can plant a broken entry.
class TESTSPLINE : public GRPBEZIERSPLINE {
 public:
  using GRPBEZIERSPLINE::controlLists;
  using GRPBEZIERSPLINE::currentList;
};

std::unique_ptr<GRPSPLINE> MakeContour(const std::vector<std::pair<int32_t, GRPPOINT>>& records) {
  auto contour = std::make_unique<GRPSPLINE>();
  for (const auto& [type, p] : records) contour->AddPoint(type, 0, p.x, p.y, p.z, 0.0f);
  return contour;
}

// One cubic segment (anchor, control, control, anchor) over the arch
// (0,0) (0,1) (1,1) (1,0).
std::unique_ptr<GRPSPLINE> Arch() {
  // With both anchors at height 0 and both controls at 1, the height is 3t(1 - t), which gives the
  // tests easy figures: 0.75 at t = 0.5, 0.0297 at t = 0.01.
  return MakeContour(
      {{POINT::CUBIC, {0, 0, 0}}, {POINT::CONTROL, {0, 1, 0}}, {POINT::CONTROL, {1, 1, 0}}, {POINT::CUBIC, {1, 0, 0}}});
}

}  // namespace

// Checks three evaluations of one cubic against the same figures: the curve's GetPoint, its
// EvaluateCompact, and the spline's sum over its current control list. The sum gets a wider
// tolerance than the other two.
TEST(BezierTest, CurveAndBernsteinSumAgreeOnTheArch) {
  GRPBEZIERCURVE curve;
  curve.SetControlPoints(GRPPOINT(0, 0, 0), GRPPOINT(0, 1, 0), GRPPOINT(1, 1, 0), GRPPOINT(1, 0, 0));
  GRPBEZIERSPLINE spline;
  auto arch = Arch();
  spline.SetFromSpline(arch.get());
  ASSERT_NE(spline.GetCurrentControlList(), nullptr);

  struct CASE {
    float t, x, y;
  };
  // t = 2 extrapolates: B(2) = 3(-1)(4)P2 + 8 P3 + 3(1)(2)P1 = (-4, -6).
  const CASE cases[] = {{0.5f, 0.5f, 0.75f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {2.0f, -4.0f, -6.0f}};
  // At t = 0.5 the weights are 1/8, 3/8, 3/8, 1/8, so x = 3/8 + 1/8 = 0.5 and y = 3/8 + 3/8 =
  // 0.75.
  for (const CASE& c : cases) {
    const GRPPOINT p = curve.GetPoint(c.t);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.t;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.t;
    EXPECT_EQ(p.z, 0.0f);
    const GRPPOINT compact = curve.EvaluateCompact(c.t);
    EXPECT_FLOAT_EQ(compact.x, c.x);
    EXPECT_FLOAT_EQ(compact.y, c.y);
    const GRPPOINT bernstein = spline.GetPoint(c.t);
    EXPECT_NEAR(bernstein.x, c.x, 1e-5f) << c.t;
    EXPECT_NEAR(bernstein.y, c.y, 1e-5f) << c.t;
  }
  const float y = curve.GetY(0.5f);  // before reading S, which it sets
  EXPECT_FLOAT_EQ(curve.S.y, y);
  // Halving the arch's sides gives (0, 0.5), (0.5, 1), (1, 0.5); halving again gives R0 = (0.25,
  // 0.75). This relies on GetY(0.5) being the latest evaluation: at t = 2, the last case of the
  // loop, R0.x would be 4.
  EXPECT_FLOAT_EQ(curve.R0.x, 0.25f);  // the intermediate points of the last evaluation

  GRPBEZIERCURVE fromContour;
  fromContour.SetFromSpline(arch.get());
  EXPECT_FLOAT_EQ(fromContour.GetPoint(0.5f).y, 0.75f);
}

// A spline that was never given a contour has no current list, and evaluating it must still return
// zeros.
TEST(BezierTest, SplineWithoutCurrentListGivesTheZeroPoint) {
  GRPBEZIERSPLINE spline;
  const GRPPOINT p = spline.GetPoint(0.5f);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(spline.InterpolateBezierAmplitude(0.5f), 0.0f);
}

TEST(BezierTest, SampleCountsFollowSinglePrecisionAccumulation) {
  auto arch = Arch();
  GRPBEZIERSPLINE spline;
  struct CASE {
    int steps;
    size_t points;
  };
  // The counts fit a step of 1/(steps - 1) added up in floats. For 11 steps, 0.1f added ten times
  // comes out just above 1, so the sample at the end is lost and ten points remain. Zero and one
  // step still give two points.
  const CASE cases[] = {{10, 10}, {11, 10}, {30, 29}, {1, 2}, {0, 2}};
  for (const CASE& c : cases) {
    std::unique_ptr<GRPSPLINE> sampled(spline.Sample(arch.get(), c.steps));
    ASSERT_NE(sampled, nullptr);
    ASSERT_EQ(sampled->points.size(), c.points) << "steps " << c.steps;
    for (const POINT* record : sampled->points) {
      EXPECT_EQ(record->type, POINT::LINE);
      EXPECT_EQ(record->point.index, 0);
    }
    EXPECT_EQ(sampled->points.front()->point.x, 0.0f);
    EXPECT_EQ(sampled->points.front()->point.y, 0.0f);
    // Ten steps do reach the end anchor, though only within rounding, because t is a running sum.
    // Eleven steps stop near t = 0.9, so this check would fail for them.
    if (c.steps == 10) {
      EXPECT_NEAR(sampled->points.back()->point.x, 1.0f, 1e-5f);
      EXPECT_NEAR(sampled->points.back()->point.y, 0.0f, 1e-5f);
    }
  }
  EXPECT_TRUE(spline.GetControlLists().IsEmpty());  // Sample works on lists of its own
}

// Each further segment adds three records, because it starts at the anchor that ended the one
// before: 4 + 3 = 7 records make two lists of four.
TEST(BezierTest, SevenRecordsMakeTwoListsSharingTheMiddleAnchorByValue) {
  auto contour = MakeContour({{POINT::CUBIC, {0, 0, 0}},
                              {POINT::CONTROL, {1, 2, 0}},
                              {POINT::CONTROL, {2, 2, 0}},
                              {POINT::CUBIC, {3, 0, 0}},
                              {POINT::CONTROL, {4, -2, 0}},
                              {POINT::CONTROL, {5, -2, 0}},
                              {POINT::CUBIC, {6, 0, 0}}});
  GRPBEZIERSPLINE spline;
  spline.SetFromSpline(contour.get());
  const auto& lists = spline.GetControlLists();
  ASSERT_EQ(lists.GetSize(), 2u);
  ASSERT_EQ(lists.Get(0)->GetSize(), 4u);
  ASSERT_EQ(lists.Get(1)->GetSize(), 4u);
  EXPECT_EQ(spline.GetCurrentControlList(), lists.Get(0));
  const GRPPOINT* endOfFirst = lists.Get(0)->Get(3);
  const GRPPOINT* startOfSecond = lists.Get(1)->Get(0);
  // The addresses must differ while the coordinates agree: each list holds a point object of its
  // own for the shared anchor.
  EXPECT_NE(endOfFirst, startOfSecond);
  EXPECT_EQ(endOfFirst->x, 3.0f);
  EXPECT_EQ(startOfSecond->x, 3.0f);
  EXPECT_EQ(lists.Get(1)->Get(3)->x, 6.0f);

  std::unique_ptr<GRPSPLINE> sampled(spline.Sample(contour.get(), 10));
  // Ten samples per list, joined without removing the repeat: points 9 and 10 both lie at the
  // middle anchor, x = 3.
  ASSERT_EQ(sampled->points.size(), 20u);
  EXPECT_NEAR(sampled->points[10]->point.x, 3.0f, 1e-5f);
}

// A contour that does not start with a cubic anchor, or a null one, gives empty results and not a
// null pointer. The capture is created before the first call so that it sees each message.
TEST(BezierTest, ContoursThatAreNotCubicRunsGiveNothingToEvaluate) {
  LogCapture log;
  auto lineFirst = MakeContour({{POINT::LINE, {0, 0, 0}}, {POINT::CONTROL, {1, 1, 0}}, {POINT::CUBIC, {2, 0, 0}}});
  GRPBEZIERSPLINE spline;
  spline.SetFromSpline(lineFirst.get());
  EXPECT_TRUE(spline.GetControlLists().IsEmpty());
  EXPECT_EQ(spline.GetCurrentControlList(), nullptr);
  std::unique_ptr<GRPSPLINE> sampled(spline.Sample(lineFirst.get(), 10));
  ASSERT_NE(sampled, nullptr);
  EXPECT_TRUE(sampled->points.empty());
  std::unique_ptr<GRPSPLINE> none(spline.Sample(nullptr, 10));
  EXPECT_TRUE(none->points.empty());
  // These counts are taken before the short run below is loaded. The two Sample calls leave one
  // line between them, and nothing further under SetFromSpline.
  EXPECT_EQ(log.From("GRPBEZIERSPLINE::SetFromSpline").size(), 1u);
  EXPECT_EQ(log.From("GRPBEZIERSPLINE::Sample").size(), 1u);

  // A short cubic run is still a curve of lower degree for the spline, but
  // not enough for a four-point curve, which keeps its points.
  auto shortRun = MakeContour({{POINT::CUBIC, {0, 0, 0}}, {POINT::CONTROL, {1, 2, 0}}, {POINT::CUBIC, {2, 0, 0}}});
  spline.SetFromSpline(shortRun.get());
  // Three points make a quadratic: the middle one weighs 2 · 0.5 · 0.5 = 0.5, and 0.5 · 2 = 1.
  EXPECT_NEAR(spline.GetY(0.5f), 1.0f, 1e-6f);
  GRPBEZIERCURVE curve;
  // A marker value: if the refused contour overwrote the curve's points, the 9 would be gone.
  curve.P3 = GRPPOINT(9, 9, 0);
  curve.SetFromSpline(shortRun.get());
  EXPECT_EQ(curve.P3.x, 9.0f);
  EXPECT_EQ(log.From("GRPBEZIERCURVE::SetFromSpline").size(), 1u);
}

TEST(BezierTest, AmplitudeIsZeroAtTheEndsAndFollowsTheCurveBetween) {
  auto contour = MakeContour(
      {{POINT::CUBIC, {0, 5, 0}}, {POINT::CONTROL, {1, 2, 0}}, {POINT::CONTROL, {2, 3, 0}}, {POINT::CUBIC, {3, 7, 0}}});
  TESTSPLINE spline;
  spline.SetFromSpline(contour.get());
  // The anchors have heights 5 and 7, so these zeros are a rule of the helper at the ends, not
  // values of the curve.
  EXPECT_EQ(spline.InterpolateBezierAmplitude(0.0f), 0.0f);
  EXPECT_EQ(spline.InterpolateBezierAmplitude(1.0f), 0.0f);
  EXPECT_FLOAT_EQ(spline.InterpolateBezierAmplitude(0.5f), spline.GetY(0.5f));

  LogCapture log;
  GRPPOINT* planted = spline.currentList->Get(1);
  // FastGet gives a reference to the slot, so the entry can be nulled in place. The capture above
  // starts after the earlier evaluations and sees this one alone.
  spline.currentList->FastGet(1) = nullptr;
  const float withoutSecond = spline.InterpolateBezierAmplitude(0.5f);
  // The point goes back before GetY reads the same list for the comparison below.
  spline.currentList->FastGet(1) = planted;
  // A null entry drops out of the sum and the rest still counts. The second point has height 2 and
  // weight 3 · 0.5 · 0.25 = 0.375, so the result is 3.375 - 0.75 = 2.625.
  EXPECT_FLOAT_EQ(withoutSecond, spline.GetY(0.5f) - 2.0f * 3.0f * 0.5f * 0.25f);
  const auto lines = log.From("GRPBEZIERSPLINE::InterpolateBezierAmplitude");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 1);
  EXPECT_EQ(lines[0].text, "float InterpolateBezierAmplitude(float) : pointtempo is null");
}

TEST(BezierTest, DebugWritesOneLineOfAboutAHundredValues) {
  GRPBEZIERCURVE curve;
  curve.SetControlPoints(GRPPOINT(0, 0, 0), GRPPOINT(0, 1, 0), GRPPOINT(1, 1, 0), GRPPOINT(1, 0, 0));
  LogCapture log;
  curve.Debug();
  // The curve's Debug logs under the spline class's name, so the lookup must use that name.
  const auto lines = log.From("GRPBEZIERSPLINE::Debug");
  ASSERT_EQ(lines.size(), 1u);
  // Searching backwards from position 0 makes this a test of the prefix. The values are heights at
  // steps of 0.01: 0, then 3 · 0.01 · 0.99 = 0.0297.
  EXPECT_EQ(lines[0].text.rfind("0.000000,0.029700,", 0), 0u);
  const auto values = std::count(lines[0].text.begin(), lines[0].text.end(), ',');
  // Each comma stands for one value; the range leaves open whether the rounded sum of steps still
  // admits the sample at t = 1.
  EXPECT_GE(values, 100);
  EXPECT_LE(values, 101);
}
