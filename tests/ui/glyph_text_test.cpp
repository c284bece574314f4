// Glyph elements of DejaVu Sans and the texts laid from them: outlines in
// scene units (font units / 6853), the blank space, faces and walls of an
// extruded glyph, alignment, kerning, the shared glyph cache, fitting a text
// to a width and pixel text over the glyph atlas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DejaVuFontsFolder.h"
#include "GRPELEMENT.h"
#include "GRPFONT.h"
#include "GRPMESH.h"
#include "GRPNODE.h"
#include "GRPSCENE.h"
#include "GRPTEXTCONTAINER.h"

namespace {

// Builds glyph elements, text meshes and text boxes from one DejaVu Sans font and compares their
// geometry with metrics read from the same font file. Expected positions are sums of advance,
// kerning and bearing in font units, divided by this constant to give scene units. The font is
// opened once for the suite, and its glyph cache and description are reset before each test, so
// tests may run in any order. The pixel text test works on the glyph atlas instead, in whole
// pixels with y growing down.
constexpr float kUnits = 6853.0f;

// Starts inside out, so the first vertex sets all four limits. A range over no vertices keeps its
// minimum above its maximum.
struct RANGE {
  float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX;
};

// Covers vertices from first up to but not including last; a negative last means the end of the
// mesh. Starting at the vertex count of an earlier glyph measures the glyph after it alone.
RANGE RangeOf(GRPMESH* mesh, int32_t first = 0, int32_t last = -1) {
  RANGE range;
  if (last < 0) last = mesh->GetVertexCount();
  for (int32_t i = first; i < last; ++i) {
    const GRPMESH::VERTEX& v = mesh->GetVertices()[i];
    range.minX = std::min(range.minX, v.position[0]);
    range.maxX = std::max(range.maxX, v.position[0]);
    range.minY = std::min(range.minY, v.position[1]);
    range.maxY = std::max(range.maxY, v.position[1]);
  }
  return range;
}

// One font for the suite (opening makes every outline of the font); each
// test starts with an empty glyph cache and the default description.
class GlyphText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new DejaVuFontsFolder;
    shared = new GRPFONT;
    // If the folder is not ready the font stays without a file, and the assertion in SetUp then
    // fails each test instead of letting it use a null file.
    if (folder->ready) shared->Open("DejaVuSans.ttf");
  }
  static void TearDownTestSuite() {
    delete shared;
    delete folder;
  }
  void SetUp() override {
    ASSERT_NE(shared->GetFile(), nullptr);
    // The table holds plain pointers, so clearing it alone would leak the elements. Text boxes
    // share the meshes of these elements, so no box may outlive its test; the tests keep theirs in
    // unique_ptr or delete them by scope.
    for (auto& entry : font.GetGlyphElementTable()) delete entry.second;
    font.GetGlyphElementTable().clear();
    font.SetDescription(GRPFONTDESCRIPTION());
  }
  // Font units of the glyph's horizontal metrics.
  int Advance(uint32_t code) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(font.GetFile()->GetFontInfo(), int(code), &advance, &bearing);
    return advance;
  }
  int Bearing(uint32_t code) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(font.GetFile()->GetFontInfo(), int(code), &advance, &bearing);
    return bearing;
  }

  static inline DejaVuFontsFolder* folder = nullptr;
  static inline GRPFONT* shared = nullptr;
  // Bound anew for each fixture object, which GoogleTest makes after SetUpTestSuite has filled the
  // pointer.
  GRPFONT& font = *shared;
};

