// GRPIMAGE and its PNG, GIF and HDR readers: row order, channel layout,
// texture-detail scaling, placeholders, adopted pixels; and the factory's
// choice of class by extension.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "APPLICATION.h"
#include "BASE64.h"
#include "GRPCONFIG.h"
#include "GRPIMAGE.h"
#include "GRPTEXTURE.h"
#include "LOADBUDGET.h"
#include "LogCapture.h"
#include "PngWriter.h"
#include "STB.h"
#include "StbImage.h"
#include "StbImageWrite.h"
#include "TempDirectory.h"

using namespace pngfixture;

namespace {

// Matches the write callback of stb_image_write, which may call it several times for one picture,
// so it appends and doesn't assign. The context pointer must be the Bytes that collects the
// encoded file.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A picture whose rows and columns all differ: channel c of pixel (x, y)
// holds 40 y + 3 x + c (alpha 255).
Picture Rows(uint32_t width, uint32_t height, int channels) {
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = channels;
  // Pixel (1, 2) of an RGB picture holds 83, 84, 85. The cast keeps the low eight bits, so pixel
  // (7, 7) of a grey picture, 301, is stored as 45. Up to 32 rows still begin with different
  // values, enough for the 64 x 32 picture used below.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) p.pixels.push_back(uint8_t(c == 3 ? 255 : 40 * y + 3 * x + c));
  return p;
}

// The picture's rows in reverse order: what a bottom-up frame holds.
Bytes BottomUp(const Picture& p) {
  const size_t row = size_t(p.width) * size_t(p.channels);
  Bytes out;
  // The test runs before the decrement, so the body sees height - 1 down to 0 and the unsigned
  // counter can't wrap inside it. A height of 0 gives no bytes.
  for (uint32_t y = p.height; y-- > 0;)
    out.insert(out.end(), p.pixels.begin() + long(y * row), p.pixels.begin() + long((y + 1) * row));
  return out;
}

// A frame that isn't there gives an empty vector, so a comparison fails without reading through
// null. Meant for byte images: for float ones GetDataSize counts floats, as FrameBytesHeld allows
// for, and this would copy only a quarter of the frame.
Bytes FrameBytes(GRPIMAGE& image, int index) {
  const uint8_t* data = image.GetData(index);
  return data ? Bytes(data, data + image.GetDataSize()) : Bytes();
}

// For SetData, which adopts the pointer it is given: the copy belongs to the image afterwards and
// the test must not free it. The bytes must not be empty.
uint8_t* MallocCopy(const Bytes& bytes) {
  auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(copy, bytes.data(), bytes.size());
  return copy;
}

// Gives each test its own folder and puts back the two things that outlive a test, the global
// texture detail and the factory's instance.
class GrpImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder("quorl_grpimage_");
    // A fatal failure here leaves SetUp before the next line, which with an empty folder name
    // would try to create "/textures" at the root.
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder + "/textures");
  }
  void TearDown() override {
    // Detail 5 leaves pictures unscaled. It is put back here and not at the end of the tests,
    // because a failed ASSERT leaves a test early while TearDown still runs.
    GRPCONFIG::TextureDetail = 5;
    GRPIMAGEFACTORY::DestroyInstance();
    std::filesystem::remove_all(folder);
  }

  // The name may contain folders, which are created first. An existing file is replaced, so a loop
  // can reuse one name.
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the path is returned and a reader opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  std::string folder;
};

}  // namespace

// ---------------------------------------------------------------- the base class

