// The font manager's fonts: the folder scan filed by family and style, the
// fonts loaded under a name, the look-ups and the clearing.
#include <memory>
#include <new>
#include <vector>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "GRPFONT.h"
#include "GRPFONTMANAGER.h"
#include "GRPSTRING.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"

// Keeps fonts in two stores: one filled by a folder scan and filed by family, then style, the
// other filled by Load under an alias or file name. Init lists the font folder and passes each
// name to IndexFont; GetFont asks the loaded fonts first and the scanned families second. Both
// stores hold raw pointers that Clear deletes, so a font returned by a look-up must not be used
// after Clear, which also lets Init scan again.
bool GRPFONTMANAGER::Init() {
  QUORL::DEBUG::PrintW(1, "GRPFONTMANAGER::Init", u"Initializing font manager");
  if (initialised) return true;

  const std::string folder = RESOURCEFOLDERS::Instance()->GetFolder("fonts");
  QUORL::DEBUG::Print(0, "GRPFONTMANAGER::Init", "Font dir: %s", folder.c_str());
  std::vector<std::string> names;
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = platform ? platform->GetGraphicsFactory() : nullptr;
  std::unique_ptr<GRPDIR> directory(graphics ? graphics->CreateDirectory() : nullptr);
  if (directory) directory->List(folder, names, GRPDIR::FLAG_FILES);
  QUORL::DEBUG::Print(1, "GRPFONTMANAGER::Init", "%d fonts available", static_cast<int>(names.size()));

  bool failed = false;
  for (const std::string& name : names) {
    if (!IndexFont(name)) failed = true;
  }
  // Set even when some files failed to open, so the scan is not repeated until Clear resets it.
  initialised = true;
  return failed;
}

bool GRPFONTMANAGER::IndexFont(const std::string& name) {
  GRPFONT* font = new (std::nothrow) GRPFONT();
  if (!font) return false;
  if (!font->Open(name)) {
    delete font;
    return false;
  }
  const std::string family = font->GetFile()->GetName(1);
  const std::string styleText = font->GetFile()->GetName(2);
  // Bit 1 marks bold and bit 2 italic, as the log line reads them, so a bold italic face is filed
  // under 3.
  const int style = font->GetStyle();
  QUORL::DEBUG::Print(
      1, "GRPFONTMANAGER::IndexFont", "FontManager: Indexing font %s Family(%s) style(%s) Italic: %s Bold: %s",
      name.c_str(), family.c_str(), styleText.c_str(), (style & 2) ? "true" : "false", (style & 1) ? "true" : "false");

  auto known = families.find(family);
  if (known != families.end()) {
    // The first font of a style stays; a second one is dropped.
    if (!known->second.emplace(style, font).second) delete font;
    return true;
  }
  font->SetName(family);
  families[family][style] = font;
  QUORL::DEBUG::Print(1, "GRPFONTMANAGER::IndexFont", "FontManager: Font Indexed!");
  return true;
}

bool GRPFONTMANAGER::Load(const std::string& name, const char* alias, const GRPFONTDESCRIPTION* description) {
  QUORL::DEBUG::Print(1, "GRPFONTMANAGER::Load", "Loading font %s %s", name.c_str(), alias ? alias : "");
  const std::string key = alias ? std::string(alias) : name;
  // A key already in use succeeds without opening the file, so the description passed with the
  // repeat call has no effect.
  if (fonts.count(key)) return true;

  GRPFONT* font = new (std::nothrow) GRPFONT();
  if (!font) {
    status = 1;
    return false;
  }
  if (!font->Open(name)) {
    // The status has to be copied out before the font that holds it is deleted.
    status = font->GetStatus();
    delete font;
    return false;
  }
  font->SetDescription(description ? *description : GRPFONTDESCRIPTION());
  QUORL::DEBUG::PrintW(1, "GRPFONTMANAGER::Load", u"[%d] Font loaded: %s", static_cast<int>(fonts.size()),
                       GRPSTRING(key).Get());
  font->SetName(key);
  fonts[key] = font;
  return true;
}

GRPFONT* GRPFONTMANAGER::GetFont(const std::string& name) {
  // Matching the file name as well lets a font loaded under an alias be found by either.
  for (auto& [key, font] : fonts) {
    if (key == name || font->GetFileName() == name) return font;
  }
  // A family the folder scan filed answers too, in its regular face when it
  // has one.
  if (GRPFONT* font = FindFont(name, 0)) return font;
  status = 2;
  return nullptr;
}

GRPFONT* GRPFONTMANAGER::FindFont(const std::string& family, int style) {
  auto known = families.find(family);
  if (known == families.end() || known->second.empty()) return nullptr;
  auto exact = known->second.find(style);
  // A missing style falls back to the first face filed for the family, so a known family with at
  // least one face never yields null.
  return exact != known->second.end() ? exact->second : known->second.begin()->second;
}

void GRPFONTMANAGER::Clear() {
  for (auto& entry : fonts) delete entry.second;
  fonts.clear();
  for (auto& family : families) {
    for (auto& entry : family.second) delete entry.second;
  }
  families.clear();
  initialised = false;
}
