// Face records and meshes without GL: copies and normals of faces, the
// arrays built from faces and lists, the two loads and what a refused one
// leaves behind, normals and texture coordinates from faces, the registry
// (its dump and its use from two threads) and the graphics factory's mesh.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GRPFACTORY.h"
#include "GRPMESH.h"
#include "LogCapture.h"
#include "PROFILER.h"

namespace {

// A face with distinct corners and, on request, texture coordinates and
// normals derived from `base`.
GRPFACE* MakeFace(float base, bool texcoords, bool normals) {
  auto* face = new GRPFACE(GRPPOINT(base, base + 1, base + 2, 7), GRPPOINT(base + 3, base + 4, base + 5, 8),
                           GRPPOINT(base + 6, base + 7, base + 8, 9));
  for (int j = 0; j < 3; ++j) {
    if (texcoords) face->SetTexCoord(j, base + 0.1f * j, base + 0.2f * j);
    if (normals) face->SetNormal(j, base, -base, j);
  }
  return face;
}

void ExpectPosition(const GRPMESH::VERTEX& v, float x, float y, float z) {
  EXPECT_EQ(v.position[0], x);
  EXPECT_EQ(v.position[1], y);
  EXPECT_EQ(v.position[2], z);
}

// A mesh with `count` vertices whose normals are (7, 7, 7).
void LoadVertices(GRPMESH& mesh, int count) {
  std::vector<GRPMESH::VERTEX> vertices(count);
  for (auto& v : vertices) v = {{0, 0, 0}, {7, 7, 7}, {0, 0}};
  std::vector<uint32_t> indices(count);
  ASSERT_TRUE(mesh.LoadModel(count, vertices.data(), count, indices.data()));
}

}  // namespace

// ============================================================ GRPFACE