TEST_F(GrpImageTest, FreshImageHoldsTheDefaults) {
  GRPIMAGE image;
  EXPECT_EQ(image.GetFrameCount(), 1);
  EXPECT_EQ(image.GetChannels(), 4);
  // The values are joined by OR, so the result is 0 only if every one of them is 0.
  EXPECT_EQ(image.GetWidth() | image.GetHeight() | image.GetBitsPerPixel() | image.GetBufferCount(), 0);
  EXPECT_EQ(image.GetSpareFirst() | image.GetSpareSecond() | image.GetByteSize(), 0);
  EXPECT_FALSE(image.IsCubeMap());
  EXPECT_FALSE(image.IsFloat());
  EXPECT_EQ(image.GetData(0), nullptr);
  EXPECT_TRUE(image.GetPath().empty());
  // The base class answers true although it writes no file. GRPIMAGEPNG answers false when it has
  // nothing to save.
  EXPECT_TRUE(image.Save(folder + "/nothing.png"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/nothing.png"));
}

TEST_F(GrpImageTest, LoadStoresTheLastRowFirstAndMakesGreyRgb) {
  const Picture rgb = Rows(3, 4, 3);
  GRPIMAGE image;
  ASSERT_TRUE(image.Load(Write("rgb.png", StillPNG(rgb))));
  EXPECT_EQ(image.GetChannels(), 3);
  EXPECT_EQ(image.GetBitsPerPixel(), 24);
  EXPECT_EQ(image.GetFrameCount(), 1);
  EXPECT_EQ(image.GetBufferCount(), 1);
  EXPECT_EQ(image.GetByteSize(), 0);  // only the Targa reader and the scaling set it
  EXPECT_EQ(FrameBytes(image, 0), BottomUp(rgb));

  // A grey JPEG arrives as RGB with equal components.
  Bytes jpeg;
  // One channel goes in and three are expected back: 8 x 8 pixels give 192 bytes.
  const Picture grey = Rows(8, 8, 1);
  stbi_write_jpg_to_func(AppendBytes, &jpeg, 8, 8, 1, grey.pixels.data(), 95);
  GRPIMAGE fromJpeg;
  ASSERT_TRUE(fromJpeg.Load(Write("grey.jpg", jpeg)));
  EXPECT_EQ(fromJpeg.GetChannels(), 3);
  EXPECT_EQ(fromJpeg.GetBitsPerPixel(), 24);
  const Bytes pixels = FrameBytes(fromJpeg, 0);
  ASSERT_EQ(pixels.size(), 8u * 8 * 3);
  // Only the equality of the three components is checked, not their values, since JPEG doesn't
  // keep them exactly.
  for (size_t i = 0; i < pixels.size(); i += 3) {
    EXPECT_EQ(pixels[i], pixels[i + 1]);
    EXPECT_EQ(pixels[i], pixels[i + 2]);
  }

  // Failures leave what the image held.
  for (const Bytes& bad : {Bytes{}, Bytes{1, 2, 3, 4, 5, 6, 7, 8}}) {
    // An empty file and one of eight meaningless bytes are both refused, and the 3 x 4 picture
    // loaded above must survive each time. GRPIMAGEPNG behaves differently: its failed Load resets
    // the fields.
    EXPECT_FALSE(image.Load(Write("bad.png", bad)));
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetChannels(), 3);
    EXPECT_EQ(FrameBytes(image, 0), BottomUp(rgb));
  }
  EXPECT_FALSE(image.Load(folder + "/missing.png"));
}

TEST_F(GrpImageTest, TextureDetailScalesEveryFrame) {
  struct Case {
    int detail, width, height, newWidth, newHeight;
  };
  // Details 1 to 4 scale to an eighth, a quarter, a half and three quarters, rounded down: at
  // detail 1, 100 x 60 becomes 12 x 7. Values outside 1 to 4 leave the size alone. The last case
  // shows that a side can reach 0: a width of 5 at detail 1.
  const Case cases[] = {{1, 100, 60, 12, 7},  {2, 100, 60, 25, 15}, {3, 100, 60, 50, 30}, {4, 100, 60, 75, 45},
                        {4, 10, 10, 7, 7},    {5, 10, 10, 10, 10},  {0, 10, 10, 10, 10},  {9, 10, 10, 10, 10},
                        {-1, 10, 10, 10, 10}, {1, 5, 16, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    GRPCONFIG::TextureDetail = c.detail;
    GRPIMAGE image;
    // Every byte is 200, so the first byte of the scaled frame must be 200 too, however the
    // scaling mixes neighbouring pixels.
    image.SetData(MallocCopy(Bytes(size_t(c.width * c.height * 4), 200)), c.width, c.height, 4);
    // True is also the answer when the detail asks for no scaling.
    EXPECT_TRUE(image.ApplyTextureQuality());
    EXPECT_EQ(image.GetWidth(), c.newWidth);
    EXPECT_EQ(image.GetHeight(), c.newHeight);
    EXPECT_EQ(image.GetDataSize(), c.newWidth * c.newHeight * 4);
    // SetData leaves the byte size at 0, so a value other than 0 shows that the scaling ran.
    EXPECT_EQ(image.GetByteSize(), c.detail >= 1 && c.detail <= 4 ? c.newWidth * c.newHeight * 4 : 0);
    ASSERT_NE(image.GetData(0), nullptr);
    // The 0 x 2 result has a buffer that isn't null but no pixel in it, so its first byte must not
    // be read.
    if (c.newWidth > 0) {
      EXPECT_EQ(image.GetData(0)[0], 200);
    }
  }

  // LoadFromMemory scales by itself; four frames all shrink at detail 2.
  GRPCONFIG::TextureDetail = 3;
  GRPIMAGE fromMemory;
  const Bytes png = StillPNG(Rows(9, 5, 4));
  ASSERT_TRUE(fromMemory.LoadFromMemory(png.data(), int32_t(png.size())));
  // Half of 9 x 5, each side rounded down, is 4 x 2.
  EXPECT_EQ(fromMemory.GetWidth(), 4);
  EXPECT_EQ(fromMemory.GetHeight(), 2);
  EXPECT_EQ(fromMemory.GetChannels(), 4);
  EXPECT_EQ(fromMemory.GetByteSize(), 4 * 2 * 4);

  GRPCONFIG::TextureDetail = 2;
  std::vector<Frame> frames(4);
  // Each frame is one flat colour with red 0, 60, 120 or 180, so the first byte of a scaled frame
  // tells which frame it came from and a mixed-up order would show.
  for (size_t i = 0; i < frames.size(); ++i) frames[i].picture = Solid(16, 8, {uint8_t(60 * i), 0, 0, 255});
  GRPIMAGE* animated = GRPIMAGEFACTORY::GetInstance()->CreateImage(Write("anim.png", AnimatedPNG(16, 8, frames)));
  ASSERT_NE(animated, nullptr);
  EXPECT_EQ(animated->GetFrameCount(), 4);
  ASSERT_EQ(animated->GetBufferCount(), 4);
  EXPECT_EQ(animated->GetWidth(), 4);
  EXPECT_EQ(animated->GetHeight(), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(FrameBytes(*animated, i)[0], 60 * i);
  // The image made by the factory belongs to the caller.
  delete animated;
}

TEST_F(GrpImageTest, FlipTwiceGivesTheRowsBackAndKeepsTheMiddleRow) {
  const Picture p = Rows(2, 3, 4);
  GRPIMAGE image;
  image.SetData(MallocCopy(p.pixels), 2, 3, 4);
  image.FlipVertical();
  // SetData stores the rows as they come, so after one flip the frame must equal the reversed
  // picture.
  EXPECT_EQ(FrameBytes(image, 0), BottomUp(p));
  // A row is 2 pixels of 4 bytes, so bytes 8 to 15 are row 1 of 3, the one that has no partner to
  // change places with.
  EXPECT_EQ(Bytes(image.GetData(0) + 8, image.GetData(0) + 16), Bytes(p.pixels.begin() + 8, p.pixels.begin() + 16));
  image.FlipVertical();
  EXPECT_EQ(FrameBytes(image, 0), p.pixels);
}

TEST_F(GrpImageTest, CreateBlankIsMagentaInEitherDepth) {
  GRPIMAGE rgba;
  rgba.CreateBlank(2, 1, 32);
  EXPECT_EQ(FrameBytes(rgba, 0), (Bytes{255, 0, 255, 255, 255, 0, 255, 255}));
  EXPECT_EQ(rgba.GetBitsPerPixel(), 32);
  EXPECT_EQ(rgba.GetFrameCount(), 1);
  GRPIMAGE rgb;
  rgb.CreateBlank(2, 1, 24);
  EXPECT_EQ(FrameBytes(rgb, 0), (Bytes{255, 0, 255, 255, 0, 255}));
  // One byte per pixel: the last pixel has no second byte to clear.
  GRPIMAGE grey;
  grey.CreateBlank(3, 1, 8);
  // Fits clearing the byte after each pixel's first: pixel 0 clears byte 1, pixel 1 clears byte 2,
  // and pixel 2 would clear byte 3, past the end of the frame.
  EXPECT_EQ(FrameBytes(grey, 0), (Bytes{255, 0, 0}));
}

TEST_F(GrpImageTest, SetDataAdoptsThePixelsAndAnswersFalse) {
  GRPIMAGE image;
  // Gives the image a frame of its own first, so that SetData has something to release.
  image.CreateBlank(4, 4, 32);
  uint8_t* pixels = MallocCopy(Bytes(512, 7));
  // False doesn't mean failure here: the checks below show that the pixels and sizes were taken.
  // Callers must not free the buffer because of this answer.
  EXPECT_FALSE(image.SetData(pixels, 16, 8, 4));  // the blank frame is released (the sanitizer checks)
  // The same pointer, not a copy.
  EXPECT_EQ(image.GetData(0), pixels);
  EXPECT_EQ(image.GetWidth(), 16);
  EXPECT_EQ(image.GetHeight(), 8);
  EXPECT_EQ(image.GetChannels(), 4);
  EXPECT_EQ(image.GetDataSize(), 512);
  EXPECT_EQ(image.GetBitsPerPixel(), 32);  // not touched
  EXPECT_EQ(image.GetData(1), nullptr);
  EXPECT_EQ(image.GetData(-1), nullptr);

  // A GIF frees nothing in FreeData, yet SetData on it leaks nothing.
  GRPIMAGEGIF gif;
  ASSERT_TRUE(gif.Load(std::string(QUORL_TEST_DATA_DIR) + "/image/three.gif"));
  // True, yet the three frames are still there, as the next line checks. SetData has to replace
  // them itself, leaving one buffer.
  EXPECT_TRUE(gif.FreeData());
  EXPECT_EQ(gif.GetBufferCount(), 3);
  gif.SetData(MallocCopy(Bytes(4, 1)), 1, 1, 4);
  EXPECT_EQ(gif.GetBufferCount(), 1);

  image.FreeData();
  EXPECT_EQ(image.GetBufferCount(), 0);
  EXPECT_EQ(image.GetData(0), nullptr);
}

TEST_F(GrpImageTest, Base64LoadsEqualTheMemoryLoad) {
  GRPCONFIG::TextureDetail = 3;  // both scale
  const Bytes png = StillPNG(Rows(6, 4, 3));
  GRPIMAGE fromMemory;
  ASSERT_TRUE(fromMemory.LoadFromMemory(png.data(), int32_t(png.size())));
  const std::string text = Base64Encode(png);
  GRPIMAGE fromText;
  ASSERT_TRUE(fromText.LoadFromBase64String(text));
  // Each chunk decoded on its own, the bytes joined.
  ZVECTOR<std::string> chunks;
  // Nine bytes are the PNG signature and one byte more, so neither chunk is a picture alone and
  // only the joined bytes can load.
  chunks.Add(Base64Encode(png.data(), 9));
  chunks.Add(Base64Encode(png.data() + 9, png.size() - 9));
  GRPIMAGE fromChunks;
  ASSERT_TRUE(fromChunks.LoadFromBase64(chunks));
  for (GRPIMAGE* image : {&fromText, &fromChunks}) {
    // At detail 3 the 6 x 4 picture halves to 3 x 2, which shows that the Base64 loads go through
    // the scaling as well.
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(FrameBytes(*image, 0), FrameBytes(fromMemory, 0));
  }
  GRPIMAGE broken;
  EXPECT_FALSE(broken.LoadFromBase64String("bm90IGFuIGltYWdl"));
  // A null pointer is refused even though the length claims ten bytes.
  EXPECT_FALSE(broken.LoadFromMemory(nullptr, 10));
}

TEST_F(GrpImageTest, WriteRawWritesFrameZero) {
  GRPIMAGE image;
  image.CreateBlank(2, 2, 32);
  image.WriteRaw(folder + "/blank.raw");
  std::ifstream in(folder + "/blank.raw", std::ios::binary);
  // The extra parentheses around the first iterator keep this line from being parsed as a function
  // declaration.
  const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, FrameBytes(image, 0));
  image.WriteRaw(folder + "/no/such/folder/blank.raw");  // nothing happens
}

// ---------------------------------------------------------------- PNG, GIF, HDR

TEST_F(GrpImageTest, PngSaveWritesRowsAsStored) {
  // The render targets' way: adopt top-down rows, flip, save.
  const Picture p = Rows(3, 2, 4);
  GRPIMAGEPNG image;
  image.SetData(MallocCopy(BottomUp(p)), 3, 2, 4);
  // The adopted rows are p upside down. The flip puts them in p's order, and since Save writes
  // rows as stored, the file read back must equal p.
  image.FlipVertical();
  ASSERT_TRUE(image.Save(folder + "/saved.png"));
  int w = 0, h = 0, n = 0;
  stbi_uc* back = stbi_load((folder + "/saved.png").c_str(), &w, &h, &n, 4);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Bytes(back, back + p.pixels.size()), p.pixels);
  stbi_image_free(back);
  GRPIMAGEPNG empty;
  EXPECT_FALSE(empty.Save(folder + "/empty.png"));

  GRPIMAGEPNG loaded;
  ASSERT_TRUE(loaded.Load(folder + "/saved.png"));
  EXPECT_EQ(FrameBytes(loaded, 0), BottomUp(p));
  EXPECT_FALSE(loaded.Load(Write("broken.png", Bytes{0x89, 'P', 'N', 'G'})));
  // A failed Load of this class clears the sizes, channels and frame count of the picture held
  // before, unlike the base class, which keeps them.
  EXPECT_EQ(loaded.GetWidth() | loaded.GetHeight() | loaded.GetChannels() | loaded.GetFrameCount(), 0);
}

TEST_F(GrpImageTest, GifGivesEveryFrameBottomUpInItsOwnBuffer) {
  GRPIMAGEGIF five;
  ASSERT_TRUE(five.Load(std::string(QUORL_TEST_DATA_DIR) + "/image/five.gif"));
  EXPECT_EQ(five.GetFrameCount(), 5);
  ASSERT_EQ(five.GetBufferCount(), 5);
  EXPECT_EQ(five.GetChannels(), 4);
  EXPECT_EQ(five.GetBitsPerPixel(), 32);
  EXPECT_EQ(five.GetDataSize(), 4 * 3 * 4);
  const Bytes colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}};
  for (int i = 0; i < 5; ++i) {
    const Bytes frame = FrameBytes(five, i);
    // Steps through the frame a pixel at a time, so every pixel is checked and not just the first.
    for (size_t k = 0; k < frame.size(); k += 4)
      ASSERT_EQ(Bytes(frame.begin() + long(k), frame.begin() + long(k) + 4), colours[i]);
  }

  // corner.gif: a blue top-left pixel on red, then a lime frame.
  GRPIMAGEGIF corner;
  ASSERT_TRUE(corner.Load(std::string(QUORL_TEST_DATA_DIR) + "/image/corner.gif"));
  ASSERT_EQ(corner.GetBufferCount(), 2);
  // The bottom row comes first, so the blue top-left pixel is the third of the four.
  EXPECT_EQ(FrameBytes(corner, 0), (Bytes{255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255}));
  EXPECT_EQ(Bytes(corner.GetData(1), corner.GetData(1) + 4), (Bytes{0, 255, 0, 255}));
  EXPECT_FALSE(corner.Load(Write("bad.gif", Bytes{'G', 'I', 'F', '8', '9', 'a'})));
}

