// QUORL::TEXTURE without a GL context: reading descriptions, making and
// sharing images, sprite cells, frame selection and the failure lines.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>

#include "BASE64.h"
#include "GRPMATRIX.h"
#include "LogCapture.h"
#include "texture_fixture.h"

using QUORL::IMAGE;
using QUORL::IMAGECACHE;
using QUORL::TEXTURE;

namespace {

// An unreadable path gives an empty vector rather than a failure, so a missing file only shows up
// later, when the bytes are used.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// GoogleTest builds a new fixture object for each test, so root exists before the test body starts
// and is destroyed after it ends. Textures local to a body are therefore gone before root empties
// the library and the cache.
class EntityTexture : public ::testing::Test {
 protected:
  TextureRootFixture root;
};

TEST_F(EntityTexture, SpriteFieldsReadLikeIntegersAndMissingOnesAreZero) {
  struct CASE {
    const char* description;
    TEXTURE::SPRITE expected;
    bool logged;
  };
  // The numbers follow the file in the order columns, rows, offset x and y, spacing x and y. Text
  // after the closing parenthesis is ignored, so the 9 in "tail,9" fills no field. A leading blank
  // or plus sign is accepted, and "7px" reads as 7 without a log line.
  const CASE cases[] = {
      {"sprite(a/b.png,1,2)", {"a/b.png", 1, 2, 0, 0, 0, 0}, false},
      {"sprite(s.png,4,2,2,2,1,1)tail,9", {"s.png", 4, 2, 2, 2, 1, 1}, false},
      {"sprite(s.png, 3,  +4,-2,7px)", {"s.png", 3, 4, -2, 7, 0, 0}, false},
      {"sprite(s.png)", {"s.png", 0, 0, 0, 0, 0, 0}, false},
      // Not numbers, or past 32 bits: 0, with a line.
      {"sprite(s.png,,2)", {"s.png", 0, 2, 0, 0, 0, 0}, true},
      {"sprite(s.png,x,2)", {"s.png", 0, 2, 0, 0, 0, 0}, true},
      {"sprite(s.png,2,99999999999)", {"s.png", 2, 0, 0, 0, 0, 0}, true},
      {"sprite(s.png,-2147483648,2147483647)", {"s.png", INT_MIN, INT_MAX, 0, 0, 0, 0}, false},
  };
  for (const CASE& test : cases) {
    // One capture per row, so that a line logged for one description is not counted against the
    // next.
    LogCapture log;
    TEXTURE::SPRITE sprite;
    ASSERT_TRUE(TEXTURE::ParseSprite(test.description, sprite)) << test.description;
    EXPECT_EQ(sprite.file, test.expected.file) << test.description;
    // Both arrays keep the order of the description, so "field 3" in a failure means the third
    // number after the file name.
    const int32_t got[] = {sprite.columns, sprite.rows,     sprite.offsetX,
                           sprite.offsetY, sprite.spacingX, sprite.spacingY};
    const int32_t want[] = {test.expected.columns, test.expected.rows,     test.expected.offsetX,
                            test.expected.offsetY, test.expected.spacingX, test.expected.spacingY};
    for (int i = 0; i < 6; i++) EXPECT_EQ(got[i], want[i]) << test.description << " field " << i + 1;
    // ParseSprite is called directly here, yet its lines are looked up under the name of Create.
    EXPECT_EQ(!log.From("QUORL::TEXTURE::Create").empty(), test.logged) << test.description;
  }
  TEXTURE::SPRITE sprite;
  // A missing closing parenthesis or a capital in the prefix means the text is no sprite
  // description at all, unlike a bad number, which still parses as 0.
  EXPECT_FALSE(TEXTURE::ParseSprite("sprite(s.png,1,2", sprite));
  EXPECT_FALSE(TEXTURE::ParseSprite("Sprite(s.png,1,2)", sprite));
}

TEST_F(EntityTexture, ColourDescriptionsMakeASolidImageOfTruncatedBytes) {
  struct CASE {
    const char* description;
    uint8_t rgba[4];
  };
  // Components are scaled by 255 and cut, not rounded: 0.5 * 255 = 127.5 gives 127, where rounding
  // would give 128.
  const CASE cases[] = {
      {"rgba(1,0,0,1)", {255, 0, 0, 255}},
      {"rgba(0.5,0.5,0.5,0.5)", {127, 127, 127, 127}},
      {"rgba(0.2,1)", {51, 255, 0, 255}},  // missing components 0, alpha 1
  };
  for (const CASE& test : cases) {
    TEXTURE texture;
    ASSERT_TRUE(texture.Create(test.description));
    IMAGE* image = texture.GetImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 512);
    ASSERT_EQ(image->GetHeight(), 512);
    ASSERT_EQ(image->GetChannels(), 4);
    EXPECT_EQ(image->GetName(), test.description);
    const uint8_t* pixels = image->GetFrame(0);
    // Samples the first pixel, the last one and pixel 1000 (row 1, column 488) instead of
    // comparing all 262144.
    for (size_t at : {size_t(0), size_t(512 * 512 - 1), size_t(1000)})
      for (int c = 0; c < 4; c++) EXPECT_EQ(pixels[at * 4 + size_t(c)], test.rgba[c]) << test.description;
  }
}

