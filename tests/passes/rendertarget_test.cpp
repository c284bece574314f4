// Render-target outputs from a pixel copy set by hand (no GL needed): raw
// frames top row first, PNG files upright, base64 PNG text as GL's rows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BASE64.h"
#include "GRPRENDERTARGET.h"
#include "LOG.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
#include "TempDirectory.h"
#pragma GCC diagnostic pop

namespace {

// SetUp gives every test a temporary folder of its own and TearDown removes it with all its
// contents, so no output of one test is there for the next.
class RenderTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORL::LOG::GetInstance()->SetEnabled(false);
    folder = MakeTempFolder("rendertarget_");
    // A fatal failure in SetUp makes gtest skip the test body, so no test builds its paths on an
    // empty folder.
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string PathOf(const char* name) const { return (folder / name).string(); }

  std::filesystem::path folder;
};

// A file that cannot be opened yields an empty vector, which then fails the comparison in the
// test.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 2 x 3 frame as GL returns it: bottom row first, each pixel's red byte
// is its row (0 bottom), green its column, blue 7, alpha 255.
unsigned char* BottomUpFrame() {
  // The caller passes this array on to SetPixels and does not free it afterwards.
  unsigned char* pixels = new unsigned char[2 * 3 * 4];
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column) {
      // Row 2, column 1 starts at (2 * 2 + 1) * 4 = 20, the last pixel of the 24 bytes.
      unsigned char* p = pixels + (row * 2 + column) * 4;
      p[0] = static_cast<unsigned char>(row);
      p[1] = static_cast<unsigned char>(column);
      p[2] = 7;
      p[3] = 255;
    }
  return pixels;
}

struct DECODED {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
};

// The final 4 makes stb return four bytes per pixel whatever the file stores, so callers can step
// by 4. If decoding fails, pixels stays empty.
DECODED Decode(const unsigned char* png, size_t length) {
  DECODED result;
  int channels = 0;
  unsigned char* data =
      stbi_load_from_memory(png, static_cast<int>(length), &result.width, &result.height, &channels, 4);
  if (data) {
    result.pixels.assign(data, data + result.width * result.height * 4);
    stbi_image_free(data);
  }
  return result;
}

}  // namespace

TEST_F(RenderTargetTest, SizesAndNothingToWriteBeforeAReadBack) {
  GRPRENDERTARGET target(5, 3);
  EXPECT_EQ(target.GetWidth(), 5);
  EXPECT_EQ(target.GetHeight(), 3);
  EXPECT_EQ(target.GetBytesPerPixel(), 4);
  EXPECT_EQ(target.GetByteSize(), 60);
  EXPECT_EQ(target.GetPixels(), nullptr);
  EXPECT_EQ(target.GetFramebuffer(), 0u);
  EXPECT_EQ(target.GetTexture(), nullptr);

  // The preset text shows that a failed encode leaves its output argument untouched.
  std::string text = "kept";
  EXPECT_FALSE(target.SaveAsRaw(PathOf("frame.raw")));
  EXPECT_FALSE(target.SaveAsPNG(PathOf("frame.png")));
  EXPECT_FALSE(target.EncodePNGBase64(text));
  EXPECT_EQ(text, "kept");
  // A refused save must not leave an empty file behind either.
  EXPECT_FALSE(std::filesystem::exists(PathOf("frame.raw")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("frame.png")));

  // A negative width gives a byte size of 0, not -48.
  GRPRENDERTARGET empty(-4, 3);
  EXPECT_EQ(empty.GetByteSize(), 0);
}

TEST_F(RenderTargetTest, RawFrameHoldsTheUpperRowFirstAndReplacesALongerFile) {
  const std::string path = PathOf("frame.raw");
  {
    std::ofstream stale(path, std::ios::binary);
    // These 20 bytes are longer than the 8-byte frame. Without truncation 12 of them would trail
    // it and the exact comparison would fail.
    stale << std::string(20, 'x');
  }
  GRPRENDERTARGET target(1, 2);
  unsigned char* pixels = new unsigned char[8]{1, 2, 3, 4, 5, 6, 7, 8};  // bottom row, then top row
  target.SetPixels(pixels);
  ASSERT_TRUE(target.SaveAsRaw(path));
  EXPECT_EQ(ReadFile(path), (std::vector<unsigned char>{5, 6, 7, 8, 1, 2, 3, 4}));

  // The folder "missing" does not exist; the save reports false and does not create it.
  EXPECT_FALSE(target.SaveAsRaw(PathOf("missing/frame.raw")));
}

TEST_F(RenderTargetTest, PngFileIsUprightAndBase64TextKeepsGLRows) {
  GRPRENDERTARGET target(2, 3);
  target.SetPixels(BottomUpFrame());

  const std::string path = PathOf("frame.png");
  ASSERT_TRUE(target.SaveAsPNG(path));
  std::vector<unsigned char> file = ReadFile(path);
  DECODED upright = Decode(file.data(), file.size());
  ASSERT_EQ(upright.width, 2);
  ASSERT_EQ(upright.height, 3);

  // The text is encoded after the file was saved. Had the save turned the held pixels over in
  // place, red in the first row would be 2 here, not 0.
  std::string text;
  ASSERT_TRUE(target.EncodePNGBase64(text));
  std::vector<uint8_t> png = Base64Decode(text);
  DECODED raw = Decode(png.data(), png.size());
  ASSERT_EQ(raw.width, 2);
  ASSERT_EQ(raw.height, 3);

  for (int fileRow = 0; fileRow < 3; ++fileRow)
    for (int column = 0; column < 2; ++column) {
      const unsigned char* p = &upright.pixels[(fileRow * 2 + column) * 4];
      // Red holds GL's row number, so file rows 0, 1, 2 must read 2, 1, 0.
      EXPECT_EQ(p[0], 2 - fileRow) << "the file's first row is the frame's top row";
      EXPECT_EQ(p[1], column);
      EXPECT_EQ(p[2], 7);
      EXPECT_EQ(p[3], 255);
      EXPECT_EQ(raw.pixels[(fileRow * 2 + column) * 4], fileRow) << "the text's first row is GL's first row";
    }

  EXPECT_FALSE(target.SaveAsPNG(PathOf("missing/frame.png")));
}
