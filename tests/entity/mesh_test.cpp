// QUORL::MESH without a GL context: the vertex record, SetData, tangents,
// bounds, attribute flags, copies, colours and the library's ownership.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "APPLICATION.h"
#include "COLOR.h"
#include "LogCapture.h"
#include "MESH.h"
#include "NODE.h"

using QUORL::COLOR;
using QUORL::MESH;
using QUORL::VERTEX;

namespace {

// Builds small vertex lists by hand, passes them to a MESH through SetData or TakeData, and
// compares the stored arrays, tangents and bounds with values worked out beforehand. At zeroes the
// whole record first, so a tangent that is still 0 afterwards was not computed. The process has no
// GL context, so meshes are never drawn here and destructors must manage without GL. Meshes
// registered with the library belong to it and go when it is destroyed, while those made with new
// are deleted or released by the test itself.
VERTEX At(float x, float y, float z, float u = 0, float v = 0) {
  VERTEX vertex{};
  vertex.position[0] = x;
  vertex.position[1] = y;
  vertex.position[2] = z;
  vertex.texCoord[0] = u;
  vertex.texCoord[1] = v;
  return vertex;
}

// SetData takes sizes in bytes, not counts: three vertices are passed as 372 and three indices as
// 12.
void Fill(MESH& mesh, const std::vector<VERTEX>& vertices, const std::vector<uint32_t>& indices) {
  mesh.SetData(vertices.data(), static_cast<int32_t>(vertices.size() * sizeof(VERTEX)), indices.data(),
               static_cast<uint32_t>(indices.size() * 4));
}

void ExpectVector(const float* v, float x, float y, float z) {
  EXPECT_NEAR(v[0], x, 1e-6f);
  EXPECT_NEAR(v[1], y, 1e-6f);
  EXPECT_NEAR(v[2], z, 1e-6f);
}

class EntityMesh : public ::testing::Test {
 protected:
  // Emptying the library after each test keeps names such as "quad" from being found by the next
  // one and frees the meshes it owns.
  void TearDown() override { MESH::LIBRARY::Destroy(); }
};

TEST_F(EntityMesh, VertexRecordIs124BytesWithTheAttributeTable) {
  EXPECT_EQ(sizeof(VERTEX), 124u);
  EXPECT_EQ(offsetof(VERTEX, normal), 12u);
  EXPECT_EQ(offsetof(VERTEX, binormal), 24u);
  EXPECT_EQ(offsetof(VERTEX, tangent), 36u);
  EXPECT_EQ(offsetof(VERTEX, texCoord), 48u);
  EXPECT_EQ(offsetof(VERTEX, boneIndices), 56u);
  EXPECT_EQ(offsetof(VERTEX, boneWeights), 72u);
  EXPECT_EQ(offsetof(VERTEX, color), 88u);
  EXPECT_EQ(offsetof(VERTEX, materialId), 112u);
  EXPECT_EQ(offsetof(VERTEX, texCoord2), 116u);
  // Location 8 is skipped, so from the ninth row on the row number and the location differ. The
  // first floats are the byte offsets above divided by 4: materialId at byte 112 is float 28.
  const unsigned locations[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10};
  const int firstFloats[] = {0, 3, 6, 9, 12, 14, 18, 22, 28, 29};
  // Must stop the test on failure, as the loop below reads ten rows.
  ASSERT_EQ(std::size(GRPGLLAYOUT::Vertex124), 10u);
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(GRPGLLAYOUT::Vertex124[i].location, locations[i]);
    EXPECT_EQ(GRPGLLAYOUT::Vertex124[i].firstFloat, firstFloats[i]);
  }
  EXPECT_EQ(GRPGLLAYOUT::Stride124, 124);
}

