// QUORL::FONT and QUORL::FONT::LIBRARY over the fixture folder: listing and
// indexing in name order, refusals, the atlas published through the
// material library, Find, teardown; and the outline path of QUORL::TTF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "FONT.h"
#include "GRPSHAPE.h"
#include "IMAGE.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "STOPREQUEST.h"
#include "TEXTURE.h"
#include "TTF.h"
#include "font_fixture.h"

using QUORL::FONT;
using QUORL::TTF;

namespace {

class EntityFontLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FontFolder::Make(); }
  static void TearDownTestSuite() { FontFolder::Remove(); }
  void TearDown() override {
    FONT::LIBRARY::Destroy();
    QUORL::MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    TTF::SetSignedDistanceField(false);
  }
  static FONT* Listed(FONT::LIBRARY* library, const std::string& file) {
    for (FONT* font : library->GetFonts())
      if (font->GetFileName() == file) return font;
    return nullptr;
  }
};

constexpr const char* RefusedText = "The font is not a TTF compatible font or uses unparseable CFF format: ";

TEST_F(EntityFontLibrary, IndexesEveryFileInNameOrder) {
  QUORL::DEBUG::SetLevel(0);
  LogCapture log;
  FONT::LIBRARY* library = FONT::LIBRARY::Instance();
  EXPECT_EQ(FONT::LIBRARY::Instance(), library);
  ASSERT_TRUE(library->IsInitialised());

  const std::vector<std::string> expected = {
      "DejaVuSans-Bold.ttf", "DejaVuSans.ttf", "a-sans.ttf",   "b-sans-bold.ttf", "c-sans-italic.ttf", "cff-only.otf",
      "heavy-italic.ttf",    "heavy.ttf",      "mac-four.ttf", "mac-win.ttf",     "notafont",          "small.ttf"};
  std::vector<std::string> listed;
  for (const FONT* font : library->GetFonts()) listed.push_back(font->GetFileName());
  EXPECT_EQ(listed, expected);

  const std::vector<std::string> init = log.TextsFrom("QUORL::FONT::LIBRARY::Init");
  ASSERT_EQ(init.size(), 3u);
  EXPECT_EQ(init[0], "Initializing font manager");
  EXPECT_EQ(init[1], "Font dir: " + FontFolder::Path(""));
  EXPECT_EQ(init[2], "12 fonts available");
  std::vector<std::string> refused;
  for (const LogLine& line : log.From("QUORL::TTF::Init")) {
    EXPECT_EQ(line.level, 4);
    refused.push_back(line.text);
  }
  // The recorded path gains ".ttf" when it has none.
  EXPECT_EQ(refused, (std::vector<std::string>{RefusedText + FontFolder::Path("cff-only.otf.ttf"),
                                               RefusedText + FontFolder::Path("notafont.ttf")}));
  const std::vector<std::string> indexed = log.TextsFrom("QUORL::FONT::IndexFont");
  EXPECT_NE(
      std::find(indexed.begin(), indexed.end(),
                "FontManager: Indexing font heavy-italic.ttf Family(arial) style(italic) Italic: true Bold: true"),
      indexed.end());
  // One "Font Indexed!" per new family: dejavu sans, arial, mactypo, winfamily.
  EXPECT_EQ(std::count(indexed.begin(), indexed.end(), "FontManager: Font Indexed!"), 4);

  // The first font of the first family is current: the bold face sorts first.
  FONT* bold = Listed(library, "DejaVuSans-Bold.ttf");
  EXPECT_EQ(FONT::GetCurrent(), bold);
  EXPECT_EQ(bold->GetFamily(), "dejavu sans");
  EXPECT_EQ(bold->GetFlags(), FONT::STYLE_BOLD);

  // Filed by family and flags; the first of a family and style wins.
  EXPECT_EQ(library->GetFiled("arial", 0), Listed(library, "a-sans.ttf"));
  EXPECT_EQ(library->GetFiled("arial", 1), Listed(library, "b-sans-bold.ttf"));
  EXPECT_EQ(library->GetFiled("arial", 2), Listed(library, "c-sans-italic.ttf"));
  EXPECT_EQ(library->GetFiled("arial", 3), Listed(library, "heavy-italic.ttf"));
  EXPECT_EQ(library->GetFiled("dejavu sans", 0), Listed(library, "DejaVuSans.ttf"));
  // Only name id 1 says "Arial Black": bold by the name, italic by OS/2.
  EXPECT_EQ(Listed(library, "heavy.ttf")->GetFlags(), FONT::STYLE_BOLD);
  EXPECT_EQ(Listed(library, "heavy-italic.ttf")->GetFlags(), FONT::STYLE_BOLD | FONT::STYLE_ITALIC);
  // "heavy" (bold, like b-sans-bold) and "small" (regular dejavu sans) are
  // listed and loaded, but not filed and without an atlas.
  for (const char* file : {"heavy.ttf", "small.ttf", "b-sans-bold.ttf", "DejaVuSans.ttf"}) {
    SCOPED_TRACE(file);
    FONT* font = Listed(library, file);
    ASSERT_NE(font->GetTTF(), nullptr);
    EXPECT_TRUE(font->GetFamily().empty());
    EXPECT_EQ(font->GetMaterial(), nullptr);
    EXPECT_EQ(font->GetAtlasImage(), nullptr);
    EXPECT_EQ(font->GetAtlasScale(), 0.0f);
  }
  // Refused ones stay listed, read but without TrueType data.
  for (const char* file : {"cff-only.otf", "notafont"}) {
    FONT* font = Listed(library, file);
    EXPECT_TRUE(font->IsLoaded());
    EXPECT_EQ(font->GetTTF(), nullptr);
    EXPECT_TRUE(font->GetFamily().empty());
  }
}