TEST(Face, ComputeNormalNormalisesOnlyAboveTheThreshold) {
  const struct {
    const char* name;
    GRPPOINT p0, p1, p2;
    float x, y, z;
  } cases[] = {
      {"unit corner", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 0, 1},
      {"large, turned", {0, 0, 0}, {0, 5, 0}, {4, 0, 0}, 0, 0, -1},
      // |cross| = 1e-8, below 1e-6: left as it is.
      {"tiny", {0, 0, 0}, {1e-4f, 0, 0}, {0, 1e-4f, 0}, 0, 0, 1e-8f},
      {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GRPFACE face(c.p0, c.p1, c.p2);
    face.ComputeNormal();
    EXPECT_FLOAT_EQ(face.normal.x, c.x);
    EXPECT_FLOAT_EQ(face.normal.y, c.y);
    EXPECT_FLOAT_EQ(face.normal.z, c.z);
  }
  // Fewer than three corners: nothing to compute, nothing read.
  GRPFACE partial;
  partial.AddVertex(GRPPOINT(1, 2, 3));
  partial.ComputeNormal();
  EXPECT_EQ(partial.normal.Length(), 0.0f);
}

TEST(Face, CopiesOwnNewRecordsAndKeepNullRecordsNull) {
  GRPFACE original(GRPPOINT(1, 2, 3, 4), GRPPOINT(5, 6, 7, 5), GRPPOINT(8, 9, 10, 6));
  EXPECT_EQ(original.vertexcount, 3);
  EXPECT_EQ(original.indices[0], 4);
  EXPECT_EQ(original.indices[2], 6);
  EXPECT_FALSE(original.AddVertex(GRPPOINT(0, 0, 0)));  // a face takes three
  original.SetTexCoord(1, 0.5f, 0.25f);
  EXPECT_EQ(original.GetFurther(1, 2), nullptr);
  EXPECT_TRUE(original.SetFurther(1, 2, new GRPPOINT(9, 9, 9)));
  EXPECT_TRUE(original.SetFurther(1, 2, new GRPPOINT(3, 2, 1)));  // frees the one it replaces
  EXPECT_FALSE(original.SetFurther(2, 0, nullptr));
  EXPECT_FALSE(original.SetFurther(0, 3, nullptr));
  EXPECT_EQ(original.GetFurther(-1, 0), nullptr);
  original.normal.Set(0, 0, 1, 0);

  for (const GRPFACE* copy : {new GRPFACE(original), new GRPFACE(&original)}) {
    EXPECT_EQ(copy->vertexcount, 3);
    for (int j = 0; j < 3; ++j) {
      ASSERT_NE(copy->vertices[j], nullptr);
      EXPECT_NE(copy->vertices[j], original.vertices[j]);
      EXPECT_EQ(copy->vertices[j]->x, original.vertices[j]->x);
      EXPECT_EQ(copy->normals[j], nullptr);
      EXPECT_EQ(copy->indices[j], original.indices[j]);
    }
    EXPECT_EQ(copy->texturecoordinates[0], nullptr);
    ASSERT_NE(copy->texturecoordinates[1], nullptr);
    EXPECT_NE(copy->texturecoordinates[1], original.texturecoordinates[1]);
    EXPECT_EQ(copy->texturecoordinates[1]->y, 0.25f);
    ASSERT_NE(copy->GetFurther(1, 2), nullptr);
    EXPECT_NE(copy->GetFurther(1, 2), original.GetFurther(1, 2));
    EXPECT_EQ(copy->GetFurther(1, 2)->x, 3.0f);
    EXPECT_EQ(copy->GetFurther(0, 0), nullptr);
    EXPECT_EQ(copy->normal.z, 1.0f);
    delete copy;  // frees its own records; the original's stay valid
  }
  EXPECT_EQ(original.vertices[0]->z, 3.0f);
  // A face with no further records copies none.
  const GRPFACE plain(GRPPOINT(0, 0, 0), GRPPOINT(1, 0, 0), GRPPOINT(0, 1, 0));
  const GRPFACE plainCopy(plain);
  EXPECT_EQ(plainCopy.GetFurther(0, 0), nullptr);

  const GRPFACE fromNull(static_cast<const GRPFACE*>(nullptr));
  EXPECT_EQ(fromNull.vertexcount, 0);
  EXPECT_EQ(fromNull.vertices[0], nullptr);
  EXPECT_EQ(fromNull.indices[2], 2);
}

// ============================================================ faces to arrays

TEST(Face, ACornerSetLivesInOneBlockThatSettersAndCopiesLeave) {
  const GRPPOINT positions[3] = {GRPPOINT(1, 2, 3, 4), GRPPOINT(5, 6, 7, 5), GRPPOINT(8, 9, 10, 6)};
  const GRPPOINT coordinates[3] = {GRPPOINT(0.1f, 0.2f, 0), GRPPOINT(0.3f, 0.4f, 0), GRPPOINT(0.5f, 0.6f, 0)};
  const GRPPOINT normals[3] = {GRPPOINT(0, 0, 1), GRPPOINT(0, 1, 0), GRPPOINT(1, 0, 0)};
  auto* face = new GRPFACE(positions, coordinates, normals);
  EXPECT_EQ(face->vertexcount, 3);
  EXPECT_EQ(face->indices[1], 5);
  EXPECT_FLOAT_EQ(face->vertices[2]->z, 10.0f);
  EXPECT_FLOAT_EQ(face->texturecoordinates[1]->y, 0.4f);
  EXPECT_FLOAT_EQ(face->normals[2]->x, 1.0f);
  // A setter swaps a block point for one of its own; a copy owns separate
  // points. Deleting all of them frees each once (the sanitizers watch).
  EXPECT_TRUE(face->SetNormal(0, 0, 0, -1));
  EXPECT_TRUE(face->SetTexCoord(2, 1, 1));
  GRPFACE copy(*face);
  EXPECT_FLOAT_EQ(copy.normals[0]->z, -1.0f);
  EXPECT_FLOAT_EQ(copy.vertices[1]->x, 5.0f);
  EXPECT_NE(copy.vertices[1], face->vertices[1]);
  delete face;
  EXPECT_FLOAT_EQ(copy.texturecoordinates[2]->x, 1.0f);
}

TEST(Face, BlockFacesAreOrdinaryFacesThatKeepTheirBlockUntilTheLastGoes) {
  EXPECT_EQ(GRPFACE::BLOCK::Create(0), nullptr);
  GRPFACE::BLOCK* block = GRPFACE::BLOCK::Create(3);
  ASSERT_NE(block, nullptr);
  const GRPPOINT coordinates[3] = {GRPPOINT(0.1f, 0.2f, 0), GRPPOINT(0.3f, 0.4f, 0), GRPPOINT(0.5f, 0.6f, 0)};
  const GRPPOINT normals[3] = {GRPPOINT(0, 0, 1), GRPPOINT(0, 1, 0), GRPPOINT(1, 0, 0)};
  GRPFACE* made[3];
  for (int i = 0; i < 3; ++i) {
    GRPPOINT positions[3] = {GRPPOINT(i, 0, 0, 3 * i), GRPPOINT(i, 1, 0, 3 * i + 1), GRPPOINT(i, 0, 1, 3 * i + 2)};
    positions[0].w = 0.5f;  // kept, as by the heap constructor
    made[i] = block->Add(positions, coordinates, normals);
    ASSERT_NE(made[i], nullptr);
  }
  EXPECT_EQ(block->Add(coordinates, coordinates, normals), nullptr) << "every slot is used";
  EXPECT_EQ(block->GetSize(), 3u);
  EXPECT_EQ(made[2]->vertexcount, 3);
  EXPECT_EQ(made[2]->indices[1], 7);
  EXPECT_FLOAT_EQ(made[2]->vertices[0]->x, 2.0f);
  EXPECT_FLOAT_EQ(made[2]->vertices[0]->w, 0.5f);
  EXPECT_FLOAT_EQ(made[1]->texturecoordinates[2]->y, 0.6f);
  EXPECT_FLOAT_EQ(made[0]->normals[1]->y, 1.0f);

  // A mesh owns them as any faces: a setter's own point, a copy made from a
  // block face, faces deleted before and after the maker lets go, and the
  // mesh's teardown free each record once (the sanitizers watch).
  EXPECT_TRUE(made[1]->SetNormal(0, 0, 0, -1));
  EXPECT_TRUE(made[2]->SetFurther(0, 1, new GRPPOINT(1, 1, 1)));
  GRPFACE copy(*made[1]);
  delete made[0];
  block->Release();
  auto* mesh = new GRPMESH();
  mesh->GetFaces().Add(made[1]);
  mesh->GetFaces().Add(made[2]);
  ASSERT_TRUE(mesh->SetFaceBuffers());
  EXPECT_EQ(mesh->GetVertices()[1].texCoord[1], 0.4f);
  EXPECT_EQ(mesh->GetVertices()[0].normal[2], -1.0f);
  EXPECT_EQ(mesh->GetVertices()[5].position[1], 0.0f);
  delete mesh;
  EXPECT_FLOAT_EQ(copy.normals[0]->z, -1.0f);
  EXPECT_FLOAT_EQ(copy.vertices[2]->z, 1.0f);

  // A block nobody made a face in goes with its maker's release.
  GRPFACE::BLOCK::Create(1000)->Release();
  // Slots never used go back with the release too, whether the faces made
  // were deleted before it or are deleted after.
  for (const bool facesFirst : {true, false}) {
    GRPFACE::BLOCK* partial = GRPFACE::BLOCK::Create(4);
    ASSERT_NE(partial, nullptr);
    GRPFACE* face = partial->Add(coordinates, coordinates, normals);
    ASSERT_NE(face, nullptr);
    if (facesFirst) delete face;
    partial->Release();
    if (!facesFirst) delete face;
  }

  // A block past the size whose pages are mapped ahead as it fills: every
  // slot is its own, up to the last.
  constexpr uint32_t many = 40000;
  GRPFACE::BLOCK* large = GRPFACE::BLOCK::Create(many);
  ASSERT_NE(large, nullptr);
  ZVECTOR<GRPFACE*> faces;
  faces.Resize(many);
  for (uint32_t i = 0; i < many; ++i) {
    const GRPPOINT positions[3] = {GRPPOINT(float(i), 0, 0, int(i)), GRPPOINT(0, 1, 0), GRPPOINT(0, 0, 1)};
    faces.Add(large->Add(positions, coordinates, normals));
  }
  large->Release();
  EXPECT_FLOAT_EQ(faces.Get(many - 1)->vertices[0]->x, float(many - 1));
  EXPECT_EQ(faces.Get(many / 2)->indices[0], int(many / 2));
  faces.DeleteContents();
}

TEST(Face, ABlockWithoutTextureCoordinatesGivesFacesNone) {
  GRPFACE::BLOCK* block = GRPFACE::BLOCK::Create(2, false);
  ASSERT_NE(block, nullptr);
  const GRPPOINT positions[3] = {GRPPOINT(0, 0, 0, 4), GRPPOINT(1, 0, 0, 5), GRPPOINT(0, 1, 0, 6)};
  const GRPPOINT coordinates[3] = {GRPPOINT(0.1f, 0.2f, 0), GRPPOINT(0.3f, 0.4f, 0), GRPPOINT(0.5f, 0.6f, 0)};
  const GRPPOINT normals[3] = {GRPPOINT(0, 0, 1), GRPPOINT(0, 0, 1), GRPPOINT(0, 0, -1)};
  GRPFACE* first = block->Add(positions, normals);
  GRPFACE* last = block->Add(positions, coordinates, normals);  // the coordinates are dropped
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(block->Add(positions, normals), nullptr);
  block->Release();
  for (GRPFACE* face : {first, last}) {
    EXPECT_EQ(face->texturecoordinates[0], nullptr);
    EXPECT_EQ(face->texturecoordinates[2], nullptr);
    EXPECT_FLOAT_EQ(face->vertices[1]->x, 1.0f);
    EXPECT_FLOAT_EQ(face->normals[2]->z, -1.0f);
    EXPECT_EQ(face->indices[2], 6);
  }
  // Records a setter gives the last slot's face are its own, whatever lies
  // past the block's end, and go with it (the sanitizers watch).
  EXPECT_TRUE(last->SetTexCoord(0, 0.25f, 0.75f));
  EXPECT_TRUE(last->SetNormal(1, 1, 0, 0));
  EXPECT_FLOAT_EQ(last->texturecoordinates[0]->y, 0.75f);
  GRPFACE copy(*last);
  EXPECT_EQ(copy.texturecoordinates[1], nullptr);
  delete first;
  delete last;
  EXPECT_FLOAT_EQ(copy.normals[1]->x, 1.0f);
}

TEST(Mesh, SetFacesCopiesInReverseOrderAndGivesEveryCornerItsOwnVertex) {
  ZVECTOR<GRPFACE*> list;
  list.Add(MakeFace(0, true, true));      // A
  list.Add(MakeFace(100, false, false));  // B: no coordinates, no normals
  list.Add(MakeFace(200, true, false));   // C
  GRPMESH mesh;
  ASSERT_TRUE(mesh.SetFaces(list));

  ASSERT_EQ(mesh.GetVertexCount(), 9);
  ASSERT_EQ(mesh.GetIndexCount(), 9);
  EXPECT_EQ(mesh.GetFaceCount(), 3);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(mesh.GetIndices()[i], i);
  const GRPMESH::VERTEX* v = mesh.GetVertices();
  ExpectPosition(v[0], 200, 201, 202);  // C, corners in order
  ExpectPosition(v[2], 206, 207, 208);
  ExpectPosition(v[3], 100, 101, 102);  // B
  ExpectPosition(v[6], 0, 1, 2);        // A
  ExpectPosition(v[8], 6, 7, 8);
  EXPECT_FLOAT_EQ(v[1].texCoord[0], 200.1f);
  EXPECT_FLOAT_EQ(v[1].texCoord[1], 200.2f);
  for (int k = 3; k < 6; ++k) {  // B's null records give zeros
    EXPECT_EQ(v[k].texCoord[0], 0.0f);
    EXPECT_EQ(v[k].texCoord[1], 0.0f);
    EXPECT_EQ(v[k].normal[0], 0.0f);
    EXPECT_EQ(v[k].normal[2], 0.0f);
  }
  EXPECT_EQ(v[0].normal[0], 0.0f);  // C has no normals
  EXPECT_EQ(v[7].normal[1], 0.0f);  // A's corner 1: (0, -0, 1)
  EXPECT_EQ(v[7].normal[2], 1.0f);

  // The mesh holds copies, in reverse order; the caller still owns its faces.
  ASSERT_EQ(mesh.GetFaces().GetSize(), 3u);
  EXPECT_NE(mesh.GetFaces().Get(0), list.Get(2));
  EXPECT_EQ(mesh.GetFaces().Get(0)->vertices[0]->x, 200.0f);
  list.DeleteContents();

  // Its own list given back: copies are taken before the old faces go, and
  // the order turns again.
  ASSERT_TRUE(mesh.SetFaces(mesh.GetFaces()));
  ExpectPosition(mesh.GetVertices()[0], 0, 1, 2);
}

TEST(Mesh, SetFaceBuffersWithoutFacesKeepsTheArraysAndFlag) {
  GRPMESH mesh;
  LoadVertices(mesh, 4);
  GRPMESH::VERTEX* before = mesh.GetVertices();
  mesh.SetOnGPU(true);
  EXPECT_FALSE(mesh.SetFaceBuffers());
  EXPECT_EQ(mesh.GetVertices(), before);
  EXPECT_EQ(mesh.GetVertexCount(), 4);
  EXPECT_TRUE(mesh.IsOnGPU());

  // Building from faces leaves the uploaded flag alone too.
  mesh.GetFaces().Add(MakeFace(1, false, false));
  EXPECT_TRUE(mesh.SetFaceBuffers());
  EXPECT_EQ(mesh.GetVertexCount(), 3);
  EXPECT_TRUE(mesh.IsOnGPU());
}

TEST(Mesh, FaceCountIsIndicesPerFaceInWholeNumbers) {
  const struct { int32_t indices, perFace, faces; } cases[] = {{7, 3, 2}, {9, 3, 3}, {2, 3, 0}, {8, 4, 2}, {5, 0, 0}};
  for (const auto& c : cases) {
    GRPMESH mesh;
    mesh.SetIndexCount(c.indices);
    mesh.SetIndicesPerFace(c.perFace);
    EXPECT_EQ(mesh.GetFaceCount(), c.faces) << c.indices << " / " << c.perFace;
  }
}

TEST(Mesh, SetFacesFromListsNumbersCornersAndRefusesCornersOutsideItsLists) {
  ZVECTOR<float> positions, normals;
  for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f}) positions.Add(f);
  for (float f : {0.f, 0.f, 1.f, 0.f, 0.f, 2.f, 0.f, 0.f, 3.f, 0.f, 0.f, 4.f}) normals.Add(f);
  ZVECTOR<int> corners;
  for (int c : {0, 1, 2, 3, 2, 1, 0}) corners.Add(c);  // two triples; the seventh number is left over

  GRPMESH mesh;
  ASSERT_TRUE(mesh.SetFacesFromLists(&positions, &corners, &normals));
  ASSERT_EQ(mesh.GetFaces().GetSize(), 2u);
  const GRPFACE* second = mesh.GetFaces().Get(1);
  EXPECT_EQ(second->indices[0], 3);
  EXPECT_EQ(second->indices[2], 1);
  EXPECT_EQ(second->vertices[0]->x, 1.0f);
  EXPECT_EQ(second->vertices[0]->index, 3);
  EXPECT_EQ(second->normals[1]->z, 3.0f);
  ASSERT_NE(second->texturecoordinates[2], nullptr);
  EXPECT_EQ(second->texturecoordinates[2]->x, 0.0f);
  ASSERT_EQ(mesh.GetVertexCount(), 6);
  EXPECT_EQ(mesh.GetVertices()[5].normal[2], 2.0f);

  // Bad corner numbers: nothing read outside the lists, nothing appended.
  ZVECTOR<float> shortNormals;
  for (float f : {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f}) shortNormals.Add(f);  // three normals
  const struct {
    const char* name;
    std::vector<int> numbers;
    const ZVECTOR<float>* normals;
  } bad[] = {
      {"past the points", {0, 1, 4}, &normals},
      {"negative", {0, -1, 2}, &normals},
      {"past the normals", {0, 1, 3}, &shortNormals},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    ZVECTOR<int> numbers;
    for (int n : c.numbers) numbers.Add(n);
    LogCapture log;
    EXPECT_FALSE(mesh.SetFacesFromLists(&positions, &numbers, c.normals));
    EXPECT_EQ(mesh.GetFaces().GetSize(), 2u);
    EXPECT_EQ(mesh.GetVertexCount(), 6);
    EXPECT_EQ(log.From("GRPMESH::SetFacesFromLists").size(), 1u);
  }
  EXPECT_FALSE(mesh.SetFacesFromLists(nullptr, &corners, &normals));
  EXPECT_FALSE(mesh.SetFacesFromLists(&positions, &corners, nullptr));
  EXPECT_EQ(mesh.GetFaces().GetSize(), 2u);
}

