// The menu page the intro ends on ("gloamwick.html"), checked before it is
// shown: a page that cannot be read, is not markup, or has no "start" or
// "exit" button would leave a screen with no way on. A plain page with the
// two buttons stands in for it then, and the log says why.
#pragma once

#include <string>

class GRPWIDGETPASS;

namespace MENUPAGE {

// The menu page's file, in the graphics folder.
inline constexpr const char* kFile = "gloamwick.html";
// A larger page is not read.
inline constexpr std::size_t kMaxPageBytes = std::size_t(256) << 10;

// The stand-in: the two buttons, named as the page names them, so their
// clicks reach the game as the page's would.
extern const char* const kPlainMenu;

// Empty when the text is a page the menu can run on: markup the page reader
// takes (after its entity and case conversion) holding, below its top
// element, an element with the id "start" and one with the id "exit", as
// the reader parses it (an id in a comment, a text or a style sheet makes
// no button and does not count). Else what is wrong with it.
std::string PageFault(const std::string& text);

// Reads the file in the graphics folder and checks it; empty when sound.
std::string FileFault(const std::string& graphicsFolder);

// Puts the plain menu in place of the pass's menu page when the file is
// not sound, logging why; true when it did.
bool ReplaceUnsoundPage(GRPWIDGETPASS* pass, const std::string& graphicsFolder);

}  // namespace MENUPAGE
