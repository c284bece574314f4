// Swapping a widget's part pictures at run time and driving its part nodes'
// animation: the picture goes into the part material's first texture, a
// widget without picture parts makes a content image of its own, and parts
// that do not exist refuse.
#include <gtest/gtest.h>

#include "BASE64.h"
#include "GRPTEXTURE.h"
#include "LogCapture.h"
#include "StyledPageFixture.h"

namespace {

using WidgetPartImages = StyledPageFixture;
namespace DIRTY = GRPWIDGETDIRTY;

GRPTEXTURE* FirstTexture(GRPWIDGET* widget, int kind) {
  auto found = widget->GetPartMaterials().find(kind);
  return found == widget->GetPartMaterials().end() ? nullptr : found->second->GetTexture(0);
}

}  // namespace

TEST_F(WidgetPartImages, SetPartImageLoadsIntoThePartsOwnTexture) {
  WritePicture("small.png", 4, 2);
  WritePicture("large.png", 9, 5);
  GRPWIDGET* widget = Box("span", "width: 40px; height: 20px");
  Apply(widget, "background: url(small.png)");
  GRPTEXTURE* texture = FirstTexture(widget, GRPWIDGETPART::BACKGROUND);
  ASSERT_NE(texture, nullptr);
  widget->ClearDirty(~0u);

  EXPECT_TRUE(widget->SetPartImage(GRPWIDGETPART::BACKGROUND, "large.png"));
  EXPECT_EQ(FirstTexture(widget, GRPWIDGETPART::BACKGROUND), texture) << "the same texture, new pixels";
  EXPECT_EQ(texture->GetWidth(), 9.0f);
  EXPECT_EQ(texture->GetHeight(), 5.0f);
  EXPECT_FALSE(texture->IsUploaded());
  EXPECT_TRUE(widget->GetDirty() & DIRTY::BACKGROUND_UPDATE);

  // No material for the part; a file that gives no picture changes nothing.
  EXPECT_FALSE(widget->SetPartImage(GRPWIDGETPART::CONTENT, "large.png"));
  EXPECT_FALSE(widget->SetPartImage(42, "large.png"));
  LogCapture log;
  EXPECT_FALSE(widget->SetPartImage(GRPWIDGETPART::BACKGROUND, "missing.png"));
  EXPECT_EQ(log.TextsFrom("GRPWIDGET::SetPartImage"), std::vector<std::string>{"Loading texture missing.png failed!"});
  EXPECT_EQ(texture->GetWidth(), 9.0f);
}

TEST_F(WidgetPartImages, SetBackgroundImagePrefersContentThenBackgroundThenMakesItsOwn) {
  WritePicture("icon.png", 6, 3);
  WritePicture("other.png", 2, 7);

  GRPWIDGET* content = Box("img", "");
  Apply(content, "content: url(icon.png); background: url(icon.png)");
  EXPECT_TRUE(content->SetBackgroundImage("other.png"));
  EXPECT_EQ(FirstTexture(content, GRPWIDGETPART::CONTENT)->GetHeight(), 7.0f);

  GRPWIDGET* background = Box("div", "width: 10px; height: 10px");
  WritePicture("back.png", 3, 3);
  Apply(background, "background: url(back.png)");
  EXPECT_TRUE(background->SetBackgroundImage("other.png"));
  EXPECT_EQ(FirstTexture(background, GRPWIDGETPART::BACKGROUND)->GetWidth(), 2.0f);
  EXPECT_FALSE(background->OwnsContentTexture());

  // Neither part: a content image the widget owns, from the file or from
  // base64 text; the widget deletes it (the sanitizer checks).
  GRPWIDGET* bare = Box("div", "");
  EXPECT_TRUE(bare->SetBackgroundImage("other.png"));
  EXPECT_TRUE(bare->OwnsContentTexture());
  EXPECT_EQ(FirstTexture(bare, GRPWIDGETPART::CONTENT)->GetWidth(), 2.0f);
  EXPECT_EQ(bare->GetWidth(), 2.0f);
  EXPECT_TRUE(bare->GetDirty() & DIRTY::CONTENT_CREATE);
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindMaterial("other.png"), nullptr) << "never listed";

  GRPWIDGET* coded = Box("div", "");
  const pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(5, 4, {1, 2, 3, 255}));
  EXPECT_TRUE(coded->SetBackgroundImage(Base64Encode(png)));
  EXPECT_TRUE(coded->OwnsContentTexture());
  EXPECT_EQ(FirstTexture(coded, GRPWIDGETPART::CONTENT)->GetWidth(), 5.0f);

  GRPWIDGET* nothing = Box("div", "");
  LogCapture log;
  EXPECT_FALSE(nothing->SetBackgroundImage("missing.png"));
  EXPECT_FALSE(nothing->OwnsContentTexture());
  EXPECT_EQ(nothing->GetPartMaterials().count(GRPWIDGETPART::CONTENT), 0u);
  EXPECT_EQ(log.TextsFrom("GRPWIDGET::SetBackgroundImage"),
            std::vector<std::string>{"Loading texture missing.png failed!"});
  EXPECT_FALSE(background->SetBackgroundImage("missing.png"));
  EXPECT_EQ(FirstTexture(background, GRPWIDGETPART::BACKGROUND)->GetWidth(), 2.0f);
}