TEST(Mesh, ComputeNormalsAveragesPlaneNormalsWithoutNormalising) {
  GRPMESH mesh;
  LoadVertices(mesh, 5);
  auto addFace = [&](int a, int b, int c, float x, float y, float z) {
    auto* face = new GRPFACE;
    face->indices[0] = a;
    face->indices[1] = b;
    face->indices[2] = c;
    face->normal.Set(x, y, z);
    mesh.GetFaces().Add(face);
  };
  addFace(0, 1, 2, 1, 0, 0);
  addFace(1, 2, 3, 0, 1, 0);
  addFace(2, 2, 9, 0, 0, 4);  // names 2 once; 9 is no vertex
  mesh.SetOnGPU(true);
  mesh.ComputeNormals();

  const struct {
    int vertex;
    float x, y, z;
  } expected[] = {
      {0, 1, 0, 0}, {1, 0.5f, 0.5f, 0}, {2, 1 / 3.f, 1 / 3.f, 4 / 3.f}, {3, 0, 1, 0}, {4, 7, 7, 7},  // 4: no face
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.vertex);
    EXPECT_FLOAT_EQ(mesh.GetVertices()[e.vertex].normal[0], e.x);
    EXPECT_FLOAT_EQ(mesh.GetVertices()[e.vertex].normal[1], e.y);
    EXPECT_FLOAT_EQ(mesh.GetVertices()[e.vertex].normal[2], e.z);
  }
  EXPECT_FALSE(mesh.IsOnGPU());  // changed normals are uploaded again
}

