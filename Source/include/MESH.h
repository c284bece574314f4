// QUORL::MESH: the geometry of the entity layer, with its vertex record, its
// box records, the mesh library and the primitive builders.
//
// A mesh is one array of 124-byte vertices (QUORL::VERTEX, the GPU format
// too), one array of 32-bit indices, a GL primitive mode and a box. The GPU
// copy (one vertex array, one vertex buffer, one index buffer) is made at the
// first Draw, on the GL thread; filling a mesh on another thread touches no
// GL. A later SetData refills the same three GL names at the next draw.
//
// A mesh copied by value copies its arrays and starts without GL names, so
// either copy may be destroyed while the other is drawn.
//
// The library (MESH::LIBRARY) finds meshes by name and owns every mesh ever
// registered in it, replaced entries included, until Destroy. It is locked:
// the load thread and the main thread register at once.
//
// Sections: records, the mesh, the library, the strip.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "COLOR.h"
#include "GRPGL.h"
#include "GRPVECTOR.h"

class ZMUTEX;

namespace QUORL {

// ================================================================ records

// 31 floats: position, normal, binormal, tangent, texture coordinates, four
// bone indices, four bone weights, colour, two unread floats, material id,
// second texture coordinates. Its attribute table is GRPGLLAYOUT::Vertex124.
using VERTEX = GRPGLVERTEX124;
static_assert(sizeof(VERTEX) == 124, "a vertex is 124 bytes");

struct BOUNDINGBOX {
  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  float width = 0, height = 0, depth = 0;
  float centreX = 0, centreY = 0, centreZ = 0;
  float halfWidth = 0, halfHeight = 0, halfDepth = 0;
};
static_assert(sizeof(BOUNDINGBOX) == 15 * sizeof(float), "a box is 15 floats");

// A box with a flag: text layout reads it as its layout box.
struct BOUNDINGBOXFLAG : BOUNDINGBOX {
  int32_t flag = 1;
};

// ================================================================ the mesh

class MESH {
 public:
  // Attribute flags.
  static constexpr uint32_t ATTRIBUTE_COLORS = 0x80;        // the vertices carry colours
  static constexpr uint32_t ATTRIBUTE_MATERIALIDS = 0x200;  // the vertices carry material ids

  MESH() = default;
  // Copies the arrays, name, mode, flags, colour and bounds; no GL names.
  MESH(const MESH& other);
  MESH& operator=(const MESH& other);
  // Logs "Destroying Mesh <address>" (verbose); deletes the vertex array at
  // once and queues the buffers for the deferred release, unless no GL
  // context is current (then it makes no GL call at all).
  virtual ~MESH();

  // A new mesh, registered nowhere; the caller owns it.
  static MESH* New() { return new MESH; }

  // Copies vertexBytes / 124 vertices and indexBytes / 4 indices (a null
  // pointer or a negative size counts as none), computes tangents and
  // bounds, and marks the GPU copy stale. True.
  bool SetData(const void* vertexData, int32_t vertexBytes, const void* indexData, uint32_t indexBytes);
  // Takes both arrays over as they are (moved, never copied), computes the
  // bounds, and the tangents only when asked (a loader whose file carries
  // its own passes false), and marks the GPU copy stale. True.
  bool TakeData(std::vector<VERTEX>&& newVertices, std::vector<uint32_t>&& newIndices, bool computeTangents);
  // Takes both arrays over as they are, with their tangents, and the bounds
  // the caller gathered over the positions with POSITIONBOUNDS
  // (what ComputeBounds would give): no further pass over the vertices.
  bool TakeData(std::vector<VERTEX>&& newVertices, std::vector<uint32_t>&& newIndices, const BOUNDINGBOX& builtBounds);
  // With the current program and its uniforms already set: uploads when
  // needed, binds the vertex array and draws every index. GL thread only.
  void Draw();
  void Upload();
  // Tangents and binormals per triangle (GL_TRIANGLES, three or more
  // indices only); a vertex shared by triangles keeps the last one's.
  void ComputeTangents();
  // Minimum, maximum and size of the positions, when dirty and not empty.
  void ComputeBounds();
  // The tangent and binormal ComputeTangents gives the corners of one
  // triangle (positions p, texture coordinates uv); zero when its texture
  // coordinates span no area.
  static void TriangleTangents(const float* p0, const float* p1, const float* p2, const float* uv0, const float* uv1,
                               const float* uv2, float tangent[3], float binormal[3]);
  // ComputeBounds over runs of vertices: Add them in order, in as many runs
  // as wanted, then Finish writes the minimum, maximum and sizes into a box.
  // A NaN coordinate never wins; an axis with nothing but NaNs keeps the
  // first vertex's, as one comparison after the other would leave it.
  class POSITIONBOUNDS {
   public:
    void Add(const VERTEX* vertices, size_t count);
    // Leaves the box as it was, but for its sizes, when nothing was added.
    void Finish(BOUNDINGBOX& box) const;

