// GRPGL::UNIFORMBUFFER: uniform buffers written in place, either at a given
// offset or appended at a cursor that follows std140 steps, so that callers
// writing a block in order need no offsets.
#include <GL/glew.h>

#include <vector>

#include "GRPGL.h"

namespace {

// Writes without moving the cursor; the appending forms move it by their step.
void Write(std::size_t offset, std::size_t size, const void* data) {
  glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
}

void Append(std::size_t size, const void* data, std::size_t step) {
  Write(GRPGL::UNIFORMBUFFER::WritePosition, size, data);
  GRPGL::UNIFORMBUFFER::WritePosition += step;
}

}  // namespace

unsigned int GRPGL::UNIFORMBUFFER::Generate() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  return id;
}

unsigned int GRPGL::UNIFORMBUFFER::Bind(unsigned int buffer) {
  if (Current != static_cast<int>(buffer)) {
    // BUFFER::Bind keeps the buffer-binding map (GL_UNIFORM_BUFFER is one
    // binding point for both records) and sets Current.
    if (BUFFER::GetBound(GL_UNIFORM_BUFFER) == buffer) {
      glBindBuffer(GL_UNIFORM_BUFFER, buffer);
      Current = static_cast<int>(buffer);
    } else {
      BUFFER::Bind(GL_UNIFORM_BUFFER, buffer);
    }
  }
  WritePosition = 0;
  return buffer;
}

unsigned int GRPGL::UNIFORMBUFFER::Create(unsigned int buffer, std::size_t size, unsigned int bindingPoint) {
  Bind(buffer);
  std::vector<unsigned char> zeros(size, 0);
  BUFFER::SetData(GL_UNIFORM_BUFFER, size, zeros.data(), GL_DYNAMIC_DRAW);
  glBindBufferRange(GL_UNIFORM_BUFFER, bindingPoint, buffer, 0, static_cast<GLsizeiptr>(size));
  return buffer;
}

void GRPGL::UNIFORMBUFFER::SetData(std::size_t offset, std::size_t size, const void* data) {
  Write(offset, size, data);
  WritePosition = offset + size;
}

void GRPGL::UNIFORMBUFFER::SetMatrix4(std::size_t offset, const float* m16) { SetData(offset, 64, m16); }

void GRPGL::UNIFORMBUFFER::SetVector3(std::size_t offset, float x, float y, float z) {
  const float xyz[3] = {x, y, z};
  SetData(offset, sizeof(xyz), xyz);
}

void GRPGL::UNIFORMBUFFER::SetVector4(std::size_t offset, float x, float y, float z, float w) {
  const float xyzw[4] = {x, y, z, w};
  SetData(offset, sizeof(xyzw), xyzw);
}

void GRPGL::UNIFORMBUFFER::SetBytes(std::size_t offset, std::uint32_t value) { SetData(offset, sizeof(value), &value); }

void GRPGL::UNIFORMBUFFER::SetMatrix4At(const float* m16) { Append(64, m16, MatrixStep); }

void GRPGL::UNIFORMBUFFER::SetVector3At(float x, float y, float z) {
  const float xyz[3] = {x, y, z};
  Append(sizeof(xyz), xyz, Vector3Step);  // 12 bytes written, std140 keeps 16
}

void GRPGL::UNIFORMBUFFER::SetVector4At(float x, float y, float z, float w) {
  const float xyzw[4] = {x, y, z, w};
  Append(sizeof(xyzw), xyzw, Vector4Step);
}

void GRPGL::UNIFORMBUFFER::SetBytesAt(std::uint32_t value) { Append(sizeof(value), &value, BytesStep); }

unsigned int GRPGL::UNIFORMBUFFER::GetBlockIndex(unsigned int program, const std::string& blockName) {
  return glGetUniformBlockIndex(program, blockName.c_str());
}

void GRPGL::UNIFORMBUFFER::SetBlockBinding(unsigned int program, unsigned int blockIndex, unsigned int bindingPoint) {
  glUniformBlockBinding(program, blockIndex, bindingPoint);
}

void GRPGL::UNIFORMBUFFER::BindBlock(unsigned int program, const std::string& blockName, unsigned int bindingPoint) {
  GLuint index = glGetUniformBlockIndex(program, blockName.c_str());
  if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, bindingPoint);
}
