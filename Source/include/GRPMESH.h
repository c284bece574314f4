// The retained layer's geometry.
//
//   GRPFACE  a triangle record through which builders and model readers
//            assemble geometry: three corner positions with optional texture
//            coordinates and normals, the corners' numbers in the source's
//            vertex list and a plane normal. It owns every point it holds.
//            GRPFACE::BLOCK makes many of them in one allocation.
//   GRPMESH  the vertex and index store: 32-byte vertices (GRPGLVERTEX32:
//            position, normal, texture coordinates), 32-bit indices, the
//            face records it was built from, and the GL buffers it uploads
//            itself to before its first draw.
//
// A static mesh (the default) keeps one vertex and one index buffer filled
// with GL_STATIC_DRAW; a dynamic mesh, rewritten every frame, turns through
// three of each by frame number (GL_DYNAMIC_DRAW) so that it never writes a
// buffer the GPU may still read. A mesh's buffers are deleted three frames
// after the mesh goes.
//
// Meshes are built on the main thread and on the loader pass's thread, but
// every GL call (upload, draw, and the release of a mesh that was uploaded)
// stays on the main thread. The registry of live meshes behind the profiler's
// " Msh:" count is the only shared state, and it is locked.
//
// Sections: GRPFACE; GRPMESH arrays, loads, faces, GPU side, registry.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "CODES.h"
#include "GRPBB.h"
#include "GRPGL.h"
#include "GRPVECTOR.h"
#include "OBSERVER.h"
#include "ZVECTOR.h"

class GRPSHADERPROGRAM;

// ============================================================ GRPFACE

class GRPFACE {
 public:
  class BLOCK;

  // No corners, no optional records, plane normal 0, corner numbers 0, 1, 2.
  GRPFACE() = default;
  // Copies of the three points as corners; their index fields become the
  // corner numbers.
  GRPFACE(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& c);
  // A whole corner set at once: copies of the three positions (their index
  // fields become the corner numbers), texture coordinates and normals, held
  // in one block the face owns (one allocation instead of nine, for readers
  // that make a face per line of a large file). The plane normal stays 0.
  GRPFACE(const GRPPOINT (&positions)[3], const GRPPOINT (&coordinates)[3], const GRPPOINT (&cornerNormals)[3]);
  // New copies of every record the other face holds (null stays null), its
  // plane normal and corner numbers; corner count 3.
  GRPFACE(const GRPFACE& other);
  // The same from a pointer; a null pointer gives the defaults.
  explicit GRPFACE(const GRPFACE* other);
  GRPFACE& operator=(const GRPFACE&) = delete;
  ~GRPFACE();

  // Faces are deleted one by one whatever made them (a mesh deletes its
  // faces with delete): a face made by `new` goes back to the heap, one made
  // in a BLOCK gives its slot back to the block.
  static void* operator new(std::size_t bytes);
  static void* operator new(std::size_t bytes, const std::nothrow_t& tag) noexcept;
  void operator delete(GRPFACE* face, std::destroying_delete_t);
  // For a constructor that fails inside a new-expression.
  static void operator delete(void* memory) noexcept;
  static void operator delete(void* memory, const std::nothrow_t& tag) noexcept;

  // Stores a copy of the point as the next corner; false once three are in.
  bool AddVertex(const GRPPOINT& point);
  // Replace a corner's optional record (u in x, v in y for coordinates);
  // false for a corner outside 0-2.
  bool SetTexCoord(int corner, float u, float v);
  bool SetNormal(int corner, float x, float y, float z);
  // The plane normal (p1 - p0) × (p2 - p0), normalised when its length
  // exceeds 0.000001. A face with fewer than three corners keeps its normal.
  void ComputeNormal();

  // Two more per-corner sets some readers keep (set 0 or 1, corner 0-2):
  // copied and freed with the face, never read by the mesh. Null until set.
  GRPPOINT* GetFurther(int set, int corner) const;
  // The face takes the point (null clears the record), freeing the one it
  // replaces; false for a set or corner out of range.
  bool SetFurther(int set, int corner, GRPPOINT* point);

  GRPPOINT* vertices[3] = {};
  GRPPOINT* texturecoordinates[3] = {};
  GRPPOINT* normals[3] = {};
  GRPVECTOR normal;
  int32_t indices[3] = {0, 1, 2};
  int32_t vertexcount = 0;

 private:
  // The further sets, which almost no face has, live apart: a reader's
  // faces take 48 bytes less each.
  struct FURTHER {
    GRPPOINT* points[2][3] = {};
  };

  // A face in a block's slot, with its points right after it.
  GRPFACE(BLOCK* home, const GRPPOINT (&positions)[3], const GRPPOINT (*coordinates)[3],
          const GRPPOINT (&cornerNormals)[3]);

