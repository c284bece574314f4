// Outlines with holes through MergeHoles and the ear clipper: the triangles
// cover outer minus holes exactly (ExactCover.h), for grids of holes that
// the closest-point bridges would cut through, many random outlines, and
// degenerate ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ExactCover.h"
#include "RandomOutline.h"

namespace {

// Merges and clips the contours, then compares the triangles with the contours as they were before
// merging. Empty when the cover is exact.
std::string Fault(const std::vector<XY>& contours) { return CoverFault(contours, ClipAll(*Merged(contours))); }

}  // namespace

TEST(HolesTest, GridsOfRoundHolesAreCoveredExactly) {
  // Inner holes lie behind outer ones as seen from the outline: a bridge to
  // the closest outline point would cross them.
  const struct {
    int points, holes;
  } cases[] = {{1000, 9}, {2000, 16}, {5000, 25}};
  for (const auto& c : cases) {
    RANDOMOUTLINE recipe;
    recipe.outerPoints = c.points, recipe.holes = c.holes, recipe.seed = 2;
    const std::vector<XY> contours = MakeRandomOutline(recipe);
    std::unique_ptr<GRPSHAPE> merged = Merged(contours);
    // Every hole must have been merged into the one outline; the next line also relies on
    // contours[0] being there.
    ASSERT_EQ(merged->contours.size(), 1u);
    // The outline has its points and a closing copy. Each hole brings its 33 records and two more,
    // since both ends of its bridge are repeated on the way back. The first case gives 1000 + 1 +
    // 9 * 35 = 1316.
    EXPECT_EQ(merged->contours[0]->points.size(), static_cast<size_t>(c.points + 1 + c.holes * (33 + 2)));
    EXPECT_EQ(CoverFault(contours, ClipAll(*merged)), "") << c.points << " points";
  }
}

TEST(HolesTest, RandomOutlinesAreCoveredExactly) {
  std::mt19937 random(96);
  // Sizes are drawn evenly on a logarithmic scale, so about half the rounds have fewer than 110
  // points; an even draw up to 4000 would hardly ever give a small outline.
  std::uniform_real_distribution<double> logSize(std::log(3.0), std::log(4000.0));
  std::uniform_int_distribution<int> holes(0, 64), holePoints(3, 40);
  for (int round = 0; round < 60; ++round) {
    RANDOMOUTLINE recipe;
    recipe.outerPoints = static_cast<int>(std::exp(logSize(random)));
    // Outlines under 40 points get no holes. No number is drawn for them either, so moving this
    // limit changes the recipes of all later rounds.
    recipe.holes = recipe.outerPoints < 40 ? 0 : holes(random);
    recipe.holePoints = holePoints(random);
    recipe.jaggedHoles = true;
    // The round doubles as the seed, so the failure message below holds every value that varies in
    // the recipe.
    recipe.seed = static_cast<unsigned>(round);
    // Contour 0 is the outline and keeps its direction. Reversing holes 1, 3, 5 and so on puts
    // both windings into any outline with two or more holes.
    std::vector<XY> contours = MakeRandomOutline(recipe);
    // Either way round: the merge runs a hole against its outline.
    for (size_t h = 1; h < contours.size(); h += 2) std::reverse(contours[h].begin(), contours[h].end());
    EXPECT_EQ(Fault(contours), "") << "round " << round << ": " << recipe.outerPoints << " points, " << recipe.holes
                                   << " holes of " << recipe.holePoints;
  }
  // A large one.
  RANDOMOUTLINE large;
  large.outerPoints = 100000, large.holes = 64, large.holePoints = 24, large.jaggedHoles = true, large.seed = 7;
  EXPECT_EQ(Fault(MakeRandomOutline(large)), "") << "100,000 points";
}

