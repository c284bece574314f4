// The hostile files of tests/data/image/make-pictures.py through every
// reader that takes outside bytes: a run-length picture cut short (which
// once hung every one of them), decompression bombs (refused from their
// headers by the decoded-size limit, with a log line), a GIF restoring the
// previous picture on its first frames (once a crash) and a grey PNG with a
// transparent key (once an overrun). Each must be answered; a hang shows as
// the suite's time-out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GRPIMAGE.h"
#include "IMAGE.h"
#include "LogCapture.h"
#include "PngWriter.h"
#include "STB.h"
#include "TempDirectory.h"
#include "image/PICTURELIMIT.h"
#include "inflate_streams.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string FOLDER = std::string(QUORL_TEST_DATA_DIR) + "/image/hostile";

Bytes ReadFile(const std::string& name) {
  std::ifstream in(FOLDER + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Refused(const LogCapture& log) {
  for (const LogLine& line : log.lines)
    if (line.text.rfind("Picture refused", 0) == 0 && line.level == 4) return true;
  return false;
}

// The reader of every frame of the file's format (a GIF handed to the PNG
// frame reader is read as a still picture); true when it handed out pixels.
bool FrameReaderDecodes(const Bytes& file) {
  const uint8_t* data = file.data();
  const int32_t size = int32_t(file.size());
  QUORL::STB::FRAMESET frames = {};
  QUORL::STB::LoadPNGFrames(data, size, &frames);
  for (int i = 0; frames.frames && i < frames.frameCount; ++i) QUORL::STB::Free(frames.frames[i]);
  QUORL::STB::Free(frames.frames);

  int w = 0, h = 0, n = 0, count = 0;
  int* delays = nullptr;
  uint8_t* pixels = QUORL::STB::LoadGIFFrames(data, size, &delays, &w, &h, &count, &n, 4);
  QUORL::STB::Free(pixels);
  QUORL::STB::Free(delays);
  const bool gif = file.size() > 3 && file[0] == 'G';
  return gif ? pixels != nullptr : frames.success;
}

// Every memory entry point; true when any of them handed out pixels.
bool AnyReaderDecodes(const Bytes& file) {
  const uint8_t* data = file.data();
  const int32_t size = int32_t(file.size());
  bool decoded = FrameReaderDecodes(file);

  int w = 0, h = 0, n = 0;
  uint8_t* pixels = QUORL::STB::LoadFromMemory(data, size, &w, &h, &n, 4);
  decoded |= pixels != nullptr;
  QUORL::STB::Free(pixels);

  QUORL::STB::FLOATIMAGE floats = {};
  QUORL::STB::LoadHDRFromMemory(data, size, &floats);
  decoded |= floats.success;
  QUORL::STB::Free(floats.pixels);

  GRPIMAGE older;
  decoded |= older.LoadFromMemory(data, size);
  QUORL::IMAGE newer;
  decoded |= newer.LoadFromMemory(data, size);
  return decoded;
}

TEST(HostilePictures, ARunLengthLineCutShortIsRefusedByEveryReader) {
  LogCapture log;
  for (const char* name : {"rle-cut.png", "rle-cut.hdr"}) {
    const Bytes file = ReadFile(name);
    ASSERT_EQ(file.size(), 53u) << name;
    EXPECT_FALSE(AnyReaderDecodes(file)) << name;
  }
}

// The bombs' first pictures alone are within the limit (64 MiB), all their
// frames together are not; huge.gif's canvas is past it. region.gif's one
// frame region is past it too, but only the part on its 1 x 1 canvas is
// drawn and nothing else of it is kept: it decodes to its one pixel.
TEST(HostilePictures, DecompressionBombsAreRefusedFromTheirHeaders) {
  for (const char* name : {"bomb.png", "bomb.gif", "huge.gif"}) {
    SCOPED_TRACE(name);
    LogCapture log;
    const Bytes file = ReadFile(name);
    ASSERT_LT(file.size(), 2000u);
    EXPECT_FALSE(FrameReaderDecodes(file));
    EXPECT_TRUE(Refused(log));
  }
  LogCapture log;
  EXPECT_FALSE(AnyReaderDecodes(ReadFile("huge.gif")));
  EXPECT_TRUE(Refused(log));
  const Bytes region = ReadFile("region.gif");
  int w = 0, h = 0, n = 0;
  uint8_t* pixels = QUORL::STB::LoadFromMemory(region.data(), int32_t(region.size()), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w * h, 1);
  QUORL::STB::Free(pixels);
}

// The limit is on all frames together: the same frames fit on a canvas a
// quarter as high and wide.
TEST(HostilePictures, TheLimitCountsEveryFrame) {
  LogCapture log;
  EXPECT_TRUE(QUORL::PictureWithinLimit(16, 2048, 2048, 4, "test"));
  EXPECT_FALSE(QUORL::PictureWithinLimit(17, 2048, 2048, 4, "test"));
  EXPECT_FALSE(QUORL::PictureWithinLimit(uint64_t(1) << 32, uint64_t(1) << 32, uint64_t(1) << 32, 4, "test"));
  EXPECT_TRUE(QUORL::PictureWithinLimit(0, uint64_t(1) << 32, uint64_t(1) << 32, 4, "test"));
  ASSERT_EQ(log.From("test").size(), 2u);
}

TEST(HostilePictures, RestoringThePreviousPictureFromTheStartIsRead) {
  const std::string path = FOLDER + "/restore.gif";
  GRPIMAGEGIF older;
  ASSERT_TRUE(older.Load(path));
  EXPECT_EQ(older.GetFrameCount(), 2);
  std::unique_ptr<QUORL::IMAGE> newer(QUORL::IMAGE::Create(path));
  ASSERT_NE(dynamic_cast<QUORL::IMAGEGIF*>(newer.get()), nullptr);
  ASSERT_EQ(newer->GetFrames().size(), 2u);
  // Frame 1 draws a 2 x 2 square of colour 2 (green) at (1, 1) over frame
  // 0's red; nothing before frame 0 to restore, so the red stays.
  const uint8_t* second = newer->GetFrames()[1];
  EXPECT_EQ(Bytes(second, second + 4), (Bytes{255, 0, 0, 255}));
  EXPECT_EQ(Bytes(second + 20, second + 24), (Bytes{0, 255, 0, 255}));
}

TEST(HostilePictures, AGreyPngWithAKeyIsReadWithItsAlpha) {
  const std::string path = FOLDER + "/grey-trns.png";
  GRPIMAGEPNG older;
  ASSERT_TRUE(older.Load(path));
  EXPECT_EQ(older.GetChannels(), 2);
  // Bottom-up: the file's row 5 (grey 5, the key) is row 58 here.
  EXPECT_EQ(older.GetData(0)[size_t(58) * 64 * 2 + 1], 0);
  EXPECT_EQ(older.GetData(0)[size_t(57) * 64 * 2 + 1], 255);
  std::unique_ptr<QUORL::IMAGE> newer(QUORL::IMAGE::Create(path));
  EXPECT_EQ(newer->GetChannels(), 2);
  EXPECT_EQ(newer->GetBitsPerPixel(), 16);
}

// Image data that copy from Deflate distance code 30 (no distance) are
// refused wherever a PNG goes, the reason logged, both where the engine's
// inflater meets the code and where it leaves the stream to stb_image's
// decoder (code sets with unused patterns), which would copy bytes of its
// block that nothing wrote: blocks just freed that held a pattern must not
// come back as pixels.
TEST(HostilePictures, APngCopyingFromNoDistanceIsRefusedOnEveryPath) {
  const std::string folder = MakeTempFolder("quorlnodistance");
  ASSERT_FALSE(folder.empty());
  for (bool fixedCodes : {true, false}) {
    SCOPED_TRACE(fixedCodes ? "fixed codes" : "dynamic codes with unused patterns");
    const Bytes row = inflate_test::NoDistanceRow(fixedCodes);
    Bytes grey = pngfixture::Signature();
    for (const Bytes& chunk : {pngfixture::IHDR(64, 1, 0, 8), pngfixture::IDAT(row), pngfixture::IEND()})
      pngfixture::Append(grey, chunk);
    // An animation whose second frame's data are the row (16 x 1 RGBA).
    pngfixture::Picture first = pngfixture::Solid(16, 1, {1, 2, 3, 255});
    Bytes animation = pngfixture::Signature();
    for (const Bytes& chunk : {pngfixture::IHDR(16, 1), pngfixture::acTL(2, 0),
                               pngfixture::fcTL(0, 16, 1, 0, 0, 1, 10, 0, 0),
                               pngfixture::IDAT(pngfixture::Deflated(first)),
                               pngfixture::fcTL(1, 16, 1, 0, 0, 1, 10, 0, 0), pngfixture::fdAT(2, row),
                               pngfixture::IEND()})
      pngfixture::Append(animation, chunk);
    const std::string greyPath = folder + "/grey.png";
    const std::string animationPath = folder + "/animation.png";
    std::ofstream(greyPath, std::ios::binary).write(reinterpret_cast<const char*>(grey.data()), long(grey.size()));
    std::ofstream(animationPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(animation.data()), long(animation.size()));

    const std::vector<std::pair<const char*, std::function<bool()>>> paths = {
        {"memory", [&] { return AnyReaderDecodes(grey); }},
        {"animation in memory", [&] { return FrameReaderDecodes(animation); }},
        {"file, newer layer",
         [&] {
           std::unique_ptr<QUORL::IMAGE> image(QUORL::IMAGE::Create(greyPath));
           return image && image->GetBufferCount() > 0;
         }},
        {"animation file, newer layer",
         [&] {
           std::unique_ptr<QUORL::IMAGE> image(QUORL::IMAGE::Create(animationPath));
           return image && image->GetBufferCount() > 0;
         }},
        {"file, older layer", [&] { return GRPIMAGEPNG().Load(greyPath); }},
        {"animation file, older layer", [&] { return GRPIMAGEPNG().Load(animationPath); }},
    };
    for (const auto& [name, decodes] : paths) {
      SCOPED_TRACE(name);
      // Blocks of the sizes the decode will ask for, filled and freed.
      for (size_t size : {size_t(65), size_t(64), size_t(128), size_t(1024)}) {
        void* block = std::malloc(size);
        std::memset(block, 0xA7, size);
        std::free(block);
      }
      LogCapture log;
      EXPECT_FALSE(decodes());
      bool explained = false;
      for (const LogLine& line : log.lines)
        explained |= line.text.find("its image data use Deflate distance code 30 or 31") != std::string::npos;
      EXPECT_TRUE(explained);
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
