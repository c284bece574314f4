// GRPMESH: the GL side. Buffers are made lazily on the main thread, refilled
// whenever the uploaded flag is cleared, and queued for deletion (three
// frames later) when the mesh goes.
#include <GL/glew.h>

#include "GRPGL.h"
#include "GRPMESH.h"
#include "GRPSHADER.h"
#include "PROFILER.h"

bool GRPMESH::EnsureBuffers(unsigned int* names) {
  const int needed = isStatic ? 1 : 3;
  if (names[0] == 0) {
    GRPGL::BUFFER::CreateMany(needed, names);
  } else {
    // A static mesh made dynamic after its first upload has one set only.
    for (int i = 1; i < needed; ++i)
      if (names[i] == 0) GRPGL::BUFFER::CreateMany(1, &names[i]);
  }
  return names[currentBuffer] != 0;
}

void GRPMESH::UploadToGPU() {
  if (vertexCount <= 0 || indexCount <= 0 || !vertices || !indices) return;
  const unsigned int usage = isStatic ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
  // Three frames in a row write three different sets, none of which the GPU
  // can still be reading.
  currentBuffer = isStatic ? 0 : static_cast<int32_t>(GRPPROFILER::FrameNumber % 3);

  if (!EnsureBuffers(buffers)) return;
  GRPGL::BUFFER::BindIfChanged(GL_ARRAY_BUFFER, buffers[currentBuffer]);
  GRPGL::BUFFER::Upload(GL_ARRAY_BUFFER, static_cast<std::size_t>(vertexCount) * sizeof(VERTEX), vertices, usage);

  if (!EnsureBuffers(buffers + 3)) return;
  GRPGL::BUFFER::BindIfChanged(GL_ELEMENT_ARRAY_BUFFER, buffers[3 + currentBuffer]);
  GRPGL::BUFFER::Upload(GL_ELEMENT_ARRAY_BUFFER, static_cast<std::size_t>(indexCount) * sizeof(uint32_t), indices,
                        usage);

  GRPGL::ApplyVertexLayout32();
  uploaded = true;
}

void GRPMESH::SetAttributes(GRPSHADERPROGRAM* program) {
  GRPGL::SetVertexAttribFloat32(0, 3, 0);
  if (!program) return;
  if (program->GetLocation(GRPSHADERPROGRAM::A_NORMAL) != -1) GRPGL::SetVertexAttribFloat32(1, 3, 3);
  if (program->GetLocation(GRPSHADERPROGRAM::A_TEXCOORD) != -1) GRPGL::SetVertexAttribFloat32(4, 2, 6);
}

void GRPMESH::Draw(unsigned int mode, GRPSHADERPROGRAM* program) {
  if (vertexCount <= 0) return;
  if (!uploaded) UploadToGPU();
  const unsigned int vertexBuffer = buffers[currentBuffer];
  const unsigned int indexBuffer = buffers[3 + currentBuffer];
  // Without buffers GL would read indices from client memory at address 0.
  if (!uploaded || vertexBuffer == 0 || indexBuffer == 0) return;

  if (GRPGL::BUFFER::BindIfChanged(GL_ARRAY_BUFFER, vertexBuffer)) SetAttributes(program);
  GRPGL::BUFFER::Bind(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  GRPGL::DrawElements(mode, indexCount, GRPGL::IndexType);
  GRPPROFILER::Faces += indexCount / 3;
}

void GRPMESH::Release() {
  // A mesh that never reached the GPU touches no GL state here, so meshes
  // made and dropped on the loader pass's thread stay off the GL wrapper.
  bool hadBuffers = false;
  for (unsigned int& name : buffers) {
    if (name == 0) continue;
    GRPGL::BUFFER::Delete(name);
    name = 0;
    hadBuffers = true;
  }
  currentBuffer = 0;
  uploaded = false;
  DeleteFaces();
  delete[] vertices;
  delete[] indices;
  vertices = nullptr;
  indices = nullptr;
  vertexCount = 0;
  indexCount = 0;
  if (hadBuffers) GRPGL::BUFFER::ClearBindings();
}
