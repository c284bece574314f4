// Declarations applied to widgets: stored values and units with their
// scaling, keywords, colours, shorthands, pictures, transform, sound, and
// values that hold no number where one is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "BASE64.h"
#include "FACTORY.h"
#include "GRPTEXTURE.h"
#include "LogCapture.h"
#include "SNDELEMENT.h"
#include "SNDFACTORY.h"
#include "StyledPageFixture.h"
#include "WIDGETBOX.h"

namespace {

using StyleApplication = StyledPageFixture;
namespace ID = GRPSTYLEID;
namespace DIRTY = GRPWIDGETDIRTY;
// The unit columns and GetStyleUnit comparisons below use plain ints, so the keyword unit gets a
// short int name here.
constexpr int KEYWORD = GRPSTYLEUNIT::KEYWORD;

// One row reads back one style id. The same declarations may fill several rows, each looking at
// another id they write, as the box-shadow rows do for 83, 85 and 86.
struct STORED {
  // May hold several declarations separated by semicolons; they are applied together, in one call.
  const char* declarations;
  int styleId;
  // The number after scaling and cutting, not the one written in the text: "2em" is expected as
  // 32.
  float value;
  // 0 leaves the unit unchecked, which suits a row whose declaration stores nothing under the id.
  int unit;
  uint32_t bits;  // dirty bits that must be set on the widget
};

// Styles hold scaled numbers. An em is 16 pixels here, so 2em is 32, and font sizes are kept times
// 100: 1.5em gives 1.5 * 16 * 100 = 2400. Opacity is kept times 100 and speed times 10000.
// Fractions left after scaling are dropped: a border-speed of 0.257 becomes 25.7 and is stored as
// 25, and 2.7em of word spacing is 43.2, stored as 43.
TEST_F(StyleApplication, DeclarationsStoreScaledValuesAndUnits) {
  // Some rows pin a limit rather than a scale. A span is stored as the cells beyond the first, so
  // rowspan 3 gives 2, and colspan 0 stays at 0 instead of going to -1. The doubled width shows
  // that an em is not applied to the earlier result. Percentages and viewport units keep their
  // number and are told apart by the unit.
  const STORED cases[] = {
      {"width: 2em", ID::WIDTH, 32, 1, 0},
      {"width: 2em; width: 2em", ID::WIDTH, 32, 1, 0},
      {"width: 50%", ID::WIDTH, 50, 2, 0},
      {"width: 10vw", ID::WIDTH, 10, 4, 0},
      {"height: 12px", ID::HEIGHT, 12, 1, DIRTY::BACKGROUND_CREATE | DIRTY::CONTENT_CREATE},
      {"margin: 2em", ID::MARGIN_TOP, 32, KEYWORD, 0},
      {"margin: 2em", ID::MARGIN_LEFT, 32, KEYWORD, 0},
      {"margin: 1.5em 2 3 4.9", ID::MARGIN_LEFT, 4, KEYWORD, 0},
      {"display: table-cell", ID::DISPLAY, 19, KEYWORD, 0},
      {"display: list-item", ID::DISPLAY, 11, KEYWORD, 0},
      {"visibility: hidden", ID::VISIBILITY, 2, KEYWORD, 0},
      {"float: inherit", ID::FLOAT, 0, KEYWORD, 0},
      {"float: right", ID::FLOAT, 2, KEYWORD, 0},
      {"position: absolute", ID::POSITION, 2, KEYWORD, 0},
      {"border-style: groove", ID::BORDER_STYLE, 0, KEYWORD, DIRTY::BORDER_CREATE},
      {"text-decoration: blink", ID::TEXT_DECORATION, 1, KEYWORD, 0},
      {"vertical-align: middle", ID::VERTICAL_ALIGN, 6, KEYWORD, DIRTY::LAYOUT},
      {"overflow: scroll", 75, 1, KEYWORD, 0},
      {"white-space: pre-wrap", 77, 5, KEYWORD, 0},
      {"text-align: justify", ID::TEXT_ALIGN, 4, KEYWORD, DIRTY::LAYOUT},
      {"text-security: star", 79, 1, KEYWORD, 0},
      {"writing-mode: vertical-rl", 81, 3, KEYWORD, DIRTY::CONTENT_CREATE | DIRTY::LAYOUT},
      {"text-transform: shout", 91, 6, KEYWORD, DIRTY::TEXT_CREATE},
      {"font-weight: bold; font-style: italic", ID::FONT_STYLE, 3, KEYWORD, DIRTY::TEXT_CREATE},
      {"font-size: 1.5em", ID::FONT_SIZE, 2400, 1, DIRTY::TEXT_CREATE},
      {"font-size: 50vh", ID::FONT_SIZE, 5000, 3, 0},
      {"opacity: 0.5", 74, 50, 1, DIRTY::BACKGROUND_CREATE | DIRTY::CONTENT_CREATE},
      {"speed: 1.5", 115, 15000, 1, 0},
      {"border-speed: 0.257", 34, 25, 1, DIRTY::BORDER_UPDATE},
      {"rowspan: 3", ID::ROWSPAN, 2, 1, 0},
      {"rowspan: 1", ID::ROWSPAN, 0, 1, 0},
      {"colspan: 0", ID::COLSPAN, 0, 1, 0},
      {"linear-sampling: 7", 27, 1, 1, 0},
      {"border-loop: true", 35, 1, KEYWORD, 0},
      {"loop: yes", 114, 0, KEYWORD, 0},
      {"line-height: 18px", ID::LINE_HEIGHT, 18, 1, DIRTY::TEXT_CREATE},
      {"word-spacing: 2.7em", 76, 43, 1, 0},
      {"outline-offset: 3.9px", 99, 3, 1, DIRTY::OUTLINE_CREATE},
      {"border-width: 3px", ID::BORDER_RIGHT_WIDTH, 3, 1, DIRTY::BORDER_CREATE},
      {"padding: 1px 2px", 106, 1, 1, 0},
      {"padding: 1px 2px", 107, 2, 1, 0},
      {"padding: 10%", 109, 10, 2, 0},
      {"box-shadow: -2px 3px 4.5px 1em black", 83, -2, 1, DIRTY::SHADOW_CREATE | DIRTY::SHADOW_UPDATE},
      {"box-shadow: -2px 3px 4.5px 1em black", 85, 4, 1, 0},
      {"box-shadow: -2px 3px 4.5px 1em black", 86, 16, 1, 0},
      {"outline: 2px dotted blue", 96, 2, 1, DIRTY::OUTLINE_CREATE},
      {"background-color: red", ID::WIDTH, 0, 0, DIRTY::BACKGROUND_UPDATE},
  };
  // A parent of fixed size, shared by the rows, so that each widget is built in the same
  // surroundings.
  GRPWIDGET* parent = Box("section", "width: 300px; height: 200px");
  for (const STORED& c : cases) {
    // A new widget for each row: a style left by an earlier row could otherwise satisfy a later
    // one.
    GRPWIDGET* widget = Box("span", "", parent);
    // Building the widget may leave dirty bits behind. They are cleared so that the bits found
    // below come from the declarations.
    widget->ClearDirty(~0u);
    Apply(widget, c.declarations);
    EXPECT_EQ(widget->GetOwnStyleValue(c.styleId), c.value) << c.declarations;
    // Only the last row takes this way out: it reads an unset width as 0, and its real subject is
    // the dirty bit of the background colour.
    if (c.unit != 0) {
      EXPECT_EQ(widget->GetStyleUnit(c.styleId), c.unit) << c.declarations;
    }
    // Only the listed bits are required and others may be set as well. A row with 0 therefore
    // passes whatever is dirty.
    EXPECT_EQ(widget->GetDirty() & c.bits, c.bits) << c.declarations;
    // Taken out again so that the next row's widget does not join a growing line of siblings.
    parent->RemoveChild(widget);
  }
  // A later rule's "regular" clears both font bits.
  GRPWIDGET* text = Box("span", "", parent);
  // Weight and slant share one style, a bit for each, which is why bold with italic is stored as 3
  // in the table above. Both bits are set here so that clearing them both can be seen.
  Apply(text, "font-style: italic; font-weight: bolder");
  Apply(text, "font-style: regular");
  EXPECT_EQ(text->GetOwnStyleValue(ID::FONT_STYLE), 0.0f);
}

// Keywords a style does not know leave it as it was; the rows that name a
// value for any other text store it.
TEST_F(StyleApplication, UnknownKeywordsLeaveTheStyle) {
  // One widget serves all the rows, since each row first overwrites the style it looks at.
  GRPWIDGET* widget = Box("span", "");
  // Matching is exact: "Hidden" fails on its capital letter and "block " on its trailing space,
  // which remains part of the value.
  struct {
    const char* declaration;
    int styleId;
  } kept[] = {{"display: flex", ID::DISPLAY}, {"clear: inherit", 10},           {"visibility: Hidden", ID::VISIBILITY},
              {"text-align: centre", 78},     {"display: block ", ID::DISPLAY}, {"white-space: wrap", 77}};
  for (auto c : kept) {
    // 42 is a marker put in before each row. Finding it afterwards shows that the declaration
    // wrote neither a keyword's number nor a fallback.
    widget->SetStyleValue(c.styleId, 42, KEYWORD);
    Apply(widget, c.declaration);
    EXPECT_EQ(widget->GetOwnStyleValue(c.styleId), 42) << c.declaration;
  }
  // The names with no effect change nothing at all.
  for (const char* declaration : {"border-bottom: 2px solid red", "border-left: 1px solid red", "letter-spacing: 3px",
                                  "border-top-width: 4px", "transform-origin: 0 0", "outline-color: red"}) {
    // Unlike the loop above, this one needs a new widget each time, because it checks that styles
    // are absent and not that a marker survived.
    GRPWIDGET* fresh = Box("span", "");
    fresh->ClearDirty(~0u);
    Apply(fresh, declaration);
    EXPECT_EQ(fresh->GetDirty(), 0u) << declaration;
    // The border colour is looked at because several of these declarations carry one, and it must
    // stay at its default.
    EXPECT_EQ(fresh->GetColor(GRPWIDGETPART::BORDER), GRPCOLOR()) << declaration;
    // HasStyle tells a missing style from one stored as 0, which a comparison of values could not
    // do.
    for (int id : {37, 39, 42, 46, 68, 93, 98}) EXPECT_FALSE(fresh->HasStyle(id)) << declaration << " " << id;
  }
}

// Short hex digits are divided by 15 and pairs by 255, so "#0a1" gives 0, 10/15 and 1/15. Channels
// of rgb() are divided by 255 without an upper limit: 510 gives 2.0. A blank after a comma is
// accepted and one before it is not. Names must match exactly, and text that cannot be read gives
// the default colour.
TEST_F(StyleApplication, Colours) {
  struct {
    const char* text;
    GRPCOLOR color;
  } cases[] = {
      {"#fff", GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f)},
      {"#ff8000", GRPCOLOR(1.0f, 128 / 255.0f, 0.0f, 1.0f)},
      {"#0a1", GRPCOLOR(0.0f, 10 / 15.0f, 1 / 15.0f, 1.0f)},
      {"rgb(255,0,0)", GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f)},
      {"rgb(255, 0, 510)", GRPCOLOR(1.0f, 0.0f, 2.0f, 1.0f)},
      {"rgba(0,0,0,0.5)", GRPCOLOR(0.0f, 0.0f, 0.0f, 0.5f)},
      {"rgba(0 ,0,0,0.5)", GRPCOLOR()},
      {"rgb(1,2)", GRPCOLOR()},
      {"hsl(0,0,0)", GRPCOLOR()},
      {"red", GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f)},
      {"green", GRPCOLOR(0.0f, 128 / 255.0f, 0.0f, 1.0f)},
      {"Red", GRPCOLOR()},
      {"red ", GRPCOLOR()},
      {"none", GRPCOLOR(0.0f, 0.0f, 0.0f, 0.0f)},
      {"#zz", GRPCOLOR()},
      {"", GRPCOLOR()},
  };
  for (auto c : cases) {
    // Called without a widget or a page, so these rows test the reading of the text by itself.
    GRPCOLOR read = GRPWIDGETSTYLECLASS::ParseColor(c.text);
    // Compared channel by channel with a small tolerance, as fractions such as 128/255 have no
    // exact float.
    EXPECT_NEAR(read.r, c.color.r, 1e-6) << c.text;
    EXPECT_NEAR(read.g, c.color.g, 1e-6) << c.text;
    EXPECT_NEAR(read.b, c.color.b, 1e-6) << c.text;
    EXPECT_NEAR(read.a, c.color.a, 1e-6) << c.text;
  }
  // Through declarations, into the part kinds.
  GRPWIDGET* widget = Box("span", "");
  // The three properties end in three different parts of the widget, so each colour differs from
  // the others and a mix-up would show.
  Apply(widget, "color: red; background-color: #00f; border-color: rgb(0,255,0)");
  EXPECT_EQ(widget->GetColor(GRPWIDGETPART::TEXT), GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(widget->GetColor(GRPWIDGETPART::BACKGROUND), GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(widget->GetColor(GRPWIDGETPART::BORDER), GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f));
  // 0 stands for a border without a picture; a border-image that loads stores 1 here, as the
  // background test checks.
  EXPECT_EQ(widget->GetOwnStyleValue(ID::BORDER_IMAGE), 0.0f);
  // A processor that goes takes the shared table with it; the next lookup
  // builds it again.
  delete new GRPSTYLEPROCESSORCSS();
  EXPECT_EQ(GRPWIDGETSTYLECLASS::ParseColor("blue"), GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
}

// A side set in pixels or ems can be read at once. A percentage or "auto" reads as 0 until the
// containing width is known, through ResolvePercentages for the one and a layout for the other.
TEST_F(StyleApplication, Margins) {
  GRPWIDGET* parent = Box("section", "width: 300px; height: 200px");
  GRPWIDGET* widget = Box("span", "width: 100px", parent);
  Apply(widget, "margin-top: 2em");
  EXPECT_EQ(widget->GetMargin(GRPWIDGET::TOP), 32.0f) << "an em of font-size 1em";
  // 2em makes the font 32 pixels, so half an em is 16. Had the parent's 16 pixels been used, the
  // result would be 8.
  Apply(widget, "font-size: 2em; margin-top: 0.5em");
  EXPECT_EQ(widget->GetMargin(GRPWIDGET::TOP), 16.0f) << "an em of the widget's own font size";
  // Percentages wait for the containing block's width, vertical ones too.
  Apply(widget, "margin-right: 10%; margin-bottom: 10%");
  // The side still reads 0, while the stored unit keeps the fact that a percentage is waiting.
  EXPECT_EQ(widget->GetMargin(GRPWIDGET::RIGHT), 0.0f);
  EXPECT_EQ(widget->GetStyleUnit(ID::MARGIN_BOTTOM), GRPSTYLEUNIT::PERCENT);
  // 10% of the 300 passed in is 30 for both sides. The bottom margin takes it from the width too,
  // not from the parent's height of 200, which would give 20.
  WIDGETBOX::ResolvePercentages(widget, 300.0f);
  EXPECT_EQ(widget->GetMargin(GRPWIDGET::RIGHT), 30.0f);
  EXPECT_EQ(widget->GetMargin(GRPWIDGET::BOTTOM), 30.0f);

  // One to four pieces, missing sides copied from their opposite; the
  // parent is laid out again.
  struct CASE {
    // The whole declaration with its property name, as Apply expects it, and not the bare value.
    const char* value;
    float top, right, bottom, left;
  };
  // With two pieces the bottom repeats the top and the left repeats the right; with three only the
  // left is copied. "auto" reads as 0 here because no layout has run.
  const CASE cases[] = {
      {"margin: 5px", 5, 5, 5, 5},
      {"margin: 1px 2px", 1, 2, 1, 2},
      {"margin: 1px 2px 3px", 1, 2, 3, 2},
      {"margin: 1 2em 3px -4", 1, 32, 3, -4},  // margins keep their sign
      {"margin: 0 auto", 0, 0, 0, 0},
  };
  for (const CASE& c : cases) {
    GRPWIDGET* still = Box("span", "width: 100px", parent);
    // Cleared after the child is added, since adding it may itself ask for a layout. The bit
    // checked below then comes from the margin.
    parent->ClearDirty(~0u);
    Apply(still, c.value);
    EXPECT_EQ(still->GetMargin(GRPWIDGET::TOP), c.top) << c.value;
    EXPECT_EQ(still->GetMargin(GRPWIDGET::RIGHT), c.right) << c.value;
    EXPECT_EQ(still->GetMargin(GRPWIDGET::BOTTOM), c.bottom) << c.value;
    EXPECT_EQ(still->GetMargin(GRPWIDGET::LEFT), c.left) << c.value;
    EXPECT_TRUE(parent->GetDirty() & DIRTY::LAYOUT) << c.value;
  }
  GRPWIDGET* body = Box("body", "");
  Apply(body, "margin: 8px");
  EXPECT_EQ(body->GetMargin(GRPWIDGET::LEFT), 8.0f) << "the body's margin is a margin too";
  // Too many pieces drop the declaration as a whole, so the 8 pixels set just before must remain.
  Apply(body, "margin: 1px 2px 3px 4px 5px");
  EXPECT_EQ(body->GetMargin(GRPWIDGET::LEFT), 8.0f) << "five pieces change nothing";

  // "auto" sides share what the box leaves of its container's width, once
  // it is laid out, and stay so when the rule is applied again (a hover).
  GRPWIDGET* centred = Box("div", "display: block; width: 100px; height: 10px; margin: auto", parent);
  // With only the left side automatic, that side takes all the free space: 300 - 100 = 200. The
  // box above has two automatic sides, which split the same 200 into 100 each.
  GRPWIDGET* right = Box("div", "display: block; width: 100px; height: 10px; margin-left: auto", parent);
  EXPECT_TRUE(WIDGETBOX::IsAutoMargin(centred, ID::MARGIN_RIGHT));
  // The update runs the layout, which gives the automatic sides their share. The margins and
  // positions below cannot be read before it.
  root->Update();
  EXPECT_EQ(centred->GetMargin(GRPWIDGET::LEFT), 100.0f);
  EXPECT_EQ(centred->GetNode()->GetPosition().x, 100.0f);
  EXPECT_EQ(right->GetNode()->GetPosition().x, 200.0f);
  // Applying the rule again must not lose the mark of an automatic side; otherwise the next layout
  // would put the box at 0.
  Apply(centred, "margin: auto");
  root->Update();
  EXPECT_EQ(centred->GetNode()->GetPosition().x, 100.0f);
}

// Paddings and border widths live twice: as stored styles under an id, and as fields read through
// GetPadding and GetBorderWidth. The checks look at both, because not every declaration writes
// both.
TEST_F(StyleApplication, PaddingsBordersAndOffsets) {
  GRPWIDGET* widget = Box("span", "width: 200px; height: 100px");
  Apply(widget, "padding: 1px 2px");
  // 106 and 107 are the top and right paddings, the same sides that GetPadding reads below.
  EXPECT_EQ(widget->GetOwnStyleValue(106), 1.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(107), 2.0f);
  EXPECT_FALSE(widget->HasStyle(108));
  EXPECT_FALSE(widget->HasStyle(109));
  EXPECT_EQ(widget->GetPadding(GRPWIDGET::TOP), 1.0f) << "the shorthand writes the fields too";
  EXPECT_EQ(widget->GetPadding(GRPWIDGET::RIGHT), 2.0f);
  EXPECT_EQ(widget->GetPadding(GRPWIDGET::LEFT), 0.0f);
  Apply(widget, "padding-top: 10%; padding-left: 10%; padding-right: 4px; padding-bottom: -5px");
  EXPECT_EQ(widget->GetPadding(GRPWIDGET::RIGHT), 4.0f);
  EXPECT_EQ(widget->GetPadding(GRPWIDGET::LEFT), 0.0f) << "a percentage waits for the layout";
  // 10% of 300 is 30. The widget's own width of 200 would give 20 and its height 10, so the result
  // shows which length was used.
  WIDGETBOX::ResolvePercentages(widget, 300.0f);
  EXPECT_EQ(widget->GetPadding(GRPWIDGET::TOP), 30.0f) << "of the containing block's width";
  EXPECT_EQ(widget->GetPadding(GRPWIDGET::LEFT), 30.0f);
  EXPECT_EQ(widget->GetPadding(GRPWIDGET::BOTTOM), 0.0f) << "a negative size is no size";

  // "border" writes the styles; only "border-width" writes the fields.
  widget->ClearDirty(~0u);
  Apply(widget, "border: 2px solid red");
  // 37 to 40 are marks set by the shorthand, one of the styles written beside the width, the line
  // style and the colour.
  for (int id : {37, 38, 39, 40}) EXPECT_EQ(widget->GetOwnStyleValue(id), 1.0f) << id;
  EXPECT_EQ(widget->GetOwnStyleValue(ID::BORDER_WIDTH), 2.0f);
  EXPECT_EQ(widget->GetStyleUnit(ID::BORDER_WIDTH), 1);
  // The widths of the four sides, each a copy of the shorthand's 2.
  for (int id : {42, 46, 50, 54}) EXPECT_EQ(widget->GetOwnStyleValue(id), 2.0f) << id;
  EXPECT_EQ(widget->GetOwnStyleValue(ID::BORDER_STYLE), 4.0f);
  EXPECT_EQ(widget->GetColor(GRPWIDGETPART::BORDER), GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_TRUE(widget->GetDirty() & DIRTY::BORDER_UPDATE);
  EXPECT_EQ(widget->GetBorderWidth(GRPWIDGET::TOP), 0.0f);
  Apply(widget, "border-width: 3");
  EXPECT_EQ(widget->GetBorderWidth(GRPWIDGET::RIGHT), 3.0f);
  // The width of 200 plus a border of 3 on either side. The paddings of 30 and 4 add nothing to
  // the outer width.
  EXPECT_EQ(widget->GetOuterWidth(), 206.0f);
  // A negative border width is held at 0. The one-sided "border-top" then writes its own width and
  // style, but its colour goes to the single border colour that the sides share.
  Apply(widget, "border-width: -3; border-top: 5px hidden blue");
  EXPECT_EQ(widget->GetBorderWidth(GRPWIDGET::LEFT), 0.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(ID::BORDER_TOP_WIDTH), 5.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(ID::BORDER_TOP_STYLE), 1.0f);
  EXPECT_EQ(widget->GetColor(GRPWIDGETPART::BORDER), GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  // The outline's negative width is held at 0 while its colour still applies. A shadow needs four
  // lengths and a colour, as in the table of the first test; this one has only three lengths.
  Apply(widget, "outline: -2px solid red; box-shadow: 2px 2px 4px black");
  EXPECT_EQ(widget->GetOwnStyleValue(96), 0.0f);
  EXPECT_EQ(widget->GetColor(GRPWIDGETPART::OUTLINE), GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_FALSE(widget->HasStyle(ID::BOX_SHADOW)) << "four pieces are no shadow";

  // "top" is stored (and the parent laid out) only when it changes.
  root->ClearDirty(~0u);
  // The layout is asked of the parent, here the root, because an offset moves the widget within
  // it. The second, equal declaration must not cost another layout.
  Apply(widget, "top: 10px");
  EXPECT_EQ(widget->GetOwnStyleValue(ID::TOP), 10.0f);
  EXPECT_TRUE(root->GetDirty() & DIRTY::LAYOUT);
  root->ClearDirty(~0u);
  Apply(widget, "top: 10px");
  EXPECT_FALSE(root->GetDirty() & DIRTY::LAYOUT);
  Apply(widget, "left: -7px");
  EXPECT_EQ(widget->GetOwnStyleValue(ID::LEFT), -7.0f);
}

// Rotations go straight to the widget's node in degrees and the z-index to the widget itself, so
// the results are read from there and not from stored styles.
TEST_F(StyleApplication, TransformPositionAndZIndex) {
  GRPWIDGET* widget = Box("span", "");
  // Two rotations do not add up: the later one replaces the first, giving 90 and not 135.
  Apply(widget, "transform: rotate(45deg) rotate(90deg)");
  EXPECT_EQ(widget->GetNode()->GetRotation().z, 90.0f);
  Apply(widget, "transform: rotate(0.5turn)");
  EXPECT_EQ(widget->GetNode()->GetRotation().z, 0.0f);
  // Two turns are 2 * 360 = 720 degrees. The angle is not folded back into one circle, and the
  // scale that follows does not disturb it.
  Apply(widget, "transform: rotate(2turn) scale(2)");
  EXPECT_EQ(widget->GetNode()->GetRotation().z, 720.0f);
  Apply(widget, "transform: rotate(9rad)");
  EXPECT_EQ(widget->GetNode()->GetRotation().z, 720.0f) << "an angle without a unit it knows is ignored";

  // "absolute" hangs the node under the parent's node, wherever it was.
  GRPWIDGET* parent = Box("section", "");
  GRPWIDGET* child = Box("span", "", parent);
  // A local node that ends with the test body, while the child belongs to the fixture's tree. The
  // declaration must move the child's node away from it.
  GRPNODE elsewhere;
  child->GetNode()->LinkTo(&elsewhere);
  Apply(child, "position: absolute");
  EXPECT_EQ(child->GetNode()->GetParent(), parent->GetNode());
  EXPECT_EQ(child->GetOwnStyleValue(ID::POSITION), 2.0f);

  // A negative index is kept. No style is stored for it, so HasStyle stays false although the
  // value has taken effect.
  Apply(widget, "z-index: -3");
  EXPECT_EQ(widget->GetZIndex(), -3);
  EXPECT_FALSE(widget->HasStyle(ID::Z_INDEX));
}

// Values without the number a read needs skip their declaration: nothing
// throws, the widget keeps what it had and the rest of the rule applies.
TEST_F(StyleApplication, NonNumericValuesSkipTheirDeclaration) {
  // The first two rules give every style a readable value; the third then offers a text without a
  // number for nearly the same list. What is read afterwards must be the first values in their
  // scaled form.
  GRPWIDGET* widget = Box("span", "");
  Apply(widget, "z-index: 3; border-width: 2; opacity: 0.25; margin: 1 2 3 4; rowspan: 2; speed: 2; hold: 50");
  Apply(widget, "transform: rotate(30deg); text-indent: 4; frame: 2; border-radius: 5; text-maxlength: 9");
  widget->ClearDirty(~0u);
  // Switched off by hand so that a skipped opacity can be seen to leave the flag alone as well as
  // the number.
  widget->SetBlending(false);
  Apply(widget,
        "z-index: auto; border-width: thin; opacity: .; margin: 0 wide 0 auto; rowspan: many; speed: fast; "
        "hold: forever; transform: rotate(xdeg); text-indent: none; frame: first; border-radius: round; "
        "text-maxlength: max; linear-sampling: on; width: 20px");
  EXPECT_EQ(widget->GetZIndex(), 3);
  EXPECT_EQ(widget->GetBorderWidth(GRPWIDGET::TOP), 2.0f);
  // The stored form of 0.25, times 100. Likewise a rowspan of 2 is kept as 1 and a speed of 2 as
  // 20000 further down.
  EXPECT_EQ(widget->GetOwnStyleValue(74), 25.0f);
  EXPECT_FALSE(widget->UsesBlending());
  // One unreadable piece drops the whole shorthand. The readable zeros beside "wide" are not
  // applied, so the sides keep 2 and 4.
  EXPECT_EQ(widget->GetMargin(GRPWIDGET::RIGHT), 2.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(ID::MARGIN_LEFT), 4.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(ID::ROWSPAN), 1.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(115), 20000.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(118), 50.0f);
  EXPECT_EQ(widget->GetNode()->GetRotation().z, 30.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(67), 4.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(116), 2.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(32), 5.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(80), 9.0f);
  // This style was not set beforehand, so skipping it must leave it absent and not stored as 0.
  EXPECT_FALSE(widget->HasStyle(27));
  EXPECT_FALSE(widget->GetDirty() & DIRTY::BORDER_CREATE);
  EXPECT_EQ(widget->GetOwnStyleValue(ID::WIDTH), 20.0f) << "the rest of the rule still applies";

  // Lengths that are no number keep 0 as a keyword; huge ones are held.
  Apply(widget, "width: auto; height: 1e30px; line-height: normal");
  // The 20 pixels from the rule before are replaced: "auto" does reach the width, as 0 with the
  // keyword unit.
  EXPECT_EQ(widget->GetOwnStyleValue(ID::WIDTH), 0.0f);
  EXPECT_EQ(widget->GetStyleUnit(ID::WIDTH), KEYWORD);
  EXPECT_TRUE(std::isfinite(widget->GetHeight()));
  // 1e30 still fits a float, so being finite proves little here; the upper bound shows that the
  // size was limited.
  EXPECT_LE(widget->GetHeight(), 1.0e7f);
  // 1e99 is beyond the range of a float and would become infinite if it were merely converted.
  Apply(widget, "height: 1e99px");
  EXPECT_TRUE(std::isfinite(widget->GetHeight()));
}

// Content sizes 0 and 1 hold the width and height of the picture, 2 and 3 its position. The
// picture is 8 by 4 and the widget 100 by 50, so each result shows which of them a percentage was
// taken from.
TEST_F(StyleApplication, BackgroundsFromTheMaterialLibrary) {
  WritePicture("cards.png", 8, 4);
  GRPWIDGET* widget = Box("span", "width: 100px; height: 50px");
  widget->ClearDirty(~0u);
  // The arguments are the picture, then columns, rows and frames: 4 * 2 = 8 frames.
  Apply(widget, "background: sprite(cards.png,4,2,8)");
  EXPECT_EQ(widget->GetOwnStyleValue(ID::BACKGROUND_KIND), 4.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(ID::SPRITE_COLUMNS), 4.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(ID::SPRITE_ROWS), 2.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(ID::SPRITE_FRAMES), 8.0f);
  GRPMATERIAL* material = widget->GetPartMaterials()[GRPWIDGETPART::BACKGROUND];
  ASSERT_NE(material, nullptr);
  // The widget points at the library's own material instead of a copy.
  EXPECT_EQ(material, GRPMATERIALLIBRARY::GetInstance()->FindMaterial("cards.png"));
  EXPECT_EQ(widget->GetContentSize(0), 8.0f);
  EXPECT_EQ(widget->GetContentSize(1), 4.0f);
  EXPECT_EQ(widget->GetOwnStyleValue(ID::BACKGROUND_SIZE_X), 8.0f);
  EXPECT_TRUE(widget->UsesBlending());
  EXPECT_TRUE(widget->GetDirty() & DIRTY::BACKGROUND_UPDATE);

  // Sizes and positions, in pixels and in percent.
  Apply(widget, "background-size: 20px 10%");
  EXPECT_EQ(widget->GetContentSize(0), 20.0f);
  EXPECT_EQ(widget->GetContentSize(1), 10.0f);
  Apply(widget, "background-size: 50%");
  // 50% of 100 pixels. The picture's width of 8 would have given 4.
  EXPECT_EQ(widget->GetContentSize(0), 50.0f) << "half the outer width";
  Apply(widget, "background-position: 50% 25%");
  // Positions use the picture instead: 50% of 8 is 4, and 25% of its height of 4 is 1. The
  // background size set above plays no part.
  EXPECT_EQ(widget->GetContentSize(2), 4.0f) << "of the picture's width";
  EXPECT_EQ(widget->GetContentSize(3), 1.0f);
  Apply(widget, "background-position-y: 3");
  EXPECT_EQ(widget->GetContentSize(3), 3.0f);
  Apply(widget, "background-size-x: 0; background-position-x: 50%");
  EXPECT_EQ(widget->GetContentSize(2), 50.0f) << "no size to take a percentage of: as read";

  // Too short to name a picture: only the blending flag.
  GRPWIDGET* plain = Box("span", "");
  Apply(plain, "background: none");
  EXPECT_TRUE(plain->UsesBlending());
  EXPECT_EQ(plain->GetPartMaterials().count(GRPWIDGETPART::BACKGROUND), 0u);
  EXPECT_FALSE(plain->HasStyle(ID::BACKGROUND_KIND));
  // No picture name at all, and a sprite description the library refuses.
  LogCapture log;
  // The name comes out empty, which explains the two spaces in the first expected line.
  Apply(plain, "background: white");
  Apply(plain, "background-image: url(sprite()");
  EXPECT_EQ(log.TextsFrom("GRPWIDGETSTYLECLASS::ApplyStyleTo"),
            (std::vector<std::string>{"Loading texture  failed!", "Loading texture sprite( failed!"}));
  EXPECT_EQ(log.From("GRPWIDGETSTYLECLASS::ApplyStyleTo")[0].level, 4);
  EXPECT_EQ(plain->GetPartMaterials().count(GRPWIDGETPART::BACKGROUND), 0u);

  // The border image.
  Apply(plain, "border-image: url('cards.png')");
  // The same pointer as the sprite background above: the library keeps one material for a file
  // name and hands it to other widgets and parts.
  EXPECT_EQ(plain->GetPartMaterials()[GRPWIDGETPART::BORDER], material);
  EXPECT_EQ(plain->GetOwnStyleValue(ID::BORDER_IMAGE), 1.0f);
}

TEST_F(StyleApplication, ContentImages) {
  // The bytes are kept because the data URL further down is built from the same picture.
  pngfixture::Bytes png = WritePicture("icon.png", 6, 3);
  GRPWIDGET* widget = Box("img", "");
  Apply(widget, "content: url('icon.png')");
  GRPMATERIAL* material = widget->GetPartMaterials()[GRPWIDGETPART::CONTENT];
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(widget->GetParts().count(GRPWIDGETPART::CONTENT), 1u);
  EXPECT_EQ(widget->GetOwnStyleValue(ID::WIDTH), 6.0f) << "the picture's size without a size of its own";
  EXPECT_EQ(widget->GetWidth(), 6.0f);
  EXPECT_EQ(widget->GetHeight(), 3.0f);
  EXPECT_TRUE(widget->UsesBlending()) << "four bytes per pixel";
  // With a width of its own the widget keeps 40 and does not take the picture's 6.
  GRPWIDGET* sized = Box("img", "width: 40px");
  Apply(sized, "content: url(icon.png)");
  EXPECT_EQ(sized->GetWidth(), 40.0f);

  // A data URL written in a style is cut at ";" by the processor: nothing
  // is left to decode.
  GRPWIDGET* cut = Box("img", "");
  // What reaches the style is only "url(data:image/png", without any base64 text.
  Apply(cut, "content: url(data:image/png;base64," + Base64Encode(png) + ")");
  EXPECT_EQ(cut->GetPartMaterials().count(GRPWIDGETPART::CONTENT), 0u);

  LogCapture log;
  Apply(cut, "content: url('')");
  EXPECT_EQ(log.TextsFrom("GRPWIDGETSTYLECLASS::ApplyContent"),
            (std::vector<std::string>{"Failed loading content image "}));
}

// Content decoded from base64 belongs to the widget: a second picture
// replaces the first, and nothing of it stays in the library (the sanitizer
// would see a freed material used through it).
TEST_F(StyleApplication, Base64ContentBelongsToTheWidget) {
  GRPWIDGET* widget = Box("img", "");
  // Built by hand and passed straight to ApplyContent, since a value that went through the
  // processor would lose everything after its first semicolon.
  GRPWIDGETSTYLE declaration(94, false, 0);
  pngfixture::Bytes first = pngfixture::StillPNG(pngfixture::Solid(5, 2, {1, 2, 3, 255}));
  // Everything after the first 27 characters is the base64 text.
  declaration.value = "url(data:image/jpeg;base64," + Base64Encode(first) + ")";
  // The prefix "url(data:image/jpeg;base64," is 27 characters long: 4 for "url(", 5 for "data:",
  // 11 for "image/jpeg;" and 7 for "base64,". The bytes are a PNG all the same, so the type named
  // in the prefix does not decide how they are read.
  EXPECT_TRUE(GRPWIDGETSTYLECLASS::ApplyContent(widget, &declaration));
  GRPMATERIAL* material = widget->GetPartMaterials()[GRPWIDGETPART::CONTENT];
  ASSERT_NE(material, nullptr);
  EXPECT_TRUE(widget->OwnsContentTexture());
  EXPECT_EQ(widget->GetWidth(), 5.0f);
  EXPECT_EQ(widget->GetContentSize(1), 2.0f);
  // A decoded picture has no file name. Filed in the library it would sit under the empty name,
  // where a background without a name would find it.
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindMaterial(""), nullptr);

  pngfixture::Bytes second = pngfixture::StillPNG(pngfixture::Solid(7, 7, {1, 2, 3, 255}));
  EXPECT_TRUE(GRPWIDGETSTYLECLASS::ApplyContentB64(widget, Base64Encode(second)));
  // The texture is the new one, 7 wide, while the content size stays at 5, because the first
  // picture gave the widget a width that now counts as its own.
  EXPECT_EQ(widget->GetPartMaterials()[GRPWIDGETPART::CONTENT]->GetTexture(0)->GetWidth(), 7.0f);
  EXPECT_EQ(widget->GetContentSize(0), 5.0f) << "the widget has its width now";
  EXPECT_TRUE(GRPMATERIALLIBRARY::GetInstance()->GetMaterials().empty());
  // A library picture replaces it too, and background: white finds no
  // stray material under the empty name.
  WritePicture("icon.png", 6, 3);
  Apply(widget, "content: url(icon.png)");
  // The flag must fall when a library picture takes over: the material then belongs to the
  // library, and the widget must not free it.
  EXPECT_FALSE(widget->OwnsContentTexture());
  // Back to a decoded picture, so that the failing load below has an owned one to remove.
  GRPWIDGETSTYLECLASS::ApplyContentB64(widget, Base64Encode(second));

  LogCapture log;
  // The result is true even though nothing could be decoded. The failure shows in the log line and
  // in the missing material, not in the return value.
  EXPECT_TRUE(GRPWIDGETSTYLECLASS::ApplyContentB64(widget, "not a picture"));
  EXPECT_EQ(log.TextsFrom("GRPWIDGETSTYLECLASS::ApplyContentB64"),
            (std::vector<std::string>{"Failed loading content image b64"}));
  EXPECT_EQ(widget->GetPartMaterials().count(GRPWIDGETPART::CONTENT), 0u);
}

// Writes down what reaches the sound service; knows a sound once loaded.
class RECORDINGSOUND : public SNDFACTORY {
 public:
  // The one element is made with the recorder and freed with it; callers get a plain pointer that
  // they do not own.
  ~RECORDINGSOUND() override { delete element; }
  SNDELEMENT* GetFile(const char* name, bool) override {
    calls.push_back(std::string("get ") + name);
    // Compares the text, not the pointers. Only the last name added is known, so asking for an
    // earlier sound again would give null.
    return loaded == name ? element : nullptr;
  }
  SNDELEMENT* GetFile(const std::string& name, bool stream) override { return GetFile(name.c_str(), stream); }
  SNDELEMENT* AddFile(const char* name, bool) override {
    calls.push_back(std::string("add ") + name);
    loaded = name;
    // PlaySound receives only the element, so the name has to travel in it to be written down
    // there. Each new sound renames the same element.
    element->SetName(name);
    return element;
  }
  SNDELEMENT* AddFile(const std::string& name, bool stream) override { return AddFile(name.c_str(), stream); }
  SNDINSTANCE* PlaySound(SNDELEMENT* played) override {
    calls.push_back("play " + played->GetName());
    // No sound instance is made, so the code under test has to manage with null here.
    return nullptr;
  }
  SNDELEMENT* element = new SNDELEMENT;
  std::string loaded;
  std::vector<std::string> calls;
};

// The order of calls is the point: the style asks for the sound, adds it only if it is unknown,
// and then plays it. The second application finds it and skips the "add", but plays it again.
TEST_F(StyleApplication, SoundPlaysAtEveryApplication) {
  auto* sound = new RECORDINGSOUND;
  QUORL::FACTORY::Instance()->SetSoundFactory(sound);  // owned by the platform factory
  GRPWIDGET* widget = Box("span", "");
  Apply(widget, "sound: url('click.wav')");
  Apply(widget, "sound: url('click.wav')");
  EXPECT_EQ(sound->calls, (std::vector<std::string>{"get click.wav", "add click.wav", "play click.wav", "get click.wav",
                                                    "play click.wav"}));
  // Starts a new record so that the next comparison does not have to repeat the five calls above.
  sound->calls.clear();
  // Without quotes the closing parenthesis stays part of the name.
  Apply(widget, "sound: url(ding.ogg)");
  Apply(widget, "sound: bell.ogg");
  EXPECT_EQ(sound->calls, (std::vector<std::string>{"get ding.ogg)", "add ding.ogg)", "play ding.ogg)", "get bell.ogg",
                                                    "add bell.ogg", "play bell.ogg"}));
  // Takes the recorder out of the shared platform factory before the next test runs. It comes last
  // because the recorder belongs to that factory and must not be read once it has been replaced.
  QUORL::FACTORY::Instance()->SetSoundFactory(nullptr);
}

}  // namespace
