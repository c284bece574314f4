// The glTF reader beside tinygltf on a generated model of 100 000 vertices
// (POSITION, NORMAL, TEXCOORD_0 and 32-bit indices in one .bin file).
// tinygltf parses the JSON and reads the buffer; the loop after it copies the
// three attributes and the indices into 124-byte vertices and an index
// array, what the engine's reader hands to its mesh. The engine's side is
// MODEL::LoadGLTF: file, JSON, buffer, accessors, mesh, node and entity.
// Target: within 1.5 times tinygltf's time; met (about 1.0 to 1.1 times its
// CPU time in BM_Paired: figures in bench/README.md). The engine also
// gathers bounds and builds a material, node and entity; it computes
// tangents only for materials with a normal texture, which this model lacks.
//
// Before timing, both must agree on every value (the engine's normal z
// negation undone).
#include <benchmark/benchmark.h>
#include <tiny_gltf.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ENTITY.h"
#include "GltfWriter.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODEL.h"
#include "NODE.h"
#include "OBJECT.h"
#include "process_status.h"

namespace {

constexpr int Vertices = 100000;

struct MODELFILE {
  MODELFILE() {
    root = "/tmp/quorl-gltfbench-" + std::to_string(getpid());
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(root);
    GltfWriter writer;
    std::vector<float> positions, normals, uvs;
    std::vector<uint32_t> indices;
    for (int i = 0; i < Vertices; i++) {
      const float t = float(i) * 0.001f;
      positions.insert(positions.end(), {t, t * 0.5f, -t});
      normals.insert(normals.end(), {0.0f, 0.6f, 0.8f});
      uvs.insert(uvs.end(), {t - float(int(t)), 0.25f});
    }
    for (int i = 0; i + 2 < Vertices; i += 3)
      indices.insert(indices.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
    const int position = writer.Floats(positions, "VEC3");
    const int normal = writer.Floats(normals, "VEC3");
    const int uv = writer.Floats(uvs, "VEC2");
    const int index =
        writer.Accessor(writer.View(indices.data(), indices.size() * 4), 5125, int(indices.size()), "SCALAR");
    writer.meshes.push_back("{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(position) +
                            ", \"NORMAL\": " + std::to_string(normal) + ", \"TEXCOORD_0\": " + std::to_string(uv) +
                            "}, \"indices\": " + std::to_string(index) + "}]}");
    writer.nodes.push_back(R"({"name": "grid", "mesh": 0})");
    writer.Write(root + "/m", "grid");
    path = root + "/m/grid.gltf";
  }
  ~MODELFILE() { std::filesystem::remove_all(root); }
  std::string root, path;
};

MODELFILE& File() {
  static MODELFILE file;
  return file;
}

// The engine's load; the object freed with what the reader made for it.
QUORL::OBJECT* EngineLoad() { return QUORL::MODEL::LoadGLTF(File().path.c_str(), 0); }
void Free(QUORL::OBJECT* object) {
  delete object;
  QUORL::NODE::DeleteAll();
}

// tinygltf's load and the copy into the engine's vertex layout.
struct PEER {
  std::vector<QUORL::VERTEX> vertices;
  std::vector<uint32_t> indices;
};

template <class T>
const T* AccessorData(const tinygltf::Model& model, int accessor) {
  const tinygltf::Accessor& a = model.accessors[accessor];
  const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
  return reinterpret_cast<const T*>(model.buffers[view.buffer].data.data() + view.byteOffset + a.byteOffset);
}

bool PeerLoad(PEER& peer) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string error, warning;
  if (!loader.LoadASCIIFromFile(&model, &error, &warning, File().path)) return false;
  const tinygltf::Primitive& primitive = model.meshes[0].primitives[0];
  const int position = primitive.attributes.at("POSITION");
  const size_t count = model.accessors[position].count;
  const float* p = AccessorData<float>(model, position);
  const float* n = AccessorData<float>(model, primitive.attributes.at("NORMAL"));
  const float* t = AccessorData<float>(model, primitive.attributes.at("TEXCOORD_0"));
  peer.vertices.assign(count, QUORL::VERTEX{});
  for (size_t i = 0; i < count; i++) {
    QUORL::VERTEX& v = peer.vertices[i];
    std::memcpy(v.position, p + 3 * i, 12);
    std::memcpy(v.normal, n + 3 * i, 12);
    std::memcpy(v.texCoord, t + 2 * i, 8);
  }
  const uint32_t* indices = AccessorData<uint32_t>(model, primitive.indices);
  peer.indices.assign(indices, indices + model.accessors[primitive.indices].count);
  return true;
}

bool SameData() {
  PEER peer;
  if (!PeerLoad(peer)) return false;
  QUORL::OBJECT* object = EngineLoad();
  if (!object || object->GetEntities().size() != 1) return false;
  const QUORL::MESH* mesh = object->GetEntities()[0]->GetMesh();
  bool same = mesh->GetVertexCount() == peer.vertices.size() && mesh->GetIndexCount() == peer.indices.size();
  for (size_t i = 0; same && i < peer.vertices.size(); i++) {
    const QUORL::VERTEX& a = mesh->GetVertices()[i];
    const QUORL::VERTEX& b = peer.vertices[i];
    same = std::memcmp(a.position, b.position, 12) == 0 && a.normal[0] == b.normal[0] && a.normal[1] == b.normal[1] &&
           -a.normal[2] == b.normal[2] && std::memcmp(a.texCoord, b.texCoord, 8) == 0;
  }
  same = same && std::memcmp(mesh->GetIndices(), peer.indices.data(), peer.indices.size() * 4) == 0;
  Free(object);
  return same;
}

void BM_EngineLoad(benchmark::State& state) {
  QUORL::DEBUG::SetLevel(5);
  if (!SameData()) {
    state.SkipWithError("the engine and tinygltf disagree");
    return;
  }
  for (auto _ : state) {
    QUORL::OBJECT* object = EngineLoad();
    benchmark::DoNotOptimize(object);
    Free(object);
  }
  state.SetItemsProcessed(state.iterations() * Vertices);
}
BENCHMARK(BM_EngineLoad)->Unit(benchmark::kMillisecond);

void BM_TinyGltfLoadAndCopy(benchmark::State& state) {
  for (auto _ : state) {
    PEER peer;
    benchmark::DoNotOptimize(PeerLoad(peer));
    benchmark::DoNotOptimize(peer.vertices.data());
  }
  state.SetItemsProcessed(state.iterations() * Vertices);
}
BENCHMARK(BM_TinyGltfLoadAndCopy)->Unit(benchmark::kMillisecond);

// Both sides in turn in every iteration, timed by this thread's CPU clock
// (the shared machine's load spreads wall times far more than CPU times):
// the counters are each side's mean milliseconds and their ratio.
void BM_Paired(benchmark::State& state) {
  QUORL::DEBUG::SetLevel(5);
  double engine = 0.0, peer = 0.0;
  for (auto _ : state) {
    double start = ThreadMilliseconds();
    QUORL::OBJECT* object = EngineLoad();
    benchmark::DoNotOptimize(object);
    Free(object);
    double middle = ThreadMilliseconds();
    {
      PEER copy;
      benchmark::DoNotOptimize(PeerLoad(copy));
      benchmark::DoNotOptimize(copy.vertices.data());
    }
    double end = ThreadMilliseconds();
    engine += middle - start;
    peer += end - middle;
  }
  const double n = double(state.iterations());
  state.counters["engine_ms"] = engine / n;
  state.counters["tinygltf_ms"] = peer / n;
  state.counters["ratio"] = peer > 0.0 ? engine / peer : 0.0;
}
BENCHMARK(BM_Paired)->Unit(benchmark::kMillisecond);

}  // namespace