TEST_F(EntityTexture, ColourAndFileImagesComeFromTheCacheWhileSpritesDecodeAgain) {
  root.WriteSolidPNG("cards/face.png", 8, 4, 3);
  for (const char* description : {"rgba(0,1,0,1)", "cards/face.png"}) {
    TEXTURE first, second;
    ASSERT_TRUE(first.Create(description));
    ASSERT_TRUE(second.Create(description));
    EXPECT_EQ(first.GetImage(), second.GetImage()) << description;
    // The cache key is the description as written, without the root folder.
    EXPECT_EQ(IMAGECACHE::GetInstance()->Find(description), first.GetImage());
  }
  EXPECT_EQ(IMAGECACHE::GetInstance()->Find("cards/face.png")->GetWidth(), 8);

  TEXTURE first, second;
  ASSERT_TRUE(first.Create("sprite(cards/face.png,2,1)"));
  ASSERT_TRUE(second.Create("sprite(cards/face.png,2,1)"));
  EXPECT_NE(first.GetImage(), second.GetImage());
  // A sprite's image is named by its full path under the root, not by its description as the
  // colour images are.
  EXPECT_EQ(first.GetImage()->GetName(), root.folder + "/cards/face.png");
  // Both images stay alive for their textures (the library keeps the one
  // the cache let go of): reading them must not touch freed memory.
  EXPECT_EQ(first.GetImage()->GetCellTransforms().size(), 2u);
  EXPECT_EQ(second.GetImage()->GetCellTransforms().size(), 2u);
}

TEST_F(EntityTexture, SpriteCellsAreNumberedRowByRow) {
  root.WriteSolidPNG("sheet.png", 256, 128, 4);
  TEXTURE texture;
  ASSERT_TRUE(texture.Create("sprite(sheet.png,4,2,2,2,1,1)"));
  // A reference into the image's own list, so it is valid only while that image lives.
  const std::vector<GRPMATRIX>& cells = texture.GetImage()->GetCellTransforms();
  ASSERT_EQ(cells.size(), 8u);
  // 62 x 62 pixels per cell; cell 5 is row 1, column 1.
  texture.SetFrame(5.9f);
  GRPMATRIX cell;
  // The frame 5.9 is cut to cell 5, and 5 = 1 * 4 + 1 puts it in row 1, column 1. Its corner is
  // the offset plus one cell and one gap: 2 + 62 + 1 = 65 pixels on both axes. Elements 0 and 5
  // hold the cell's size and 12 and 13 its corner, each as a fraction of the sheet.
  ASSERT_TRUE(texture.GetCell(cell));
  EXPECT_FLOAT_EQ(cell[0], 62.0f / 256);
  EXPECT_FLOAT_EQ(cell[5], 62.0f / 128);
  EXPECT_FLOAT_EQ(cell[12], 65.0f / 256);
  EXPECT_FLOAT_EQ(cell[13], 65.0f / 128);

  TEXTURE quarters;
  ASSERT_TRUE(quarters.Create("sprite(sheet.png,2,2)"));
  // Eight frames run through the four cells twice: frame 6 wraps to cell 2, the left cell of the
  // second row, at (0, 0.5).
  const float corners[4][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}};
  for (int frame = 0; frame < 8; frame++) {
    quarters.SetFrame(float(frame));
    ASSERT_TRUE(quarters.GetCell(cell));
    EXPECT_FLOAT_EQ(cell[12], corners[frame % 4][0]) << frame;
    EXPECT_FLOAT_EQ(cell[13], corners[frame % 4][1]) << frame;
  }

  TEXTURE whole;
  // With no columns or rows given both read as 0, and the result is still one cell covering the
  // whole picture, not an empty list or a division by zero.
  ASSERT_TRUE(whole.Create("sprite(sheet.png)"));
  ASSERT_TRUE(whole.GetCell(cell));
  EXPECT_FLOAT_EQ(cell[0], 1);
  EXPECT_FLOAT_EQ(cell[5], 1);
  EXPECT_FLOAT_EQ(cell[12], 0);
}

TEST_F(EntityTexture, FrameIndexTruncatesTakesUnsignedAndWraps) {
  struct CASE {
    float frame;
    size_t count;
    uint32_t index;
  };
  // The fraction is dropped first, so -0.5 becomes 0 and does not wrap. A finite value too large
  // for an int is held at INT_MAX, and 2147483647 modulo 7 is 1. Infinity is not held that way:
  // INT_MAX modulo 5 would be 2, but the expected index is 0, as for NaN.
  const CASE cases[] = {{5.7f, 3, 2},
                        {0, 3, 0},
                        {2.99f, 3, 2},
                        {-0.5f, 3, 0},
                        {-1, 3, 0},
                        {-1, 4, 3},
                        {1e20f, 7, uint32_t(INT_MAX) % 7},
                        {NAN, 3, 0},
                        {INFINITY, 5, 0}};
  // -1 as unsigned is 4294967295: 0 modulo 3, 3 modulo 4.
  for (const CASE& test : cases)
    EXPECT_EQ(TEXTURE::FrameIndex(test.frame, test.count), test.index) << test.frame << " of " << test.count;
}