// The program asked to end while the load indexes the fonts: each new
// family is still filed, but makes and publishes no atlas (the distance
// fields of its glyphs take the load long), and says so.
TEST_F(EntityFontLibrary, AStopRequestLeavesEachFamilyWithoutAnAtlas) {
  QUORL::DEBUG::SetLevel(0);
  TTF::SetSignedDistanceField(true);
  LogCapture log;
  QUORL::STOPREQUEST::Request();
  FONT::LIBRARY* library = FONT::LIBRARY::Instance();
  QUORL::STOPREQUEST::Clear();
  FONT* arial = library->GetFiled("arial", 0);
  ASSERT_NE(arial, nullptr);
  EXPECT_EQ(arial->GetAtlasTexture(), nullptr);
  EXPECT_EQ(arial->GetMaterial(), nullptr);
  EXPECT_EQ(QUORL::MATERIAL::LIBRARY::Instance()->FindTexture("sdf_atlas:arial"), nullptr);
  std::vector<std::string> stopped;
  for (const std::string& line : log.TextsFrom("QUORL::FONT::IndexFont"))
    if (line.find("no atlas made") != std::string::npos) stopped.push_back(line);
  EXPECT_EQ(stopped.size(), 4u);  // dejavu sans, arial, mactypo, winfamily
  EXPECT_NE(std::find(stopped.begin(), stopped.end(), "a-sans.ttf: no atlas made: the program is ending"),
            stopped.end());
}

