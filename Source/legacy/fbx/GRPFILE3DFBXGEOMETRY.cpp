// The text FBX reader's mesh geometry: a Geometry "Mesh" object becomes an
// element with a mesh of triangle faces, recorded under its id.
//
// The file is untrusted: every vertex, normal and texture-coordinate index is
// checked against its list, and a face that names a point the lists do not
// hold is dropped (one warning per mesh).
#include <memory>
#include <string>
#include <vector>

#include "FACTORY.h"
#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPFILE3DFBX.h"
#include "GRPMESH.h"
#include "GRPOBJECT.h"
#include "LOG.h"
#include "MODELBUDGET.h"

namespace {

const char* const kSource = "GRPFILE3DFBX::LoadGeometryNode";

// Mapping and reference codes of this reader's layers.
enum MAPPING : int { MAP_NONE = 0, MAP_BY_POLYGON_VERTEX = 1, MAP_BY_VERTEX = 2, MAP_ALL_SAME = 3 };
enum REFERENCE : int { REF_NONE = 0, REF_DIRECT = 1, REF_INDEX_TO_DIRECT = 2 };

std::string Unquoted(const FBXNode* node) {
  std::string text;
  if (node == nullptr || node->Data == nullptr) return text;
  for (char c : node->Data->Value.ConvertToStdString())
    if (c != '"' && c != '\r' && c != ' ' && c != '\t') text += c;
  return text;
}

int Mapping(const std::string& word) {
  if (word == "ByVertice") return MAP_BY_VERTEX;
  if (word == "ByPolygonVertex") return MAP_BY_POLYGON_VERTEX;
  if (word == "AllSame") return MAP_ALL_SAME;
  return MAP_NONE;
}

int Reference(const std::string& word) {
  if (word == "Direct") return REF_DIRECT;
  if (word == "IndexToDirect") return REF_INDEX_TO_DIRECT;
  return REF_NONE;
}

GRPFACTORY* Graphics() {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  return factory ? factory->GetGraphicsFactory() : nullptr;
}

bool Within(int64_t index, size_t count) { return index >= 0 && static_cast<uint64_t>(index) < count; }

// The reader lets go of its face block on every way out; the faces made in
// it keep it alive in the mesh.
struct RELEASEBLOCK {
  void operator()(GRPFACE::BLOCK* block) const { block->Release(); }
};

}  // namespace

