// GRPOBJECT's text locators: nodes whose user data describes a text become
// text elements hanging on them.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include "GRPFONT.h"
#include "GRPFONTMANAGER.h"
#include "GRPMATERIAL.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSTRING.h"
#include "GRPTEXTCONTAINER.h"
#include "LOG.h"
#include "UTF8.h"

namespace {

constexpr int32_t DefaultLocatorAlign = GRPTEXTCONTAINER::ALIGN_RIGHT;

// A base-10 number after optional blanks and sign, text after the digits
// ignored; a text that does not start with a number, or one outside the
// 32-bit range, keeps the fallback.
int32_t ReadAlign(const std::string& text, int32_t fallback) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(start, &end, 10);
  if (end == start || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return fallback;
  return static_cast<int32_t>(value);
}

}  // namespace

GRPTEXTELEMENT* GRPOBJECT::CreateTextFromLocator(GRPNODE* locator) {
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  GRPFONTMANAGER* fonts = builder ? builder->GetFontManager() : nullptr;
  if (!fonts) {
    QUORL::DEBUG::Print(4, "GRPOBJECT::CreateTextFromLocator", "No font manager");
    return nullptr;
  }
  if (!fonts->IsInitialised()) fonts->Init();

  if (!locator) locator = CreateNode();
  if (!locator) return nullptr;

  std::string fontName = fonts->GetDefaultFamily();
  std::string value;
  std::string mask;
  int32_t align = DefaultLocatorAlign;
  std::string read;
  GRPUSERDATACONTAINER& data = locator->GetUserData();
  if (!data.Get(read, "Font") || read.empty()) data.Get(read, "font");
  if (!read.empty()) fontName = read;
  if (data.Get(read, "UserValue") && !read.empty()) value = read;
  if (data.Get(read, "UserMask") && !read.empty()) mask = read;
  if (data.Get(read, "Align") && !read.empty()) align = ReadAlign(read, align);
  std::string materialName;
  data.Get(materialName, "Material");

  fontName = UTF8ToLowerCase(fontName);
  GRPFONT* font = fonts->GetFont(fontName);
  if (!font) {
    if (!fonts->Load(fontName, nullptr, nullptr)) {
      QUORL::DEBUG::PrintW(4, "GRPOBJECT::CreateTextFromLocator",
                           u"GRPOBJECT::CreateTextFromLocator: Unknown Font Name : %ls", GRPSTRING(fontName).Get());
      return nullptr;
    }
    font = fonts->GetFont(fontName);
  }

  GRPMATERIAL* material = nullptr;
  if (!materialName.empty()) material = GRPMATERIALLIBRARY::GetInstance()->FindMaterial(materialName.c_str());

  GRPTEXTELEMENT* text = new (std::nothrow) GRPTEXTELEMENT();
  if (!text) return nullptr;
  text->SetName(locator->GetName().c_str());
  text->SetNode(locator);
  text->SetFont(font);
  text->SetAlign(align);
  text->SetTextRaw(value);  // the locator's text as it stands, never a format
  text->SetMask(mask);
  text->SetColor(locator->GetMaterialAttributes().GetDiffuse());
  if (material) locator->SetMaterial(material);
  // Diffuse factor and user value animated on the locator reach the text.
  locator->GetForwardList().Add(text);
  AddTextElement(text);
  AddElement(text);
  return text;
}

bool GRPOBJECT::CreateTextsFromLocators() {
  for (uint32_t i = 0; i < nodes.GetSize(); i++) {
    GRPNODE* node = nodes.FastGet(i);
    if (!node || node->GetUserData().GetCount() == 0) continue;
    if (FindTextElement(node->GetName())) continue;
    if (!CreateTextFromLocator(node)) return false;
  }
  return true;
}
