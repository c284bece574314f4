// The stroke: its offset ring, joins, front and back faces and side walls,
// read from the face records of BuildMesh.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"
#include "LogCapture.h"

namespace {

using XY = std::vector<std::pair<float, float>>;
using STROKE = GRPOBJECTBUILDERALGORITHMSTROKE;

// A closed unit square, clockwise with y up: the outer edge (to the left of
// the direction) lies outside it.
const XY kSquare = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};

std::unique_ptr<GRPMESH> Build(STROKE& stroke, const XY& points) {
  GRPSHAPE shape;
  auto* contour = new GRPSPLINE;
  for (const auto& [x, y] : points) contour->AddPoint(GRPSPLINE::POINT::LINE, 0, x, y, 0.0f, 0.0f);
  shape.AddContour(contour);
  return std::unique_ptr<GRPMESH>(stroke.BuildMesh(&shape));
}

std::vector<GRPFACE*> Faces(GRPMESH* mesh) {
  std::vector<GRPFACE*> out;
  for (uint32_t i = 0; i < mesh->GetFaces().GetSize(); ++i) out.push_back(mesh->GetFaces().Get(i));
  return out;
}

// The ring pair k as the front faces show it: face 2k holds (Ok, Ik, On).
std::pair<GRPPOINT, GRPPOINT> Pair(GRPMESH* mesh, int k) {
  GRPFACE* face = mesh->GetFaces().Get(2 * k);
  return {*face->vertices[0], *face->vertices[1]};
}

void ExpectXY(const GRPPOINT& p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-6f);
  EXPECT_NEAR(p.y, y, 1e-6f);
}

}  // namespace

TEST(StrokeTest, Defaults) {
  STROKE stroke;
  EXPECT_EQ(stroke.GetDepth(), 0.0f);
  EXPECT_EQ(stroke.GetZShift(), 0.0f);
  EXPECT_EQ(stroke.GetOuterWidth(), 0.0f);
  EXPECT_EQ(stroke.GetInnerWidth(), 0.02f);
  EXPECT_EQ(stroke.GetBackFaces(), 0.0f);
  EXPECT_EQ(stroke.GetReserveFactor(), 1);
  EXPECT_EQ(stroke.GetJoinMode(), 0);
  EXPECT_EQ(stroke.GetMergeDistance(), 0.0f);
}

TEST(StrokeTest, SquareWithoutJoinsGivesFivePairsAndTenFrontFaces) {
  STROKE stroke;
  stroke.SetOuterWidth(0.1f);
  stroke.SetInnerWidth(0.0f);
  auto mesh = Build(stroke, kSquare);
  ASSERT_NE(mesh, nullptr);
  const auto faces = Faces(mesh.get());
  ASSERT_EQ(faces.size(), 10u);
  std::set<int> numbers;
  for (size_t f = 0; f < faces.size(); ++f) {
    const int k = 2 * static_cast<int>(f / 2);
    // (Ok, Ik, On) then (Ik, In, On), the last quad closing to pair 0.
    const std::vector<int> expected =
        f % 2 == 0 ? std::vector<int>{k, k + 1, (k + 2) % 10} : std::vector<int>{k + 1, (k + 3) % 10, (k + 2) % 10};
    EXPECT_EQ(std::vector<int>(faces[f]->indices, faces[f]->indices + 3), expected) << f;
    EXPECT_EQ(faces[f]->normal.z, 1.0f);
    const float u[2][3] = {{1, 0, 1}, {0, 0, 1}};
    for (int c = 0; c < 3; ++c) {
      numbers.insert(faces[f]->indices[c]);
      EXPECT_EQ(faces[f]->texturecoordinates[c]->x, u[f % 2][c]);
      EXPECT_EQ(faces[f]->texturecoordinates[c]->y, 0.0f);
      EXPECT_EQ(faces[f]->normals[c], nullptr);
    }
  }
  EXPECT_EQ(numbers, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The first segment runs up the left side: its outer edge lies at x −0.1.
  ExpectXY(Pair(mesh.get(), 0).first, -0.1f, 0.0f);
  ExpectXY(Pair(mesh.get(), 0).second, 0.0f, 0.0f);
  ExpectXY(Pair(mesh.get(), 1).first, -0.1f, 1.0f);
  ExpectXY(Pair(mesh.get(), 2).first, 1.0f, 1.1f);
  ExpectXY(Pair(mesh.get(), 4).first, 0.0f, -0.1f);
}

TEST(StrokeTest, MitreMovesCornersToTheOffsetCrossings) {
  STROKE stroke;
  stroke.SetOuterWidth(0.1f);
  stroke.SetInnerWidth(0.0f);
  stroke.SetJoinMode(STROKE::JOIN_MITRE);
  auto mesh = Build(stroke, kSquare);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetFaces().GetSize(), 10u);
  ExpectXY(Pair(mesh.get(), 1).first, -0.1f, 1.1f);
  ExpectXY(Pair(mesh.get(), 1).second, 0.0f, 1.0f);
  ExpectXY(Pair(mesh.get(), 2).first, 1.1f, 1.1f);
  ExpectXY(Pair(mesh.get(), 3).first, 1.1f, -0.1f);
  // The corner at the first record is never joined.
  ExpectXY(Pair(mesh.get(), 0).first, -0.1f, 0.0f);
  ExpectXY(Pair(mesh.get(), 4).first, 0.0f, -0.1f);
}

