// QUORL::FONT: one font of the library: its file, its TrueType data, and
// for the first font of a family the atlas published through the material
// library.
//
// The atlas's glyphs are rendered as distance fields, each a few
// milliseconds of work (tens under the sanitizers, more on a busy machine):
// the font renders them one at a time before it asks for the atlas,
// reading the stop request (STOPREQUEST.h) between them, so that the load
// that indexes the fonts gives up within a glyph once the program is
// ending. A font that gave up has no atlas; the text layouts, which give up
// too once the program is ending, never ask it for one.
#include "FONT.h"

#include <atomic>
#include <climits>
#include <memory>

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "RESOURCEFOLDERS.h"
#include "STOPREQUEST.h"
#include "TEXTURE.h"
#include "TTF.h"
#include "UTF8.h"

namespace QUORL {

namespace {
std::atomic<FONT*> currentFont{nullptr};
}  // namespace

FONT* FONT::GetCurrent() { return currentFont.load(std::memory_order_acquire); }
void FONT::SetCurrent(FONT* font) { currentFont.store(font, std::memory_order_release); }

std::string FONT::LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

FONT::~FONT() {
  // The atlas image is the atlas's: it gives the pixels back and goes with
  // the TTF, so the pixels are freed once.
  delete ttf;
  delete[] fileBytes;
}

bool FONT::Open(const std::string& name) {
  if (loaded) return true;
  FACTORY* factory = FACTORY::Instance();
  GRPFACTORY* graphics = factory ? factory->GetGraphicsFactory() : nullptr;
  std::unique_ptr<GRPFILE> file(graphics ? graphics->CreateFile() : nullptr);
  if (!file) return false;
  const std::string folder = library ? library->GetFolder() : RESOURCEFOLDERS::Instance()->GetFolder("fonts");
  if (file->Open(folder + name, GRPFILE::MODE_READ) == 0 && FileWithinLimit(*file, FILE_FONT, "QUORL::FONT::Open")) {
    fileName = name;
    if (file->ReadAll() != 0 && file->GetData() && file->GetSize() <= uint32_t(INT32_MAX)) {
      delete[] fileBytes;
      fileSize = file->GetSize();
      fileBytes = file->ReleaseData();
      loaded = true;
    } else {
      // Said here: the library would otherwise just go without the font.
      LOG::GetInstance()->Print("QUORL::FONT::Open", 3, "Font file %s%s is empty or unreadable: skipped",
                                folder.c_str(), name.c_str());
    }
  }
  file->Close();
  return loaded;
}

bool FONT::OpenTTF(const std::string& name) {
  delete ttf;
  ttf = new TTF;
  if (!ttf->Load(name)) {
    delete ttf;
    ttf = nullptr;
    return false;
  }
  return true;
}

int32_t FONT::GetStyleFlags() const {
  if (!ttf) return STYLE_REGULAR;
  return (ttf->IsBold() ? STYLE_BOLD : 0) | (ttf->IsItalic() ? STYLE_ITALIC : 0);
}

void FONT::ReadSpaceMetrics() {
  spaceMetrics = SPACEMETRICS();
  TTF::METRICS metrics;
  if (!ttf || !ttf->GetGlyphMetrics(0x20, metrics)) return;
  spaceMetrics.advance = metrics.advance;
  spaceMetrics.leftSideBearing = metrics.leftSideBearing;
  spaceMetrics.ascent = int32_t(metrics.ascent);
  spaceMetrics.descent = int32_t(metrics.descent);
  spaceMetrics.lineGap = int32_t(metrics.lineGap);
  spaceMetrics.lineHeight = spaceMetrics.ascent + spaceMetrics.lineGap - spaceMetrics.descent;
}

bool FONT::IndexFont() {
  // Once: a new TTF would leave the published atlas image behind.
  if (ttf) return true;
  if (!OpenTTF(fileName)) return false;
  // The vertical metrics in pixels at the atlas's height.
  ttf->SetPixelHeight(TTF::AtlasPixelHeight);
  ReadSpaceMetrics();

  const std::string fontFamily = ttf->GetName(TTF::NAME_FAMILY);
  const std::string style = ttf->GetName(TTF::NAME_STYLE);
  styleFlags = GetStyleFlags();
  LOG::GetInstance()->PrintW("QUORL::FONT::IndexFont", 0,
                             u"FontManager: Indexing font %ls Family(%s) style(%s) Italic: %s Bold: %s",
                             UTF8ToUTF16(fileName).c_str(), UTF8ToUTF16(fontFamily).c_str(), UTF8ToUTF16(style).c_str(),
                             ttf->IsItalic() ? u"true" : u"false", ttf->IsBold() ? u"true" : u"false");
  if (!library) return true;

  auto filed = library->families.find(fontFamily);
  if (filed != library->families.end()) {
    // The first font of a family and style wins; a later one stays listed.
    filed->second.emplace(styleFlags, this);
    return true;
  }
  if (library->families.empty()) SetCurrent(this);
  family = fontFamily;
  library->families[family][styleFlags] = this;
  LOG::GetInstance()->Print("QUORL::FONT::IndexFont", 0, "FontManager: Font Indexed!");

  // The atlas finds its glyphs rendered.
  for (uint32_t c : TTF::CharacterSet) {
    if (STOPREQUEST::Requested()) {
      LOG::GetInstance()->Print("QUORL::FONT::IndexFont", 1, "%s: no atlas made: the program is ending",
                                fileName.c_str());
      return true;
    }
    ttf->RenderGlyph(c);
  }
  TTF::ATLAS& atlas = ttf->GetAtlas();
  TEXTURE* texture = atlas.GetTexture();
  atlasImage = texture ? texture->GetImage() : nullptr;
  MATERIAL::LIBRARY* materials = MATERIAL::LIBRARY::Instance();
  atlasTexture = materials->GetOrAddTexture("sdf_atlas:" + family);
  atlasTexture->SetImage(atlasImage, 0);
  atlasTexture->SetSmooth(true);
  atlasMaterial = materials->Create("sdf:atlas:" + family);
  atlasMaterial->SetTexture(0, atlasTexture);
  atlasScale = atlas.GetScale();
  pixelHeight = int32_t(ttf->GetPixelHeight());
  return true;
}

}  // namespace QUORL
