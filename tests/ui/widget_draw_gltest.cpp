// Widgets drawn for real into an off-screen target and read back: the
// background programs, borders, outlines, box shadows, clipping, hidden
// subtrees and words of DejaVu Sans. Widget pixels grow downwards from the
// top-left corner; the target's rows are read from the bottom.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTURE.h"
#include "GRPWIDGETPASS.h"
#include "LogCapture.h"
#include "OffscreenTarget.h"
#include "PROFILER.h"
#include "TextPageFixture.h"

namespace {

constexpr int W = 200;
constexpr int H = 160;

using RGBA = std::array<unsigned char, 4>;

// The GL context of GLFixture under the text page fixture, with the older
// layer's built-in programs, a target of W x H and a y-down projection.
class WidgetDrawGL : public TextPageFixture {
 protected:
  void SetUp() override {
    gl = std::make_unique<CONTEXT>();
    gl->SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    TextPageFixture::SetUp();
    root->SetStyleValue(GRPSTYLEID::AVAILABLE_WIDTH, W, GRPSTYLEUNIT::KEYWORD);
    root->SetStyleValue(GRPSTYLEID::AVAILABLE_HEIGHT, H, GRPSTYLEUNIT::KEYWORD);
    // The page's built-in rules paint the html element black: this one is
    // only the frame the test widgets hang in.
    root->SetInlineStyle("width: 200px; height: 160px; background-color: white; font-family: 'DejaVu Sans'");
    root->Update();  // styled before any child asks it for a font
    target = std::make_unique<OffscreenTarget>(W, H);
    glViewport(0, 0, W, H);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    view.LoadIdentity();
    projection.Ortho(0.0f, float(W), float(H), 0.0f, -10.0f, 10.0f);
  }

  void TearDown() override {
    target.reset();
    TextPageFixture::TearDown();
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GRPGL::ClearScissor();
    gl->TearDown();
  }

  // Where Draw puts a widget after the layout, in its parent's pixels.
  void Place(GRPWIDGET* widget, float x, float y) { places.push_back({widget, x, y}); }

  // Lays the page out, moves the placed widgets and draws the whole tree
  // over a grey clear.
  void Draw() {
    root->Update();
    for (const PLACE& place : places) place.widget->GetNode()->SetPosition(place.x, place.y, 0.0f);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    root->DrawDirect(view, nullptr, projection);
    glFinish();
  }
  void Draw(GRPWIDGET* widget, float x, float y) {
    Place(widget, x, y);
    Draw();
  }

  struct PLACE {
    GRPWIDGET* widget;
    float x, y;
  };
  std::vector<PLACE> places;

  // The pixel at widget coordinates (x, y).
  RGBA At(int x, int y) const { return target->ReadRGBA8(x, H - 1 - y); }

  static bool Near(const RGBA& pixel, int r, int g, int b, int tolerance = 8) {
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
           std::abs(pixel[2] - b) <= tolerance;
  }
  static bool IsRed(const RGBA& p) { return Near(p, 255, 0, 0); }
  static bool IsGrey(const RGBA& p) { return Near(p, 127, 127, 127, 3); }

  // Pixels of ink inside the widget's box (one pixel of slack) and outside
  // it, and the first and last rows that hold ink.
  struct INK {
    int inside = 0, outside = 0, top = H, bottom = -1;
  };
  INK InkAround(GRPWIDGET* widget, const std::function<bool(const RGBA&)>& isInk) const {
    const GRPVECTOR at = widget->GetWorldPosition();
    const int x0 = int(at.x), y0 = int(at.y);
    const int x1 = x0 + int(widget->GetWidth()) + 1, y1 = y0 + int(widget->GetHeight()) + 1;
    INK ink;
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) {
        if (!isInk(At(x, y))) continue;
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
        if (x >= x0 - 1 && x <= x1 && y >= y0 - 1 && y <= y1) {
          ink.inside++;
        } else {
          ink.outside++;
        }
      }
    }
    return ink;
  }

  GRPELEMENT* PartElement(GRPWIDGET* widget, int kind) {
    auto found = widget->GetParts().find(kind);
    return found == widget->GetParts().end() ? nullptr : found->second.element;
  }

  // GLFixture's window and context, with a size of our own.
  struct CONTEXT : GLFixture {
    CONTEXT() : GLFixture(W, H) {}
    void TestBody() override {}
    using GLFixture::SetUp;
    using GLFixture::TearDown;
  };

  std::unique_ptr<CONTEXT> gl;
  std::unique_ptr<OffscreenTarget> target;
  GRPMATRIX view;
  GRPMATRIX projection;
};