   private:
    float low[4] = {INFINITY, INFINITY, INFINITY, INFINITY};
    float high[4] = {-INFINITY, -INFINITY, -INFINITY, -INFINITY};
    float first[3] = {0, 0, 0};
    bool any = false;
  };
  static void FinishBounds(BOUNDINGBOX& box) {
    box.width = box.maxX - box.minX;
    box.height = box.maxY - box.minY;
    box.depth = box.maxZ - box.minZ;
  }
  // Replaces texture coordinate component (0 u, 1 v) by 1 - value; use it
  // before the first draw.
  void FlipTexCoord(int component);

  void SetMode(uint32_t value) { mode = value; }
  uint32_t GetMode() const { return mode; }
  void AddAttributeFlags(uint32_t bits) { attributeFlags |= bits; }
  uint32_t GetAttributeFlags() const { return attributeFlags; }
  // True when any of the bits is set.
  bool HasAttribute(uint32_t bits) const { return (attributeFlags & bits) != 0; }
  const COLOR& GetColor() const { return color; }
  void SetColor(const COLOR& value) { color = value; }

  // The bounds record, from its minimum x on.
  float* GetBoundsMin() { return &bounds.minX; }
  const BOUNDINGBOX& GetBounds() const { return bounds; }

  const std::string& GetName() const { return name; }
  void SetName(std::string text) { name = std::move(text); }
  uint32_t GetVertexCount() const { return vertexCount; }
  uint32_t GetIndexCount() const { return indexCount; }
  // Null when the mesh has none.
  VERTEX* GetVertices() { return vertices.empty() ? nullptr : vertices.data(); }
  const VERTEX* GetVertices() const { return vertices.empty() ? nullptr : vertices.data(); }
  const uint32_t* GetIndices() const { return indices.empty() ? nullptr : indices.data(); }
  bool IsUploaded() const { return uploaded; }
  // GL names (0 before the first draw).
  unsigned int GetVertexArray() const { return vertexArray; }
  unsigned int GetVertexBuffer() const { return vertexBuffer; }
  unsigned int GetIndexBuffer() const { return indexBuffer; }

  // Drops one reference; the last one deletes the mesh.
  void Release();
  // A new unregistered mesh with copies of the vertices and indices.
  MESH* Clone() const;
  void ShowBounds() const;
  void Print() const;

