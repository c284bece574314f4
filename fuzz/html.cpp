// HTML pages: any text as a page's source, converted, parsed and built into
// widgets, styled and laid out; then the menu page's own check of it.
#include <string>

#include "FUZZ.h"
#include "GRPWIDGETPAGEHTML.h"
#include "MENUPAGE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string html(reinterpret_cast<const char*>(data), size);
  // As read from a file: the text ends at its first zero byte.
  html.resize(strnlen(html.c_str(), html.size()));
  GRPWIDGETPAGEHTML page;
  page.SetSource(html);
  page.Load();
  MENUPAGE::PageFault(html);
  return 0;
}
