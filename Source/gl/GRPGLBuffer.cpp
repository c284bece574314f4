// GRPGL::BUFFER and GRPGL::MAP: buffer objects, the buffer-binding map,
// vertex arrays and the deferred deletion of buffers.
//
// Two things GL does behind a plain cache's back are handled here:
// - a deleted buffer's id is recycled by GL, so deletion removes it from
//   every binding it was recorded for; otherwise a new buffer with the same
//   id would be taken for bound and its upload would land elsewhere;
// - the element-array binding and the enabled attributes belong to the
//   bound vertex array, so they become unknown when the vertex array changes.
//
// Sections: creation, binding, data, deferred deletion, vertex arrays.
#include <GL/glew.h>

#include <map>
#include <unordered_set>
#include <vector>

#include "GRPGL.h"
#include "PROFILER.h"

namespace {

std::map<unsigned int, unsigned int> bindings;  // target -> buffer last bound there
std::unordered_set<unsigned int> liveBuffers;

struct PENDINGDELETE {
  unsigned int buffer;
  std::uint32_t frame;
};
std::vector<PENDINGDELETE> pendingDeletes;

constexpr std::uint32_t deleteAfterFrames = 3;

void CountStateChange() { GRPPROFILER::StateChanges++; }

void ForgetBufferEverywhere(unsigned int buffer) {
  for (auto it = bindings.begin(); it != bindings.end();) {
    it = it->second == buffer ? bindings.erase(it) : std::next(it);
  }
  if (GRPGL::UNIFORMBUFFER::Current == static_cast<int>(buffer)) GRPGL::UNIFORMBUFFER::Current = 0;
}

// The per-array state of the vertex array being left is no guide to the one
// being bound.
void ForgetVertexArrayState() {
  bindings[GL_ELEMENT_ARRAY_BUFFER] = GRPGL::Unknown;
  for (GRPGL::ATTRIBSTATE& attribute : GRPGL::VertexAttribs) attribute = GRPGL::ATTRIB_UNKNOWN;
}

bool BindingIs(GLenum query, unsigned int buffer) {
  GLint bound = 0;
  glGetIntegerv(query, &bound);
  return static_cast<unsigned int>(bound) == buffer;
}

}  // namespace

// ============================================================ creation

unsigned int GRPGL::BUFFER::Create() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  if (id > HighestId) HighestId = id;
  Count++;
  if (liveBuffers.bucket_count() < 4096) liveBuffers.reserve(4096);
  liveBuffers.insert(id);
  GRPPROFILER::BuffersAlive = Count;
  GRPPROFILER::BuffersCreated = HighestId;
  return id;
}

void GRPGL::BUFFER::CreateMany(int count, unsigned int* ids) {
  if (count <= 0 || ids == nullptr) return;
  glGenBuffers(count, ids);
  Count += static_cast<unsigned int>(count);
  GRPPROFILER::BuffersAlive = Count;
}

unsigned int GRPGL::BUFFER::Generate() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  return id;
}

bool GRPGL::BUFFER::IsLive(unsigned int buffer) { return liveBuffers.count(buffer) != 0; }

// ============================================================ binding

void GRPGL::BUFFER::Bind(unsigned int target, unsigned int buffer) {
  unsigned int& bound = bindings[target];  // a new target counts as bound to 0
  if (bound == buffer) return;
  glBindBuffer(target, buffer);
  bound = buffer;
  if (target == GL_UNIFORM_BUFFER) UNIFORMBUFFER::Current = static_cast<int>(buffer);
  GRPPROFILER::BufferBinds++;
}

bool GRPGL::BUFFER::BindIfChanged(unsigned int target, unsigned int buffer) {
  auto it = bindings.find(target);
  if (it != bindings.end() && it->second == buffer) return false;
  Bind(target, buffer);
  return true;
}

unsigned int GRPGL::BUFFER::GetBound(unsigned int target) {
  auto it = bindings.find(target);
  return it == bindings.end() ? 0 : it->second;
}