bool GRPFILE3DFBX::LoadGeometryNode(int64_t id, FBXNode* node) {
  if (node == nullptr || node->Data == nullptr) return false;
  const unsigned lowId = static_cast<unsigned>(static_cast<uint64_t>(id) & 0xFFFFFFFFu);
  const char16_t* geometryName = node->Data->Name.Get() ? node->Data->Name.Get() : u"";

  // The model this geometry hangs on, by the connection table.
  const int modelAt = ObjectConnections.Find(id);
  const int64_t modelId = modelAt >= 0 ? ObjectConnections.FastGetElement(static_cast<uint32_t>(modelAt)) : 0;
  GRPSTRING* modelName = modelAt >= 0 ? ObjectNames.Get(modelId) : nullptr;
  if (modelName && object && object->FindElementByName(modelName->ConvertToStdString())) {
    if ((loadMask & LOAD_GEOMETRY) == 0)
      QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, kSource, u"Duplicated Object Found:%lld %ls",
                           static_cast<long long>(modelId), modelName->Get() ? modelName->Get() : u"");
    return true;
  }

  GRPFACTORY* graphics = Graphics();
  GRPELEMENT* element = graphics ? graphics->CreateElement() : new (std::nothrow) GRPELEMENT();
  if (element == nullptr) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "GRPFILE3DFBX::LoadGeometryNode : Not Enought Memory");
    return false;
  }
  element->SetName((modelName ? *modelName : node->Data->Name).ConvertToStdString().c_str());
  GRPMESH* mesh = graphics ? graphics->CreateMesh() : new (std::nothrow) GRPMESH();
  if (mesh == nullptr) {
    delete element;
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "GRPFILE3DFBX::LoadGeometryNode : Not Enought Memory");
    return false;
  }
  element->SetMesh(mesh);
  element->SetInstance(false);
  if (!AddOnce(GeometryElements, id, element)) {
    delete element;  // a repeated id: the first element stands
    return false;
  }
  AddDoubling(GeometryMeshes, mesh);
  mesh->SetName(node->Data->Label.ConvertToStdString().c_str());
  // From here the element is the map's: a failure leaves it there for the
  // reader to delete, and never touches the target object.

  if (FBXNode* colour = FindNode(u"Color", node)) element->SetColor(colour->GetColorValue());

  FBXNode* verticesNode = FindNode(u"Vertices", node);
  if (verticesNode == nullptr) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "FBX: Error : The model has no vertexes!");
    return false;
  }
  const ZVECTOR<double>* numbers = verticesNode->Data->Doubles;
  if (numbers == nullptr) return false;
  std::vector<GRPPOINT> vertices;
  vertices.reserve(numbers->GetSize() / 3);
  for (uint32_t i = 0; i + 2 < numbers->GetSize(); i += 3) {
    const GRPVECTOR v =
        MapVector(GRPVECTOR(static_cast<float>(numbers->FastGet(i)), static_cast<float>(numbers->FastGet(i + 1)),
                            static_cast<float>(numbers->FastGet(i + 2))));
    vertices.emplace_back(v.x, v.y, v.z, static_cast<int>(vertices.size()));
  }

  // Normals are read from their list where a corner takes one: a mesh with
  // normals by polygon vertex has one for every corner, and a copy of them
  // all would only add to the memory a large load touches.
  const ZVECTOR<double>* normalValues = nullptr;
  size_t normalCount = 0;
  int normalMapping = MAP_NONE, normalReference = REF_NONE;
  if (FBXNode* layer = FindNode(u"LayerElementNormal", node)) {
    const bool errors = (logFlags & LOG_ERRORS) != 0;
    normalMapping = Mapping(Unquoted(FindNode(u"MappingInformationType", layer)));
    if (normalMapping == MAP_NONE && errors)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "LayerElementNormal : Unknown MappingInformationType");
    normalReference = Reference(Unquoted(FindNode(u"ReferenceInformationType", layer)));
    if (normalReference == REF_NONE && errors)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "LayerElementNormal : Unknown ReferenceInformationType");
    FBXNode* list = FindNode(u"Normals", layer);
    const ZVECTOR<double>* values = list ? list->Data->Doubles : nullptr;
    if (list && values == nullptr) return false;
    normalValues = values;
    normalCount = values ? values->GetSize() / 3 : 0;
  }
  auto normalAt = [this, normalValues](size_t index) {
    const uint32_t i = static_cast<uint32_t>(index * 3);
    const GRPVECTOR n = MapVector(GRPVECTOR(static_cast<float>(normalValues->FastGet(i)),
                                            static_cast<float>(normalValues->FastGet(i + 1)),
                                            static_cast<float>(normalValues->FastGet(i + 2))));
    return GRPPOINT(n.x, n.y, n.z, static_cast<int>(index));
  };

  std::vector<GRPPOINT> coordinates;
  int uvMapping = MAP_NONE;
  FBXNode* uvLayer = FindNode(u"LayerElementUV", node);
  if (uvLayer) {
    uvMapping = Mapping(Unquoted(FindNode(u"MappingInformationType", uvLayer)));
    Reference(Unquoted(FindNode(u"ReferenceInformationType", uvLayer)));
    FBXNode* list = FindNode(u"UV", node);
    const ZVECTOR<double>* values = list ? list->Data->Doubles : nullptr;
    if (list && values == nullptr) return false;
    for (uint32_t i = 0; values && i + 1 < values->GetSize(); i += 2)
      coordinates.emplace_back(static_cast<float>(values->FastGet(i)), static_cast<float>(values->FastGet(i + 1)), 0.0f,
                               static_cast<int>(coordinates.size()));
  }

  FBXNode* polygons = FindNode(u"PolygonVertexIndex", node);
  if (polygons && polygons->Data->Integers) {
    const ZVECTOR<int64_t>& indices = *polygons->Data->Integers;
    const ZVECTOR<int64_t>* uvIndices = nullptr;
    if (uvMapping == MAP_BY_POLYGON_VERTEX) {
      FBXNode* uvIndexNode = uvLayer ? FindNode(u"UVIndex", uvLayer) : nullptr;
      uvIndices = uvIndexNode ? uvIndexNode->Data->Integers : nullptr;
      if (uvIndices == nullptr) {
        QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource,
                            "FBX: Error : The model has no texture coordinate indexes!");
        return false;
      }
    }
    const uint32_t count = indices.GetSize();
    if (count < 2) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "FBX: Error : The model has no polygons!");
      return false;
    }
    // Only the first polygon is tested; two indices make no triangle either.
    if (count < 3 || indices.FastGet(2) >= 0) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, kSource, "FBX: Error : The model has non-triangle faces!");
      return false;
    }

    // A corner of a few bytes of text makes a point, a triangle a face.
    if (!QUORL::MODELBUDGET::Charge(
            uint64_t(count / 3) * (sizeof(GRPFACE) + sizeof(GRPFACE*)) + uint64_t(count) * sizeof(GRPPOINT),
            "its faces", kSource))
      return false;
    ZVECTOR<GRPFACE*>& faces = mesh->GetFaces();
    faces.Resize(faces.GetSize() + count / 3);
    // Every triangle's face and its nine points in one allocation instead of
    // two heap blocks each; without it (no memory for one block) the faces
    // are made one by one.
    const std::unique_ptr<GRPFACE::BLOCK, RELEASEBLOCK> faceBlock(GRPFACE::BLOCK::Create(count / 3));
    bool warnedUnmapped = false, warnedRange = false;
    const GRPPOINT zero;
    for (uint32_t i = 0; i + 2 < count; i += 3) {
      const int64_t corner[3] = {indices.FastGet(i), indices.FastGet(i + 1), ~indices.FastGet(i + 2)};
      const uint32_t position[3] = {i, i + 1, i + 2};

      int64_t uv[3] = {0, 0, 0};
      bool uvKnown = true;
      for (int k = 0; k < 3; ++k) {
        if (uvMapping == MAP_BY_VERTEX)
          uv[k] = corner[k];
        else if (uvIndices) {
          if (position[k] < uvIndices->GetSize())
            uv[k] = uvIndices->FastGet(position[k]);
          else
            uvKnown = false;
        }
      }
      if (uvKnown && (uv[0] == -1 || uv[1] == -1 || uv[2] == -1)) {
        if (!warnedUnmapped)
          QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, kSource, u"Warning! Mesh %u:%ls has unmapped faces!!",
                               lowId, geometryName);
        warnedUnmapped = true;
        continue;
      }

      int64_t normal[3] = {0, 0, 0};
      if (normalReference == REF_DIRECT && normalMapping == MAP_BY_POLYGON_VERTEX)
        for (int k = 0; k < 3; ++k) normal[k] = position[k];
      else if (normalReference == REF_DIRECT && normalMapping == MAP_BY_VERTEX)
        for (int k = 0; k < 3; ++k) normal[k] = corner[k];

      bool inside = uvKnown;
      for (int k = 0; k < 3 && inside; ++k)
        inside = Within(corner[k], vertices.size()) && (normalCount == 0 || Within(normal[k], normalCount)) &&
                 (coordinates.empty() || Within(uv[k], coordinates.size()));
      if (!inside) {
        if (!warnedRange && (logFlags & LOG_WARNINGS))
          QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_WARNING, kSource,
                               u"FBX: Warning! Mesh %u:%ls has faces naming points it does not hold: dropped", lowId,
                               geometryName);
        warnedRange = true;
        continue;
      }

      GRPPOINT cornerPoints[3], cornerCoordinates[3], cornerNormals[3];
      for (int k = 0; k < 3; ++k) {
        cornerPoints[k] = vertices[static_cast<size_t>(corner[k])];
        cornerNormals[k] = normalCount == 0 ? zero : normalAt(static_cast<size_t>(normal[k]));
        cornerCoordinates[k] = coordinates.empty() ? zero : coordinates[static_cast<size_t>(uv[k])];
      }
      GRPFACE* face = faceBlock ? faceBlock->Add(cornerPoints, cornerCoordinates, cornerNormals) : nullptr;
      if (face == nullptr) face = new (std::nothrow) GRPFACE(cornerPoints, cornerCoordinates, cornerNormals);
      if (face == nullptr) return false;
      for (int k = 0; k < 3; ++k) face->indices[k] = static_cast<int32_t>(corner[k]);
      face->normal = GRPVECTOR(cornerNormals[0].x, cornerNormals[0].y, cornerNormals[0].z);
      AddDoubling(faces, face);
    }
  }

  if (!mesh->GetFaces().IsEmpty()) mesh->SetFaceBuffers();
  return true;
}
