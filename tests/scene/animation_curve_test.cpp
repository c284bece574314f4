// Keyframe curves: Init's segment kinds and Bezier segments, evaluation by
// kind, clamping and the remembered segment, warnings on tangents it refuses,
// and a seeded run of random (often broken) curves under the sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "GRPANIMATION.h"
#include "GRPBEZIERSPLINE.h"
#include "LogCapture.h"

namespace {

using GRPANIMATION::CURVE;
constexpr int64_t SECOND = GRPANIMATION::TICKS_PER_SECOND;

// Returns the float's bit pattern in the low 32 bits, with the high half zero, so a test can OR
// extra bits above it. The copy through memcpy avoids reading the float through a pointer of
// another type, which is undefined behaviour.
uint64_t Bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Keys at whole seconds from 0 with one attribute per key.
void Fill(CURVE& curve, const std::vector<double>& values, const std::vector<int64_t>& flags) {
  // Key i lands at i seconds, so five values cover 0 to 4 s with four segments between them.
  for (size_t i = 0; i < values.size(); ++i) {
    curve.keyTimes.push_back(static_cast<int64_t>(i) * SECOND);
    curve.keyValues.push_back(values[i]);
  }
  // Attribute i gets a count of 1 and four zeroed data entries, so its data begins at index 4 * i.
  // There may be fewer flags than values; the TCB test passes three flags for four keys.
  for (int64_t flag : flags) {
    curve.attributeFlags.push_back(flag);
    curve.attributeRefCounts.push_back(1);
    for (int j = 0; j < 4; ++j) curve.attributeData.push_back(0);
  }
}

// Evaluate leaves its result in curve.value and returns whether the curve was active, not whether
// the value changed. At therefore also succeeds on a segment that keeps the old value, as the TCB
// test relies on.
float At(CURVE& curve, int64_t time) {
  EXPECT_TRUE(curve.Evaluate(time));
  return curve.value;
}

constexpr int64_t LINEAR = CURVE::LINEAR;
constexpr int64_t CONSTANT = CURVE::CONSTANT;
constexpr int64_t AUTO_CUBIC = CURVE::CUBIC | CURVE::TANGENT_AUTO;

}  // namespace

TEST(AnimationCurveTest, OneKeyIsConstantAndDeactivatesAfterItsFirstEvaluation) {
  CURVE curve;
  EXPECT_EQ(curve.GetType(), 2);
  // The single key sits at 5 s while the evaluations ask for 3 s and 9 s, so the result cannot
  // come from hitting the key's own time.
  curve.keyTimes = {5 * SECOND};
  curve.keyValues = {7.5};
  curve.attributeFlags = {LINEAR};
  curve.attributeRefCounts = {1};
  curve.Init();
  // Init rewrites the linear attribute to 2, the constant kind, and stores one segment kind
  // although a single key has no neighbour to form a segment with.
  EXPECT_EQ(curve.attributeFlags[0], 2);
  EXPECT_EQ(curve.segmentKinds, std::vector<int32_t>{2});
  EXPECT_EQ(At(curve, 3 * SECOND), 7.5f);
  EXPECT_EQ(curve.active, 0);
  // A marker value: the inactive curve has to return false and leave the value alone, so -1 must
  // survive.
  curve.value = -1.0f;
  EXPECT_FALSE(curve.Evaluate(9 * SECOND));
  EXPECT_EQ(curve.value, -1.0f);
}