TEST_F(GrpImageTest, HdrKeepsFloatsTopDownAndSavesBytes) {
  // Apart from the zeros, all values are powers of two, which the shared-exponent pixels of the
  // HDR format hold exactly here, so they can be compared after the round trip.
  const std::vector<float> rgb = {2.0f, 0.5f, 0.0f, 0.25f, 0.25f, 0.25f,    // first row
                                  1.0f, 1.0f, 1.0f, 0.0f,  0.0f,  0.125f};  // second row
  Bytes file;
  stbi_write_hdr_to_func(AppendBytes, &file, 2, 2, 3, rgb.data());
  GRPCONFIG::TextureDetail = 3;  // float images are never scaled
  GRPIMAGE* image = GRPIMAGEFACTORY::GetInstance()->CreateImage(Write("sky.hdr", file));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(typeid(*image), typeid(GRPIMAGEHDR));
  EXPECT_TRUE(image->IsFloat());
  EXPECT_EQ(image->GetWidth(), 2);
  EXPECT_EQ(image->GetHeight(), 2);
  EXPECT_EQ(image->GetChannels(), 3);
  EXPECT_EQ(image->GetBufferCount(), 1);
  // GetData hands out bytes for every kind of image. For a float image they have to be read as
  // floats, here 2 x 2 x 3 = 12 of them.
  const float* floats = reinterpret_cast<const float*>(image->GetData(0));
  for (size_t i = 0; i < rgb.size(); ++i) EXPECT_FLOAT_EQ(floats[i], rgb[i]) << i;

  // Flipping moves whole float rows.
  image->FlipVertical();
  // The pointer taken before the flip is still used, so the flip must work inside the same buffer.
  // The second row now comes first and starts with 1.0; the first row's last value, 0.25, is at
  // the end.
  EXPECT_FLOAT_EQ(floats[0], 1.0f);
  EXPECT_FLOAT_EQ(floats[11], 0.25f);
  // Back to top-down order, which the saved file is expected to have.
  image->FlipVertical();

  ASSERT_TRUE(image->Save(folder + "/sky.png"));
  int w = 0, h = 0, n = 0;
  stbi_uc* back = stbi_load((folder + "/sky.png").c_str(), &w, &h, &n, 3);
  ASSERT_NE(back, nullptr);
  // Each float is cut to at most 1, multiplied by 255 and rounded down, with no gamma curve: 2.0
  // gives 255, 0.5 gives 127, 0.25 gives 63 and 0.125 gives 31.
  EXPECT_EQ(Bytes(back, back + 12), (Bytes{255, 127, 0, 63, 63, 63, 255, 255, 255, 0, 0, 31}));
  stbi_image_free(back);
  delete image;
}

