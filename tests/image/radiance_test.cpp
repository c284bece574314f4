// The engine's Radiance RGBE reader, through the QUORL::STB wrappers: the
// same floats and bytes as stb_image's own reader (a copy built here with
// it) on whole files, plain and run-length coded, and an answer, never a
// wait, on every file cut short.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LOG.h"
#include "STB.h"
#include "StbImage.h"
#include "StbImageWrite.h"

namespace {

using Bytes = std::vector<uint8_t>;

void AppendBytes(void* context, void* data, int size) {
  Bytes* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A picture of varied brightness, with black pixels and runs of one value
// (which the writer codes as runs when the width allows).
Bytes Radiance(int width, int height) {
  std::vector<float> rgb(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < rgb.size(); ++i) {
    const size_t pixel = i / 3;
    rgb[i] = pixel % 7 == 0 ? 0.0f : pixel % 5 == 0 ? 0.25f : std::ldexp(float((i * 37) % 251 + 1), int(i % 9) - 8);
  }
  Bytes out;
  stbi_write_hdr_to_func(AppendBytes, &out, width, height, 3, rgb.data());
  return out;
}

class RadianceTest : public ::testing::Test {
 protected:
  void SetUp() override { QUORL::LOG::GetInstance()->SetEnabled(false); }
};

TEST_F(RadianceTest, FloatsAndBytesEqualStbImagesOwnReader) {
  // Width 5 is stored plain, 40 in run-length lines.
  for (int width : {5, 40}) {
    SCOPED_TRACE(width);
    const Bytes file = Radiance(width, 6);
    const int length = int(file.size());

    QUORL::STB::FLOATIMAGE image = {};
    ASSERT_EQ(QUORL::STB::LoadHDRFromMemory(file.data(), length, &image), 1);
    ASSERT_TRUE(image.success);
    int w = 0, h = 0, n = 0;
    float* reference = stbi_loadf_from_memory(file.data(), length, &w, &h, &n, 0);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.bitsPerPixel, 48);
    EXPECT_EQ(std::vector<float>(image.pixels, image.pixels + w * h * 3), std::vector<float>(reference, reference + w * h * 3));
    stbi_image_free(reference);
    QUORL::STB::Free(image.pixels);

    int iw = 0, ih = 0, in = 0;
    ASSERT_EQ(QUORL::STB::InfoFromMemory(file.data(), length, &iw, &ih, &in), 1);
    EXPECT_EQ(iw, width);
    EXPECT_EQ(in, 3);
    for (int channels = 1; channels <= 4; ++channels) {
      SCOPED_TRACE(channels);
      uint8_t* bytes = QUORL::STB::LoadFromMemory(file.data(), length, &w, &h, &n, channels);
      uint8_t* expected = stbi_load_from_memory(file.data(), length, &w, &h, &n, channels);
      ASSERT_NE(bytes, nullptr);
      ASSERT_NE(expected, nullptr);
      EXPECT_EQ(Bytes(bytes, bytes + w * h * channels), Bytes(expected, expected + w * h * channels));
      QUORL::STB::Free(bytes);
      stbi_image_free(expected);
    }
  }
}

// The float reader takes 8-bit pictures too: colour back to linear light,
// alpha only scaled, as stb_image made them.
TEST_F(RadianceTest, EightBitPicturesAsFloatsEqualStbImages) {
  for (int channels : {1, 2, 3, 4}) {
    SCOPED_TRACE(channels);
    std::vector<uint8_t> pixels(size_t(5 * 3 * channels));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37);
    Bytes png;
    stbi_write_png_to_func(AppendBytes, &png, 5, 3, channels, pixels.data(), 5 * channels);
    QUORL::STB::FLOATIMAGE image = {};
    QUORL::STB::LoadHDRFromMemory(png.data(), int32_t(png.size()), &image);
    ASSERT_TRUE(image.success);
    int w = 0, h = 0, n = 0;
    float* reference = stbi_loadf_from_memory(png.data(), int(png.size()), &w, &h, &n, 0);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(image.channels, n);
    EXPECT_EQ(std::vector<float>(image.pixels, image.pixels + w * h * n), std::vector<float>(reference, reference + w * h * n));
    stbi_image_free(reference);
    QUORL::STB::Free(image.pixels);
  }
}

// stb_image's reader reads zero counts past the end of a run-length line for
// ever: each of these once hung the program.
TEST_F(RadianceTest, EveryFileCutShortIsRefused) {
  for (int width : {5, 40}) {
    const Bytes file = Radiance(width, 3);
    for (size_t size = 1; size < file.size(); ++size) {
      QUORL::STB::FLOATIMAGE image = {};
      QUORL::STB::LoadHDRFromMemory(file.data(), int32_t(size), &image);
      ASSERT_FALSE(image.success) << width << " cut at " << size;
      int w = 0, h = 0, n = 0;
      ASSERT_EQ(QUORL::STB::LoadFromMemory(file.data(), int32_t(size), &w, &h, &n, 4), nullptr);
    }
  }
}

TEST_F(RadianceTest, DamagedHeadersAndLinesAreRefused) {
  const std::string head = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";
  const std::string line = std::string("\x02\x02\x00\x08", 4);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"no format line", "#?RADIANCE\n\n-Y 1 +X 1\n\x80\x80\x80\x80"},
      {"another format", "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\n\x80\x80\x80\x80"},
      {"columns first", head + "+X 1 -Y 1\n\x80\x80\x80\x80"},
      {"no rows", head + "-Y 0 +X 1\n"},
      {"a side above 2^24", head + "-Y 1 +X 16777217\n"},
      {"a line of another width", head + "-Y 1 +X 8\n" + std::string("\x02\x02\x00\x09", 4)},
      {"a run past the line", head + "-Y 1 +X 8\n" + line + std::string("\x89\x01", 2)},
      {"a copy past the line", head + "-Y 1 +X 8\n" + line + std::string("\x09", 1) + std::string(9, '\x01')},
  };
  for (const auto& c : cases) {
    QUORL::STB::FLOATIMAGE image = {};
    QUORL::STB::LoadHDRFromMemory(reinterpret_cast<const uint8_t*>(c.text.data()), int32_t(c.text.size()), &image);
    EXPECT_FALSE(image.success) << c.name;
  }
}

}  // namespace
