// The files a page names (img sources, the url() of backgrounds, borders and
// content, sounds, pages its actions open) are held to the name rule: a ".."
// step, an absolute name or a link leading out of the resource folder is
// refused with one line naming the page's file and the name, and nothing
// is opened; names inside the folder load as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FACTORY.h"
#include "GRPWIDGETPASS.h"
#include "HtmlPageFixture.h"
#include "PngWriter.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"

namespace {

// Writes down every name that reaches the sound service.
class NAMEDSOUNDS : public SNDFACTORY {
 public:
  ~NAMEDSOUNDS() override { delete element; }
  SNDELEMENT* GetFile(const char* name, bool) override {
    asked.push_back(name);
    return nullptr;
  }
  SNDELEMENT* GetFile(const std::string& name, bool stream) override { return GetFile(name.c_str(), stream); }
  SNDELEMENT* AddFile(const char* name, bool) override {
    asked.push_back(name);
    return element;
  }
  SNDELEMENT* AddFile(const std::string& name, bool stream) override { return AddFile(name.c_str(), stream); }
  SNDINSTANCE* PlaySound(SNDELEMENT*) override { return nullptr; }
  SNDELEMENT* element = new SNDELEMENT;
  std::vector<std::string> asked;
};

// A resource root whose "graphics" and "sounds" folders each hold a file of
// their own and a link ("pagelink", "soundlink") to a folder "outside" the
// root's folders, which holds a picture and a sound of the same names.
class PageNames : public HtmlPageFixture {
 protected:
  void SetUp() override {
    HtmlPageFixture::SetUp();
    std::filesystem::create_directories(folder + "/outside");
    std::filesystem::create_directories(folder + "/sounds");
    const pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(4, 4, {255, 0, 0, 255}));
    const std::string picture(png.begin(), png.end());
    WriteFile("inside.png", picture);
    std::ofstream(folder + "/outside/x.png", std::ios::binary) << picture;
    std::ofstream(folder + "/outside/x.wav", std::ios::binary) << "RIFF";
    std::ofstream(folder + "/outside/x.html", std::ios::binary) << "<html><p id='outside'/></html>";
    ASSERT_EQ(symlink("../outside", (folder + "/graphics/pagelink").c_str()), 0);
    ASSERT_EQ(symlink("../outside", (folder + "/sounds/soundlink").c_str()), 0);
    sounds = new NAMEDSOUNDS;
    QUORL::FACTORY::Instance()->SetSoundFactory(sounds);  // owned by the platform factory
  }
  void TearDown() override {
    QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
    HtmlPageFixture::TearDown();
  }

  // The page file "names.html" of one element, loaded.
  GRPWIDGET* Load(GRPWIDGETPAGEHTML& page, const std::string& element) {
    WriteFile("names.html", "<html><body>" + element + "</body></html>");
    EXPECT_EQ(page.Load(), 0);
    GRPWIDGET* widget = page.FindWidgetByName("w");
    EXPECT_NE(widget, nullptr);
    return widget;
  }
  std::string Refusal(const std::string& name, const std::string& fault) const {
    return folder + "/graphics/names.html: \"" + name + "\" refused: " + fault;
  }

  NAMEDSOUNDS* sounds = nullptr;
};

