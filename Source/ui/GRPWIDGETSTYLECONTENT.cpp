// The style application's pictures: backgrounds (image, size, position),
// the border image and content images from files or base64 text.
//
// Pictures come from the material library by file name, which owns them; a
// content image decoded from base64 text belongs to its widget and is never
// listed in the library, so no entry can outlive it.
#include <algorithm>
#include <cstdio>

#include "GRPMATERIAL.h"
#include "GRPSTRING.h"
#include "GRPTEXTURE.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETSTYLE.h"
#include "LOG.h"
#include "PAGENAMES.h"
#include "STOPREQUEST.h"
#include "WIDGETNUMBERS.h"
#include "WIDGETSTYLEREAD.h"

using WIDGETNUMBERS::Whole;
namespace DIRTY = GRPWIDGETDIRTY;
namespace ID = GRPSTYLEID;
constexpr int KEYWORD = GRPSTYLEUNIT::KEYWORD;

namespace {

constexpr char APPLY_SOURCE[] = "GRPWIDGETSTYLECLASS::ApplyStyleTo";

void EraseAll(std::string& text, char c) { text.erase(std::remove(text.begin(), text.end(), c), text.end()); }

// The library's material for a picture file the widget's page names,
// loading it when needed; null (logged) when it cannot be had or the name
// leads out of the graphics folder. An empty name is no file: the library
// would answer it with its placeholder picture.
GRPMATERIAL* LoadMaterial(const GRPWIDGET* widget, const std::string& name, const char* source, bool wide) {
  if (!name.empty() &&
      !PAGENAMES::Accepted(widget, source, GRPMATERIALLIBRARY::FileOfTexture(name), "graphics"))
    return nullptr;
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  // A page's build reads its pictures one after another on the main
  // thread: once the end is asked for (or waits in the window's queue) the
  // pictures not yet read are left out, so the build ends at the next one.
  if (!name.empty() && QUORL::STOPREQUEST::Requested()) {
    QUORL::DEBUG::Print(3, source, "%s not read: the program is ending", name.c_str());
    return nullptr;
  }
  if (name.empty() || library->CreateMaterialFromFile(name.c_str(), name.c_str()) == 0) {
    if (wide) {
      QUORL::DEBUG::PrintW(4, source, u"Failed loading content image %ls", GRPSTRING(name).Get());
    } else {
      QUORL::DEBUG::Print(4, source, "Loading texture %s failed!", name.c_str());
    }
    return nullptr;
  }
  return library->Select(name.c_str());
}

GRPMATERIAL* BackgroundMaterial(GRPWIDGET* widget) {
  auto found = widget->GetPartMaterials().find(GRPWIDGETPART::BACKGROUND);
  return found == widget->GetPartMaterials().end() ? nullptr : found->second;
}

// Deletes the content texture and material the widget made from base64
// text before; library materials are never touched.
void DropOwnedContent(GRPWIDGET* widget) {
  if (!widget->OwnsContentTexture()) return;
  std::map<int, GRPMATERIAL*>& materials = widget->GetPartMaterials();
  auto found = materials.find(GRPWIDGETPART::CONTENT);
  if (found != materials.end() && found->second) {
    delete found->second->GetTexture(0);
    found->second->SetTexture(0, nullptr);
    delete found->second;
  }
  if (found != materials.end()) materials.erase(found);
  widget->SetOwnsContentTexture(false);
}

// Style 5 or 6 becomes the picture's size unless the widget has its own.
void SizeFromPicture(GRPWIDGET* widget, int styleId, float size) {
  if (widget->HasStyle(styleId)) return;
  widget->SetStyleValue(styleId, Whole(size), KEYWORD);
  if (styleId == ID::WIDTH) {
    widget->UpdateWidth();
  } else {
    widget->UpdateHeight();
  }
}

}  // namespace

// ================================================================ backgrounds

