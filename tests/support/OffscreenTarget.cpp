/*
 * Renders into textures through a framebuffer object and reads single pixels back from it. The
 * constructor leaves the framebuffer bound, so drawing goes there at once, while the completeness
 * check and the reads bind it briefly and then restore a binding. The context it was made in must
 * be current for each call, the destructor included.
 */
#include "OffscreenTarget.h"

#include <GL/glew.h>

namespace {

// Makes a 2-D texture with no pixels and puts the previous binding back.
GLuint EmptyTexture(GLint internalFormat, int width, int height, GLenum format, GLenum type) {
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The null pointer reserves storage only; the contents are undefined until something clears or
  // draws.
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return texture;
}

}  // namespace

OffscreenTarget::OffscreenTarget(int width, int height, Colour colourFormat, Depth depthFormat) {
  colour = colourFormat == Colour::RGBA32F ? EmptyTexture(GL_RGBA32F, width, height, GL_RGBA, GL_FLOAT)
                                           : EmptyTexture(GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE);
  if (depthFormat == Depth::Texture)
    depth = EmptyTexture(GL_DEPTH_COMPONENT, width, height, GL_DEPTH_COMPONENT, GL_FLOAT);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  if (depth) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
}

OffscreenTarget::~OffscreenTarget() {
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  // A framebuffer bound by someone else in the meantime stays bound.
  if (bound == static_cast<GLint>(framebuffer)) glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &colour);
  if (depth) glDeleteTextures(1, &depth);
}

bool OffscreenTarget::IsComplete() const {
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return complete;
}

void OffscreenTarget::Read(int x, int y, unsigned int format, unsigned int type, void* pixel) const {
  GLint previous = 0;
  // Only the read binding changes, so a test can read in the middle of drawing without redirecting
  // its draws. In GL, y = 0 is the bottom row.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glReadPixels(x, y, 1, 1, format, type, pixel);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
}

std::array<unsigned char, 4> OffscreenTarget::ReadRGBA8(int x, int y) const {
  std::array<unsigned char, 4> pixel{};
  // Conversion to bytes clamps: 1.5 in a float target reads as 255, which ReadRGBA32F returns as
  // 1.5.
  Read(x, y, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel;
}

std::array<float, 4> OffscreenTarget::ReadRGBA32F(int x, int y) const {
  std::array<float, 4> pixel{};
  Read(x, y, GL_RGBA, GL_FLOAT, pixel.data());
  return pixel;
}

float OffscreenTarget::ReadDepth(int x, int y) const {
  // Depth lies in 0..1, so -1 shows that glReadPixels wrote nothing, as when there is no depth
  // attachment.
  float value = -1;
  Read(x, y, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
  return value;
}