TEST_F(EntityFontLibrary, FirstFontOfAFamilyPublishesItsAtlas) {
  FONT::LIBRARY* library = FONT::LIBRARY::Instance();
  FONT* arial = library->GetFiled("arial", 0);
  ASSERT_NE(arial, nullptr);
  EXPECT_EQ(arial->GetFamily(), "arial");

  QUORL::MATERIAL::LIBRARY* materials = QUORL::MATERIAL::LIBRARY::Instance();
  QUORL::MATERIAL* material = materials->Find("sdf:atlas:arial");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(arial->GetMaterial(), material);
  QUORL::TEXTURE* texture = materials->FindTexture("sdf_atlas:arial");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(material->GetTexture(0), texture);
  EXPECT_EQ(arial->GetAtlasTexture(), texture);
  EXPECT_TRUE(texture->IsSmooth());

  // The image shows the atlas's own pixels, one channel, without a copy.
  TTF::ATLAS& atlas = arial->GetTTF()->GetAtlas();
  QUORL::IMAGE* image = arial->GetAtlasImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(texture->GetImage(), image);
  EXPECT_EQ(atlas.GetImage(), image);
  EXPECT_EQ(image->GetFrame(0), atlas.GetPixels());
  EXPECT_EQ(image->GetWidth(), atlas.GetWidth());
  EXPECT_EQ(image->GetHeight(), atlas.GetHeight());
  EXPECT_EQ(image->GetChannels(), 1);
  EXPECT_EQ(atlas.GetTexture()->GetImage(), image);
  EXPECT_EQ(atlas.GetShaderName(), "text");

  const float scale = stbtt_ScaleForPixelHeight(arial->GetTTF()->GetFontInfo(), 64);
  EXPECT_FLOAT_EQ(arial->GetAtlasScale(), scale);
  EXPECT_EQ(arial->GetPixelHeight(), 64);

  // Space metrics: font units for the advance, pixels at 64 for the rest.
  int advance = 0, bearing = 0, ascent = 0, descent = 0, gap = 0;
  stbtt_GetCodepointHMetrics(arial->GetTTF()->GetFontInfo(), ' ', &advance, &bearing);
  stbtt_GetFontVMetrics(arial->GetTTF()->GetFontInfo(), &ascent, &descent, &gap);
  const FONT::SPACEMETRICS& space = arial->GetSpaceMetrics();
  EXPECT_EQ(space.advance, float(advance));
  EXPECT_EQ(space.ascent, int(ascent * scale));
  EXPECT_EQ(space.descent, int(descent * scale));
  EXPECT_EQ(space.lineHeight, space.ascent + space.lineGap - space.descent);

  // Every new family has its own pair.
  for (const char* family : {"dejavu sans", "mactypo", "winfamily"}) {
    EXPECT_NE(materials->Find(std::string("sdf:atlas:") + family), nullptr) << family;
    EXPECT_NE(materials->FindTexture(std::string("sdf_atlas:") + family), nullptr) << family;
  }
}

TEST_F(EntityFontLibrary, FindByFileNameElseByFamily) {
  FONT::LIBRARY* library = FONT::LIBRARY::Instance();
  FONT* regular = Listed(library, "a-sans.ttf");
  // Only the first font of a family records it: flags 1 finds no bold by
  // family, and the regular one is the candidate.
  for (int32_t flags : {0, 1, 2}) {
    FONT::SetCurrent(nullptr);
    EXPECT_EQ(library->Find("arial", flags), regular) << flags;
    EXPECT_EQ(FONT::GetCurrent(), regular);
  }
  FONT* bold = library->Find("b-sans-bold.ttf", 0);
  EXPECT_EQ(bold, Listed(library, "b-sans-bold.ttf"));
  EXPECT_EQ(FONT::GetCurrent(), bold);
  LogCapture log;
  EXPECT_EQ(library->Find("nosuch"), nullptr);
  EXPECT_EQ(library->Find("Arial"), nullptr);  // families are lower case
  EXPECT_EQ(library->Find("nosuch"), nullptr);
  EXPECT_EQ(FONT::GetCurrent(), bold);
  // One line for each name missed, naming the font texts keep (a font that
  // records no family by its file).
  const std::vector<LogLine> missed = log.From("QUORL::FONT::LIBRARY::Find");
  ASSERT_EQ(missed.size(), 2u);
  EXPECT_EQ(missed[0].level, QUORL::DEBUG::LEVEL_WARNING);
  EXPECT_EQ(missed[0].text, "No font \"nosuch\": texts use \"b-sans-bold.ttf\" instead");
  EXPECT_EQ(missed[1].text, "No font \"Arial\": texts use \"b-sans-bold.ttf\" instead");
  FONT::SetCurrent(nullptr);
  EXPECT_EQ(library->Find("gone"), nullptr);
  EXPECT_EQ(log.From("QUORL::FONT::LIBRARY::Find").back().text,
            "No font \"gone\" nor a current one: texts are not drawn");
  FONT::SetCurrent(bold);
  // The family's first font is bold: asked for regular, it is the candidate.
  EXPECT_EQ(library->Find("dejavu sans", 0), Listed(library, "DejaVuSans-Bold.ttf"));
}

