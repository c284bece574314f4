// QUORL::IMAGE and its readers: the class picked by the name, what each
// reader stores, the log lines of failed loads, sprite-sheet cells, solid
// and base64 images, and the cache's ownership rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "APPLICATION.h"
#include "BASE64.h"
#include "IMAGE.h"
#include "LOG.h"
#include "LogCapture.h"
#include "PngWriter.h"
#include "STB.h"
#include "StbImageWrite.h"
#include "TempDirectory.h"

using namespace pngfixture;
using QUORL::IMAGE;
using QUORL::IMAGECACHE;

namespace {

// Each test gets its own folder and ends with the cache singleton destroyed. Images a test leaves
// in the cache are deleted there, so the tests delete by hand only what the cache does not hold.
class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Failed loads are provoked on purpose below, so logging is off by default. The tests that
    // check log lines create a LogCapture of their own.
    QUORL::LOG::GetInstance()->SetEnabled(false);
    // The extension is taken from the first '.' of the whole path, so the
    // folder must not hold one.
    folder = MakeTempFolder("quorl_image_");
    // A fatal failure in SetUp makes gtest skip the test body, so no test writes to a path that
    // starts at the root directory.
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override {
    // The cache outlives a single test. Without this, names such as "card" would still be found in
    // the next test and the exact GetCount checks would be off.
    IMAGECACHE::DestroyInstance();
    std::filesystem::remove_all(folder);
  }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // file is complete before the path reaches IMAGE::Create.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  std::string folder;
};

// The second frame is one blue pixel at x 3, y 1, the last pixel of the 4 x 2 canvas. A reader
// that composes frames therefore changes only bytes 28 to 31 of the RGBA picture, since (1 * 4 +
// 3) * 4 = 28. A play count of 0 means endless in APNG.
Bytes TwoFrameAnimation(uint32_t plays = 0) {
  Frame first;
  first.picture = Solid(4, 2, {255, 0, 0, 255});
  Frame second;
  second.picture = Solid(1, 1, {0, 0, 255, 255});
  second.x = 3;
  second.y = 1;
  return AnimatedPNG(4, 2, {first, second}, plays);
}

// rows: first row red, second row green (RGB).
Picture TwoRows() {
  Picture p = Solid(2, 2, {255, 0, 0});
  // A row is 2 pixels of 3 bytes, so the second row is bytes 6 to 11 and the loop runs for i = 6
  // and 9. Blue is already 0 and needs no write.
  for (int i = 6; i < 12; i += 3) {
    p.pixels[size_t(i)] = 0;
    p.pixels[size_t(i) + 1] = 255;
  }
  return p;
}