  void CopyRecords(const GRPFACE& other);
  // Frees the point unless it is one of the face's own points; nulls the slot.
  void Release(GRPPOINT*& point);
  void ReleaseAll(GRPPOINT* (&points)[3]);
  // Copies of a corner set into the points at `points` (positions, normals,
  // then texture coordinates unless there are none).
  void FillCorners(GRPPOINT* points, const GRPPOINT (&positions)[3], const GRPPOINT (*coordinates)[3],
                   const GRPPOINT (&cornerNormals)[3]);
  // The BLOCK this face was made in, or null for a face made by `new` (or
  // on the stack).
  BLOCK* Home() const;
  // The points the face holds in one piece (nine from the corner-set
  // constructor, six or nine right after a block's face), or null.
  GRPPOINT* OwnPoints() const;

  FURTHER* further = nullptr;
  // Where the face's own points are: 0 (none), the address of the nine
  // points the corner-set constructor made, or the address of the BLOCK the
  // face was made in with its lowest bit set (its points then follow the
  // face in its slot). One word instead of two a face.
  std::uintptr_t store = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(GRPFACE) == 120, "a face record is 120 bytes, its points apart");

// Room for many faces, each with its points, in one allocation: a reader
// that knows how many faces an element gets makes them here instead of two
// heap blocks a face. To everyone else these are ordinary faces,
// deleted one by one; the block's memory goes back once its maker has let
// go of it and the last of its faces is deleted, on whichever thread.
class GRPFACE::BLOCK {
 public:
  // Room for `capacity` faces; null for 0 or when memory runs out. Large
  // blocks keep small pages (PAGEADVICE.h). Faces of a block made without
  // texture coordinates take a fifth less room and have none.
  static BLOCK* Create(uint32_t capacity, bool coordinates = true);
  BLOCK(const BLOCK&) = delete;
  BLOCK& operator=(const BLOCK&) = delete;

  // A face in the next free slot, as the corner-set constructor makes it;
  // null once every slot has been used.
  // (In a block without texture coordinates the coordinates are dropped.)
  GRPFACE* Add(const GRPPOINT (&positions)[3], const GRPPOINT (&coordinates)[3], const GRPPOINT (&cornerNormals)[3]);
  // The same with no texture coordinates (null records).
  GRPFACE* Add(const GRPPOINT (&positions)[3], const GRPPOINT (&cornerNormals)[3]);
  uint32_t GetSize() const { return used; }
  uint32_t GetCapacity() const { return capacity; }
  // The maker lets go: no more Add; the block lives on while a face made in
  // it does.
  void Release() { Drop(uint64_t(capacity) + 1 - used); }

 private:
  BLOCK(uint32_t capacity, uint32_t pointsPerFace)
      : holds(uint64_t(capacity) + 1), capacity(capacity), pointsPerFace(pointsPerFace) {}
  GRPFACE* AddFace(const GRPPOINT (&positions)[3], const GRPPOINT (*coordinates)[3], const GRPPOINT (&cornerNormals)[3]);
  ~BLOCK() = default;
  // Lets go of holds (the maker's, a face's); the last frees the memory.
  void Drop(uint64_t count = 1);
  friend class GRPFACE;

  // One for the maker and one for every slot, made or not, so that Add
  // needs no atomic step: a deleted face gives its slot's hold back, and the
  // maker, letting go, gives back its own and those of the slots never used.
  std::atomic<uint64_t> holds;
  uint32_t used = 0;
  uint32_t capacity;
  uint32_t pointsPerFace;  // 9, or 6 without texture coordinates
  std::size_t prepared = 0;  // bytes from the block's start whose pages Add has mapped
};

// ============================================================ GRPMESH

class GRPMESH : public virtual GRPNAMED {
 public:
  typedef GRPGLVERTEX32 VERTEX;

  // Empty and static, recorded in the registry.
  GRPMESH();
  GRPMESH(const GRPMESH&) = delete;
  GRPMESH& operator=(const GRPMESH&) = delete;
  // Leaves the registry, queues its buffers for deletion and frees its
  // arrays and faces.
  ~GRPMESH() override;

  // The kind code of meshes; a mesh is not a subject and announces nothing.
  virtual int GetSubjectType() { return GRPKIND::MESH; }
  // Renames under the registry's lock: DumpRegistry reads every live mesh's
  // name from whatever thread asks, while meshes are named on the loader's.
  void SetName(const char* name) override;

  // ---------------------------------------------------------- arrays
  // Arrays handed to SetVertices and SetIndices come from these (new[]):
  // null for a negative count or when memory runs out.
  static VERTEX* AllocateVertices(int32_t count);
  static uint32_t* AllocateIndices(int32_t count);

  int32_t GetVertexCount() const { return vertexCount; }
  void SetVertexCount(int32_t count) { vertexCount = count; }
  VERTEX* GetVertices() { return vertices; }
  // Takes the array (freeing the previous one unless it is the same); the
  // count is the caller's to set.
  void SetVertices(VERTEX* array);
  int32_t GetIndexCount() const { return indexCount; }
  void SetIndexCount(int32_t count) { indexCount = count; }
  uint32_t* GetIndices() { return indices; }
  void SetIndices(uint32_t* array);
  int32_t GetIndicesPerFace() const { return indicesPerFace; }
  void SetIndicesPerFace(int32_t count) { indicesPerFace = count; }
  // Index count / indices per face, in whole numbers.
  int32_t GetFaceCount() const;
  ZVECTOR<GRPFACE*>& GetFaces() { return faces; }
  GRPBB& GetBoundingBox() { return boundingBox; }