TEST_F(WidgetDrawGL, ABackgroundColourFillsTheBoxWithTheDiffuseProgram) {
  // No pass shows this page: the programs come from the library by name.
  TESTWIDGET* box = Box("div", "width: 100px; height: 50px; background-color: red");
  GRPPROFILER::Elements = 0;
  Draw(box, 20, 30);
  EXPECT_EQ(GRPPROFILER::Elements, 2);  // the root's background and the box's
  GRPELEMENT* background = PartElement(box, GRPWIDGETPART::BACKGROUND);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->GetProgram(), GRPSHADERLIBRARY::Find("WidgetDiffuse"));
  EXPECT_TRUE(IsRed(At(70, 55)));
  EXPECT_TRUE(IsRed(At(21, 31)));
  EXPECT_TRUE(IsRed(At(118, 78)));
  EXPECT_TRUE(Near(At(70, 82), 255, 255, 255));  // the white root below it
  EXPECT_TRUE(Near(At(122, 55), 255, 255, 255));
}

TEST_F(WidgetDrawGL, AFullyTransparentBackgroundColourShowsWhatIsBelow) {
  // Drawn without blending, the colour's RGB painted the box black
  // where the page below showed white; with a picture the box still shows it.
  WritePicture("tile.png", 8, 8);  // solid (10, 20, 30)
  TESTWIDGET* clear = Box("div", "width: 40px; height: 40px; background-color: rgba(0,0,0,0)");
  TESTWIDGET* pictured =
      Box("div", "width: 40px; height: 40px; background: url(tile.png); background-color: rgba(0,0,0,0)");
  Place(clear, 10, 10);
  Place(pictured, 110, 10);
  GRPPROFILER::Elements = 0;
  Draw();
  EXPECT_EQ(GRPPROFILER::Elements, 2);  // the root's background and the picture
  EXPECT_TRUE(Near(At(30, 30), 255, 255, 255));
  EXPECT_TRUE(Near(At(130, 30), 10, 20, 30));
}

TEST_F(WidgetDrawGL, AnOpaqueBackgroundFillsOnlyWhatItsBoxCovers) {
  // A box over the whole target is drawn as a clear: it must give the same
  // pixels as the box, and a box that leaves any pixel uncovered stays a box.
  struct CASE {
    const char* style;
    int x, y;  // a probe near the target's corner
    bool blue;
  };
  for (const CASE& c : {CASE{"width: 200px; height: 160px; background-color: blue", 1, 1, true},
                        CASE{"width: 200px; height: 160px; background-color: blue", 198, 158, true},
                        CASE{"width: 199px; height: 160px; background-color: blue", 199, 80, false},
                        CASE{"width: 200px; height: 160px; background-color: blue; border-radius: 20px", 1, 1, false}}) {
    root->SetInlineStyle(c.style);
    Draw();
    EXPECT_EQ(Near(At(c.x, c.y), 0, 0, 255), c.blue) << c.style << " at " << c.x << "," << c.y;
    EXPECT_TRUE(Near(At(100, 80), 0, 0, 255)) << c.style;
  }
}