// Callback for the stb writer, which may deliver a file in several pieces. It therefore appends to
// the buffer behind context and never replaces what is there.
void AppendBytes(void* context, void* data, int size) {
  Bytes* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

TEST_F(ImageTest, CreatePicksTheClassByTheExtensionFromTheFirstDot) {
  const Bytes animation = TwoFrameAnimation();
  // All four files hold the same animated bytes, so a difference in class or frame count can come
  // only from the name.
  for (const char* name : {"card.png", "card.PNG", "a.b.png", "card.tiff"}) Write(name, animation);
  // The frame count shows which reader ran: the PNG class finds both frames, the plain class only
  // one. "a.b.png" gives the extension "b.png" and "./card.png" gives "/card.png", so neither
  // matches. The match is case-sensitive and whole, which is why "PNG" and "tiff" also fall back
  // to the plain class. Paths without a file still yield an object, with 0 frames.
  const struct {
    std::string name;
    const std::type_info& type;
    int frames;
  } cases[] = {
      {folder + "/card.png", typeid(QUORL::IMAGEPNG), 2},
      {folder + "/card.PNG", typeid(IMAGE), 1},
      {folder + "/a.b.png", typeid(IMAGE), 1},
      {folder + "/card.tiff", typeid(IMAGE), 1},
      {"./card.png", typeid(IMAGE), 0},
      {"../graphics/card.png", typeid(IMAGE), 0},
      {folder + "/none.gif", typeid(QUORL::IMAGEGIF), 0},
      {folder + "/none.dds", typeid(QUORL::IMAGEDDS), 0},
      {folder + "/none.hdr", typeid(QUORL::IMAGEHDR), 0},
      {folder + "/none.tif", typeid(QUORL::IMAGETIF), 0},
  };
  for (const auto& c : cases) {
    IMAGE* image = IMAGE::Create(c.name);
    ASSERT_NE(image, nullptr) << c.name;
    EXPECT_EQ(typeid(*image), c.type) << c.name;
    EXPECT_EQ(image->GetPath(), c.name);
    // Create records the path but leaves the name empty. A caller that wants to find the image in
    // the cache has to set a name before adding it.
    EXPECT_EQ(image->GetName(), "");
    EXPECT_EQ(int(image->GetFrames().size()), c.frames) << c.name;
    delete image;
  }
  // Without any dot there is no extension to choose by. This is the one case here where Create
  // returns null instead of an empty image.
  LogCapture log;
  EXPECT_EQ(IMAGE::Create(folder + "/cardpng"), nullptr);
  EXPECT_TRUE(log.lines.empty());  // no file was tried
}

TEST_F(ImageTest, PlainLoadKeepsTheFilesLayoutRowsTopDown) {
  const Picture rgb = TwoRows();
  IMAGE* image = IMAGE::Create(Write("rgb.jpg", StillPNG(rgb)));  // PNG bytes, plain class
  ASSERT_EQ(typeid(*image), typeid(IMAGE));
  EXPECT_EQ(image->GetChannels(), 3);
  EXPECT_EQ(image->GetBitsPerPixel(), 24);
  EXPECT_EQ(image->GetByteSize(), 2 * 2 * 3);
  EXPECT_EQ(image->GetFrameCount(), 1);
  EXPECT_EQ(image->GetBufferCount(), 1);
  ASSERT_EQ(image->GetCellTransforms().size(), 1u);
  // An image that was never split still has one cell, with scale 1, so it covers the whole
  // picture.
  EXPECT_EQ(image->GetCellTransforms()[0][0], 1.0f);
  EXPECT_EQ(Bytes(image->GetFrame(0), image->GetFrame(0) + 12), rgb.pixels);
  // An index past the last frame gives null, so a caller can probe without checking the count
  // first.
  EXPECT_EQ(image->GetFrame(1), nullptr);
  delete image;

  // Grey stays grey through Load, becomes RGB through LoadFromMemory.
  const Bytes grey = StillPNG(Solid(2, 1, {60}));
  IMAGE* loaded = IMAGE::Create(Write("grey.jpg", grey));
  EXPECT_EQ(loaded->GetChannels(), 1);
  EXPECT_EQ(loaded->GetBitsPerPixel(), 8);
  delete loaded;
  IMAGE memory;
  ASSERT_TRUE(memory.LoadFromMemory(grey.data(), int32_t(grey.size())));
  EXPECT_EQ(memory.GetChannels(), 3);
  EXPECT_EQ(memory.GetBitsPerPixel(), 24);
  EXPECT_EQ(Bytes(memory.GetFrame(0), memory.GetFrame(0) + 3), (Bytes{60, 60, 60}));
  // Four channels are kept.
  const Bytes rgba = StillPNG(Solid(1, 1, {1, 2, 3, 4}));
  // The same object is loaded a second time. The three channels of the grey picture do not stick;
  // the new data decides.
  ASSERT_TRUE(memory.LoadFromMemory(rgba.data(), int32_t(rgba.size())));
  EXPECT_EQ(memory.GetChannels(), 4);
}

TEST_F(ImageTest, FailedLoadsLogTheirLineAndStillReturnTheImage) {
  Bytes undecodable = Signature();  // recognised by its header, its data is no zlib stream
  Append(undecodable, IHDR(2, 2, 2));
  Append(undecodable, IDAT({1, 2, 3, 4}));
  Append(undecodable, IEND());
  Bytes noData = Signature();
  Append(noData, IHDR(2, 2));
  Append(noData, IEND());
  // The texts tell the stages apart: a file that is absent or empty and one whose data cannot be
  // decoded both give "Read Failed", while bytes with no known header give "Image Failed". A
  // missing PNG and broken GIF or HDR files fail without a line, so an empty log is no proof of
  // success.
  const struct {
    std::string name;
    const char* source;
    const char* text;  // null: no line
  } cases[] = {
      {folder + "/missing.jpg", "QUORL::IMAGE::Load", "Read Failed"},
      {Write("empty.jpg", {}), "QUORL::IMAGE::Load", "Read Failed"},
      {Write("junk.jpg", {1, 2, 3, 4, 5, 6, 7, 8}), "QUORL::IMAGE::Load", "Image Failed"},
      {Write("undecodable.jpg", undecodable), "QUORL::IMAGE::Load", "Read Failed"},
      {Write("nodata.png", noData), "QUORL::IMAGEPNG::Load", "PNG load failed"},
      {folder + "/missing.png", nullptr, nullptr},
      {Write("junk.gif", {1, 2, 3}), nullptr, nullptr},
      {Write("junk.hdr", {1, 2, 3}), nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // A new capture for each case makes the count of one line exact; lines from an earlier case
    // cannot be mistaken for this one's.
    LogCapture log;
    IMAGE* image = IMAGE::Create(c.name);
    // Failure is not signalled by null. Callers have to look at the width or the frames to learn
    // whether anything was loaded.
    ASSERT_NE(image, nullptr) << c.name;
    EXPECT_EQ(image->GetWidth(), 0) << c.name;
    EXPECT_TRUE(image->GetFrames().empty()) << c.name;
    if (c.text) {
      ASSERT_EQ(log.lines.size(), 1u) << c.name;
      EXPECT_EQ(log.lines[0].level, 4);
      EXPECT_EQ(log.lines[0].source, c.source);
      EXPECT_EQ(log.lines[0].text, c.text);
    } else {
      EXPECT_TRUE(log.lines.empty()) << c.name;
    }
    delete image;
  }
}

TEST_F(ImageTest, LoadFromMemoryFailureKeepsThePixelsItHad) {
  IMAGE image;
  const Bytes rgba = StillPNG(Solid(1, 1, {1, 2, 3, 4}));
  ASSERT_TRUE(image.LoadFromMemory(rgba.data(), int32_t(rgba.size())));
  Bytes undecodable = Signature();
  Append(undecodable, IHDR(2, 2, 2));
  Append(undecodable, IDAT({1, 2, 3, 4}));
  Append(undecodable, IEND());
  // This data gets past the header check and fails while decoding, whereas the junk below fails at
  // the header. Both must leave the image alone. The width stays 1 even though the failed header
  // announced 2, so the size may be stored only after decoding has succeeded.
  EXPECT_FALSE(image.LoadFromMemory(undecodable.data(), int32_t(undecodable.size())));
  const Bytes junk = {9, 9, 9};
  EXPECT_FALSE(image.LoadFromMemory(junk.data(), 3));
  EXPECT_EQ(image.GetWidth(), 1);
  EXPECT_EQ(Bytes(image.GetFrame(0), image.GetFrame(0) + 4), (Bytes{1, 2, 3, 4}));
}

TEST_F(ImageTest, PngClassTakesEveryComposedFrameAndTheLoopFlag) {
  for (uint32_t plays : {0u, 3u}) {
    IMAGE* image = IMAGE::Create(Write("anim.png", TwoFrameAnimation(plays)));
    ASSERT_EQ(image->GetFrameCount(), 2);
    EXPECT_EQ(image->GetBufferCount(), 2);
    EXPECT_EQ(image->GetChannels(), 4);
    // The byte size covers a single frame, 32 bytes here, not the 64 of both frames together.
    EXPECT_EQ(image->GetByteSize(), 4 * 2 * 4);
    EXPECT_EQ(image->GetCellTransforms().size(), 2u);
    // Only a play count of 0 sets the loop flag. A finite count such as 3 clears it, and the flag
    // alone does not carry the number.
    EXPECT_EQ(image->GetLoop(), plays == 0);
    // Bytes 28 to 31 are the blue pixel at x 3, y 1. The next check finds the first pixel still
    // red, so frame 1 is the full canvas with the small picture drawn over frame 0.
    EXPECT_EQ(Bytes(image->GetFrame(1) + 28, image->GetFrame(1) + 32), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(Bytes(image->GetFrame(1), image->GetFrame(1) + 4), (Bytes{255, 0, 0, 255}));
    delete image;
  }

  // Save writes frame 0 back as a PNG file.
  IMAGE* still = IMAGE::Create(Write("still.png", StillPNG(TwoRows())));
  ASSERT_EQ(still->GetChannels(), 3);
  // Save takes no path and writes to the one the image was created from, which is why the reload
  // below uses GetPath.
  ASSERT_TRUE(still->Save());
  IMAGE* again = IMAGE::Create(still->GetPath());
  EXPECT_EQ(Bytes(again->GetFrame(0), again->GetFrame(0) + 12), TwoRows().pixels);
  delete again;
  delete still;
}

TEST_F(ImageTest, GifFramesPointIntoOneBlock) {
  IMAGE* image = IMAGE::Create(std::string(QUORL_TEST_DATA_DIR) + "/image/three.gif");
  ASSERT_EQ(typeid(*image), typeid(QUORL::IMAGEGIF));
  ASSERT_EQ(image->GetBufferCount(), 3);
  EXPECT_EQ(image->GetFrameCount(), 3);
  EXPECT_EQ(image->GetChannels(), 4);
  EXPECT_EQ(image->GetBitsPerPixel(), 32);
  // One frame is 4 x 3 pixels of 4 bytes, 48 in all, so the frames start at offsets 0, 48 and 96
  // of the block. Only the first pointer is an allocation and may be freed; the other two lie
  // inside it.
  const size_t frame = 4 * 3 * 4;
  EXPECT_EQ(image->GetFrame(1), image->GetFrame(0) + frame);
  EXPECT_EQ(image->GetFrame(2), image->GetFrame(0) + 2 * frame);
  EXPECT_EQ(Bytes(image->GetFrame(2), image->GetFrame(2) + 4), (Bytes{0, 0, 255, 255}));
  ASSERT_NE(static_cast<QUORL::IMAGEGIF*>(image)->GetDelays(), nullptr);
  EXPECT_EQ(static_cast<QUORL::IMAGEGIF*>(image)->GetDelays()[0], 100);
  // Appending a copy to the block's frames, then destroying both, frees
  // the block once and the copy once (the sanitizer checks).
  IMAGE copy;
  copy.AppendFrames(*image);
  // The copy is a local object and is destroyed after the image is deleted below. Its pixels must
  // therefore be its own, and the three appended here must be separate again from the copy's.
  image->AppendFrames(copy);
  EXPECT_EQ(image->GetBufferCount(), 6);
  delete image;
}

TEST_F(ImageTest, HdrHoldsOneFloatFrame) {
  // Halves of this size survive the format's shared exponent exactly. In the second pixel 5.5 is
  // stored as 176 with a step of 1/32, and 176 / 32 is 5.5 again.
  const std::vector<float> rgb = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f};
  Bytes hdr;
  stbi_write_hdr_to_func(AppendBytes, &hdr, 2, 1, 3, rgb.data());
  IMAGE* image = IMAGE::Create(Write("sky.hdr", hdr));
  ASSERT_EQ(typeid(*image), typeid(QUORL::IMAGEHDR));
  EXPECT_TRUE(image->IsFloat());
  EXPECT_EQ(image->GetFrameCount(), 1);
  EXPECT_EQ(image->GetBufferCount(), 1);
  EXPECT_EQ(image->GetChannels(), 3);
  EXPECT_EQ(image->GetBitsPerPixel(), 48);
  // Index 5 is the third channel of the second pixel, the last float in the buffer. GetFrame hands
  // out bytes for float images too, so the reader has to cast.
  EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(image->GetFrame(0))[5], 5.5f);
  delete image;
}

TEST_F(ImageTest, SplitIntoGridCells) {
  IMAGE sheet;
  // One byte is enough because splitting works from the width and height alone and reads no
  // pixels. The buffer comes from malloc and belongs to the image from here on.
  sheet.SetPixels(static_cast<uint8_t*>(malloc(1)), 256, 128, 0);
  sheet.SplitIntoGrid(4, 2, 0, 0, 0, 0);
  ASSERT_EQ(sheet.GetCellTransforms().size(), 8u);
  EXPECT_EQ(sheet.GetGridColumns(), 4);
  EXPECT_EQ(sheet.GetGridRows(), 2);
  EXPECT_EQ(sheet.GetFrameCount(), 1);
  // Each cell is a 4 x 4 matrix with the scale at 0, 5 and 10 and the offset at 12, 13 and 14, in
  // fractions of the image. Four columns give a scale of 1/4, two rows give 1/2.
  const GRPMATRIX& first = sheet.GetCellTransforms()[0];
  EXPECT_EQ(first[0], 0.25f);
  EXPECT_EQ(first[5], 0.5f);
  EXPECT_EQ(first[10], 1.0f);
  EXPECT_EQ(first[12], 0.0f);
  EXPECT_EQ(first[13], 0.0f);
  // Cells run row by row, so index 5 is 1 * 4 + 1. Its offset is one cell width, 0.25, and one
  // cell height, 0.5.
  const GRPMATRIX& sixth = sheet.GetCellTransforms()[5];  // row 1, column 1
  EXPECT_EQ(sixth[12], 0.25f);
  EXPECT_EQ(sixth[13], 0.5f);
  EXPECT_EQ(sixth[14], 0.0f);
  EXPECT_EQ(sixth[15], 1.0f);

  IMAGE strip;
  strip.SetPixels(static_cast<uint8_t*>(malloc(1)), 100, 10, 0);
  strip.SplitIntoGrid(3, 1, 2, 0, 1, 0);  // cells of (100 - 2 - 2) / 3 = 32 pixels
  ASSERT_EQ(strip.GetCellTransforms().size(), 3u);
  // A cell starts at 2 + i * (32 + 1): the margin of 2, then 32 pixels and a gap of 1 for each
  // cell before it. The last one ends at 68 + 32 = 100, the edge of the image.
  const float starts[] = {2.0f, 35.0f, 68.0f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(strip.GetCellTransforms()[size_t(i)][12], starts[i] / 100.0f);
    EXPECT_FLOAT_EQ(strip.GetCellTransforms()[size_t(i)][0], 0.32f);
  }

  // Zero and negative counts are taken as 1, which avoids a division by zero. The single cell also
  // shows that a new split replaces the three earlier cells.
  for (int columns : {0, -3}) {
    strip.SplitIntoGrid(columns, columns, 0, 0, 0, 0);
    ASSERT_EQ(strip.GetCellTransforms().size(), 1u) << columns;
    EXPECT_EQ(strip.GetGridColumns(), 1);
    EXPECT_EQ(strip.GetCellTransforms()[0][0], 1.0f);
  }

  IMAGE failed;  // never loaded: width and height 0
  failed.SplitIntoGrid(2, 2, 0, 0, 0, 0);
  EXPECT_TRUE(failed.GetCellTransforms().empty());
  // The grid size is stored even when no cell could be made, so columns times rows may be larger
  // than the number of transforms. Bound an index by the transforms.
  EXPECT_EQ(failed.GetGridColumns(), 2);
}

TEST_F(ImageTest, CreateSolidTruncatesEachChannel) {
  IMAGE* image = IMAGE::CreateSolid(QUORL::COLOR(1.0f, 0.5f, 0.0f, 1.0f), 2, 2);
  EXPECT_EQ(image->GetChannels(), 4);
  EXPECT_EQ(image->GetBitsPerPixel(), 32);
  // The byte size stays 0 for a solid image although pixels exist. The 16 bytes compared below
  // come from 2 x 2 x 4.
  EXPECT_EQ(image->GetByteSize(), 0);
  EXPECT_EQ(image->GetBufferCount(), 1);
  Bytes expected;
  // Half intensity is 0.5 * 255 = 127.5, cut down to 127 and not rounded to 128.
  for (int i = 0; i < 4; ++i) Append(expected, {255, 127, 0, 255});
  EXPECT_EQ(Bytes(image->GetFrame(0), image->GetFrame(0) + 16), expected);
  delete image;

  // Out of range the low byte is kept; values no int can hold stay defined.
  IMAGE* odd = IMAGE::CreateSolid(QUORL::COLOR(2.0f, -0.5f, std::nanf(""), 1e12f), 1, 1);
  EXPECT_EQ(Bytes(odd->GetFrame(0), odd->GetFrame(0) + 4), (Bytes{254, 129, 0, 255}));
  delete odd;
}

TEST_F(ImageTest, Base64ChunksAreDecodedSeparatelyAndAlwaysCached) {
  const Bytes png = StillPNG(TwoRows());
  const size_t cut = 31;  // not a multiple of 3: the first chunk ends padded
  // 31 bytes are ten groups of 3 and one byte over, so the first text ends in padding. Joining the
  // texts before decoding would put that padding in the middle; the decoded bytes have to be
  // joined instead.
  const std::vector<std::string> two = {Base64Encode(png.data(), cut),
                                        Base64Encode(png.data() + cut, png.size() - cut)};
  IMAGE* split = IMAGE::CreateFromBase64(two, "split");
  IMAGE* whole = IMAGE::CreateFromBase64({Base64Encode(png)}, "whole");
  ASSERT_EQ(split->GetWidth(), 2);
  EXPECT_EQ(Bytes(split->GetFrame(0), split->GetFrame(0) + 12), Bytes(whole->GetFrame(0), whole->GetFrame(0) + 12));
  EXPECT_EQ(IMAGECACHE::GetInstance()->Find("split"), split);

  // The image is cached under its name even though loading failed. A hit from Find therefore does
  // not mean there are pixels.
  IMAGE* broken = IMAGE::CreateFromBase64({"bm90IGFuIGltYWdl"}, "broken");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->GetWidth(), 0);
  EXPECT_EQ(IMAGECACHE::GetInstance()->Find("broken"), broken);
  EXPECT_EQ(IMAGECACHE::GetInstance()->GetCount(), 3u);
}