TEST_F(EntityTexture, RefusedDescriptionsLogAndLeaveNoImage) {
  struct CASE {
    const char* description;
    std::string line;
  };
  // Only the unclosed sprite gets the format message. The closed one fails on its file, and its
  // line quotes the whole description, not just the file name.
  const CASE cases[] = {
      {"sprite(sheet.png,2,2", "Invalid texture string format sprite(sheet.png,2,2"},
      {"no_extension", "GRPMATERIALLIBRARY::Create : Unable to open file no_extension"},
      {"", "GRPMATERIALLIBRARY::Create : Unable to open file "},
      {"sprite(noextension,2,2)", "GRPMATERIALLIBRARY::Create : Unable to open file sprite(noextension,2,2)"},
  };
  for (const CASE& test : cases) {
    LogCapture log;
    TEXTURE texture;
    EXPECT_FALSE(texture.Create(test.description)) << test.description;
    EXPECT_EQ(texture.GetImage(), nullptr);
    const std::vector<LogLine> lines = log.From("QUORL::TEXTURE::Create");
    // Exactly one line per refusal: a second message from a deeper step would fail here, and the
    // assertion also guards lines[0] below.
    ASSERT_EQ(lines.size(), 1u) << test.description;
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(lines[0].text, test.line);
  }
}

TEST_F(EntityTexture, SetImageNamesTheTextureAndCountsCubes) {
  // Load returns an image object even when the file is missing, which lets the test set the path
  // and frame count by hand.
  IMAGE* image = IMAGECACHE::GetInstance()->Load(root.folder + "/missing.png");  // no pixels, 1 frame
  ASSERT_NE(image, nullptr);
  image->SetPath("some/path.png");
  image->SetFrameCount(13);
  TEXTURE texture;
  texture.SetImage(image, 0);
  EXPECT_EQ(texture.GetName(), "some/path.png");
  EXPECT_EQ(texture.GetFrameCount(), 13);
  EXPECT_EQ(texture.GetTarget(), 0x0DE1u);  // GL_TEXTURE_2D
  texture.SetImage(image, 1);
  // A cube map takes six frames, one per face: 13 / 6 = 2 whole cubes, and the odd frame is not
  // counted.
  EXPECT_EQ(texture.GetFrameCount(), 2);
  EXPECT_EQ(texture.GetTarget(), 0x8513u);  // GL_TEXTURE_CUBE_MAP
  EXPECT_FALSE(texture.IsUploaded());
}

TEST_F(EntityTexture, Base64DataDecodesOnceUnderItsPath) {
  root.WriteSolidPNG("source.png", 3, 2, 4);
  const std::string png = Base64Encode(ReadFile(root.folder + "/source.png"));
  TEXTURE first, second;
  ASSERT_TRUE(first.CreateFromB64("embedded/icon.png", {png}));
  ASSERT_TRUE(second.CreateFromB64("embedded/icon.png", {png}));
  // The same pointer shows that the second call found the image under its path instead of decoding
  // the data again.
  EXPECT_EQ(first.GetImage(), second.GetImage());
  EXPECT_EQ(first.GetName(), "embedded/icon.png");
  EXPECT_EQ(first.GetImage()->GetWidth(), 3);

  LogCapture log;
  TEXTURE broken;
  // Data that yields no image is refused with the same wording as a file that cannot be opened,
  // quoting the path passed in.
  EXPECT_FALSE(broken.CreateFromB64("embedded/broken.png", {"bm90IGFuIGltYWdl"}));
  EXPECT_EQ(log.TextsFrom("QUORL::TEXTURE::CreateFromB64"),
            std::vector<std::string>{"GRPMATERIALLIBRARY::Create : Unable to open file embedded/broken.png"});
}

TEST_F(EntityTexture, ThresholdAlphaInvertsOnlyAlphaAboveTheThreshold) {
  // Channel 0 is a constant grey of 9; channel 1 is the alpha, 0, 100 and 250 from left to right.
  root.WritePNG("glyph.png", 3, 1, 2, [](int x, int, int c) { return c == 0 ? 9 : (x == 0 ? 0 : x == 1 ? 100 : 250); });
  TEXTURE texture;
  ASSERT_TRUE(texture.Create("glyph.png"));
  ASSERT_EQ(texture.GetImage()->GetChannels(), 2);
  texture.ThresholdAlpha(0.5f);
  const uint8_t* pixels = texture.GetImage()->GetFrame(0);
  // Alphas sit at the odd indices. 100 / 255 is about 0.39, below 0.5, so that alpha is cleared to
  // 0 and not kept; 250 lies above and becomes 255 - 250 = 5.
  EXPECT_EQ(pixels[1], 0);
  EXPECT_EQ(pixels[3], 0);
  EXPECT_EQ(pixels[5], 5);
  EXPECT_EQ(pixels[4], 9);  // grey untouched
}

}  // namespace