TEST(StrokeTest, MergeDistanceTurnsMitresIntoBevelPairs) {
  STROKE stroke;
  stroke.SetOuterWidth(0.1f);
  stroke.SetInnerWidth(0.0f);
  stroke.SetJoinMode(STROKE::JOIN_MITRE);
  // The crossings of a corner lie 0.02 apart (squared).
  stroke.SetMergeDistance(0.05f);
  auto mesh = Build(stroke, kSquare);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetFaces().GetSize(), 16u);  // 8 pairs
  // Pair 1 keeps the first segment's end; pair 2 restarts at the second
  // segment's start.
  ExpectXY(Pair(mesh.get(), 1).first, -0.1f, 1.0f);
  ExpectXY(Pair(mesh.get(), 2).first, 0.0f, 1.1f);
  ExpectXY(Pair(mesh.get(), 3).first, 1.0f, 1.1f);
  EXPECT_EQ(Pair(mesh.get(), 7).first.index, 14);
}

TEST(StrokeTest, CollinearSegmentsKeepTheirSharedPair) {
  STROKE stroke;
  stroke.SetOuterWidth(0.1f);
  stroke.SetJoinMode(STROKE::JOIN_MITRE);
  auto mesh = Build(stroke, {{0, 0}, {1, 0}, {2, 0}});
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetFaces().GetSize(), 6u);
  ExpectXY(Pair(mesh.get(), 1).first, 1.0f, 0.1f);
  ExpectXY(Pair(mesh.get(), 1).second, 1.0f, -0.02f);
}

TEST(StrokeTest, OtherJoinModesKeepOnlyTheFirstSegment) {
  STROKE stroke;
  stroke.SetOuterWidth(0.1f);
  stroke.SetJoinMode(1);
  auto mesh = Build(stroke, kSquare);
  ASSERT_NE(mesh, nullptr);
  // One quad and the quad closing back to the start.
  ASSERT_EQ(mesh->GetFaces().GetSize(), 4u);
  EXPECT_EQ(mesh->GetFaces().Get(3)->indices[1], 1);
}

TEST(StrokeTest, DepthAddsFourWallFacesPerSegment) {
  STROKE stroke;
  stroke.SetOuterWidth(0.1f);
  stroke.SetInnerWidth(0.0f);
  stroke.SetDepth(0.5f);
  stroke.SetZShift(0.25f);
  auto mesh = Build(stroke, kSquare);
  ASSERT_NE(mesh, nullptr);
  const auto faces = Faces(mesh.get());
  ASSERT_EQ(faces.size(), 10u + 16u);
  // Segment 1's walls: the outer one lifted by the depth, the inner one by
  // depth + z shift; every lifted point has a number of its own.
  const GRPFACE* outer = faces[10];
  EXPECT_EQ(outer->vertices[2]->z, 0.75f);  // the outer edge carries the shift
  EXPECT_EQ(outer->indices[2], 10);
  EXPECT_EQ(faces[11]->indices[1], 11);
  EXPECT_EQ(faces[11]->indices[2], 12);
  // The walls' normals come from their winding (Ok, On, Ok'): +x on the
  // left side for a positive depth; the second face repeats it.
  EXPECT_NEAR(outer->normal.x, 1.0f, 1e-6f);
  EXPECT_EQ(faces[11]->normal.x, outer->normal.x);
  const GRPFACE* inner = faces[12];
  EXPECT_EQ(inner->vertices[1]->z, 0.75f);
  EXPECT_EQ(faces[13]->vertices[2]->z, 0.75f);
  EXPECT_EQ(faces[13]->indices[2], 15);
  std::set<int> numbers;
  for (const GRPFACE* face : faces)
    for (int c = 0; c < 3; ++c) numbers.insert(face->indices[c]);
  EXPECT_EQ(numbers.size(), 10u + 4u * 6u);
}