TEST_F(ImageTest, CacheOwnershipAcrossReplacementAndTwoNames) {
  IMAGECACHE* cache = IMAGECACHE::GetInstance();
  IMAGE* first = IMAGE::CreateEmpty();
  IMAGE* second = IMAGE::CreateEmpty();
  first->SetName("card");
  second->SetName("card");
  cache->Add(first);
  // Adding under a name already in use swaps the entry and does not delete the old image.
  // Ownership of the old one returns to whoever holds its pointer, so a caller that drops it leaks
  // it.
  cache->Add(second);
  EXPECT_EQ(cache->Find("card"), second);
  EXPECT_EQ(cache->GetCount(), 1u);
  // The replaced image is the caller's again.
  delete first;

  // One image kept under two names is deleted once.
  IMAGE* shared = IMAGE::CreateSolid(QUORL::COLOR(0, 0, 0, 1), 1, 1);
  shared->SetName("a");
  cache->Add(shared);
  // The cache files an image under the name it has when added. Renaming it later does not move the
  // first entry, so "a" and "b" now both lead to the same object.
  shared->SetName("b");
  cache->Add(shared);
  // Null is ignored and adds no entry. The three counted next are "card", "a" and "b".
  cache->Add(nullptr);
  EXPECT_EQ(cache->GetCount(), 3u);
  // Clear deletes the images as well, so second and shared must not be used or deleted after this.
  cache->Clear();
  EXPECT_EQ(cache->GetCount(), 0u);
  EXPECT_EQ(cache->Find("a"), nullptr);

  // The next GetInstance builds a new, empty cache. The pointer held in cache is stale from here
  // on.
  IMAGECACHE::DestroyInstance();
  EXPECT_EQ(IMAGECACHE::GetInstance()->GetCount(), 0u);
}