  // Whether the GL buffers hold the current arrays; writers of the arrays
  // clear it so the next draw uploads again.
  bool IsOnGPU() const { return uploaded; }
  void SetOnGPU(bool flag) { uploaded = flag; }
  bool IsStatic() const { return isStatic; }
  void SetStatic(bool flag) { isStatic = flag; }
  void SetRevision(int32_t value) { revision = value; }
  int32_t GetRevision() const { return revision; }

  // ---------------------------------------------------------- loads
  // Unindexed geometry: count vertices from three float arrays of three
  // floats per vertex (the third texture-coordinate float is skipped);
  // index i = i. A refused or failed load leaves the mesh empty.
  bool LoadModel(int32_t count, const float* positions, const float* normals, const float* texcoords);
  // Copies ready vertex and index arrays.
  bool LoadModel(int32_t vertexCount, const VERTEX* vertices, int32_t indexCount, const uint32_t* indices);

  // ---------------------------------------------------------- faces
  // Replaces the face list with copies of the given faces, last first (so
  // the vertices come in reverse face order), and builds the arrays. False
  // only when the arrays could not be built for a non-empty list.
  bool SetFaces(const ZVECTOR<GRPFACE*>& list);
  // Appends one face per triple of corner numbers, with copies of the
  // numbered points (consecutive x, y, z triples) and normals and zero
  // texture coordinates, then builds the arrays. False, with nothing
  // appended, when a list is missing or a corner number has no point or
  // normal.
  bool SetFacesFromLists(const ZVECTOR<float>* positions, const ZVECTOR<int>* cornerNumbers,
                         const ZVECTOR<float>* normals);
  // Every corner of every face becomes a vertex of its own, indices 0 to
  // 3n - 1. False for no faces (arrays kept) or when memory runs out (mesh
  // left empty). Leaves the uploaded flag as it is.
  bool SetFaceBuffers();
  // Each vertex's normal becomes the average (not normalised) of the plane
  // normals of the faces whose corner numbers name it; vertices no face
  // names keep theirs.
  void ComputeNormals();
  // Builds the arrays, then gives the vertex each face corner's number
  // names that corner's texture coordinates. False, with no coordinate
  // written, when a corner number lies outside the vertices.
  bool CopyFaceTexCoords();

  // ---------------------------------------------------------- GPU side (main thread)
  // Makes the buffers when missing and fills the current set; nothing for an
  // empty mesh. Leaves the three attributes (0, 1, 4) pointing into it.
  void UploadToGPU();
  // Uploads when needed, binds the current set and draws every index with
  // the primitive mode; counts one draw call and index count / 3 triangles.
  // The attributes are set again only when the bind changed GL's binding:
  // position always, normal and texture coordinates when the program reads
  // them.
  void Draw(unsigned int mode, GRPSHADERPROGRAM* program);
  // Which set a dynamic mesh used at its last upload (0 for static ones).
  int32_t GetCurrentBuffer() const { return currentBuffer; }
  // The GL names of a set (0-2); 0 before the first upload.
  unsigned int GetVertexBuffer(int set) const { return set >= 0 && set < 3 ? buffers[set] : 0; }
  unsigned int GetIndexBuffer(int set) const { return set >= 0 && set < 3 ? buffers[3 + set] : 0; }
  // The vertex array object the element's vertex-array path keeps here.
  unsigned int GetVertexArray() const { return vertexArray; }
  void SetVertexArray(unsigned int name) { vertexArray = name; }

  // ---------------------------------------------------------- registry
  // How many meshes are alive (the profiler's " Msh:").
  static uint32_t GetRegistrySize();
  // "\n", then one line per live mesh in address order: a running number
  // from 0, its name, its address, " {" its three index-buffer names "} {"
  // its three vertex-buffer names "}", numbers without separators.
  static std::string DumpRegistry();

 private:
  // Frees both arrays and zeroes the counts and the uploaded flag: the state
  // of a load that did not succeed, so no draw pairs old buffers with new
  // counts.
  void Empty();
  // Queues the buffers for deletion and frees everything the mesh holds.
  void Release();
  void DeleteFaces();
  // Fills the slots 0 to needed - 1 of a set of three names that are still
  // 0; false when the current slot has no name.
  bool EnsureBuffers(unsigned int* names);
  void SetAttributes(GRPSHADERPROGRAM* program);

  GRPBB boundingBox;
  int32_t vertexCount = 0;
  VERTEX* vertices = nullptr;
  int32_t indexCount = 0;
  uint32_t* indices = nullptr;
  int32_t indicesPerFace = 3;
  ZVECTOR<GRPFACE*> faces;
  int32_t currentBuffer = 0;
  bool uploaded = false;
  unsigned int buffers[6] = {};  // three vertex-buffer names, then three index-buffer names
  unsigned int vertexArray = 0;
  bool isStatic = true;
  int32_t revision = 0;
};
