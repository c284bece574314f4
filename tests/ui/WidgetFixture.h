// A page whose widgets are TESTWIDGETs: plain widgets that record the part
// and layout work the update loop hands them and let a test set their state
// and z-index directly.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"

class TESTWIDGET : public GRPWIDGET {
 public:
  void SetRawState(int value) { state = value; }

  bool CreatePart(int kind) override {
    calls.push_back("create " + std::to_string(kind));
    return GRPWIDGET::CreatePart(kind);
  }
  bool UpdatePart(int kind) override {
    calls.push_back("update " + std::to_string(kind));
    return GRPWIDGET::UpdatePart(kind);
  }
  bool Align() override {
    aligns++;
    bool done = GRPWIDGET::Align();
    if (onAlign) onAlign(this);
    return done;
  }

  std::vector<std::string> calls;
  int aligns = 0;
  // Runs after the plain layout cleared its bit, so it may set it again.
  std::function<void(TESTWIDGET*)> onAlign;
};

class TESTWIDGETFACTORY : public GRPWIDGETFACTORY {
 public:
  GRPWIDGET* CreateWidget(const std::string&, const std::string&) override { return new TESTWIDGET(); }
};

class WidgetFixture : public ::testing::Test {
 protected:
  WidgetFixture() : page("test.html", new GRPSTYLEPROCESSORCSS(), new TESTWIDGETFACTORY()) {}

  // A widget of the page hung under `parent` (the page's root when there is
  // none yet). The class text is the tag and the classes, as pages write it.
  TESTWIDGET* Make(const std::string& tag, const char* id = "", GRPWIDGET* parent = nullptr,
                   const std::string& classes = "", const std::string& style = "") {
    std::string classText = classes.empty() ? tag : tag + " " + classes;
    auto* widget = static_cast<TESTWIDGET*>(page.CreateElement(tag, nullptr, id, classText, style, nullptr));
    if (!page.GetRoot()) {
      page.SetRoot(widget);
      widget->SetRoot(widget);
    } else {
      (parent ? parent : page.GetRoot())->AddChild(widget);
    }
    return widget;
  }

  GRPWIDGETPAGE page;
};
