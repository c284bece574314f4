// GRPTEXTUREEXT: the streamed single-channel texture the video planes go to.
#include "GRPTEXTUREEXT.h"

#include <GL/glew.h>

#include "GRPGL.h"

bool GRPTEXTUREEXT::Bind(int32_t unit) {
  const int32_t name = GetGLName();
  if (name > 0) GRPGL::TEXTURE::Bind(static_cast<unsigned int>(unit), GL_TEXTURE_2D, static_cast<unsigned int>(name));
  return true;
}

bool GRPTEXTUREEXT::Create(const void* data, int width, int height, int formatValue, int filterModeValue) {
  if (!GenerateName()) return false;
  SetSize(width, height);
  SetFormat(formatValue);
  SetFilterMode(filterModeValue);
  Upload(data);
  return true;
}

bool GRPTEXTUREEXT::GenerateName() {
  if (!GRPGL::HasContext()) return false;
  const unsigned int name = GRPGL::TEXTURE::Generate();
  if (name == 0) return false;
  GetGLNames().Add(static_cast<int32_t>(name));
  return true;
}

void GRPTEXTUREEXT::SetSize(int width, int height) {
  pixelWidth = width > 0 ? width : 0;
  pixelHeight = height > 0 ? height : 0;
  SetWidth(static_cast<float>(pixelWidth));
  SetHeight(static_cast<float>(pixelHeight));
}

bool GRPTEXTUREEXT::Upload(const void* data) {
  if (!GRPGL::HasContext()) return false;
  if (GetGLNames().GetSize() == 0 && !GenerateName()) return false;
  SetUploaded(true);
  ZVECTOR<int32_t>& names = GetGLNames();
  const int32_t name = names.Get(names.GetSize() - 1);
  GRPGL::TEXTURE::Bind(0, GL_TEXTURE_2D, static_cast<unsigned int>(name));
  // A bind the unit table already knows changes nothing, not even the active
  // unit, which a draw may have left elsewhere: the image must go to unit 0.
  GRPGL::TEXTURE::SetActiveUnit(0);
  if (filterMode == FILTER_NEAREST) SetLinearSampling(false);
  // An empty picture (the size not known yet) keeps the name without storage.
  if (pixelWidth == 0 || pixelHeight == 0) return true;
  // Plane rows are tightly packed, whatever their width.
  GRPGL::TEXTURE::SetUnpackAlignment(1);
  GRPGL::TEXTURE::GenerateMipmaps = GetMipmaps();
  GRPGL::TEXTURE::LinearFiltering = GetLinearSampling();
  GRPGL::TEXTURE::Set(GL_TEXTURE_2D, pixelWidth, pixelHeight, 8, data);
  return true;
}
