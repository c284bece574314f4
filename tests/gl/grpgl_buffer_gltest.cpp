// Buffers, vertex arrays and uniform buffers against a real context: the
// binding cache, deferred deletion on the profiler's frame clock, recycled
// ids, the per-vertex-array element binding and the uniform-buffer cursor.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>

#include "GLFixture.h"
#include "GRPGL.h"
#include "PROFILER.h"

namespace {

using GrpglBuffer = GLFixture;

GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

unsigned int FilledBuffer() {
  unsigned int buffer = GRPGL::BUFFER::Create();
  GRPGL::BUFFER::Bind(GL_ARRAY_BUFFER, buffer);
  const float data[4] = {1, 2, 3, 4};
  GRPGL::BUFFER::SetData(GL_ARRAY_BUFFER, sizeof(data), data, GL_STATIC_DRAW);
  return buffer;
}

// Runs the present step until the frame number reaches `frame`.
void AdvanceTo(std::uint32_t frame) {
  while (GRPPROFILER::FrameNumber < frame) GRPPROFILER::ShowStatistics();
}

TEST_F(GrpglBuffer, BindingTheSameBufferTwiceMakesOneCall) {
  unsigned int buffer = GRPGL::BUFFER::Create();
  EXPECT_TRUE(GRPGL::BUFFER::IsLive(buffer));
  GRPGL::BUFFER::Bind(GL_ARRAY_BUFFER, buffer);
  GRPGL::BUFFER::Bind(GL_ARRAY_BUFFER, buffer);
  EXPECT_FALSE(GRPGL::BUFFER::BindIfChanged(GL_ARRAY_BUFFER, buffer));
  EXPECT_EQ(GRPPROFILER::BufferBinds, 1);
  EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer));

  // Once the map is emptied the next bind reaches GL again.
  GRPGL::BUFFER::ClearBindings();
  EXPECT_TRUE(GRPGL::BUFFER::BindIfChanged(GL_ARRAY_BUFFER, buffer));
  EXPECT_EQ(GRPPROFILER::BufferBinds, 2);

  const float data[2] = {1, 2};
  GRPGL::BUFFER::Upload(GL_ARRAY_BUFFER, sizeof(data), data, GL_STATIC_DRAW);
  EXPECT_EQ(GRPPROFILER::Loads, 1);
  glDeleteBuffers(1, &buffer);
}

TEST_F(GrpglBuffer, BufferLetGoInFrame10IsDeletedAtThePresentOfFrame13) {
  // A fresh process starts at frame 0; a repeated run goes on from where it is.
  const std::uint32_t start = GRPPROFILER::FrameNumber <= 10 ? 10 : GRPPROFILER::FrameNumber;
  AdvanceTo(start);
  unsigned int buffer = FilledBuffer();  // still bound to GL_ARRAY_BUFFER
  GRPGL::BUFFER::Delete(buffer);
  for (std::uint32_t frame = start; frame <= start + 2; frame++) {
    AdvanceTo(frame);
    GRPGL::BUFFER::ProcessDeletes();
    EXPECT_TRUE(glIsBuffer(buffer)) << "frame " << frame;
  }
  AdvanceTo(start + 3);
  GRPGL::BUFFER::ProcessDeletes();
  EXPECT_FALSE(glIsBuffer(buffer));
  EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(GRPGL::BUFFER::GetPendingDeletes(), 0);
  EXPECT_EQ(GRPGL::BUFFER::GetBound(GL_ARRAY_BUFFER), 0u);
}

// Ids queued on one context name other buffers on the next: a new context
// starts with an empty queue.
TEST_F(GrpglBuffer, QueueDoesNotCrossContexts) {
  unsigned int queued = FilledBuffer();
  GRPGL::BUFFER::Delete(queued);

  GLTestWindow second(16, 16);
  ASSERT_TRUE(second.IsReady()) << second.Error();
  GRPGL::Init();
  EXPECT_EQ(GRPGL::BUFFER::GetPendingDeletes(), 0);
  unsigned int mine = FilledBuffer();
  AdvanceTo(GRPPROFILER::FrameNumber + 3);
  GRPGL::BUFFER::ProcessDeletes();
  EXPECT_TRUE(glIsBuffer(mine));
  glDeleteBuffers(1, &mine);
  (void)queued;
}

// GL hands a deleted buffer's id to the next buffer. The cache must not take
// the new buffer for bound: its bind reaches GL and its upload lands in it.
TEST_F(GrpglBuffer, RecycledIdIsReallyBound) {
  unsigned int keeper = FilledBuffer();
  unsigned int old = FilledBuffer();
  GRPGL::BUFFER::Bind(GL_ELEMENT_ARRAY_BUFFER, old);
  GRPGL::BUFFER::Delete(old);
  AdvanceTo(GRPPROFILER::FrameNumber + 3);
  GRPGL::BUFFER::ProcessDeletes();
  ASSERT_FALSE(glIsBuffer(old));
  EXPECT_EQ(GRPGL::BUFFER::GetBound(GL_ARRAY_BUFFER), 0u);
  EXPECT_EQ(GRPGL::BUFFER::GetBound(GL_ELEMENT_ARRAY_BUFFER), 0u);

  // Another buffer holds GL_ARRAY_BUFFER behind the cache's back.
  glBindBuffer(GL_ARRAY_BUFFER, keeper);
  unsigned int fresh = GRPGL::BUFFER::Create();
  if (fresh != old) {
    // The driver did not recycle the id: stand in by binding the old id,
    // which GL now treats as a new name.
    glDeleteBuffers(1, &fresh);
    fresh = old;
  }
  GRPPROFILER::Reset();
  GRPGL::BUFFER::Bind(GL_ARRAY_BUFFER, fresh);
  EXPECT_EQ(GRPPROFILER::BufferBinds, 1);
  EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(fresh));
  const float data[3] = {7, 8, 9};
  GRPGL::BUFFER::SetData(GL_ARRAY_BUFFER, sizeof(data), data, GL_STATIC_DRAW);
  GLint size = 0;
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  EXPECT_EQ(size, static_cast<GLint>(sizeof(data)));

  glBindBuffer(GL_ARRAY_BUFFER, keeper);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  EXPECT_EQ(size, static_cast<GLint>(4 * sizeof(float))) << "the upload went to the wrong buffer";
  glDeleteBuffers(1, &fresh);
  glDeleteBuffers(1, &keeper);
}

