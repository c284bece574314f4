// The builder's triangulation beside GLU's tessellator (gluTess*) on the
// same outlines: DejaVu Sans glyphs flattened to 50-400 points, the 44-point
// rounded rectangle of a widget background, and random outlines of 1,000 to
// 100,000 points with and without holes (tests/support/RandomOutline.h).
// Before timing, both triangulations are checked to cover the same area
// within 0.5%. Each benchmark reports the outline's point count and the time
// per point, to show how the cost grows.
//
// `EarClip` is the engine's whole work from the flattened outline, as GLU's
// is: MergeHoles, NormalizeOrientation and BuildElement with the ear
// clipper. `ClipOnly` is the clipper's BuildMesh of the merged contour 0.
// `EarClipAlone` is `EarClip` without the check against GLU. `EarClipPaired`
// runs `EarClip`'s work and GLU's in turn in one process, for their ratio.
// GLU gets the flattened contours with the odd winding rule, which is how it
// fills holes.
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPOBJECTBUILDER.h"
#include "RandomOutline.h"
#include "polygon_fixtures.h"
#include "process_status.h"
#include "stb_truetype.h"

namespace {

using POINT = GRPSPLINE::POINT;

// ---------------------------------------------------------------- outlines

// A glyph as the glyph readers encode it (line records, quadratic runs of
// anchor, anchor, control), flattened at the given steps.
std::unique_ptr<GRPSHAPE> Glyph(int codepoint, int steps) {
  static std::vector<unsigned char> bytes;
  static stbtt_fontinfo info{};
  if (bytes.empty()) {
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (bytes.empty() || !stbtt_InitFont(&info, bytes.data(), 0)) {
      std::fprintf(stderr, "DejaVuSans.ttf missing (fonts-dejavu-core)\n");
      std::exit(1);
    }
  }
  stbtt_vertex* vertices = nullptr;
  const int count = stbtt_GetCodepointShape(&info, codepoint, &vertices);
  GRPSHAPE glyph;
  float penX = 0, penY = 0;
  for (int i = 0; i < count; ++i) {
    const stbtt_vertex& v = vertices[i];
    if (v.type == STBTT_vmove) {
      glyph.AddContour(new GRPSPLINE);
      glyph.AddPoint(POINT::LINE, 0, v.x, v.y, 0, 0);
    } else if (v.type == STBTT_vline) {
      glyph.AddPoint(POINT::LINE, 0, v.x, v.y, 0, 0);
    } else if (v.type == STBTT_vcurve) {
      glyph.AddPoint(POINT::QUADRATIC, 0, penX, penY, 0, 0);
      glyph.AddPoint(POINT::QUADRATIC, 0, v.x, v.y, 0, 0);
      glyph.AddPoint(POINT::CONTROL, 0, v.cx, v.cy, 0, 0);
    }
    penX = v.x;
    penY = v.y;
  }
  stbtt_FreeShape(&info, vertices);
  return std::unique_ptr<GRPSHAPE>(GRPOBJECTBUILDER::FlattenShape(&glyph, steps));
}

// A widget background's outline: 200 × 100 with corners of radius 12, each
// corner a quadratic run sampled at 10 steps, starting at (x2, y2 − r) and
// running clockwise: 4 line points + 40 corner points.
std::unique_ptr<GRPSHAPE> RoundedRectangle() {
  const float x1 = 0, y1 = 0, x2 = 200, y2 = 100, r = 12;
  GRPSPLINE contour;
  auto line = [&](float x, float y) { contour.AddPoint(POINT::LINE, x, y); };
  auto corner = [&](float ax, float ay, float bx, float by, float cx, float cy) {
    contour.AddPoint(POINT::QUADRATIC, ax, ay);
    contour.AddPoint(POINT::QUADRATIC, bx, by);
    contour.AddPoint(POINT::CONTROL, cx, cy);
  };
  line(x2, y2 - r);
  line(x2, y1 + r);
  corner(x2, y1 + r, x2 - r, y1, x2, y1);
  line(x1 + r, y1);
  corner(x1 + r, y1, x1, y1 + r, x1, y1);
  line(x1, y2 - r);
  corner(x1, y2 - r, x1 + r, y2, x1, y2);
  line(x2 - r, y2);
  corner(x2 - r, y2, x2, y2 - r, x2, y2);
  auto shape = std::make_unique<GRPSHAPE>();
  shape->AddContour(GRPOBJECTBUILDER::FlattenContour(&contour, 10));
  return shape;
}

// ---------------------------------------------------------------- the two triangulations

// What the ear clipper is given: holes merged, then reoriented.
std::unique_ptr<GRPSHAPE> Prepared(const GRPSHAPE* flat) {
  std::unique_ptr<GRPSHAPE> merged(GRPOBJECTBUILDER::MergeHoles(flat));
  merged->NormalizeOrientation();
  return merged;
}

double ElementArea(GRPELEMENT* element) {
  GRPMESH* mesh = element->GetMesh();
  const GRPMESH::VERTEX* v = mesh->GetVertices();
  double area = 0;
  for (int32_t i = 0; i + 2 < mesh->GetVertexCount(); i += 3) {
    const float *a = v[i].position, *b = v[i + 1].position, *c = v[i + 2].position;
    area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
  }
  return area;
}

// GLU's tessellator with its output collected as triangles (an edge-flag
// callback makes it emit GL_TRIANGLES only).
class GLUTESSELLATOR {
 public:
  explicit GLUTESSELLATOR(const GRPSHAPE* shape) : tess(gluNewTess()) {
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&Vertex));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<_GLUfuncptr>(&EdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&Combine));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, 0, 0, 1);
    // Without the closing copy of the first point, which GLU does not want.
    for (const GRPSPLINE* contour : shape->contours) {
      std::vector<double> points;
      const size_t n = contour->points.size() > 1 ? contour->points.size() - 1 : contour->points.size();
      for (size_t i = 0; i < n; ++i) {
        points.push_back(contour->points[i]->point.x);
        points.push_back(contour->points[i]->point.y);
        points.push_back(0.0);
      }
      contours.push_back(std::move(points));
    }
  }
  ~GLUTESSELLATOR() { gluDeleteTess(tess); }

  // Tessellates; the triangles' corners land in `corners`, three per
  // triangle.
  void Run() {
    corners.clear();
    combined.clear();
    gluTessBeginPolygon(tess, this);
    for (std::vector<double>& points : contours) {
      gluTessBeginContour(tess);
      for (size_t i = 0; i < points.size(); i += 3) gluTessVertex(tess, &points[i], &points[i]);
      gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
  }

  double Area() const {
    double area = 0;
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
      const double *a = corners[i], *b = corners[i + 1], *c = corners[i + 2];
      area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
    }
    return area;
  }

  size_t Triangles() const { return corners.size() / 3; }

 private:
  static void Vertex(void* vertex, void* self) {
    static_cast<GLUTESSELLATOR*>(self)->corners.push_back(static_cast<const double*>(vertex));
  }
  static void EdgeFlag(GLboolean) {}
  static void Combine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* self) {
    auto* me = static_cast<GLUTESSELLATOR*>(self);
    me->combined.push_back(std::make_unique<double[]>(3));
    double* point = me->combined.back().get();
    point[0] = coords[0];
    point[1] = coords[1];
    point[2] = coords[2];
    *out = point;
  }

  GLUtesselator* tess;
  std::vector<std::vector<double>> contours;
  std::vector<const double*> corners;
  std::vector<std::unique_ptr<double[]>> combined;
};

