// QUORL::TEXT layout with hand-made glyph records (so every position is
// known), and MESH::Text with the fixture fonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FONT.h"
#include "IMAGE.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "STOPREQUEST.h"
#include "TEXT.h"
#include "TTF.h"
#include "font_fixture.h"

using QUORL::BOUNDINGBOXFLAG;
using QUORL::FONT;
using QUORL::MESH;
using QUORL::TEXT;
using QUORL::TTF;
using QUORL::VERTEX;

namespace {

class EntityTextLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FontFolder::Make(); }
  static void TearDownTestSuite() { FontFolder::Remove(); }

  // A font whose atlas records are replaced by hand-made ones: every
  // letter 8 x 12 pixels, 2 of them below the baseline, advancing 10; the
  // space advances 5 (or as set). Atlas scale 1 and size 64 make font units
  // output units.
  void SetUp() override {
    ASSERT_TRUE(font.OpenTTF("small.ttf"));
    TTF::ATLAS& atlas = font.GetTTF()->GetAtlas();
    ASSERT_NE(atlas.GetPixels(), nullptr);
    lineStep = int(float(int(atlas.GetAscent() - atlas.GetDescent())));
    std::map<uint32_t, TTF::GLYPHINFO>& records = atlas.GetGlyphRecords();
    records.clear();
    float cell = 0;
    for (uint32_t c : std::u32string(U"abcdefghijklmnopqrstuvwxyzV!")) {
      TTF::GLYPHINFO& glyph = records[c];
      glyph.bitmapWidth = 8;
      glyph.bitmapHeight = 12;
      glyph.textureX = cell;
      glyph.textureY = 0.5f;
      glyph.textureWidth = 0.01f;
      glyph.textureHeight = 0.02f;
      glyph.y1 = 2;
      glyph.metrics.advance = 10;
      cell += 0.01f;
    }
    SetSpaceAdvance(5);
  }
  void TearDown() override { MESH::LIBRARY::Destroy(); }

  void SetSpaceAdvance(float advance) { font.GetTTF()->GetAtlas().GetGlyphRecords()[' '].metrics.advance = advance; }

  // A text of the hand-made font, built with the box.
  std::unique_ptr<TEXT> Make(const std::string& value, float width, int32_t flag) {
    auto text = std::make_unique<TEXT>();
    text->SetFont(&font);
    text->SetSize(64);
    text->SetAtlasScale(1);
    BOUNDINGBOXFLAG box;
    box.width = width;
    box.flag = flag;
    text->SetLayoutBox(box);
    text->SetAlignment(flag);
    text->SetText(value);
    return text;
  }

  // Left edge and baseline of quad i (its first vertex is the bottom left).
  static float Left(const TEXT& text, int quad) { return text.GetVertices()[6 * quad].position[0]; }
  static float Baseline(const TEXT& text, int quad) { return text.GetVertices()[6 * quad].position[1] + 2; }

  FONT font;
  int lineStep = 0;
};

TEST_F(EntityTextLayout, OneLineOfQuadsWithoutWrapping) {
  std::unique_ptr<TEXT> text = Make("Victoria!", 0, 0);  // flag 0: no wrapping, left
  ASSERT_EQ(text->GetVertexCount(), 54u);
  ASSERT_EQ(text->GetIndexCount(), 54u);
  for (uint32_t i = 0; i < 54; ++i) ASSERT_EQ(text->GetIndices()[i], i);

  const TTF::GLYPHINFO& bang = font.GetTTF()->GetAtlas().GetGlyphRecords().at('!');
  const VERTEX* v = text->GetVertices() + 6 * 8;  // the '!'
  const float u0 = bang.textureX, u1 = bang.textureX + 0.01f, v0 = 0.5f, v1 = 0.52f;
  const float expected[6][4] = {{80, -2, u0, v0}, {88, -2, u1, v0}, {88, 10, u1, v1},
                                {80, -2, u0, v0}, {88, 10, u1, v1}, {80, 10, u0, v1}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(v[i].position[0], expected[i][0]);
    EXPECT_FLOAT_EQ(v[i].position[1], expected[i][1]);
    EXPECT_EQ(v[i].position[2], 0.0f);
    EXPECT_FLOAT_EQ(v[i].texCoord[0], expected[i][2]);
    EXPECT_FLOAT_EQ(v[i].texCoord[1], expected[i][3]);
    EXPECT_EQ(v[i].normal[0], 0.0f);
    EXPECT_EQ(v[i].normal[2], 1.0f);
    EXPECT_EQ(v[i].color[3], 0.0f);
  }
  // The bounds' height is the line step.
  EXPECT_EQ(text->GetBounds().height, float(lineStep));
  EXPECT_EQ(text->GetBounds().minX, 0.0f);
  EXPECT_EQ(text->GetBounds().maxX, 88.0f);
}

