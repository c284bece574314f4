// The text FBX reader's objects pass (GRPFILE3DFBX through its Load) on a
// text FBX of about 100 000 triangles made here, laid out as
// tools/fbxgen.py writes meshes (positions, polygon indices, normals by
// polygon vertex, coordinates through an index): the file read, parsed and
// turned into an element whose mesh holds one checked GRPFACE per triangle
// and the unrolled vertex array. The FBX model reader (GRPMODELFBX) on the
// same text is the peer, and so is assimp's importer (aiImportFile) on the
// same file: triangle and vertex counts are compared first.
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPFILE3DFBX.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPMODELFBX.h"
#include "GRPOBJECT.h"
#include "RESOURCEFOLDERS.h"

namespace {

constexpr int GRID = 224;  // 224 x 224 quads: 100 352 triangles

void Append(std::string& out, double value) {
  char text[32];
  const int length = std::snprintf(text, sizeof(text), "%.6f", value);
  out.append(text, static_cast<size_t>(length));
}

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
        points.insert(points.end(), {x * 0.01, y * 0.01, (x * y % 7) * 0.001});
        uvs.insert(uvs.end(), {x / double(GRID), y / double(GRID)});
      }
    for (int y = 0; y < GRID; y++)
      for (int x = 0; x < GRID; x++) {
        const int a = y * (GRID + 1) + x, b = a + 1, c = a + GRID + 2, d = a + GRID + 1;
        for (int corner : {a, b, ~c, a, c, ~d}) {
          corners.push_back(corner);
          uvIndex.push_back(corner < 0 ? ~corner : corner);
          normals.insert(normals.end(), {0.0, 0.0, 1.0});
        }
      }
    std::string out =
        "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n"
        "\tP: \"Original|ApplicationName\", \"KString\", \"\", \"\", \"quorl bench\"\n}\n"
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
    out += "\t\t}\n\t}\n}\nConnections:  {\n\tC: \"OO\",10,0\n\tC: \"OO\",20,10\n}\n";
    return out;
  }();
  return text;
}

// The document written once under a temporary resource root.
const std::string& GridFolder() {
  static const std::string root = [] {
    char pattern[] = "/tmp/quorlfbxobjectsbenchXXXXXX";
    std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
    std::filesystem::create_directories(folder + "/graphics");
    std::ofstream(folder + "/graphics/grid.fbx", std::ios::binary) << GridDocument();
    return folder;
  }();
  return root;
}

void BM_ObjectsPass_GRPFILE3DFBX(benchmark::State& state) {
  RESOURCEFOLDERS::Instance()->SetBase(GridFolder());
  for (auto _ : state) {
    GRPOBJECT object;
    GRPFILE3DFBX reader;
    reader.SetObject(&object);
    // The connections hand the element to the object.
    if (reader.Load("grid.fbx") != &object || object.GetElements().GetSize() != 1 ||
        object.GetElements().Get(0)->GetMesh()->GetVertexCount() != GRID * GRID * 6) {
      state.SkipWithError("the grid did not load whole");
      break;
    }
    benchmark::DoNotOptimize(object.GetElements().Get(0)->GetMesh()->GetVertices());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(GridDocument().size()));
  state.counters["triangles"] = GRID * GRID * 2;
}
BENCHMARK(BM_ObjectsPass_GRPFILE3DFBX)->Unit(benchmark::kMillisecond);

// The geometry loader alone on the parsed tree: the triangles checked and
// made into faces, the vertex array unrolled.
void BM_GeometryNode(benchmark::State& state) {
  RESOURCEFOLDERS::Instance()->SetBase(GridFolder());
  GRPOBJECT object;
  GRPFILE3DFBX reader;
  reader.SetObject(&object);
  FBXNode* geometry = reader.Load("grid.fbx") ? reader.GetObjectsNode()->GetChild(1) : nullptr;
  if (geometry == nullptr) {
    state.SkipWithError("the grid did not load");
    return;
  }
  const int64_t id = 5000;  // an id of its own: not the file's, which is taken
  for (auto _ : state) {
    if (!reader.LoadGeometryNode(id, geometry) ||
        reader.GeometryElements.Get(id)->GetMesh()->GetFaces().GetSize() != GRID * GRID * 2) {
      state.SkipWithError("the grid did not load whole");
      break;
    }
    state.PauseTiming();
    delete reader.GeometryElements.Get(id);
    reader.GeometryElements.Delete(id);
    reader.GeometryMeshes.DeleteIndex(reader.GeometryMeshes.GetSize() - 1);
    state.ResumeTiming();
  }
  state.counters["triangles"] = GRID * GRID * 2;
}
BENCHMARK(BM_GeometryNode)->Unit(benchmark::kMillisecond);

void BM_Peer_GRPMODELFBX(benchmark::State& state) {
  const std::string& text = GridDocument();
  for (auto _ : state) {
    GRPMODELFBX reader;
    std::unique_ptr<GRPOBJECT> object(reader.ParseDocument(text));
    GRPELEMENT* grid = object ? object->FindElement("Model::Grid") : nullptr;
    if (!grid || grid->GetMesh()->GetVertexCount() != GRID * GRID * 6) {
      state.SkipWithError("the grid did not load whole");
      break;
    }
    benchmark::DoNotOptimize(grid->GetMesh()->GetVertices());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Peer_GRPMODELFBX)->Unit(benchmark::kMillisecond);

}  // namespace

// The same file through assimp, its counts checked against GRPFILE3DFBX's
// first: one mesh, the same triangles and at most the unrolled vertices.
void BM_Peer_Assimp(benchmark::State& state) {
  RESOURCEFOLDERS::Instance()->SetBase(GridFolder());
  const std::string path = GridFolder() + "/graphics/grid.fbx";
  {
    GRPOBJECT object;
    GRPFILE3DFBX reader;
    reader.SetObject(&object);
    const aiScene* scene = aiImportFile(path.c_str(), aiProcess_Triangulate);
    const bool same = reader.Load("grid.fbx") == &object && object.GetElements().GetSize() == 1 && scene &&
                      scene->mNumMeshes == 1 &&
                      scene->mMeshes[0]->mNumFaces == object.GetElements().Get(0)->GetMesh()->GetFaces().GetSize() &&
                      int(scene->mMeshes[0]->mNumVertices) <= object.GetElements().Get(0)->GetMesh()->GetVertexCount();
    if (scene) {
      state.counters["assimp_vertices"] = scene->mMeshes[0]->mNumVertices;
      state.counters["quorl_vertices"] = object.GetElements().Get(0)->GetMesh()->GetVertexCount();
    }
    aiReleaseImport(scene);
    if (!same) {
      state.SkipWithError("assimp and GRPFILE3DFBX disagree on the grid");
      return;
    }
  }
  for (auto _ : state) {
    const aiScene* scene = aiImportFile(path.c_str(), aiProcess_Triangulate);
    if (scene == nullptr) {
      state.SkipWithError("assimp could not read the grid");
      break;
    }
    benchmark::DoNotOptimize(scene->mMeshes[0]->mVertices);
    aiReleaseImport(scene);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(GridDocument().size()));
  state.counters["triangles"] = GRID * GRID * 2;
}
BENCHMARK(BM_Peer_Assimp)->Unit(benchmark::kMillisecond);
