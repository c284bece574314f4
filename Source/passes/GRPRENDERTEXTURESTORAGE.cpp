// GL storage for the empty render textures of cameras and lights.
#include "GRPRENDERTEXTURESTORAGE.h"

#include <GL/glew.h>

#include "GRPGL.h"
#include "GRPRENDERTARGET.h"
#include "GRPTEXTURE.h"

// Does its work once per texture: it makes the GL texture, allocates level 0, records the name on
// the texture and attaches it to the target. A null target, a target without a texture or a failed
// name generation gives false.
bool GRPRENDERTEXTURESTORAGE::Provide(GRPRENDERTARGET* target, bool depth) {
  GRPTEXTURE* texture = target ? target->GetTexture() : nullptr;
  if (!texture) return false;
  ZVECTOR<int32_t>& names = texture->GetGLNames();
  // A recorded name above zero ends the call here, so repeated set-ups neither allocate again nor
  // attach again.
  if (names.GetSize() > 0 && names.Get(0) > 0) return true;
  const GLsizei width = target->GetWidth(), height = target->GetHeight();
  const GLenum bindTarget = texture->IsCubeMap() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  const GLenum internal = depth ? GL_DEPTH_COMPONENT24 : GL_RGBA8;
  const GLenum format = depth ? GL_DEPTH_COMPONENT : GL_RGBA;
  const GLenum type = depth ? GL_FLOAT : GL_UNSIGNED_BYTE;
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return false;
  // Bound through the wrapper, so its record of unit 0 stays true.
  GRPGL::TEXTURE::Bind(0, bindTarget, name);
  if (texture->IsCubeMap()) {
    for (int face = 0; face < 6; ++face)
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal, width, height, 0, format, type, nullptr);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, type, nullptr);
  }
  // Only level 0 is allocated, and GL's default minifying filter expects mipmaps; without a plain
  // filter here the texture would be incomplete for sampling.
  glTexParameteri(bindTarget, GL_TEXTURE_MIN_FILTER, depth ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(bindTarget, GL_TEXTURE_MAG_FILTER, depth ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(bindTarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(bindTarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  names.Add(static_cast<int32_t>(name));
  target->AttachGLTexture(name, texture->IsCubeMap(), depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0);
  // Attaching may leave the target bound, so the default framebuffer is restored before returning.
  target->Unbind();
  return true;
}