TEST(Mesh, CopyFaceTexCoordsWritesByCornerNumberAndRefusesNumbersPastTheVertices) {
  GRPMESH mesh;
  auto* face = MakeFace(0, true, false);  // corner numbers 7, 8, 9
  face->indices[0] = 5;
  face->indices[1] = 0;
  face->indices[2] = 3;
  mesh.GetFaces().Add(face);
  mesh.GetFaces().Add(MakeFace(10, false, false));
  mesh.GetFaces().Get(1)->indices[0] = 1;
  mesh.GetFaces().Get(1)->indices[1] = 2;
  mesh.GetFaces().Get(1)->indices[2] = 4;
  mesh.SetOnGPU(true);
  ASSERT_TRUE(mesh.CopyFaceTexCoords());
  ASSERT_EQ(mesh.GetVertexCount(), 6);
  EXPECT_FALSE(mesh.IsOnGPU());
  const GRPMESH::VERTEX* v = mesh.GetVertices();
  EXPECT_FLOAT_EQ(v[5].texCoord[0], 0.0f);  // corner 0
  EXPECT_FLOAT_EQ(v[0].texCoord[0], 0.1f);  // corner 1
  EXPECT_FLOAT_EQ(v[0].texCoord[1], 0.2f);
  EXPECT_FLOAT_EQ(v[3].texCoord[0], 0.2f);  // corner 2
  EXPECT_FLOAT_EQ(v[3].texCoord[1], 0.4f);
  // Vertex 1 keeps what the arrays gave it (the first face's corner 1); the
  // second face's null records write nothing over vertices 1, 2 and 4.
  EXPECT_FLOAT_EQ(v[1].texCoord[0], 0.1f);
  EXPECT_FLOAT_EQ(v[4].texCoord[0], 0.0f);

  // Six vertices will be built: corner number 6 is one too far.
  mesh.GetFaces().Get(1)->indices[2] = 6;
  GRPMESH::VERTEX* before = mesh.GetVertices();
  LogCapture log;
  EXPECT_FALSE(mesh.CopyFaceTexCoords());
  EXPECT_EQ(mesh.GetVertices(), before);
  EXPECT_EQ(log.From("GRPMESH::CopyFaceTexCoords").size(), 1u);
}