TEST_F(EntityMesh, SetDataCopiesTheArraysAndComputesBounds) {
  MESH mesh;
  EXPECT_EQ(mesh.GetMode(), static_cast<uint32_t>(GL_TRIANGLES));
  std::vector<VERTEX> vertices = {At(1, -2, 3), At(-4, 5, 0.5f), At(2, 0, -6)};
  Fill(mesh, vertices, {0, 1, 2});
  vertices[0].position[0] = 100;  // the mesh holds its own copy
  EXPECT_EQ(mesh.GetVertexCount(), 3u);
  EXPECT_EQ(mesh.GetIndexCount(), 3u);
  EXPECT_FLOAT_EQ(mesh.GetVertices()[0].position[0], 1);
  const float* box = mesh.GetBoundsMin();
  // The nine floats behind GetBoundsMin run minimum, maximum for x, y and z in turn, then width,
  // height and depth. For x that is -4 and 2, with a width of 6.
  const float expected[] = {-4, 2, -2, 5, -6, 3, 6, 7, 9};
  for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(box[i], expected[i]) << i;
  EXPECT_FALSE(mesh.IsUploaded());

  // No vertices: the box stays as it was. Odd byte counts round down;
  // a negative size or a null pointer counts as none.
  mesh.SetData(nullptr, 0, nullptr, 0);
  EXPECT_FLOAT_EQ(mesh.GetBoundsMin()[0], -4);
  // 253 bytes hold two whole records of 124; the 5 left over are dropped. The 7 index bytes count
  // for nothing because the pointer is null.
  mesh.SetData(vertices.data(), 124 * 2 + 5, nullptr, 7);
  EXPECT_EQ(mesh.GetVertexCount(), 2u);
  EXPECT_EQ(mesh.GetIndexCount(), 0u);
  // The vertex array merely serves as eight readable bytes here, which make two indices.
  mesh.SetData(vertices.data(), -124, vertices.data(), 8);
  EXPECT_EQ(mesh.GetVertexCount(), 0u);
  EXPECT_EQ(mesh.GetIndexCount(), 2u);
}

// The bounds of positions in several runs match one comparison after the
// other (the first position sets the box, a later one wins when it is
// smaller or larger, or when the box holds a NaN): bit for bit, NaNs, signed
// zeros and infinities included.
TEST_F(EntityMesh, PositionBoundsMatchOneComparisonAfterTheOther) {
  const float nan = std::nanf(""), inf = INFINITY;
  const struct {
    const char* what;
    std::vector<VERTEX> vertices;
  } cases[] = {
      {"plain", {At(1, -2, 3), At(-4, 5, 0.5f), At(2, 0, -6), At(0, 0, 0)}},
      {"NaN first", {At(nan, 1, 2), At(3, nan, -1), At(-2, 4, nan)}},
      {"NaN in between", {At(1, 1, 1), At(nan, nan, nan), At(-1, 2, 0)}},
      {"an axis of NaNs", {At(nan, 1, 2), At(nan, -1, 0)}},
      {"zeros, positive first", {At(0.0f, -0.0f, 0), At(-0.0f, 0.0f, 0)}},
      {"infinities", {At(inf, -inf, 1), At(-inf, inf, 2), At(nan, 0, inf)}},
      {"one vertex", {At(7, -8, 9)}},
  };
  for (const auto& c : cases) {
    // The reference result is worked out with plain comparisons, one vertex at a time, and the
    // gathered runs are then held against it.
    QUORL::BOUNDINGBOX expected;
    float* box[2][3] = {{&expected.minX, &expected.minY, &expected.minZ}, {&expected.maxX, &expected.maxY, &expected.maxZ}};
    for (size_t i = 0; i < c.vertices.size(); i++)
      for (int k = 0; k < 3; k++) {
        const float p = c.vertices[i].position[k];
        float &low = *box[0][k], &high = *box[1][k];
        // low != low is true only for a NaN. A NaN position never replaces a number, but a NaN in
        // the box gives way to whatever comes next: x values NaN, 3, -2 end with a low of -2 and a
        // high of 3. Since -0 < 0 is false, the first zero keeps its sign.
        low = i == 0 || p < low || low != low ? p : low;
        high = i == 0 || p > high || high != high ? p : high;
      }
    MESH::FinishBounds(expected);
    // Every split point is tried, including 0 and the full size, so one of the two runs can be
    // empty and must not disturb the other.
    for (size_t split = 0; split <= c.vertices.size(); split++) {
      MESH::POSITIONBOUNDS gathered;
      gathered.Add(c.vertices.data(), split);
      gathered.Add(c.vertices.data() + split, c.vertices.size() - split);
      QUORL::BOUNDINGBOX found;
      gathered.Finish(found);
      // Comparing bytes is needed because == would call two NaNs different and 0 and -0 equal.
      EXPECT_EQ(std::memcmp(&found, &expected, sizeof found), 0) << c.what << ", runs split at " << split;
    }
  }
  // Nothing added: the box keeps its corners and gets its sizes.
  QUORL::BOUNDINGBOX kept;
  kept.maxX = 3;
  MESH::POSITIONBOUNDS().Finish(kept);
  EXPECT_EQ(kept.maxX, 3.0f);
  // The width comes from the corners already in the box: 3 minus the default minimum of 0.
  EXPECT_EQ(kept.width, 3.0f);
}

