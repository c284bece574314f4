// A page of TESTWIDGETs over a temporary resource root (with a "graphics"
// folder for pictures), whose root "html" widget has the available size a
// page gives its root. Declarations are applied the way a rule does.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GRPMATERIAL.h"
#include "PngWriter.h"
#include "RESOURCEFOLDERS.h"
#include "WidgetFixture.h"
#include "TempDirectory.h"

class StyledPageFixture : public WidgetFixture {
 protected:
  void SetUp() override {
    folder = MakeTempFolder("quorluistyle");
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder + "/graphics");
    RESOURCEFOLDERS::Instance()->SetBase(folder);
    root = Make("html", "root");
    root->SetStyleValue(GRPSTYLEID::AVAILABLE_WIDTH, 1000, GRPSTYLEUNIT::KEYWORD);
    root->SetStyleValue(GRPSTYLEID::AVAILABLE_HEIGHT, 1000, GRPSTYLEUNIT::KEYWORD);
  }

  void TearDown() override {
    // The widgets go before the library whose materials they point to.
    delete page.GetRoot();
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    std::filesystem::remove_all(folder);
  }

  // The declarations parsed as a rule and applied to the widget.
  void Apply(GRPWIDGET* widget, const std::string& declarations) {
    GRPWIDGETSTYLECLASS rule;
    page.GetStyleProcessor()->Process(&rule, declarations);
    rule.ApplyTo(widget);
  }

  // A widget of the tag with its own inline style, under `parent`.
  TESTWIDGET* Box(const std::string& tag, const std::string& style, GRPWIDGET* parent = nullptr, const char* id = "") {
    return Make(tag, id, parent ? parent : root, "", style);
  }

  // A w x h RGBA picture in the graphics folder.
  pngfixture::Bytes WritePicture(const std::string& name, uint32_t w, uint32_t h) {
    pngfixture::Bytes bytes = pngfixture::StillPNG(pngfixture::Solid(w, h, {10, 20, 30, 255}));
    std::ofstream(folder + "/graphics/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

  std::string folder;
  TESTWIDGET* root = nullptr;
};
