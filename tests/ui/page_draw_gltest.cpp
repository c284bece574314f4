// HTML pages drawn for real into an off-screen target and read back: the
// menu pages' buttons where the layout put them (the game's centred in the
// window), and a widget with a
// positive z-index drawn after, so over, its later siblings. Page pixels
// grow downwards from the top-left corner; the target's rows are read from
// the bottom.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "DejaVuFontsFolder.h"
#include "GLFixture.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECTBUILDER.h"
#include "HtmlPageFixture.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPWIDGETCONTROLS.h"
#include "GRPWIDGETPAGEHTML.h"
#include "GRPWIDGETPASS.h"
#include "OffscreenTarget.h"
#include "RESOURCEFOLDERS.h"
#include "SPRITE.h"
#include "TempDirectory.h"

namespace {

using RGBA = std::array<unsigned char, 4>;

// A window of Width x Height pixels.
template <int Width, int Height>
class PageDraw : public GLFixture {
 protected:
  static constexpr int W = Width;
  static constexpr int H = Height;

  PageDraw() : GLFixture(W, H) {}

  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    folder = MakeTempFolder("quorlpagedraw");
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder + "/graphics");
    std::filesystem::copy_file(QUORL_TEST_DATA_DIR "/ui/menu.html", folder + "/graphics/menu.html");
    RESOURCEFOLDERS::Instance()->SetBase(folder);
    pass = std::make_unique<GRPWIDGETPASS>();
    pass->SetScreen(&screen);
    target = std::make_unique<OffscreenTarget>(W, H);
    glViewport(0, 0, W, H);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
  }

  void TearDown() override {
    page.reset();
    pass.reset();
    target.reset();
    QUORL::SPRITE::SHEET::DestroyRegistry();
    GRPOBJECTBUILDER::DestroyInstance();
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    std::filesystem::remove_all(folder);
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GRPGL::ClearScissor();
    GLFixture::TearDown();
  }

  // An open page of the pass, loaded.
  GRPWIDGETPAGEHTML* Open(GRPWIDGETPAGEHTML* made) {
    page.reset(made);
    page->SetPass(pass.get());
    EXPECT_EQ(page->Load(), 0);
    page->SetState(3);
    return made;
  }

  void Draw() {
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    page->Draw();
    glFinish();
  }

  // The pixel at page coordinates (x, y).
  RGBA At(float x, float y) const { return target->ReadRGBA8(int(x), H - 1 - int(y)); }

  static bool Near(const RGBA& pixel, int r, int g, int b, int tolerance = 8) {
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
           std::abs(pixel[2] - b) <= tolerance;
  }

  std::string folder;
  PAGESCREEN screen{W, H};
  std::unique_ptr<GRPWIDGETPASS> pass;
  std::unique_ptr<GRPWIDGETPAGEHTML> page;
  std::unique_ptr<OffscreenTarget> target;
};

using PageDrawGL = PageDraw<480, 320>;
// The game's menu is written for a common window size.
using MenuDrawGL = PageDraw<1024, 768>;

}  // namespace

TEST_F(PageDrawGL, MenuButtonsAreDrawnWhereTheLayoutPutThem) {
  Open(new GRPWIDGETPAGEHTML("menu.html"));
  GRPWIDGET* root = page->GetRoot();
  EXPECT_EQ(root->GetWidth(), float(W));
  EXPECT_EQ(root->GetHeight(), float(H));
  Draw();
  GRPWIDGET* start = page->FindWidgetByName("start");
  GRPWIDGET* exit = page->FindWidgetByName("exit");
  ASSERT_TRUE(start && exit);
  for (GRPWIDGET* button : {start, exit}) {
    const GRPVECTOR at = button->GetWorldPosition();
    const float w = button->GetWidth();
    const float h = button->GetHeight();
    ASSERT_GT(w, 100.0f);
    ASSERT_GT(h, 30.0f);
    // Away from the word in its top-left corner.
    EXPECT_TRUE(Near(At(at.x + w - 4, at.y + h - 4), 0, 0, 255)) << button->GetName();
    EXPECT_TRUE(Near(At(at.x + w / 2, at.y + h - 4), 0, 0, 255)) << button->GetName();
    EXPECT_FALSE(Near(At(at.x + w + 4, at.y + h / 2), 0, 0, 255)) << button->GetName();
  }
  // One below the other, without overlapping.
  EXPECT_GE(exit->GetWorldPosition().y, start->GetWorldPosition().y + start->GetHeight());
}