TEST_F(WidgetDrawGL, PicturesPickTheirProgramsFromThePass) {
  WritePicture("tile.png", 8, 8);  // solid (10, 20, 30)
  GRPWIDGETPASS pass;              // made after the library: it holds every program
  page.SetPass(&pass);
  for (int key = 0; key < GRPWIDGETPROGRAM::COUNT; key++) {
    ASSERT_NE(pass.GetProgram(key), nullptr) << key;
    EXPECT_EQ(pass.GetProgram(key), GRPSHADERLIBRARY::Find(GRPWIDGETPROGRAM::Name(key)));
  }
  TESTWIDGET* image = Box("div", "width: 40px; height: 40px; background: url(tile.png)");
  TESTWIDGET* tinted = Box("div", "width: 40px; height: 40px; background: url(tile.png); background-color: red");
  TESTWIDGET* sprite = Box("div", "width: 40px; height: 40px; background: sprite(tile.png,2,2,4)");
  Place(image, 10, 10);
  Place(tinted, 60, 10);
  Place(sprite, 110, 10);
  Draw();
  struct CASE {
    GRPWIDGET* widget;
    int key;
  };
  for (const CASE& c : {CASE{image, GRPWIDGETPROGRAM::TEXTURE}, CASE{tinted, GRPWIDGETPROGRAM::TEXTURE_COLOR},
                        CASE{sprite, GRPWIDGETPROGRAM::TEXTURE_OPERATION}}) {
    GRPELEMENT* background = PartElement(c.widget, GRPWIDGETPART::BACKGROUND);
    ASSERT_NE(background, nullptr) << c.key;
    EXPECT_EQ(background->GetProgram(), pass.GetProgram(c.key)) << c.key;
  }
  EXPECT_NE(dynamic_cast<QUORL::SPRITE*>(PartElement(sprite, GRPWIDGETPART::BACKGROUND)), nullptr);
  // The picture covers its box; an opaque picture hides the colour under it.
  EXPECT_TRUE(Near(At(30, 30), 10, 20, 30)) << int(At(30, 30)[0]);
  EXPECT_TRUE(Near(At(80, 30), 10, 20, 30));
  EXPECT_TRUE(Near(At(130, 30), 10, 20, 30));
  page.SetPass(nullptr);
}

TEST_F(WidgetDrawGL, ASolidBorderFramesTheBoxOnEverySide) {
  TESTWIDGET* box = Box("div", "width: 100px; height: 50px; border: 2px solid red");
  Draw(box, 40, 40);
  ASSERT_NE(PartElement(box, GRPWIDGETPART::BORDER), nullptr);
  // Two pixels outside every edge, nothing inside.
  for (int d : {1, 2}) {
    EXPECT_TRUE(IsRed(At(40 - d, 65))) << d;
    EXPECT_TRUE(IsRed(At(139 + d, 65))) << d;
    EXPECT_TRUE(IsRed(At(90, 40 - d))) << d;
    EXPECT_TRUE(IsRed(At(90, 89 + d))) << d;
  }
  EXPECT_FALSE(IsRed(At(40 - 4, 65)));
  EXPECT_FALSE(IsRed(At(41, 65)));
  EXPECT_FALSE(IsRed(At(90, 65)));
  EXPECT_EQ(box->GetBorderWidth(GRPWIDGET::TOP), 2.0f);  // the drawn sides set the width fields

  // 'border-style: hidden' hides the border it has and keeps it.
  Apply(box, "border-style: hidden");
  Draw(box, 40, 40);
  EXPECT_NE(PartElement(box, GRPWIDGETPART::BORDER), nullptr);
  EXPECT_FALSE(IsRed(At(39, 65)));
}

TEST_F(WidgetDrawGL, ASideWithoutABorderStyleDrawsNothing) {
  TESTWIDGET* box = Box("div", "width: 100px; height: 50px; border-top: 1px solid; border-color: red");
  Draw(box, 40, 40);
  EXPECT_EQ(PartElement(box, GRPWIDGETPART::BORDER), nullptr);
  EXPECT_EQ(box->GetDirty() & (GRPWIDGETDIRTY::BORDER_CREATE | GRPWIDGETDIRTY::BORDER_UPDATE), 0u);
  EXPECT_FALSE(IsRed(At(90, 39)));
}

