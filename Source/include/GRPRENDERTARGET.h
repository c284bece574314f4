// The retained layer's off-screen target: a framebuffer with one attached
// texture (a 2-D texture or one face of a cube map), a depth-stencil render
// buffer for colour targets, and a CPU copy of the pixels that can be written
// out as a raw frame, a PNG file or base64 PNG text.
//
// A target made only with a size has no GL objects: it reads back whatever
// framebuffer is bound (the renderer's screenshot works that way).
//
// The pixel copy holds the rows as GL returns them: RGBA, 8 bits a channel,
// bottom row first, width x 4 bytes a row with no padding.
#pragma once

#include <cstdint>
#include <string>

class GRPTEXTURE;

class GRPRENDERTARGET {
 public:
  GRPRENDERTARGET(int32_t width, int32_t height);
  // Frees the pixel copy and deletes the texture it holds; a target that
  // made GL objects binds the default framebuffer and deletes its
  // framebuffer and render buffer.
  virtual ~GRPRENDERTARGET();
  GRPRENDERTARGET(const GRPRENDERTARGET&) = delete;
  GRPRENDERTARGET& operator=(const GRPRENDERTARGET&) = delete;

  // Creates and binds a framebuffer and attaches the GL texture at the
  // attachment point, level 0 (the +X face of a cube map). A colour
  // attachment (GL_COLOR_ATTACHMENT0) also gets a depth-stencil render
  // buffer of the target's size and leaves the framebuffer bound; a depth
  // attachment binds the default framebuffer again. False for texture 0.
  bool AttachGLTexture(unsigned int texture, bool cubeMap, unsigned int attachment);
  // As AttachGLTexture with the texture's GL name (uploading it first). The
  // target takes the texture over and deletes it with itself, whether or not
  // it could be attached; a texture held before is deleted. False, with
  // nothing attached, for a texture without a GL name.
  bool AttachTexture(GRPTEXTURE* texture, unsigned int attachment);
  // Attaches face 0 to 5 (+X, -X, +Y, -Y, +Z, -Z) of the attached cube map
  // again (the 2-D texture itself otherwise); nothing without a texture.
  void SelectCubeFace(int face);
  // Binds the default framebuffer.
  void Unbind();

  // Reads the whole target from the framebuffer bound for reading into the
  // pixel copy, made on the first call.
  void ReadPixels();

  // Each needs a read-back first: without a pixel copy they log and answer
  // false.
  // The rows top row first, no header: exactly width x height x 4 bytes.
  bool SaveAsRaw(const std::string& path);
  // An upright PNG: the first row of the file is the top row of the frame.
  bool SaveAsPNG(const std::string& path);
  // Replaces the text with the base64 of a PNG of the copy as it stands, so
  // its first row is the bottom row of the frame.
  bool EncodePNGBase64(std::string& out);

  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  int32_t GetBytesPerPixel() const { return bytesPerPixel; }
  int32_t GetByteSize() const { return byteSize; }
  unsigned char* GetPixels() { return pixels; }
  // Adopts a buffer of at least the byte size (freed with delete[]) in place
  // of the copy; null drops the copy.
  void SetPixels(unsigned char* buffer);

  unsigned int GetFramebuffer() const { return framebuffer; }
  unsigned int GetDepthRenderbuffer() const { return depthRenderbuffer; }
  GRPTEXTURE* GetTexture() const { return texture; }
  unsigned int GetAttachment() const { return attachment; }

 private:
  // The byte size, 0 for a target without area.
  int32_t ComputeByteSize() const;
  // Logs the missing read-back for the operation; true when there is a copy.
  bool HasPixels(const char* source) const;

  int32_t width;
  int32_t height;
  int32_t bytesPerPixel = 4;
  int32_t byteSize;
  unsigned int framebuffer = 0;
  unsigned int depthRenderbuffer = 0;
  GRPTEXTURE* texture = nullptr;
  unsigned int glTexture = 0;
  bool cubeMap = false;
  unsigned char* pixels = nullptr;
  unsigned int attachment = 0;
};
