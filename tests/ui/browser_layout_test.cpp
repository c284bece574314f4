// Small pages laid out by the widget layout and compared, box by box, with
// the layout a browser gives them: tests/data/layout holds each page and,
// beside it, the border box of every element with an id as Debian's
// chromium placed it in an 800x600 viewport with DejaVu Sans
// (make-expected.sh writes them).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DejaVuFontsFolder.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPWIDGETPAGEHTML.h"
#include "GRPWIDGETPASS.h"
#include "HtmlPageFixture.h"
#include "LogCapture.h"
#include "SPRITE.h"

namespace {

constexpr int W = 800;
constexpr int H = 600;
// Text runs are measured with the font's advances, which the browser rounds
// to other fractions of a pixel; a box may end up this far away.
constexpr float TOLERANCE = 1.5f;

struct BOX {
  std::string id;
  float x = 0, y = 0, w = 0, h = 0;
};

std::vector<BOX> ReadBoxes(const std::string& path) {
  std::vector<BOX> boxes;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields(line);
    BOX box;
    if (fields >> box.id >> box.x >> box.y >> box.w >> box.h) boxes.push_back(box);
  }
  return boxes;
}

// The widget's border box in page pixels: its node sits inside its border,
// at its place in its parent's node.
BOX BoxOf(GRPWIDGET* widget) {
  GRPVECTOR at;
  for (GRPWIDGET* up = widget; up && up->GetNode(); up = up->GetParent()) {
    at.x += up->GetNode()->GetPosition().x;
    at.y += up->GetNode()->GetPosition().y;
  }
  BOX box;
  box.id = widget->GetName();
  box.x = at.x - widget->GetBorderWidth(GRPWIDGET::LEFT);
  box.y = at.y - widget->GetBorderWidth(GRPWIDGET::TOP);
  box.w = widget->GetWidth() + widget->GetBorderWidth(GRPWIDGET::LEFT) + widget->GetBorderWidth(GRPWIDGET::RIGHT);
  box.h = widget->GetHeight() + widget->GetBorderWidth(GRPWIDGET::TOP) + widget->GetBorderWidth(GRPWIDGET::BOTTOM);
  return box;
}

class BrowserLayout : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fonts.ready);
    std::filesystem::create_directories(fonts.root + "/graphics");
    for (const auto& entry : std::filesystem::directory_iterator(QUORL_TEST_DATA_DIR "/layout")) {
      std::filesystem::copy_file(entry.path(), fonts.root + "/graphics/" + entry.path().filename().string());
    }
    pass.SetScreen(&screen);
  }

  void TearDown() override {
    page.reset();
    QUORL::SPRITE::SHEET::DestroyRegistry();
    GRPOBJECTBUILDER::DestroyInstance();
    GRPMATERIALLIBRARY::DestroyInstance();
  }

  DejaVuFontsFolder fonts;
  PAGESCREEN screen{W, H};
  GRPWIDGETPASS pass;
  std::unique_ptr<GRPWIDGETPAGEHTML> page;
};

TEST_P(BrowserLayout, BoxesSitWhereTheBrowserPutsThem) {
  const std::string name = GetParam();
  page = std::make_unique<GRPWIDGETPAGEHTML>(name + ".html");
  page->SetPass(&pass);
  ASSERT_EQ(page->Load(), 0);
  // A few frames: a box a layout resized lays its own children out at the
  // next update.
  for (int frame = 0; frame < 8; frame++) page->GetRoot()->Update();
  const std::vector<BOX> expected = ReadBoxes(QUORL_TEST_DATA_DIR "/layout/" + name + ".boxes");
  ASSERT_FALSE(expected.empty());
  for (const BOX& want : expected) {
    GRPWIDGET* widget = page->FindWidgetByName(want.id);
    ASSERT_NE(widget, nullptr) << want.id;
    const BOX got = BoxOf(widget);
    const bool near = std::fabs(got.x - want.x) <= TOLERANCE && std::fabs(got.y - want.y) <= TOLERANCE &&
                      std::fabs(got.w - want.w) <= TOLERANCE && std::fabs(got.h - want.h) <= TOLERANCE;
    EXPECT_TRUE(near) << name << " " << want.id << ": " << got.x << " " << got.y << " " << got.w << " " << got.h
                      << ", the browser's " << want.x << " " << want.y << " " << want.w << " " << want.h;
  }
}

// A family the font manager lacks falls back to the page's family, and a
// list nothing serves is reported once, not once per word.
TEST_F(BrowserLayout, MissingFamiliesFallBackQuietly) {
  LogCapture log;
  page = std::make_unique<GRPWIDGETPAGEHTML>();
  page->SetSource(
      "<html><body style='font-family:dejavu sans'>"
      "<p id='a' style='font-family:nosuchfont, otherfont'>uno dos tres cuatro</p>"
      "<p id='b' style='font-family:nosuchfont, otherfont'>cinco seis</p></body></html>");
  page->SetPass(&pass);
  ASSERT_EQ(page->Load(), 0);
  page->GetRoot()->Update();
  EXPECT_TRUE(log.TextsFrom("GRPWIDGET::FindSuitableFont").empty()) << "the body's family serves the words";
  GRPWIDGET* a = page->FindWidgetByName("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->GetChildren().size(), 4u);
  EXPECT_GT(a->GetChildren()[0]->GetWidth(), 10.0f);

  page = std::make_unique<GRPWIDGETPAGEHTML>();
  page->SetSource("<html><body><p style='font-family:missingeverywhere'>uno dos tres cuatro cinco</p></body></html>");
  page->SetPass(&pass);
  ASSERT_EQ(page->Load(), 0);
  page->GetRoot()->Update();
  EXPECT_EQ(log.TextsFrom("GRPWIDGET::FindSuitableFont").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Pages, BrowserLayout,
                         ::testing::Values("block", "inline", "wrapped", "percent", "auto", "nested", "table", "headings"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
