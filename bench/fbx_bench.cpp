// The text FBX reader's array readers over 1,000,000 values beside the C
// library's strtod/strtol loops and std::from_chars over the same text. Every
// reader's values are checked against strtod's (1e-12 relative) and strtol's
// before anything is timed. Further down: whole files against Assimp and a
// bone palette against GLM.
#include <assimp/Importer.hpp>
#include <assimp/mesh.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ENTITY.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "MODELFBX.h"
#include "NODE.h"
#include "OBJECT.h"
#include "SKELETON.h"

namespace {

// Times number-array readers on generated text, then whole-file loads and bone palettes, each
// beside a library doing the same job. The inputs are function-local statics, built on first use
// and shared by the benchmarks that need them. In each group the engine's array reader, loader or
// palette benchmark first compares results and skips itself with an error when they differ; the
// peers' benchmarks only run their loops. Loads also fill global stores, which have to be emptied
// between one load and the next.
constexpr int64_t Count = 1000000;

// An array block's body as the grammar leaves it: "a: " + values + NUL.
struct BODY {
  std::string text;
  std::string_view View() const { return text; }
  // Steps over the three characters "a: " so that the loops start on the first number's digit or
  // sign.
  const char* Values() const { return text.c_str() + 3; }
};

// Vertex-like coordinates as exporters write them (%.17g, some with exponents).
const BODY& Doubles() {
  static const BODY body = [] {
    std::mt19937_64 random(46);
    std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
    BODY made{"a: "};
    char number[40];
    for (int64_t i = 0; i < Count; ++i) {
      // Every 50th value shrinks to at most 0.00005 in size. %.17g switches to an exponent below
      // 0.0001, so 250 becomes 2.5e-05 in form and the readers meet both notations.
      const double value = i % 50 == 0 ? coordinate(random) * 1e-7 : coordinate(random);
      // Seventeen significant digits are enough to read any double back exactly. Only the first
      // number goes without a leading comma.
      std::snprintf(number, sizeof number, i ? ",%.17g" : "%.17g", value);
      made.text += number;
    }
    // Appended as a real character, the NUL counts in size(), so View() covers it. It also stands
    // where a comma would after the last number, and the loops can step over it in the same way.
    made.text += '\0';
    return made;
  }();
  return body;
}

// Polygon vertex indices: ascending with every third one complemented.
const BODY& Ints() {
  static const BODY body = [] {
    BODY made{"a: "};
    for (int64_t i = 0; i < Count; ++i) {
      // -1 - i is the bitwise complement of i: index 2 is written as -3. FBX marks the last corner
      // of a polygon like this, so the list reads as triangles.
      const int32_t value = i % 3 == 2 ? int32_t(-1 - i) : int32_t(i);
      made.text += (i ? "," : "") + std::to_string(value);
    }
    made.text += '\0';
    return made;
  }();
  return body;
}

// Reads exactly Count numbers, each followed by a single separator. strtod leaves end on that
// separator and the next number starts one character later; a space or a second separator in the
// text would break this stepping for the from_chars loops.
std::vector<double> Strtod(const BODY& body) {
  std::vector<double> values(Count);
  const char* p = body.Values();
  for (double& value : values) {
    char* end = nullptr;
    value = std::strtod(p, &end);
    p = end + 1;
  }
  return values;
}

std::vector<double> FromCharsDouble(const BODY& body) {
  std::vector<double> values(Count);
  const char* p = body.Values();
  const char* end = body.text.data() + body.text.size();
  // ptr is the first character not consumed, the comma or the final NUL. After the last number p
  // therefore equals end and never passes it.
  for (double& value : values) p = std::from_chars(p, end, value).ptr + 1;
  return values;
}

std::vector<int32_t> Strtol(const BODY& body) {
  std::vector<int32_t> values(Count);
  const char* p = body.Values();
  for (int32_t& value : values) {
    char* end = nullptr;
    value = int32_t(std::strtol(p, &end, 10));
    p = end + 1;
  }
  return values;
}

std::vector<int32_t> FromCharsInt(const BODY& body) {
  std::vector<int32_t> values(Count);
  const char* p = body.Values();
  const char* end = body.text.data() + body.text.size();
  for (int32_t& value : values) p = std::from_chars(p, end, value).ptr + 1;
  return values;
}

// Parses the same text three ways and takes strtod's values as the reference. The tolerance scales
// with the value: 250 allows a difference of 2.5e-10, and an expected zero would demand an exact
// match.
bool CheckDoubles() {
  const std::vector<double> expected = Strtod(Doubles());
  const std::vector<double> ours = QUORL::FBX::ReadDoubleArray(Doubles().View(), Count);
  const std::vector<double> charconv = FromCharsDouble(Doubles());
  for (int64_t i = 0; i < Count; ++i) {
    const double tolerance = std::fabs(expected[i]) * 1e-12;
    if (std::fabs(ours[i] - expected[i]) > tolerance || std::fabs(charconv[i] - expected[i]) > tolerance) {
      std::fprintf(stderr, "value %lld differs: %.17g %.17g %.17g\n", (long long)i, expected[i], ours[i], charconv[i]);
      return false;
    }
  }
  return true;
}

// Integers must match exactly in all readers. Both engine readers report into the same status, so
// it is tested again at the end, after they have run; the chain stops at the first mismatch.
bool CheckInts() {
  QUORL::FBX::CONVERSION status;
  const std::vector<int32_t> expected = Strtol(Ints());
  return !status.failed && QUORL::FBX::ReadInt32Array(Ints().View(), Count, status) == expected &&
         QUORL::FBX::ReadIntArray(Ints().View(), Count, status) == expected && FromCharsInt(Ints()) == expected &&
         !status.failed;
}

void ReadDoubleArray(benchmark::State& state) {
  // The check sits outside the timing loop. Its first call also builds the text, so no iteration
  // pays for that.
  if (!CheckDoubles()) return state.SkipWithError("values differ");
  for (auto _ : state) benchmark::DoNotOptimize(QUORL::FBX::ReadDoubleArray(Doubles().View(), Count));
  state.SetItemsProcessed(state.iterations() * Count);
}

void StrtodLoop(benchmark::State& state) {
  // Builds the text before the loop; otherwise the first timed iteration would include formatting
  // a million numbers.
  Doubles();
  for (auto _ : state) benchmark::DoNotOptimize(Strtod(Doubles()));
  state.SetItemsProcessed(state.iterations() * Count);
}

void FromCharsDoubleLoop(benchmark::State& state) {
  Doubles();
  for (auto _ : state) benchmark::DoNotOptimize(FromCharsDouble(Doubles()));
  state.SetItemsProcessed(state.iterations() * Count);
}

void ReadInt32Array(benchmark::State& state) {
  if (!CheckInts()) return state.SkipWithError("values differ");
  QUORL::FBX::CONVERSION status;
  for (auto _ : state) benchmark::DoNotOptimize(QUORL::FBX::ReadInt32Array(Ints().View(), Count, status));
  state.SetItemsProcessed(state.iterations() * Count);
}

void StrtolLoop(benchmark::State& state) {
  // As with the doubles, this call keeps the building of the text out of the timing.
  Ints();
  for (auto _ : state) benchmark::DoNotOptimize(Strtol(Ints()));
  state.SetItemsProcessed(state.iterations() * Count);
}

void FromCharsIntLoop(benchmark::State& state) {
  Ints();
  for (auto _ : state) benchmark::DoNotOptimize(FromCharsInt(Ints()));
  state.SetItemsProcessed(state.iterations() * Count);
}

}  // namespace