TEST_F(EntityMesh, TangentsPerTriangleLastOneWins) {
  // Two triangles share vertices 1 and 2; the second has degenerate UVs.
  const std::vector<VERTEX> vertices = {At(0, 0, 0, 0, 0), At(2, 0, 0, 1, 0), At(0, 3, 0, 0, 1),
                                        At(5, 5, 5, 0.5f, 0.5f)};
  MESH mesh;
  Fill(mesh, vertices, {0, 1, 2});
  // The edge (2,0,0) goes with a step of (1,0) in UV space and (0,3,0) with (0,1). Scaled to
  // length 1 they give the tangent (1,0,0) and the binormal (0,1,0), stored in all three corners.
  for (int i = 0; i < 3; i++) {
    ExpectVector(mesh.GetVertices()[i].tangent, 1, 0, 0);
    ExpectVector(mesh.GetVertices()[i].binormal, 0, 1, 0);
  }
  // No index refers to vertex 3, so it keeps its zeros.
  ExpectVector(mesh.GetVertices()[3].tangent, 0, 0, 0);

  std::vector<VERTEX> degenerate = vertices;
  for (VERTEX& v : degenerate) v.texCoord[0] = v.texCoord[1] = 0.25f;
  // The first triangle's two UV edges are both (0.25, 0.25), so their determinant is 0. The
  // vectors must come out as zeros, not as the infinities or NaNs of a division by it.
  degenerate[0] = vertices[0];  // (0, 0) and twice (0.25, 0.25): still no area in UV space
  Fill(mesh, degenerate, {0, 1, 2, 1, 2, 3});
  for (int i = 0; i < 4; i++) {
    ExpectVector(mesh.GetVertices()[i].tangent, 0, 0, 0);
    ExpectVector(mesh.GetVertices()[i].binormal, 0, 0, 0);
  }

  // Only whole triangles of a GL_TRIANGLES mesh; an index past the end is skipped.
  Fill(mesh, vertices, {0, 1, 2, 3, 1, 9, 0});
  ExpectVector(mesh.GetVertices()[3].tangent, 0, 0, 0);
  ExpectVector(mesh.GetVertices()[0].tangent, 1, 0, 0);
}

TEST_F(EntityMesh, TakeDataMovesTheArraysInAndComputesTangentsOnlyWhenAsked) {
  std::vector<VERTEX> vertices = {At(0, 0, 0, 0, 0), At(2, 0, 0, 1, 0), At(0, 3, 0, 0, 1)};
  // The 7 is a marker: it survives only if TakeData leaves tangents alone when its last argument
  // is false.
  vertices[0].tangent[1] = 7;  // a tangent of the caller's
  std::vector<uint32_t> indices = {0, 1, 2};
  // The address is noted before the move, as finding the same one in the mesh proves that no copy
  // was made.
  const VERTEX* array = vertices.data();
  MESH mesh;
  mesh.TakeData(std::move(vertices), std::move(indices), false);
  EXPECT_EQ(mesh.GetVertices(), array);  // taken over, not copied
  EXPECT_TRUE(vertices.empty());
  EXPECT_TRUE(indices.empty());
  EXPECT_EQ(mesh.GetIndexCount(), 3u);
  ExpectVector(mesh.GetVertices()[0].tangent, 0, 7, 0);
  // Bounds are computed even when tangents are not asked for.
  EXPECT_FLOAT_EQ(mesh.GetBounds().maxY, 3);
  EXPECT_FALSE(mesh.IsUploaded());

  // Asked for, tangents replace the caller's; a NaN position leaves the box alone.
  std::vector<VERTEX> again = {At(0, 0, 0, 0, 0), At(2, 0, 0, 1, 0), At(0, 3, 0, 0, 1), At(NAN, 9, 0)};
  // Overwrites the 9, so vertex 3 has NaN in both x and y and the maxima stay at 2 and 3 from the
  // other vertices.
  again[3].position[1] = NAN;
  mesh.TakeData(std::move(again), {0, 1, 2}, true);
  ExpectVector(mesh.GetVertices()[0].tangent, 1, 0, 0);
  EXPECT_FLOAT_EQ(mesh.GetBounds().maxX, 2);
  EXPECT_FLOAT_EQ(mesh.GetBounds().maxY, 3);

  // SetData from the mesh's own arrays copies them before letting them go.
  mesh.SetData(mesh.GetVertices(), 124 * 4, mesh.GetIndices(), 12);
  EXPECT_EQ(mesh.GetVertexCount(), 4u);
  EXPECT_FLOAT_EQ(mesh.GetVertices()[1].position[0], 2);

  mesh.TakeData({}, {}, true);
  // Empty arrays are reported as null pointers.
  EXPECT_EQ(mesh.GetVertices(), nullptr);
  EXPECT_EQ(mesh.GetIndices(), nullptr);
}

