// QUORL::MESH: the GL side. Made at the first draw on the GL thread,
// refilled in place after SetData, released with the mesh.
#include <GL/glew.h>

#include "GRPGL.h"
#include "LOG.h"
#include "MESH.h"
#include "PROFILER.h"

namespace QUORL {

MESH::~MESH() {
  DEBUG::Print(DEBUG::LEVEL_VERBOSE, "QUORL::MESH::~MESH", "Destroying Mesh %p", static_cast<void*>(this));
  // At the application's final teardown the context is already gone, and a
  // GL call without one may crash: its names went with it.
  if (GRPGL::HasContext()) {
    if (vertexArray) GRPGL::BUFFER::DeleteVertexArray(vertexArray);
    if (vertexBuffer) GRPGL::BUFFER::Delete(vertexBuffer);
    if (indexBuffer) GRPGL::BUFFER::Delete(indexBuffer);
  }
  vertexArray = vertexBuffer = indexBuffer = 0;
  FreeArrays();
}

void MESH::CreateBuffers() {
  const GRPGL::BUFFER::MESH names =
      GRPGL::BUFFER::CreateMesh(GetVertices(), static_cast<std::size_t>(vertexCount) * sizeof(VERTEX), GetIndices(),
                                static_cast<std::size_t>(indexCount) * sizeof(uint32_t));
  vertexArray = names.vertexArray;
  vertexBuffer = names.vertexBuffer;
  indexBuffer = names.indexBuffer;
  uploaded = true;
}

void MESH::Upload() {
  if (!vertexArray) {
    CreateBuffers();
  } else if (uploaded && GRPGL::BUFFER::CurrentVertexArray == static_cast<int>(vertexArray)) {
    return;
  }
  GRPGL::BUFFER::BindVertexArray(vertexArray);
  GRPGL::BUFFER::BindIfChanged(GL_ARRAY_BUFFER, vertexBuffer);
  if (!uploaded)
    GRPGL::BUFFER::Upload(GL_ARRAY_BUFFER, static_cast<std::size_t>(vertexCount) * sizeof(VERTEX), GetVertices(),
                          GL_STATIC_DRAW);
  GRPGL::BUFFER::Bind(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  if (!uploaded)
    GRPGL::BUFFER::Upload(GL_ELEMENT_ARRAY_BUFFER, static_cast<std::size_t>(indexCount) * sizeof(uint32_t),
                          GetIndices(), GL_STATIC_DRAW);
  uploaded = true;
  GRPGL::ApplyVertexLayout124();
}

void MESH::Draw() {
  // Indices over no vertices would make GL read outside every buffer.
  if (vertexCount == 0 || indexCount == 0) return;
  if (!uploaded || !vertexArray) Upload();
  GRPGL::BUFFER::BindVertexArray(vertexArray);
  GRPGL::DrawElements(mode, static_cast<int>(indexCount), GL_UNSIGNED_INT);
  // Counted as triangles whatever the mode, as the statistics always have.
  GRPPROFILER::Faces += static_cast<int32_t>(indexCount / 3);
}

}  // namespace QUORL
