// The FBX model reader (GRPMODELFBX) on a text FBX of about 100 000
// triangles made here in memory, laid out as tools/fbxgen.py writes meshes
// (positions, polygon indices, normals by polygon vertex, coordinates
// through an index): the whole document into an object with its unrolled
// mesh, and the array reader alone beside std::from_chars and std::strtod
// on the same one million numbers (values checked equal first).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPMESH.h"
#include "GRPMODELFBX.h"
#include "GRPOBJECT.h"

namespace {

// Times two things: reading a whole generated grid document into an object, and reading one long
// line of numbers with three interchangeable readers. GridDocument and NumberLine build their
// texts once and keep them, and the benchmarks fetch them before their timing loops. The number
// benchmarks share RunReader, which checks a reader against strtod before timing it.
constexpr int GRID = 224;  // 224 x 224 quads: 100 352 triangles

// Writes six decimals. The buffer is ample for the magnitudes used here, at most 12.345; snprintf
// returns the untruncated length, so a text beyond 31 characters would make the append read past
// the buffer.
void Append(std::string& out, double value) {
  char text[32];
  const int length = std::snprintf(text, sizeof(text), "%.6f", value);
  out.append(text, static_cast<size_t>(length));
}

// Writes one FBX array node: the element count after the star, then all values on a single
// comma-separated line. Integers go through to_string, as indices must not gain decimals.
template <class T>
void AppendArray(std::string& out, const char* name, const std::vector<T>& values, const char* indent) {
  out += indent;
  out += name;
  out += ": *" + std::to_string(values.size()) + " {\n" + indent + "\ta: ";
  for (size_t i = 0; i < values.size(); i++) {
    if (i) out += ',';
    if constexpr (std::is_integral_v<T>)
      out += std::to_string(values[i]);
    else
      Append(out, values[i]);
  }
  out += "\n";
  out += indent;
  out += "}\n";
}

const std::string& GridDocument() {
  static const std::string text = [] {
    std::vector<double> points, normals, uvs;
    std::vector<int32_t> corners, uvIndex;
    for (int y = 0; y <= GRID; y++)
      for (int x = 0; x <= GRID; x++) {
        // The z term steps through 0 to 0.006, so the grid is not flat.
        points.insert(points.end(), {x * 0.01, y * 0.01, (x * y % 7) * 0.001});
        uvs.insert(uvs.end(), {x / double(GRID), y / double(GRID)});
      }
    for (int y = 0; y < GRID; y++)
      for (int x = 0; x < GRID; x++) {
        // Corners of one quad, with GRID + 1 points to a row. The first quad has a = 0, b = 1, c =
        // 226 and d = 225.
        const int a = y * (GRID + 1) + x, b = a + 1, c = a + GRID + 2, d = a + GRID + 1;
        // Two triangles, abc and acd. FBX marks the last corner of a polygon by its bitwise
        // complement, so the first quad is written 0, 1, -227, 0, 226, -226.
        for (int corner : {a, b, ~c, a, c, ~d}) {
          corners.push_back(corner);
          // Coordinate indices carry no end mark, so the complement is undone: -227 becomes 226
          // again.
          uvIndex.push_back(corner < 0 ? ~corner : corner);
          normals.insert(normals.end(), {0.0, 0.0, 1.0});
        }
      }
    std::string out =
        "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n"
        "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n"
        "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",1\n\t}\n}\n"
        "Documents:  {\n\tCount: 1\n}\nReferences:  {\n}\nDefinitions:  {\n\tVersion: 100\n}\nObjects:  {\n"
        "\tModel: 10, \"Model::Grid\", \"Mesh\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n\t\t}\n\t}\n"
        "\tGeometry: 20, \"Geometry::\", \"Mesh\" {\n";
    AppendArray(out, "Vertices", points, "\t\t");
    AppendArray(out, "PolygonVertexIndex", corners, "\t\t");
    out +=
        "\t\tLayerElementNormal: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
        "\t\t\tReferenceInformationType: \"Direct\"\n";
    AppendArray(out, "Normals", normals, "\t\t\t");
    out +=
        "\t\t}\n\t\tLayerElementUV: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
        "\t\t\tReferenceInformationType: \"IndexToDirect\"\n";
    AppendArray(out, "UV", uvs, "\t\t\t");
    AppendArray(out, "UVIndex", uvIndex, "\t\t\t");
    // The connections put model 10 under the root, 0, and geometry 20 under the model; these ids
    // must match the ones in the Objects section.
    out += "\t\t}\n\t}\n}\nConnections:  {\n\tC: \"OO\",10,0\n\tC: \"OO\",20,10\n}\n";
    return out;
  }();
  return text;
}