TEST_F(ImageTest, CacheLoadAndSequence) {
  const std::string red = Write("red.png", StillPNG(Solid(2, 1, {255, 0, 0, 255})));
  const std::string blue = Write("blue.png", StillPNG(Solid(2, 1, {0, 0, 255, 255})));
  IMAGE* loaded = IMAGECACHE::GetInstance()->Load(red);
  ASSERT_NE(loaded, nullptr);
  // Load uses the path as the name, so the same path finds the image again.
  EXPECT_EQ(loaded->GetName(), red);
  EXPECT_EQ(IMAGECACHE::GetInstance()->Find(red), loaded);
  EXPECT_EQ(IMAGECACHE::GetInstance()->Load(folder + "/nodot"), nullptr);

  // The entry that cannot be created is skipped and leaves no gap, so blue becomes frame 1.
  IMAGE* sequence = IMAGECACHE::GetInstance()->LoadSequence({red, folder + "/nodot", blue});
  EXPECT_EQ(sequence->GetBufferCount(), 2);
  EXPECT_EQ(sequence->GetFrameCount(), 2);
  EXPECT_EQ(sequence->GetWidth(), 2);
  EXPECT_EQ(Bytes(sequence->GetFrame(1), sequence->GetFrame(1) + 4), (Bytes{0, 0, 255, 255}));
  // Only the image from Load is in the cache. The sequence is not registered, so the caller has to
  // delete it.
  EXPECT_EQ(IMAGECACHE::GetInstance()->GetCount(), 1u);
  delete sequence;
}