TEST(StrokeTest, WallsFollowOnlyThePairsTheRingHolds) {
  STROKE stroke;
  stroke.SetOuterWidth(0.1f);
  stroke.SetJoinMode(1);
  stroke.SetDepth(0.5f);
  auto mesh = Build(stroke, kSquare);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetFaces().GetSize(), 4u + 4u);
}

TEST(StrokeTest, BackFacesFollowEachFrontFace) {
  STROKE stroke;
  stroke.SetOuterWidth(0.1f);
  stroke.SetBackFaces(1.0f);
  stroke.SetDepth(0.5f);
  auto mesh = Build(stroke, {{0, 0}, {1, 0}});
  ASSERT_NE(mesh, nullptr);
  const auto faces = Faces(mesh.get());
  // Front, back, front, back for each of the two quads, then the walls.
  ASSERT_EQ(faces.size(), 8u + 4u);
  const GRPFACE* front = faces[0];
  const GRPFACE* back = faces[1];
  EXPECT_EQ(back->normal.z, -1.0f);
  EXPECT_EQ(back->texturecoordinates[0], nullptr);
  // (Ok, On, Ik) lifted to z + depth, numbered after the ring.
  ExpectXY(*back->vertices[0], front->vertices[0]->x, front->vertices[0]->y);
  ExpectXY(*back->vertices[1], front->vertices[2]->x, front->vertices[2]->y);
  ExpectXY(*back->vertices[2], front->vertices[1]->x, front->vertices[1]->y);
  EXPECT_EQ(back->vertices[0]->z, 0.5f);
  EXPECT_EQ(std::vector<int>(back->indices, back->indices + 3), (std::vector<int>{4, 5, 6}));
}

// The inner lines of the square's second corner cross within the previous
// inner edge and the previous outer edge crosses the new inner line: a
// combination the bevel cannot place, so it says so and keeps the pair.
TEST(StrokeTest, BevelReportsAnImpossibleCornerAndAppendsThePair) {
  LogCapture log;
  STROKE stroke;
  stroke.SetOuterWidth(0.1f);
  stroke.SetJoinMode(STROKE::JOIN_BEVEL);
  auto mesh = Build(stroke, {{0, 0}, {0, 1}, {1, 1}});
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetFaces().GetSize(), 6u);
  const auto lines = log.From("GRPOBJECTBUILDERALGORITHMSTROKE::Bevel");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 1);
  EXPECT_EQ(lines[0].text, "GRPOBJECTBUILDERALGORITHMSTROKE::Bevel : Imposible condition found!");
}

// Turning the other way none of the lines cross within range: the new
// outer end takes the inner lines' crossing.
TEST(StrokeTest, BevelWithoutCrossingsMovesTheOuterEnd) {
  LogCapture log;
  STROKE stroke;
  stroke.SetOuterWidth(0.1f);
  stroke.SetJoinMode(STROKE::JOIN_BEVEL);
  auto mesh = Build(stroke, {{0, 0}, {0, 1}, {-1, 1}});
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetFaces().GetSize(), 6u);
  ExpectXY(Pair(mesh.get(), 2).first, 0.02f, 1.02f);
  ExpectXY(Pair(mesh.get(), 2).second, -1.0f, 1.02f);
  EXPECT_TRUE(log.From("GRPOBJECTBUILDERALGORITHMSTROKE::Bevel").empty());
}

TEST(StrokeTest, ShortContoursGiveEmptyMeshes) {
  STROKE stroke;
  for (const XY& points : {XY{}, XY{{1, 1}}}) {
    auto mesh = Build(stroke, points);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetFaces().GetSize(), 0u);
  }
  std::unique_ptr<GRPMESH> none(stroke.BuildMesh(nullptr));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetFaces().GetSize(), 0u);
}
