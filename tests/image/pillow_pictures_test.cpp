// The picture readers against Pillow on the files of
// tests/data/image/make-pictures.py: every PNG colour type and bit depth
// with and without a transparent key, and GIFs with each disposal method,
// transparent frames, local palettes, frame regions and real LZW data (one
// of them with the largest LZW minimum code size, 11). Each ".rgba" beside
// a picture is Pillow's decode of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GRPIMAGE.h"
#include "IMAGE.h"
#include "LOG.h"
#include "LogCapture.h"
#include "STB.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string FOLDER = std::string(QUORL_TEST_DATA_DIR) + "/image/pictures";

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct EXPECTED {
  int width = 0;
  int height = 0;
  int frames = 0;
  Bytes rgba;  // every frame, RGBA
};

EXPECTED ReadExpected(const std::string& stem) {
  const Bytes bytes = ReadFile(FOLDER + "/" + stem + ".rgba");
  EXPECTED expected;
  const auto newline = std::find(bytes.begin(), bytes.end(), uint8_t('\n'));
  const std::string header(bytes.begin(), newline);
  std::sscanf(header.c_str(), "%d %d %d", &expected.width, &expected.height, &expected.frames);
  if (newline != bytes.end()) expected.rgba.assign(newline + 1, bytes.end());
  return expected;
}

std::vector<std::string> Stems(const std::string& prefix, const std::string& extension) {
  std::vector<std::string> stems;
  for (const auto& entry : std::filesystem::directory_iterator(FOLDER)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && entry.path().extension() == extension) stems.push_back(entry.path().stem());
  }
  std::sort(stems.begin(), stems.end());
  return stems;
}

// Pixels of 1 to 4 channels as RGBA: grey fills red, green and blue, and a
// missing alpha is opaque.
Bytes AsRGBA(const uint8_t* pixels, size_t count, int channels) {
  Bytes out(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* in = pixels + i * size_t(channels);
    uint8_t* pixel = &out[i * 4];
    if (channels <= 2) {
      pixel[0] = pixel[1] = pixel[2] = in[0];
      pixel[3] = channels == 2 ? in[1] : 255;
    } else {
      pixel[0] = in[0], pixel[1] = in[1], pixel[2] = in[2];
      pixel[3] = channels == 4 ? in[3] : 255;
    }
  }
  return out;
}

// The channel count that keeps everything the file holds: grey 1, grey and
// alpha (or grey with a key) 2, RGB 3, RGBA (or a key, or a palette with
// one) 4.
int ChannelsHeld(const std::string& stem) {
  const bool key = stem.find("-trns") != std::string::npos;
  if (stem.find("-c0-") != std::string::npos) return key ? 2 : 1;
  if (stem.find("-c4-") != std::string::npos) return 2;
  if (stem.find("-c6-") != std::string::npos) return 4;
  return key ? 4 : 3;
}

TEST(PillowPictures, PngOfEveryColourTypeAndDepthThroughTheFrameReader) {
  const std::vector<std::string> stems = Stems("png-", ".png");
  ASSERT_EQ(stems.size(), 26u);
  for (const std::string& stem : stems) {
    SCOPED_TRACE(stem);
    const Bytes file = ReadFile(FOLDER + "/" + stem + ".png");
    const EXPECTED expected = ReadExpected(stem);
    QUORL::STB::FRAMESET record = {};
    QUORL::STB::LoadPNGFrames(file.data(), int32_t(file.size()), &record);
    ASSERT_TRUE(record.success);
    EXPECT_EQ(record.width, expected.width);
    EXPECT_EQ(record.height, expected.height);
    EXPECT_EQ(record.channels, ChannelsHeld(stem));
    EXPECT_EQ(record.bitsPerPixel, 8 * record.channels);
    ASSERT_EQ(record.frameCount, 1);
    EXPECT_EQ(AsRGBA(record.frames[0], size_t(record.width) * size_t(record.height), record.channels),
              expected.rgba);
    QUORL::STB::Free(record.frames[0]);
    QUORL::STB::Free(record.frames);
  }
}

// Both layers' PNG readers describe the buffer they hold: the older one
// turns it bottom-up with that description, so a count one short of the
// buffer's would overrun it.
TEST(PillowPictures, PngReadersOfBothLayersKeepTheTransparentKeyAsAlpha) {
  QUORL::LOG::GetInstance()->SetEnabled(false);
  for (const std::string stem : {"png-c0-d8-trns", "png-c2-d16-trns", "png-c3-d4-trns"}) {
    SCOPED_TRACE(stem);
    const std::string path = FOLDER + "/" + stem + ".png";
    const EXPECTED expected = ReadExpected(stem);
    const size_t pixels = size_t(expected.width) * size_t(expected.height);

    std::unique_ptr<QUORL::IMAGE> image(QUORL::IMAGE::Create(path));
    ASSERT_NE(dynamic_cast<QUORL::IMAGEPNG*>(image.get()), nullptr);
    ASSERT_EQ(image->GetFrames().size(), 1u);
    EXPECT_EQ(image->GetChannels(), ChannelsHeld(stem));
    EXPECT_EQ(AsRGBA(image->GetFrames()[0], pixels, image->GetChannels()), expected.rgba);

    GRPIMAGEPNG older;
    ASSERT_TRUE(older.Load(path));
    EXPECT_EQ(older.GetChannels(), ChannelsHeld(stem));
    older.FlipVertical();  // back to the file's order
    EXPECT_EQ(AsRGBA(older.GetData(0), pixels, older.GetChannels()), expected.rgba);
  }
}

