// QUORL::TEXTURE: the GL side, made at the first GetGLTexture on the GL
// thread.
#include <GL/glew.h>

#include "GRPGL.h"
#include "IMAGE.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "TEXTURE.h"

namespace QUORL {

namespace {

// Charges the GL storage of an upload to the program's budget. A refused
// texture is marked uploaded without frames, so it binds nothing and is
// not tried again at every draw; one put off is tried at the next draw.
// The entity layer never deletes its GL names (copies share them), so the
// charge stays with the program.
bool ChargeUpload(const IMAGE& image, int layers, bool mipmaps, const std::string& name, bool& uploaded) {
  const uint64_t bytes = GRPGL::TEXTURE::StorageBytes(image.GetWidth(), image.GetHeight(), layers, image.IsFloat(),
                                                      mipmaps);
  const GRPGL::TEXTURE::UPLOAD upload =
      GRPGL::TEXTURE::ChargeUpload(bytes, image.GetWidth(), image.GetHeight(), name, "QUORL::TEXTURE::Upload");
  uploaded = upload == GRPGL::TEXTURE::UPLOAD::REFUSED;
  return upload == GRPGL::TEXTURE::UPLOAD::NOW;
}

// An upload the stop request cut short: its names are fresh (no copy shares
// them yet), so they go, and the texture stays not uploaded.
bool GiveUpUpload(std::vector<TEXTURE::FRAME>& frames) {
  for (const TEXTURE::FRAME& frame : frames) GRPGL::TEXTURE::Delete(frame.glName);
  frames.clear();
  return false;
}

}  // namespace

uint32_t TEXTURE::GetGLTexture() {
  if (!uploaded) Upload();
  if (frames.empty()) return 0;
  return frames[FrameIndex(currentFrame, frames.size())].glName;
}

bool TEXTURE::Upload() {
  if (kind == 0) return LoadAsImage();
  if (kind == 1) return UploadCubeMap();
  return false;
}

bool TEXTURE::LoadAsImage() {
  // A new image replaces the frames of the one uploaded before it; the old
  // GL names are left alone, as copies of this texture may still use them.
  frames.clear();
  if (!image) {
    uploaded = true;
    return true;
  }
  const int count = image->GetFrameCount();
  const bool mipmaps = GRPGL::TEXTURE::GenerateMipmaps;
  if (count > 0 && image->GetWidth() > 0 && !ChargeUpload(*image, count, mipmaps, name, uploaded)) return false;
  for (int i = 0; i < count; i++) {
    // Checked before a name is made: a texture retried at every request
    // must not leak a GL name each time.
    if (image->GetWidth() == 0) {
      frames.clear();
      return false;
    }
    const uint32_t glName = GRPGL::TEXTURE::Generate();
    if (glName == 0) {
      frames.clear();
      return false;
    }
    FRAME frame;
    frame.width = float(image->GetWidth());
    frame.height = float(image->GetHeight());
    frame.channels = image->GetChannels();
    frame.bitsPerPixel = image->GetBitsPerPixel();
    frame.pixels = image->GetFrame(i);
    frame.glName = glName;
    frames.push_back(frame);
    DEBUG::Print(1, "QUORL::TEXTURE::LoadAsImage", "LoadAsImage %s %d %d", name.c_str(), image->GetChannels(),
                 image->IsFloat() ? 1 : 0);

    GRPGL::TEXTURE::LinearFiltering = smooth;
    // Rows of an odd-width picture of 1 to 3 channels are byte-packed: with
    // GL's default of 4 the upload would read past the buffer.
    GRPGL::TEXTURE::SetUnpackAlignment(image->GetChannels() == 4 ? 4 : 1);
    GRPGL::TEXTURE::Bind(uploadUnit, target, glName);
    if (image->IsFloat())
      GRPGL::TEXTURE::SetFloatRGB(image->GetWidth(), image->GetHeight(),
                                  reinterpret_cast<const float*>(image->GetFrame(i)));
    else if (!GRPGL::TEXTURE::Set(target, image->GetWidth(), image->GetHeight(), image->GetBitsPerPixel(),
                                  image->GetFrame(i)))
      return GiveUpUpload(frames);
  }
  uploaded = true;
  return true;
}

bool TEXTURE::UploadCubeMap() {
  frames.clear();
  if (!image) {
    uploaded = true;
    return true;
  }
  if (!ChargeUpload(*image, 6, false, name, uploaded)) return false;
  const uint32_t glName = GRPGL::TEXTURE::Generate();
  if (glName == 0) return false;
  FRAME frame;
  frame.width = float(image->GetWidth());
  frame.height = float(image->GetHeight());
  frame.channels = image->GetChannels();
  frame.bitsPerPixel = image->GetBitsPerPixel();
  frame.pixels = image->GetFrame(0);
  frame.glName = glName;
  frames.push_back(frame);

  GRPGL::TEXTURE::LinearFiltering = smooth;
  GRPGL::TEXTURE::SetUnpackAlignment(image->GetChannels() == 4 ? 4 : 1);
  GRPGL::TEXTURE::Bind(uploadUnit, GL_TEXTURE_CUBE_MAP, glName);
  // Faces take no mipmaps; the wrapper's switch is restored afterwards.
  const bool mipmaps = GRPGL::TEXTURE::GenerateMipmaps;
  GRPGL::TEXTURE::GenerateMipmaps = false;
  bool whole = true;
  for (int face = 0; face < 6 && whole; face++)
    whole = GRPGL::TEXTURE::Set(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, image->GetWidth(), image->GetHeight(),
                                image->GetBitsPerPixel(), image->GetFrame(face));
  GRPGL::TEXTURE::GenerateMipmaps = mipmaps;
  if (!whole) return GiveUpUpload(frames);
  uploaded = true;
  return true;
}

bool TEXTURE::Bind(int32_t unit) {
  if (image) GRPGL::TEXTURE::SetUnpackAlignment(image->GetChannels() == 4 ? 4 : 1);
  uploadUnit = uint32_t(unit);
  const uint32_t glName = GetGLTexture();
  uploadUnit = 0;
  GRPGL::TEXTURE::Bind(uint32_t(unit), target, glName);
  return true;
}

}  // namespace QUORL