TEST_F(WidgetPartImages, PartSpeedAndFrameReachThePartNode) {
  WritePicture("cards.png", 8, 4);
  GRPWIDGET* widget = Box("span", "width: 40px; height: 20px; background: sprite(cards.png,4,2,8)");
  widget->Update();
  auto found = widget->GetParts().find(GRPWIDGETPART::BACKGROUND);
  ASSERT_NE(found, widget->GetParts().end());
  GRPNODE* node = found->second.node;
  ASSERT_NE(node, nullptr);

  EXPECT_TRUE(widget->SetPartSpeed(2.5f, GRPWIDGETPART::BACKGROUND));
  EXPECT_FLOAT_EQ(node->GetSpeed(), 2.5f);
  EXPECT_TRUE(widget->SetPartFrame(3, GRPWIDGETPART::BACKGROUND));
  EXPECT_FLOAT_EQ(node->GetClock(), 3.0f);
  // Parts the widget does not have.
  EXPECT_FALSE(widget->SetPartSpeed(1.0f, GRPWIDGETPART::OUTLINE));
  EXPECT_FALSE(widget->SetPartFrame(1, 99));
}

// A picture swapped in by name is held to the rule the page's own names
// are: a name leading out of the graphics folder is refused with its line
// and the part keeps its pixels; without a picture part such a text is
// only tried as base64, quietly.
TEST_F(WidgetPartImages, NamesLeadingOutOfTheGraphicsFolderAreRefused) {
  WritePicture("small.png", 4, 2);
  std::filesystem::create_directories(folder + "/outside");
  const pngfixture::Bytes large = pngfixture::StillPNG(pngfixture::Solid(9, 5, {1, 2, 3, 255}));
  std::ofstream(folder + "/outside/large.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(large.data()), static_cast<std::streamsize>(large.size()));
  ASSERT_EQ(symlink("../outside", (folder + "/graphics/link").c_str()), 0);

  GRPWIDGET* widget = Box("span", "width: 40px; height: 20px");
  Apply(widget, "background: url(small.png)");
  GRPTEXTURE* texture = FirstTexture(widget, GRPWIDGETPART::BACKGROUND);
  ASSERT_NE(texture, nullptr);
  const std::string page = folder + "/graphics/test.html";
  for (const std::string& name : {std::string("../outside/large.png"), std::string("link/large.png"),
                                  folder + "/outside/large.png"}) {
    SCOPED_TRACE(name);
    LogCapture log;
    EXPECT_FALSE(widget->SetPartImage(GRPWIDGETPART::BACKGROUND, name));
    EXPECT_FALSE(widget->SetBackgroundImage(name));
    for (const char* source : {"GRPWIDGET::SetPartImage", "GRPWIDGET::SetBackgroundImage"}) {
      const std::vector<std::string> lines = log.TextsFrom(source);
      ASSERT_EQ(lines.size(), 1u) << source;
      EXPECT_EQ(lines[0].rfind(page + ": \"" + name + "\" refused: ", 0), 0u) << lines[0];
    }
    EXPECT_EQ(texture->GetWidth(), 4.0f);
  }

  GRPWIDGET* bare = Box("div", "");
  LogCapture log;
  EXPECT_FALSE(bare->SetBackgroundImage("link/large.png"));
  EXPECT_EQ(bare->GetPartMaterials().count(GRPWIDGETPART::CONTENT), 0u);
  EXPECT_TRUE(log.TextsFrom("GRPWIDGET::SetBackgroundImage").size() == 1u);
  EXPECT_EQ(log.TextsFrom("GRPWIDGET::SetBackgroundImage")[0].find("refused"), std::string::npos);
}