TEST_F(PageDrawGL, PositiveZIndexIsDrawnOverLaterSiblings) {
  auto* made = new GRPWIDGETPAGEHTML();
  made->SetSource(
      "<html><body style='margin:0'>"
      "<div id='over' style='z-index:2; width:100px; height:100px; background-color:#FF0000'>"
      "<div id='inner' style='z-index:3; width:20px; height:20px; background-color:#0000FF'/></div>"
      "<div id='under' style='width:100px; height:100px; background-color:#00FF00'/>"
      "</body></html>");
  Open(made);
  Draw();  // the layout settles first; the nodes are then moved by hand
  GRPWIDGET* over = page->FindWidgetByName("over");
  GRPWIDGET* under = page->FindWidgetByName("under");
  ASSERT_TRUE(over && under);
  // Half of the later sibling under the first one.
  over->GetNode()->SetPosition(0, 50, 0);
  under->GetNode()->SetPosition(0, 100, 0);
  Draw();
  EXPECT_TRUE(Near(At(50, 120), 255, 0, 0));  // the overlap: the z-index wins
  EXPECT_TRUE(Near(At(50, 180), 0, 255, 0));
  EXPECT_TRUE(Near(At(50, 60), 255, 0, 0));
  // A positive z-index inside a deferred widget is deferred again while the
  // deferred list is being drawn, and still drawn.
  GRPWIDGET* inner = page->FindWidgetByName("inner");
  ASSERT_NE(inner, nullptr);
  const GRPVECTOR at = inner->GetWorldPosition();
  EXPECT_TRUE(Near(At(at.x + 10, at.y + 10), 0, 0, 255));
  ASSERT_EQ(page->GetDeferredWidgets().size(), 2u);
  EXPECT_EQ(page->GetDeferredWidgets()[0], over);
  EXPECT_EQ(page->GetDeferredWidgets()[1], inner);
}

TEST_F(PageDrawGL, SliderDrawsItsThumbWhereThePointerPutIt) {
  auto* made = new GRPWIDGETPAGEHTML();
  made->SetSource(
      "<html><body style='margin:0'>"
      "<input type='range' id='s' max='10' min='0' "
      "style='writing-mode:vertical-lr; width:40px; height:200px; background-color:#FFFFFF'/>"
      "</body></html>");
  Open(made);
  Draw();
  auto* slider = dynamic_cast<SLIDER*>(page->FindWidgetByName("s"));
  ASSERT_NE(slider, nullptr);
  ASSERT_EQ(slider->GetContentHeight(), 200.0f);
  slider->SetThumbProportion(1, 5);
  ASSERT_FLOAT_EQ(slider->GetThumbLength(), 40.0f);
  slider->SetFromPointer(120.0f);
  slider->UpdateThumb(0, 0);
  Draw();
  const GRPVECTOR at = slider->GetWorldPosition();
  // The thumb spans 100..140 of the track; dark grey inside its border.
  EXPECT_TRUE(Near(At(at.x + 20, at.y + 120), 169, 169, 169)) << int(At(at.x + 20, at.y + 120)[0]);
  EXPECT_TRUE(Near(At(at.x + 20, at.y + 60), 255, 255, 255));
  EXPECT_TRUE(Near(At(at.x + 20, at.y + 170), 255, 255, 255));
}

namespace {

class HEARD : public GRPOBSERVER {
 public:
  bool Notify(int message, GRPSUBJECT* subject) override {
    if (message == GRPMESSAGE::OPTION_CHOSEN) chosen.push_back(subject);
    return true;
  }
  std::vector<GRPSUBJECT*> chosen;
};

}  // namespace