TEST_F(EntityTextLayout, SeparatorsMakeOneGapAndNoLineBreak) {
  std::unique_ptr<TEXT> text = Make("uno   \ndos", 1000, 1);
  ASSERT_EQ(text->GetVertexCount(), 36u);
  EXPECT_EQ(Left(*text, 3), 35.0f);  // "uno" 30 + one space 5
  EXPECT_EQ(Baseline(*text, 3), Baseline(*text, 0));
  EXPECT_EQ(Baseline(*text, 0), 0.0f);
  // Separators only, or nothing: an empty mesh.
  for (const char* empty : {"", " \r\n "}) {
    std::unique_ptr<TEXT> none = Make(empty, 1000, 1);
    EXPECT_EQ(none->GetVertexCount(), 0u);
    EXPECT_EQ(none->GetIndexCount(), 0u);
  }
}

TEST_F(EntityTextLayout, WithoutABoxEveryWordHasALineAfterAnEmptyOne) {
  std::unique_ptr<TEXT> text = std::make_unique<TEXT>();  // the default box: width 0, flag 1
  text->SetFont(&font);
  text->SetSize(64);
  text->SetAtlasScale(1);
  text->SetText("uno dos");
  ASSERT_EQ(text->GetVertexCount(), 36u);
  EXPECT_EQ(Baseline(*text, 0), float(-lineStep));
  EXPECT_EQ(Baseline(*text, 3), float(-2 * lineStep));
  EXPECT_EQ(Left(*text, 3), 0.0f);
}

TEST_F(EntityTextLayout, WordsWiderThanTheBoxGetLinesOfTheirOwn) {
  // 40, 20, 60, 10 in a box of 25: an empty line first, then one word a line.
  std::unique_ptr<TEXT> text = Make("abcd ab abcdef a", 25, 1);
  ASSERT_EQ(text->GetVertexCount(), 6u * 13);
  const int firstOfWord[] = {0, 4, 6, 12};
  for (int w = 0; w < 4; ++w) {
    EXPECT_EQ(Baseline(*text, firstOfWord[w]), float(-(w + 1) * lineStep)) << w;
    EXPECT_EQ(Left(*text, firstOfWord[w]), 0.0f) << w;
  }
  for (int i = 6; i < 12; ++i) EXPECT_EQ(Left(*text, i), float(10 * (i - 6)));  // never broken
  // Words that fit share a line: 20 + 5 + 20 <= 45, strictly.
  std::unique_ptr<TEXT> fits = Make("ab ab", 45, 1);
  EXPECT_EQ(Baseline(*fits, 2), 0.0f);
  std::unique_ptr<TEXT> over = Make("ab ab", 44.9f, 1);
  EXPECT_EQ(Baseline(*over, 2), float(-lineStep));
}

// Measure gives the bounds a build in the same box would, and leaves the
// mesh (and its bounds) as built; an empty layout measures as the current.
TEST_F(EntityTextLayout, MeasureGivesTheBoundsOfABuildWithoutBuilding) {
  std::unique_ptr<TEXT> text = Make("abcd ab abcdef a", 1000, 3);
  const uint32_t built = text->GetVertexCount();
  const QUORL::BOUNDINGBOX before = text->GetBounds();
  for (float width : {25.0f, 45.0f, 75.0f, 1000.0f}) {
    SCOPED_TRACE(width);
    BOUNDINGBOXFLAG box;
    box.width = width;
    box.flag = 3;
    text->SetLayoutBox(box);
    const QUORL::BOUNDINGBOX measured = text->Measure();
    EXPECT_EQ(text->GetVertexCount(), built);
    EXPECT_EQ(text->GetBounds().minY, before.minY) << "measuring changed the mesh";
    std::unique_ptr<TEXT> other = Make("abcd ab abcdef a", width, 3);
    EXPECT_EQ(measured.minX, other->GetBounds().minX);
    EXPECT_EQ(measured.maxX, other->GetBounds().maxX);
    EXPECT_EQ(measured.minY, other->GetBounds().minY);
    EXPECT_EQ(measured.maxY, other->GetBounds().maxY);
  }
  std::unique_ptr<TEXT> empty = Make(" ", 100, 3);
  EXPECT_EQ(empty->Measure().maxY, empty->GetBounds().maxY);
}

