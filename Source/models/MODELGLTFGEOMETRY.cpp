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
#include <cstddef>
#include <cstring>
#include <utility>

#include "GRPVECTOR.h"
#include "LOG.h"
#include "MODELBUDGET.h"
#include "MATERIAL.h"
#include "MESH.h"
#include "MODELGLTF.h"
#include "MORPH.h"
#include "OBJECT.h"

namespace QUORL {

namespace {

constexpr const char* ReadSource = "QUORL::MODELGLTF::ReadAccessor";

bool KnownComponentType(int32_t type) {
  return type == 5120 || type == 5121 || type == 5122 || type == 5123 || type == 5125 || type == 5126;
}

using GLTF::InRange;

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
  if (componentSize <= 0 || at + componentSize > Size()) return 0.0f;
  const uint8_t* p = Bytes() + at;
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
  if (componentSize <= 0 || at + componentSize > Size()) return 0;
  const uint8_t* p = Bytes() + at;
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
  const GLTF::BYTES& bytes = document.buffers[view.buffer].data;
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

// `length` bytes at `offset` into a buffer view when they lie inside both
// the view and its buffer; null otherwise.
const uint8_t* ViewBytes(const GLTF::DOCUMENT& document, int32_t index, uint64_t offset, uint64_t length) {
  if (!InRange(index, document.bufferViews)) return nullptr;
  const GLTF::BUFFERVIEW& view = document.bufferViews[index];
  if (!InRange(view.buffer, document.buffers) || view.byteOffset < 0 || view.byteLength < 0) return nullptr;
  const GLTF::BYTES& bytes = document.buffers[view.buffer].data;
  const uint64_t viewLength = static_cast<uint64_t>(view.byteLength);
  if (offset > viewLength || length > viewLength - offset) return nullptr;
  if (static_cast<uint64_t>(view.byteOffset) + viewLength > bytes.size()) return nullptr;
  return bytes.data() + view.byteOffset + offset;
}

// Replaces the elements a sparse block names in the stream's values, which
// become the stream's own. False (logged) when a part of the block lies
// outside its view or names an element past the end.
bool ApplySparse(const GLTF::DOCUMENT& document, int32_t index, GLTF::STREAM& stream, uint64_t elementSize) {
  const GLTF::SPARSE& sparse = document.accessors[index].sparse;
  const int32_t type = sparse.indicesType;
  const uint64_t indexSize = type == 5121 ? 1 : type == 5123 ? 2 : type == 5125 ? 4 : 0;
  const uint64_t count = static_cast<uint64_t>(sparse.count);
  const uint8_t* indices = indexSize ? ViewBytes(document, sparse.indicesView, sparse.indicesOffset, count * indexSize)
                                     : nullptr;
  const uint8_t* values = ViewBytes(document, sparse.valuesView, sparse.valuesOffset, count * elementSize);
  if (!indices || !values) {
    DEBUG::Print(3, ReadSource, "Accessor %d: its sparse block lies outside its views", index);
    return false;
  }
  if (stream.view) {
    stream.data.assign(stream.view, stream.view + stream.viewSize);
    stream.view = nullptr;
    stream.viewSize = 0;
  }
  for (uint64_t k = 0; k < count; k++) {
    const uint64_t at = indexSize == 1   ? indices[k]
                        : indexSize == 2 ? LoadValue<uint16_t>(indices + 2 * k)
                                         : LoadValue<uint32_t>(indices + 4 * k);
    if (at >= static_cast<uint64_t>(stream.count)) {
      DEBUG::Print(3, ReadSource, "Accessor %d: its sparse block names element %llu of %d", index,
                   static_cast<unsigned long long>(at), stream.count);
      return false;
    }
    std::memcpy(stream.data.data() + at * elementSize, values + k * elementSize, elementSize);
  }
  return true;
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
  const bool sparse = accessor.sparse.count > 0;
  if (!accessor.hasBufferView) {
    // No view: every element is zero, but for those a sparse block sets.
    if (static_cast<uint64_t>(accessor.count) * elementSize > (uint64_t(1) << 31)) {
      DEBUG::Print(3, ReadSource, "Accessor %d has %d elements and no buffer view", index, accessor.count);
      return stream;
    }
    stream.count = accessor.count;
    stream.stride = static_cast<int32_t>(elementSize);
    if (!MODELBUDGET::Charge(static_cast<uint64_t>(stream.count) * elementSize, "its accessors", ReadSource))
      return GLTF::STREAM();
    stream.data.assign(static_cast<size_t>(stream.count) * elementSize, 0);
    if (sparse && !ApplySparse(document, index, stream, elementSize)) return GLTF::STREAM();
    return stream;
  }
  const uint8_t* source = Locate(document, index, stride, elementSize);
  if (!source) return stream;
  stream.count = accessor.count;
  stream.stride = static_cast<int32_t>(stride);
  // A copy (sparse or strided) counts; a view of the buffer does not.
  if ((sparse || stride != elementSize) &&
      !MODELBUDGET::Charge(static_cast<uint64_t>(stream.count) * elementSize, "its accessors", ReadSource))
    return GLTF::STREAM();
  if (sparse) {
    // Copied so that the sparse elements can be written over.
    stream.data.resize(static_cast<size_t>(stream.count) * elementSize);
    for (int32_t i = 0; i < stream.count; i++)
      std::memcpy(stream.data.data() + i * elementSize, source + i * stride, elementSize);
    if (!ApplySparse(document, index, stream, elementSize)) return GLTF::STREAM();
  } else if (stride == elementSize) {
    // Read where it lies: the buffer lives as long as the document.
    stream.view = source;
    stream.viewSize = static_cast<size_t>(stream.count) * elementSize;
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
  const char* source = "QUORL::MODELGLTF::BuildStreams";
  for (GLTF::MESH& mesh : document.meshes) {
    for (size_t p = 0; p < mesh.primitives.size(); p++) {
      GLTF::PRIMITIVE& primitive = mesh.primitives[p];
      // A stream that comes out shorter than its accessor was not read (a
      // bad index, or elements outside the buffer): the primitive would
      // draw garbage or nothing, so it is refused as a whole.
      auto refuse = [&](const std::string& what) {
        if (!primitive.broken)
          DEBUG::Print(3, source, "Mesh %s, primitive %d: %s cannot be read; the primitive is left out",
                       mesh.name.c_str(), static_cast<int>(p), what.c_str());
        primitive.broken = true;
      };
      for (const auto& [name, accessor] : primitive.attributes) {
        GLTF::STREAM stream = ReadAccessor(accessor);
        stream.name = name;
        if (!InRange(accessor, document.accessors) || stream.count < document.accessors[accessor].count) refuse(name);
        primitive.streams[name] = std::move(stream);
      }

      GLTF::STREAM indices;
      indices.name = "INDICES";
      indices.components = 1;
      indices.componentSize = 4;
      indices.componentType = 5125;
      indices.stride = 4;
      if (primitive.indices == -1) {
        const auto position = primitive.streams.find("POSITION");
        indices.count = position != primitive.streams.end() ? position->second.count : 0;
        if (!MODELBUDGET::Charge(static_cast<uint64_t>(std::max(indices.count, 0)) * 4, "its indices", source))
          return false;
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
          refuse("INDICES");
        } else if (type != 5121 && type != 5123 && type != 5125) {
          DEBUG::Print(3, source, "Mesh %s: indices of component type %d are not read", mesh.name.c_str(), type);
          refuse("INDICES");
        } else if (accessor->count > 0) {
          const uint64_t size = static_cast<uint64_t>(accessor->componentSize);
          if (const uint8_t* from = Locate(document, a, size, size)) {
            indices.count = accessor->count;
            if (size == 4) {
              // 32-bit indices are already what the mesh takes.
              indices.view = from;
              indices.viewSize = static_cast<size_t>(indices.count) * 4;
            } else {
              if (!MODELBUDGET::Charge(static_cast<uint64_t>(indices.count) * 4, "its indices", source)) return false;
              indices.data.resize(static_cast<size_t>(indices.count) * 4);
              uint32_t* values = reinterpret_cast<uint32_t*>(indices.data.data());
              for (int32_t i = 0; i < indices.count; i++)
                values[i] = size == 1 ? from[i] : LoadValue<uint16_t>(from + 2 * i);
            }
          } else {
            refuse("INDICES");
          }
        }
      }
      primitive.streams["INDICES"] = std::move(indices);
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

// Vertices are built a block at a time: the block is filled with the blank
// vertex, then each attribute runs over it while it sits in the cache, so a
// large mesh streams through memory once and each attribute's loop is
// decided once per block, not once per vertex.
constexpr size_t BlockVertices = 128;

// `N` floats of each vertex from a tight float stream.
template <size_t N>
void CopyRange(VERTEX* vertices, size_t field, const uint8_t* values, size_t begin, size_t end) {
  for (size_t i = begin; i < end; i++)
    std::memcpy(reinterpret_cast<float*>(&vertices[i]) + field, values + i * N * 4, N * 4);
}

// One attribute stream and where it goes in the vertex.
struct SOURCE {
  enum KIND { FLOATS, NORMAL, JOINTS, TANGENT };
  const GLTF::STREAM* stream = nullptr;
  KIND kind = FLOATS;
  size_t field = 0;       // the field's first float, counted from the vertex's start
  size_t count = 0;       // vertices the stream covers
  size_t components = 0;  // per stream element
  size_t used = 0;        // floats written into the field

  SOURCE(const GLTF::STREAM& from, KIND what, size_t fieldOffset, size_t width, size_t vertexCount)
      : stream(&from),
        kind(what),
        field(fieldOffset / sizeof(float)),
        count(std::min(vertexCount, static_cast<size_t>(std::max(from.count, 0)))),
        components(static_cast<size_t>(std::max(from.components, 0))),
        used(std::min(components, width)) {}

  // The floats vertex i holds in the field once written (zero past the
  // stream's end), for attributes written as they are (FLOATS).
  void Read(size_t i, float* out) const {
    for (size_t j = 0; j < used; j++) out[j] = i < count ? stream->Float(i * components + j) : 0.0f;
  }

  // Writes the attribute into vertices [begin, end) of the array.
  void WriteRange(VERTEX* vertices, size_t begin, size_t end) const {
    end = std::min(end, count);
    if (begin >= end) return;
    if ((kind == FLOATS || kind == NORMAL) && stream->componentType == 5126 && used == components) {
      const uint8_t* values = stream->Bytes();
      switch (used) {
        case 2: CopyRange<2>(vertices, field, values, begin, end); break;
        case 3: CopyRange<3>(vertices, field, values, begin, end); break;
        case 4: CopyRange<4>(vertices, field, values, begin, end); break;
        default:
          for (size_t i = begin; i < end; i++) Write(vertices[i], i);
          return;
      }
      if (kind == NORMAL)
        for (size_t i = begin; i < end; i++) vertices[i].normal[2] = -vertices[i].normal[2];
      return;
    }
    for (size_t i = begin; i < end; i++) Write(vertices[i], i);
  }

  // Vertex i alone, any component type.
  void Write(VERTEX& v, size_t i) const {
    float* target = reinterpret_cast<float*>(&v) + field;
    const size_t first = i * components;
    switch (kind) {
      case FLOATS:
      case NORMAL:
        for (size_t j = 0; j < used; j++) target[j] = stream->Float(first + j);
        if (kind == NORMAL) v.normal[2] = -v.normal[2];
        break;
      case JOINTS:
        for (size_t j = 0; j < used; j++) target[j] = static_cast<float>(stream->Unsigned(first + j));
        break;
      case TANGENT: {
        // After the normal (the streams come in name order), which the
        // binormal is made from.
        v.tangent[0] = stream->Float(first);
        v.tangent[1] = stream->Float(first + 1);
        v.tangent[2] = -stream->Float(first + 2);
        const GRPVECTOR binormal = GRPVECTOR::Cross(GRPVECTOR(v.normal[0], v.normal[1], v.normal[2]),
                                                    GRPVECTOR(v.tangent[0], v.tangent[1], v.tangent[2]));
        const float sign = components == 4 ? stream->Float(first + 3) : 1.0f;
        v.binormal[0] = binormal.x * sign;
        v.binormal[1] = binormal.y * sign;
        v.binormal[2] = binormal.z * sign;
        break;
      }
    }
  }
};

// Tangent and binormal of a vertex, as MESH::ComputeTangents leaves them.
struct TANGENTS {
  float tangent[3];
  float binormal[3];
};

// What MESH::ComputeTangents would give the finished vertices, computed
// from the streams before the vertices exist: per triangle in index order
// (a vertex shared by triangles keeps the last one's), from the positions
// and texture coordinates the vertices will hold; untouched vertices zero.
std::vector<TANGENTS> TangentsOf(const std::vector<uint32_t>& indices, size_t vertexCount, const SOURCE* position,
                                 const SOURCE* texCoord) {
  std::vector<TANGENTS> result(vertexCount, TANGENTS{});
  const bool fast = position && texCoord && position->stream->componentType == 5126 &&
                    texCoord->stream->componentType == 5126 && position->used == 3 && position->components == 3 &&
                    texCoord->used == 2 && texCoord->components == 2 && position->count == vertexCount &&
                    texCoord->count == vertexCount;
  const uint8_t* positions = fast ? position->stream->Bytes() : nullptr;
  const uint8_t* uvs = fast ? texCoord->stream->Bytes() : nullptr;
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    const uint32_t i[3] = {indices[t], indices[t + 1], indices[t + 2]};
    if (i[0] >= vertexCount || i[1] >= vertexCount || i[2] >= vertexCount) continue;
    float p[3][3] = {}, uv[3][2] = {};
    for (int c = 0; c < 3; c++) {
      if (fast) {
        std::memcpy(p[c], positions + size_t(i[c]) * 12, 12);
        std::memcpy(uv[c], uvs + size_t(i[c]) * 8, 8);
      } else {
        if (position) position->Read(i[c], p[c]);
        if (texCoord) texCoord->Read(i[c], uv[c]);
      }
    }
    TANGENTS computed;
    MESH::TriangleTangents(p[0], p[1], p[2], uv[0], uv[1], uv[2], computed.tangent, computed.binormal);
    for (uint32_t index : i) result[index] = computed;
  }
  return result;
}

}  // namespace

bool MODELGLTF::BuildVertices() {
  const char* source = "QUORL::MODELGLTF::BuildVertices";
  const VERTEX blank = BlankVertex();
  for (size_t m = 0; m < document.meshes.size(); m++) {
    const GLTF::MESH& record = document.meshes[m];
    for (size_t p = 0; p < record.primitives.size(); p++) {
      const GLTF::PRIMITIVE& primitive = record.primitives[p];
      const auto position = primitive.streams.find("POSITION");
      const size_t vertexCount =
          position != primitive.streams.end() ? static_cast<size_t>(std::max(position->second.count, 0)) : 0;
      // Nothing to draw, or something it would draw wrongly: no MESH, so
      // no draw call ever runs over an empty or partly read vertex array.
      if (primitive.broken) continue;
      if (vertexCount == 0) {
        DEBUG::Print(3, source, "Mesh %s, primitive %d has no positions: left out", record.name.c_str(),
                     static_cast<int>(p));
        continue;
      }
      // One accessor may serve any number of primitives: each copy counts.
      const auto indexStream = primitive.streams.find("INDICES");
      const uint64_t indexCount =
          indexStream != primitive.streams.end() ? static_cast<uint64_t>(std::max(indexStream->second.count, 0)) : 0;
      if (!MODELBUDGET::Charge(vertexCount * (sizeof(VERTEX) + sizeof(TANGENTS)) + indexCount * 4, "its vertices",
                               source))
        return false;
      MESH* mesh = MESH::New();
      mesh->SetName(record.name);
      meshes.push_back(mesh);
      meshesOfGltfMesh[static_cast<int32_t>(m)].push_back(mesh);
      const auto morph = morphOfPrimitive.find({static_cast<int32_t>(m), static_cast<int32_t>(p)});
      if (morph != morphOfPrimitive.end()) morphOfMeshPart[mesh] = morph->second;

      if (primitive.hasMaterial) {
        if (primitive.material >= 0 && static_cast<size_t>(primitive.material) < document.materials.size())
          materialOfMesh[mesh] = MATERIAL::LIBRARY::Instance()->Find(document.materials[primitive.material].name);
        else
          DEBUG::Print(3, source, "Mesh %s names no material (%d)", record.name.c_str(), primitive.material);
      }

      std::vector<SOURCE> sources;
      sources.reserve(primitive.streams.size());
      const SOURCE* positionSource =
          &sources.emplace_back(position->second, SOURCE::FLOATS, offsetof(VERTEX, position), 3, vertexCount);
      const SOURCE* texCoordSource = nullptr;
      std::vector<uint32_t> indices;
      if (const auto stream = primitive.streams.find("INDICES"); stream != primitive.streams.end()) {
        indices.resize(static_cast<size_t>(std::max(stream->second.count, 0)));
        if (!indices.empty()) std::memcpy(indices.data(), stream->second.Bytes(), indices.size() * 4);
        // An index past the vertices would make the GPU read outside them.
        size_t bad = 0;
        for (uint32_t& index : indices)
          if (index >= vertexCount) {
            index = 0;
            bad++;
          }
        if (bad)
          DEBUG::Print(3, source, "Mesh %s: %d indices past its %d vertices read as 0", record.name.c_str(),
                       static_cast<int>(bad), static_cast<int>(vertexCount));
      }

      bool hasTangents = false;
      for (const auto& [name, stream] : primitive.streams) {
        if (name == "NORMAL") {
          sources.emplace_back(stream, SOURCE::NORMAL, offsetof(VERTEX, normal), 3, vertexCount);
        } else if (name == "JOINTS_0") {
          if (stream.componentSize != 1 && stream.componentSize != 2) continue;
          sources.emplace_back(stream, SOURCE::JOINTS, offsetof(VERTEX, boneIndices), 4, vertexCount);
        } else if (name == "WEIGHTS_0") {
          sources.emplace_back(stream, SOURCE::FLOATS, offsetof(VERTEX, boneWeights), 4, vertexCount);
        } else if (name == "COLOR_0") {
          sources.emplace_back(stream, SOURCE::FLOATS, offsetof(VERTEX, color), 4, vertexCount);
        } else if (name == "TANGENT") {
          if (stream.components < 3) continue;
          sources.emplace_back(stream, SOURCE::TANGENT, offsetof(VERTEX, tangent), 3, vertexCount);
          hasTangents = stream.count > 0;
        } else if (name == "TEXCOORD_0") {
          texCoordSource = &sources.emplace_back(stream, SOURCE::FLOATS, offsetof(VERTEX, texCoord), 2, vertexCount);
        } else if (name == "TEXCOORD_1") {
          sources.emplace_back(stream, SOURCE::FLOATS, offsetof(VERTEX, texCoord2), 2, vertexCount);
        }
      }

      // Tangents serve only the normal texture: a primitive whose material
      // has one and whose file gives none gets the ones the mesh would
      // compute, made here from the streams so the vertices are written
      // once. Others keep them zero.
      const bool normalMapped = primitive.hasMaterial && InRange(primitive.material, document.materials) &&
                                document.materials[primitive.material].normalTexture.index >= 0;
      const bool computeTangents = !hasTangents && normalMapped && mesh->GetMode() == 4 && indices.size() >= 3;
      const std::vector<TANGENTS> tangents =
          computeTangents ? TangentsOf(indices, vertexCount, positionSource, texCoordSource) : std::vector<TANGENTS>();

      std::vector<VERTEX> vertices;
      vertices.reserve(vertexCount);
      MESH::POSITIONBOUNDS gathered;
      for (size_t begin = 0; begin < vertexCount; begin += BlockVertices) {
        const size_t end = std::min(vertexCount, begin + BlockVertices);
        vertices.resize(end, blank);  // within the reserve: no reallocation
        VERTEX* block = vertices.data();
        for (const SOURCE& from : sources) from.WriteRange(block, begin, end);
        if (computeTangents)
          for (size_t i = begin; i < end; i++) {
            std::memcpy(block[i].tangent, tangents[i].tangent, sizeof tangents[i].tangent);
            std::memcpy(block[i].binormal, tangents[i].binormal, sizeof tangents[i].binormal);
          }
        gathered.Add(block + begin, end - begin);
      }
      BOUNDINGBOX bounds;
      gathered.Finish(bounds);
      // The mesh takes the array over with its tangents and bounds.
      mesh->TakeData(std::move(vertices), std::move(indices), bounds);
      Owner().Adopt(mesh);
    }
  }
  return true;
}

// ================================================================ morph targets

bool MODELGLTF::BuildMorphTargets() {
  for (size_t m = 0; m < document.meshes.size(); m++) {
    const GLTF::MESH& record = document.meshes[m];
    for (size_t p = 0; p < record.primitives.size(); p++) {
      const GLTF::PRIMITIVE& primitive = record.primitives[p];
      if (primitive.targets.empty() || primitive.broken) continue;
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
      Owner().Adopt(morph);
      morphOfPrimitive[{static_cast<int32_t>(m), static_cast<int32_t>(p)}] = morph;
      morphOfMesh.emplace(static_cast<int32_t>(m), morph);  // the first primitive's stays
    }
  }
  return true;
}

}  // namespace QUORL