TEST(AnimationCurveTest, EndsClampAndLinearSegmentsInterpolate) {
  CURVE curve;
  Fill(curve, {2.0, 4.0, 10.0}, {LINEAR, LINEAR, LINEAR});
  curve.Init();
  EXPECT_EQ(curve.keyCount, 3);
  EXPECT_EQ(curve.segmentKinds, (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(At(curve, -SECOND), 2.0f);
  EXPECT_EQ(At(curve, 9 * SECOND), 10.0f);
  // Halfway from 2 to 4 is 2 + 0.5 * 2 = 3.
  EXPECT_EQ(At(curve, SECOND / 2), 3.0f);
  EXPECT_EQ(curve.currentSegment, 0);
  // The bounds of the remembered segment are kept in ticks as doubles, here 0 and one second for
  // segment 0.
  EXPECT_EQ(curve.segmentStart, 0.0);
  EXPECT_EQ(curve.segmentEnd, static_cast<double>(SECOND));
  // A key time inside the curve starts the segment that begins there.
  EXPECT_EQ(At(curve, SECOND), 4.0f);
  EXPECT_EQ(curve.currentSegment, 1);
  EXPECT_TRUE(curve.active);
}

TEST(AnimationCurveTest, TimesRunningBackwardsWrapTheSearchRound) {
  CURVE curve;
  Fill(curve, {0.0, 10.0, 20.0, 30.0, 40.0}, {LINEAR, LINEAR, LINEAR, LINEAR, LINEAR});
  curve.Init();
  // Values rise by 10 a second, so 3.5 s gives 35 in segment 3. The next time, 0.5 s, lies before
  // the remembered segment, and a search that only went forward from there would run off the end
  // without finding it.
  const struct {
    int64_t time;
    float value;
    int segment;
  } steps[] = {{SECOND * 7 / 2, 35.0f, 3},
               {SECOND / 2, 5.0f, 0},
               {SECOND * 5 / 2, 25.0f, 2},
               {SECOND * 3 / 2, 15.0f, 1},
               {SECOND / 4, 2.5f, 0}};
  // All steps share one curve on purpose: each search starts from the segment the previous step
  // left behind.
  for (const auto& step : steps) {
    EXPECT_FLOAT_EQ(At(curve, step.time), step.value);
    EXPECT_EQ(curve.currentSegment, step.segment);
  }
}

TEST(AnimationCurveTest, ConstantSegmentsHoldAndGiveTheNextKeyAtTheirEnd) {
  CURVE curve;
  Fill(curve, {1.0, 6.0, 8.0}, {CONSTANT, LINEAR, LINEAR});
  curve.Init();
  EXPECT_EQ(At(curve, SECOND / 2), 1.0f);
  EXPECT_EQ(curve.currentSegment, 0);
  // Exactly at the end of the hold: the next key, found without moving on.
  EXPECT_EQ(At(curve, SECOND), 6.0f);
  // Unlike a linear segment, which hands its end time to the following segment, a constant one
  // answers for its own end: the value is already the next key's, 6, while the segment stays 0.
  EXPECT_EQ(curve.currentSegment, 0);
}

TEST(AnimationCurveTest, AutomaticCubicIsFlatAtBothEnds) {
  CURVE curve;
  Fill(curve, {0.0, 1.0}, {AUTO_CUBIC, AUTO_CUBIC});
  curve.Init();
  ASSERT_EQ(curve.bezierCount, 1);
  const GRPBEZIERCURVE* bezier = curve.bezierSegments[0];
  EXPECT_EQ(bezier->P1.y, 0.0f);
  EXPECT_EQ(bezier->P2.y, 1.0f);
  // The Bezier's x axis counts 30 units a second, so keys one second apart end at x = 30.
  EXPECT_FLOAT_EQ(bezier->P3.x, 30.0f);
  // Without a weight of its own a tangent reaches 0.33 of the segment's width, here 9.9.
  EXPECT_FLOAT_EQ(bezier->P1.x, 30.0f * 0.33f);
  EXPECT_FLOAT_EQ(At(curve, SECOND / 2), 0.5f);
  // The elapsed fraction goes straight in as the Bezier parameter: u = 0.25 gives 0.1875 - 0.03125
  // = 0.15625. Solving x for the parameter first would miss this by more than the comparison
  // allows, because the handles sit at 0.33 and not at a third.
  EXPECT_FLOAT_EQ(At(curve, SECOND / 4), 3.0f / 16.0f - 2.0f / 64.0f);  // 3u² − 2u³
}

TEST(AnimationCurveTest, UserTangentsBendOnlyWhenWeighted) {
  // The expected heights of the two inner control points, and the distance in x from P0 to P1.
  struct CASE {
    int64_t flags;
    float p1y, p2y, p1dx;
  };
  // Right slope 4, next-left slope -2, both weights 0.5, over one second
  // from 1 to 3.
  const CASE cases[] = {
      {CURVE::CUBIC | CURVE::TANGENT_USER | CURVE::WEIGHTED_RIGHT, 1.0f + 0.5f * 4.0f, 3.0f + 0.5f * 2.0f, 15.0f},
      {CURVE::CUBIC | CURVE::TANGENT_USER, 1.0f, 3.0f, 0.0f},
      {CURVE::CUBIC | CURVE::TANGENT_USER | CURVE::TANGENT_TIME_INDEPENDENT | CURVE::WEIGHTED_RIGHT, 3.0f, 3.0f, 15.0f},
  };
  // In the weighted case P1.y = 1 + 0.5 * 4 = 3, P2.y = 3 - 0.5 * -2 = 4, and P1 lies 0.5 * 30 =
  // 15 to the right. Without the weight flag both weights count as 0, so the handles collapse onto
  // their keys.
  for (const CASE& c : cases) {
    CURVE curve;
    // Both keys share the flags, but only the first key's data is filled in below: a segment takes
    // both its tangents from the key that starts it.
    Fill(curve, {1.0, 3.0}, {c.flags, c.flags});
    curve.attributeData[0] = Bits(4.0f) | 0xABCD00000000ull;  // the high half is never read
    curve.attributeData[1] = Bits(-2.0f);
    // Two 16-bit weights packed into one entry, in ten-thousandths: 5000 is 0.5.
    curve.attributeData[2] = 5000u | (5000u << 16);
    curve.Init();
    ASSERT_EQ(curve.bezierSegments.size(), 1u);
    const GRPBEZIERCURVE* bezier = curve.bezierSegments[0];
    EXPECT_NEAR(bezier->P1.y, c.p1y, 1e-5f) << std::hex << c.flags;
    EXPECT_NEAR(bezier->P1.x - bezier->P0.x, c.p1dx, 1e-4f);
    // The time-independent case ignores the stored left slope and weight, which would have put
    // P2.y at 4; the right side still uses its own.
    if (c.flags & CURVE::TANGENT_TIME_INDEPENDENT) {
      EXPECT_EQ(bezier->P2.y, 3.0f);  // flat next-left side, weight 0.33
      EXPECT_FLOAT_EQ(bezier->P3.x - bezier->P2.x, 30.0f * 0.33f);
    } else {
      EXPECT_NEAR(bezier->P2.y, c.p2y, 1e-5f);
    }
  }
}

TEST(AnimationCurveTest, CubicAfterLinearSegmentsEvaluatesItsOwnBezier) {
  CURVE curve;
  Fill(curve, {9.0, 5.0, 0.0, 1.0}, {LINEAR, CONSTANT, AUTO_CUBIC, AUTO_CUBIC});
  curve.Init();
  EXPECT_EQ(curve.segmentKinds, (std::vector<int32_t>{4, 2, 8}));
  // The cubic is segment 2 but the first Bezier, so the segment number cannot serve as the index
  // into bezierSegments.
  ASSERT_EQ(curve.bezierCount, 1);
  EXPECT_FLOAT_EQ(At(curve, SECOND * 5 / 2), 0.5f);
  EXPECT_EQ(curve.currentSegment, 2);
  EXPECT_FLOAT_EQ(At(curve, SECOND * 3 / 2), 5.0f);
  EXPECT_FLOAT_EQ(At(curve, SECOND / 2), 7.0f);
}

TEST(AnimationCurveTest, TcbInTheMiddleWarnsOnceAndEarlierSegmentsStillInterpolate) {
  CURVE curve;
  curve.SetID(77);
  curve.SetName("Lcl Rotation.X");
  // Three attributes serve four keys, and the TCB one belongs to key 1, so Init stops there before
  // it looks at the linear attribute of key 2.
  Fill(curve, {0.0, 2.0, 4.0, 6.0}, {LINEAR, CURVE::CUBIC | CURVE::TANGENT_TCB, LINEAR});
  LogCapture log;
  curve.Init();
  const auto lines = log.From("GRPANIMATION::CURVE::Init");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 3);
  EXPECT_EQ(lines[0].text,
            "GRPANIMATION::CURVE:: Warning! Unsupported TCB Curve detected on node 77 Lcl Rotation.X on index 1");
  EXPECT_EQ(curve.bezierCount, 0);
  // The refused segment still records kind 8 without a Bezier behind it, and the third segment has
  // no entry at all. Evaluate has to cope with both.
  EXPECT_EQ(curve.segmentKinds, (std::vector<int32_t>{4, 8}));

  // This has to come first: the 1.0 left here is the value the next two evaluations are expected
  // to keep.
  EXPECT_FLOAT_EQ(At(curve, SECOND / 2), 1.0f);
  // The refused segment and the one Init never reached keep the value.
  EXPECT_FLOAT_EQ(At(curve, SECOND * 3 / 2), 1.0f);
  EXPECT_FLOAT_EQ(At(curve, SECOND * 5 / 2), 1.0f);
  // Clamping at the end goes by the last key and does not need a segment kind.
  EXPECT_EQ(At(curve, 3 * SECOND), 6.0f);
}

TEST(AnimationCurveTest, UnknownTangentWarnsWithTheFlagWord) {
  CURVE curve;
  curve.SetID(5);
  curve.SetName("c");
  Fill(curve, {0.0, 1.0}, {CURVE::CUBIC});
  LogCapture log;
  curve.Init();
  const auto texts = log.TextsFrom("GRPANIMATION::CURVE::Init");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "GRPANIMATION::CURVE:: Warning! unknown flag type 8 on curve  5:c on index 0");
}

