// GRPMESH: building the vertex and index arrays from face records.
//
// Corner numbers come from model files, so every one is checked against the
// lists it indexes before anything is read or changed.
#include <climits>
#include <cstring>
#include <vector>

#include "GRPMESH.h"
#include "LOG.h"

bool GRPMESH::SetFaces(const ZVECTOR<GRPFACE*>& list) {
  // Copies first: the list may be this mesh's own.
  ZVECTOR<GRPFACE*> copies;
  copies.Resize(list.GetSize());
  for (uint32_t i = list.GetSize(); i-- > 0;) copies.Add(new GRPFACE(list.Get(i)));
  DeleteFaces();
  faces = std::move(copies);
  return SetFaceBuffers() || faces.IsEmpty();
}

bool GRPMESH::SetFacesFromLists(const ZVECTOR<float>* positions, const ZVECTOR<int>* cornerNumbers,
                                const ZVECTOR<float>* normals) {
  if (!positions || !cornerNumbers || !normals) {
    QUORL::DEBUG::Print(3, "GRPMESH::SetFacesFromLists", "Missing positions, corner numbers or normals");
    return false;
  }
  const int64_t points = positions->GetSize() / 3;
  const int64_t normalPoints = normals->GetSize() / 3;
  const uint32_t corners = cornerNumbers->GetSize() / 3 * 3;
  for (uint32_t i = 0; i < corners; ++i) {
    const int number = cornerNumbers->Get(i);
    if (number < 0 || number >= points || number >= normalPoints) {
      QUORL::DEBUG::Print(3, "GRPMESH::SetFacesFromLists", "Corner number %d outside %lld points and %lld normals",
                          number, static_cast<long long>(points), static_cast<long long>(normalPoints));
      return false;
    }
  }

  faces.Resize(faces.GetSize() + corners / 3);
  for (uint32_t i = 0; i < corners; i += 3) {
    GRPPOINT corner[3];
    for (int j = 0; j < 3; ++j) {
      const int number = cornerNumbers->Get(i + j);
      const uint32_t at = 3 * static_cast<uint32_t>(number);
      corner[j] = GRPPOINT(positions->Get(at), positions->Get(at + 1), positions->Get(at + 2), number);
    }
    auto* face = new GRPFACE(corner[0], corner[1], corner[2]);
    for (int j = 0; j < 3; ++j) {
      const uint32_t at = 3 * static_cast<uint32_t>(corner[j].index);
      face->SetNormal(j, normals->Get(at), normals->Get(at + 1), normals->Get(at + 2));
      face->SetTexCoord(j, 0.0f, 0.0f);
    }
    faces.Add(face);
  }
  return SetFaceBuffers() || faces.IsEmpty();
}

bool GRPMESH::SetFaceBuffers() {
  const uint32_t faceCount = faces.GetSize();
  if (faceCount == 0) return false;
  const bool fits = faceCount <= static_cast<uint32_t>(INT32_MAX / 3);
  const int32_t corners = fits ? static_cast<int32_t>(faceCount * 3) : 0;
  uint32_t* newIndices = fits ? AllocateIndices(corners) : nullptr;
  VERTEX* newVertices = newIndices ? AllocateVertices(corners) : nullptr;
  if (!newVertices) {
    delete[] newIndices;
    Empty();
    QUORL::DEBUG::PrintW(3, "GRPMESH::SetFaceBuffers",
                         u"GRPELEMENT::SetFaceBuffers : Critical error, not enough memory!");
    return false;
  }
  // Every field of every vertex is written once below (zero where a face
  // lacks the record): the array is fresh memory, and a clearing pass first
  // would be a second walk over it.
  int32_t k = 0;
  for (uint32_t f = 0; f < faceCount; ++f) {
    const GRPFACE* face = faces.Get(f);
    for (int j = 0; j < 3; ++j, ++k) {
      VERTEX& vertex = newVertices[k];
      newIndices[k] = static_cast<uint32_t>(k);
      const GRPPOINT* p = face ? face->vertices[j] : nullptr;
      const GRPPOINT* n = face ? face->normals[j] : nullptr;
      const GRPPOINT* t = face ? face->texturecoordinates[j] : nullptr;
      vertex.position[0] = p ? p->x : 0.0f;
      vertex.position[1] = p ? p->y : 0.0f;
      vertex.position[2] = p ? p->z : 0.0f;
      vertex.normal[0] = n ? n->x : 0.0f;
      vertex.normal[1] = n ? n->y : 0.0f;
      vertex.normal[2] = n ? n->z : 0.0f;
      vertex.texCoord[0] = t ? t->x : 0.0f;
      vertex.texCoord[1] = t ? t->y : 0.0f;
    }
  }

  // The uploaded flag stays as it was: callers that rebuild drawn geometry
  // clear it themselves.
  delete[] indices;
  delete[] vertices;
  indices = newIndices;
  vertices = newVertices;
  indexCount = corners;
  vertexCount = corners;
  return true;
}

void GRPMESH::ComputeNormals() {
  if (!vertices || vertexCount <= 0) return;
  // One pass over the faces, in list order, gives every vertex the same sum
  // as walking all faces per vertex.
  std::vector<float> sums(3 * static_cast<std::size_t>(vertexCount), 0.0f);
  std::vector<int32_t> counts(static_cast<std::size_t>(vertexCount), 0);
  for (uint32_t f = 0; f < faces.GetSize(); ++f) {
    const GRPFACE* face = faces.Get(f);
    if (!face) continue;
    for (int j = 0; j < 3; ++j) {
      const int32_t v = face->indices[j];
      if (v < 0 || v >= vertexCount) continue;
      if ((j > 0 && v == face->indices[0]) || (j > 1 && v == face->indices[1])) continue;  // once per face
      sums[3 * v] += face->normal.x;
      sums[3 * v + 1] += face->normal.y;
      sums[3 * v + 2] += face->normal.z;
      counts[v]++;
    }
  }
  for (int32_t v = 0; v < vertexCount; ++v) {
    if (counts[v] == 0) continue;
    const float count = static_cast<float>(counts[v]);
    vertices[v].normal[0] = sums[3 * v] / count;
    vertices[v].normal[1] = sums[3 * v + 1] / count;
    vertices[v].normal[2] = sums[3 * v + 2] / count;
  }
  uploaded = false;
}

bool GRPMESH::CopyFaceTexCoords() {
  // The arrays about to be built hold three vertices per face.
  const int64_t builtVertices = 3 * static_cast<int64_t>(faces.GetSize());
  for (uint32_t f = 0; f < faces.GetSize(); ++f) {
    const GRPFACE* face = faces.Get(f);
    if (!face) continue;
    for (int j = 0; j < 3; ++j) {
      const int32_t v = face->indices[j];
      if (v < 0 || v >= builtVertices) {
        QUORL::DEBUG::Print(3, "GRPMESH::CopyFaceTexCoords", "Corner number %d outside %lld vertices", v,
                            static_cast<long long>(builtVertices));
        return false;
      }
    }
  }
  if (!SetFaceBuffers()) return false;
  for (uint32_t f = 0; f < faces.GetSize(); ++f) {
    const GRPFACE* face = faces.Get(f);
    if (!face) continue;
    for (int j = 0; j < 3; ++j) {
      const GRPPOINT* t = face->texturecoordinates[j];
      if (!t) continue;
      vertices[face->indices[j]].texCoord[0] = t->x;
      vertices[face->indices[j]].texCoord[1] = t->y;
    }
  }
  uploaded = false;
  return true;
}