TEST_F(PageDrawGL, DropListOpensOverThePageAndAPressChoosesAnOption) {
  auto* made = new GRPWIDGETPAGEHTML();
  made->SetSource(
      "<html><style>option { display:block; width:150px; height:20px; background-color:#00FF00; }"
      "option:selected { background-color:#FF0000; }</style><body style='margin:0'>"
      "<select id='s' style='width:200px; height:30px; background-color:#FFFFFF'>"
      "<option id='a'>a</option><option id='b' value='2'>b</option><option id='c'>c</option></select>"
      "<div id='after' style='width:300px; height:200px; background-color:#0000FF'/>"
      "</body></html>");
  Open(made);
  SCRIPTEDMOUSE mouse;
  page->AddCursor(&mouse);
  HEARD heard;
  heard.Subscribe(pass.get());
  Draw();
  auto* list = dynamic_cast<DROPLIST*>(page->FindWidgetByName("s"));
  ASSERT_NE(list, nullptr);
  // The options live in the list's box, outside the page's tree walks.
  ASSERT_EQ(list->GetOptions().size(), 3u);
  GRPWIDGET* b = list->GetOptions()[1];
  ASSERT_EQ(b->GetName(), "b");
  const GRPVECTOR at = list->GetWorldPosition();

  // A press on the list opens it; letting go over it keeps it open.
  mouse.Point(at.x + 100, at.y + 15);
  mouse.Left(INPBUTTON::PRESSED);
  page->UpdateCursors();
  ASSERT_TRUE(list->IsOpen());
  mouse.Left(INPBUTTON::RELEASED);
  page->UpdateCursors();
  ASSERT_TRUE(list->IsOpen());
  Draw();
  // The box hangs below the list, over the later sibling; the chosen
  // option shows its selected style.
  const GRPVECTOR second = b->GetWorldPosition();
  EXPECT_GE(second.y, at.y + 30.0f);
  EXPECT_TRUE(Near(At(second.x + 10, second.y + 10), 0, 255, 0)) << int(At(second.x + 10, second.y + 10)[2]);
  const GRPVECTOR first = list->GetOptions()[0]->GetWorldPosition();
  EXPECT_TRUE(Near(At(first.x + 10, first.y + 10), 255, 0, 0));

  // Over the second option, a press chooses it: one 65 from the pass.
  mouse.Point(second.x + 10, second.y + 10);
  mouse.Left(INPBUTTON::IDLE);
  page->UpdateCursors();
  mouse.Left(INPBUTTON::PRESSED);
  page->UpdateCursors();
  ASSERT_EQ(heard.chosen.size(), 1u);
  EXPECT_EQ(heard.chosen[0], b);
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(list->GetValue(), "2");
  EXPECT_EQ(page->GetCapturedWidget(), nullptr);
  Draw();
  // Closed: the later sibling shows again where the box was.
  EXPECT_TRUE(Near(At(second.x + 10, second.y + 10), 0, 0, 255));
  heard.Unsubscribe(pass.get());
}

// The game's menu page as written, read back: both buttons centred.
// Each button's colour reaches as far left of the window's middle as right
// of it, and the window's grey shows just past either edge.
TEST_F(MenuDrawGL, ButtonsAreCentredInTheWindow) {
  std::filesystem::copy_file(QUORL_TEST_DATA_DIR "/../../resources/graphics/gloamwick.html",
                             folder + "/graphics/gloamwick.html");
  std::filesystem::create_directories(folder + "/fonts");
  std::filesystem::copy_file(DejaVuFontsFolder::SystemFont, folder + "/fonts/DejaVuSans.ttf");
  Open(new GRPWIDGETPAGEHTML("gloamwick.html"));
  for (int frame = 0; frame < 4; frame++) Draw();
  struct BUTTON {
    const char* name;
    int r, g, b;
  };
  for (const BUTTON& button : {BUTTON{"start", 0x5a, 0x3a, 0x1e}, BUTTON{"exit", 0x3a, 0x2a, 0x1e}}) {
    GRPWIDGET* widget = page->FindWidgetByName(button.name);
    ASSERT_NE(widget, nullptr) << button.name;
    const GRPVECTOR at = widget->GetWorldPosition();
    const float y = at.y + 4;  // in the padding above the word
    ASSERT_LT(at.y + widget->GetHeight(), float(H)) << button.name;
    int left = 0, right = 0;
    while (left < W / 2 && Near(At(W / 2 - left - 1, y), button.r, button.g, button.b)) left++;
    while (right < W / 2 && Near(At(W / 2 + right, y), button.r, button.g, button.b)) right++;
    EXPECT_GT(left, 100) << button.name;
    EXPECT_NEAR(left, right, 3) << button.name;
    EXPECT_FALSE(Near(At(W / 2 - left - 8, y), button.r, button.g, button.b)) << button.name;
    EXPECT_FALSE(Near(At(W / 2 + right + 8, y), button.r, button.g, button.b)) << button.name;
  }
}