TEST_F(GlyphText, LetterAIsItsOutlineInSceneUnits) {
  std::unique_ptr<GRPELEMENT> a(font.CreateGlyphElement('A'));
  ASSERT_NE(a, nullptr);
  // The name is the decimal character code in brackets.
  EXPECT_EQ(a->GetName(), "[65]");
  EXPECT_EQ(a->GetRenderMode(), 4);
  EXPECT_FALSE(a->IsInstance());
  GRPMESH* mesh = a->GetMesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_GT(mesh->GetIndexCount(), 0);
  EXPECT_EQ(mesh->GetIndexCount() % 3, 0);
  // An index at or past the vertex count would make a draw read outside the vertex data.
  for (int32_t i = 0; i < mesh->GetIndexCount(); ++i) ASSERT_LT(int32_t(mesh->GetIndices()[i]), mesh->GetVertexCount());

  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetCodepointBox(font.GetFile()->GetFontInfo(), 'A', &x0, &y0, &x1, &y1);
  const RANGE range = RangeOf(mesh);
  EXPECT_NEAR(range.minX, x0 / kUnits, 1e-6);
  EXPECT_NEAR(range.maxX, x1 / kUnits, 1e-6);
  EXPECT_NEAR(range.minY, y0 / kUnits, 1e-6);
  EXPECT_NEAR(range.maxY, y1 / kUnits, 1e-6);
  // Without extrusion the whole glyph lies in the plane z = 0.
  for (int32_t i = 0; i < mesh->GetVertexCount(); ++i) EXPECT_EQ(mesh->GetVertices()[i].position[2], 0.0f);

  const GRPBB& box = a->GetBoundingBox();
  EXPECT_FLOAT_EQ(box.advancewidth, Advance('A') / kUnits);
  EXPECT_FLOAT_EQ(box.leftsidebearing, Bearing('A') / kUnits);
  EXPECT_FLOAT_EQ(box.lineheight, font.GetLineHeight());
  EXPECT_FALSE(box.emptyglyph);
}

TEST_F(GlyphText, SpaceIsAnEmptyFlaggedElementWithItsAdvance) {
  std::unique_ptr<GRPELEMENT> space(font.CreateGlyphElement(' '));
  ASSERT_NE(space, nullptr);
  ASSERT_NE(space->GetMesh(), nullptr);
  EXPECT_EQ(space->GetMesh()->GetVertexCount(), 0);
  // A blank is told from a failed glyph by this flag: the element and its mesh exist, the mesh has
  // no vertices, and the advance is still there to move the pen.
  EXPECT_TRUE(space->GetBoundingBox().emptyglyph);
  EXPECT_FLOAT_EQ(space->GetBoundingBox().advancewidth, font.GetSpaceAdvance());
  EXPECT_TRUE(space->GetName().empty());
  EXPECT_EQ(font.GetStatus(), GRPFONT::STATUS_OK);
}

TEST_F(GlyphText, BackFaceAndExtrusionGiveTwoFacesOneUnitApartWithWalls) {
  GRPFONTDESCRIPTION description;
  description.back = true;
  // Extrusion is given in font units, so kUnits comes out as a depth of exactly 1 in the scene.
  description.extrude = kUnits;
  font.SetDescription(description);
  std::unique_ptr<GRPELEMENT> a(font.CreateGlyphElement('A'));
  ASSERT_NE(a, nullptr);
  GRPMESH* mesh = a->GetMesh();
  int front = 0, back = 0, walls = 0;
  for (int32_t i = 0; i < mesh->GetVertexCount(); ++i) {
    const GRPMESH::VERTEX& v = mesh->GetVertices()[i];
    const float z = v.position[2];
    ASSERT_TRUE(std::fabs(z) < 1e-6 || std::fabs(z - 1.0f) < 1e-6) << z;
    // Vertices are sorted by normal and depth: the front face points to +z at z = 0, the back face
    // to -z at z = 1, and wall normals have no z part.
    if (v.normal[2] > 0.5f && z < 0.5f) front++;
    if (v.normal[2] < -0.5f && z > 0.5f) back++;
    if (std::fabs(v.normal[2]) < 1e-3) walls++;
  }
  EXPECT_GT(front, 0);
  // Both faces come from the same outline, so they must have as many vertices as each other.
  EXPECT_EQ(back, front);
  EXPECT_GT(walls, 0);
  EXPECT_NEAR(a->GetBoundingBox().depth, 1.0f, 1e-6);
}

TEST_F(GlyphText, EmptyTextGivesAnEmptyMesh) {
  std::unique_ptr<GRPTEXTELEMENT> text(font.CreateTextElement(nullptr, "", GRPTEXTCONTAINER::ALIGN_LEFT));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->GetMesh(), nullptr);
  EXPECT_EQ(text->GetMesh()->GetVertexCount(), 0);
  EXPECT_EQ(text->GetMesh()->GetIndexCount(), 0);
  EXPECT_TRUE(text->IsReady());
}