TEST_F(ImageTest, CacheTakesImagesFromTwoThreadsAtOnce) {
  IMAGECACHE* cache = IMAGECACHE::GetInstance();
  auto add = [cache](const char* prefix) {
    for (int i = 0; i < 300; ++i) {
      IMAGE* image = IMAGE::CreateEmpty();
      // The prefixes keep the two threads from using the same name. No entry replaces another, so
      // an insertion lost to a race would show as a count below 600.
      image->SetName(prefix + std::to_string(i));
      cache->Add(image);
    }
  };
  std::thread load(add, "load");
  add("main");
  load.join();
  EXPECT_EQ(cache->GetCount(), 600u);
}

TEST_F(ImageTest, ApplicationTeardownDeletesTheCachedImages) {
  IMAGE* image = IMAGE::CreateSolid(QUORL::COLOR(1, 1, 1, 1), 4, 4);
  image->SetName("white");
  IMAGECACHE::GetInstance()->Add(image);
  QUORL::APPLICATION::DestroyAll();  // the sanitizer reports the image if it leaks
  // The cache is asked for again because a pointer taken before the teardown may no longer be
  // valid.
  EXPECT_EQ(IMAGECACHE::GetInstance()->GetCount(), 0u);
}

TEST_F(ImageTest, AllocateFramesReplacesEveryBuffer) {
  IMAGE image;
  image.SetPixels(static_cast<uint8_t*>(malloc(2 * 2 * 3)), 2, 2, 3);
  image.AllocateFrames(3);
  EXPECT_EQ(image.GetFrames().size(), 3u);
  EXPECT_EQ(image.GetFrameCount(), 3);
  EXPECT_EQ(image.GetBufferCount(), 1);  // left as it was
  // Byte 11 is the last of 2 * 2 * 3 = 12. The write would go out of bounds if the new buffers
  // were smaller than the picture.
  image.GetFrame(2)[11] = 7;             // each buffer holds width x height x channels
  image.AllocateFrames(0);
  EXPECT_TRUE(image.GetFrames().empty());
}