TEST_F(EntityMesh, TangentsOnlyForTriangleMeshes) {
  const std::vector<VERTEX> vertices = {At(0, 0, 0, 0, 0), At(2, 0, 0, 1, 0), At(0, 3, 0, 0, 1)};
  for (uint32_t mode : {GL_LINES, GL_POINTS}) {
    MESH mesh;
    // The mode has to be set before Fill, since tangents are computed while the data is being set.
    // The same vertices and indices do get tangents as triangles, so only the mode makes the
    // difference.
    mesh.SetMode(mode);
    Fill(mesh, vertices, {0, 1, 2});
    for (int i = 0; i < 3; i++) ExpectVector(mesh.GetVertices()[i].tangent, 0, 0, 0);
  }
  MESH shortMesh;
  // Two indices do not make a whole triangle.
  Fill(shortMesh, vertices, {0, 1});
  ExpectVector(shortMesh.GetVertices()[0].tangent, 0, 0, 0);
}

TEST_F(EntityMesh, FlipTexCoordAndAttributeFlags) {
  MESH mesh;
  Fill(mesh, {At(0, 0, 0, 0.25f, 0.75f)}, {});
  // Flipping replaces a coordinate with 1 minus itself: u goes from 0.25 to 0.75, and v below from
  // 0.75 to 0.25.
  mesh.FlipTexCoord(0);
  EXPECT_FLOAT_EQ(mesh.GetVertices()[0].texCoord[0], 0.75f);
  mesh.FlipTexCoord(1);
  EXPECT_FLOAT_EQ(mesh.GetVertices()[0].texCoord[1], 0.25f);
  LogCapture log;
  // There are only components 0 and 1; another number logs one line at level 3.
  mesh.FlipTexCoord(2);
  EXPECT_EQ(log.CountAtLevel(3), 1);

  mesh.AddAttributeFlags(MESH::ATTRIBUTE_COLORS);
  EXPECT_TRUE(mesh.HasAttribute(640));
  EXPECT_FALSE(mesh.HasAttribute(512));
  mesh.AddAttributeFlags(512);
  // 640 is 512 + 128: adding flags merges them with those already set and does not replace them.
  EXPECT_EQ(mesh.GetAttributeFlags(), 640u);
}

TEST_F(EntityMesh, ACopyOwnsItsArraysAndBothAreDestroyed) {
  MESH* original = new MESH;
  original->SetName("card");
  original->SetMode(GL_LINES);
  Fill(*original, {At(1, 2, 3), At(4, 5, 6)}, {0, 1});
  MESH* copy = new MESH(*original);
  MESH assigned;
  Fill(assigned, {At(9, 9, 9)}, {0});
  // The target already holds one vertex and one index; assignment must drop them and take two of
  // each.
  assigned = *original;
  EXPECT_NE(copy->GetVertices(), original->GetVertices());
  EXPECT_EQ(copy->GetName(), "card");
  EXPECT_EQ(copy->GetMode(), static_cast<uint32_t>(GL_LINES));
  // A copy starts without GL names, so it does not share GPU objects with its source.
  EXPECT_EQ(copy->GetVertexArray(), 0u);
  delete original;  // under ASan a shared array would fault below
  EXPECT_FLOAT_EQ(copy->GetVertices()[1].position[2], 6);
  EXPECT_FLOAT_EQ(assigned.GetVertices()[0].position[0], 1);
  EXPECT_EQ(assigned.GetIndexCount(), 2u);
  delete copy;

  MESH* clone = assigned.Clone();
  // Unlike the copy constructor, Clone takes over the vertices but not the name "card" or the
  // GL_LINES mode.
  EXPECT_EQ(clone->GetName(), "");
  EXPECT_EQ(clone->GetMode(), static_cast<uint32_t>(GL_TRIANGLES));
  EXPECT_EQ(clone->GetVertexCount(), 2u);
  clone->Release();  // the last reference deletes it
}

