// Style sheets: any text as a page's sheet, its rules parsed into the sheet.
#include <string>

#include "FUZZ.h"
#include "GRPWIDGETPAGEHTML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string css(reinterpret_cast<const char*>(data), size);
  GRPWIDGETPAGEHTML page;
  page.ParseStyleSheet(css);
  return 0;
}