TEST_F(WidgetDrawGL, AnOutlineNeedsAStyleKeyword) {
  TESTWIDGET* plain = Box("div", "width: 60px; height: 40px; outline: 2px");
  TESTWIDGET* solid = Box("div", "width: 60px; height: 40px; outline: 2px solid red");
  Place(plain, 20, 20);
  Place(solid, 110, 20);
  Draw();
  EXPECT_EQ(PartElement(plain, GRPWIDGETPART::OUTLINE), nullptr);
  EXPECT_FALSE(IsRed(At(19, 40)));
  ASSERT_NE(PartElement(solid, GRPWIDGETPART::OUTLINE), nullptr);
  for (int d : {1, 2}) {
    EXPECT_TRUE(IsRed(At(110 - d, 40))) << d;
    EXPECT_TRUE(IsRed(At(169 + d, 40))) << d;
    EXPECT_TRUE(IsRed(At(140, 20 - d))) << d;
    EXPECT_TRUE(IsRed(At(140, 59 + d))) << d;
  }
  EXPECT_FALSE(IsRed(At(140, 40)));
}

TEST_F(WidgetDrawGL, ABoxShadowFadesOutsideTheBox) {
  TESTWIDGET* box = Box("div", "width: 80px; height: 40px; box-shadow: 4px 4px 10px 5px black");
  Draw(box, 50, 50);
  GRPELEMENT* shadow = PartElement(box, GRPWIDGETPART::SHADOW);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->GetProgram(), GRPSHADERLIBRARY::Find("2DShadow"));
  EXPECT_EQ(box->GetShadowGradient(), 0.0f);  // 2 x 5 / 10 - 1
  // Dark at the box's edge, lighter further out, gone past the blur.
  const RGBA near = At(50 - 1, 70), middle = At(50 - 6, 70), far = At(50 - 12, 70);
  EXPECT_LT(near[0], 40);
  EXPECT_GT(middle[0], near[0]);
  EXPECT_LT(middle[0], 250);
  EXPECT_TRUE(Near(far, 255, 255, 255));

  // No blur: no gradient to divide by.
  TESTWIDGET* sharp = Box("div", "width: 80px; height: 40px; box-shadow: 4px 4px 0px 5px black");
  root->Update();
  EXPECT_EQ(sharp->GetShadowGradient(), 0.0f);
}

TEST_F(WidgetDrawGL, OverflowHiddenCutsChildrenAtTheContentBox) {
  TESTWIDGET* frame = Box("div", "width: 100px; height: 60px; overflow: hidden");
  TESTWIDGET* wide = Box("div", "width: 180px; height: 20px; background-color: red", frame);
  Place(wide, 0, 10);
  Draw(frame, 20, 30);
  EXPECT_TRUE(IsRed(At(21, 45)));
  EXPECT_TRUE(IsRed(At(118, 45)));
  EXPECT_FALSE(IsRed(At(121, 45)));
  EXPECT_FALSE(IsRed(At(170, 45)));
  EXPECT_EQ(GRPGL::GetScissorCount(), 0);  // every push popped

  // Without the clip the child shows in full.
  Apply(frame, "overflow: visible");
  Draw();
  EXPECT_TRUE(IsRed(At(170, 45)));
}

TEST_F(WidgetDrawGL, AnInvisibleParentHidesItsSubtree) {
  TESTWIDGET* parent = Box("div", "width: 100px; height: 60px");
  TESTWIDGET* child = Box("div", "width: 50px; height: 20px; background-color: red", parent);
  Draw(parent, 20, 20);
  EXPECT_TRUE(IsRed(At(30, 25)));
  parent->SetVisible(false);
  EXPECT_TRUE(child->GetVisibleFlag());
  Draw();
  EXPECT_FALSE(IsRed(At(30, 25)));
  // The flag alone hides the subtree, whatever the node says.
  parent->GetNode()->SetVisible(true);
  Draw();
  EXPECT_FALSE(IsRed(At(30, 25)));
  parent->SetVisible(true);
  Draw();
  EXPECT_TRUE(IsRed(At(30, 25)));
}

