// What every picture decoder keeps to besides the format's own rules: the
// picture limit counting what the decode holds beside the picture (TIFF's
// piece, a restored GIF region), the load's budget, and a stop request,
// each refused with its line and a null result.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "LOADBUDGET.h"
#include "LogCapture.h"
#include "PngWriter.h"
#include "STB.h"
#include "STOPREQUEST.h"
#include "TIFF.h"
#include "TiffWriter.h"
#include "image/GIFDECODER.h"
#include "image/PICTURELIMIT.h"
#include "tiff_decode.h"

using namespace tifffixture;

namespace {

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string Corpus(const std::string& target, const std::string& name) {
  return std::string(QUORL_TEST_DATA_DIR "/../../fuzz/corpus/") + target + "/" + name;
}

// An RGBA TIFF of the size given, one Deflate strip of rowsPerStrip rows
// whose data (3 bytes) is never reached when the sizes are refused.
Bytes RgbaDeflate(uint32_t width, uint32_t height, uint32_t rowsPerStrip) {
  TiffWriter writer;
  return writer.Picture(width, height, {8, 8, 8, 8}, 2)
      .Short(338, {1})
      .Short(259, {8})
      .Long(278, {rowsPerStrip})
      .Strips({{1, 2, 3}})
      .Build();
}

bool LoadsThroughStb(const Bytes& file) {
  int w = 0, h = 0, n = 0;
  uint8_t* pixels = QUORL::STB::LoadFromMemory(file.data(), int32_t(file.size()), &w, &h, &n, 4);
  QUORL::STB::Free(pixels);
  return pixels != nullptr;
}

bool GifFramesLoad(const Bytes& file) {
  int w = 0, h = 0, frames = 0, channels = 0;
  int* delays = nullptr;
  uint8_t* block = QUORL::STB::LoadGIFFrames(file.data(), int32_t(file.size()), &delays, &w, &h, &frames, &channels, 4);
  QUORL::STB::Free(block);
  QUORL::STB::Free(delays);
  return block != nullptr;
}

// TIFF obeys the limit of every picture, with its piece counted beside it:
// 16000 x 16000 RGBA (the 1.47 MB Deflate bomb's sides) is refused from its
// header, and 8192 x 8192 RGBA, at the limit by itself, when one strip the
// size of the picture would be held beside it.
TEST(DecodeLimits, TiffPictureAndPieceTogetherKeepToThePictureLimit) {
  struct Case {
    const char* name;
    Bytes file;
    std::string line;
  };
  const Case cases[] = {
      {"16000 x 16000", RgbaDeflate(16000, 16000, 16),
       "Picture refused: 1 frames of 16000 x 16000 pixels decode to more than 268435456 bytes"},
      {"8192 x 8192 in one strip", RgbaDeflate(8192, 8192, 8192),
       "Picture refused: a piece of 268435456 bytes beside the picture passes the limit of 268435456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int front = 0; front < 2; ++front) {
      LogCapture log;
      EXPECT_FALSE((front ? ThroughFile(c.file) : ThroughMemory(c.file)).ok);
      EXPECT_EQ(log.TextsFrom("TIFF"), std::vector<std::string>{c.line});
    }
    // Read as part of a file, the refusal starts with the file's name.
    LogCapture log;
    {
      const QUORL::LOADBUDGET::READING reading("graphics/huge.tif");
      EXPECT_FALSE(ThroughMemory(c.file).ok);
    }
    EXPECT_EQ(log.TextsFrom("TIFF"), std::vector<std::string>{"graphics/huge.tif: " + c.line});
  }
}

// stb_image's working buffers count against the limit with what the caller
// will hold beside the picture: a PNG read as floats leaves the decode room
// for the floats only (256 MiB less 16 bytes a pixel). A 6188 x 2169 RGBA
// PNG is within the limit with its floats (20 bytes a pixel make 16 bytes
// less than 256 MiB), but its inflated rows (4 bytes a pixel and a filter
// byte a row) are refused before they are made. The refusal names the file
// being read, as every refusal of the load's budget does.
TEST(DecodeLimits, StbImageWorkingBuffersRefusedNamingTheFile) {
  const uint32_t width = 6188, height = 2169;
  Bytes png = pngfixture::Signature();
  pngfixture::Append(png, pngfixture::IHDR(width, height));
  pngfixture::Append(png, pngfixture::IDAT(pngfixture::Deflated(pngfixture::Solid(1, 1, {10, 20, 30, 40}))));
  pngfixture::Append(png, pngfixture::IEND());
  LogCapture log;
  QUORL::STB::FLOATIMAGE image = {};
  {
    const QUORL::LOADBUDGET::READING reading("graphics/wide.png");
    QUORL::STB::LoadHDRFromMemory(png.data(), int32_t(png.size()), &image);
  }
  EXPECT_FALSE(image.success);
  const uint64_t room = QUORL::PICTURE_MAX_DECODED_BYTES - uint64_t(width) * height * 4 * sizeof(float);
  EXPECT_EQ(log.TextsFrom("QUORL::STB"),
            std::vector<std::string>{"graphics/wide.png: Picture refused: decoding 6188 x 2169 pixels needs more "
                                     "than " + std::to_string(room) + " bytes at once"});
}

// While the program's budget is open every picture is bound for a texture:
// a TIFF whose texture, mipmaps counted, could never be uploaded within a
// frame's share is refused from its header; one just within goes on to its
// decode (and fails at its three bytes of data, saying so).
TEST(DecodeLimits, ATiffThatCouldNeverBeUploadedIsRefusedBeforeItsDecode) {
  const QUORL::LOADBUDGET::SCOPE budget(QUORL::LOADBUDGET::GAME_LOAD_BYTES);
  LogCapture log;
  EXPECT_FALSE(ThroughMemory(RgbaDeflate(4096, 4609, 16)).ok);
  EXPECT_EQ(log.TextsFrom("TIFF"),
            std::vector<std::string>{"A 4096 x 4609 picture refused before its decode: its texture of 100685141 bytes "
                                     "could never be uploaded within the 100663296 a frame may decode and upload"});
  log.lines.clear();
  EXPECT_FALSE(ThroughMemory(RgbaDeflate(4096, 4608, 16)).ok);
  EXPECT_EQ(log.TextsFrom("TIFF"),
            std::vector<std::string>{"TIFF picture refused: a Deflate-coded piece of its data is damaged (compression 8)"});
  EXPECT_EQ(QUORL::LOADBUDGET::Charged(), 0u);
}

// A GIF that restores regions keeps one copy of its canvas beside its
// frames: four canvases of 4096 x 4096, the limit by themselves, are
// refused with the copy counted.
TEST(DecodeLimits, AGifRegionKeptForRestoringCountsAgainstTheLimit) {
  const auto gif = [](int disposal) {
    // 4096 x 4096 canvas, 4 frames of a 1 x 1 region; a 4th canvas is the
    // limit's last.
    Bytes out = {'G', 'I', 'F', '8', '9', 'a', 0, 16, 0, 16, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    for (int i = 0; i < 4; ++i) {
      const Bytes frame = {0x21, 0xF9, 4, uint8_t(disposal << 2), 0, 0, 0, 0,
                           0x2C, 0,    0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};
      out.insert(out.end(), frame.begin(), frame.end());
    }
    out.push_back(';');
    return out;
  };
  QUORL::GIF::SUMMARY plain, restoring;
  ASSERT_TRUE(QUORL::GIF::Scan(gif(1).data(), gif(1).size(), plain));
  ASSERT_TRUE(QUORL::GIF::Scan(gif(3).data(), gif(3).size(), restoring));
  EXPECT_EQ(plain.frames, 4);
  EXPECT_FALSE(plain.restores);
  EXPECT_TRUE(restoring.restores);
  LogCapture log;
  EXPECT_FALSE(GifFramesLoad(gif(3)));
  EXPECT_EQ(log.TextsFrom("QUORL::GIF"),
            std::vector<std::string>{
                "Picture refused: 5 frames of 4096 x 4096 pixels decode to more than 268435456 bytes"});
}

// Pages the calling thread has touched for the first time so far.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// A GIF whose first frame does not decode is refused at a cost in proportion
// to its data, not to the canvas it names: its frames' codes are read
// through before a canvas is made. These 34 bytes name an 8192 x 8192 screen
// (256 MiB of canvas, 65,536 pages, the limit itself); the refusals touch a
// few pages. A later damaged frame ends the frames handed out.
TEST(DecodeLimits, ADamagedGifIsRefusedBeforeItsCanvasIsMade) {
  const auto gif = [](bool goodFirstFrame) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a', 0, 0x20, 0, 0x20, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    // 1 x 1 frames: clear, index 1, end; or clear and code 7, which the
    // table does not hold yet.
    const Bytes good = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};
    const Bytes damaged = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 1, 0x3C, 0};
    if (goodFirstFrame) out.insert(out.end(), good.begin(), good.end());
    out.insert(out.end(), damaged.begin(), damaged.end());
    out.push_back(';');
    return out;
  };
  ASSERT_EQ(gif(false).size(), 34u);
  LogCapture log;
  const long before = MinorFaults();
  EXPECT_FALSE(GifFramesLoad(gif(false)));
  EXPECT_FALSE(LoadsThroughStb(gif(false)));
  EXPECT_LT(MinorFaults() - before, 4096);
  EXPECT_EQ(log.TextsFrom("QUORL::GIF"), std::vector<std::string>(2, "Frame 0 damaged: the frames before it are kept"));

  // On a 16 x 16 screen, the first frame decoding: one canvas is made, and
  // the damaged second frame is not.
  Bytes small = gif(true);
  small[7] = small[9] = 0;
  small[6] = small[8] = 16;
  int w = 0, h = 0, frames = 0, channels = 0;
  int* delays = nullptr;
  uint8_t* block =
      QUORL::STB::LoadGIFFrames(small.data(), int32_t(small.size()), &delays, &w, &h, &frames, &channels, 4);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(block[0], 255);
  QUORL::STB::Free(block);
  QUORL::STB::Free(delays);
}

