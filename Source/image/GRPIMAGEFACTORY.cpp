// GRPIMAGEFACTORY: the reader class by extension, then load, scale, path.
// A picture whose scaling the stop request cut short is not handed out.

#include "GRPIMAGE.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "ZLAZY.h"

namespace {

// The load thread and the main thread may both ask first: one of the two
// factories made then is kept, the other deleted.
ZLAZY<GRPIMAGEFACTORY> instance;

GRPIMAGE* MakeForExtension(const std::string& extension) {
  if (extension == ".tga" || extension == ".targa") return new GRPIMAGETGA;
  if (extension == ".png") return new GRPIMAGEPNG;
  if (extension == ".jpg" || extension == ".jpeg") return new GRPIMAGEJPG;
  if (extension == ".gif") return new GRPIMAGEGIF;
  if (extension == ".bmp") return new GRPIMAGEBMP;
  if (extension == ".psd") return new GRPIMAGEPSD;
  if (extension == ".dds") return new GRPIMAGEDDS;
  if (extension == ".hdr") return new GRPIMAGEHDR;
  if (extension == ".tif" || extension == ".tiff") return new GRPIMAGETIF;
  return new GRPIMAGE;
}

}  // namespace

GRPIMAGEFACTORY* GRPIMAGEFACTORY::GetInstance() {
  return instance.Get([] { return new GRPIMAGEFACTORY; });
}

void GRPIMAGEFACTORY::DestroyInstance() { delete instance.Take(); }

GRPIMAGE* GRPIMAGEFACTORY::CreateImage(const std::string& path) {
  // The last '.' of the file name, lower-cased: "wall.PNG" and
  // "a.old.png" are PNG, "textures.old/wall" and ".png" have no extension.
  std::string extension = ".";
  extension += RESOURCEFOLDERS::PathExtension(path.c_str());
  GRPIMAGE* image = MakeForExtension(extension);
  const QUORL::LOADBUDGET::READING reading(path);  // a refusal names the file
  const auto bound = QUORL::LOADBUDGET::TEXTUREBOUND::Scaled(GRPIMAGE::TextureQualityScale());
  if (!image->Load(path)) {
    delete image;
    return nullptr;
  }
  if (!image->ApplyTextureQuality()) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "GRPIMAGEFACTORY::CreateImage",
                        "%s: picture not scaled: the program is ending", path.c_str());
    delete image;
    return nullptr;
  }
  image->SetPath(path);
  return image;
}
