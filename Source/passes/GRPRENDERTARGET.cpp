// GRPRENDERTARGET: the framebuffer, its attachments and the read-back.
// The file outputs are in GRPRENDERTARGETOUTPUT.cpp.
#include "GRPRENDERTARGET.h"

#include <GL/glew.h>

#include "GRPGL.h"
#include "GRPTEXTURE.h"
#include "LOG.h"

// Lets a pass draw into a texture through a framebuffer, and reads a frame back into memory.
// Construction makes no GL object: the first attachment creates the framebuffer, and the first
// colour attachment a depth buffer too. The target owns the GRPTEXTURE given to AttachTexture, its
// pixel buffer and both GL objects, whereas a bare name given to AttachGLTexture is never deleted
// here. ReadPixels must have filled the buffer before HasPixels agrees to its use.
GRPRENDERTARGET::GRPRENDERTARGET(int32_t width, int32_t height) : width(width), height(height) {
  byteSize = ComputeByteSize();
}

GRPRENDERTARGET::~GRPRENDERTARGET() {
  delete[] pixels;
  pixels = nullptr;
  delete texture;
  texture = nullptr;
  // A target without GL objects makes no GL call, so one that only read
  // back a frame may be destroyed after its context is gone.
  if (framebuffer == 0 && depthRenderbuffer == 0) return;
  // Cameras and lights may outlive the context; their GL objects went with it.
  if (!GRPGL::HasContext()) return;
  Unbind();
  if (framebuffer != 0) GRPGL::RENDERBUFFER::DeleteFramebuffer(framebuffer);
  if (depthRenderbuffer != 0) GRPGL::RENDERBUFFER::Delete(depthRenderbuffer);
}

int32_t GRPRENDERTARGET::ComputeByteSize() const {
  if (width <= 0 || height <= 0) return 0;
  // Computed in 64 bits because the product can pass the 32-bit range: 50000 by 50000 at 4 bytes
  // is 10,000,000,000, which yields 0, the sign for "nothing to read".
  const int64_t size = static_cast<int64_t>(width) * height * bytesPerPixel;
  return size > INT32_MAX ? 0 : static_cast<int32_t>(size);
}

bool GRPRENDERTARGET::AttachGLTexture(unsigned int textureName, bool isCubeMap, unsigned int attachmentPoint) {
  if (textureName == 0) {
    QUORL::DEBUG::Print(3, "GRPRENDERTARGET::AttachTexture", "No texture to attach");
    return false;
  }
  if (framebuffer == 0) framebuffer = GRPGL::RENDERBUFFER::CreateFramebuffer();
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);

  glTexture = textureName;
  cubeMap = isCubeMap;
  attachment = attachmentPoint;
  // A cube map starts with its +X face; SelectCubeFace moves on to the others.
  GRPGL::RENDERBUFFER::AttachTexture(attachment, glTexture, cubeMap ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_2D,
                                     0);

  // Colour drawing needs a depth buffer for its depth test, made once and kept for later
  // attachments. A colour target stays bound on return, a depth target does not.
  if (attachment == GL_COLOR_ATTACHMENT0) {
    if (depthRenderbuffer == 0) depthRenderbuffer = GRPGL::RENDERBUFFER::Create(width, height);
  } else if (attachment == GL_DEPTH_ATTACHMENT) {
    Unbind();
  }
  GRPGL::RENDERBUFFER::CheckFramebuffer();
  return true;
}

bool GRPRENDERTARGET::AttachTexture(GRPTEXTURE* newTexture, unsigned int attachmentPoint) {
  // Ownership passes here even if the call then returns false, so the caller must not delete the
  // texture. Attaching the same one again must not delete it.
  if (newTexture != texture) {
    delete texture;
    texture = newTexture;
  }
  if (!texture) {
    QUORL::DEBUG::Print(3, "GRPRENDERTARGET::AttachTexture", "No texture to attach");
    return false;
  }
  const int32_t name = texture->GetGLName();
  if (name <= 0) {
    // An empty cube map, for one, has no GL storage to draw into.
    QUORL::DEBUG::Print(3, "GRPRENDERTARGET::AttachTexture", "The texture %s has no GL name",
                        texture->GetName().c_str());
    return false;
  }
  return AttachGLTexture(static_cast<unsigned int>(name), texture->IsCubeMap(), attachmentPoint);
}

void GRPRENDERTARGET::SelectCubeFace(int face) {
  if (glTexture == 0) return;
  if (cubeMap && (face < 0 || face > 5)) return;
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  // GL numbers the six faces in sequence, so face 3 is the positive X value plus 3, the negative Y
  // face. A flat texture ignores the face.
  const unsigned int target =
      cubeMap ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<unsigned int>(face) : GL_TEXTURE_2D;
  GRPGL::RENDERBUFFER::AttachTexture(attachment, glTexture, target, 0);
}

void GRPRENDERTARGET::Unbind() { GRPGL::RENDERBUFFER::BindFramebuffer(0); }

void GRPRENDERTARGET::ReadPixels() {
  byteSize = ComputeByteSize();
  if (byteSize == 0) return;
  if (!pixels) pixels = new unsigned char[byteSize];
  // Reads whichever framebuffer is bound for reading, so the caller binds the wanted one first. GL
  // delivers the bottom row first.
  GRPGL::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void GRPRENDERTARGET::SetPixels(unsigned char* buffer) {
  if (buffer == pixels) return;
  // The buffer becomes the target's own and must come from new[]. Null just drops the old one, and
  // the next ReadPixels allocates afresh.
  delete[] pixels;
  pixels = buffer;
}

bool GRPRENDERTARGET::HasPixels(const char* source) const {
  if (pixels && byteSize > 0) return true;
  // The source is the caller's name, so the log shows which output was asked for too early.
  QUORL::DEBUG::Print(3, source, "No pixels read back yet");
  return false;
}
