// HTML pages over a temporary resource root whose "graphics" folder holds
// copies of the hand-written pages of tests/data/ui, and the test doubles
// the pointer tests need: widgets that record the messages they hear and a
// mouse whose left button and cursor the test sets.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "GRPMATERIAL.h"
#include "GRPSCREEN.h"
#include "GRPWIDGETPAGEHTML.h"
#include "INPBUTTON.h"
#include "INPCURSOR.h"
#include "INPDEVICE.h"
#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

// Keeps every (message, subject) it hears; answers the press when told to.
class RECORDINGWIDGET : public GRPWIDGET {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    heard.push_back({message, subject});
    if (journal) journal->push_back({this, message});
    if (message == 56 && raiseOnPress && page) page->Notify(GRPMESSAGE::WIDGET_ACTION, this);
    return message == 56 && takesPress;
  }
  std::vector<int> Messages() const {
    std::vector<int> codes;
    for (const auto& [code, subject] : heard) codes.push_back(code);
    return codes;
  }
  std::vector<std::pair<int, GRPSUBJECT*>> heard;
  bool takesPress = false;
  // Publishes a click to its page when pressed, as a button does.
  bool raiseOnPress = false;
  // Every widget's messages in the order they came, when set.
  std::vector<std::pair<GRPWIDGET*, int>>* journal = nullptr;
};

class RECORDINGFACTORY : public HTMLWIDGETFACTORY {
 public:
  GRPWIDGET* CreateWidget(const std::string&, const std::string&) override { return new RECORDINGWIDGET(); }
};

// A mouse whose cursor (client pixels, y down) and left button the test sets.
class SCRIPTEDMOUSE : public INPDEVICE {
 public:
  SCRIPTEDMOUSE() {
    AddButton(0, INPBUTTON::MOUSE_LEFT_BUTTON);
    cursors.Add(new INPCURSOR);
  }
  ~SCRIPTEDMOUSE() override {
    buttons.DeleteContents();
    cursors.DeleteContents();
  }
  bool Attach(GRPSCREEN*) override { return true; }
  ZVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }
  ZVECTOR<INPCURSOR*>* GetCursors() override { return &cursors; }
  void Point(float x, float y) {
    GetCursor(0)->GetClientPosition().x = x;
    GetCursor(0)->GetClientPosition().y = y;
  }
  void Left(INPBUTTON::STATE state) {
    INPBUTTON* button = GetButton(INPBUTTON::MOUSE_LEFT_BUTTON);
    if (state == INPBUTTON::PRESSED) button->SetDown(true);
    button->SetState(state);
  }

  ZVECTOR<INPBUTTON*> buttons;
  ZVECTOR<INPCURSOR*> cursors;
};

// A screen of a given size without a window.
class PAGESCREEN : public GRPSCREEN {
 public:
  PAGESCREEN(int w, int h) {
    SetWidth(w);
    SetHeight(h);
  }
  int ShowCursor(bool) override { return 0; }
  bool Show(bool) override { return true; }
  bool Create() override { return true; }
  bool SwapBuffers() override { return true; }
  bool Destroy() override { return true; }
};

class HtmlPageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder("quorlhtml");
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder + "/graphics");
    for (const auto& entry : std::filesystem::directory_iterator(QUORL_TEST_DATA_DIR "/ui")) {
      std::filesystem::copy_file(entry.path(), folder + "/graphics/" + entry.path().filename().string());
    }
    RESOURCEFOLDERS::Instance()->SetBase(folder);
  }

  void TearDown() override {
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    std::filesystem::remove_all(folder);
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(folder + "/graphics/" + name, std::ios::binary) << bytes;
  }

  std::string folder;
};