// ============================================================ loads

TEST(Mesh, UnindexedLoadReadsTextureCoordinatesThreeFloatsApart) {
  const float positions[] = {1, 2, 3, 4, 5, 6};
  const float normals[] = {0, 0, 1, 0, 1, 0};
  const float texcoords[] = {0.1f, 0.2f, 99, 0.3f, 0.4f, 99};
  GRPMESH mesh;
  mesh.SetOnGPU(true);
  ASSERT_TRUE(mesh.LoadModel(2, positions, normals, texcoords));
  EXPECT_FALSE(mesh.IsOnGPU());
  ASSERT_EQ(mesh.GetVertexCount(), 2);
  ASSERT_EQ(mesh.GetIndexCount(), 2);
  const GRPMESH::VERTEX* v = mesh.GetVertices();
  ExpectPosition(v[1], 4, 5, 6);
  EXPECT_EQ(v[1].normal[1], 1.0f);
  EXPECT_EQ(v[0].texCoord[0], 0.1f);
  EXPECT_EQ(v[0].texCoord[1], 0.2f);
  EXPECT_EQ(v[1].texCoord[0], 0.3f);
  EXPECT_EQ(v[1].texCoord[1], 0.4f);
  EXPECT_EQ(mesh.GetIndices()[0], 0u);
  EXPECT_EQ(mesh.GetIndices()[1], 1u);
}