TEST(AnimationCurveTest, ReferenceCountsAndDataFromBrokenFilesStayInBounds) {
  {
    // Counts cover only the first key: the last attribute covers the rest.
    CURVE curve;
    Fill(curve, {0.0, 2.0, 4.0}, {LINEAR, AUTO_CUBIC});
    curve.attributeRefCounts = {1};
    curve.Init();
    // The kinds are the telling check: the automatic cubic has no count, so it must not be used.
    // The value below would be 3 either way, since a flat-ended cubic also passes halfway at u =
    // 0.5.
    EXPECT_EQ(curve.segmentKinds, (std::vector<int32_t>{4, 4}));
    EXPECT_FLOAT_EQ(At(curve, SECOND * 3 / 2), 3.0f);
  }
  {
    // A user tangent whose data entries are missing reads slopes of 0.
    CURVE curve;
    Fill(curve, {0.0, 1.0}, {CURVE::CUBIC | CURVE::TANGENT_USER | CURVE::WEIGHTED_RIGHT});
    curve.attributeData.clear();
    curve.Init();
    ASSERT_EQ(curve.bezierCount, 1);
    EXPECT_EQ(curve.bezierSegments[0]->P1.y, 0.0f);
    EXPECT_FLOAT_EQ(At(curve, SECOND / 2), 0.5f);
  }
  {
    // A first count of 0: no attribute, which is an unknown tangent.
    CURVE curve;
    Fill(curve, {0.0, 1.0, 2.0}, {LINEAR, LINEAR});
    curve.attributeRefCounts = {0, 2};
    LogCapture log;
    curve.Init();
    EXPECT_EQ(log.From("GRPANIMATION::CURVE::Init").size(), 1u);
    // Init stops at the first segment with one entry of kind 0, although three keys make two
    // segments.
    EXPECT_EQ(curve.segmentKinds, std::vector<int32_t>{0});
  }
  {
    // Fewer values than times: only keys with both are evaluated; Init again
    // starts over instead of stacking a second set of segments.
    CURVE curve;
    Fill(curve, {0.0, 10.0}, {LINEAR, LINEAR});
    curve.keyTimes.push_back(2 * SECOND);
    curve.Init();
    curve.Init();
    // Two entries after two calls to Init; appending would have made four.
    EXPECT_EQ(curve.segmentKinds.size(), 2u);
    EXPECT_FLOAT_EQ(At(curve, SECOND / 2), 5.0f);
    // Between 1 s and 2 s the later key has no value, so the marker must stay, though Evaluate
    // still returns true.
    curve.value = -3.0f;
    EXPECT_EQ(At(curve, SECOND * 3 / 2), -3.0f);
  }
}

