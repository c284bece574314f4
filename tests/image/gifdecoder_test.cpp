// The engine's GIF reader on what Pillow does not read the same way or at
// all: regions reaching past or lying off the canvas, data cut short or
// damaged after the first frame, an end code before the last pixel.
// (Whole files are compared with Pillow in pillow_pictures_test.cpp.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "GRPIMAGE.h"
#include "IMAGE.h"
#include "LOG.h"
#include "STB.h"
#include "TempDirectory.h"
#include "image/GIFDECODER.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 4-entry palette: black, red, green, blue.
Bytes Header(int width, int height) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a', uint8_t(width), 0, uint8_t(height), 0, 0x81, 0, 0};
  for (const uint8_t value : {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}) out.push_back(value);
  return out;
}

constexpr int CLEAR = 4, END = 5;

// Codes of 3 bits (minimum code size 2) packed into one sub-block.
Bytes Codes(const std::vector<int>& codes) {
  Bytes packed;
  uint32_t bits = 0;
  int count = 0;
  for (int code : codes) {
    bits |= uint32_t(code) << count;
    count += 3;
    while (count >= 8) packed.push_back(uint8_t(bits)), bits >>= 8, count -= 8;
  }
  if (count) packed.push_back(uint8_t(bits));
  // Minimum code size, the sub-block's length, its bytes, the end block.
  Bytes out(packed.size() + 3, 0);
  out[0] = 2;
  out[1] = uint8_t(packed.size());
  std::copy(packed.begin(), packed.end(), out.begin() + 2);
  return out;
}

// Each index its own code, with a clear code before every second one, so
// that the table never grows into 4-bit codes; the end code last.
Bytes Lzw(const std::vector<int>& indices) {
  std::vector<int> codes;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % 2 == 0) codes.push_back(CLEAR);
    codes.push_back(indices[i]);
  }
  codes.push_back(END);
  return Codes(codes);
}

void AddFrame(Bytes& gif, int x, int y, int w, int h, const Bytes& data, int transparent = -1) {
  if (transparent >= 0) {
    const Bytes control = {0x21, 0xF9, 4, 1, 10, 0, uint8_t(transparent), 0};
    gif.insert(gif.end(), control.begin(), control.end());
  }
  const Bytes descriptor = {0x2C, uint8_t(x), 0, uint8_t(y), 0, uint8_t(w), 0, uint8_t(h), 0, 0};
  gif.insert(gif.end(), descriptor.begin(), descriptor.end());
  gif.insert(gif.end(), data.begin(), data.end());
}

// A graphic control naming a disposal method, no transparent colour.
void AddControl(Bytes& gif, int disposal) {
  const Bytes control = {0x21, 0xF9, 4, uint8_t(disposal << 2), 10, 0, 0, 0};
  gif.insert(gif.end(), control.begin(), control.end());
}

struct DECODED {
  int width = 0, height = 0, frames = 0;
  Bytes rgba;
};

DECODED Decode(const Bytes& gif) {
  DECODED out;
  int* delays = nullptr;
  uint8_t* block = QUORL::GIF::Decode(gif.data(), gif.size(), &out.width, &out.height, &out.frames, &delays);
  if (block) out.rgba.assign(block, block + size_t(out.width) * size_t(out.height) * 4 * size_t(out.frames));
  std::free(block);
  std::free(delays);
  return out;
}

Bytes Pixel(const DECODED& d, int frame, int x, int y) {
  const size_t at = ((size_t(frame) * size_t(d.height) + size_t(y)) * size_t(d.width) + size_t(x)) * 4;
  return Bytes(d.rgba.begin() + long(at), d.rgba.begin() + long(at) + 4);
}

const Bytes BLACK = {0, 0, 0, 255}, RED = {255, 0, 0, 255}, GREEN = {0, 255, 0, 255}, BLUE = {0, 0, 255, 255};

class GifDecoder : public ::testing::Test {
 protected:
  void SetUp() override { QUORL::LOG::GetInstance()->SetEnabled(false); }
};

TEST_F(GifDecoder, RegionsAreClippedToTheCanvas) {
  Bytes gif = Header(2, 2);
  AddFrame(gif, 0, 0, 2, 2, Lzw({1, 1, 1, 1}));
  AddFrame(gif, 1, 1, 2, 2, Lzw({2, 2, 2, 2}));  // one pixel on the canvas
  AddFrame(gif, 5, 5, 1, 1, Lzw({3}));           // none
  gif.push_back(0x3B);
  const DECODED d = Decode(gif);
  ASSERT_EQ(d.frames, 3);
  EXPECT_EQ(Pixel(d, 1, 0, 0), RED);
  EXPECT_EQ(Pixel(d, 1, 1, 1), GREEN);
  EXPECT_EQ(Pixel(d, 2, 1, 1), GREEN);
}

TEST_F(GifDecoder, AFrameCutShortOrDamagedEndsTheFileKeepingTheFramesBefore) {
  Bytes whole = Header(2, 1);
  AddFrame(whole, 0, 0, 2, 1, Lzw({1, 2}));
  Bytes cut = whole;
  AddFrame(cut, 0, 0, 2, 1, Lzw({3, 3}));
  cut.resize(cut.size() - 3);  // into the second frame's data
  Bytes damaged = whole;
  AddFrame(damaged, 0, 0, 2, 1, Codes({CLEAR, 3, 7, END}));  // 7 is no code yet
  damaged.push_back(0x3B);
  for (const Bytes& gif : {cut, damaged}) {
    const DECODED d = Decode(gif);
    ASSERT_EQ(d.frames, 1);
    EXPECT_EQ(Pixel(d, 0, 0, 0), RED);
    EXPECT_EQ(Pixel(d, 0, 1, 0), GREEN);
  }
  EXPECT_EQ(Decode(Bytes(whole.begin(), whole.end() - 4)).frames, 0);  // the only frame cut short
}

