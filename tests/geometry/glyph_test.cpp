// Real outlines through the pipeline: glyphs of DejaVu Sans (Debian's
// fonts-dejavu-core), read with stb_truetype and encoded as the glyph readers
// encode them, are flattened, merged, reoriented and ear-clipped; their
// triangles must cover the outline's even-odd area. And BuildElement on two
// threads at once gives the meshes it gives one call after another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"
#include "ExactCover.h"
#include "stb_truetype.h"

namespace {

using POINT = GRPSPLINE::POINT;

// Where this file is missing, Font stays not ready and each test stops at its first assertion,
// which prints the path.
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The stbtt_fontinfo keeps a pointer into the font data instead of a copy, so bytes must stay
// unchanged for as long as info is used. A copied Font would have its own bytes while its info
// still pointed into those of the source.
class Font {
 public:
  Font() {
    std::ifstream file(kFontPath, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // The empty check has to come first: both stb_truetype calls read header bytes and are given
    // no length to stop at.
    ready = !bytes.empty() && stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)) != 0;
  }

  // The glyph as the glyph readers encode it: a line record at each pen
  // move and line end; a quadratic segment as (anchor at the pen, anchor at
  // its end, control point). Curve steps 0, as those readers leave them.
  std::unique_ptr<GRPSHAPE> Outline(int codepoint) {
    stbtt_vertex* vertices = nullptr;
    // A codepoint with no outline gives count 0, so the returned shape has no contours; callers
    // that need one must check.
    const int count = stbtt_GetCodepointShape(&info, codepoint, &vertices);
    auto shape = std::make_unique<GRPSHAPE>();
    float penX = 0, penY = 0;
    for (int i = 0; i < count; ++i) {
      const stbtt_vertex& v = vertices[i];
      // Coordinates stay in unscaled font units. They are 16-bit integers in the vertex, so the
      // conversion to float is exact.
      const float x = v.x, y = v.y;
      if (v.type == STBTT_vmove) {
        GRPSPLINE* contour = new GRPSPLINE;
        contour->curveSteps = 0;
        // Runs before AddContour, while back() is still the previous contour; afterwards it would
        // be the new, empty one. The origin points at that contour's last record and is no copy of
        // it. The first contour has no predecessor and keeps its default origin.
        if (!shape->contours.empty() && !shape->contours.back()->points.empty())
          contour->origin = shape->contours.back()->points.back();
        shape->AddContour(contour);
        shape->AddPoint(POINT::LINE, 0, x, y, 0, 0);
      } else if (v.type == STBTT_vline) {
        shape->AddPoint(POINT::LINE, 0, x, y, 0, 0);
      } else if (v.type == STBTT_vcurve) {
        // The control point goes last, although it lies between the anchors on the curve. With the
        // pen at (0, 0), a curve to (10, 0) with control (5, 10) is stored as (0, 0), (10, 0), (5,
        // 10).
        shape->AddPoint(POINT::QUADRATIC, 0, penX, penY, 0, 0);
        shape->AddPoint(POINT::QUADRATIC, 0, x, y, 0, 0);
        shape->AddPoint(POINT::CONTROL, 0, v.cx, v.cy, 0, 0);
      }
      // The pen follows every vertex, moves included, because a curve vertex holds only its end
      // and control point; its start is wherever the previous vertex ended.
      penX = x;
      penY = y;
    }
    stbtt_FreeShape(&info, vertices);
    return shape;
  }

  bool ready = false;

 private:
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
};

// Shoelace formula without the sign, so winding does not matter. For (0, 0), (0, 4), (4, 4), (4,
// 0) the terms are 0, -16, -16, 0: twice is -32 and the area 16. A closing copy of the first point
// adds only a zero term, and an empty contour gives 0.
double ContourArea(const GRPSPLINE* contour) {
  double twice = 0;
  const size_t n = contour->points.size();
  for (size_t i = 0; i < n; ++i) {
    const GRPPOINT& a = contour->points[i]->point;
    const GRPPOINT& b = contour->points[(i + 1) % n]->point;
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return std::fabs(twice) / 2;
}

// Even-odd: a contour inside an odd number of others is a hole.
double EvenOddArea(const GRPSHAPE* shape) {
  double area = 0;
  for (size_t i = 0; i < shape->contours.size(); ++i) {
    // FindEnclosingContour gives -1 for an outer contour and also for an island inside a hole, so
    // both are added; a contour with an encloser is subtracted.
    const bool hole = GRPOBJECTBUILDER::FindEnclosingContour(static_cast<int32_t>(i), shape) >= 0;
    area += (hole ? -1 : 1) * ContourArea(shape->contours[i]);
  }
  return area;
}

// Sums unsigned areas in the xy plane, so a flipped triangle still counts as covered. An overlap
// raises the sum and a gap lowers it.
double CoveredArea(GRPELEMENT* element) {
  GRPMESH* mesh = element->GetMesh();
  const GRPMESH::VERTEX* v = mesh->GetVertices();
  double area = 0;
  // Takes each three consecutive vertices as a triangle, without the index buffer. An empty mesh
  // gives 0.
  for (int32_t i = 0; i + 2 < mesh->GetVertexCount(); i += 3) {
    const float *a = v[i].position, *b = v[i + 1].position, *c = v[i + 2].position;
    area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
  }
  return area;
}

// Flattened, merged, reoriented: what the front face is clipped from.
std::unique_ptr<GRPSHAPE> Prepared(const GRPSHAPE* glyph, std::unique_ptr<GRPSHAPE>* flat = nullptr) {
  // Eight steps for each curve. The flattened shape is handed out on request because merging cuts
  // the holes into their outlines, after which EvenOddArea could no longer tell them apart.
  std::unique_ptr<GRPSHAPE> flattened(GRPOBJECTBUILDER::FlattenShape(glyph, 8));
  std::unique_ptr<GRPSHAPE> merged(GRPOBJECTBUILDER::MergeHoles(flattened.get()));
  merged->NormalizeOrientation();
  // Only after the merge, which still reads the flattened shape through this pointer.
  if (flat) *flat = std::move(flattened);
  return merged;
}

}  // namespace

