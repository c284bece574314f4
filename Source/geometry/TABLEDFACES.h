// Triangles written out as tables (corner, texture coordinate, normal) and
// handed to a mesh: the builder's fixed primitives are made this way.
#pragma once

#include <new>

#include "GRPMESH.h"
#include "ZVECTOR.h"

namespace TABLEDFACES {

struct CORNER {
  float x, y, z;
  float u, v;
};

// Three corners, each carrying the face's normal.
struct FACE {
  CORNER corners[3];
  float nx, ny, nz;
};

// The faces, in table order, go to the mesh through SetFaces (which stores
// its own copies). False when a face cannot be allocated or the mesh cannot
// build its arrays.
inline bool Fill(GRPMESH* mesh, const FACE* table, int count) {
  ZVECTOR<GRPFACE*> faces;
  bool complete = true;
  for (int f = 0; f < count && complete; ++f) {
    GRPFACE* face = new (std::nothrow) GRPFACE;
    if (!face) {
      complete = false;
      break;
    }
    for (int c = 0; c < 3; ++c) {
      const CORNER& corner = table[f].corners[c];
      face->AddVertex(GRPPOINT(corner.x, corner.y, corner.z));
      face->SetTexCoord(c, corner.u, corner.v);
      face->SetNormal(c, table[f].nx, table[f].ny, table[f].nz);
    }
    if (!faces.Add(face)) {
      delete face;
      complete = false;
    }
  }
  if (complete) complete = mesh->SetFaces(faces);
  for (uint32_t i = 0; i < faces.GetSize(); ++i) delete faces.Get(i);
  faces.DeleteAll();
  return complete;
}

}  // namespace TABLEDFACES