TEST_F(WidgetDrawGL, AWordDrawsDarkPixelsOnlyInsideItsBox) {
  TESTWIDGET* p = Box("p", "width: 180px; height: 60px; background-color: white; color: black; font-size: 32px");
  p->SetText("Hola");
  Draw(p, 10, 20);
  std::vector<GRPWIDGET*> words = Words(p);
  ASSERT_EQ(words.size(), 1u);
  GRPWIDGET* word = words[0];
  ASSERT_NE(PartElement(word, GRPWIDGETPART::TEXT), nullptr);
  ASSERT_GT(word->GetWidth(), 30.0f);
  const INK ink = InkAround(word, [](const RGBA& pixel) { return pixel[0] <= 100; });
  EXPECT_GT(ink.inside, 60);
  EXPECT_EQ(ink.outside, 0);
}

// With the process switched to pixel text a word is quads over its font's
// glyph atlas, drawn by the program "text" in the text colour, and takes
// about the room the outline word takes.
TEST_F(WidgetDrawGL, PixelTextDrawsTheWordFromTheGlyphAtlas) {
  const char* style = "width: 180px; height: 60px; background-color: white; color: #ff0000; font-size: 32px";
  TESTWIDGET* outline = Box("p", style);
  outline->SetText("Hola");
  root->Update();
  ASSERT_EQ(Words(outline).size(), 1u);
  const float outlineWidth = Words(outline)[0]->GetWidth();

  GRPWIDGET::SetPixelText(true);
  struct RESET {
    ~RESET() { GRPWIDGET::SetPixelText(false); }
  } reset;
  TESTWIDGET* p = Box("p", style);
  p->SetText("Hola");
  outline->SetVisible(false);
  Draw(p, 10, 20);
  std::vector<GRPWIDGET*> words = Words(p);
  ASSERT_EQ(words.size(), 1u);
  GRPWIDGET* word = words[0];
  GRPELEMENT* element = PartElement(word, GRPWIDGETPART::TEXT);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetProgram(), GRPSHADERLIBRARY::Find("text"));
  ASSERT_NE(element->GetNode()->GetMaterial(), nullptr);
  EXPECT_EQ(element->GetNode()->GetMaterial()->GetTexture(0)->GetBytesPerPixel(), 1);
  EXPECT_NEAR(word->GetWidth(), outlineWidth, outlineWidth * 0.2f);

  const INK ink = InkAround(word, [](const RGBA& pixel) { return pixel[0] >= 200 && pixel[1] <= 100; });
  EXPECT_GT(ink.inside, 60);
  EXPECT_EQ(ink.outside, 0);
  // The rows of ink span the letters' height, not one line of pixels.
  EXPECT_GT(ink.bottom - ink.top, 15);
}

TEST_F(WidgetDrawGL, PositiveZIndexWaitsForTheDeferredDraw) {
  TESTWIDGET* top = Box("div", "width: 40px; height: 40px; background-color: red; z-index: 2");
  TESTWIDGET* inner = Box("div", "width: 10px; height: 10px; background-color: blue; z-index: 3", top);
  Draw(top, 20, 20);
  EXPECT_FALSE(IsRed(At(30, 30)));
  ASSERT_EQ(page.GetDeferredWidgets().size(), 1u);
  EXPECT_EQ(page.GetDeferredWidgets()[0], top);
  // Drawn later with its subtree; its own positive child is deferred again.
  for (size_t i = 0; i < page.GetDeferredWidgets().size(); i++) {
    page.GetDeferredWidgets()[i]->DrawDeferred(view, nullptr, projection);
  }
  EXPECT_TRUE(IsRed(At(50, 50)));
  ASSERT_EQ(page.GetDeferredWidgets().size(), 2u);
  EXPECT_EQ(page.GetDeferredWidgets()[1], inner);
  EXPECT_TRUE(Near(At(21, 21), 0, 0, 255));
  page.GetDeferredWidgets().clear();
}

}  // namespace