TEST_F(ImageTest, DetachPixelsHandsTheBufferBackUnfreed) {
  uint8_t* pixels = static_cast<uint8_t*>(malloc(4 * 2));
  IMAGE* image = new IMAGE;
  image->SetPixels(pixels, 4, 2, 1);
  // Detaching passes ownership to the caller. The frames are emptied but the size stays, so a
  // width above 0 does not prove that pixels are present. A second call finds nothing and returns
  // null.
  EXPECT_EQ(image->DetachPixels(), pixels);
  EXPECT_TRUE(image->GetFrames().empty());
  EXPECT_EQ(image->GetWidth(), 4);
  EXPECT_EQ(image->DetachPixels(), nullptr);
  delete image;
  pixels[7] = 1;  // still ours: the sanitizer would see a use after free
  free(pixels);

  // A block's first buffer goes back; the copies appended after it are freed.
  IMAGE* gif = IMAGE::Create(std::string(QUORL_TEST_DATA_DIR) + "/image/three.gif");
  IMAGE copy;
  copy.AppendFrames(*gif);
  gif->AppendFrames(copy);
  // The returned pointer is the start of the block that held all three GIF frames, and it stays
  // valid after the image is deleted.
  uint8_t* block = gif->DetachPixels();
  ASSERT_NE(block, nullptr);
  delete gif;
  // The decoder allocated this block, so it goes back through the decoder's own free function and
  // not through free as above.
  QUORL::STB::Free(block);
}

}  // namespace