  // ---------------------------------------------------------- primitives
  // Shared ones live in the library under a fixed name and are built once;
  // the strip, cylinder and points are new on each call, registered under
  // the empty name; the line meshes and the empty mesh are the caller's.
  static MESH* ScreenPlane();
  static MESH* UnitPlane() { return Plane(1.0f, 1.0f, 0); }
  // Two units wide whatever the sizes: they scale the texture coordinates.
  // "plane WxH" lies in XZ facing +y; a vertical plane (XY, facing -z) is
  // "plane WxH vertical".
  static MESH* Plane(float width, float height, int32_t vertical);
  static MESH* ScreenQuad();
  // The inside flag counts only for the call that builds the shared box.
  static MESH* Box(bool inside);
  static class STRIP* Strip(const GRPPOINT& start, const GRPPOINT& end, float height, int32_t segments, float width);
  static MESH* BoxLines(const BOUNDINGBOX& box);
  // Sectors and stacks below 1 count as 1.
  static MESH* Sphere(uint32_t sectors, uint32_t stacks, float radius);
  static MESH* Cylinder(uint32_t sectors, uint32_t stacks, float capOffset);
  static MESH* Points(uint32_t count, const float* positions);
  static MESH* Axes(float a, float b, float c);
  static MESH* Line(float x, float y, float z);
  static MESH* Empty(const std::string& unused);
  // A new text mesh of the current font (QUORL::FONT, made on first use):
  // size in pixels for the atlas's 64-pixel glyphs; a layout box is copied
  // in and its flag becomes the alignment. Named "ZText" + its address,
  // built and registered.
  static class TEXT* Text(const std::string& text, int32_t size, const BOUNDINGBOXFLAG* box = nullptr);

  class LIBRARY;

 protected:
  BOUNDINGBOX& Bounds() { return bounds; }

 private:
  void CreateBuffers();
  void FreeArrays();
  // Both TakeData forms: the arrays moved in, the counts set, the GPU copy stale.
  void Adopt(std::vector<VERTEX>&& newVertices, std::vector<uint32_t>&& newIndices);

  BOUNDINGBOX bounds;
  std::string name;
  bool uploaded = false;
  unsigned int vertexArray = 0;
  unsigned int vertexBuffer = 0;
  unsigned int indexBuffer = 0;
  uint32_t mode = 4;  // GL_TRIANGLES
  // The counts mirror the arrays' sizes.
  uint32_t indexCount = 0;
  std::vector<uint32_t> indices;
  std::vector<VERTEX> vertices;
  uint32_t vertexCount = 0;
  int32_t referenceCount = 1;
  uint32_t attributeFlags = 0;
  COLOR color{1, 1, 1, 1};
  bool boundsDirty = true;
};

// ================================================================ the library

class MESH::LIBRARY {
 public:
  static LIBRARY* Instance();
  // DeleteAll, then the library itself; the next Instance makes a new one.
  static void Destroy();

  MESH* Find(const std::string& name);
  // Registers the mesh under its name; an earlier mesh of that name stays
  // owned by the library but is no longer found. Null is ignored.
  void Add(MESH* mesh);
  // The mesh of that name, or a new empty one given the name and registered.
  MESH* Create(const std::string& name);
  // The mesh of that name, or a new one given the name, filled by `build`
  // and registered, all under the lock: two threads asking at once get one
  // mesh, built once.
  MESH* FindOrBuild(const std::string& name, const std::function<void(MESH&)>& build);
  // Deletes every mesh the library ever owned, each once.
  void DeleteAll();
  int GetCount();

 private:
  LIBRARY() = default;
  ~LIBRARY() = default;

  std::map<std::string, MESH*> byName;
  std::vector<MESH*> owned;  // every mesh ever registered, once each
};

// ================================================================ the strip

// A vertical ribbon of a given width along a parabolic arc between two
// points, v running along its length.
class STRIP : public MESH {
 public:
  STRIP() = default;
  ~STRIP() override = default;

  // Stores the ends and the shape, then Rebuild. Segments below 1 count as 1.
  void SetEnds(const GRPPOINT& from, const GRPPOINT& to, float arcHeight, int32_t segmentCount, float stripWidth);
  void Rebuild();
  void Refresh() { Rebuild(); }

 private:
  GRPPOINT start;
  GRPPOINT end;
  float height = 0.0f;
  int32_t segments = 0;
  float width = 0.5f;
};

}  // namespace QUORL