// Every kind of picture name, each way out of the graphics folder.
TEST_F(PageNames, PictureNamesLeadingOutAreRefusedWithTheirLine) {
  struct KIND {
    const char* element;  // NAME stands for the name
    int part;
    const char* source;
  };
  const KIND kinds[] = {
      {"<img id='w' src='NAME'/>", GRPWIDGETPART::CONTENT, "GRPWIDGETSTYLECLASS::ApplyContent"},
      {"<div id='w' style=\"background-image:url('NAME')\"/>", GRPWIDGETPART::BACKGROUND,
       "GRPWIDGETSTYLECLASS::ApplyStyleTo"},
      {"<div id='w' style=\"background:sprite(NAME,2,2,4)\"/>", GRPWIDGETPART::BACKGROUND,
       "GRPWIDGETSTYLECLASS::ApplyStyleTo"},
      {"<div id='w' style=\"border-image:url('NAME')\"/>", GRPWIDGETPART::BORDER, "GRPWIDGETSTYLECLASS::ApplyStyleTo"},
      {"<div id='w' style=\"content:url('NAME')\"/>", GRPWIDGETPART::CONTENT, "GRPWIDGETSTYLECLASS::ApplyContent"},
  };
  struct NAME {
    std::string name;
    std::string fault;
  };
  const NAME names[] = {
      {"../outside/x.png", "a \"..\" step"},
      {"../../outside/page-img.png", "a \"..\" step"},
      {"/etc/x.png", "an absolute name"},
      {"pagelink/x.png", "a link leading out of " + folder + "/graphics/"},
  };
  // The element with the name, loaded: whether the part has a picture, and
  // the lines of the kind's source that hold "refused".
  auto build = [&](const KIND& kind, const std::string& name, std::vector<std::string>& refusals) {
    std::string element = kind.element;
    element.replace(element.find("NAME"), 4, name);
    LogCapture log;
    bool pictured = false;
    {
      GRPWIDGETPAGEHTML page("names.html");
      GRPWIDGET* widget = Load(page, element);
      pictured = widget && widget->GetPartMaterials().count(kind.part) == 1;
    }
    GRPMATERIALLIBRARY::DestroyInstance();
    for (const std::string& line : log.TextsFrom(kind.source))
      if (line.find("refused") != std::string::npos) refusals.push_back(line);
    return pictured;
  };
  for (const KIND& kind : kinds) {
    SCOPED_TRACE(kind.element);
    for (const NAME& name : names) {
      SCOPED_TRACE(name.name);
      std::vector<std::string> refusals;
      EXPECT_FALSE(build(kind, name.name, refusals));
      EXPECT_EQ(refusals, std::vector<std::string>{Refusal(name.name, name.fault)});
    }
    // A name inside the folder still loads, without a refusal.
    std::vector<std::string> refusals;
    EXPECT_TRUE(build(kind, "inside.png", refusals));
    EXPECT_TRUE(refusals.empty());
  }
}

// A sound of a style (a hover rule's included) and of a "play" action, and
// a page an "open" action names, never reach their service when they lead
// out; the ones inside do.
TEST_F(PageNames, SoundAndPageNamesLeadingOutAreRefusedWithTheirLine) {
  struct NAME {
    std::string name;
    std::string fault;
  };
  const NAME outward[] = {
      {"../outside/x.wav", "a \"..\" step"},
      {"/etc/x.wav", "an absolute name"},
      {"soundlink/x.wav", "a link leading out of " + folder + "/sounds/"},
  };
  for (const NAME& name : outward) {
    SCOPED_TRACE(name.name);
    LogCapture log;
    GRPWIDGETPAGEHTML page("names.html");
    GRPWIDGET* widget = Load(page, "<style>div:hover { sound: url('" + name.name + "'); }</style><div id='w' style=\"sound:url('" +
                                       name.name + "')\"/>");
    ASSERT_NE(widget, nullptr);
    widget->SetState(GRPWIDGETSTATE::HOVER);
    widget->Update();
    EXPECT_TRUE(widget->DoAction("play:" + name.name));
    EXPECT_TRUE(sounds->asked.empty());
    const std::vector<std::string> styleLines = log.TextsFrom("GRPWIDGETSTYLECLASS::ApplyStyleTo");
    EXPECT_GE(std::count(styleLines.begin(), styleLines.end(), Refusal(name.name, name.fault)), 1);
    EXPECT_EQ(log.TextsFrom("GRPWIDGET::PlaySound"), std::vector<std::string>{Refusal(name.name, name.fault)});
  }
  {
    sounds->asked.clear();
    GRPWIDGETPAGEHTML page("names.html");
    GRPWIDGET* widget = Load(page, "<div id='w' style=\"sound:url('click.wav')\"/>");
    ASSERT_NE(widget, nullptr);
    widget->Update();
    EXPECT_TRUE(widget->DoAction("play:click.wav"));
    EXPECT_FALSE(sounds->asked.empty());
    for (const std::string& asked : sounds->asked) EXPECT_EQ(asked, "click.wav");
  }

  // An "open" action of a page outside makes no page and stops the action.
  GRPWIDGETPASS pass;
  auto* page = new GRPWIDGETPAGEHTML("names.html");
  WriteFile("names.html", "<html><body><div id='w'/></body></html>");
  ASSERT_EQ(page->Load(), 0);
  pass.InsertPage(page);
  GRPWIDGET* widget = page->FindWidgetByName("w");
  ASSERT_NE(widget, nullptr);
  for (const NAME& name : std::vector<NAME>{{"../outside/x.html", "a \"..\" step"},
                                            {"pagelink/x.html", "a link leading out of " + folder + "/graphics/"}}) {
    LogCapture log;
    EXPECT_FALSE(widget->DoAction("open:" + name.name));
    const std::vector<std::string> lines = log.TextsFrom("GRPWIDGET::DoAction");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Refusal(name.name, name.fault)), 1);
    EXPECT_EQ(pass.FindPage(name.name), nullptr);
  }
  EXPECT_EQ(pass.GetPages().size(), 1u);
}

}  // namespace