TEST_F(GlyphText, AlignmentPlacesTheLineAgainstXZero) {
  const float width = Advance('A') / kUnits;
  const float bearing = Bearing('A') / kUnits;
  // The line is aligned by its advance width, not by the width of the ink. The outline then begins
  // one bearing after the start, which is why the check below adds it.
  const struct {
    int32_t align;
    float start;
  } cases[] = {{GRPTEXTCONTAINER::ALIGN_LEFT, 0.0f},
               {GRPTEXTCONTAINER::ALIGN_CENTER, -width / 2},
               {GRPTEXTCONTAINER::ALIGN_RIGHT, -width}};
  for (const auto& c : cases) {
    std::unique_ptr<GRPTEXTELEMENT> text(font.CreateTextElement(nullptr, "A", c.align));
    ASSERT_NE(text, nullptr);
    EXPECT_NEAR(RangeOf(text->GetMesh()).minX, c.start + bearing, 1e-6) << c.align;
    EXPECT_TRUE(text->GetMesh()->GetVertexCount() > 0);
    // Laying out a text uploads nothing, so it can be done without a GL context, as here.
    EXPECT_FALSE(text->GetMesh()->IsOnGPU());
  }
}

TEST_F(GlyphText, KerningOfAVMovesV) {
  const int kerning = font.GetFile()->GetKerning('A', 'V');
  // With no kerning the position check below would pass even if the layout ignored it.
  ASSERT_LT(kerning, 0);  // DejaVu Sans kerns this pair
  std::unique_ptr<GRPTEXTELEMENT> a(font.CreateTextElement(nullptr, "A", GRPTEXTCONTAINER::ALIGN_LEFT));
  std::unique_ptr<GRPTEXTELEMENT> av(font.CreateTextElement(nullptr, "AV", GRPTEXTCONTAINER::ALIGN_LEFT));
  // Glyphs are appended in text order, so this count is also where V's vertices begin.
  const int32_t aVertices = a->GetMesh()->GetVertexCount();
  GRPMESH* mesh = av->GetMesh();
  ASSERT_GT(mesh->GetVertexCount(), aVertices);
  const RANGE v = RangeOf(mesh, aVertices);
  EXPECT_NEAR(v.minX, (Advance('A') + kerning + Bearing('V')) / kUnits, 1e-6);
  // The indices of V follow on from A's vertices.
  for (int32_t i = a->GetMesh()->GetIndexCount(); i < mesh->GetIndexCount(); ++i)
    EXPECT_GE(int32_t(mesh->GetIndices()[i]), aVertices);
}

TEST_F(GlyphText, GlyphsAreBuiltOncePerFontAndShared) {
  std::unique_ptr<GRPTEXTELEMENT> first(font.CreateTextElement(nullptr, "AA", GRPTEXTCONTAINER::ALIGN_LEFT));
  ASSERT_EQ(font.GetGlyphElementTable().size(), 1u);
  GRPELEMENT* glyph = font.GetGlyphElementTable().begin()->second;
  std::unique_ptr<GRPTEXTELEMENT> second(font.CreateTextElement(nullptr, "A A", GRPTEXTCONTAINER::ALIGN_LEFT));
  EXPECT_EQ(font.GetGlyphElementTable().size(), 2u);  // A and the space
  // The table's order is not assumed: with two entries, the first A must be at one end or the
  // other.
  EXPECT_EQ(
      font.GetGlyphElementTable().begin()->second == glyph || font.GetGlyphElementTable().rbegin()->second == glyph,
      true);
  // The space only moves the pen: both lines hold two copies of A.
  EXPECT_EQ(first->GetMesh()->GetVertexCount(), second->GetMesh()->GetVertexCount());
  GRPFILETTF* file = font.GetFile();
  // The last A stands after A and kerning(A, A) in "AA", but after A, kerning(A, space), the space
  // and kerning(space, A) in "A A". The advance of the first A cancels out, leaving this
  // difference.
  const float moved = font.GetSpaceAdvance() + file->GetKerningEm('A', ' ') + file->GetKerningEm(' ', 'A') -
                      file->GetKerningEm('A', 'A');
  EXPECT_NEAR(RangeOf(second->GetMesh()).maxX - RangeOf(first->GetMesh()).maxX, moved, 1e-6);
}

TEST_F(GlyphText, PercentSignsStayTextAndNumbersShowThroughTheMask) {
  std::unique_ptr<GRPTEXTELEMENT> text(font.CreateTextElement(nullptr, "50%d%s", GRPTEXTCONTAINER::ALIGN_LEFT));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), "50%d%s");
  // Six characters but five glyphs, since "%" occurs twice.
  EXPECT_EQ(font.GetGlyphElementTable().size(), 5u);
  // The number is formatted by the element's mask and not by the "%d" in its text, and the result
  // replaces the whole text.
  EXPECT_TRUE(text->SetAnimatedProperty(nullptr, GRPPROPERTY::USER_VALUE, 0, 3.14159265358979, 0.0));
  EXPECT_EQ(text->GetText(), "3.14");
}

