// GRPTEXTURE, GL side: the lazy upload of 2-D and cube-map textures and the
// binding. Everything here runs on the main thread.
#include <GL/glew.h>

#include <algorithm>

#include "GRPGL.h"
#include "GRPTEXTURE.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "STOPREQUEST.h"

namespace {
constexpr int32_t CubeFaces = 6;
constexpr char16_t ReflectionRefused[] = u"GRPTEXTURE: Unsupported texture type: reflexion";
}  // namespace

GRPTEXTURE::~GRPTEXTURE() {
  DeleteGLNames();
  frames.clear();
  QUORL::LOADBUDGET::Release(&frames);
}

bool GRPTEXTURE::ChargeUpload(int32_t layers, bool mipmapped) {
  const int w = static_cast<int>(static_cast<uint32_t>(width));
  const int h = static_cast<int>(static_cast<uint32_t>(height));
  const uint64_t bytes = GRPGL::TEXTURE::StorageBytes(w, h, layers, floatPixels, mipmapped);
  const GRPGL::TEXTURE::UPLOAD upload = GRPGL::TEXTURE::ChargeUpload(bytes, w, h, nameText, "GRPTEXTURE::LoadToGPU");
  if (upload == GRPGL::TEXTURE::UPLOAD::LATER) return false;  // tried again at the next bind
  if (upload == GRPGL::TEXTURE::UPLOAD::REFUSED) {
    // The texture binds nothing and is not tried again at every bind, and
    // its pixels, which nothing will upload, are given back to the budget
    // for the textures after it (a new picture tries again).
    uploaded = true;
    ReleaseMemory();
    return false;
  }
  QUORL::LOADBUDGET::Hold(&glNames, bytes);
  return true;
}

bool GRPTEXTURE::LoadToGPU() {
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GRPTEXTURE::LoadToGPU", "Loading texture to GPU : %s",
                      nameText.c_str());
  GRPGL::TEXTURE::GenerateMipmaps = mipmaps;
  return cubeMap ? LoadToGPUCubeMap() : LoadToGPUTexture2D();
}

bool GRPTEXTURE::LoadToGPUTexture2D() {
  if (frames.empty()) return false;
  // Refused before any name is made: the upload is retried at every bind,
  // and each try would otherwise leave a GL texture behind.
  if (kind == KIND_REFLECTION) {
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, "GRPTEXTURE::LoadToGPUTexture2D", ReflectionRefused);
    return false;
  }
  // Names of an earlier, failed try go first, so a retry leaks nothing.
  DeleteGLNames();
  const int32_t count = std::min<int32_t>(frameCount, static_cast<int32_t>(frames.size()));
  // A depth texture is a render target's, drawn into, not a picture's.
  if (kind != KIND_DEPTH && !ChargeUpload(count, mipmaps)) return false;
  const int w = static_cast<int>(static_cast<uint32_t>(width));
  const int h = static_cast<int>(static_cast<uint32_t>(height));
  for (int32_t i = 0; i < count; i++) {
    // A picture of many frames looks between them, and a large frame
    // between the pieces of its upload.
    if (i > 0 && QUORL::STOPREQUEST::Requested()) return GiveUpUpload();
    const unsigned int name = GRPGL::TEXTURE::Generate();
    if (name == 0) return false;
    glNames.Add(static_cast<int32_t>(name));
    GRPGL::TEXTURE::Bind(0, GL_TEXTURE_2D, name);
    const uint8_t* pixels = frames[static_cast<size_t>(i)].data();
    if (kind == KIND_DEPTH) {
      GRPGL::TEXTURE::SetDepth(w, h);
    } else if (floatPixels) {
      GRPGL::TEXTURE::SetFloatRGB(w, h, reinterpret_cast<const float*>(pixels));
    } else {
      GRPGL::TEXTURE::LinearFiltering = linearSampling;
      if (!GRPGL::TEXTURE::Set(GL_TEXTURE_2D, w, h, bitsPerPixel, pixels)) return GiveUpUpload();
    }
  }
  uploaded = true;
  return true;
}