// The element-array binding is state of the vertex array: after a change of
// vertex array the same index buffer must be bound again.
TEST_F(GrpglBuffer, ElementBindingIsUnknownAfterAVertexArrayChange) {
  const float vertices[3] = {0, 0, 0};
  const std::uint32_t indices[3] = {0, 0, 0};
  GRPGL::BUFFER::MESH mesh = GRPGL::BUFFER::CreateMesh(vertices, sizeof(vertices), indices, sizeof(indices));
  EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(mesh.vertexArray));
  EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(mesh.indexBuffer));

  unsigned int other = GRPGL::BUFFER::CreateVertexArray();
  GRPGL::BUFFER::BindVertexArray(other);
  GRPGL::BUFFER::Bind(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
  EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(mesh.indexBuffer));

  // Unbind then bind 0 reaches GL twice; deleting the current array falls back to 0.
  GRPGL::BUFFER::UnbindVertexArray();
  EXPECT_EQ(GRPGL::BUFFER::CurrentVertexArray, -1);
  GRPGL::BUFFER::BindVertexArray(0);
  EXPECT_EQ(GRPGL::BUFFER::CurrentVertexArray, 0);
  GRPGL::BUFFER::BindVertexArray(other);
  GRPGL::BUFFER::DeleteVertexArray(other);
  EXPECT_EQ(GRPGL::BUFFER::CurrentVertexArray, 0);
  EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING), 0);

  GRPGL::BUFFER::DeleteVertexArray(mesh.vertexArray);
  glDeleteBuffers(1, &mesh.vertexBuffer);
  glDeleteBuffers(1, &mesh.indexBuffer);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GrpglBuffer, ReleaseForgetsWithoutDeleting) {
  unsigned int buffer = FilledBuffer();
  const unsigned int count = GRPGL::BUFFER::Count;
  GRPGL::BUFFER::Release(buffer);
  EXPECT_EQ(GRPGL::BUFFER::Count, count - 1);
  EXPECT_FALSE(GRPGL::BUFFER::IsLive(buffer));
  EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_TRUE(glIsBuffer(buffer));
  glDeleteBuffers(1, &buffer);
}

// Bind of the bound buffer makes no call but resets the cursor; appended
// values land at std140 steps.
TEST_F(GrpglBuffer, UniformBufferCursorFollowsStd140Steps) {
  unsigned int buffer = GRPGL::UNIFORMBUFFER::Generate();
  GRPGL::UNIFORMBUFFER::Create(buffer, 128, 0);
  GRPGL::UNIFORMBUFFER::SetVector4At(9, 9, 9, 9);
  EXPECT_EQ(GRPGL::UNIFORMBUFFER::WritePosition, 16u);

  GRPPROFILER::Reset();
  GRPGL::UNIFORMBUFFER::Bind(buffer);
  EXPECT_EQ(GRPPROFILER::BufferBinds, 0);
  EXPECT_EQ(GRPGL::UNIFORMBUFFER::WritePosition, 0u);

  float matrix[16];
  for (int i = 0; i < 16; i++) matrix[i] = static_cast<float>(i + 1);
  GRPGL::UNIFORMBUFFER::SetMatrix4At(matrix);
  GRPGL::UNIFORMBUFFER::SetVector3At(-1, -2, -3);
  EXPECT_EQ(GRPGL::UNIFORMBUFFER::WritePosition, 80u);
  GRPGL::UNIFORMBUFFER::SetBytesAt(0x3F800000u);  // 1.0f
  EXPECT_EQ(GRPGL::UNIFORMBUFFER::WritePosition, 84u);

  std::array<float, 21> back{};
  glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(back), back.data());
  EXPECT_EQ(back[0], 1.0f);
  EXPECT_EQ(back[15], 16.0f);
  EXPECT_EQ(back[16], -1.0f);
  EXPECT_EQ(back[18], -3.0f);
  EXPECT_EQ(back[19], 0.0f);  // the fourth float of the vec3 slot is left alone
  EXPECT_EQ(back[20], 1.0f);

  GRPGL::UNIFORMBUFFER::SetData(32, 8, matrix);
  EXPECT_EQ(GRPGL::UNIFORMBUFFER::WritePosition, 40u);
  EXPECT_EQ(Integer(GL_UNIFORM_BUFFER_BINDING), static_cast<GLint>(buffer));
  glDeleteBuffers(1, &buffer);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