TEST_F(EntityFontLibrary, DestroyForgetsTheCurrentFontAndListsAgainAfter) {
  FONT::LIBRARY* library = FONT::LIBRARY::Instance();
  ASSERT_NE(FONT::GetCurrent(), nullptr);
  ASSERT_NE(library->Find("arial")->GetTTF()->GetAtlas().GetPixels(), nullptr);
  FONT::LIBRARY::Destroy();  // frees every atlas once: ASan watches
  EXPECT_EQ(FONT::GetCurrent(), nullptr);
  FONT::LIBRARY::Destroy();  // a second time does nothing

  TTF::SetSignedDistanceField(true);
  FONT::LIBRARY* again = FONT::LIBRARY::Instance();
  EXPECT_EQ(again->GetFonts().size(), 12u);
  FONT* arial = again->Find("arial");
  ASSERT_NE(arial, nullptr);
  EXPECT_EQ(arial->GetTTF()->GetAtlas().GetShaderName(), "textsdf");
  // The material library's texture of the family now shows the new atlas.
  EXPECT_EQ(QUORL::MATERIAL::LIBRARY::Instance()->FindTexture("sdf_atlas:arial")->GetImage(), arial->GetAtlasImage());
}

TEST_F(EntityFontLibrary, AFontOutsideTheLibraryOpensAndIndexesAlone) {
  FONT font;
  EXPECT_FALSE(font.Open("nothere.ttf"));
  EXPECT_FALSE(font.IsLoaded());
  EXPECT_FALSE(font.OpenTTF("notafont"));
  EXPECT_EQ(font.GetTTF(), nullptr);
  EXPECT_EQ(font.GetStyleFlags(), 0);
  // An empty file is said to be one, not left to show as a missing atlas.
  {
    LogCapture log;
    std::ofstream(FontFolder::Path("empty-outside.ttf"));
    EXPECT_FALSE(font.Open("empty-outside.ttf"));
    std::remove(FontFolder::Path("empty-outside.ttf").c_str());
    EXPECT_EQ(log.TextsFrom("QUORL::FONT::Open"),
              std::vector<std::string>{"Font file " + FontFolder::Path("empty-outside.ttf") +
                                       " is empty or unreadable: skipped"});
  }
  ASSERT_TRUE(font.Open("c-sans-italic.ttf"));
  EXPECT_TRUE(font.Open("c-sans-italic.ttf"));  // read once
  EXPECT_TRUE(font.IndexFont());
  TTF* ttf = font.GetTTF();
  EXPECT_TRUE(font.IndexFont());  // once
  EXPECT_EQ(font.GetTTF(), ttf);
  EXPECT_EQ(font.GetStyleFlags(), FONT::STYLE_ITALIC);
  EXPECT_EQ(font.GetMaterial(), nullptr);  // no library to file it in
}

// ---------------------------------------------------------------- outlines

class EntityFontOutline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FontFolder::Make(); }
  static void TearDownTestSuite() { FontFolder::Remove(); }
};

