// Outlines to elements: BuildElement (every contour through an algorithm,
// under the builder's mutex), TriangulizeObject (the whole pipeline),
// line-strip outlines and the report of close vertices.
#include <algorithm>
#include <memory>
#include <vector>

#include "BUILDERFACTORY.h"
#include "GRPELEMENT.h"
#include "GRPMAPPINGPROJECTION.h"
#include "GRPMESH.h"
#include "GRPOBJECT.h"
#include "GRPOBJECTBUILDER.h"
#include "LOG.h"
#include "PROFILER.h"
#include "ZMUTEX.h"

namespace {

using POINT = GRPSPLINE::POINT;
using BUILDERFACTORY::NewElementWithMesh;

// A one-contour shape that borrows a contour from another shape and hands
// it back (unowned) when it goes.
struct LENTCONTOUR {
  GRPSHAPE shape;
  explicit LENTCONTOUR(GRPSPLINE* contour) { shape.contours.assign(1, contour); }
  ~LENTCONTOUR() { shape.contours.clear(); }
  LENTCONTOUR(const LENTCONTOUR&) = delete;
  LENTCONTOUR& operator=(const LENTCONTOUR&) = delete;
};

}  // namespace

// ================================================================ BuildElement

GRPELEMENT* GRPOBJECTBUILDER::BuildElement(GRPSHAPE* shape, ALGORITHM* algorithm) {
  ZMUTEXLOCK lock(mutex);
  if (!algorithm) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPOBJECTBUILDER::BuildElement", "No algorithm to build with");
    return nullptr;
  }
  GRPELEMENT* element = NewElementWithMesh();
  if (!element) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPOBJECTBUILDER::BuildElement", "No element or mesh was made");
    return nullptr;
  }
  if (!shape || shape->contours.empty() || shape->contours[0]->points.empty()) return element;

  // Each contour travels alone (the algorithms read only contour 0), lent
  // rather than copied: the algorithms only read it.
  for (size_t c = shape->contours.size(); c-- > 0;) {
    if (!shape->contours[c]) continue;
    LENTCONTOUR single(shape->contours[c]);
    std::unique_ptr<GRPMESH> mesh(algorithm->BuildArrays(&single.shape));
    if (!mesh) continue;
    // Arrays that come without face records become the element's own while
    // it has none: copying them would cost about as much as making them.
    const GRPMESH* own = element->GetMesh();
    if (own->GetVertexCount() == 0 && own->GetIndexCount() == 0 && mesh->GetFaces().IsEmpty()) {
      element->SetMesh(mesh.release());
      continue;
    }
    if (!element->AppendMesh(mesh.get())) {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPOBJECTBUILDER::BuildElement",
                          "Contour %d could not be appended", static_cast<int>(c));
      delete element;
      return nullptr;
    }
  }
  return element;
}

GRPMESH* GRPOBJECTBUILDER::ALGORITHM::BuildArrays(GRPSHAPE* shape) {
  GRPMESH* mesh = BuildMesh(shape);
  if (mesh) mesh->SetFaceBuffers();
  return mesh;
}

// ================================================================ TriangulizeObject

GRPELEMENT* GRPOBJECTBUILDER::TriangulizeObject(GRPSHAPE* shape, float depth) {
  MEASURE probe("GRPOBJECTBUILDER::TriangulizeObject");
  if (!shape) return nullptr;
  // The element gets a mesh of its own so the parts can be merged into it.
  GRPELEMENT* element = NewElementWithMesh();
  if (!element || shape->contours.empty()) return element;

  std::unique_ptr<GRPSHAPE> merged(MergeHoles(shape));
  shape->NormalizeOrientation();
  if (merged) merged->NormalizeOrientation();

  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear;
  ear.SetFaceNormal(GRPVECTOR(0.0f, 0.0f, 1.0f));
  ear.SetZOffset(0.0f);
  std::unique_ptr<GRPELEMENT> front(merged ? BuildElement(merged.get(), &ear) : nullptr);

  std::unique_ptr<GRPELEMENT> sides;
  if (depth != 0.0f) {
    GRPOBJECTBUILDERALGORITHMEXTRUDE walls;
    walls.SetSegments(1);
    walls.SetDepth(-depth);
    sides.reset(BuildElement(shape, &walls));
  }

  GRPMAPPINGPROJECTIONCUBIC projection;
  if (front) element->Merge(front.get());
  if (sides) element->Merge(sides.get());
  element->SetFaceBuffers();
  element->SetRenderMode(4);
  projection.Project(element);
  return element;
}

// ================================================================ WeldVertexes

int GRPOBJECTBUILDER::WeldVertexes(GRPELEMENT* element, float threshold) {
  GRPMESH* mesh = element ? element->GetMesh() : nullptr;
  const GRPMESH::VERTEX* vertices = mesh ? mesh->GetVertices() : nullptr;
  const int32_t count = vertices ? mesh->GetVertexCount() : 0;
  for (int32_t j = 0; j < count; ++j)
    for (int32_t i = 0; i < count; ++i) {
      if (i == j) continue;
      const GRPPOINT a(vertices[j].position[0], vertices[j].position[1], vertices[j].position[2]);
      const GRPPOINT b(vertices[i].position[0], vertices[i].position[1], vertices[i].position[2]);
      const float distance = SquaredDistance2D(&a, &b);
      if (threshold > distance)
        QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_INFO, "GRPOBJECTBUILDER::WeldVertexes",
                             u" Vertex %d and %d distance %f", j, i, static_cast<double>(distance));
    }
  return 0;
}

