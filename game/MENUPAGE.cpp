// The menu page's check and its plain stand-in (see MENUPAGE.h).
#include "MENUPAGE.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "GRPWIDGETPAGEHTML.h"
#include "GRPWIDGETPASS.h"
#include "LOG.h"
#include "XML.h"

namespace MENUPAGE {

const char* const kPlainMenu =
    "<html><head><style>"
    "body { margin:0px; font-family:dejavu sans; color:#f2e6c8; background-color:rgba(0,0,0,0.0); }"
    "#start, #exit { width:30%; margin-left:35%; margin-top:4%; padding-top:12px; padding-bottom:12px;"
    " font-size:1.6em; text-align:center; background-color:#5a3a1e; border:2px solid #c9a25a; }"
    "#start { margin-top:30%; }"
    "</style></head><body>"
    "<button id=\"start\">empezar</button>"
    "<button id=\"exit\">salir</button>"
    "</body></html>";

namespace {

// Whether an element of the parsed page carries the id, as the page reader
// names its widgets: every element below the top, apart from what a
// "style" element holds. Comments and text are not elements, so an id that
// only they mention does not count.
bool HasId(XML::ELEMENT* top, const std::string& id) {
  std::vector<XML::ELEMENT*> waiting{top};
  while (!waiting.empty()) {
    XML::ELEMENT* element = waiting.back();
    waiting.pop_back();
    if (!element || element->GetName() == "style") continue;
    std::string value;
    if (element != top && element->GetAttributeValue("id", value) && value == id) return true;
    for (int i = element->GetNumberOfElements(); i-- > 0;) waiting.push_back(element->GetElement(i));
  }
  return false;
}

}  // namespace

std::string PageFault(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "the page is empty";
  // Read as the page reads it: entities converted, lower case.
  GRPWIDGETPAGEHTML reader;
  reader.SetSource(text);
  const std::string& source = reader.GetSource();
  RAPIDXML document;
  XML::ELEMENT* top = nullptr;
  try {
    top = document.Load(source);
  } catch (const std::exception& error) {
    return std::string("the page is not well-formed markup (") + error.what() + ")";
  }
  if (!top || top->GetName().empty()) return "the page has no root element";
  if (!HasId(top, "start")) return "the page has no \"start\" button";
  if (!HasId(top, "exit")) return "the page has no \"exit\" button";
  return {};
}

std::string FileFault(const std::string& graphicsFolder) {
  const std::string path = graphicsFolder + kFile;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return "it cannot be read (" + error.message() + ")";
  if (size > kMaxPageBytes)
    return std::to_string(size) + " bytes, more than the " + std::to_string(kMaxPageBytes) + " a page may hold";
  std::ifstream stream(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!stream.read(text.data(), static_cast<std::streamsize>(text.size()))) return "it cannot be read";
  // The page reader stops at a zero byte, so the check does too.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return PageFault(text);
}

bool ReplaceUnsoundPage(GRPWIDGETPASS* pass, const std::string& graphicsFolder) {
  auto* page = dynamic_cast<GRPWIDGETPAGEHTML*>(pass ? pass->FindPage(kFile) : nullptr);
  if (!page) return false;
  const std::string fault = FileFault(graphicsFolder);
  if (fault.empty()) return false;
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "MENUPAGE", "%s%s: %s; a plain menu (start, exit) stands in",
                      graphicsFolder.c_str(), kFile, fault.c_str());
  page->SetSource(kPlainMenu);
  return true;
}

}  // namespace MENUPAGE