TEST(AnimationCurveTest, RandomCurvesInitAndEvaluateCleanly) {
  // The fixed seed repeats the same curves on every run. Another standard library may map the same
  // seed to other curves, because the distribution's algorithm is left to the implementation.
  std::mt19937_64 random(20261214);
  auto pick = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); };
  const int64_t flagChoices[] = {CONSTANT,
                                 LINEAR,
                                 AUTO_CUBIC,
                                 CURVE::CUBIC | CURVE::TANGENT_USER,
                                 CURVE::CUBIC | CURVE::TANGENT_USER | CURVE::WEIGHTED_RIGHT,
                                 CURVE::CUBIC | CURVE::TANGENT_USER | CURVE::TANGENT_TIME_INDEPENDENT,
                                 CURVE::CUBIC | CURVE::TANGENT_TCB,
                                 0};
  // The level is shared by the whole process, so it is restored after the loop. Keep the checks in
  // between to EXPECT: a failing ASSERT would return early and leave warnings off for later tests.
  const int savedLevel = QUORL::DEBUG::GetLevel();
  QUORL::DEBUG::SetLevel(QUORL::DEBUG::LEVEL_ERROR);  // thousands of expected warnings
  int evaluations = 0;
  for (int n = 0; n < 20000; ++n) {
    CURVE curve;
    const int keys = static_cast<int>(pick(0, 12));
    int64_t time = pick(-SECOND, SECOND);
    for (int k = 0; k < keys; ++k) {
      curve.keyTimes.push_back(time);
      // Mostly ascending; sometimes equal or running backwards.
      time += pick(0, 9) == 0 ? pick(-SECOND, 0) : pick(1, 2 * SECOND);
    }
    // One curve in ten gets a value count of its own, from none to two more than there are keys.
    const int values = pick(0, 9) == 0 ? static_cast<int>(pick(0, keys + 2)) : keys;
    for (int k = 0; k < values; ++k) curve.keyValues.push_back(static_cast<double>(pick(-1000, 1000)) / 10.0);
    const int attributes = static_cast<int>(pick(0, keys + 1));
    for (int a = 0; a < attributes; ++a) {
      curve.attributeFlags.push_back(pick(0, 15) == 0 ? static_cast<int64_t>(random())
                                                      : flagChoices[pick(0, std::size(flagChoices) - 1)]);
    }
    // A quarter of the curves get too few or too many data entries. The contents are random bits
    // in all cases, so slopes can come out as NaN or infinity.
    const int dataEntries = pick(0, 3) == 0 ? static_cast<int>(pick(0, 4 * attributes + 4)) : 4 * attributes;
    for (int d = 0; d < dataEntries; ++d) curve.attributeData.push_back(random());
    // Counts can be missing or exceed the attributes by two, and about one in eight is zero or
    // negative.
    const int counts = static_cast<int>(pick(0, attributes + 2));
    for (int c = 0; c < counts; ++c)
      curve.attributeRefCounts.push_back(static_cast<int32_t>(pick(0, 7) == 0 ? pick(-3, 0) : pick(1, 4)));

    curve.Init();
    for (int e = 0; e < 8; ++e) {
      const int64_t at = pick(-2 * SECOND, time + SECOND);
      // Read before the call, because Evaluate may itself clear the flag, as it does for a one-key
      // curve. The values are not checked here, just the return value.
      const bool wasActive = curve.active != 0;
      EXPECT_EQ(curve.Evaluate(at), wasActive);
      ++evaluations;
    }
  }
  QUORL::DEBUG::SetLevel(savedLevel);
  EXPECT_EQ(evaluations, 160000);
}
