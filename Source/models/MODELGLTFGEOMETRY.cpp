// QUORL::MODELGLTF's geometry: accessors decoded into streams, the streams
// of every mesh, one QUORL::MESH per primitive and the morph targets.
//
// An accessor is decoded only when every element lies inside its buffer
// (checked in 64 bits); a bad index, view or buffer gives an empty stream
// and one log line, so a broken file loses that attribute and nothing more.
// Streams of any component type become vertex data through STREAM::Float,
// which converts integers by their type (honouring "normalized").
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "GRPVECTOR.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODELGLTF.h"
#include "MORPH.h"

namespace QUORL {

namespace {

constexpr const char* ReadSource = "QUORL::MODELGLTF::ReadAccessor";

bool KnownComponentType(int32_t type) {
  return type == 5120 || type == 5121 || type == 5122 || type == 5123 || type == 5125 || type == 5126;
}

template <class LIST>
bool InRange(int32_t index, const LIST& list) {
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

template <class T>
T LoadValue(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

}  // namespace

// ================================================================ stream values

float GLTF::STREAM::Float(size_t k) const {
  const size_t at = k * static_cast<size_t>(componentSize);
  if (componentSize <= 0 || at + componentSize > data.size()) return 0.0f;
  const uint8_t* p = data.data() + at;
  switch (componentType) {
    case 5126: return LoadValue<float>(p);
    case 5120: {
      const float v = static_cast<float>(LoadValue<int8_t>(p));
      return normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case 5121: {
      const float v = static_cast<float>(*p);
      return normalized ? v / 255.0f : v;
    }
    case 5122: {
      const float v = static_cast<float>(LoadValue<int16_t>(p));
      return normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case 5123: {
      const float v = static_cast<float>(LoadValue<uint16_t>(p));
      return normalized ? v / 65535.0f : v;
    }
    case 5125: {
      const double v = static_cast<double>(LoadValue<uint32_t>(p));
      return static_cast<float>(normalized ? v / 4294967295.0 : v);
    }
    default: return 0.0f;
  }
}

uint32_t GLTF::STREAM::Unsigned(size_t k) const {
  const size_t at = k * static_cast<size_t>(componentSize);
  if (componentSize <= 0 || at + componentSize > data.size()) return 0;
  const uint8_t* p = data.data() + at;
  if (componentSize == 1) return *p;
  if (componentSize == 2) return LoadValue<uint16_t>(p);
  return LoadValue<uint32_t>(p);
}

// ================================================================ accessors

namespace {

// The bytes of element 0 of the accessor when its view and buffer exist and
// `count` elements of `elementSize` bytes, `stride` apart, lie inside the
// buffer; null (logged) otherwise. Every term is checked against the buffer
// before it is added, so the 64-bit sum cannot wrap.
const uint8_t* Locate(const GLTF::DOCUMENT& document, int32_t index, uint64_t stride, uint64_t elementSize) {
  const GLTF::ACCESSOR& accessor = document.accessors[index];
  if (accessor.bufferView < 0 || static_cast<size_t>(accessor.bufferView) >= document.bufferViews.size()) {
    DEBUG::Print(3, ReadSource, "Accessor %d names no buffer view (%d)", index, accessor.bufferView);
    return nullptr;
  }
  const GLTF::BUFFERVIEW& view = document.bufferViews[accessor.bufferView];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= document.buffers.size()) {
    DEBUG::Print(3, ReadSource, "Buffer view %d names no buffer (%d)", accessor.bufferView, view.buffer);
    return nullptr;
  }
  const std::vector<uint8_t>& bytes = document.buffers[view.buffer].data;
  const uint64_t size = bytes.size();
  const bool fits = view.byteOffset >= 0 && accessor.byteOffset <= size &&
                    static_cast<uint64_t>(view.byteOffset) <= size &&
                    static_cast<uint64_t>(view.byteOffset) + accessor.byteOffset +
                            static_cast<uint64_t>(accessor.count - 1) * stride + elementSize <=
                        size;
  if (!fits) {
    DEBUG::Print(3, ReadSource, "Accessor %d (%d elements) lies outside its buffer of %llu bytes", index,
                 accessor.count, static_cast<unsigned long long>(size));
    return nullptr;
  }
  return bytes.data() + view.byteOffset + accessor.byteOffset;
}

}  // namespace

GLTF::STREAM MODELGLTF::ReadAccessor(int32_t index) {
  GLTF::STREAM stream;
  if (index < 0 || static_cast<size_t>(index) >= document.accessors.size()) {
    DEBUG::Print(3, ReadSource, "No accessor %d", index);
    return stream;
  }
  const GLTF::ACCESSOR& accessor = document.accessors[index];
  stream.components = GLTF::ComponentCount(accessor.type);
  stream.componentSize = accessor.componentSize;
  stream.componentType = accessor.componentType;
  stream.normalized = accessor.normalized;
  if (accessor.count <= 0) return stream;
  if (!KnownComponentType(accessor.componentType)) {
    DEBUG::Print(3, ReadSource, "Accessor %d has the unknown component type %d", index, accessor.componentType);
    return stream;
  }
  const uint64_t elementSize = static_cast<uint64_t>(stream.components) * stream.componentSize;
  const int32_t byteStride =
      InRange(accessor.bufferView, document.bufferViews) ? document.bufferViews[accessor.bufferView].byteStride : 0;
  if (byteStride < 0) {
    DEBUG::Print(3, ReadSource, "Accessor %d has the stride %d", index, byteStride);
    return stream;
  }
  const uint64_t stride = byteStride != 0 ? static_cast<uint64_t>(byteStride) : elementSize;
  const uint8_t* source = Locate(document, index, stride, elementSize);
  if (!source) return stream;
  stream.count = accessor.count;
  stream.stride = static_cast<int32_t>(stride);
  if (stride == elementSize) {
    stream.data.assign(source, source + static_cast<size_t>(stream.count) * elementSize);
  } else {
    stream.data.resize(static_cast<size_t>(stream.count) * elementSize);
    for (int32_t i = 0; i < stream.count; i++)
      std::memcpy(stream.data.data() + i * elementSize, source + i * stride, elementSize);
  }
  return stream;
}

GLTF::STREAM MODELGLTF::ReadAccessorFloats(int32_t index) {
  if (index >= 0 && static_cast<size_t>(index) < document.accessors.size() &&
      document.accessors[index].componentType == 5126)
    return ReadAccessor(index);
  GLTF::STREAM empty;
  empty.componentType = 5126;
  empty.componentSize = 4;
  return empty;
}

// ================================================================ streams

bool MODELGLTF::BuildStreams() {
  for (GLTF::MESH& mesh : document.meshes) {
    for (const GLTF::PRIMITIVE& primitive : mesh.primitives) {
      for (const auto& [name, accessor] : primitive.attributes) {
        GLTF::STREAM stream = ReadAccessor(accessor);
        stream.name = name;
        mesh.streams[name] = std::move(stream);
      }

      GLTF::STREAM indices;
      indices.name = "INDICES";
      indices.components = 1;
      indices.componentSize = 4;
      indices.componentType = 5125;
      indices.stride = 4;
      if (primitive.indices == -1) {
        const auto position = mesh.streams.find("POSITION");
        indices.count = position != mesh.streams.end() ? position->second.count : 0;
        indices.data.resize(static_cast<size_t>(indices.count) * 4);
        uint32_t* values = reinterpret_cast<uint32_t*>(indices.data.data());
        for (int32_t i = 0; i < indices.count; i++) values[i] = static_cast<uint32_t>(i);
      } else {
        // Indices are read tightly packed whatever the view's stride says.
        const int32_t a = primitive.indices;
        const GLTF::ACCESSOR* accessor = InRange(a, document.accessors) ? &document.accessors[a] : nullptr;
        const int32_t type = accessor ? accessor->componentType : 0;
        if (!accessor) {
          DEBUG::Print(3, ReadSource, "No accessor %d", a);
        } else if (type != 5121 && type != 5123 && type != 5125) {
          DEBUG::Print(3, "QUORL::MODELGLTF::BuildStreams", "Mesh %s: indices of component type %d are not read",
                       mesh.name.c_str(), type);
        } else if (accessor->count > 0) {
          const uint64_t size = static_cast<uint64_t>(accessor->componentSize);
          if (const uint8_t* source = Locate(document, a, size, size)) {
            indices.count = accessor->count;
            indices.data.resize(static_cast<size_t>(indices.count) * 4);
            uint32_t* values = reinterpret_cast<uint32_t*>(indices.data.data());
            for (int32_t i = 0; i < indices.count; i++) {
              if (size == 1)
                values[i] = source[i];
              else if (size == 2)
                values[i] = LoadValue<uint16_t>(source + 2 * i);
              else
                values[i] = LoadValue<uint32_t>(source + 4 * i);
            }
          }
        }
      }
      mesh.streams["INDICES"] = std::move(indices);
    }
  }
  return true;
}

// ================================================================ vertices

namespace {

VERTEX BlankVertex() {
  VERTEX vertex;
  std::memset(&vertex, 0, sizeof vertex);
  for (float& c : vertex.color) c = 1.0f;
  return vertex;
}

// Fills `count` floats of each vertex from stream values (at most the
// stream's components, and only the vertices the stream has).
template <class FIELD>
void Fill(std::vector<VERTEX>& vertices, const GLTF::STREAM& stream, int32_t count, FIELD field) {
  const size_t c = static_cast<size_t>(stream.components);
  const size_t n = std::min(vertices.size(), static_cast<size_t>(std::max(stream.count, 0)));
  const size_t used = std::min(c, static_cast<size_t>(count));
  if (stream.componentType == 5126) {
    // Floats as they are: no conversion per value.
    const uint8_t* source = stream.data.data();
    for (size_t i = 0; i < n; i++) std::memcpy(field(vertices[i]), source + i * c * 4, used * 4);
    return;
  }
  for (size_t i = 0; i < n; i++) {
    float* target = field(vertices[i]);
    for (size_t j = 0; j < used; j++) target[j] = stream.Float(i * c + j);
  }
}

void FillTangents(std::vector<VERTEX>& vertices, const GLTF::STREAM& stream) {
  const size_t c = static_cast<size_t>(stream.components);
  const size_t n = std::min(vertices.size(), static_cast<size_t>(std::max(stream.count, 0)));
  if (c < 3) return;
  for (size_t i = 0; i < n; i++) {
    VERTEX& v = vertices[i];
    v.tangent[0] = stream.Float(i * c);
    v.tangent[1] = stream.Float(i * c + 1);
    v.tangent[2] = -stream.Float(i * c + 2);
  }
  for (size_t i = 0; i < n; i++) {
    VERTEX& v = vertices[i];
    const GRPVECTOR normal(v.normal[0], v.normal[1], v.normal[2]);
    const GRPVECTOR tangent(v.tangent[0], v.tangent[1], v.tangent[2]);
    GRPVECTOR binormal = GRPVECTOR::Cross(normal, tangent);
    const float sign = c == 4 ? stream.Float(i * c + 3) : 1.0f;
    v.binormal[0] = binormal.x * sign;
    v.binormal[1] = binormal.y * sign;
    v.binormal[2] = binormal.z * sign;
  }
}

}  // namespace

bool MODELGLTF::BuildVertices() {
  const char* source = "QUORL::MODELGLTF::BuildVertices";
  for (size_t m = 0; m < document.meshes.size(); m++) {
    const GLTF::MESH& record = document.meshes[m];
    // Streams are gathered per mesh, so the first primitive takes them all;
    // later primitives find them used and stay empty.
    std::set<std::string> used;
    if (record.primitives.size() > 1)
      DEBUG::Print(3, source, "Mesh %s has %d primitives: only the first gets vertices", record.name.c_str(),
                   static_cast<int>(record.primitives.size()));
    for (size_t p = 0; p < record.primitives.size(); p++) {
      const GLTF::PRIMITIVE& primitive = record.primitives[p];
      MESH* mesh = MESH::New();
      mesh->SetName(record.name);
      meshes.push_back(mesh);
      if (p == 0) meshOfGltfMesh[static_cast<int32_t>(m)] = mesh;

      if (primitive.hasMaterial) {
        if (primitive.material >= 0 && static_cast<size_t>(primitive.material) < document.materials.size())
          materialOfMesh[mesh] = MATERIAL::LIBRARY::Instance()->Find(document.materials[primitive.material].name);
        else
          DEBUG::Print(3, source, "Mesh %s names no material (%d)", record.name.c_str(), primitive.material);
      }

      auto take = [&](const char* name) -> const GLTF::STREAM* {
        const auto found = record.streams.find(name);
        if (found == record.streams.end() || !used.insert(name).second) return nullptr;
        return &found->second;
      };
      std::vector<VERTEX> vertices;
      if (const GLTF::STREAM* position = take("POSITION")) {
        vertices.assign(static_cast<size_t>(position->count), BlankVertex());
        Fill(vertices, *position, 3, [](VERTEX& v) { return v.position; });
      }
      std::vector<uint32_t> indices;
      if (const GLTF::STREAM* stream = take("INDICES")) {
        indices.resize(static_cast<size_t>(stream->count));
        if (!indices.empty()) std::memcpy(indices.data(), stream->data.data(), indices.size() * 4);
        // An index past the vertices would make the GPU read outside them.
        size_t bad = 0;
        for (uint32_t& index : indices)
          if (index >= vertices.size()) {
            index = 0;
            bad++;
          }
        if (bad)
          DEBUG::Print(3, source, "Mesh %s: %d indices past its %d vertices read as 0", record.name.c_str(),
                       static_cast<int>(bad), static_cast<int>(vertices.size()));
      }

      bool hasTangents = false;
      for (const auto& [name, stream] : record.streams) {
        if (used.count(name)) continue;
        used.insert(name);
        if (name == "NORMAL") {
          Fill(vertices, stream, 3, [](VERTEX& v) { return v.normal; });
          const size_t n = std::min(vertices.size(), static_cast<size_t>(stream.count));
          for (size_t i = 0; i < n; i++) vertices[i].normal[2] = -vertices[i].normal[2];
        } else if (name == "JOINTS_0") {
          if (stream.componentSize != 1 && stream.componentSize != 2) continue;
          const size_t c = static_cast<size_t>(stream.components);
          const size_t n = std::min(vertices.size(), static_cast<size_t>(stream.count));
          for (size_t i = 0; i < n; i++)
            for (size_t j = 0; j < std::min<size_t>(c, 4); j++)
              vertices[i].boneIndices[j] = static_cast<float>(stream.Unsigned(i * c + j));
        } else if (name == "WEIGHTS_0") {
          Fill(vertices, stream, 4, [](VERTEX& v) { return v.boneWeights; });
        } else if (name == "COLOR_0") {
          Fill(vertices, stream, 4, [](VERTEX& v) { return v.color; });
        } else if (name == "TANGENT") {
          FillTangents(vertices, stream);
          hasTangents = stream.count > 0 && stream.components >= 3;
        } else if (name == "TEXCOORD_0") {
          Fill(vertices, stream, 2, [](VERTEX& v) { return v.texCoord; });
        } else if (name == "TEXCOORD_1") {
          Fill(vertices, stream, 2, [](VERTEX& v) { return v.texCoord2; });
        }
      }

      // SetData computes bounds and tangents; the file's tangents, when it
      // has them, are put back over the computed ones.
      mesh->SetData(vertices.data(), static_cast<int32_t>(vertices.size() * sizeof(VERTEX)), indices.data(),
                    static_cast<uint32_t>(indices.size() * sizeof(uint32_t)));
      if (hasTangents && mesh->GetVertices())
        for (size_t i = 0; i < vertices.size(); i++) {
          std::memcpy(mesh->GetVertices()[i].tangent, vertices[i].tangent, sizeof vertices[i].tangent);
          std::memcpy(mesh->GetVertices()[i].binormal, vertices[i].binormal, sizeof vertices[i].binormal);
        }
    }
  }
  return true;
}

// ================================================================ morph targets

bool MODELGLTF::BuildMorphTargets() {
  for (size_t m = 0; m < document.meshes.size(); m++) {
    const GLTF::MESH& record = document.meshes[m];
    for (const GLTF::PRIMITIVE& primitive : record.primitives) {
      if (primitive.targets.empty()) continue;
      if (primitive.targets.size() > static_cast<size_t>(MORPH::MaxTargets))
        DEBUG::Print(3, "QUORL::MODELGLTF::BuildMorphTargets",
                     "Mesh %s has %d morph targets: only the first %d are used", record.name.c_str(),
                     static_cast<int>(primitive.targets.size()), MORPH::MaxTargets);
      MORPH* morph = new MORPH;
      const size_t count = std::min(primitive.targets.size(), static_cast<size_t>(MORPH::MaxTargets));
      for (size_t t = 0; t < count; t++) {
        const GLTF::TARGET& target = primitive.targets[t];
        const GLTF::STREAM position = target.POSITION != -1 ? ReadAccessor(target.POSITION) : GLTF::STREAM();
        const GLTF::STREAM normal = target.NORMAL != -1 ? ReadAccessor(target.NORMAL) : GLTF::STREAM();
        const GLTF::STREAM tangent = target.TANGENT != -1 ? ReadAccessor(target.TANGENT) : GLTF::STREAM();
        MORPH::TARGET& added = morph->AddTarget(position.count);
        const size_t n = static_cast<size_t>(added.vertexCount);
        // Normal and tangent streams longer than the positions are cut to them.
        auto fill = [&](const GLTF::STREAM& stream, float(MORPH::DELTA::*field)[4]) {
          const size_t c = static_cast<size_t>(stream.components);
          const size_t rows = std::min(n, static_cast<size_t>(stream.count));
          for (size_t i = 0; i < rows; i++)
            for (size_t j = 0; j < std::min<size_t>(c, 3); j++) (added.deltas[i].*field)[j] = stream.Float(i * c + j);
        };
        fill(position, &MORPH::DELTA::position);
        fill(normal, &MORPH::DELTA::normal);
        fill(tangent, &MORPH::DELTA::tangent);
      }
      // A later primitive's morph replaces an earlier one that nothing uses yet.
      auto [slot, inserted] = morphOfMesh.emplace(static_cast<int32_t>(m), morph);
      if (!inserted) {
        delete slot->second;
        slot->second = morph;
      }
    }
  }
  return true;
}

}  // namespace QUORL