bool WIDGETSTYLEIMAGE::ApplyBackground(GRPWIDGET* widget, const std::string& value) {
  widget->SetBlending(true);
  if (value.size() < 5) return true;
  size_t open = value.find('(');
  std::string head = value.substr(0, open);
  std::string rest = open == std::string::npos ? std::string() : value.substr(open + 1);
  if (head == "url") widget->SetStyleValue(ID::BACKGROUND_KIND, 0.0f, KEYWORD);
  if (head == "linear-gradient") widget->SetStyleValue(ID::BACKGROUND_KIND, 1.0f, KEYWORD);
  if (head == "image") widget->SetStyleValue(ID::BACKGROUND_KIND, 3.0f, KEYWORD);
  if (head == "sprite") widget->SetStyleValue(ID::BACKGROUND_KIND, 4.0f, KEYWORD);
  EraseAll(rest, '\'');
  EraseAll(rest, '"');
  if (!rest.empty()) rest.pop_back();  // the closing parenthesis

  std::string name;
  if (!rest.empty()) {
    // 'sprite(cards.png,4,2,8)': the file, then columns, rows and frames.
    int columns = 0, rows = 0, frames = 0;
    std::sscanf(rest.c_str(), "%*[^,],%d,%d,%d", &columns, &rows, &frames);
    name = rest.substr(0, rest.find(','));
    widget->SetStyleValue(ID::SPRITE_COLUMNS, static_cast<float>(columns), KEYWORD);
    widget->SetStyleValue(ID::SPRITE_ROWS, static_cast<float>(rows), KEYWORD);
    widget->SetStyleValue(ID::SPRITE_FRAMES, static_cast<float>(frames), KEYWORD);
  }
  GRPMATERIAL* material = LoadMaterial(widget, name, APPLY_SOURCE, false);
  if (!material) return true;
  widget->GetPartMaterials()[GRPWIDGETPART::BACKGROUND] = material;
  if (GRPTEXTURE* texture = material->GetTexture(0)) {
    widget->SetContentSize(0, texture->GetWidth());
    widget->SetContentSize(1, texture->GetHeight());
    widget->SetStyleValue(ID::BACKGROUND_SIZE_X, texture->GetWidth(), KEYWORD);
    widget->SetStyleValue(ID::BACKGROUND_SIZE_Y, texture->GetHeight(), KEYWORD);
  }
  widget->SetDirty(DIRTY::BACKGROUND_UPDATE);
  return true;
}

bool WIDGETSTYLEIMAGE::ApplyBackgroundMeasure(GRPWIDGET* widget, int styleId, const GRPWIDGETSTYLE* declaration) {
  using namespace WIDGETSTYLEREAD;
  const bool percent = declaration->unit == GRPSTYLEUNIT::PERCENT;
  GRPMATERIAL* material = BackgroundMaterial(widget);
  switch (styleId) {
    case 21: {  // "background-size": width [height]
      std::vector<std::string> pieces = Pieces(declaration->value);
      if (pieces.empty()) return true;
      float width = 0.0f;
      int unit = 0;
      Length(pieces[0], width, unit);
      widget->SetStyleValue(ID::BACKGROUND_SIZE_X, width, unit);
      widget->SetContentSize(0, width);
      if (pieces.size() > 1) {
        float height = width;
        if (!Length(pieces[1], height, unit)) height = width;
        widget->SetStyleValue(ID::BACKGROUND_SIZE_Y, height, unit);
        widget->SetContentSize(1, height);
      }
      if (percent) {
        widget->SetContentSize(0, widget->GetOuterWidth() / 100.0f * widget->GetContentSize(0));
        widget->SetContentSize(1, widget->GetOuterHeight() / 100.0f * widget->GetContentSize(1));
      }
      break;
    }
    case ID::BACKGROUND_SIZE_X:
    case ID::BACKGROUND_SIZE_Y: {
      if (!material) return true;
      const int axis = styleId == ID::BACKGROUND_SIZE_X ? 0 : 1;
      float v = 0.0f;
      int unit = 0;
      Length(declaration->value, v, unit);
      widget->SetContentSize(axis, v);
      widget->SetStyleValue(styleId, Whole(v), KEYWORD);
      if (percent) {
        float outer = axis == 0 ? widget->GetOuterWidth() : widget->GetOuterHeight();
        widget->SetContentSize(axis, outer / 100.0f * v);
      }
      break;
    }
    case 24: {  // "background-position": x [y]
      std::vector<std::string> pieces = Pieces(declaration->value);
      if (!material || pieces.empty()) return true;
      float x = widget->GetContentSize(2);
      float y = widget->GetContentSize(3);
      int unit = 0;
      Length(pieces[0], x, unit);
      widget->SetStyleValue(ID::BACKGROUND_POSITION_X, x, unit);
      if (pieces.size() > 1) {
        Length(pieces[1], y, unit);
        widget->SetStyleValue(ID::BACKGROUND_POSITION_Y, y, unit);
      }
      if (unit == GRPSTYLEUNIT::PERCENT) {
        GRPTEXTURE* texture = material->GetTexture(0);
        float textureWidth = texture ? texture->GetWidth() : 0.0f;
        float textureHeight = texture ? texture->GetHeight() : 0.0f;
        x = textureWidth / 100.0f * x;
        y = textureHeight / 100.0f * y;
      }
      widget->SetContentSize(2, x);
      widget->SetContentSize(3, y);
      widget->SetStyleValue(ID::BACKGROUND_POSITION_X, x, KEYWORD);
      widget->SetStyleValue(ID::BACKGROUND_POSITION_Y, y, KEYWORD);
      break;
    }
    default: {  // "background-position-x" (25), "-y" (26)
      float v = 0.0f;
      if (!Number(declaration->value, v)) return false;
      v = std::clamp(v, -MAX_LENGTH, MAX_LENGTH);
      const int axis = styleId == ID::BACKGROUND_POSITION_X ? 0 : 1;
      if (percent) {
        // A percentage of the image's size; without a size it stays as read.
        float size = widget->GetOwnStyleValue(axis == 0 ? ID::BACKGROUND_SIZE_X : ID::BACKGROUND_SIZE_Y);
        if (size != 0.0f) v = v / size * widget->GetContentSize(axis);
      }
      widget->SetContentSize(2 + axis, v);
      widget->SetStyleValue(styleId, v, KEYWORD);
      break;
    }
  }
  widget->SetDirty(DIRTY::BACKGROUND_CREATE);
  return true;
}