// ---------------------------------------------------------------- the factory

namespace {

Bytes TinyTarga() {
  // An 18-byte header for an uncompressed true-colour picture of 1 x 1 pixel at 24 bits, followed
  // by the pixel's three bytes.
  Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0};
  Append(tga, Bytes{1, 2, 3});
  return tga;
}

// Writes a 2 x 1 RGB picture to the path and also returns the file's bytes. The file stays there,
// and the factory test uses only that.
Bytes TinyTiff(const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  uint8_t row[6] = {1, 2, 3, 4, 5, 6};
  TIFFWriteScanline(tiff, row, 0, 0);
  // Closing completes the file, so it has to come before the bytes are read back.
  TIFFClose(tiff);
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(GrpImageTest, FactoryPicksTheClassByTheLastExtension) {
  const Bytes png = StillPNG(Rows(2, 2, 4));
  Bytes jpeg;
  stbi_write_jpg_to_func(AppendBytes, &jpeg, 2, 2, 4, Rows(2, 2, 4).pixels.data(), 90);
  Bytes bmp;
  stbi_write_bmp_to_func(AppendBytes, &bmp, 2, 2, 3, Rows(2, 2, 3).pixels.data());
  struct Case {
    std::string name;
    const Bytes* bytes;
    // A reference, because type_info objects can't be copied. What typeid refers to lives until
    // the program ends.
    const std::type_info& type;
  };
  const Bytes tga = TinyTarga();
  // Case in the extension doesn't matter. A dot in a folder name or at the start of the file name
  // begins no extension, and an unknown one such as .webp also gives the base class, which still
  // loads the PNG bytes by their content.
  const Case cases[] = {
      {"textures/wall.PNG", &png, typeid(GRPIMAGEPNG)},        {"textures/wall.TGA", &tga, typeid(GRPIMAGETGA)},
      {"textures/wall.targa", &tga, typeid(GRPIMAGETGA)},      {"textures/wall.Jpeg", &jpeg, typeid(GRPIMAGEJPG)},
      {"textures/wall.jpg", &jpeg, typeid(GRPIMAGEJPG)},       {"textures/wall.bmp", &bmp, typeid(GRPIMAGEBMP)},
      {"textures.old/wall", &png, typeid(GRPIMAGE)},           {"textures/.png", &png, typeid(GRPIMAGE)},
      {"textures/archive.old.png", &png, typeid(GRPIMAGEPNG)}, {"textures/wall.webp", &png, typeid(GRPIMAGE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, *c.bytes);
    GRPIMAGE* image = GRPIMAGEFACTORY::GetInstance()->CreateImage(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(typeid(*image), c.type);
    // The path is kept as it was given, including its capital letters.
    EXPECT_EQ(image->GetPath(), path);
    delete image;
  }

  // A missing file, a TIFF (stb_image reads none) and an unreadable file
  // give null; the sanitizer reports any image left behind.
  EXPECT_EQ(GRPIMAGEFACTORY::GetInstance()->CreateImage(folder + "/textures/missing.png"), nullptr);
  TinyTiff(folder + "/textures/wall.tiff");
  EXPECT_EQ(GRPIMAGEFACTORY::GetInstance()->CreateImage(folder + "/textures/wall.tiff"), nullptr);
  EXPECT_EQ(GRPIMAGEFACTORY::GetInstance()->CreateImage(Write("textures/bad.dds", Bytes(200, 0))), nullptr);
}

TEST_F(GrpImageTest, FactoryScalesAndSurvivesItsOwnDestruction) {
  GRPCONFIG::TextureDetail = 3;
  const std::string path = Write("textures/wide.png", StillPNG(Rows(64, 32, 4)));
  GRPIMAGE* image = GRPIMAGEFACTORY::GetInstance()->CreateImage(path);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 32);
  EXPECT_EQ(image->GetHeight(), 16);
  EXPECT_EQ(image->GetByteSize(), 32 * 16 * 4);
  EXPECT_EQ(image->GetPath(), path);
  delete image;

  GRPIMAGEFACTORY::DestroyInstance();
  GRPIMAGEFACTORY::DestroyInstance();  // twice is harmless
  // The new instance must load the same file at its full 64 pixels, so the detail is read at each
  // load and no scaled picture is kept from before.
  GRPCONFIG::TextureDetail = 5;
  image = GRPIMAGEFACTORY::GetInstance()->CreateImage(path);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 64);
  delete image;
}

// ---------------------------------------------------------------- the program's budget

namespace {

// A DDS cube map of six 2 x 2 faces of 32-bit BGRA.
Bytes TinyCube() {
  Bytes dds(128, 0);
  // Writes a 32-bit value with its lowest byte first, the byte order of the DDS header.
  const auto put = [&dds](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dds[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  std::memcpy(dds.data(), "DDS ", 4);
  put(4, 124);
  // Offsets count from the end of the four magic bytes: 8 is the height, 12 the width, 76 the
  // format flags (0x40 for RGB), 84 the bits per pixel and 108 the flags whose 0x200 bit marks a
  // cube map. The flags at offset 4 stay 0, so no pitch is given and the rows are tightly packed.
  put(4 + 8, 2);
  put(4 + 12, 2);
  put(4 + 76, 0x40);
  put(4 + 84, 32);
  put(4 + 108, 0x200);
  dds.insert(dds.end(), 6 * 16, 7);
  return dds;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the image's frames hold in bytes.
uint64_t FrameBytesHeld(GRPIMAGE& image) {
  // GetDataSize counts values, not bytes: the 2 x 2 RGB float picture has 12 values and holds 48
  // bytes.
  return uint64_t(image.GetBufferCount()) * uint64_t(image.GetDataSize()) * (image.IsFloat() ? sizeof(float) : 1);
}

}  // namespace

// Every reader of the older layer, through the factory with the program's
// budget open: what the image keeps is counted while it keeps it (every
// frame of a GIF or an animation, frames scaled by the texture detail), a
// texture made of it takes the charge over, and freeing gives it all back.
// With a budget one byte short the file is refused with a line naming it,
// as the decoding from memory refuses it.
TEST_F(GrpImageTest, EveryReaderKeepsWhatItHoldsCountedUntilItIsFreed) {
  const std::string data = std::string(QUORL_TEST_DATA_DIR) + "/image/";
  Bytes jpeg;
  stbi_write_jpg_to_func(AppendBytes, &jpeg, 8, 8, 1, Rows(8, 8, 1).pixels.data(), 95);
  Bytes bmp;
  stbi_write_bmp_to_func(AppendBytes, &bmp, 2, 2, 3, Rows(2, 2, 3).pixels.data());
  Bytes hdr;
  const std::vector<float> rgb(2 * 2 * 3, 0.5f);
  stbi_write_hdr_to_func(AppendBytes, &hdr, 2, 2, 3, rgb.data());
  std::vector<Frame> frames(4);
  for (size_t i = 0; i < frames.size(); ++i) frames[i].picture = Solid(16, 8, {uint8_t(60 * i), 0, 0, 255});
  struct Case {
    std::string name;
    Bytes bytes;
    int detail, buffers;
    uint64_t held;
  };
  // The last number is frames x width x height x channels, times 4 more for floats. Scaled cases
  // count the scaled size: five.gif is 4 x 3, which detail 3 turns into 2 x 1, so its five frames
  // hold 40 bytes.
  const Case cases[] = {
      {"five.gif", ReadFile(data + "five.gif"), 5, 5, 5 * 4 * 3 * 4},
      {"corner.gif", ReadFile(data + "corner.gif"), 5, 2, 2 * 2 * 2 * 4},
      {"five-scaled.gif", ReadFile(data + "five.gif"), 3, 5, 5 * 2 * 1 * 4},
      {"still.png", StillPNG(Rows(3, 4, 3)), 5, 1, 3 * 4 * 3},
      {"anim.png", AnimatedPNG(16, 8, frames), 5, 4, 4 * 16 * 8 * 4},
      {"anim-scaled.png", AnimatedPNG(16, 8, frames), 2, 4, 4 * 4 * 2 * 4},
      {"grey.jpg", jpeg, 5, 1, 8 * 8 * 3},
      {"small.bmp", bmp, 5, 1, 2 * 2 * 3},
      {"dot.tga", TinyTarga(), 5, 1, 3},
      {"cube.dds", TinyCube(), 5, 6, 6 * 2 * 2 * 4},
      {"sky.hdr", hdr, 5, 1, 2 * 2 * 3 * 4},
      {"sky-detail.hdr", hdr, 3, 1, 2 * 2 * 3 * 4},  // floats are not scaled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GRPCONFIG::TextureDetail = c.detail;
    const std::string path = Write("textures/" + c.name, c.bytes);
    {
      // Open until the end of this block, so that this roomy budget is gone before the tight one
      // below is opened.
      const QUORL::LOADBUDGET::SCOPE budget(1 << 20);
      GRPIMAGE* image = GRPIMAGEFACTORY::GetInstance()->CreateImage(path);
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->GetBufferCount(), c.buffers);
      EXPECT_EQ(FrameBytesHeld(*image), c.held);
      EXPECT_EQ(QUORL::LOADBUDGET::Charged(), c.held) << "what the image keeps, counted";
      {
        GRPTEXTURE texture;
        if (image->IsCubeMap())
          texture.CreateCubeMapFromImage(image, 0);
        else
          texture.CreateFromImage(image, 0);
        // The image goes while the texture lives. An unchanged charge shows that it moved to the
        // texture, neither counted twice nor dropped with the image.
        delete image;
        EXPECT_EQ(QUORL::LOADBUDGET::Charged(), c.held) << "the texture holds the pixels now";
      }
      EXPECT_EQ(QUORL::LOADBUDGET::Charged(), 0u) << "given back as the texture goes";
      // Loaded a second time without a texture, to see that an image that still owns its pixels
      // gives the charge back itself.
      image = GRPIMAGEFACTORY::GetInstance()->CreateImage(path);
      ASSERT_NE(image, nullptr);
      delete image;
      EXPECT_EQ(QUORL::LOADBUDGET::Charged(), 0u) << "given back as the image goes";
    }
    if (c.detail != 5) continue;  // the decode is charged before the scaling
    // Room for three and a half: the fourth is refused from its header with
    // a line naming the file and the budget.
    LogCapture log;
    // For still.png one image holds 36 bytes, so the room is 108 + 18 = 126: three fit, and the
    // fourth would need 144. The half also leaves some room for the smallest case: dot.tga holds 3
    // bytes and gets 10.
    const uint64_t room = 3 * c.held + c.held / 2;
    const QUORL::LOADBUDGET::SCOPE budget(room);
    std::vector<std::unique_ptr<GRPIMAGE>> kept;
    // The images stay in the vector because a freed one would give its charge back and the fourth
    // would then fit.
    for (int i = 0; i < 4; ++i) kept.emplace_back(GRPIMAGEFACTORY::GetInstance()->CreateImage(path));
    EXPECT_NE(kept[2], nullptr);
    EXPECT_EQ(kept[3], nullptr);
    EXPECT_EQ(QUORL::LOADBUDGET::Charged(), 3 * c.held);
    std::vector<std::string> refusals;
    // Other lines may be logged as well, so only refusals are collected. Exactly one is expected,
    // for the fourth load.
    for (const LogLine& line : log.lines)
      if (line.text.find(" refused: its ") != std::string::npos) refusals.push_back(line.text);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].rfind(path + ": ", 0), 0u) << refusals[0];
    EXPECT_NE(refusals[0].find("past its budget of " + std::to_string(room) + " bytes"), std::string::npos)
        << refusals[0];
    // Frees the three images while the budget is still open. The loads from memory below share
    // that budget and need all of its room.
    kept.clear();
    EXPECT_EQ(QUORL::LOADBUDGET::Charged(), 0u);
    // A still picture of bytes that the decoding from memory reads as well
    // is kept and refused there just as often.
    if (c.buffers != 1 || c.name.find(".hdr") != std::string::npos) continue;
    std::vector<std::unique_ptr<GRPIMAGE>> fromMemory;
    int loaded = 0;
    for (int i = 0; i < 4; ++i) {
      // The image is stored before it loads, so the three that succeed stay alive and charged. The
      // refused fourth stays in the vector too, but must add nothing to the charge checked below.
      fromMemory.emplace_back(new GRPIMAGE);
      loaded += fromMemory.back()->LoadFromMemory(c.bytes.data(), int32_t(c.bytes.size())) ? 1 : 0;
    }
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(QUORL::LOADBUDGET::Charged(), 3 * c.held);
  }
}