namespace {

// Texts that have broken layouts before: blanks and control characters,
// every UTF-8 length, broken sequences, format directives, long words.
std::string RandomText(std::mt19937& random) {
  static const char* const PIECES[] = {"a", "Hola", " ",    "  ",   "\r\n", "\t", "%s%n%d",   "%", "ñ",    "中",
                                       "😀", "\x80", "\xC3", "\xFF", "ü.",   ".",  "\xE2\x82", "-", "1234", ""};
  std::string text;
  const int count = std::uniform_int_distribution<int>(0, 6)(random);
  for (int i = 0; i < count; i++) {
    if (random() % 40 == 0) {
      text += std::string(std::uniform_int_distribution<int>(50, 300)(random), 'w');
    } else {
      text += PIECES[random() % (sizeof(PIECES) / sizeof(PIECES[0]))];
    }
  }
  return text;
}

std::string RandomStyle(std::mt19937& random) {
  static const char* const DECLARATIONS[] = {"white-space: normal",
                                             "white-space: nowrap",
                                             "text-transform: uppercase",
                                             "text-transform: capitalize",
                                             "text-security: disc",
                                             "text-security: zz",
                                             "text-maxlength: 3",
                                             "text-maxlength: -2",
                                             "font-size: 12px",
                                             "font-size: 5vh",
                                             "font-size: 0",
                                             "font-size: 300%",
                                             "font-family: nowhere",
                                             "font-family: ''",
                                             "font-family: 'DejaVu Sans', x",
                                             "border: 2px solid red",
                                             "border-style: hidden",
                                             "border-top: 3px solid",
                                             "outline: 1px solid blue",
                                             "outline-offset: -40",
                                             "box-shadow: 3px 3px 0px 2px black",
                                             "box-shadow: 1px 1px 6px 9px red",
                                             "background-color: #0f0",
                                             "overflow: hidden",
                                             "overflow: scroll",
                                             "opacity: 0.5",
                                             "opacity: abc",
                                             "text-decoration: underline",
                                             "text-decoration: overline",
                                             "width: -5px",
                                             "height: 1e9px",
                                             "width: 30px",
                                             "z-index: 3",
                                             "border-radius: 10",
                                             "text-indent: 5",
                                             "padding: 4px",
                                             "word-spacing: 6px",
                                             "font-weight: bold",
                                             "color: rgba(1,2,3,0.5)"};
  std::string style;
  const int count = std::uniform_int_distribution<int>(0, 6)(random);
  for (int i = 0; i < count; i++) {
    style += DECLARATIONS[random() % (sizeof(DECLARATIONS) / sizeof(DECLARATIONS[0]))];
    style += "; ";
  }
  return style;
}

}  // namespace

// A suite of its own, so it runs beside the others.
class WidgetDrawFuzzGL : public WidgetDrawGL {};

// About 2,000 texts and style mixes, each set, laid out and drawn once: no
// sanitizer report, no scissor left pushed.
TEST_F(WidgetDrawFuzzGL, RandomTextsAndStylesLayOutAndDraw) {
  std::mt19937 random(53);
  std::vector<TESTWIDGET*> widgets;
  for (int i = 0; i < 6; i++) {
    GRPWIDGET* parent = i < 2 ? root : widgets[random() % widgets.size()];
    TESTWIDGET* widget = Make(i % 3 == 0 ? "input" : "p", "", parent);
    if (i % 3 == 0) widget->GetAttributes()["type"] = "password";
    widgets.push_back(widget);
  }
  LogCapture quiet;  // thousands of font warnings
  for (int round = 0; round < 2000; round++) {
    TESTWIDGET* widget = widgets[random() % widgets.size()];
    if (random() % 3 == 0) widget->SetInlineStyle(RandomStyle(random));
    widget->SetText(RandomText(random));
    root->Update();
    // The changed widget's subtree is drawn; the whole page now and then.
    (round % 100 == 0 ? static_cast<GRPWIDGET*>(root) : widget)->DrawDirect(view, nullptr, projection);
    for (size_t i = 0; i < page.GetDeferredWidgets().size(); i++) {
      page.GetDeferredWidgets()[i]->DrawDeferred(view, nullptr, projection);
    }
    page.GetDeferredWidgets().clear();
    ASSERT_EQ(GRPGL::GetScissorCount(), 0) << round;
  }
  glFinish();
}