TEST(Mesh, IndexedLoadCopiesBothArraysEvenFromItsOwn) {
  const GRPMESH::VERTEX vertices[3] = {{{1, 2, 3}, {0, 0, 1}, {0.5f, 0.25f}}, {{4, 5, 6}, {}, {}}, {{7, 8, 9}, {}, {}}};
  const uint32_t indices[4] = {2, 1, 0, 1};
  GRPMESH mesh;
  ASSERT_TRUE(mesh.LoadModel(3, vertices, 4, indices));
  EXPECT_NE(mesh.GetVertices(), vertices);
  EXPECT_EQ(mesh.GetVertices()[0].texCoord[1], 0.25f);
  EXPECT_EQ(mesh.GetIndices()[3], 1u);

  ASSERT_TRUE(mesh.LoadModel(mesh.GetVertexCount(), mesh.GetVertices(), 2, mesh.GetIndices()));
  ExpectPosition(mesh.GetVertices()[2], 7, 8, 9);
  EXPECT_EQ(mesh.GetIndices()[0], 2u);
  EXPECT_EQ(mesh.GetIndexCount(), 2);
}

TEST(Mesh, RefusedLoadsLeaveAnEmptyMeshThatNoDrawCanUse) {
  const float floats[9] = {};
  const GRPMESH::VERTEX vertex{};
  const uint32_t index = 0;
  const struct {
    const char* name;
    std::function<bool(GRPMESH&)> load;
  } cases[] = {
      {"negative count", [&](GRPMESH& m) { return m.LoadModel(-1, floats, floats, floats); }},
      {"missing positions", [&](GRPMESH& m) { return m.LoadModel(3, nullptr, floats, floats); }},
      {"missing texture coordinates", [&](GRPMESH& m) { return m.LoadModel(3, floats, floats, nullptr); }},
      {"negative vertex count", [&](GRPMESH& m) { return m.LoadModel(-5, &vertex, 1, &index); }},
      {"negative index count", [&](GRPMESH& m) { return m.LoadModel(1, &vertex, -1, &index); }},
      {"missing indices", [&](GRPMESH& m) { return m.LoadModel(1, &vertex, 3, nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GRPMESH mesh;
    ASSERT_TRUE(mesh.LoadModel(1, &vertex, 1, &index));
    mesh.SetOnGPU(true);
    LogCapture log;
    EXPECT_FALSE(c.load(mesh));
    EXPECT_EQ(mesh.GetVertexCount(), 0);
    EXPECT_EQ(mesh.GetIndexCount(), 0);
    EXPECT_EQ(mesh.GetVertices(), nullptr);
    EXPECT_EQ(mesh.GetIndices(), nullptr);
    EXPECT_FALSE(mesh.IsOnGPU());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, 4);
    EXPECT_EQ(log.lines[0].source, "GRPMESH::LoadModel");
  }
}

TEST(Mesh, ArraysHandedOverAreOwnedAndReplaced) {
  GRPMESH mesh;
  GRPMESH::VERTEX* first = GRPMESH::AllocateVertices(2);
  mesh.SetVertices(first);
  mesh.SetVertices(first);  // the same array is kept, not freed
  mesh.SetVertexCount(2);
  EXPECT_EQ(mesh.GetVertices(), first);
  mesh.SetVertices(GRPMESH::AllocateVertices(3));  // the first is freed (ASan watches)
  mesh.SetIndices(GRPMESH::AllocateIndices(6));
  EXPECT_EQ(mesh.GetVertexCount(), 2);  // counts are the caller's
  EXPECT_EQ(GRPMESH::AllocateVertices(-1), nullptr);
  EXPECT_EQ(GRPMESH::AllocateIndices(-1), nullptr);
}

// ============================================================ registry and factory

TEST(MeshRegistry, DumpListsEveryLiveMeshWithItsBufferNames) {
  const uint32_t before = GRPMESH::GetRegistrySize();
  {
    GRPMESH first, second;
    first.SetName("alpha");
    second.SetName("beta");
    EXPECT_EQ(GRPMESH::GetRegistrySize(), before + 2);
    ASSERT_NE(GRPPROFILER::MeshCount, nullptr);
    EXPECT_EQ(GRPPROFILER::MeshCount(), before + 2);

    const std::string dump = GRPMESH::DumpRegistry();
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(dump[0], '\n');
    for (GRPMESH* mesh : {&first, &second}) {
      const std::string line =
          " " + mesh->GetName() + " " + std::to_string(reinterpret_cast<uintptr_t>(mesh)) + " {000} {000}\n";
      EXPECT_NE(dump.find(line), std::string::npos) << dump;
    }
    // Running numbers from 0, one line per mesh.
    EXPECT_EQ(dump.rfind("\n" + std::to_string(before + 1) + " "), dump.rfind('\n', dump.size() - 2));
  }
  EXPECT_EQ(GRPMESH::GetRegistrySize(), before);
}

TEST(MeshRegistry, MeshesMadeAndDeletedOnTwoThreadsAtOnce) {
  const uint32_t before = GRPMESH::GetRegistrySize();
  std::atomic<bool> done{false};
  auto churn = [](int seed) {
    const GRPMESH::VERTEX vertex{};
    const uint32_t index = 0;
    for (int i = 0; i < 2000; ++i) {
      auto* mesh = new GRPMESH;
      mesh->SetName(seed == 0 ? "left" : "right");
      mesh->LoadModel(1, &vertex, 1, &index);
      delete mesh;
    }
  };
  std::thread left(churn, 0), right(churn, 1);
  std::thread reader([&] {
    while (!done) {
      const std::string dump = GRPMESH::DumpRegistry();
      EXPECT_EQ(dump[0], '\n');
      GRPMESH::GetRegistrySize();
    }
  });
  left.join();
  right.join();
  done = true;
  reader.join();
  EXPECT_EQ(GRPMESH::GetRegistrySize(), before);
}

TEST(MeshFactory, TheGraphicsFactoryMakesAnEmptyStaticMesh) {
  GRPFACTORY factory;
  const uint32_t before = GRPMESH::GetRegistrySize();
  GRPMESH* mesh = factory.CreateMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(GRPMESH::GetRegistrySize(), before + 1);
  EXPECT_EQ(mesh->GetSubjectType(), 9);
  EXPECT_EQ(mesh->GetType(), 9);
  EXPECT_EQ(mesh->GetVertexCount(), 0);
  EXPECT_EQ(mesh->GetIndexCount(), 0);
  EXPECT_EQ(mesh->GetVertices(), nullptr);
  EXPECT_EQ(mesh->GetIndicesPerFace(), 3);
  EXPECT_TRUE(mesh->IsStatic());
  EXPECT_FALSE(mesh->IsOnGPU());
  EXPECT_EQ(mesh->GetVertexBuffer(0), 0u);
  EXPECT_EQ(mesh->GetBoundingBox().minimum.x, -1.0f);
  EXPECT_EQ(mesh->GetBoundingBox().maximum.y, 1.0f);
  delete mesh;
  EXPECT_EQ(GRPMESH::GetRegistrySize(), before);
}
