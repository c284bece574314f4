// The menu page's check: the shipped page and the plain stand-in pass; a
// page that is empty, not markup, or without one of its two buttons is
// named for what it lacks.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "MENUPAGE.h"
#include "TempDirectory.h"
#include "../platform/temp_folder.h"

namespace {

TEST(MenuPage, SoundPagesPassAndBrokenOnesSayWhatIsWrong) {
  struct CASE {
    const char* text;
    const char* fault;  // the start of the fault; "" for a sound page
  };
  const CASE cases[] = {
      {MENUPAGE::kPlainMenu, ""},
      {"<HTML><BODY><BUTTON ID=\"Start\">go</BUTTON><button id='exit'>x&eacute;</button></BODY></HTML>", ""},
      {"", "the page is empty"},
      {"  \n", "the page is empty"},
      {"<html><body><button id=\"start\">go</button>", "the page is not well-formed markup"},
      {"\x89PNG\r\n\x1a\n", "the page is not well-formed markup"},
      {"<html><body><button id=\"exit\">x</button></body></html>", "the page has no \"start\" button"},
      {"<html><body><button id=\"start\">x</button></body></html>", "the page has no \"exit\" button"},
      // The ids count only on the page's elements: not in a comment, a
      // text or a style sheet, where no button is made of them.
      {"<html><body><!-- <button id=\"start\">go</button><button id=\"exit\">x</button> --></body></html>",
       "the page has no \"start\" button"},
      {"<html><body><button id=\"start\">go</button><!-- id=\"exit\" --></body></html>",
       "the page has no \"exit\" button"},
      {"<html><body><p>id=\"start\" id='exit'</p></body></html>", "the page has no \"start\" button"},
      {"<html><head><style>#x { } <b id=\"start\"/><b id=\"exit\"/></style></head><body></body></html>",
       "the page has no \"start\" button"},
      {"<html id=\"start\"><body><div><p><button id=\"exit\">x</button></p></div></body></html>",
       "the page has no \"start\" button"},
      {"<html><body><div><p><span id=\"start\">go</span></p></div><a id=\"exit\">x</a></body></html>", ""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string fault = MENUPAGE::PageFault(c.text);
    if (*c.fault == '\0') {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << fault;
    }
  }
}

TEST(MenuPage, TheShippedFileIsSoundAndAMissingOrHugeOneIsNot) {
  EXPECT_EQ(MENUPAGE::FileFault(std::string(QUORL_TEST_DATA_DIR "/../../resources/graphics/")), "");
  TempFolder folder;
  EXPECT_EQ(MENUPAGE::FileFault(folder.path + "/").rfind("it cannot be read", 0), 0u);
  folder.Write(MENUPAGE::kFile, std::string(MENUPAGE::kMaxPageBytes + 1, ' '));
  EXPECT_NE(MENUPAGE::FileFault(folder.path + "/").find("more than the 262144"), std::string::npos);
}

}  // namespace