TEST_F(GlyphText, TextBoxPlacesOneSharedElementPerCharacter) {
  GRPNODE root;
  const float a = Advance('A') / kUnits, v = Advance('V') / kUnits;
  const float kerning = font.GetFile()->GetKerningEm('A', 'V');
  const struct {
    int32_t align;
    float start;
  } cases[] = {{GRPTEXTCONTAINER::ALIGN_LEFT, 0.0f},
               {GRPTEXTCONTAINER::ALIGN_CENTER, -(a + kerning + v) / 2},
               {GRPTEXTCONTAINER::ALIGN_RIGHT, -(a + kerning + v)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.align);
    std::unique_ptr<GRPTEXTBOX> box(font.CreateTextBox(nullptr, &root, "AV", c.align));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetElements().GetSize(), 2u);
    GRPELEMENT* first = box->GetElements().FastGet(0);
    GRPELEMENT* second = box->GetElements().FastGet(1);
    // The cache is keyed by glyph index, not character code, hence FindGlyph. The box's element is
    // its own, but its mesh is the cached one.
    EXPECT_EQ(first->GetMesh(), font.GetGlyphElementTable().at(font.GetFile()->FindGlyph('A'))->GetMesh());
    EXPECT_EQ(second->GetName(), "[86]");
    EXPECT_EQ(second->GetNode()->GetParent(), &root);
    EXPECT_NEAR(first->GetNode()->GetPosition().x, c.start, 1e-6);
    // No bearing here, unlike the mesh tests: the node sits at the pen position and the bearing is
    // already in the glyph's vertices.
    EXPECT_NEAR(second->GetNode()->GetPosition().x, c.start + a + kerning, 1e-6);
    EXPECT_FLOAT_EQ(box->GetLineHeight(), font.GetLineHeight());
  }
  // Setting the same text again changes nothing; a new one rebuilds.
  std::unique_ptr<GRPTEXTBOX> box(font.CreateTextBox(nullptr, &root, "AV", GRPTEXTCONTAINER::ALIGN_LEFT));
  GRPELEMENT* before = box->GetElements().FastGet(0);
  box->SetTextRaw("AV");
  // The same element address shows that nothing was rebuilt.
  EXPECT_EQ(box->GetElements().FastGet(0), before);
  box->SetTextRaw("A");
  EXPECT_EQ(box->GetElements().GetSize(), 1u);
}

// The box makers that take a scene hang the box on a new node of that
// scene; the formatted ones format first, "%" in the result staying as is.
TEST_F(GlyphText, TextBoxesOnNewNodesOfAScene) {
  GRPSCENE scene;
  struct CASE {
    const char* name;
    // A callable, so that each box is made inside the loop, after the scene's nodes have been
    // counted.
    std::function<GRPTEXTBOX*()> make;
    std::string text;
    int32_t align;
  };
  // The first case takes its text as it stands, so "%d" survives. The second passes no alignment
  // and must come out with 2.
  const CASE cases[] = {
      {"in object", [&] { return font.CreateTextBoxInObject(&scene, "A%d", GRPTEXTCONTAINER::ALIGN_LEFT); }, "A%d",
       GRPTEXTCONTAINER::ALIGN_LEFT},
      {"formatted", [&] { return font.FormatTextBox(&scene, "%d%%", 25); }, "25%", 2},
      {"aligned", [&] { return font.FormatTextBoxAligned(&scene, 0, "V%s", "A"); }, "VA", 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t nodes = scene.GetNodes().GetSize();
    std::unique_ptr<GRPTEXTBOX> box(c.make());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetText(), c.text);
    EXPECT_EQ(box->GetAlign(), c.align);
    EXPECT_EQ(box->GetFont(), &font);
    ASSERT_EQ(scene.GetNodes().GetSize(), nodes + 1);
    // The new node is appended, so the old count is its index.
    GRPNODE* node = scene.GetNodes().FastGet(nodes);
    EXPECT_EQ(box->GetRootNode(), node);
    EXPECT_EQ(box->GetElements().GetSize(), c.text.size());
    EXPECT_EQ(box->GetElements().FastGet(0)->GetNode()->GetParent(), node);
    // The box goes first because its elements hang on the node. The node is then taken out of the
    // scene before it is deleted, so the scene keeps no pointer to it and the next case starts
    // from the same count.
    box.reset();
    scene.RemoveNode(node);
    delete node;
  }
  // Without a scene there is no node to hang a box on.
  EXPECT_EQ(font.CreateTextBoxInObject(nullptr, "A", 0), nullptr);
  EXPECT_EQ(font.FormatTextBox(nullptr, "%s", "A"), nullptr);
}