void GRPGL::BUFFER::ClearBindings() { bindings.clear(); }

// ============================================================ data

void GRPGL::BUFFER::SetData(unsigned int target, std::size_t bytes, const void* data, unsigned int usage) {
  glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
  GRPPROFILER::Loads++;
  CountStateChange();
}

void GRPGL::BUFFER::SetSubData(unsigned int target, std::size_t offset, std::size_t bytes, const void* data) {
  glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
  CountStateChange();
}

void* GRPGL::MAP::MapBuffer(unsigned int target, unsigned int access) { return glMapBuffer(target, access); }

bool GRPGL::MAP::UnMapBuffer(unsigned int target) { return glUnmapBuffer(target) == GL_TRUE; }

void GRPGL::BUFFER::Release(unsigned int buffer) {
  std::vector<unsigned int> targets;
  for (const auto& [target, bound] : bindings) {
    if (bound == buffer) targets.push_back(target);
  }
  for (unsigned int target : targets) {
    Bind(target, 0);
    bindings.erase(target);
  }
  liveBuffers.erase(buffer);
  if (Count > 0) Count--;
  GRPPROFILER::BuffersAlive = Count;
}

// ============================================================ deferred deletion

void GRPGL::BUFFER::Delete(unsigned int buffer) {
  pendingDeletes.push_back({buffer, static_cast<std::uint32_t>(GRPPROFILER::FrameNumber)});
}

void GRPGL::BUFFER::ProcessDeletes() {
  const std::uint32_t now = static_cast<std::uint32_t>(GRPPROFILER::FrameNumber);
  std::size_t kept = 0;
  for (const PENDINGDELETE& entry : pendingDeletes) {
    if (now - entry.frame < deleteAfterFrames) {
      pendingDeletes[kept++] = entry;
      continue;
    }
    if (BindingIs(GL_ARRAY_BUFFER_BINDING, entry.buffer)) glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (BindingIs(GL_ELEMENT_ARRAY_BUFFER_BINDING, entry.buffer)) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &entry.buffer);
    ForgetBufferEverywhere(entry.buffer);
  }
  pendingDeletes.resize(kept);
}

int GRPGL::BUFFER::GetPendingDeletes() { return static_cast<int>(pendingDeletes.size()); }

void GRPGL::BUFFER::DropPendingDeletes() { pendingDeletes.clear(); }

// ============================================================ vertex arrays

unsigned int GRPGL::BUFFER::CreateVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  if (id > HighestVertexArrayId) HighestVertexArrayId = id;
  VertexArrayCount++;
  return id;
}

void GRPGL::BUFFER::BindVertexArray(unsigned int vertexArray) {
  if (CurrentVertexArray == static_cast<int>(vertexArray)) return;
  glBindVertexArray(vertexArray);
  CurrentVertexArray = static_cast<int>(vertexArray);
  ForgetVertexArrayState();
}

void GRPGL::BUFFER::UnbindVertexArray() {
  BindVertexArray(0);
  CurrentVertexArray = -1;
}

void GRPGL::BUFFER::DeleteVertexArray(unsigned int vertexArray) {
  glDeleteVertexArrays(1, &vertexArray);
  if (CurrentVertexArray == static_cast<int>(vertexArray)) {
    CurrentVertexArray = 0;  // GL falls back to vertex array 0
    ForgetVertexArrayState();
  }
}

GRPGL::BUFFER::MESH GRPGL::BUFFER::CreateMesh(const void* vertices, std::size_t vertexBytes, const void* indices,
                                              std::size_t indexBytes) {
  MESH mesh;
  mesh.vertexArray = CreateVertexArray();
  mesh.vertexBuffer = Create();
  mesh.indexBuffer = Create();
  BindVertexArray(mesh.vertexArray);
  BindIfChanged(GL_ARRAY_BUFFER, mesh.vertexBuffer);
  SetData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_STATIC_DRAW);
  Bind(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
  SetData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, indices, GL_STATIC_DRAW);
  return mesh;
}