TEST_F(EntityTextLayout, AlignmentsPlaceTheLine) {
  struct ALIGNCASE {
    int32_t mode;
    float first, second;
  };
  // Two words of 100 with a space of 10 in a box of 400: the line is 210.
  SetSpaceAdvance(10);
  for (const ALIGNCASE& c : {ALIGNCASE{1, 0, 110}, ALIGNCASE{2, 190, 300}, ALIGNCASE{3, 95, 205}, ALIGNCASE{4, 0, 195},
                             ALIGNCASE{7, 0, 110}}) {
    SCOPED_TRACE(c.mode);
    std::unique_ptr<TEXT> text = Make("aaaaaaaaaa aaaaaaaaaa", 400, c.mode);
    ASSERT_EQ(text->GetVertexCount(), 120u);
    EXPECT_FLOAT_EQ(Left(*text, 0), c.first);
    EXPECT_FLOAT_EQ(Left(*text, 10), c.second);
  }
  // Centred: a line of 100 in a box of 400 starts at 150.
  EXPECT_FLOAT_EQ(Left(*Make("aaaaaaaaaa", 400, 3), 0), 150.0f);
}

TEST_F(EntityTextLayout, UnknownCodePointsAreZeroSizeQuads) {
  // A lone lead byte at the end is U+FFFD; the tab is no separator; neither
  // has a record.
  std::unique_ptr<TEXT> text = Make("a\tb\xC3", 1000, 1);
  ASSERT_EQ(text->GetVertexCount(), 24u);
  for (int quad : {1, 3}) {
    const float pen = quad == 1 ? 10.0f : 20.0f;
    for (int i = 0; i < 6; ++i) {
      const VERTEX& v = text->GetVertices()[6 * quad + i];
      EXPECT_EQ(v.position[0], pen);
      EXPECT_EQ(v.position[1], 0.0f);
      EXPECT_EQ(v.texCoord[0], 0.0f);
      EXPECT_EQ(v.texCoord[1], 0.0f);
    }
  }
  EXPECT_EQ(Left(*text, 2), 10.0f);  // the tab advanced nothing
  // The atlas is only read.
  EXPECT_EQ(font.GetTTF()->GetAtlas().GetGlyphRecords().count('\t'), 0u);
}

TEST_F(EntityTextLayout, SetTextRebuildsOnlyForANewText) {
  std::unique_ptr<TEXT> text = Make("ab", 100, 1);
  EXPECT_TRUE(text->IsChanged());
  const VERTEX* before = text->GetVertices();
  text->SetText("ab");
  EXPECT_EQ(text->GetVertices(), before);
  EXPECT_EQ(text->GetVertexCount(), 12u);
  text->SetText("abc");
  EXPECT_EQ(text->GetVertexCount(), 18u);
  EXPECT_EQ(text->GetText(), "abc");

  // A copy has arrays of its own and the same layout members.
  TEXT copy(*text);
  EXPECT_NE(copy.GetVertices(), text->GetVertices());
  EXPECT_EQ(copy.GetVertexCount(), 18u);
  EXPECT_EQ(copy.GetFont(), &font);
  EXPECT_EQ(copy.GetText(), "abc");
  EXPECT_EQ(copy.GetLayoutBox().width, 100.0f);
  EXPECT_TRUE(copy.IsChanged());
}

TEST_F(EntityTextLayout, NoFontGivesAnEmptyMeshAndALogLine) {
  QUORL::DEBUG::SetLevel(0);
  LogCapture log;
  TEXT text;
  text.SetSize(64);
  text.SetText("abc");
  EXPECT_EQ(text.GetVertexCount(), 0u);
  EXPECT_EQ(log.From("QUORL::TEXT::Build").size(), 1u);
  FONT refused;
  EXPECT_FALSE(refused.OpenTTF("notafont"));
  text.SetFont(&refused);
  text.SetText("abcd");
  EXPECT_EQ(text.GetVertexCount(), 0u);
}

TEST_F(EntityTextLayout, AStopRequestLeavesTheTextEmptyUntilItIsCleared) {
  QUORL::DEBUG::SetLevel(0);
  LogCapture log;
  // Long enough for the layout to look at the request part way, too.
  std::string words;
  for (int i = 0; i < 5000; ++i) words += "abc ";
  QUORL::STOPREQUEST::Request();
  std::unique_ptr<TEXT> text = Make(words, 100, 1);
  QUORL::STOPREQUEST::Clear();
  EXPECT_EQ(text->GetVertexCount(), 0u);
  EXPECT_EQ(log.From("QUORL::TEXT::Build").size(), 1u);
  text->SetText(words + "v");
  EXPECT_EQ(text->GetVertexCount(), 6u * 15001u);
}

// ---------------------------------------------------------------- MESH::Text