TEST_F(EntityFontOutline, ShapesFollowTheGlyphOutlines) {
  TTF font;
  ASSERT_TRUE(font.Load("small.ttf"));

  // 'O': an outer contour and a hole, quadratic segments as anchor, anchor,
  // control.
  GRPSHAPE* o = font.BuildShape(font.FindGlyph('O'));
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->contours.size(), 2u);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBox(font.GetFontInfo(), font.FindGlyph('O'), &x0, &y0, &x1, &y1);
  const float midY = (y0 + y1) / 2.0f;
  EXPECT_FALSE(o->ContainsPoint((x0 + x1) / 2.0f, midY));  // the hole
  EXPECT_TRUE(o->ContainsPoint(x0 + 40.0f, midY));         // the ring
  EXPECT_FALSE(o->ContainsPoint(x0 - 10.0f, midY));
  for (GRPSPLINE* contour : o->contours) {
    ASSERT_FALSE(contour->points.empty());
    EXPECT_EQ(contour->points[0]->type, GRPSPLINE::POINT::LINE);  // the move
    int quadratic = 0;
    for (size_t i = 1; i + 2 < contour->points.size(); ++i)
      if (contour->points[i]->type == GRPSPLINE::POINT::QUADRATIC &&
          contour->points[i + 1]->type == GRPSPLINE::POINT::QUADRATIC &&
          contour->points[i + 2]->type == GRPSPLINE::POINT::CONTROL) {
        ++quadratic;
        i += 2;
      }
    EXPECT_GT(quadratic, 0);
  }
  delete o;

  // 'I': one rectangle of line points spanning the glyph box.
  GRPSHAPE* i = font.BuildShape(font.FindGlyph('I'));
  ASSERT_NE(i, nullptr);
  ASSERT_EQ(i->contours.size(), 1u);
  stbtt_GetGlyphBox(font.GetFontInfo(), font.FindGlyph('I'), &x0, &y0, &x1, &y1);
  GRPBB& box = i->contours[0]->ComputeBoundingBox();
  EXPECT_EQ(box.minimum.x, float(x0));
  EXPECT_EQ(box.maximum.y, float(y1));
  for (const GRPSPLINE::POINT* point : i->contours[0]->points) EXPECT_EQ(point->type, GRPSPLINE::POINT::LINE);
  delete i;

  EXPECT_EQ(font.BuildShape(font.FindGlyph(' ')), nullptr);  // no outline
  EXPECT_EQ(font.BuildShape(-1), nullptr);
  EXPECT_EQ(font.BuildShape(font.GetNumGlyphs()), nullptr);
}

TEST_F(EntityFontOutline, BuildingEveryShapeKeepsTheRenderedGlyphs) {
  TTF font;
  ASSERT_TRUE(font.Load("small.ttf"));
  uint8_t* bitmap = font.RenderGlyph('A');
  ASSERT_NE(bitmap, nullptr);
  font.BuildShape();
  EXPECT_EQ(font.GetState(), TTF::STATE_OUTLINES);
  EXPECT_EQ(font.GetPixelHeight(), 64.0f);

  // Glyph index 'A' (65) exists in the font: its outline must not replace
  // the rendered glyph of code point 65.
  ASSERT_GT(font.GetNumGlyphs(), 65);
  EXPECT_EQ(font.GetGlyph('A')->bitmap, bitmap);
  EXPECT_EQ(font.GetGlyph('A')->key, uint32_t('A'));

  const int32_t a = font.FindGlyph('A');
  const TTF::GLYPH* outline = font.GetOutline(a);
  ASSERT_NE(outline, nullptr);
  stbtt_vertex* vertices = nullptr;
  const int count = stbtt_GetGlyphShape(font.GetFontInfo(), a, &vertices);
  ASSERT_EQ(outline->outline.size(), size_t(count));
  for (int v = 0; v < count; ++v) {
    EXPECT_EQ(outline->outline[v].type, vertices[v].type);
    EXPECT_EQ(outline->outline[v].x, float(vertices[v].x));
    EXPECT_EQ(outline->outline[v].cy, float(vertices[v].cy));
  }
  stbtt_FreeShape(font.GetFontInfo(), vertices);
  ASSERT_NE(font.GetShape(a), nullptr);
  EXPECT_EQ(font.GetShape(a)->contours.size(), 2u);  // 'A' has a counter
  EXPECT_EQ(font.GetShape(font.FindGlyph(' ')), nullptr);
  font.BuildShape();  // once only
  EXPECT_EQ(font.GetOutline(a), outline);
}

}  // namespace