BENCHMARK(ReadDoubleArray)->Unit(benchmark::kMillisecond);
BENCHMARK(StrtodLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(FromCharsDoubleLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadInt32Array)->Unit(benchmark::kMillisecond);
BENCHMARK(StrtolLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(FromCharsIntLoop)->Unit(benchmark::kMillisecond);

// ============================================================ whole files and bone palettes
//
// MODEL::LoadFBX (the full build: nodes, materials, a mesh of a vertex per
// corner, the entity) of generated 1 MB and 10 MB files beside Assimp's
// import of the same files with no post-processing, after checking both give
// the same corners at the same positions. Then a 128-bone palette
// (SKELETON::ComputeMatrices) beside the same products in GLM.

namespace {

// A grid of triangles with normals and UVs by corner, about `bytes` long.
std::string GridFile(size_t bytes) {
  // Allows about 260 bytes of text per grid point. For 1 MB, 1048576 / 260 is about 4033, whose
  // root is cut to 63, giving a side of 65. Adding 2 also guarantees at least one cell for a tiny
  // size.
  const int side = int(std::sqrt(double(bytes) / 260.0)) + 2;
  std::string vertices, indices, normals, uvs;
  char number[64];
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      std::snprintf(number, sizeof number, "%s%.6f,%.6f,%.6f", vertices.empty() ? "" : ",", x * 0.173, y * 0.291,
                    std::sin(x * 0.1) * std::cos(y * 0.07));
      vertices += number;
    }
  int corners = 0;
  for (int y = 0; y + 1 < side; ++y)
    for (int x = 0; x + 1 < side; ++x) {
      // The corners of one cell, row by row. With a side of 65 the first cell has a = 0, b = 1, c
      // = 65, d = 66 and gives the triangles 0, 1, 66 and 0, 66, 65.
      const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      const int triangles[2][3] = {{a, b, d}, {a, d, c}};
      for (const auto& t : triangles) {
        // The third index is stored as its complement to close the polygon: 66 becomes -67.
        std::snprintf(number, sizeof number, "%s%d,%d,%d", indices.empty() ? "" : ",", t[0], t[1], -1 - t[2]);
        indices += number;
        for (int k = 0; k < 3; ++k) {
          // Normals and UVs are written once per corner, repeating for shared points, because the
          // file declares them as ByPolygonVertex and Direct.
          normals += normals.empty() ? "0,0,1" : ",0,0,1";
          // The remainder is the point's column and the quotient its row. Dividing by side keeps
          // both below 1: column 64 of 65 gives 0.9846.
          std::snprintf(number, sizeof number, "%s%.4f,%.4f", uvs.empty() ? "" : ",", (t[k] % side) / double(side),
                        (t[k] / side) / double(side));
          uvs += number;
          ++corners;
        }
      }
    }
  const std::string count = std::to_string(corners);
  // The number after each asterisk must equal the count of values in its block. A side of 65 gives
  // 65 x 65 x 3 = 12675 coordinates and 64 x 64 x 6 = 24576 corners, hence three times as many
  // normal values and twice as many UV values. The connections at the end name the child first:
  // model 1000 hangs on the root 0, geometry 2000 and material 3000 on the model.
  return "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
         "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n"
         "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",1\n\t}\n}\n"
         "Documents:  {\n\tCount: 1\n}\nReferences:  {\n}\nDefinitions:  {\n\tVersion: 100\n}\nObjects:  {\n"
         "\tGeometry: 2000, \"Geometry::\", \"Mesh\" {\n"
         "\t\tVertices: *" +
         std::to_string(side * side * 3) + " {\n\t\t\ta: " + vertices + "\n\t\t}\n\t\tPolygonVertexIndex: *" + count +
         " {\n\t\t\ta: " + indices +
         "\n\t\t}\n\t\tGeometryVersion: 124\n"
         "\t\tLayerElementNormal: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"\"\n"
         "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"Direct\"\n"
         "\t\t\tNormals: *" +
         std::to_string(corners * 3) + " {\n\t\t\t\ta: " + normals +
         "\n\t\t\t}\n\t\t}\n"
         "\t\tLayerElementUV: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"UVMap\"\n"
         "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"Direct\"\n"
         "\t\t\tUV: *" +
         std::to_string(corners * 2) + " {\n\t\t\t\ta: " + uvs +
         "\n\t\t\t}\n\t\t}\n"
         "\t\tLayer: 0 {\n\t\t\tVersion: 100\n\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementNormal\"\n"
         "\t\t\t\tTypedIndex: 0\n\t\t\t}\n\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementUV\"\n"
         "\t\t\t\tTypedIndex: 0\n\t\t\t}\n\t\t}\n\t}\n"
         "\tModel: 1000, \"Model::Grid\", \"Mesh\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n"
         "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",0,0,0\n\t\t}\n\t}\n"
         "\tMaterial: 3000, \"Material::grid\", \"\" {\n\t\tVersion: 102\n\t\tProperties70:  {\n"
         "\t\t\tP: \"DiffuseColor\", \"Color\", \"\", \"A\",0.8,0.8,0.8\n\t\t}\n\t}\n"
         "}\nConnections:  {\n\tC: \"OO\",1000,0\n\tC: \"OO\",2000,1000\n\tC: \"OO\",3000,1000\n}\n";
}

