// Texture-coordinate projections over an element's mesh.
#include "GRPMAPPINGPROJECTION.h"

#include <cmath>

#include "GRPELEMENT.h"
#include "GRPMESH.h"

// Projects a mesh onto the faces of its element's bounding box to give every vertex a texture
// coordinate. The base projection changes nothing and reports false; the cubic one refreshes the
// box, picks for each vertex the plane its normal faces most, and scales the position to its
// fraction of the box.
GRPMAPPINGPROJECTION::GRPMAPPINGPROJECTION()
    : origin(0.0f, 0.0f, 0.0f, 0.0f), axis(0.0f, 0.0f, 1.0f, 0.0f), scale(1.0f, 1.0f, 1.0f, 0.0f) {}

// The qualified name picks the base version, as a virtual call from a constructor of this class
// would too.
GRPMAPPINGPROJECTION::GRPMAPPINGPROJECTION(GRPELEMENT* element) { GRPMAPPINGPROJECTION::Project(element); }

bool GRPMAPPINGPROJECTION::Project(GRPELEMENT*) { return false; }

namespace {

// (value − low) / extent, or 0 along an axis the box is flat in.
double Spread(double value, double low, double extent) { return extent != 0.0 ? (value - low) / extent : 0.0; }

}  // namespace

bool GRPMAPPINGPROJECTIONCUBIC::Project(GRPELEMENT* element) {
  if (!element || !element->GetMesh()) return false;
  element->ComputeBoundingBox();
  const GRPBB& box = element->GetBoundingBox();
  const double x0 = box.minimum.x, y0 = box.minimum.y, z0 = box.minimum.z;
  // The extents are single-precision differences, widened afterwards.
  const double wx = static_cast<float>(box.maximum.x - box.minimum.x);
  const double wy = static_cast<float>(box.maximum.y - box.minimum.y);
  const double wz = static_cast<float>(box.maximum.z - box.minimum.z);

  GRPMESH* mesh = element->GetMesh();
  GRPMESH::VERTEX* vertices = mesh->GetVertices();
  const int32_t count = vertices ? mesh->GetVertexCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    GRPMESH::VERTEX& vertex = vertices[i];
    const double px = vertex.position[0], py = vertex.position[1], pz = vertex.position[2];
    const double ax = std::fabs(vertex.normal[0]), ay = std::fabs(vertex.normal[1]), az = std::fabs(vertex.normal[2]);
    double u = 0.0, v = 0.0;
    // The comparisons are strict, so a normal with two equal largest components, such as (0.7,
    // 0.7, 0), keeps (0, 0). With a box from x = -1 to 3, a vertex at x = 0 gets u = 1 / 4 = 0.25.
    if (az > ax && az > ay) {
      u = Spread(px, x0, wx);
      v = Spread(py, y0, wy);
    } else if (ax > az && ax > ay) {
      u = Spread(pz, z0, wz);
      v = Spread(py, y0, wy);
    } else if (ay > ax && ay > az) {
      u = Spread(px, x0, wx);
      v = Spread(pz, z0, wz);
    }
    vertex.texCoord[0] = static_cast<float>(u);
    vertex.texCoord[1] = static_cast<float>(v);
  }
  mesh->SetOnGPU(false);
  return true;
}