TEST(PillowPictures, GifFramesEqualPillowsForEveryDisposalMethod) {
  const std::vector<std::string> stems = Stems("gif-", ".gif");
  ASSERT_EQ(stems.size(), 12u);
  for (const std::string& stem : stems) {
    SCOPED_TRACE(stem);
    const Bytes file = ReadFile(FOLDER + "/" + stem + ".gif");
    const EXPECTED expected = ReadExpected(stem);
    int* delays = nullptr;
    int width = 0, height = 0, frames = 0, channels = 0;
    uint8_t* block =
        QUORL::STB::LoadGIFFrames(file.data(), int32_t(file.size()), &delays, &width, &height, &frames, &channels, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(width, expected.width);
    EXPECT_EQ(height, expected.height);
    EXPECT_EQ(frames, expected.frames);
    EXPECT_EQ(channels, 4);
    if (frames == expected.frames) {
      EXPECT_EQ(Bytes(block, block + expected.rgba.size()), expected.rgba);
    }
    ASSERT_NE(delays, nullptr);
    EXPECT_GT(delays[0], 0);
    QUORL::STB::Free(block);
    QUORL::STB::Free(delays);
  }
}

// The older layer's GIF reader, which once crashed on restoring the
// previous picture: every frame, bottom-up, in the channels it asked for.
TEST(PillowPictures, OlderLayerGifKeepsEveryFrameBottomUp) {
  const std::string stem = "gif-dispose3-trns";
  const EXPECTED expected = ReadExpected(stem);
  GRPIMAGEGIF image;
  ASSERT_TRUE(image.Load(FOLDER + "/" + stem + ".gif"));
  ASSERT_EQ(image.GetFrameCount(), expected.frames);
  ASSERT_EQ(image.GetChannels(), 4);
  const size_t row = size_t(expected.width) * 4;
  const size_t frameBytes = row * size_t(expected.height);
  for (int f = 0; f < expected.frames; ++f) {
    const uint8_t* frame = image.GetData(f);
    for (int y = 0; y < expected.height; ++y)
      EXPECT_EQ(Bytes(frame + size_t(expected.height - 1 - y) * row, frame + size_t(expected.height - y) * row),
                Bytes(&expected.rgba[size_t(f) * frameBytes + size_t(y) * row],
                      &expected.rgba[size_t(f) * frameBytes + size_t(y + 1) * row]))
          << "frame " << f << " row " << y;
  }
}

// An LZW minimum code size of 11 (codes of 12 bits from the first, indices
// past 255) was once refused as no frame: both layers' readers now take
// the picture Pillow reads.
TEST(PillowPictures, GifOfCodeSizeElevenReadsAsPillowsInBothLayers) {
  const std::string path = FOLDER + "/gif-codesize11.gif";
  const EXPECTED expected = ReadExpected("gif-codesize11");
  ASSERT_EQ(expected.frames, 1);
  const size_t row = size_t(expected.width) * 4;

  std::unique_ptr<QUORL::IMAGE> image(QUORL::IMAGE::Create(path));
  ASSERT_NE(dynamic_cast<QUORL::IMAGEGIF*>(image.get()), nullptr);
  ASSERT_EQ(image->GetFrames().size(), 1u);
  ASSERT_EQ(image->GetChannels(), 4);
  EXPECT_EQ(Bytes(image->GetFrames()[0], image->GetFrames()[0] + expected.rgba.size()), expected.rgba);

  GRPIMAGEGIF older;
  ASSERT_TRUE(older.Load(path));
  ASSERT_EQ(older.GetFrameCount(), 1);
  ASSERT_EQ(older.GetChannels(), 4);
  for (int y = 0; y < expected.height; ++y)  // bottom-up
    EXPECT_EQ(Bytes(older.GetData(0) + size_t(expected.height - 1 - y) * row,
                    older.GetData(0) + size_t(expected.height - y) * row),
              Bytes(&expected.rgba[size_t(y) * row], &expected.rgba[size_t(y + 1) * row]))
        << "row " << y;

  // The first frame alone, as a still picture.
  const Bytes file = ReadFile(path);
  int width = 0, height = 0, channels = 0;
  uint8_t* still = QUORL::STB::LoadFromMemory(file.data(), int32_t(file.size()), &width, &height, &channels, 4);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(Bytes(still, still + expected.rgba.size()), expected.rgba);
  QUORL::STB::Free(still);
}

// Past 11 a frame's first codes would be wider than 12 bits: the frame is
// refused, with a line that says why.
TEST(PillowPictures, GifOfCodeSizeTwelveIsRefusedWithItsReason) {
  Bytes file = ReadFile(FOLDER + "/gif-codesize11.gif");
  const size_t descriptor = 13 + 768 + 8;  // header, global palette, graphic control
  ASSERT_EQ(file[descriptor], 0x2C);
  ASSERT_EQ(file[descriptor + 10], 11);
  file[descriptor + 10] = 12;
  LogCapture log;
  int* delays = nullptr;
  int width = 0, height = 0, frames = 0, channels = 0;
  EXPECT_EQ(
      QUORL::STB::LoadGIFFrames(file.data(), int32_t(file.size()), &delays, &width, &height, &frames, &channels, 4),
      nullptr);
  EXPECT_EQ(delays, nullptr);
  const std::vector<std::string> lines = log.TextsFrom("QUORL::GIF");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "Frame 0 not read: its LZW minimum code size is 12, outside the 1 to 11 whose codes fit in 12 bits");
}

}  // namespace