class EntityTextMesh : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FontFolder::Make(); }
  static void TearDownTestSuite() { FontFolder::Remove(); }
  void TearDown() override {
    MESH::LIBRARY::Destroy();
    FONT::LIBRARY::Destroy();
    QUORL::MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
  }
};

TEST_F(EntityTextMesh, MadeFromTheCurrentFontNamedAndRegistered) {
  // The first call makes the library, whose first font becomes current.
  TEXT* first = MESH::Text("Victoria!", 64);
  ASSERT_NE(FONT::GetCurrent(), nullptr);
  EXPECT_EQ(first->GetFont(), FONT::GetCurrent());

  FONT* arial = FONT::LIBRARY::Instance()->Find("arial");
  ASSERT_NE(arial, nullptr);
  BOUNDINGBOXFLAG box;
  box.width = 2000;
  box.flag = 3;
  TEXT* text = MESH::Text("Victoria!", 32, &box);
  EXPECT_EQ(text->GetFont(), arial);
  EXPECT_EQ(text->GetSize(), 32.0f);
  EXPECT_EQ(text->GetAlignment(), 3);
  EXPECT_EQ(text->GetLayoutBox().width, 2000.0f);
  EXPECT_EQ(text->GetAtlasScale(), arial->GetTTF()->GetAtlas().GetScale());
  EXPECT_EQ(text->GetText(), "Victoria!");
  EXPECT_EQ(text->GetVertexCount(), 54u);

  char address[32];
  std::snprintf(address, sizeof(address), "%p", static_cast<void*>(text));
  EXPECT_EQ(text->GetName(), std::string("ZText") + address);
  EXPECT_EQ(MESH::LIBRARY::Instance()->Find(text->GetName()), text);

  // Real glyphs at half size: 'V' starts where the advance of 'V' ends,
  // and the quads are the bitmaps scaled by k = 0.5, the centred line in
  // the middle of the box.
  const TTF::ATLAS& atlas = arial->GetTTF()->GetAtlas();
  const float s = atlas.GetScale() * 0.5f;
  const TTF::GLYPHINFO& v = arial->GetTTF()->GetAtlas().GetGlyphRecords().at('V');
  const TTF::GLYPHINFO& i = arial->GetTTF()->GetAtlas().GetGlyphRecords().at('i');
  const VERTEX* vertices = text->GetVertices();
  EXPECT_NEAR(vertices[6].position[0] - vertices[0].position[0], v.metrics.advance * s, 1e-3f);
  EXPECT_NEAR(vertices[1].position[0] - vertices[0].position[0], v.bitmapWidth * 0.5f, 1e-4f);
  EXPECT_NEAR(vertices[2].position[1] - vertices[1].position[1], v.bitmapHeight * 0.5f, 1e-4f);
  EXPECT_NEAR(vertices[6].position[1], -i.y1 * 0.5f, 1e-4f);
  float width = 0;
  for (char c : std::string("Victoria!")) width += atlas.GetGlyphRecords().at(uint32_t(c)).metrics.advance * s;
  EXPECT_NEAR(vertices[0].position[0], (2000 - width) / 2, 1e-2f);

  // Without a box: wrapping at width 0, one word a line after an empty one.
  TEXT* wrapped = MESH::Text("uno dos", 64);
  EXPECT_EQ(wrapped->GetAlignment(), 1);
  const int32_t step = int32_t(float(int32_t(atlas.GetLineHeight())) * atlas.GetScale());
  EXPECT_EQ(wrapped->GetBounds().height, float(step));
  EXPECT_NEAR(wrapped->GetVertices()[0].position[1], -step - atlas.GetGlyphRecords().at('u').y1, 1e-3f);
}

TEST_F(EntityTextMesh, ThreadsAskingFirstShareOneLibraryAndAtlas) {
  // The load thread and the main thread may both be first: one library is
  // listed, each family's atlas built once, and every text laid out alike.
  std::vector<TEXT*> texts(4, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < texts.size(); ++i)
    threads.emplace_back([&texts, i] { texts[i] = MESH::Text("Victoria!", 64); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(FONT::LIBRARY::Instance()->GetFonts().size(), 12u);
  for (TEXT* text : texts) {
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetFont(), texts[0]->GetFont());
    ASSERT_EQ(text->GetVertexCount(), 54u);
    for (uint32_t v = 0; v < 54; ++v)
      ASSERT_EQ(text->GetVertices()[v].position[0], texts[0]->GetVertices()[v].position[0]);
  }
  EXPECT_EQ(MESH::LIBRARY::Instance()->Find(texts[3]->GetName()), texts[3]);
}

}  // namespace
