/*
 * Pairs each page-supplied name with its registered folder for the shared name rule, either
 * reporting a refusal under the page's file or just testing for an empty fault.
 */
#include "PAGENAMES.h"

#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "RESOURCEFOLDERS.h"

namespace {

std::string PageFileOf(const GRPWIDGET* widget) {
  // A null widget and a widget without a page both end in the fallback text.
  const GRPWIDGETPAGE* page = widget ? widget->GetPage() : nullptr;
  if (!page || page->GetFileName().empty()) return "a page without a file";
  return RESOURCEFOLDERS::Instance()->GetFolder("graphics") + page->GetFileName();
}

}  // namespace

namespace PAGENAMES {

bool Accepted(const GRPWIDGET* widget, const char* source, const std::string& name, const char* folder) {
  return NameAccepted(source, PageFileOf(widget), name, RESOURCEFOLDERS::Instance()->GetFolder(folder));
}

bool Passes(const std::string& name, const char* folder) {
  return NameFault(RESOURCEFOLDERS::Instance()->GetFolder(folder), name).empty();
}

}  // namespace PAGENAMES
