// Scaling pictures down by area (PICTURESCALE) and the texture detail that
// uses it: whole factors give the rounded box mean, other factors keep a
// flat picture flat and map the whole picture; a tall, narrow animated GIF
// at texture detail 3 is halved, every frame; the stop request ends the
// scaling as it goes and leaves the image as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "GRPCONFIG.h"
#include "GRPIMAGE.h"
#include "STOPREQUEST.h"
#include "TempDirectory.h"
#include "image/PICTURESCALE.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace SCALE = QUORL::PICTURESCALE;

Bytes Noise(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (uint8_t& byte : bytes) byte = uint8_t(random());
  return bytes;
}

// What the scaling made, copied and released.
Bytes Scaled(const Bytes& pixels, int width, int height, int channels, int newWidth, int newHeight,
             SCALE::STOPPED stopped = nullptr) {
  uint8_t* out = SCALE::ScaleDown(pixels.data(), width, height, channels, newWidth, newHeight, stopped);
  if (!out) return {};
  Bytes copy(out, out + size_t(newWidth) * size_t(newHeight) * size_t(channels));
  std::free(out);
  return copy;
}

// The box mean the whole factors must give: each new byte the rounded mean
// (halves up) of the factor x factor block under it.
Bytes BoxMeans(const Bytes& pixels, int width, int height, int channels, int factor) {
  Bytes out;
  for (int y = 0; y < height / factor; ++y)
    for (int x = 0; x < width / factor; ++x)
      for (int c = 0; c < channels; ++c) {
        unsigned sum = 0;
        for (int dy = 0; dy < factor; ++dy)
          for (int dx = 0; dx < factor; ++dx)
            sum += pixels[(size_t(y * factor + dy) * width + size_t(x * factor + dx)) * channels + c];
        const unsigned cells = unsigned(factor * factor);
        out.push_back(uint8_t((sum + cells / 2) / cells));
      }
  return out;
}

TEST(PictureScale, WholeFactorsGiveTheRoundedBoxMean) {
  struct Case {
    int width, height, channels, factor;
  };
  const Case cases[] = {{16, 8, 4, 2}, {6, 10, 3, 2}, {32, 16, 1, 4}, {40, 24, 2, 8}, {2, 2, 4, 2}, {8, 2, 3, 2}};
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.channels << " / " << c.factor);
    const Bytes pixels = Noise(size_t(c.width) * c.height * c.channels, seed++);
    EXPECT_EQ(Scaled(pixels, c.width, c.height, c.channels, c.width / c.factor, c.height / c.factor),
              BoxMeans(pixels, c.width, c.height, c.channels, c.factor));
  }
}

TEST(PictureScale, OtherFactorsKeepAFlatPictureFlatAndMapTheWholePicture) {
  // Three quarters, and sides that do not divide evenly.
  struct Case {
    int width, height, newWidth, newHeight;
  };
  for (const Case& c : {Case{100, 60, 75, 45}, Case{10, 10, 7, 7}, Case{5, 3, 2, 1}, Case{7, 1, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.newWidth << "x" << c.newHeight);
    Bytes flat;
    for (int i = 0; i < c.width * c.height; ++i) flat.insert(flat.end(), {40, 80, 120, 255});
    const Bytes out = Scaled(flat, c.width, c.height, 4, c.newWidth, c.newHeight);
    ASSERT_EQ(out.size(), size_t(c.newWidth) * c.newHeight * 4);
    for (size_t i = 0; i < out.size(); i += 4) ASSERT_EQ(Bytes(out.begin() + long(i), out.begin() + long(i) + 4),
                                                         (Bytes{40, 80, 120, 255}));
  }
  // The last of three columns is not dropped: 0, 0, 255 become one pixel
  // of their mean.
  EXPECT_EQ(Scaled(Bytes{0, 0, 255}, 3, 1, 1, 1, 1), Bytes{85});
  // A ramp keeps its mean.
  Bytes ramp;
  for (int x = 0; x < 12; ++x) ramp.push_back(uint8_t(20 * x));
  const Bytes out = Scaled(ramp, 12, 1, 1, 9, 1);
  unsigned sum = 0;
  for (uint8_t v : out) sum += v;
  EXPECT_NEAR(double(sum) / 9, 110.0, 0.5);
  for (size_t i = 1; i < out.size(); ++i) EXPECT_GT(out[i], out[i - 1]);
}

TEST(PictureScale, RefusesWhatItCannotScale) {
  const Bytes pixels(4 * 4 * 4, 1);
  EXPECT_EQ(SCALE::ScaleDown(pixels.data(), 4, 4, 4, 5, 2), nullptr);  // larger
  EXPECT_EQ(SCALE::ScaleDown(pixels.data(), 4, 4, 4, 0, 2), nullptr);
  EXPECT_EQ(SCALE::ScaleDown(pixels.data(), 4, 4, 5, 2, 2), nullptr);  // 5 channels
  EXPECT_EQ(SCALE::ScaleDown(nullptr, 4, 4, 4, 2, 2), nullptr);
  // Wider than any texture: its weights along the row would outweigh it.
  const Bytes wide(size_t(SCALE::MAX_WIDTH) + 1, 1);
  EXPECT_EQ(SCALE::ScaleDown(wide.data(), SCALE::MAX_WIDTH + 1, 1, 1, SCALE::MAX_WIDTH / 2, 1), nullptr);
  EXPECT_EQ(Scaled(Bytes(size_t(SCALE::MAX_WIDTH), 1), SCALE::MAX_WIDTH, 1, 1, 4, 1), Bytes(4, 1));
}

// ---- the stop request ------------------------------------------------------------

int stopReads = 0;
int stopAtRead = 0;

// Reads the request as the scaling does, and asks for the stop, as Escape
// would, at the read stopAtRead.
bool StopAtARead() {
  if (++stopReads == stopAtRead) QUORL::STOPREQUEST::Request();
  return QUORL::STOPREQUEST::Requested();
}

class PictureScaleStop : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORL::STOPREQUEST::Clear();
    stopReads = 0;
    stopAtRead = 0;
  }
  void TearDown() override {
    QUORL::STOPREQUEST::Clear();
    GRPCONFIG::TextureDetail = 5;
  }
};