TEST(GlyphTest, TrianglesCoverTheOutlinesEvenOddArea) {
  Font font;
  ASSERT_TRUE(font.ready) << kFontPath;
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  // The clipper belongs to the shared builder and keeps its normal between tests, so each test
  // that uses it directly sets the front face itself.
  builder->earClipping->SetFaceNormal(GRPVECTOR(0, 0, 1));
  for (const int codepoint : {'O', 'B', '8', 'a', '@'}) {
    SCOPED_TRACE(static_cast<char>(codepoint));
    std::unique_ptr<GRPSHAPE> glyph = font.Outline(codepoint);
    ASSERT_FALSE(glyph->contours.empty());
    std::unique_ptr<GRPSHAPE> flat;
    std::unique_ptr<GRPSHAPE> merged = Prepared(glyph.get(), &flat);
    // Measured on the flattened contours, not the glyph's curves, so that the area lost between
    // curve and chord does not count as a clipping error.
    const double expected = EvenOddArea(flat.get());
    // Also keeps the tolerance below above zero, as it is a fraction of this value: an area of
    // 200,000 allows 1,000 either way.
    ASSERT_GT(expected, 0);
    std::unique_ptr<GRPELEMENT> element(builder->BuildElement(merged.get(), builder->earClipping));
    ASSERT_TRUE(element);
    EXPECT_NEAR(CoveredArea(element.get()), expected, 0.005 * expected);
  }
}

TEST(GlyphTest, TwoThreadsBuildTheSameMeshesAsOneAfterTheOther) {
  Font font;
  ASSERT_TRUE(font.ready) << kFontPath;
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  // Set once before any thread starts, since both threads clip with this same object.
  builder->earClipping->SetFaceNormal(GRPVECTOR(0, 0, 1));
  std::unique_ptr<GRPSHAPE> shapes[2] = {Prepared(font.Outline('@').get()), Prepared(font.Outline('B').get())};

  auto vertices = [](GRPELEMENT* element) {
    GRPMESH* mesh = element->GetMesh();
    // Copies the whole vertex records as floats, not just the positions, so that the result can be
    // compared after the element and its mesh are gone.
    return std::vector<float>(reinterpret_cast<const float*>(mesh->GetVertices()),
                              reinterpret_cast<const float*>(mesh->GetVertices() + mesh->GetVertexCount()));
  };
  std::vector<float> alone[2];
  for (int s = 0; s < 2; ++s) {
    std::unique_ptr<GRPELEMENT> element(builder->BuildElement(shapes[s].get(), builder->earClipping));
    alone[s] = vertices(element.get());
    // Two empty meshes would compare equal and prove nothing.
    ASSERT_FALSE(alone[s].empty());
  }
  for (int round = 0; round < 3; ++round) {
    std::vector<float> together[2];
    std::thread threads[2];
    // The lambda takes s by value because the loop changes it while the threads run. Each thread
    // writes only its own slot of together, so the slots need no lock.
    for (int s = 0; s < 2; ++s)
      threads[s] = std::thread([&, s] {
        std::unique_ptr<GRPELEMENT> element(builder->BuildElement(shapes[s].get(), builder->earClipping));
        together[s] = vertices(element.get());
      });
    // Both joins must come before the comparison, and before together and the threads go out of
    // scope.
    for (std::thread& thread : threads) thread.join();
    // Exact float equality, with no tolerance: the same input must take the same path through the
    // clipper on either thread.
    EXPECT_EQ(together[0], alone[0]);
    EXPECT_EQ(together[1], alone[1]);
  }
}

TEST(GlyphTest, MergedOutlinesAreCoveredExactly) {
  // Bridged outlines repeat points and run along both sides of each bridge.
  Font font;
  ASSERT_TRUE(font.ready) << kFontPath;
  // One step turns each quadratic into the chord to its end anchor; sixteen give sixteen short
  // edges.
  for (const int codepoint : {'B', '8', '@', '%', 'g', 'Q', 'R'})
    for (const int steps : {1, 3, 6, 16}) {
      SCOPED_TRACE(std::string(1, static_cast<char>(codepoint)) + " steps " + std::to_string(steps));
      std::unique_ptr<GRPSHAPE> glyph = font.Outline(codepoint);
      std::unique_ptr<GRPSHAPE> flattened(GRPOBJECTBUILDER::FlattenShape(glyph.get(), steps));
      std::vector<XY> contours;
      for (const GRPSPLINE* contour : flattened->contours) {
        contours.emplace_back();
        for (const POINT* record : contour->points) contours.back().emplace_back(record->point.x, record->point.y);
      }
      // The cover is checked against the separate contours, while the clipper gets the merged
      // outline, so a bad bridge shows up as a fault too. An empty string means no fault;
      // otherwise the text appears in the failure.
      EXPECT_EQ(CoverFault(contours, ClipAll(*Merged(contours))), "");
    }
}