// The program's budget refuses a picture past it before it is decoded, in
// every reader, naming its size.
TEST(DecodeLimits, TheLoadsBudgetRefusesPicturesPastIt) {
  const Bytes png = ReadFile(Corpus("png", "png-c6-d8.png"));
  const Bytes gif = ReadFile(Corpus("gif", "restore.gif"));
  const Bytes tiff = ReadFile(Corpus("tiff", "rgb-deflate"));
  ASSERT_FALSE(png.empty() || gif.empty() || tiff.empty());
  ASSERT_TRUE(LoadsThroughStb(png) && GifFramesLoad(gif) && ThroughMemory(tiff).ok);
  LogCapture log;
  const QUORL::LOADBUDGET::SCOPE budget(1);
  EXPECT_FALSE(LoadsThroughStb(png));
  EXPECT_FALSE(GifFramesLoad(gif));
  EXPECT_FALSE(ThroughMemory(tiff).ok);
  int refusals = 0;
  for (const LogLine& line : log.lines) {
    if (line.text.find(" picture refused: its ") == std::string::npos) continue;
    EXPECT_EQ(line.text.rfind("A ", 0), 0u) << line.text;
    EXPECT_NE(line.text.find("past its budget of 1 bytes (0 held)"), std::string::npos) << line.text;
    ++refusals;
  }
  EXPECT_EQ(refusals, 3);
}

