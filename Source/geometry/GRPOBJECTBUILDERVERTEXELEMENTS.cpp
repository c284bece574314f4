// Elements loaded from vertex arrays (lines, curves, ellipses, a point) and
// the face-record quad.
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "BUILDERFACTORY.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSHADER.h"

namespace {

// Three floats per vertex for positions, normals and texture coordinates.
struct ARRAYS {
  std::vector<float> positions, normals, texcoords;

  // False when the count does not fit a mesh or memory runs out.
  bool Reserve(uint64_t count) {
    // INT32_MAX / 3 allows 715827882 vertices, so three floats for each still count within an
    // int32_t; testing first also keeps count * 3 from wrapping.
    if (count == 0 || count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max() / 3)) return false;
    try {
      positions.reserve(count * 3), normals.reserve(count * 3), texcoords.reserve(count * 3);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  void Add(float x, float y, float z, float u, float v) {
    // Up to the reserved count these inserts do not reallocate, so memory runs out only inside
    // Reserve, where it is caught.
    positions.insert(positions.end(), {x, y, z});
    normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
    texcoords.insert(texcoords.end(), {u, v, 0.0f});
  }
  int32_t Count() const { return static_cast<int32_t>(positions.size() / 3); }
};

GRPELEMENT* FromArrays(const ARRAYS& arrays) {
  return GRPOBJECTBUILDER::CreateVertexElement(arrays.Count(), arrays.positions.data(), arrays.normals.data(),
                                               arrays.texcoords.data());
}

}  // namespace

// ================================================================ vertex arrays

GRPELEMENT* GRPOBJECTBUILDER::CreateVertexElement(int count, const float* positions, const float* normals,
                                                  const float* texcoords) {
  GRPELEMENT* element = BUILDERFACTORY::NewElementWithMesh();
  if (!element) return nullptr;
  // The mesh logs its own failure.
  if (!element->GetMesh()->LoadModel(count, positions, normals, texcoords)) {
    // Callers get either a loaded element or null.
    delete element;
    return nullptr;
  }
  element->SetProgram(GRPCURRENTPROGRAM::Program);
  return element;
}

GRPELEMENT* GRPOBJECTBUILDER::CreateLine(GRPPOINT a, GRPPOINT b) {
  ARRAYS arrays;
  if (!arrays.Reserve(2)) return nullptr;
  arrays.Add(a.x, a.y, a.z, 0.0f, 0.0f);
  arrays.Add(b.x, b.y, b.z, 1.0f, 0.0f);
  return FromArrays(arrays);
}

GRPELEMENT* GRPOBJECTBUILDER::CreateBezierCurve(GRPPOINT start, GRPPOINT end, GRPPOINT control, unsigned steps) {
  ARRAYS arrays;
  // Widened before the addition, so the largest unsigned value cannot wrap to 0; n steps need n +
  // 1 vertices.
  if (!arrays.Reserve(static_cast<uint64_t>(steps) + 1)) return nullptr;
  const float step = 1.0f / static_cast<float>(steps);
  float t = 0.0f;
  for (unsigned i = 0;; ++i) {
    const float s = 1.0f - t;
    // The weights sum to 1. At t = 0.5 they are 0.25, 0.5 and 0.25, so start (0,0), control (1,2)
    // and end (2,0) give (1,1). The z of all three points is ignored.
    const float a = s * s, b = 2.0f * s * t, c = t * t;
    arrays.Add(a * start.x + b * control.x + c * end.x, a * start.y + b * control.y + c * end.y, 0.0f, t, 0.0f);
    // Leaving before t advances means that with zero steps the infinite step is not added, and the
    // result is one vertex at the start.
    if (i == steps) break;
    t += step;
  }
  return FromArrays(arrays);
}

// ================================================================ ellipses

GRPELEMENT* GRPOBJECTBUILDER::CreateEllipse(GRPPOINT centre, float radius, float xScale, unsigned segments) {
  ARRAYS arrays;
  if (!arrays.Reserve(static_cast<uint64_t>(segments) + 1)) return nullptr;
  const float step = 360.0f / static_cast<float>(segments);
  double degrees = 0.0;
  for (unsigned i = 0;; ++i) {
    const double a = degrees * 0.017453288659453392;
    const double sine = std::sin(a), cosine = std::cos(a);
    // With positive radius and xScale the walk starts at the top and runs clockwise. The centre is
    // added before scaling, so it counts in radii: radius 2, xScale 1 and centre.x 3 put the
    // middle at x = 6.
    arrays.positions.insert(arrays.positions.end(), {static_cast<float>(xScale * radius * (sine + centre.x)),
                                                     static_cast<float>(radius * (cosine + centre.y)), centre.z});
    arrays.normals.insert(arrays.normals.end(), {0.0f, 0.0f, 1.0f});
    // The top maps to (0.5, 1) and 90 degrees to (0, 0.5), so u falls as sine rises.
    arrays.texcoords.insert(arrays.texcoords.end(),
                            {static_cast<float>((1.0 - sine) / 2.0), static_cast<float>((1.0 + cosine) / 2.0), 0.0f});
    // Four segments give five vertices, at 0, 90, 180, 270 and 360 degrees; the last repeats the
    // first up to rounding, which closes the line strip.
    if (i == segments) break;
    degrees += step;
  }

  GRPELEMENT* element = BUILDERFACTORY::NewElement();
  if (!element) return nullptr;
  GRPMESH* mesh = BUILDERFACTORY::NewMesh();
  if (!mesh ||
      !mesh->LoadModel(arrays.Count(), arrays.positions.data(), arrays.normals.data(), arrays.texcoords.data())) {
    // The mesh is attached only once it has loaded, so both are deleted separately here; deleting
    // a null mesh does nothing.
    delete mesh;
    delete element;
    return nullptr;
  }
  element->SetMesh(mesh);
  element->SetRenderMode(3);  // line strip
  return element;
}

GRPELEMENT* GRPOBJECTBUILDER::CreateCircle(GRPPOINT centre, float radius, unsigned segments) {
  return CreateEllipse(centre, radius, 1.0f, segments);
}

// ================================================================ quad and point

GRPELEMENT* GRPOBJECTBUILDER::CreateQuad() {
  GRPELEMENT* element = BUILDERFACTORY::NewElementWithMesh();
  if (!element) return nullptr;
  element->SetRenderOrder(400);
  struct CORNER {
    float x, y, u, v;
  };
  static constexpr CORNER kCorners[2][3] = {
      {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}},
      {{-1, -1, 0, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}},
  };
  // Numbers the four distinct corners counter-clockwise from (-1,-1). The triangles share the
  // diagonal 0 to 2, and each row must match the same row of kCorners.
  static constexpr int32_t kNumbers[2][3] = {{0, 1, 2}, {0, 2, 3}};
  GRPMESH* mesh = element->GetMesh();
  for (int f = 0; f < 2; ++f) {
    GRPFACE* face = new (std::nothrow) GRPFACE;
    if (!face || !mesh->GetFaces().Add(face)) {
      // The face is still owned here, as the mesh did not take it.
      delete face;
      delete element;
      return nullptr;
    }
    for (int c = 0; c < 3; ++c) {
      face->AddVertex(GRPPOINT(kCorners[f][c].x, kCorners[f][c].y, 0.0f));
      face->SetTexCoord(c, kCorners[f][c].u, kCorners[f][c].v);
      face->indices[c] = kNumbers[f][c];
    }
    face->normal.Set(0.0f, 0.0f, 1.0f);
  }
  // Comes after both faces have their corners, indices and normals.
  mesh->SetFaceBuffers();
  return element;
}

GRPELEMENT* GRPOBJECTBUILDER::CreatePoint() {
  // Serves as position, normal and texture coordinate alike, so the normal has no direction.
  static constexpr float kZero[3] = {0.0f, 0.0f, 0.0f};
  GRPELEMENT* element = BUILDERFACTORY::NewElementWithMesh();
  if (!element) return nullptr;
  if (!element->GetMesh()->LoadModel(1, kZero, kZero, kZero)) {
    delete element;
    return nullptr;
  }
  return element;
}
