// QUORL::STB: the frame reader's choices between animation and still
// picture, the decoders' channel reports, writing, scaling, flipping and the
// font-table walk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "LOADBUDGET.h"
#include "LogCapture.h"
#include "PngWriter.h"
#include "STB.h"
#include "StbImageWrite.h"
#include "stb_truetype.h"
#include "TempDirectory.h"

using namespace pngfixture;

namespace {

// stb_image_write calls this with one piece of the file at a time, so it appends and never clears;
// context must be the Bytes the caller wants filled.
void AppendBytes(void* context, void* data, int size) {
  Bytes* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Encodes at quality 95, which is still lossy: a test that reads the picture back has to compare
// with a tolerance.
Bytes Jpeg(const Picture& picture) {
  Bytes out;
  stbi_write_jpg_to_func(AppendBytes, &out, int(picture.width), int(picture.height), picture.channels,
                         picture.pixels.data(), 95);
  return out;
}

// rgb must hold width * height * 3 floats, since stb_image_write reads that many without being
// told the vector's size.
Bytes Hdr(int width, int height, const std::vector<float>& rgb) {
  Bytes out;
  stbi_write_hdr_to_func(AppendBytes, &out, width, height, 3, rgb.data());
  return out;
}

// A file that cannot be opened gives an empty result and no error, so a caller has to check for
// emptiness itself.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs LoadPNGFrames and frees what it hands over when the test ends.
struct Frames {
  // playCount goes into the record before the read, so a test can tell a count the reader wrote
  // from one it left alone. Tests pass temporaries as the file, which are gone once the
  // constructor's statement ends; the record's frames must therefore be blocks of their own. A
  // Frames must not be copied, since both copies would free the same blocks.
  explicit Frames(const Bytes& file, int32_t playCount = 0) {
    record.playCount = playCount;
    QUORL::STB::LoadPNGFrames(file.data(), int32_t(file.size()), &record);
  }
  // Each frame is a block of its own and so is the array that lists them, which has to be freed
  // last. After a failed read frames is null: the loop is skipped and Free is handed the null.
  ~Frames() {
    for (int i = 0; record.frames && i < record.frameCount; ++i) QUORL::STB::Free(record.frames[i]);
    QUORL::STB::Free(record.frames);
  }
  // Copies frame i out, taking its rows as packed without padding. Neither i nor record.frames is
  // checked, so tests assert success first. The casts come before the multiplication so that it is
  // done in size_t.
  Bytes Frame(int i) const {
    const size_t size = size_t(record.width) * size_t(record.height) * size_t(record.channels);
    return Bytes(record.frames[i], record.frames[i] + size);
  }
  QUORL::STB::FRAMESET record = {};
};

// An animation frame of one colour that covers w x h pixels of the canvas from (x, y). Whatever
// else a Frame holds, such as dispose, stays at its default.
Frame Region(uint32_t w, uint32_t h, uint32_t x, uint32_t y, std::vector<uint8_t> pixel) {
  Frame f;
  f.picture = Solid(w, h, pixel);
  f.x = x;
  f.y = y;
  return f;
}

// Each case is a still PNG of one to four channels, and the frame must come back with that same
// count and the very same bytes, not widened to four channels.
TEST(StbFrames, StillPicturesKeepTheirOwnChannels) {
  Picture rgb = Solid(3, 2, {0, 0, 0});
  // The 18 bytes run 0, 11, 22 up to 187, all different, so a swapped channel, column or row would
  // show.
  for (size_t i = 0; i < rgb.pixels.size(); ++i) rgb.pixels[i] = uint8_t(i * 11);
  const struct {
    const char* name;
    Picture picture;
  } cases[] = {{"grey", Solid(2, 2, {77})},
               {"grey and alpha", Solid(2, 2, {77, 128})},
               {"rgb", rgb},
               {"rgba", Solid(2, 3, {1, 2, 3, 4})}};
  for (const auto& c : cases) {
    Frames frames(StillPNG(c.picture));
    ASSERT_TRUE(frames.record.success) << c.name;
    EXPECT_EQ(frames.record.frameCount, 1) << c.name;
    EXPECT_EQ(frames.record.channels, c.picture.channels) << c.name;
    EXPECT_EQ(frames.record.bitsPerPixel, 8 * c.picture.channels) << c.name;
    EXPECT_EQ(frames.record.width, int(c.picture.width)) << c.name;
    EXPECT_EQ(frames.Frame(0), c.picture.pixels) << c.name;
  }
}

// A zero-length IDAT adds nothing to the image data, wherever it stands;
// stb_image, given one first, once copied into a buffer it had not made.
TEST(StbFrames, EmptyImageDataChunksAddNothing) {
  // Two kinds of picture go through the same chunk layouts: plain RGBA, and indices into a palette
  // that some of them overrun.
  Picture rgba = Solid(5, 3, {0, 0, 0, 0});
  for (size_t i = 0; i < rgba.pixels.size(); ++i) rgba.pixels[i] = uint8_t(i * 37 + 5);
  Picture indices = Solid(4, 2, {0});  // past the 3-entry palette from index 3
  // Over the 8 pixels the indices are 0 1 2 3 4 0 1 2, so two of them, 3 and 4, have no palette
  // entry.
  for (size_t i = 0; i < indices.pixels.size(); ++i) indices.pixels[i] = uint8_t(i % 5);
  Bytes rgbaHeader = Signature();
  Append(rgbaHeader, IHDR(5, 3));
  Bytes paletteHeader = Signature();
  Append(paletteHeader, IHDR(4, 2, 3));
  Append(paletteHeader, Chunk("PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255}));
  const struct {
    const char* name;
    const Bytes& header;  // signature to the last chunk before the data
    Bytes data;
  } pictures[] = {{"rgba", rgbaHeader, Deflated(rgba)}, {"short palette", paletteHeader, Deflated(indices)}};
  for (const auto& picture : pictures) {
    // Builds a whole PNG from the picture's header, one IDAT per part and IEND; an empty part
    // becomes a zero-length IDAT.
    const auto file = [&picture](const std::vector<Bytes>& parts) {
      Bytes out = picture.header;
      for (const Bytes& part : parts) Append(out, IDAT(part));
      Append(out, IEND());
      return out;
    };
    const Bytes& d = picture.data;
    // The cut at byte 7 falls inside the compressed stream, so neither half inflates to the
    // picture alone and the reader has to join them across the empty chunk.
    const Bytes front(d.begin(), d.begin() + 7), back(d.begin() + 7, d.end());
    // The single-chunk file is the reference. The palette picture's decoded pixels are colours,
    // not the indices in picture.pixels, so they cannot be compared with the source directly.
    Frames plain(file({d}));
    ASSERT_TRUE(plain.record.success) << picture.name;
    const Bytes wanted = plain.Frame(0);
    // An empty chunk first; one between the halves; then one at the front, two in the middle and
    // one at the end.
    const std::vector<std::vector<Bytes>> forms = {{{}, d}, {front, {}, back}, {{}, front, {}, {}, back, {}}};
    for (const std::vector<Bytes>& parts : forms) {
      SCOPED_TRACE(std::string(picture.name) + ", " + std::to_string(parts.size()) + " chunks");
      Frames frames(file(parts));
      ASSERT_TRUE(frames.record.success);
      EXPECT_EQ(frames.record.channels, plain.record.channels);
      EXPECT_EQ(frames.Frame(0), wanted);
    }
    EXPECT_FALSE(Frames(file({{}})).record.success) << picture.name << ": no image data at all";
  }
}

// The later frames cover part of the canvas, and each frame handed out must still be the full 4 x
// 4 canvas with the earlier frames showing through. The 7 must come from the file, as the record
// starts with 0.
TEST(StbFrames, AnimationGivesComposedCanvasesAndItsPlayCount) {
  Frame first;
  first.picture = Solid(4, 4, {255, 0, 0, 255});
  const Bytes file =
      AnimatedPNG(4, 4, {first, Region(2, 2, 1, 1, {0, 255, 0, 255}), Region(1, 1, 0, 3, {0, 0, 255, 255})}, 7);
  Frames frames(file);
  ASSERT_TRUE(frames.record.success);
  EXPECT_EQ(frames.record.frameCount, 3);
  EXPECT_EQ(frames.record.channels, 4);
  EXPECT_EQ(frames.record.bitsPerPixel, 32);
  EXPECT_EQ(frames.record.playCount, 7);
  const Bytes last = frames.Frame(2);
  ASSERT_EQ(last.size(), 4u * 4u * 4u);
  // Pixel (0, 0) lies outside both regions, so it still has the first frame's red in the third
  // frame.
  EXPECT_EQ(Bytes(last.begin(), last.begin() + 4), (Bytes{255, 0, 0, 255}));
  // Byte offsets are (y * 4 + x) * 4: (1 * 4 + 1) * 4 = 20 here and (3 * 4 + 0) * 4 = 48 below.
  EXPECT_EQ(Bytes(last.begin() + 20, last.begin() + 24), (Bytes{0, 255, 0, 255}));  // (1, 1)
  EXPECT_EQ(Bytes(last.begin() + 48, last.begin() + 52), (Bytes{0, 0, 255, 255}));  // (0, 3)
}

// An animation's frames hold the charge of its canvases and no more: a
// region decoded over the whole canvas and handed out as a frame gives back
// its own charge, as one composed onto the canvas does when it is freed.
TEST(StbFrames, AnAnimationHoldsTheChargeOfItsCanvases) {
  namespace BUDGET = QUORL::LOADBUDGET;
  Frame first;
  first.picture = Solid(8, 8, {1, 2, 3, 255});
  Frame whole;
  whole.picture = Solid(8, 8, {4, 5, 6, 255});
  // In APNG, dispose 1 clears the frame's region to transparent black before the next frame is
  // drawn. The two whole-canvas frames in a row thus have the last one start from a cleared
  // canvas.
  whole.dispose = 1;
  const Bytes file = AnimatedPNG(8, 8, {first, Region(2, 2, 1, 1, {7, 8, 9, 255}), whole, whole});
  // The scope has to be open before the read for the charges to be counted, and must outlive the
  // inner block so that the count can be read again after the frames are freed.
  const BUDGET::SCOPE budget(BUDGET::GAME_LOAD_BYTES);
  {
    Frames frames(file);
    ASSERT_TRUE(frames.record.success);
    ASSERT_EQ(frames.record.frameCount, 4);
    // Four canvases of 8 x 8 x 4 bytes make 1024; a region's buffer still charged after the read
    // would push the sum above that.
    EXPECT_EQ(BUDGET::Charged(), 4u * 8 * 8 * 4);
    EXPECT_EQ(frames.Frame(3), whole.picture.pixels);
  }
  EXPECT_EQ(BUDGET::Charged(), 0u);
}

TEST(StbFrames, OtherFormatsAndRefusedFilesGoThroughStbImage) {
  // The 42 is there to be found again: a JPEG has no play count to put in its place.
  Frames jpeg(Jpeg(Solid(8, 8, {200, 100, 50})), 42);
  ASSERT_TRUE(jpeg.record.success);
  EXPECT_EQ(jpeg.record.frameCount, 1);
  EXPECT_EQ(jpeg.record.channels, 3);
  EXPECT_EQ(jpeg.record.playCount, 42);  // untouched: the reader refused the data
  EXPECT_NEAR(jpeg.Frame(0)[0], 200, 3);

  // A one-frame animation is its default image.
  Frame only;
  only.picture = Solid(2, 2, {5, 6, 7, 8});
  Frames single(AnimatedPNG(2, 2, {only}));
  ASSERT_TRUE(single.record.success);
  EXPECT_EQ(single.Frame(0), only.picture.pixels);

  // A signature, a header and an end, with no IDAT between them: a well-formed start is not enough
  // for success.
  Bytes noData = Signature();
  Append(noData, IHDR(2, 2));
  Append(noData, IEND());
  EXPECT_FALSE(Frames(noData).record.success);
  EXPECT_FALSE(Frames(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}).record.success);
}

TEST(StbFrames, AFailedCompositionFailsTheWholeRead) {
  // The second frame's data is split over two fdAT chunks: no falling back
  // to the perfectly readable default image.
  const Bytes green = Deflated(Solid(2, 2, {0, 255, 0, 255}));
  // The sequence numbers run 0 to 3 across the fcTL and fdAT chunks without a gap, as APNG asks,
  // so the split data is what the read fails on and not the numbering.
  Bytes file = Signature();
  Append(file, IHDR(4, 4));
  Append(file, acTL(2, 0));
  Append(file, fcTL(0, 4, 4, 0, 0, 1, 10, 0, 0));
  Append(file, IDAT(Deflated(Solid(4, 4, {255, 0, 0, 255}))));
  Append(file, fcTL(1, 2, 2, 0, 0, 1, 10, 0, 0));
  Append(file, fdAT(2, Bytes(green.begin(), green.begin() + 5)));
  Append(file, fdAT(3, Bytes(green.begin() + 5, green.end())));
  Append(file, IEND());
  Frames frames(file);
  EXPECT_FALSE(frames.record.success);
  // The first frame could be composed, yet it is not handed over: a failed read leaves no frames
  // for the caller to free.
  EXPECT_EQ(frames.record.frames, nullptr);
}

TEST(StbFrames, MoreFramesAnnouncedThanHeldKeepsTheComposedOnes) {
  Frame first;
  first.picture = Solid(4, 4, {1, 1, 1, 255});
  const std::vector<Frame> held = {first, Region(2, 2, 0, 0, {2, 2, 2, 255}), Region(1, 1, 3, 3, {3, 3, 3, 255})};
  // The larger count would be -1 as an int32_t and is far too many to reserve room for, so the
  // frame count must come from what the file holds.
  for (uint32_t announced : {5u, 0xFFFFFFFFu}) {
    Frames frames(AnimatedPNG(4, 4, held, 0, announced));
    ASSERT_TRUE(frames.record.success) << announced;
    EXPECT_EQ(frames.record.frameCount, 3) << announced;
    EXPECT_EQ(frames.Frame(2).size(), 64u);
    // Byte 60 is (3 * 4 + 3) * 4, the canvas's last pixel, where the 1 x 1 third frame lies.
    EXPECT_EQ(frames.Frame(2)[60], 3);
  }
}

TEST(StbFrames, AFrameControlWithoutDataAtTheEndKeepsTheComposedFrames) {
  // The third frame's fcTL (of another size) has no data before IEND: the
  // stale region cannot even be decoded at that size.
  Frame first;
  first.picture = Solid(4, 4, {1, 1, 1, 255});
  // The header announces 3 frames while 2 are written, so the fcTL added below passes for the
  // third.
  Bytes file = AnimatedPNG(4, 4, {first, Region(2, 2, 0, 0, {2, 2, 2, 255})}, 0, 3);
  // An empty chunk is 12 bytes: four each for length, type and CRC. IEND has to go so that the new
  // fcTL can stand before it.
  file.resize(file.size() - 12);  // IEND
  // Its sequence number is 3 because the two fcTLs and the one fdAT already written took 0, 1 and
  // 2.
  Append(file, fcTL(3, 3, 3, 0, 0, 1, 10, 0, 0));
  Append(file, IEND());
  Frames frames(file);
  ASSERT_TRUE(frames.record.success);
  EXPECT_EQ(frames.record.frameCount, 2);
  EXPECT_EQ(frames.Frame(1)[0], 2);
}

// On the main thread an animation's canvases and every region decoded onto
// them are charged to one frame: one that would pass what is left of the
// frame's share is refused from its headers, before any region is decoded;
// one that fits exactly is decoded whole. The load's thread is not held to
// the frame.
TEST(StbFrames, AnAnimationPastWhatIsLeftOfTheFrameIsRefusedFromItsHeaders) {
  namespace BUDGET = QUORL::LOADBUDGET;
  Frame first;
  first.picture = Solid(64, 64, {9, 9, 9, 255});
  const Bytes file = AnimatedPNG(64, 64, {first, Region(16, 16, 0, 0, {1, 2, 3, 255})});
  // Two canvases, the whole first region and the small second one.
  constexpr uint64_t Need = 2 * 64 * 64 * 4 + 64 * 64 * 4 + 16 * 16 * 4;
  const BUDGET::SCOPE budget(BUDGET::GAME_LOAD_BYTES);
  // Starts a new frame and uses up all but `left` bytes of its share. Giving the bytes back clears
  // the running charge but not the frame's tally, as the "taken" figure in the log shows; so the
  // frame is nearly full while Charged() is back at 0.
  const auto leaveInTheFrame = [](uint64_t left) {
    BUDGET::FrameBegins();
    ASSERT_TRUE(BUDGET::Charge(BUDGET::FRAME_BYTES - left, "earlier pictures", "test"));
    BUDGET::GiveBack(BUDGET::FRAME_BYTES - left);
  };

  leaveInTheFrame(Need);
  {
    Frames frames(file);
    ASSERT_TRUE(frames.record.success);
    EXPECT_EQ(frames.record.frameCount, 2);
    EXPECT_EQ(frames.Frame(1)[0], 1);
    EXPECT_FALSE(BUDGET::FitsTheFrame(1)) << "the frame's share is used up";
  }

  // One byte less than needed: 100663296 - 50175 = 100613121 already taken, and adding 50176 would
  // pass the limit by one.
  leaveInTheFrame(Need - 1);
  // Opened after the read that fits, so the lines it holds belong to the refused one.
  LogCapture log;
  {
    Frames frames(file);
    EXPECT_FALSE(frames.record.success);
    EXPECT_EQ(frames.record.frames, nullptr);
  }
  std::vector<std::string> refusals;
  for (const LogLine& line : log.lines)
    if (line.text.find("refused") != std::string::npos) refusals.push_back(line.text);
  EXPECT_EQ(refusals, std::vector<std::string>{"A 64 x 64 animation refused before its decode: its 50176 bytes would "
                                               "take this frame past the 100663296 it may decode and upload "
                                               "(100613121 taken)"});
  EXPECT_TRUE(BUDGET::FitsTheFrame(Need - 1)) << "nothing of the frame was taken";
  EXPECT_EQ(BUDGET::Charged(), 0u);

  bool elsewhere = false;
  // This frame still has just Need - 1 bytes left, so the same file succeeding here shows that the
  // limit is tied to the thread. The join must come before `elsewhere` is read.
  std::thread([&] { elsewhere = Frames(file).record.success; }).join();
  EXPECT_TRUE(elsewhere);
}

TEST(StbDecoders, ReportTheFilesOwnChannelCount) {
  const Bytes grey = StillPNG(Solid(3, 2, {90}));
  int w = 0, h = 0, n = 0;
  ASSERT_TRUE(QUORL::STB::InfoFromMemory(grey.data(), int32_t(grey.size()), &w, &h, &n));
  EXPECT_EQ(n, 1);
  // Four channels are asked for, so the pixel is widened to grey, grey, grey, 255, while n still
  // reports the one channel in the file.
  uint8_t* pixels = QUORL::STB::LoadFromMemory(grey.data(), int32_t(grey.size()), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(pixels[0], 90);
  EXPECT_EQ(pixels[3], 255);
  QUORL::STB::Free(pixels);
  // Five bytes end inside PNG's eight-byte signature, so no format can be recognised.
  EXPECT_EQ(QUORL::STB::LoadFromMemory(grey.data(), 5, &w, &h, &n, 0), nullptr);
}

TEST(StbDecoders, HdrRecordsFloatsWithSixteenBitsPerChannel) {
  QUORL::STB::FLOATIMAGE image = {};
  const Bytes hdr = Hdr(2, 1, {0.5f, 1.0f, 2.0f, 4.0f, 0.25f, 0.0f});
  // The call returns 1 here and for the junk below alike; image.success is what tells a decoded
  // picture from a refused one.
  EXPECT_EQ(QUORL::STB::LoadHDRFromMemory(hdr.data(), int32_t(hdr.size()), &image), 1);
  ASSERT_TRUE(image.success);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.channels, 3);
  // 3 channels at 16 bits are recorded, although the pixels themselves are handed over as floats.
  EXPECT_EQ(image.bitsPerPixel, 48);
  // Index 3 is the red of the second pixel. A power of two survives the format's shared-exponent
  // encoding exactly.
  EXPECT_FLOAT_EQ(image.pixels[3], 4.0f);
  QUORL::STB::Free(image.pixels);

  QUORL::STB::FLOATIMAGE broken = {};
  const Bytes junk = {1, 2, 3};
  EXPECT_EQ(QUORL::STB::LoadHDRFromMemory(junk.data(), 3, &broken), 1);
  EXPECT_FALSE(broken.success);
}

// The frames lie one after another in a single block, 4 x 3 x 4 = 48 bytes each, so they start at
// 0, 48 and 96. The delays come in a second block, and the caller frees both.
TEST(StbDecoders, GifFramesShareOneBlock) {
  const Bytes gif = ReadFile(std::string(QUORL_TEST_DATA_DIR) + "/image/three.gif");
  ASSERT_FALSE(gif.empty());
  int* delays = nullptr;
  int w = 0, h = 0, count = 0, n = 0;
  uint8_t* block = QUORL::STB::LoadGIFFrames(gif.data(), int32_t(gif.size()), &delays, &w, &h, &count, &n, 4);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(delays[1], 100);
  const size_t frame = 4 * 3 * 4;
  EXPECT_EQ(Bytes(block, block + 4), (Bytes{255, 0, 0, 255}));
  EXPECT_EQ(Bytes(block + frame, block + frame + 4), (Bytes{0, 255, 0, 255}));
  EXPECT_EQ(Bytes(block + 2 * frame, block + 2 * frame + 4), (Bytes{0, 0, 255, 255}));
  QUORL::STB::Free(block);
  QUORL::STB::Free(delays);
}

// A picture of one colour keeps that colour under any weighted average, so each output pixel can
// be checked exactly without knowing the filter.
TEST(StbPixels, ResizeMakesANewBufferOfTheNewSize) {
  Picture source = Solid(100, 50, {40, 80, 120});
  uint8_t* resized = QUORL::STB::Resize(source.pixels.data(), 100, 50, 75, 37, 3);
  ASSERT_NE(resized, nullptr);
  // Every byte of 75 x 37 x 3 is written (the sanitizer would see more).
  for (size_t i = 0; i < 75u * 37u * 3u; i += 3) ASSERT_EQ(Bytes(resized + i, resized + i + 3), (Bytes{40, 80, 120}));
  EXPECT_EQ(source.pixels[0], 40);
  QUORL::STB::Free(resized);
}

TEST(StbPixels, ResizeRefusesATallNarrowPictureWhoseFilterTablesWouldTakeLong) {
  // 6 x 55512 halved: each side times the new one is 1.5 billion steps.
  const Bytes pixels(size_t(6) * 55512 * 4, 9);
  LogCapture log;
  EXPECT_EQ(QUORL::STB::Resize(pixels.data(), 6, 55512, 3, 27756, 4), nullptr);
  ASSERT_EQ(log.TextsFrom("QUORL::STB").size(), 1u);
  EXPECT_EQ(log.TextsFrom("QUORL::STB")[0],
            "A 6 x 55512 picture not resized to 3 x 27756: its filter tables would take too long");
}

TEST(StbPixels, FlipVerticalTurnsEachLayer) {
  // Rows swap inside their own layer: {1, 2} with {3, 4} and {5, 6} with {7, 8}. Flipping the
  // block as one picture of four rows would put 7, 8 first.
  uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};  // two layers of 1 x 2, two bytes per pixel
  EXPECT_EQ(QUORL::STB::FlipVertical(pixels, 1, 2, 2, 2), 1);
  EXPECT_EQ(Bytes(pixels, pixels + 8), (Bytes{3, 4, 1, 2, 7, 8, 5, 6}));
}

TEST(StbWrite, PngToFileAndMemoryReadBack) {
  const std::filesystem::path folder = MakeTempFolder("quorl_stb_");
  ASSERT_FALSE(folder.empty());
  Picture picture = Solid(3, 2, {0, 0, 0, 255});
  for (size_t i = 0; i < picture.pixels.size(); i += 4) picture.pixels[i] = uint8_t(i);
  const std::string path = (folder / "out.png").string();
  // The last argument, 12, is the row stride in bytes: 3 pixels of 4 channels.
  EXPECT_EQ(QUORL::STB::WritePNG(path.c_str(), 3, 2, 4, picture.pixels.data(), 12), 1);
  Frames fromFile(ReadFile(path));
  ASSERT_TRUE(fromFile.record.success);
  EXPECT_EQ(fromFile.Frame(0), picture.pixels);
  // The parent folder does not exist; the writer reports 0 and does not create it.
  EXPECT_EQ(QUORL::STB::WritePNG((folder / "missing" / "out.png").string().c_str(), 3, 2, 4, picture.pixels.data(), 12),
            0);
  std::filesystem::remove_all(folder);

  int length = 0;
  uint8_t* png = QUORL::STB::WritePNGToMemory(3, 2, 4, picture.pixels.data(), &length);
  ASSERT_NE(png, nullptr);
  Frames fromMemory(Bytes(png, png + length));
  // The PNG can go at once, because Frames was given a copy of its bytes.
  QUORL::STB::Free(png);
  ASSERT_TRUE(fromMemory.record.success);
  EXPECT_EQ(fromMemory.Frame(0), picture.pixels);
}

// A TrueType offset table at fontStart with the given tables (tag, offset).
Bytes FontDirectory(size_t fontStart, const std::vector<std::pair<std::string, uint32_t>>& tables) {
  // 12 bytes of header and 16 for each table's record. The tables' own bytes are not there, so a
  // caller that wants one read must extend the buffer.
  Bytes font(fontStart + 12 + 16 * tables.size(), 0);
  font[fontStart + 1] = 1;  // version 0x00010000
  // The count is a big-endian 16-bit field and just its low byte is written, so at most 255 tables
  // fit.
  font[fontStart + 5] = uint8_t(tables.size());
  for (size_t i = 0; i < tables.size(); ++i) {
    uint8_t* entry = font.data() + fontStart + 12 + 16 * i;
    std::memcpy(entry, tables[i].first.data(), 4);
    // A record is tag, checksum, offset and length, four bytes each; checksum and length stay 0.
    WriteBE32(entry + 8, tables[i].second);
  }
  return font;
}

TEST(StbFonts, TablesAreFoundByWalkingTheDirectory) {
  // The directory starts at byte 16, yet offsets must come back as stored, 300 and not 316. The
  // buffer ends at 16 + 12 + 48 = 76, before all three tables, so the search may read the
  // directory but not the tables. A tag that is absent gives 0.
  const Bytes font = FontDirectory(16, {{"cmap", 100}, {"glyf", 200}, {"kern", 300}});
  EXPECT_EQ(QUORL::STB::FindFontTable(font.data(), 16, "kern"), 300u);
  EXPECT_EQ(QUORL::STB::FindFontTable(font.data(), 16, "cmap"), 100u);
  EXPECT_EQ(QUORL::STB::FindFontTable(font.data(), 16, "GPOS"), 0u);
}

TEST(StbFonts, KerningCheckPrintsTheKernHeader) {
  // 28 is 12 + 16, the first byte after a directory of one table.
  Bytes font = FontDirectory(0, {{"kern", 28}});
  font.resize(28 + 14, 0);
  // Big-endian 16-bit fields: the table count is at byte 2, the coverage at 8 and the pair count
  // at 10. No pairs follow the header, so the check must not read any.
  const uint8_t kern[] = {0, 0, 0, 1, 0, 0, 0, 20, 0, 1, 0, 2, 0, 0};  // 1 table, coverage 1, 2 pairs
  std::memcpy(font.data() + 28, kern, sizeof(kern));
  // All but data and fontstart stay zero, so the check has to find the table through the directory
  // and not through an offset stored in the info.
  stbtt_fontinfo info = {};
  info.data = font.data();
  info.fontstart = 0;
  LogCapture log;
  EXPECT_EQ(QUORL::STB::TTF::CheckFontKerning(&info), 0);
  const std::vector<LogLine> lines = log.From("QUORL::STB::TTF::CheckFontKerning");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 1);
  EXPECT_EQ(lines[0].text, "kern ntables=1 coverage=0x1 npairs=2");
}

// Byte 0 is ignored, which is why "xPNG" passes; the letters must be capitals and sit at 1 to 3,
// so "PNGx" fails by being one place early.
TEST(StbSignature, IsPngLooksAtBytesOneToThree) {
  const struct {
    const char* bytes;
    bool png;
  } cases[] = {{"\x89PNG", true}, {"xPNG", true}, {"\x89PNg", false}, {"PNGx", false}};
  for (const auto& c : cases) EXPECT_EQ(QUORL::STB::IsPNG(reinterpret_cast<const uint8_t*>(c.bytes)), c.png) << c.bytes;
  const uint8_t bytes[] = {0x01, 0x02};
  // The first byte is the high one: 1 * 256 + 2 = 258.
  EXPECT_EQ(QUORL::STB::ReadU16BE(bytes), 258);
}

}  // namespace