void BM_ReadDocumentWithMesh(benchmark::State& state) {
  const std::string& text = GridDocument();
  for (auto _ : state) {
    GRPMODELFBX reader;
    std::unique_ptr<GRPOBJECT> object(reader.ParseDocument(text));
    GRPELEMENT* grid = object ? object->FindElement("Model::Grid") : nullptr;
    // The mesh is unrolled, six vertices to a quad: 224 * 224 * 6 = 301056. The check runs in
    // every iteration, so a partial load never counts as a fast one.
    if (!grid || grid->GetMesh()->GetVertexCount() != GRID * GRID * 6) {
      state.SkipWithError("the grid did not load whole");
      break;
    }
    benchmark::DoNotOptimize(grid->GetMesh()->GetVertices());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["triangles"] = GRID * GRID * 2;
}
BENCHMARK(BM_ReadDocumentWithMesh)->Unit(benchmark::kMillisecond);

// One million numbers of the kind a vertex array holds.
const std::string& NumberLine() {
  static const std::string text = [] {
    std::string out = "a: ";
    for (int i = 0; i < 1000000; i++) {
      if (i) out += ',';
      // Values run from -12.345 to 12.332655 and repeat every 2000 numbers.
      Append(out, (i % 2000 - 1000) * 0.012345);
    }
    return out + "\n";
  }();
  return text;
}

using READER = void (*)(const std::string&, std::vector<double>&);

// The returned array is owned here and freed on return. Its allocation and the copy into out are
// part of the measured time.
void ReadOurs(const std::string& text, std::vector<double>& out) {
  std::unique_ptr<double[]> values(FBX::ParseDoubleArray(text.data(), text.data() + text.size(), 1000000));
  out.assign(values.get(), values.get() + 1000000);
}

void ReadFromChars(const std::string& text, std::vector<double>& out) {
  out.clear();
  // Skips the three characters of the "a: " prefix, which from_chars would reject.
  const char* p = text.data() + 3;
  const char* end = text.data() + text.size();
  while (p < end && out.size() < 1000000) {
    double value = 0.0;
    auto [next, error] = std::from_chars(p, end, value);
    // Stopping early leaves out short, which RunReader's comparison then reports.
    if (error != std::errc()) break;
    out.push_back(value);
    // Steps over the comma, or over the newline after the last number.
    p = next + 1;
  }
}

void ReadStrtod(const std::string& text, std::vector<double>& out) {
  out.clear();
  const char* p = text.data() + 3;
  // Only the count ends this loop, so the text must hold at least a million numbers.
  while (out.size() < 1000000) {
    char* next = nullptr;
    out.push_back(std::strtod(p, &next));
    p = next + 1;
  }
}

void RunReader(benchmark::State& state, READER read) {
  const std::string& text = NumberLine();
  std::vector<double> expected, values;
  ReadStrtod(text, expected);
  read(text, values);
  // Exact equality is intended, with no tolerance. This first read also grows values to full size,
  // so the timed passes reuse its storage.
  if (values != expected) {
    state.SkipWithError("the numbers differ from strtod's");
    return;
  }
  for (auto _ : state) {
    read(text, values);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Numbers_ParseDoubleArray(benchmark::State& state) { RunReader(state, ReadOurs); }
void BM_Numbers_from_chars(benchmark::State& state) { RunReader(state, ReadFromChars); }
void BM_Numbers_strtod(benchmark::State& state) { RunReader(state, ReadStrtod); }
BENCHMARK(BM_Numbers_ParseDoubleArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Numbers_from_chars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Numbers_strtod)->Unit(benchmark::kMillisecond);

}  // namespace