// ---------------------------------------------------------------- cases

struct CASE {
  std::string name;
  std::unique_ptr<GRPSHAPE> flat;      // what GLU gets
  std::unique_ptr<GRPSHAPE> prepared;  // what the ear clipper gets
  size_t points = 0;
};

std::vector<CASE>& Cases() {
  static std::vector<CASE> cases = [] {
    std::vector<CASE> made;
    auto add = [&made](std::string name, std::unique_ptr<GRPSHAPE> flat) {
      CASE c;
      c.name = std::move(name);
      c.prepared = Prepared(flat.get());
      for (const GRPSPLINE* contour : c.prepared->contours) c.points += contour->points.size();
      c.flat = std::move(flat);
      made.push_back(std::move(c));
    };
    add("roundrect", RoundedRectangle());
    // One-contour glyphs at growing step counts, and two with holes.
    add("S/2", Glyph('S', 2));
    add("S/4", Glyph('S', 4));
    add("S/8", Glyph('S', 8));
    add("S/16", Glyph('S', 16));
    add("a/4", Glyph('a', 4));
    add("@/6", Glyph('@', 6));
    const struct {
      int points, holes;
    } randoms[] = {{1000, 0}, {10000, 0}, {100000, 0}, {1000, 9}, {2000, 16}, {10000, 64}, {100000, 64}};
    for (const auto& r : randoms) {
      RANDOMOUTLINE recipe;
      recipe.outerPoints = r.points, recipe.holes = r.holes, recipe.holePoints = 32, recipe.jaggedHoles = true, recipe.seed = 2;
      auto shape = std::make_unique<GRPSHAPE>();
      for (const auto& points : MakeRandomOutline(recipe)) {
        auto* contour = new GRPSPLINE;
        for (const auto& [x, y] : points) contour->AddPoint(POINT::LINE, 0, x, y, 0.0f, 0.0f);
        shape->AddContour(contour);
      }
      add("random " + std::to_string(r.points) + (r.holes ? " + " + std::to_string(r.holes) + " holes" : ""),
          std::move(shape));
    }
    return made;
  }();
  return cases;
}