// Pixels the data leaves out are the frame's transparent colour (so the
// canvas shows through), else palette entry 0.
TEST_F(GifDecoder, AnEarlyEndCodeLeavesTheRestTransparentOrEntryZero) {
  Bytes gif = Header(3, 1);
  AddFrame(gif, 0, 0, 3, 1, Lzw({1, 1, 1}));
  AddFrame(gif, 0, 0, 3, 1, Lzw({3}), 2);
  AddFrame(gif, 0, 0, 3, 1, Lzw({2}));
  gif.push_back(0x3B);
  const DECODED d = Decode(gif);
  ASSERT_EQ(d.frames, 3);
  EXPECT_EQ(Pixel(d, 1, 0, 0), BLUE);
  EXPECT_EQ(Pixel(d, 1, 1, 0), RED);
  EXPECT_EQ(Pixel(d, 2, 0, 0), GREEN);
  EXPECT_EQ(Pixel(d, 2, 2, 0), BLACK);
}

// The reserved disposal methods 4 to 7 ask for nothing: the region stays
// as drawn, as with method 1, in the frame that names one and in the later
// frames that inherit it. They once had the decoder restore a region it had
// never saved (a crash through every reader of all frames), or restore one
// when a later frame's method 3 had it save them.
TEST_F(GifDecoder, ReservedDisposalsLeaveTheRegionInEveryReader) {
  const std::string folder = MakeTempFolder("quorlgif-");
  ASSERT_FALSE(folder.empty());
  // Pixels (0, 0), (1, 0), (0, 1), (1, 1) of each frame.
  const std::vector<std::vector<Bytes>> wanted = {{RED, RED, RED, RED},
                                                  {RED, RED, RED, GREEN},
                                                  {BLUE, RED, RED, GREEN},
                                                  {BLUE, RED, BLACK, GREEN},
                                                  {BLUE, BLUE, RED, GREEN}};
  for (int disposal : {4, 5, 6, 7}) {
    // Red, then green at (1, 1) and blue at (0, 0) with no control of their
    // own; in the longer file, then a frame whose method 3 restores the
    // black it draws, and one inheriting that.
    Bytes head = Header(2, 2);
    AddControl(head, disposal);
    AddFrame(head, 0, 0, 2, 2, Lzw({1, 1, 1, 1}));
    AddFrame(head, 1, 1, 1, 1, Lzw({2}));
    AddFrame(head, 0, 0, 1, 1, Lzw({3}));
    Bytes whole = head;
    AddControl(whole, 3);
    AddFrame(whole, 0, 1, 1, 1, Lzw({0}));
    AddFrame(whole, 1, 0, 1, 1, Lzw({3}));
    for (Bytes* gif : {&head, &whole}) {
      gif->push_back(0x3B);
      const int frames = gif == &head ? 3 : 5;
      SCOPED_TRACE("disposal " + std::to_string(disposal) + ", " + std::to_string(frames) + " frames");
      const DECODED d = Decode(*gif);
      ASSERT_EQ(d.frames, frames);
      for (int f = 0; f < frames; ++f)
        for (int p = 0; p < 4; ++p)
          EXPECT_EQ(Pixel(d, f, p % 2, p / 2), wanted[size_t(f)][size_t(p)]) << "frame " << f << " pixel " << p;

      int* delays = nullptr;
      int width = 0, height = 0, count = 0, channels = 0;
      uint8_t* block =
          QUORL::STB::LoadGIFFrames(gif->data(), int32_t(gif->size()), &delays, &width, &height, &count, &channels, 4);
      ASSERT_NE(block, nullptr);
      ASSERT_EQ(count, frames);
      EXPECT_EQ(Bytes(block, block + d.rgba.size()), d.rgba);
      QUORL::STB::Free(block);
      QUORL::STB::Free(delays);

      const std::string path = folder + "/reserved" + std::to_string(disposal) + "-" + std::to_string(frames) + ".gif";
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(gif->data()), long(gif->size()));
      std::unique_ptr<QUORL::IMAGE> image(QUORL::IMAGE::Create(path));
      ASSERT_NE(image, nullptr);
      ASSERT_EQ(image->GetFrames().size(), size_t(frames));
      ASSERT_EQ(image->GetChannels(), 4);
      for (int f = 0; f < frames; ++f)
        EXPECT_EQ(Bytes(image->GetFrames()[size_t(f)], image->GetFrames()[size_t(f)] + 16),
                  Bytes(d.rgba.begin() + f * 16, d.rgba.begin() + (f + 1) * 16));

      GRPIMAGEGIF older;  // bottom-up: row 1 of the picture first
      ASSERT_TRUE(older.Load(path));
      ASSERT_EQ(older.GetFrameCount(), frames);
      ASSERT_EQ(older.GetChannels(), 4);
      for (int f = 0; f < frames; ++f) {
        const uint8_t* pixels = older.GetData(f);
        EXPECT_EQ(Bytes(pixels, pixels + 8), Bytes(d.rgba.begin() + f * 16 + 8, d.rgba.begin() + f * 16 + 16));
        EXPECT_EQ(Bytes(pixels + 8, pixels + 16), Bytes(d.rgba.begin() + f * 16, d.rgba.begin() + f * 16 + 8));
      }
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
