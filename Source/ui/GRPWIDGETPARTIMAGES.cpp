// A widget's part pictures swapped at run time, and the animation clock of
// its part nodes.
//
// A part's material usually comes from the material library, which shares
// it by file name: a picture loaded into its texture shows wherever that
// material is used.
#include "GRPIMAGE.h"
#include "GRPMATERIAL.h"
#include "GRPTEXTURE.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETSTYLE.h"
#include "LOG.h"
#include "PAGENAMES.h"
#include "RESOURCEFOLDERS.h"

namespace DIRTY = GRPWIDGETDIRTY;

namespace {

// The picture of a file of the graphics folder, null when there is none or
// when the name leads out of the folder: it is held to the rule of the
// page's own names. The caller deletes it.
GRPIMAGE* LoadPicture(const std::string& path) {
  GRPIMAGE* image = nullptr;
  if (!path.empty() && PAGENAMES::Passes(path, "graphics"))
    image = GRPIMAGEFACTORY::GetInstance()->CreateImage(RESOURCEFOLDERS::Instance()->GetFolder("graphics") + path);
  if (image && image->GetDataSize() == 0) {
    delete image;
    image = nullptr;
  }
  return image;
}

bool Failed(const char* source, const std::string& path) {
  QUORL::DEBUG::Print(4, source, "Loading texture %s failed!", path.c_str());
  return false;
}

// The picture as the texture's new pixels; its GL textures are made again
// at the next bind.
bool Replace(GRPTEXTURE* texture, GRPIMAGE* image) {
  texture->DeleteGLNames();
  texture->SetUploaded(false);
  return texture->CreateFromImage(image, texture->GetKind());
}

// The update bit of a part kind whose material holds a picture.
uint32_t UpdateBit(int kind) {
  switch (kind) {
    case GRPWIDGETPART::BACKGROUND: return DIRTY::BACKGROUND_UPDATE;
    case GRPWIDGETPART::CONTENT: return DIRTY::CONTENT_UPDATE;
    case GRPWIDGETPART::BORDER: return DIRTY::BORDER_UPDATE;
    default: return 0;
  }
}

}  // namespace

bool GRPWIDGET::SetPartImage(int kind, const std::string& path) {
  auto found = partMaterials.find(kind);
  GRPTEXTURE* texture = found != partMaterials.end() && found->second ? found->second->GetTexture(0) : nullptr;
  if (!texture) return false;
  if (!PAGENAMES::Accepted(this, "GRPWIDGET::SetPartImage", path, "graphics")) return false;
  GRPIMAGE* image = LoadPicture(path);
  if (!image) return Failed("GRPWIDGET::SetPartImage", path);
  const bool replaced = Replace(texture, image);
  delete image;
  dirty |= UpdateBit(kind);
  return replaced;
}

bool GRPWIDGET::SetBackgroundImage(const std::string& path) {
  static const char* const source = "GRPWIDGET::SetBackgroundImage";
  for (int kind : {GRPWIDGETPART::CONTENT, GRPWIDGETPART::BACKGROUND}) {
    auto found = partMaterials.find(kind);
    GRPTEXTURE* texture = found != partMaterials.end() && found->second ? found->second->GetTexture(0) : nullptr;
    if (!texture) continue;
    if (!PAGENAMES::Accepted(this, source, path, "graphics")) return false;
    GRPIMAGE* image = LoadPicture(path);
    if (!image) return Failed(source, path);
    const bool replaced = Replace(texture, image);
    delete image;
    UpdateBackground();
    return replaced;
  }
  // No picture part yet: a content image of the widget's own, from the file
  // or else from the text read as base64 (which a refused name falls to
  // quietly: base64 text may well begin with "/").
  GRPIMAGE* image = LoadPicture(path);
  if (!image) {
    GRPWIDGETSTYLECLASS::ApplyContentB64(this, path);
    return ownsContentTexture || Failed(source, path);
  }
  auto* texture = new GRPTEXTURE();
  const bool made = texture->CreateFromImage(image, 0);
  delete image;
  if (!made) {
    delete texture;
    return false;
  }
  texture->SetNameText(path);
  return GRPWIDGETSTYLECLASS::ApplyOwnedContent(this, texture);
}

bool GRPWIDGET::SetPartSpeed(float speed, int kind) {
  auto found = parts.find(kind);
  if (found == parts.end() || !found->second.node) return false;
  found->second.node->SetSpeed(speed);
  return true;
}

bool GRPWIDGET::SetPartFrame(int frame, int kind) {
  auto found = parts.find(kind);
  if (found == parts.end() || !found->second.node) return false;
  found->second.node->SetClock(static_cast<float>(frame));
  return true;
}