TEST_F(PictureScaleStop, TheRequestIsReadEveryMebibyteAndEndsTheScalingMidWay) {
  // A tall, narrow picture (6 x 140,000, 3.4 MB) and a wide, low one: the
  // request is read once every MiB read, whatever the shape.
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{6, 140000}, Case{105000, 8}}) {
    SCOPED_TRACE(c.width);
    const Bytes pixels(size_t(c.width) * c.height * 4, 7);
    const int reads = int(pixels.size() / SCALE::STOP_READ_BYTES);
    stopReads = 0;
    stopAtRead = 0;
    const Bytes whole = Scaled(pixels, c.width, c.height, 4, c.width / 2, c.height / 2, StopAtARead);
    ASSERT_EQ(whole.size(), pixels.size() / 4);
    EXPECT_EQ(whole[whole.size() - 1], 7);
    EXPECT_GE(stopReads, reads - 1);
    EXPECT_LE(stopReads, reads + 1);

    // Asked at the second read: nothing is made, and no read follows.
    stopReads = 0;
    stopAtRead = 2;
    EXPECT_EQ(SCALE::ScaleDown(pixels.data(), c.width, c.height, 4, c.width / 2, c.height / 2, StopAtARead),
              nullptr);
    EXPECT_EQ(stopReads, 2);
    QUORL::STOPREQUEST::Clear();
  }
}

TEST_F(PictureScaleStop, AnImageWhoseScalingIsStoppedStaysAsItWas) {
  GRPCONFIG::TextureDetail = 3;
  GRPIMAGE image;
  uint8_t* pixels = static_cast<uint8_t*>(std::malloc(size_t(6) * 100000 * 4));
  std::memset(pixels, 9, size_t(6) * 100000 * 4);
  image.SetData(pixels, 6, 100000, 4);
  QUORL::STOPREQUEST::Request();
  EXPECT_FALSE(image.ApplyTextureQuality());
  EXPECT_EQ(image.GetData(0), pixels);
  EXPECT_EQ(image.GetWidth(), 6);
  EXPECT_EQ(image.GetHeight(), 100000);
  EXPECT_EQ(image.GetByteSize(), 0);
  QUORL::STOPREQUEST::Clear();
  EXPECT_TRUE(image.ApplyTextureQuality());
  EXPECT_EQ(image.GetHeight(), 50000);
}

// ---- a tall, narrow GIF through the factory ------------------------------------

// A GIF whose logical screen is width x height pixels and whose frames are
// each one pixel at the top left (colour 1, then 2, ...): a few dozen bytes
// that decode to frames of the whole screen.
Bytes TallGif(uint16_t width, uint16_t height, int frames) {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', uint8_t(width), uint8_t(width >> 8), uint8_t(height),
               uint8_t(height >> 8), 0x81, 0, 0};
  const uint8_t palette[] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};  // black, red, green, blue
  gif.insert(gif.end(), palette, palette + sizeof(palette));
  for (int f = 0; f < frames; ++f) {
    const uint8_t index = uint8_t(1 + f % 3);
    const uint8_t control[] = {0x21, 0xF9, 0x04, 0x04, 10, 0, 0, 0};  // kept in place, 0.1 s
    gif.insert(gif.end(), control, control + sizeof(control));
    const uint8_t descriptor[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    gif.insert(gif.end(), descriptor, descriptor + sizeof(descriptor));
    // Minimum code size 2: clear (4), the index, end (5), packed in 3-bit codes.
    const unsigned codes = 4u | (unsigned(index) << 3) | (5u << 6);
    gif.insert(gif.end(), {2, 2, uint8_t(codes), uint8_t(codes >> 8), 0});
  }
  gif.push_back(';');
  return gif;
}

TEST_F(PictureScaleStop, ATallNarrowGifAtTextureDetailThreeIsHalvedEveryFrame) {
  const std::string folder = MakeTempFolder("quorl_picturescale_");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/tall.gif";
  const Bytes gif = TallGif(6, 55512, 2);
  ASSERT_LT(gif.size(), size_t(100));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));

  GRPCONFIG::TextureDetail = 3;
  GRPIMAGE* image = GRPIMAGEFACTORY::GetInstance()->CreateImage(path);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 3);
  EXPECT_EQ(image->GetHeight(), 27756);
  const int channels = image->GetChannels();
  ASSERT_GE(channels, 3);
  EXPECT_EQ(image->GetByteSize(), 3 * 27756 * channels);
  ASSERT_EQ(image->GetBufferCount(), 2);
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    // Bottom-up: the frame's one coloured pixel, the picture's top left, is
    // in the last row, a quarter of the 2 x 2 block the new top left covers.
    const uint8_t* topLeft = image->GetData(f) + size_t(27755) * 3 * size_t(channels);
    const uint8_t colour = f == 0 ? topLeft[0] : topLeft[1];
    EXPECT_EQ(colour, 64);
    EXPECT_EQ(image->GetData(f)[0], 0);
  }
  delete image;
  GRPIMAGEFACTORY::DestroyInstance();
  std::filesystem::remove_all(folder);
}

}  // namespace