// The file of about `megabytes` MB under /tmp, written once per run.
const std::string& GridPath(int megabytes) {
  // References to std::map entries stay valid when others are added, so a returned path survives
  // later calls with another size.
  static std::map<int, std::string> paths;
  std::string& path = paths[megabytes];
  if (path.empty()) {
    path = std::filesystem::temp_directory_path() / ("quorl_bench_grid_" + std::to_string(megabytes) + "mb.fbx");
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is handed out. The shift turns megabytes into bytes: 10 gives 10485760.
    std::ofstream(path, std::ios::binary) << GridFile(size_t(megabytes) << 20);
  }
  return path;
}

// Deletes the object first, then empties the global stores, so that the next load starts without
// leftovers from this one. A null object from a failed load is fine, since deleting null does
// nothing.
void ReleaseLoaded(QUORL::OBJECT* object) {
  delete object;
  QUORL::ENTITY::DeleteAll();
  QUORL::MESH::LIBRARY::Destroy();
  QUORL::MATERIAL::LIBRARY::Destroy();
  QUORL::NODE::DeleteAll();
}

// Our corners and Assimp's vertices, position by position (Assimp keeps the
// corners of one material in file order, as we do).
bool SameCorners(const std::string& path) {
  QUORL::OBJECT* object = QUORL::MODEL::LoadFBX(path.c_str(), 0, 3);
  Assimp::Importer importer;
  // The importer owns the scene, so the comparison has to finish while the importer is still
  // alive.
  const aiScene* scene = importer.ReadFile(path, 0);
  // Tested before any pointer is followed: both loads must have succeeded and given a single mesh
  // and a single entity.
  bool same = object && scene && scene->mNumMeshes == 1 && object->GetEntities().size() == 1;
  if (same) {
    const QUORL::MESH* mesh = object->GetEntities()[0]->GetMesh();
    const aiMesh* theirs = scene->mMeshes[0];
    same = mesh->GetVertexCount() == theirs->mNumVertices;
    // Testing same in the condition keeps the loop from indexing when the vertex counts differ and
    // ends it at the first corner that does not match.
    for (uint32_t i = 0; same && i < theirs->mNumVertices; ++i)
      for (int c = 0; c < 3; ++c)
        same = same && std::fabs(mesh->GetVertices()[i].position[c] - theirs->mVertices[i][c]) < 1e-5f;
    std::printf("%s: %u corners, %s\n", path.c_str(), mesh->GetVertexCount(), same ? "equal" : "DIFFERENT");
  }
  // Only now, because the mesh read above goes away with the stores.
  ReleaseLoaded(object);
  return same;
}