TEST_F(EntityMesh, DestructorLogsAndMakesNoGLCallWithoutAContext) {
  LogCapture log;
  MESH* mesh = new MESH;
  Fill(*mesh, {At(0, 0, 0)}, {0});
  // Kept for the expected text, since the log line prints the address of a mesh that is gone by
  // then.
  const void* address = mesh;
  delete mesh;  // no context in this process: a GL call would crash
  char expected[64];
  std::snprintf(expected, sizeof(expected), "Destroying Mesh %p", address);
  ASSERT_EQ(log.TextsFrom("QUORL::MESH::~MESH").size(), 1u);
  EXPECT_EQ(log.TextsFrom("QUORL::MESH::~MESH")[0], expected);
}

TEST_F(EntityMesh, ColorFromTextLerpAndConstants) {
  struct CASE {
    const char* text;
    COLOR expected;
  } cases[] = {
      {"rgba(0.1,0.2,0.3,0.4)", {0.1f, 0.2f, 0.3f, 0.4f}},
      {"rgba(0.5,0.25)", {0.5f, 0.25f, 0, 1}},
      {"rgba(", {0, 0, 0, 1}},
      {"blue", {0, 0, 0, 1}},
      {"", {0, 0, 0, 1}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    const COLOR colour{std::string(c.text)};
    EXPECT_FLOAT_EQ(colour.R(), c.expected.r);
    EXPECT_FLOAT_EQ(colour.G(), c.expected.g);
    EXPECT_FLOAT_EQ(colour.B(), c.expected.b);
    EXPECT_FLOAT_EQ(colour.A(), c.expected.a);
  }
  const COLOR half = COLOR(0, 0, 0, 0.2f).Lerp(COLOR(1, 0.5f, 0.25f, 0.2f), 0.5f);
  EXPECT_FLOAT_EQ(half.r, 0.5f);
  EXPECT_FLOAT_EQ(half.g, 0.25f);
  EXPECT_FLOAT_EQ(half.b, 0.125f);
  // Lerp does not blend alpha: both ends have 0.2, yet the result is opaque.
  EXPECT_FLOAT_EQ(half.a, 1.0f);

  const COLOR constants[] = {COLOR::BLACK, COLOR::BLUE,   COLOR::GREY, COLOR::GREEN, COLOR::ORANGE,
                             COLOR::PINK,  COLOR::PURPLE, COLOR::RED,  COLOR::WHITE, COLOR::SAND};
  const float values[][3] = {{0, 0, 0},
                             {0, 0, 1},
                             {0.5f, 0.5f, 0.5f},
                             {0, 1, 0},
                             {0.98f, 0.56f, 0},
                             {0.98f, 0.56f, 0.933f},
                             {0.572f, 0.247f, 0.635f},
                             {1, 0, 0},
                             {1, 1, 1},
                             {0.905f, 0.874f, 0.431f}};
  // Rows are matched by position, so the constants and their values must stay in the same order.
  for (int i = 0; i < 10; i++) {
    EXPECT_FLOAT_EQ(constants[i].r, values[i][0]) << i;
    EXPECT_FLOAT_EQ(constants[i].g, values[i][1]) << i;
    EXPECT_FLOAT_EQ(constants[i].b, values[i][2]) << i;
    EXPECT_FLOAT_EQ(constants[i].a, 1) << i;
  }
  EXPECT_FLOAT_EQ(MESH().GetColor().a, 1);
  EXPECT_FLOAT_EQ(COLOR().a, 1);
}

TEST_F(EntityMesh, LibraryFindsByNameAndOwnsReplacedEntries) {
  MESH::LIBRARY* library = MESH::LIBRARY::Instance();
  MESH* first = MESH::New();
  MESH* second = MESH::New();
  library->Add(first);
  library->Add(second);  // both unnamed: only the second is found
  library->Add(second);
  library->Add(nullptr);
  EXPECT_EQ(library->Find(""), second);
  // All three additions use the empty name, so one entry remains. Adding second again changes
  // nothing and null is ignored, while first is no longer found but is still owned by the library.
  EXPECT_EQ(library->GetCount(), 1);

  MESH* named = library->Create("quad");
  EXPECT_EQ(named->GetName(), "quad");
  EXPECT_EQ(library->Create("quad"), named);
  EXPECT_EQ(library->Find("quad"), named);
  EXPECT_EQ(library->Find("missing"), nullptr);

  // Every mesh ever registered is deleted once: three log lines, and ASan
  // would report a leak of `first` or a double free of `second`.
  LogCapture log;
  MESH::LIBRARY::Destroy();
  // The three are first, second and the mesh named "quad".
  EXPECT_EQ(log.TextsFrom("QUORL::MESH::~MESH").size(), 3u);
  EXPECT_EQ(MESH::LIBRARY::Instance()->Find("quad"), nullptr);  // made again on first use
}

TEST_F(EntityMesh, LibraryBuildsOnceWhenTwoThreadsAsk) {
  int builds = 0;
  MESH* found[2] = {};
  std::thread threads[2];
  for (int t = 0; t < 2; t++)
    threads[t] = std::thread([&, t] {
      for (int i = 0; i < 200; i++) {
        // The plain int counter needs the library to run the builder in one thread only; it is
        // read after both threads have been joined.
        found[t] = MESH::LIBRARY::Instance()->FindOrBuild("shared", [&builds](MESH&) { builds++; });
        // Adding an unnamed mesh each round changes the library while the other thread may be
        // searching it. The library owns all 400 and frees them in TearDown.
        MESH::LIBRARY::Instance()->Add(MESH::New());
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(found[0], found[1]);
}

TEST_F(EntityMesh, ApplicationTeardownEmptiesTheLibraryBeforeTheNodes) {
  QUORL::NODE::Create();
  MESH* box = MESH::Box(false);
  LogCapture log;
  // box points to a deleted mesh from here on and must not be used again.
  QUORL::APPLICATION::DestroyAll();
  ASSERT_GE(log.lines.size(), 2u);
  std::vector<std::string> sources;
  for (const LogLine& line : log.lines)
    if (line.source == "QUORL::MESH::~MESH" || line.source == "QUORL::NODE::~NODE") sources.push_back(line.source);
  EXPECT_EQ(sources, (std::vector<std::string>{"QUORL::MESH::~MESH", "QUORL::NODE::~NODE"}));
  EXPECT_EQ(QUORL::NODE::GetRegistryCount(), 0);
  // Made again on first use.
  EXPECT_EQ(MESH::LIBRARY::Instance()->Find("quorl::mesh::box"), nullptr);
  EXPECT_NE(MESH::Box(false), nullptr);
  (void)box;
}

TEST_F(EntityMesh, ShowBoundsAndPrintLogLines) {
  MESH mesh;
  VERTEX corner = At(1, -2, 3, 0.5f, 0.25f);
  corner.normal[2] = 1;
  Fill(mesh, {corner, At(-4, 5, 0.5f)}, {0, 1});
  LogCapture log;
  mesh.ShowBounds();
  mesh.Print();
  const auto bounds = log.TextsFrom("QUORL::MESH::ShowBounds");
  ASSERT_EQ(bounds.size(), 3u);
  // The sizes are maximum minus minimum: 1 - (-4) = 5, 5 - (-2) = 7 and 3 - 0.5 = 2.5.
  EXPECT_EQ(bounds[0], "Width 5.000000 Height 7.000000 Depth 2.500000");
  EXPECT_EQ(bounds[1], "Min x -4.000000 Min y -2.000000 Min z 0.500000");
  EXPECT_EQ(bounds[2], "Max x 1.000000 Max y 5.000000 Max z 3.000000");
  const auto vertices = log.TextsFrom("QUORL::MESH::Print");
  ASSERT_EQ(vertices.size(), 2u);
  // P is the position, N the normal and T the first texture coordinates, each number with six
  // decimals.
  EXPECT_EQ(vertices[0], "[0] P 1.000000 -2.000000 3.000000 N 0.000000 0.000000 1.000000 T 0.500000 0.250000");
}

}  // namespace