// The engine's work from the flattened outline to the element.
std::unique_ptr<GRPELEMENT> Triangulate(const GRPSHAPE* flat, GRPOBJECTBUILDER* builder) {
  std::unique_ptr<GRPSHAPE> merged = Prepared(flat);
  return std::unique_ptr<GRPELEMENT>(builder->BuildElement(merged.get(), builder->earClipping));
}

// The two triangulations must cover the same area before anything is timed.
bool Check(CASE& c, GRPOBJECTBUILDER* builder, benchmark::State& state) {
  std::unique_ptr<GRPELEMENT> element = Triangulate(c.flat.get(), builder);
  GLUTESSELLATOR glu(c.flat.get());
  glu.Run();
  const double ours = ElementArea(element.get()), theirs = glu.Area();
  if (std::fabs(ours - theirs) > 0.005 * theirs) {
    state.SkipWithError(("covered areas differ: " + std::to_string(ours) + " vs " + std::to_string(theirs)).c_str());
    return false;
  }
  return true;
}

void Report(benchmark::State& state, const CASE& c) {
  state.counters["points"] = static_cast<double>(c.points);
  state.counters["ns/point"] = benchmark::Counter(static_cast<double>(c.points) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(c.name);
}

void EarClip(benchmark::State& state) {
  CASE& c = Cases()[static_cast<size_t>(state.range(0))];
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  builder->earClipping->SetFaceNormal(GRPVECTOR(0, 0, 1));
  if (!Check(c, builder, state)) return;
  for (auto _ : state) {
    std::unique_ptr<GRPELEMENT> element = Triangulate(c.flat.get(), builder);
    benchmark::DoNotOptimize(element.get());
  }
  Report(state, c);
}

// The same work without GLU's check first: run alone in a process (as
// bench/earclip_linear.sh does), it shows the cost of a process that has
// not yet grown its heap, where the check's 34 s of GLU leave a large one.
void EarClipAlone(benchmark::State& state) {
  CASE& c = Cases()[static_cast<size_t>(state.range(0))];
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  builder->earClipping->SetFaceNormal(GRPVECTOR(0, 0, 1));
  for (auto _ : state) {
    std::unique_ptr<GRPELEMENT> element = Triangulate(c.flat.get(), builder);
    benchmark::DoNotOptimize(element.get());
  }
  Report(state, c);
}

void GLUTess(benchmark::State& state) {
  CASE& c = Cases()[static_cast<size_t>(state.range(0))];
  GLUTESSELLATOR glu(c.flat.get());
  for (auto _ : state) {
    glu.Run();
    benchmark::DoNotOptimize(glu.Triangles());
  }
  Report(state, c);
}

BENCHMARK(EarClip)->DenseRange(0, 13)->Unit(benchmark::kMicrosecond);
BENCHMARK(GLUTess)->DenseRange(0, 13)->Unit(benchmark::kMicrosecond);
BENCHMARK(EarClipAlone)->DenseRange(0, 13)->Unit(benchmark::kMicrosecond);

// Both sides in turn in every iteration, each a batch of about 10 ms of CPU
// time by this thread's clock: the shared machine's speed moves from one
// second to the next (GLU's own random 1,000 points took 2.3 and 3.6 ms
// minutes apart), and a ratio of two processes run apart moved with it,
// where both sides of one iteration meet the same speed. The counters are
// each side's mean microseconds a triangulation and their ratio.

// How many runs of `work` take about 10 ms, from one run timed alone.
template <class WORK>
int BatchOf(WORK work) {
  work();  // warms the heap and the caches
  const double start = ThreadMilliseconds();
  work();
  const double once = std::max(ThreadMilliseconds() - start, 1e-4);
  return std::max(1, static_cast<int>(10 / once));
}

// The builder's triangulation of an outline and GLU's in turn, batches of
// about 10 ms each, each side's mean a triangulation as counters.
void RunPaired(benchmark::State& state, const GRPSHAPE* flat, GRPOBJECTBUILDER* builder, GLUTESSELLATOR& glu) {
  const auto ours = [&] {
    std::unique_ptr<GRPELEMENT> element = Triangulate(flat, builder);
    benchmark::DoNotOptimize(element.get());
  };
  const auto theirs = [&] {
    glu.Run();
    benchmark::DoNotOptimize(glu.Triangles());
  };
  const int oursBatch = BatchOf(ours), theirBatch = BatchOf(theirs);
  double engine = 0, peer = 0;
  for (auto _ : state) {
    const double start = ThreadMilliseconds();
    for (int i = 0; i < oursBatch; ++i) ours();
    const double middle = ThreadMilliseconds();
    for (int i = 0; i < theirBatch; ++i) theirs();
    engine += (middle - start) / oursBatch;
    peer += (ThreadMilliseconds() - middle) / theirBatch;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["engine_us"] = 1e3 * engine / n;
  state.counters["glu_us"] = 1e3 * peer / n;
  state.counters["ratio"] = peer > 0 ? engine / peer : 0;
}

void EarClipPaired(benchmark::State& state) {
  CASE& c = Cases()[static_cast<size_t>(state.range(0))];
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  builder->earClipping->SetFaceNormal(GRPVECTOR(0, 0, 1));
  if (!Check(c, builder, state)) return;
  GLUTESSELLATOR glu(c.flat.get());
  RunPaired(state, c.flat.get(), builder, glu);
  state.counters["points"] = static_cast<double>(c.points);
  state.SetLabel(c.name);
}
// Not the 100,000-point outlines, where GLU takes about 34 s a run.
BENCHMARK(EarClipPaired)->DenseRange(0, 8)->DenseRange(10, 12)->Unit(benchmark::kMillisecond);

void ClipOnly(benchmark::State& state) {
  CASE& c = Cases()[static_cast<size_t>(state.range(0))];
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear;
  ear.SetFaceNormal(GRPVECTOR(0, 0, 1));
  GRPSHAPE single;
  single.AddContour(*c.prepared->contours[0]);
  for (auto _ : state) {
    std::unique_ptr<GRPMESH> mesh(ear.BuildMesh(&single));
    benchmark::DoNotOptimize(mesh.get());
  }
  Report(state, c);
}
BENCHMARK(ClipOnly)->DenseRange(0, 13)->Unit(benchmark::kMicrosecond);

// Outlines from map data (polygon_fixtures.h): coastlines with hundreds of
// holes, some of no area, some touching. Paired as `EarClipPaired` is, each
// side's mean a triangulation; `area_err_%` is how far the engine's
// triangles are from the area the outline should cover (earcut's figures
// for the same files come from bench/earcut_peer.py).
void PolygonPaired(benchmark::State& state) {
  const POLYGONFIXTURE& fixture = PolygonFixtures()[static_cast<size_t>(state.range(0))];
  const std::unique_ptr<GRPSHAPE> flat = ReadPolygonFixture(fixture.file);
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  builder->earClipping->SetFaceNormal(GRPVECTOR(0, 0, 1));
  GLUTESSELLATOR glu(flat.get());
  RunPaired(state, flat.get(), builder, glu);
  size_t points = 0;
  for (const GRPSPLINE* contour : flat->contours) points += contour->points.size();
  std::unique_ptr<GRPELEMENT> element = Triangulate(flat.get(), builder);
  state.counters["points"] = static_cast<double>(points);
  state.counters["area_err_%"] = 100 * (ElementArea(element.get()) - fixture.area) / fixture.area;
  state.counters["glu_area_err_%"] = 100 * (glu.Area() - fixture.area) / fixture.area;
  state.SetLabel(fixture.file);
}
BENCHMARK(PolygonPaired)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
}  // namespace