// ================================================================ border image

bool WIDGETSTYLEIMAGE::ApplyBorderImage(GRPWIDGET* widget, const std::string& value) {
  if (value.size() < 5) return true;
  std::string name = value;
  if (name.compare(0, 5, "url('") == 0) name.erase(0, 5);
  if (name.size() >= 2 && name.compare(name.size() - 2, 2, "')") == 0) name.erase(name.size() - 2);
  GRPMATERIAL* material = LoadMaterial(widget, name, APPLY_SOURCE, false);
  if (!material) return true;
  widget->GetPartMaterials()[GRPWIDGETPART::BORDER] = material;
  widget->SetBlending(true);
  widget->SetStyleValue(ID::BORDER_IMAGE, 1.0f, KEYWORD);
  widget->SetDirty(DIRTY::BORDER_UPDATE);
  return true;
}

// ================================================================ content images

bool GRPWIDGETSTYLECLASS::ApplyContent(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration) {
  if (!widget || !declaration) return true;
  std::string value = declaration->value;
  if (value.compare(0, 14, "url(data:image") == 0) {
    // The base64 text follows the first 27 characters (as in
    // 'url(data:image/jpeg;base64,'), the closing parenthesis ends it. A
    // style text is cut at ';', so from a sheet nothing is left here.
    if (value.size() <= 28) return true;
    return ApplyContentB64(widget, value.substr(27, value.size() - 28));
  }
  if (value.find("url(") == std::string::npos) return true;
  if (value.size() <= 5) return true;
  std::string name = value.substr(4, value.size() - 5);
  EraseAll(name, '"');
  EraseAll(name, '\'');
  GRPMATERIAL* material = LoadMaterial(widget, name, "GRPWIDGETSTYLECLASS::ApplyContent", true);
  if (!material) return true;
  // A content image from a file replaces one the widget decoded itself.
  DropOwnedContent(widget);
  widget->GetPartMaterials()[GRPWIDGETPART::CONTENT] = material;
  widget->GetParts().try_emplace(GRPWIDGETPART::CONTENT);
  if (GRPTEXTURE* texture = material->GetTexture(0)) {
    SizeFromPicture(widget, ID::WIDTH, texture->GetWidth());
    SizeFromPicture(widget, ID::HEIGHT, texture->GetHeight());
    if (texture->GetBytesPerPixel() >= 4) widget->SetBlending(true);
  }
  widget->SetDirty(DIRTY::CONTENT_CREATE);
  return true;
}

bool GRPWIDGETSTYLECLASS::ApplyContentB64(GRPWIDGET* widget, const std::string& text) {
  if (!widget) return true;
  DropOwnedContent(widget);
  auto* texture = new GRPTEXTURE();
  if (!texture->LoadFromBase64(text)) {
    delete texture;
    QUORL::DEBUG::Print(4, "GRPWIDGETSTYLECLASS::ApplyContentB64", "Failed loading content image b64");
    return true;
  }
  return ApplyOwnedContent(widget, texture);
}

bool GRPWIDGETSTYLECLASS::ApplyOwnedContent(GRPWIDGET* widget, GRPTEXTURE* texture) {
  if (!widget || !texture) return true;
  DropOwnedContent(widget);
  auto* material = new GRPMATERIAL(texture->GetName().c_str());
  material->AddTexture(texture);
  widget->GetPartMaterials()[GRPWIDGETPART::CONTENT] = material;
  widget->SetOwnsContentTexture(true);
  struct AXIS {
    int styleId;
    int index;
    float size;
  };
  for (AXIS axis : {AXIS{ID::WIDTH, 0, texture->GetWidth()}, AXIS{ID::HEIGHT, 1, texture->GetHeight()}}) {
    if (widget->HasStyle(axis.styleId)) {
      widget->SetContentSize(axis.index, widget->GetStyleValue(axis.styleId));
    } else {
      SizeFromPicture(widget, axis.styleId, axis.size);
      widget->SetContentSize(axis.index, axis.size);
    }
  }
  if (texture->GetBytesPerPixel() >= 4) widget->SetBlending(true);
  widget->SetDirty(DIRTY::CONTENT_CREATE);
  return true;
}
