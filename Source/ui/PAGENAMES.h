// The name rule (RESOURCEFOLDERS.h) for the files a page names: its img
// sources, the url() of its backgrounds, borders and content, its sounds and
// the pages its actions open. A page is outside text: what it names must stay
// below the resource folder it is looked up in.
#pragma once

#include <string>

class GRPWIDGET;

namespace PAGENAMES {

// True when `name` may be opened below the registered resource folder
// `folder` ("graphics", "sounds"). Otherwise one line under `source`,
// "<page file>: \"<name>\" refused: <fault>", naming the file of the
// widget's page (a page given as text is "a page without a file").
bool Accepted(const GRPWIDGET* widget, const char* source, const std::string& name, const char* folder);

// The same judgement without the line, for a text that may be something
// else than a file name (a picture given as base64 text).
bool Passes(const std::string& name, const char* folder);

}  // namespace PAGENAMES