// A stop request ends every long decode with a null result and a line
// saying so; cleared, the same bytes decode.
TEST(DecodeLimits, AStopRequestEndsEveryLongDecode) {
  struct Case {
    const char* name;
    Bytes file;
    bool (*decodes)(const Bytes&);
    const char* source;
    const char* line;
  };
  const Case cases[] = {
      {"GIF", ReadFile(Corpus("gif", "gif-dispose3.gif")), GifFramesLoad, "QUORL::GIF",
       "Decode given up at frame 0: the program is ending"},
      {"Radiance", ReadFile(Corpus("radiance", "runs.hdr")), LoadsThroughStb, "QUORL::RADIANCE",
       "the program is ending"},
      {"TIFF", ReadFile(Corpus("tiff", "rgb-lzw-predictor")), [](const Bytes& b) { return ThroughMemory(b).ok; },
       "TIFF", "Decode given up: the program is ending"},
      {"animated PNG", ReadFile(Corpus("png", "animated.png")),
       [](const Bytes& b) {
         QUORL::STB::FRAMESET frames = {};
         QUORL::STB::LoadPNGFrames(b.data(), int32_t(b.size()), &frames);
         for (int i = 0; frames.frames && i < frames.frameCount; ++i) QUORL::STB::Free(frames.frames[i]);
         QUORL::STB::Free(frames.frames);
         return bool(frames.success);
       },
       "QUORL::STB::LoadPNGFrames", "Decode given up after 0 frames: the program is ending"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    LogCapture log;
    QUORL::STOPREQUEST::Request();
    const bool stopped = !c.decodes(c.file);
    QUORL::STOPREQUEST::Clear();
    EXPECT_TRUE(stopped);
    const std::vector<std::string> lines = log.TextsFrom(c.source);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    EXPECT_TRUE(c.decodes(c.file));
  }
}

}  // namespace

namespace {

// A request made while a decode runs ends it: 32 frames of 1024 x 1024
// (128 MiB) take far longer than the request's 10 ms.
TEST(DecodeLimits, AStopRequestDuringADecodeEndsIt) {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0, 4, 0, 4, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  for (int i = 0; i < 32; ++i) {
    const Bytes frame = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};
    gif.insert(gif.end(), frame.begin(), frame.end());
  }
  gif.push_back(';');
  LogCapture log;
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QUORL::STOPREQUEST::Request();
  });
  const bool decoded = GifFramesLoad(gif);
  stopper.join();
  QUORL::STOPREQUEST::Clear();
  EXPECT_FALSE(decoded);
  const std::vector<std::string> lines = log.TextsFrom("QUORL::GIF");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("the program is ending"), std::string::npos) << lines[0];
}

}  // namespace