void LoadWithQuorl(benchmark::State& state) {
  const std::string& path = GridPath(int(state.range(0)));
  if (!SameCorners(path)) {
    state.SkipWithError("the readers disagree");
    return;
  }
  for (auto _ : state) {
    QUORL::OBJECT* object = QUORL::MODEL::LoadFBX(path.c_str(), 0, 3);
    benchmark::DoNotOptimize(object);
    // Emptying the stores is needed after every load but is not part of loading, so the clock
    // stands still meanwhile.
    state.PauseTiming();
    ReleaseLoaded(object);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

void LoadWithAssimp(benchmark::State& state) {
  const std::string& path = GridPath(int(state.range(0)));
  for (auto _ : state) {
    // A new importer for every pass; it frees its scene at the end of the iteration.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    benchmark::DoNotOptimize(scene);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

// 128 nodes with parents and turns, and a skeleton of a bone per node. The
// GLM palette reads the same node and bone matrices each time, as a palette
// must (the nodes move between frames), and multiplies them as glm::mat4.
struct PALETTE {
  // Declared before the skeleton, so that the skeleton attached to it is destroyed first.
  QUORL::OBJECT object;
  QUORL::SKELETON skeleton;
  std::vector<glm::mat4> products;

  PALETTE() {
    for (int i = 0; i < 128; ++i) {
      QUORL::NODE* node = QUORL::NODE::Create();
      node->SetName("bone" + std::to_string(i));
      node->SetPosition(float(i) * 0.1f, 1.0f, -0.5f * float(i % 7));
      node->SetRotation(float(i), float(3 * i % 360), 10.0f);
      // Each node hangs on the one added just before it, which makes a single chain of 128 below
      // the root. The parent must be read before AddNode, while back() is still the previous node,
      // whose world matrix was updated in its own round.
      node->SetParent(i ? object.GetNodes().back() : object.GetRootNode());
      node->UpdateLocalMatrix();
      node->UpdateWorldMatrix();
      object.AddNode(node);
      QUORL::SKELETON::BONE* bone = skeleton.AddBone();
      // Bone i and node i share a name and an index; Glm() pairs them by index.
      bone->name = node->GetName();
      bone->offsetMatrix.RotateXYZ(float(i % 30), 5.0f, float(i % 11));
      bone->offsetMatrix.elements[12] = -float(i) * 0.1f;
    }
    // Attached only when all nodes and bones exist.
    skeleton.Attach(&object);
    products.resize(128);
  }
  void Glm() {
    const std::vector<QUORL::NODE*>& nodes = object.GetNodes();
    const std::vector<QUORL::SKELETON::BONE*>& bones = skeleton.GetBones();
    for (size_t i = 0; i < 128; ++i)
      products[i] =
          glm::make_mat4(nodes[i]->GetWorldMatrixOrLocal().elements) * glm::make_mat4(bones[i]->offsetMatrix.elements);
  }
  // Computes both palettes afresh and compares all 128 x 16 = 2048 elements with an absolute
  // tolerance, which also leaves both filled before timing.
  bool Agree() {
    skeleton.ComputeMatrices();
    Glm();
    for (int i = 0; i < 128; ++i)
      for (int e = 0; e < 16; ++e)
        if (std::fabs(skeleton.GetPaletteEntry(i)[e] - glm::value_ptr(products[size_t(i)])[e]) > 1e-5f) return false;
    return true;
  }
};

PALETTE& Palette() {
  static PALETTE palette;
  return palette;
}

void PaletteWithSkeleton(benchmark::State& state) {
  PALETTE& palette = Palette();
  if (!palette.Agree()) {
    state.SkipWithError("the palettes differ");
    return;
  }
  for (auto _ : state) {
    palette.skeleton.ComputeMatrices();
    // Handing over the last entry keeps the computed palette in use, so the work cannot be
    // optimised away.
    benchmark::DoNotOptimize(palette.skeleton.GetPaletteEntry(127));
  }
}

void PaletteWithGlm(benchmark::State& state) {
  PALETTE& palette = Palette();
  for (auto _ : state) {
    palette.Glm();
    benchmark::DoNotOptimize(palette.products.data());
  }
}

}  // namespace

// The argument is the file size in megabytes, which GridPath turns into a file; both loaders read
// the same one.
BENCHMARK(LoadWithQuorl)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadWithAssimp)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(PaletteWithSkeleton);
BENCHMARK(PaletteWithGlm);