bool GRPTEXTURE::GiveUpUpload() {
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GRPTEXTURE::LoadToGPU",
                      "The texture %s is given up part way: the program is ending", nameText.c_str());
  // Nothing draws once the program is ending; what went up goes, with its
  // charge, and the texture stays not uploaded.
  DeleteGLNames();
  return false;
}

bool GRPTEXTURE::LoadToGPUCubeMap() {
  DeleteGLNames();
  if (!ChargeUpload(CubeFaces, false)) return false;
  const unsigned int name = GRPGL::TEXTURE::Generate();
  if (name == 0) return false;
  glNames.Add(static_cast<int32_t>(name));
  GRPGL::TEXTURE::Bind(0, GL_TEXTURE_CUBE_MAP, name);
  for (int32_t face = 0; face < CubeFaces; face++) {
    if (face > 0 && QUORL::STOPREQUEST::Requested()) return GiveUpUpload();
    if (!CreateCubeMapFace(face, GetFrameData(face)) && QUORL::STOPREQUEST::Flagged()) return GiveUpUpload();
  }
  GRPGL::TEXTURE::SetParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  GRPGL::TEXTURE::SetParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GRPGL::TEXTURE::SetParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  GRPGL::TEXTURE::SetParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  uploaded = true;
  return true;
}

bool GRPTEXTURE::CreateCubeMapFace(int32_t face, const uint8_t* pixels) {
  if (kind == KIND_REFLECTION) {
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, "GRPTEXTURE::CreateCubeMapFace", ReflectionRefused);
    return false;
  }
  if (kind == KIND_DEPTH) {
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_INFO, "GRPTEXTURE::CreateCubeMapFace", u"GRPTEXTURE: creating depth");
    return false;
  }
  QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_INFO, "GRPTEXTURE::CreateCubeMapFace", u"GRPTEXTURE: creating cubeface");
  // False when the stop request cut the face's upload short.
  return GRPGL::TEXTURE::Set(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<unsigned int>(face),
                             static_cast<int>(static_cast<uint32_t>(width)),
                             static_cast<int>(static_cast<uint32_t>(height)), bitsPerPixel, pixels);
}

int32_t GRPTEXTURE::GetGLName() {
  if (!uploaded) LoadToGPU();
  const uint32_t count = glNames.GetSize();
  if (count == 0) return -1;
  return glNames.Get(static_cast<uint32_t>(static_cast<int32_t>(currentFrame)) % count);
}

ZVECTOR<int32_t>& GRPTEXTURE::GetGLNames() {
  if (!uploaded) LoadToGPU();
  return glNames;
}

bool GRPTEXTURE::Bind(int32_t unit) {
  GRPGL::TEXTURE::SetUnpackAlignment(bytesPerPixel == 4 ? 4 : 1);
  const int32_t name = GetGLName();
  // Without a GL name there is nothing to bind; the unit keeps what it has.
  if (name > 0) {
    GRPGL::TEXTURE::Bind(static_cast<unsigned int>(unit), cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
                         static_cast<unsigned int>(name));
  }
  return true;
}

void GRPTEXTURE::DeleteGLNames() {
  // Without a context (teardown after the window went) the names died with it.
  for (uint32_t i = 0; GRPGL::HasContext() && i < glNames.GetSize(); i++) {
    const int32_t name = glNames.Get(i);
    if (name > 0) GRPGL::TEXTURE::Delete(static_cast<unsigned int>(name));
  }
  glNames.DeleteAll();
  QUORL::LOADBUDGET::Release(&glNames);
}

void GRPTEXTURE::ReleaseMemory() {
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GRPTEXTURE::ReleaseMemory", "Releasing CPU texture : %s",
                      nameText.c_str());
  frames.clear();
  QUORL::LOADBUDGET::Release(&frames);
}
