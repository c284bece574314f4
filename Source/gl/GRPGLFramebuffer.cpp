// GRPGL::RENDERBUFFER: framebuffers, their attachments and depth-stencil
// render buffers.
#include <GL/glew.h>

#include "GRPGL.h"
#include "LOG.h"
#include "PROFILER.h"

// ============================================================ framebuffers

void GRPGL::RENDERBUFFER::BindFramebuffer(unsigned int framebuffer) {
  // The call goes to GL even when this framebuffer is already recorded as current, unlike Bind
  // below, which skips repeats.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  CurrentFramebuffer = static_cast<int>(framebuffer);
}

void GRPGL::RENDERBUFFER::BindFramebuffer2() {
  CurrentFramebuffer = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

unsigned int GRPGL::RENDERBUFFER::CreateFramebuffer() {
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  GRPPROFILER::FramebuffersCreated++;
  return id;
}

void GRPGL::RENDERBUFFER::DeleteFramebuffer(unsigned int framebuffer) { glDeleteFramebuffers(1, &framebuffer); }

// Like the other attach methods, this changes whichever framebuffer is bound to GL_FRAMEBUFFER, so
// bind the intended one first.
void GRPGL::RENDERBUFFER::AttachColor(unsigned int texture, unsigned int target, int level) {
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, level);
}

void GRPGL::RENDERBUFFER::AttachTexture(unsigned int attachment, unsigned int texture, unsigned int target, int level) {
  glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, texture, level);
}

// Attaches level 0 with all its layers or cube faces at once, so a geometry shader can choose the
// layer it draws to.
void GRPGL::RENDERBUFFER::AttachDepthLayered(unsigned int texture) {
  glFramebufferTexture(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, texture, 0);
}

// The cube face targets are consecutive, in the order +X, -X, +Y, -Y, +Z, -Z, so face must be 0 to
// 5: 3 selects -Y.
void GRPGL::RENDERBUFFER::AttachDepthFace(unsigned int texture, int face) {
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, 0);
}

bool GRPGL::RENDERBUFFER::GetStatus() { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

// Only logs: callers get no result, and a status without a case here is reported as "Unknown
// Reason".
void GRPGL::RENDERBUFFER::CheckFramebuffer() {
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return;
  const char16_t* reason = u"Unknown Reason";
  switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: reason = u"GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: reason = u"GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"; break;
    case 0x8CD9: reason = u"GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS"; break;
    case GL_FRAMEBUFFER_UNSUPPORTED: reason = u"GL_FRAMEBUFFER_UNSUPPORTED"; break;
    default: break;
  }
  QUORL::DEBUG::PrintLineW(0, "GRPGL::RENDERBUFFER::CheckFramebuffer", reason);
}

// ============================================================ render buffers

unsigned int GRPGL::RENDERBUFFER::Generate() {
  GLuint id = 0;
  glGenRenderbuffers(1, &id);
  GRPPROFILER::RenderBuffersAlive++;
  return id;
}

// The new buffer is attached to the framebuffer bound at the time of the call, so that must be
// bound beforehand. The id is returned even when the check logs an incomplete framebuffer.
unsigned int GRPGL::RENDERBUFFER::Create(int width, int height) {
  unsigned int id = Generate();
  // Storage is allocated for the bound render buffer, so binding must come first.
  Bind(id);
  QUORL::DEBUG::Print(1, "GRPGL::RENDERBUFFER::Create", "W: %d H:%d", width, height);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, id);
  CheckFramebuffer();
  return id;
}

void GRPGL::RENDERBUFFER::Bind(unsigned int renderbuffer) {
  if (Current == static_cast<int>(renderbuffer)) return;
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  Current = static_cast<int>(renderbuffer);
}

// Reallocates the bound render buffer, and its old contents are lost.
void GRPGL::RENDERBUFFER::SetStorage(int width, int height) {
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
}

void GRPGL::RENDERBUFFER::Delete(unsigned int renderbuffer) {
  glDeleteRenderbuffers(1, &renderbuffer);
  // GL unbinds a deleted render buffer and may reuse its id; with a stale Current, Bind would skip
  // binding the new one.
  if (Current == static_cast<int>(renderbuffer)) Current = 0;
  GRPPROFILER::RenderBuffersAlive--;
}
