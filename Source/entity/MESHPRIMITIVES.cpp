// QUORL::MESH: the primitive builders. Every vertex starts as 31 zeros;
// SetData adds tangents and bounds.
//
// Sections: helpers, shared primitives (screen plane, plane, screen quad,
// box, sphere), new meshes (cylinder, points, strip), line meshes.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MESH.h"

namespace QUORL {

namespace {

// Computes the vertices and indices of simple shapes in memory; GL buffers come later, at the
// first draw. Screen planes, planes, boxes and spheres go through the library's FindOrBuild under
// a fixed name or one made from their sizes, so callers share the mesh and a change made by one
// shows for the others. Cylinders, points and strips are new on each call and are then handed to
// the library, which deletes them. Line meshes and empty ones are not registered and belong to the
// caller.
constexpr float Pi = 3.1415927f;

// Normals stay zero unless SetNormal follows, as they do for the screen plane, the points and the
// line meshes.
VERTEX Vertex(float x, float y, float z, float u = 0, float v = 0) {
  VERTEX vertex{};
  vertex.position[0] = x;
  vertex.position[1] = y;
  vertex.position[2] = z;
  vertex.texCoord[0] = u;
  vertex.texCoord[1] = v;
  return vertex;
}

void SetNormal(VERTEX& vertex, float x, float y, float z) {
  vertex.normal[0] = x;
  vertex.normal[1] = y;
  vertex.normal[2] = z;
}

// SetData copies both arrays, so the vectors may be temporaries. The vertex bytes must fit in an
// int32_t.
void Fill(MESH& mesh, const std::vector<VERTEX>& vertices, const std::vector<uint32_t>& indices) {
  mesh.SetData(vertices.data(), static_cast<int32_t>(vertices.size() * sizeof(VERTEX)), indices.data(),
               static_cast<uint32_t>(indices.size() * sizeof(uint32_t)));
}

// From here the library owns the mesh and deletes it in DeleteAll, so the caller must not.
MESH* Register(MESH* mesh) {
  MESH::LIBRARY::Instance()->Add(mesh);
  return mesh;
}

}  // namespace

// ============================================================ shared primitives

MESH* MESH::ScreenPlane() {
  return LIBRARY::Instance()->FindOrBuild("quorl::mesh::screenplane", [](MESH& mesh) {
    // Vertex 0 is not referenced: the two triangles use 1 to 5.
    const std::vector<VERTEX> vertices = {Vertex(-1, 1, 0, 0, 1), Vertex(-1, -1, 0, 0, 0), Vertex(1, -1, 0, 1, 0),
                                          Vertex(-1, 1, 0, 0, 1), Vertex(1, -1, 0, 1, 0),  Vertex(1, 1, 0, 1, 1)};
    // Triangle 1, 2, 3 is the lower left half and 3, 4, 5 the upper right. Vertex 3 repeats the
    // corner of vertex 0, so no corner is lost.
    Fill(mesh, vertices, {1, 2, 3, 3, 4, 5});
  });
}

// The corners lie at +-1 whatever the size; width and height only stretch the texture coordinates.
// Plane(4, 2, 0) is named "plane 4.000000x2.000000" and its texture coordinates run to 4 and 2.
MESH* MESH::Plane(float width, float height, int32_t vertical) {
  // Each orientation has its own name, so one caller's plane never turns
  // under another's.
  std::string name = "plane " + std::to_string(width) + "x" + std::to_string(height);
  if (vertical) name += " vertical";
  return LIBRARY::Instance()->FindOrBuild(name, [width, height, vertical](MESH& mesh) {
    std::vector<VERTEX> vertices;
    if (vertical) {
      vertices = {Vertex(1, 1, 0, width, 0), Vertex(-1, 1, 0, 0, 0), Vertex(-1, -1, 0, 0, height),
                  Vertex(1, -1, 0, width, height)};
      for (VERTEX& v : vertices) SetNormal(v, 0, 0, -1);
    } else {
      vertices = {Vertex(1, 0, 1, width, 0), Vertex(-1, 0, 1, 0, 0), Vertex(-1, 0, -1, 0, height),
                  Vertex(1, 0, -1, width, height)};
      for (VERTEX& v : vertices) SetNormal(v, 0, 1, 0);
    }
    // One order serves both orientations: with either set of corners the triangles run
    // counter-clockwise seen from the side the normal points to.
    Fill(mesh, vertices, {0, 2, 1, 0, 3, 2});
  });
}

MESH* MESH::ScreenQuad() {
  return LIBRARY::Instance()->FindOrBuild("screen quad", [](MESH& mesh) {
    // Covers 0 to 1 rather than -1 to 1, with v running downwards: 0 at y = 1 and 1 at y = 0.
    std::vector<VERTEX> vertices = {Vertex(1, 1, 0, 1, 0), Vertex(0, 1, 0, 0, 0), Vertex(0, 0, 0, 0, 1),
                                    Vertex(1, 0, 0, 1, 1)};
    for (VERTEX& v : vertices) SetNormal(v, 0, 0, 1);
    Fill(mesh, vertices, {0, 1, 2, 0, 2, 3});
  });
}

MESH* MESH::Box(bool inside) {
  return LIBRARY::Instance()->FindOrBuild("quorl::mesh::box", [inside](MESH& mesh) {
    struct FACE {
      float normal[3];
      float corners[4][5];  // x, y, z, u, v
      uint32_t order[6];    // relative to the face's first vertex
    };
    // Faces share no vertices, because a corner needs a different normal on each of its three
    // faces: 24 vertices and 36 indices in all.
    static const FACE faces[6] = {
        {{0, 0, 1}, {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {-1, -1, 1, 0, 0}, {1, -1, 1, 1, 0}}, {0, 2, 1, 1, 2, 3}},
        {{0, 0, -1}, {{-1, 1, -1, 1, 1}, {1, 1, -1, 0, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 0}, {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {-1, 1, -1, 0, 0}, {1, 1, -1, 1, 0}}, {0, 1, 2, 2, 1, 3}},
        {{0, -1, 0}, {{-1, -1, 1, 1, 1}, {1, -1, 1, 0, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}}, {0, 2, 1, 1, 2, 3}},
        {{1, 0, 0}, {{1, 1, -1, 1, 1}, {1, 1, 1, 0, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}}, {0, 1, 2, 2, 1, 3}},
        {{-1, 0, 0}, {{-1, 1, 1, 1, 1}, {-1, 1, -1, 0, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}}, {0, 1, 2, 2, 1, 3}},
    };
    // Inside out: every position through the centre, normals and texture
    // coordinates as they are.
    const float sign = inside ? -1.0f : 1.0f;
    std::vector<VERTEX> vertices;
    std::vector<uint32_t> indices;
    for (const FACE& face : faces) {
      const uint32_t first = static_cast<uint32_t>(vertices.size());
      for (const auto& c : face.corners) {
        // Negating all three coordinates also reverses the winding, so triangles that ran
        // counter-clockwise seen from outside then do so seen from inside.
        VERTEX v = Vertex(sign * c[0], sign * c[1], sign * c[2], c[3], c[4]);
        SetNormal(v, face.normal[0], face.normal[1], face.normal[2]);
        vertices.push_back(v);
      }
      // For the third face first is 8, so its order 0, 1, 2, 2, 1, 3 becomes 8, 9, 10, 10, 9, 11.
      for (uint32_t k : face.order) indices.push_back(first + k);
    }
    Fill(mesh, vertices, indices);
  });
}

MESH* MESH::Sphere(uint32_t sectors, uint32_t stacks, float radius) {
  // Zero would divide by zero below. Clamping before the name is made lets a request for 0 find
  // the mesh built for 1.
  sectors = std::max(sectors, 1u);
  stacks = std::max(stacks, 1u);
  const std::string name =
      "quorl::mesh::sphere::" + std::to_string(sectors) + "-" + std::to_string(stacks) + "-" + std::to_string(radius);
  return LIBRARY::Instance()->FindOrBuild(name, [sectors, stacks, radius](MESH& mesh) {
    std::vector<VERTEX> vertices;
    vertices.reserve(static_cast<std::size_t>(stacks + 1) * (sectors + 1));
    for (uint32_t i = 0; i <= stacks; i++) {
      const float v = static_cast<float>(i) / static_cast<float>(stacks);
      // One column more than there are sectors: the last lies where the first does, up to
      // rounding, but has u = 1, so the texture does not run backwards across the seam.
      for (uint32_t j = 0; j <= sectors; j++) {
        const float u = static_cast<float>(j) / static_cast<float>(sectors);
        const float x = radius * std::cos(2 * Pi * u) * std::sin(Pi * v);
        const float y = radius * std::cos(Pi * v);
        const float z = radius * std::sin(2 * Pi * u) * std::sin(Pi * v);
        VERTEX vertex = Vertex(x, y, z, u, v);
        SetNormal(vertex, x, y, z);  // length radius, as the shaders expect to normalise
        vertices.push_back(vertex);
      }
    }
    const uint32_t w = sectors + 1;
    std::vector<uint32_t> indices;
    indices.reserve(static_cast<std::size_t>(6) * sectors * stacks);
    for (uint32_t k = 0; k < stacks; k++) {
      for (uint32_t l = 0; l < sectors; l++) {
        // Two triangles per cell, between row k and the row below it. With 4 sectors w is 5, so
        // the first cell gives 5, 0, 1 and 5, 1, 6. The first of these has no area, as the whole
        // top row sits at the pole.
        indices.insert(indices.end(), {(k + 1) * w + l, k * w + l, k * w + l + 1, (k + 1) * w + l, k * w + l + 1,
                                       (k + 1) * w + l + 1});
      }
    }
    Fill(mesh, vertices, indices);
  });
}

// ============================================================ new meshes

MESH* MESH::Cylinder(uint32_t sectors, uint32_t stacks, float capOffset) {
  sectors = std::max(sectors, 1u);
  stacks = std::max(stacks, 1u);
  std::vector<VERTEX> vertices;
  vertices.reserve(static_cast<std::size_t>(stacks + 3) * (sectors + 1));
  // A cap is a row of points on the axis, one per column, so the bands that join the rings also
  // close the ends. capOffset moves the tips: 0 gives flat ends, a positive value cones.
  const auto capRow = [&](float y) {
    for (uint32_t i = 0; i <= sectors; i++)
      vertices.push_back(Vertex(0, y, 0, static_cast<float>(i) / static_cast<float>(sectors), 0));
  };
  capRow(-1.0f - capOffset);
  for (uint32_t j = 0; j <= stacks; j++) {
    const float v = static_cast<float>(j) / static_cast<float>(stacks);
    for (uint32_t k = 0; k <= sectors; k++) {
      const float u = static_cast<float>(k) / static_cast<float>(sectors);
      vertices.push_back(Vertex(std::cos(2 * Pi * u), 2 * v - 1, std::sin(2 * Pi * u), u, v));
    }
  }
  capRow(1.0f + capOffset);
  // The normal is the position itself, so it leans with height and is not of unit length: a point
  // on the top ring gets y = 1 beside its sideways part.
  for (VERTEX& v : vertices) SetNormal(v, v.position[0], v.position[1], v.position[2]);

  const uint32_t w = sectors + 1;
  std::vector<uint32_t> indices;
  indices.reserve(static_cast<std::size_t>(6) * sectors * (stacks + 2));
  // There are stacks + 3 rows, caps included, and so stacks + 2 bands. Cylinder(4, 1, 0) has 4
  // rows of 5 vertices and 3 bands of 24 indices, 72 in all.
  for (uint32_t s = 0; s <= stacks + 1; s++) {
    for (uint32_t n = 0; n < sectors; n++) {
      indices.insert(indices.end(),
                     {(s + 1) * w + n, s * w + n + 1, s * w + n, (s + 1) * w + n, (s + 1) * w + n + 1, s * w + n + 1});
    }
  }
  MESH* mesh = new MESH;
  Fill(*mesh, vertices, indices);
  return Register(mesh);
}

MESH* MESH::Points(uint32_t count, const float* positions) {
  // Without positions the mesh is empty, and Draw skips it. Otherwise the array must hold 3 *
  // count floats.
  if (!positions) count = 0;
  std::vector<VERTEX> vertices;
  std::vector<uint32_t> indices;
  vertices.reserve(count);
  indices.reserve(count);
  for (uint32_t i = 0; i < count; i++) {
    vertices.push_back(Vertex(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]));
    indices.push_back(i);
  }
  MESH* mesh = new MESH;
  // Set before Fill, because SetData computes tangents by the mode and would otherwise take the
  // points for triangles if the mode were 4.
  mesh->SetMode(GL_POINTS);
  Fill(*mesh, vertices, indices);
  return Register(mesh);
}

STRIP* MESH::Strip(const GRPPOINT& start, const GRPPOINT& end, float height, int32_t segments, float width) {
  STRIP* strip = new STRIP;
  strip->SetEnds(start, end, height, segments, width);
  // Register returns a plain MESH pointer, so the STRIP pointer is returned separately.
  Register(strip);
  return strip;
}

// ============================================================ line meshes

MESH* MESH::BoxLines(const BOUNDINGBOX& box) {
  const std::vector<VERTEX> vertices = {Vertex(box.minX, box.minY, box.minZ), Vertex(box.maxX, box.minY, box.minZ),
                                        Vertex(box.maxX, box.maxY, box.minZ), Vertex(box.minX, box.maxY, box.minZ),
                                        Vertex(box.minX, box.minY, box.maxZ), Vertex(box.maxX, box.minY, box.maxZ),
                                        Vertex(box.maxX, box.maxY, box.maxZ), Vertex(box.minX, box.maxY, box.maxZ)};
  MESH* mesh = new MESH;
  // Twelve edges as index pairs: four around minZ, four around maxZ, then four joining each corner
  // i to i + 4.
  Fill(*mesh, vertices, {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7});
  mesh->SetMode(GL_LINES);
  return mesh;
}

MESH* MESH::Axes(float a, float b, float c) {
  // The origin is repeated so that each axis is its own pair; a negative length points the axis
  // the other way.
  const std::vector<VERTEX> vertices = {Vertex(0, 0, 0), Vertex(a, 0, 0), Vertex(0, 0, 0),
                                        Vertex(0, b, 0), Vertex(0, 0, 0), Vertex(0, 0, c)};
  MESH* mesh = new MESH;
  Fill(*mesh, vertices, {0, 1, 2, 3, 4, 5});
  mesh->SetMode(GL_LINES);
  return mesh;
}

MESH* MESH::Line(float x, float y, float z) {
  MESH* mesh = new MESH;
  // u runs from 0 at the origin to 1 at the far end.
  Fill(*mesh, {Vertex(0, 0, 0, 0, 0), Vertex(x, y, z, 1, 0)}, {0, 1});
  mesh->SetMode(GL_LINES);
  return mesh;
}

// Not entered in the library: each call gives a new mesh, which the caller has to free.
MESH* MESH::Empty(const std::string&) { return new MESH; }

}  // namespace QUORL