// ================================================================ line-strip outlines

namespace {

// A quadratic anchor that starts a run (anchor, anchor, control).
bool StartsQuadraticRun(const std::vector<POINT*>& records, size_t i) {
  return records[i]->type == POINT::QUADRATIC && i + 2 < records.size() && records[i + 1]->type == POINT::QUADRATIC &&
         records[i + 2]->type == POINT::CONTROL;
}

// Positions, normals and texture coordinates, three floats a vertex each.
struct OUTLINEARRAYS {
  std::vector<float> positions, normals, texcoords;
  int32_t count = 0;
  GRPPOINT low, high;

  void Add(const GRPPOINT& p) {
    const size_t at = 3 * static_cast<size_t>(count++);
    positions[at] = p.x;
    positions[at + 1] = p.y;
    positions[at + 2] = p.z;
    normals[at + 2] = 1.0f;
    // A box without extent along an axis maps that axis to 0.
    const float width = high.x - low.x, height = high.y - low.y;
    texcoords[at] = width != 0.0f ? (p.x - low.x) / width : 0.0f;
    texcoords[at + 1] = height != 0.0f ? (p.y - low.y) / height : 0.0f;
  }
};

// One line-strip element per contour of the shape, handed to `take` in
// order; false when an element, a mesh or a sampled curve cannot be made.
template <class TAKE>
bool BuildOutlines(GRPSHAPE* shape, bool markOwned, TAKE take) {
  OUTLINEARRAYS arrays;
  size_t most = 0;
  for (const GRPSPLINE* contour : shape->contours) {
    size_t vertices = 0;
    for (size_t i = 0; i < contour->points.size(); ++i) {
      const POINT* record = contour->points[i];
      if (record->type != POINT::CONTROL) {
        arrays.low.x = std::min(arrays.low.x, record->point.x);
        arrays.low.y = std::min(arrays.low.y, record->point.y);
        arrays.low.z = std::min(arrays.low.z, record->point.z);
        arrays.high.x = std::max(arrays.high.x, record->point.x);
        arrays.high.y = std::max(arrays.high.y, record->point.y);
        arrays.high.z = std::max(arrays.high.z, record->point.z);
      }
      if (record->type == POINT::LINE) vertices += 1;
      if (StartsQuadraticRun(contour->points, i)) vertices += 4;
    }
    most = std::max(most, vertices);
  }
  arrays.positions.assign(3 * most, 0.0f);
  arrays.normals.assign(3 * most, 0.0f);
  arrays.texcoords.assign(3 * most, 0.0f);

  for (const GRPSPLINE* contour : shape->contours) {
    arrays.count = 0;
    const std::vector<POINT*>& records = contour->points;
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i]->type == POINT::LINE) arrays.Add(records[i]->point);
      if (!StartsQuadraticRun(records, i)) continue;
      std::unique_ptr<GRPSPLINE> curve(
          GRPOBJECTBUILDER::CreateBezierSpline(records[i]->point, records[i + 1]->point, records[i + 2]->point, 3));
      if (!curve) return false;
      for (const POINT* sample : curve->points) arrays.Add(sample->point);
    }
    GRPELEMENT* element = BUILDERFACTORY::NewElement();
    if (!element) return false;
    if (!element->GetMesh()) {
      if (markOwned) element->SetInstance(false);
      GRPMESH* mesh = BUILDERFACTORY::NewMesh();
      if (!mesh) {
        delete element;
        return false;
      }
      element->SetMesh(mesh);
    }
    element->GetMesh()->LoadModel(arrays.count, arrays.positions.data(), arrays.normals.data(),
                                  arrays.texcoords.data());
    element->SetRenderMode(3);
    take(element);
  }
  return true;
}

}  // namespace

bool GRPOBJECTBUILDER::AddShapeOutlines(GRPOBJECT* object, GRPSHAPE* shape) {
  if (!shape) return false;
  return BuildOutlines(shape, false, [object](GRPELEMENT* element) {
    // Without an object nothing would keep the element.
    if (!object) {
      delete element;
      return;
    }
    object->GetElements().Add(element);
    element->SetNode(object->GetRootNode());
  });
}

GRPELEMENT* GRPOBJECTBUILDER::CreateShapeOutline(GRPSHAPE* shape) {
  if (!shape) return nullptr;
  std::unique_ptr<GRPSHAPE> copy(shape->Clone());
  if (!copy) return nullptr;
  GRPELEMENT* last = nullptr;
  const bool built = BuildOutlines(copy.get(), true, [&last](GRPELEMENT* element) {
    delete last;  // only the last contour's element is handed back
    last = element;
  });
  if (!built) {
    delete last;
    return nullptr;
  }
  if (last) last->SetColor(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  return last;
}