TEST(HolesTest, DegenerateOutlinesAreCoveredExactly) {
  const XY square = {{0, 0}, {0, 8}, {8, 8}, {8, 0}, {0, 0}};
  XY collinearSquare, collinearHole;
  // Each loop stops short of its last corner and leaves it to the next; the final one runs to 0
  // and closes the square. That makes 8 + 8 + 8 + 9 = 33 records, most of them in the middle of a
  // straight side.
  for (int i = 0; i < 8; ++i) collinearSquare.emplace_back(0, i);
  for (int i = 0; i < 8; ++i) collinearSquare.emplace_back(i, 8);
  for (int i = 8; i > 0; --i) collinearSquare.emplace_back(8, i);
  for (int i = 8; i >= 0; --i) collinearSquare.emplace_back(i, 0);
  for (int i = 2; i < 6; ++i) collinearHole.emplace_back(i, 2);
  for (int i = 2; i < 6; ++i) collinearHole.emplace_back(6, i);
  for (int i = 6; i > 2; --i) collinearHole.emplace_back(i, 6);
  for (int i = 6; i >= 2; --i) collinearHole.emplace_back(2, i);
  XY repeatedSquare, repeatedHole;
  // Each point twice here and three times in the hole, which gives edges of zero length in both
  // contours.
  for (const auto& p : square) repeatedSquare.insert(repeatedSquare.end(), 2, p);
  for (const auto& p : XY{{2, 2}, {5, 2}, {5, 5}, {2, 5}, {2, 2}}) repeatedHole.insert(repeatedHole.end(), 3, p);
  const struct {
    const char* name;
    std::vector<XY> contours;
  } cases[] = {
      {"collinear runs", {collinearSquare, collinearHole}},
      {"repeated points", {repeatedSquare, repeatedHole}},
      {"hole touching a corner", {square, {{8, 8}, {6, 7}, {7, 6}, {8, 8}}}},
      {"hole touching a side", {{{0, 0}, {0, 8}, {8, 8}, {8, 4}, {8, 0}, {0, 0}}, {{8, 4}, {6, 3}, {5, 4}, {6, 5}, {8, 4}}}},
      {"two holes touching the outline",
       {{{0, 0}, {0, 8}, {8, 8}, {8, 4}, {8, 0}, {0, 0}},
        {{8, 4}, {6, 3}, {5, 4}, {6, 5}, {8, 4}},
        {{0, 0}, {2, 1}, {1, 2}, {0, 0}}}},
      {"holes touching each other", {square, {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}, {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}}},
      {"a slit", {square, {{2, 2}, {5, 5}, {2, 2}}}},
      {"a hole of collinear points", {square, {{2, 6}, {3, 6}, {5, 6}, {3, 6}, {2, 6}}}},
      {"a hole of one point", {square, {{4, 4}, {4, 4}}}},
  };
  // Where a hole touches the outline, both have a record at the shared point, so a bridge there
  // can have zero length. The last three holes enclose no area: the triangles must still cover all
  // 64 units of the square.
  for (const auto& c : cases) EXPECT_EQ(Fault(c.contours), "") << c.name;
}

TEST(HolesTest, PointsThatAreNotNumbersBreakNothing) {
  const float nan = std::nanf("");
  // Not-a-number coordinates in one outline point, in one hole point, and in every outline point.
  // Every ordered comparison with such a value is false, so a search for a closest or lowest point
  // may find no candidate.
  const std::vector<std::vector<XY>> shapes = {
      {{{0, 0}, {0, 8}, {nan, 8}, {8, 0}, {0, 0}}, {{2, 2}, {4, 2}, {4, 4}, {2, 2}}},
      {{{0, 0}, {0, 8}, {8, 8}, {8, 0}, {0, 0}}, {{2, 2}, {nan, nan}, {4, 4}, {2, 2}}},
      {{{nan, 0}, {0, nan}, {nan, nan}, {nan, 0}}, {{2, 2}, {4, 2}, {4, 4}, {2, 2}}},
  };
  for (const std::vector<XY>& contours : shapes) {
    std::unique_ptr<GRPSHAPE> merged = Merged(contours);
    ASSERT_TRUE(merged);
    ClipAll(*merged);  // finishes, whatever it makes of the outline
  }
}