TEST_F(GlyphText, FitTextSplitsAtTheWidthOrALineFeed) {
  const float a = Advance('A') / kUnits;
  // Shared by all cases without clearing, so FitText has to overwrite both strings and not append
  // to them.
  std::string fitted, rest;
  struct CASE {
    float width;
    std::string text, fitted, rest;
  };
  // At a width of 1.5 a, one A fits and the second takes the line to 2 a. That one is still kept,
  // so a fitted line can be wider than asked. The line feed stays at the head of the rest, while a
  // backspace ends up in neither part.
  const CASE cases[] = {
      {100.0f, "AAA", "AAA", ""},        // fits entirely
      {a * 1.5f, "AAA", "AA", "A"},      // the byte that passes the width is kept
      {100.0f, "AB\nCD", "AB", "\nCD"},  // a line feed ends the walk before it
      {100.0f, "A\bB", "AB", ""},        // backspace is skipped
  };
  for (const CASE& c : cases) {
    EXPECT_TRUE(font.FitText(c.width, c.text, fitted, rest));
    EXPECT_EQ(fitted, c.fitted) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST_F(GlyphText, UTF8CharactersAreCountedAndDecoded) {
  EXPECT_EQ(CountUTF8Characters(""), 0);
  EXPECT_EQ(CountUTF8Characters("a\xC3\xB1o"), 3);  // año
  // The two bytes carry 0x03 and 0x11, and 0x03 * 64 + 0x11 = 0xD1.
  EXPECT_EQ(DecodeUTF8("\xC3\x91").at(0), 0xD1u);
  EXPECT_EQ(CountUTF8Characters("\xC3"), 1);  // a cut sequence still counts once
}

TEST_F(GlyphText, PixelTextLinesAndCarriageReturns) {
  GRPGLYPHATLAS& atlas = font.GetFile()->GetAtlas();
  ASSERT_NE(atlas.GetPixels(), nullptr);
  std::unique_ptr<GRPMESH> a(CreateAtlasTextMesh(atlas, "A", 64));
  std::unique_ptr<GRPMESH> lines(CreateAtlasTextMesh(atlas, "A\nB", 64));
  std::unique_ptr<GRPMESH> back(CreateAtlasTextMesh(atlas, "A\rB", 64));
  ASSERT_TRUE(a && lines && back);
  // Six vertices for each letter, two triangles that share none. The line feed adds none, so two
  // letters make 12.
  ASSERT_EQ(a->GetVertexCount(), 6);
  ASSERT_EQ(lines->GetVertexCount(), 12);
  // Cut to whole pixels, as the mesh does; the exact comparisons below depend on the same
  // rounding.
  const float lineAdvance = float(int(atlas.GetLineHeight() * atlas.GetScale()));
  // Two lines measure one advance: the height counts the line feeds, not the lines.
  EXPECT_EQ(lines->GetBoundingBox().height, lineAdvance);
  const auto& recordA = atlas.GetGlyphRecords().at('A');
  const auto& recordB = atlas.GetGlyphRecords().at('B');
  const float penAfterA = float(int(recordA.metrics.advance * atlas.GetScale()));
  // B starts where A left the pen, one line lower (y grows down).
  const RANGE b = RangeOf(lines.get(), 6, 12);
  EXPECT_EQ(b.minX, penAfterA);
  // The first baseline is already one advance down, so the second is at two. The glyph's own top
  // offset, rounded down, is added to it.
  EXPECT_EQ(b.minY, std::floor(recordB.y0) + 2 * lineAdvance);
  // A carriage return alone goes back to x 0 on the same line.
  const RANGE bBack = RangeOf(back.get(), 6, 12);
  EXPECT_EQ(bBack.minX, 0.0f);
  EXPECT_EQ(bBack.minY, std::floor(recordB.y0) + lineAdvance);
  // The width is where the pen stops, not the right edge of the letter's quad.
  EXPECT_EQ(a->GetBoundingBox().width, penAfterA);
}

}  // namespace
