// The retained layer's own decoders: Targa (plain and run-length packets,
// origins, refused headers, cut data) and DDS cube maps (faces, pitch,
// compressed and unknown formats, short data), then a fixed-seed loop of
// mutated files through both.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "GRPIMAGE.h"
#include "LogCapture.h"
#include "TempDirectory.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes TargaHeader(uint8_t type, int width, int height, uint8_t depth, uint8_t descriptor, uint8_t mapType = 0,
                  uint8_t idLength = 0) {
  Bytes h = {idLength,
             mapType,
             type,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             uint8_t(width),
             uint8_t(width >> 8),
             uint8_t(height),
             uint8_t(height >> 8),
             depth,
             descriptor};
  h.insert(h.end(), idLength, 'x');
  return h;
}

// Run-length packets: runs of two or more equal pixels as run packets,
// everything else as raw packets, at most 128 pixels each.
Bytes RunLength(const Bytes& pixels, size_t bytesPerPixel) {
  const size_t count = pixels.size() / bytesPerPixel;
  auto same = [&](size_t a, size_t b) {
    return std::memcmp(&pixels[a * bytesPerPixel], &pixels[b * bytesPerPixel], bytesPerPixel) == 0;
  };
  Bytes out;
  for (size_t i = 0; i < count;) {
    size_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run > 1) {
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), pixels.begin() + long(i * bytesPerPixel), pixels.begin() + long((i + 1) * bytesPerPixel));
    } else {
      while (i + run < count && run < 128 && !(i + run + 1 < count && same(i + run, i + run + 1))) ++run;
      out.push_back(uint8_t(run - 1));
      out.insert(out.end(), pixels.begin() + long(i * bytesPerPixel), pixels.begin() + long((i + run) * bytesPerPixel));
    }
    i += run;
  }
  return out;
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes FrameBytes(GRPIMAGE& image, int index) {
  const uint8_t* data = image.GetData(index);
  return data ? Bytes(data, data + image.GetDataSize()) : Bytes();
}

// A 3 x 2 BGRA picture with its rows top-down, and the same picture as a
// bottom-up RGBA frame.
const Bytes kTopDownBgra = {1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
const Bytes kBottomUpRgba = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 3, 2, 1, 4, 7, 6, 5, 8, 7, 6, 5, 8};

Bytes RowsSwapped(const Bytes& pixels, size_t rowBytes) {
  Bytes out;
  for (size_t row = pixels.size() / rowBytes; row-- > 0;)
    out.insert(out.end(), pixels.begin() + long(row * rowBytes), pixels.begin() + long((row + 1) * rowBytes));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- Targa

TEST(GrpImageTargaTest, TopLeftAndBottomLeftOriginsAndPacketsGiveOneFrame) {
  const Bytes bottomUpBgra = RowsSwapped(kTopDownBgra, 12);
  const Bytes files[] = {
      Join(TargaHeader(2, 3, 2, 32, 0x28), kTopDownBgra),                       // top-left, plain
      Join(TargaHeader(2, 3, 2, 32, 0x08), bottomUpBgra),                       // bottom-left, plain
      Join(TargaHeader(10, 3, 2, 32, 0x28), RunLength(kTopDownBgra, 4)),        // runs cross the row end
      Join(TargaHeader(10, 3, 2, 32, 0x38, 0, 5), RunLength(kTopDownBgra, 4)),  // right-left bit ignored, id skipped
      Join(TargaHeader(2, 3, 2, 32, 0x28, 7), kTopDownBgra),                    // map types other than 1 are ignored
  };
  for (const Bytes& file : files) {
    GRPIMAGETGA image;
    ASSERT_TRUE(image.Decode(file.data(), int64_t(file.size())));
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetChannels(), 4);
    EXPECT_EQ(image.GetBitsPerPixel(), 32);
    EXPECT_EQ(image.GetByteSize(), 24);
    EXPECT_EQ(image.GetFrameCount(), 1);
    EXPECT_EQ(FrameBytes(image, 0), kBottomUpRgba);
  }
}

TEST(GrpImageTargaTest, PixelDepthsKeepTheirLayout) {
  struct Case {
    uint8_t type, depth;
    Bytes stored, frame;
  };
  const Case cases[] = {
      {3, 8, {10, 20, 30, 40}, {10, 20, 30, 40}},                   // grey stays one byte
      {11, 8, {10, 10, 10, 40}, {10, 10, 10, 40}},                  // run-length grey
      {2, 16, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},  // two bytes as stored
      {2, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.depth));
    const size_t bytesPerPixel = c.depth / 8;
    const Bytes data = c.type >= 9 ? RunLength(c.stored, bytesPerPixel) : c.stored;
    const Bytes file = Join(TargaHeader(c.type, 2, 2, c.depth, 0), data);
    GRPIMAGETGA image;
    ASSERT_TRUE(image.Decode(file.data(), int64_t(file.size())));
    EXPECT_EQ(image.GetChannels(), int(bytesPerPixel));
    EXPECT_EQ(image.GetBitsPerPixel(), c.depth);
    EXPECT_EQ(FrameBytes(image, 0), c.frame);
  }
}

TEST(GrpImageTargaTest, LastPacketAndRunsPastTheEnd) {
  // A last packet of one pixel at the last position fills the picture.
  Bytes packets = {0x80 | 2, 7, 7, 7, 0x00, 1, 2, 3};
  GRPIMAGETGA exact;
  Bytes file = Join(TargaHeader(10, 2, 2, 24, 0), packets);
  ASSERT_TRUE(exact.Decode(file.data(), int64_t(file.size())));
  EXPECT_EQ(FrameBytes(exact, 0), (Bytes{7, 7, 7, 7, 7, 7, 7, 7, 7, 3, 2, 1}));

  // A run of 128 over a 2 x 2 picture is cut at the last pixel; a raw
  // packet that announces more pixels than are left is cut the same way.
  for (const Bytes& tooLong : {Bytes{0xFF, 4, 5, 6}, Bytes{0x00, 1, 1, 1, 0x05, 2, 2, 2, 3, 3, 3, 4, 4, 4}}) {
    GRPIMAGETGA image;
    file = Join(TargaHeader(10, 2, 2, 24, 0), tooLong);
    ASSERT_TRUE(image.Decode(file.data(), int64_t(file.size())));
    EXPECT_EQ(image.GetDataSize(), 12);
  }
}

TEST(GrpImageTargaTest, RefusedFiles) {
  const Bytes picture(2 * 2 * 4, 1);
  struct Case {
    const char* what;
    Bytes file;
    const char* reason;  // what the refusal's line says after "Targa picture refused: "
  };
  const Bytes plain = Join(TargaHeader(2, 2, 2, 32, 8), picture);
  const Bytes identified = TargaHeader(2, 1, 1, 8, 0, 0, 200);
  const char* const mapped = "it has a colour map, which is not read here";
  const char* const packetsEnd = "its run-length packets end before the picture's last pixel";
  const Case cases[] = {
      {"colour map with true colour", Join(TargaHeader(2, 2, 2, 32, 8, 1), picture), mapped},
      {"colour map with a colour-mapped type", Join(TargaHeader(1, 2, 2, 32, 8, 1), picture), mapped},
      {"type 0", Join(TargaHeader(0, 2, 2, 32, 8), picture), "its image type 0 is not true colour or grey"},
      {"type 1", Join(TargaHeader(1, 2, 2, 32, 8), picture), "its image type 1 is not"},
      {"type 9", Join(TargaHeader(9, 2, 2, 32, 8), picture), "its image type 9 is not"},
      {"type 12", Join(TargaHeader(12, 2, 2, 32, 8), picture), "its image type 12 is not"},
      {"depth 15", Join(TargaHeader(2, 2, 2, 15, 0), picture), "its pixels of 15 bits are not 8, 16, 24 or 32 bits"},
      {"one alpha bit on 16 bits", Join(TargaHeader(2, 2, 2, 16, 1), picture), "its 1 alpha bits a pixel are not 0 or 8"},
      {"four alpha bits", Join(TargaHeader(2, 2, 2, 32, 4), picture), "its 4 alpha bits a pixel are not 0 or 8"},
      {"header cut before the sizes", Bytes(plain.begin(), plain.begin() + 11),
       "its header ends after 11 of its 18 bytes"},
      {"header cut in the sizes", Bytes(plain.begin(), plain.begin() + 15), "its header ends after 15 of its 18 bytes"},
      {"pixels one byte short", Bytes(plain.begin(), plain.end() - 1),
       "a 2 x 2 picture of 32 bits a pixel needs at least 16 bytes of pixel data, the file holds 15"},
      {"nothing after the identifier", TargaHeader(2, 1, 1, 8, 0, 0, 200),
       "a 1 x 1 picture of 8 bits a pixel needs at least 1 bytes of pixel data, the file holds 0"},
      {"identifier past the end", Bytes(identified.begin(), identified.begin() + 18),
       "its identifier of 200 bytes runs past the end of the file"},
      {"run-length data cut", Join(TargaHeader(10, 2, 2, 32, 8), Bytes{0x81, 1, 2, 3, 4, 0x00, 1}), packetsEnd},
      {"run-length data missing", Join(TargaHeader(10, 4, 4, 32, 8), Bytes{0x81, 1, 2, 3, 4}), packetsEnd},
      {"huge picture, tiny file", Join(TargaHeader(2, 65535, 65535, 32, 8), picture),
       "a 65535 x 65535 picture of 32 bits a pixel needs at least 17179344900 bytes of pixel data, the file holds 16"},
      {"empty", Bytes(), "the file is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    GRPIMAGETGA image;
    EXPECT_FALSE(image.Decode(c.file.data(), int64_t(c.file.size())));
    ASSERT_EQ(log.lines.size(), 1u) << "one line gives the reason";
    EXPECT_EQ(log.lines[0].level, 4);
    EXPECT_EQ(log.lines[0].text.rfind("Targa picture refused: ", 0), 0u) << log.lines[0].text;
    EXPECT_NE(log.lines[0].text.find(c.reason), std::string::npos) << log.lines[0].text;
  }

  // Read from a file, as the older layer's factory reads it, the line names
  // the file first: "Unable to open file" is left for files that cannot be
  // opened.
  const std::string folder = MakeTempFolder("quorl_targa_refused_");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/cut.tga";
  const Bytes cut(plain.begin(), plain.end() - 1);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));
  {
    LogCapture log;
    EXPECT_EQ(GRPIMAGEFACTORY::GetInstance()->CreateImage(path), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, path + ": Targa picture refused: a 2 x 2 picture of 32 bits a pixel needs at least 16 "
                                        "bytes of pixel data, the file holds 15");
  }
  GRPIMAGEFACTORY::DestroyInstance();
  std::filesystem::remove_all(folder);

  // The sizes are taken before the depth is checked.
  GRPIMAGETGA image;
  const Bytes odd = Join(TargaHeader(2, 5, 3, 15, 0), picture);
  EXPECT_FALSE(image.Decode(odd.data(), int64_t(odd.size())));
  EXPECT_EQ(image.GetWidth(), 5);
  EXPECT_EQ(image.GetHeight(), 3);
  EXPECT_EQ(image.GetChannels(), 1);
  EXPECT_EQ(image.GetBitsPerPixel(), 15);
}

// ---------------------------------------------------------------- DDS

namespace {

const uint32_t kRgb = 0x40;
const uint32_t kFourCC = 0x4;
const uint32_t kCube = 0x200;

void PutLE32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Magic, header (offsets within the 124 bytes after the magic), data.
Bytes Dds(uint32_t flags, uint32_t width, uint32_t height, uint32_t pitch, uint32_t formatFlags, uint32_t bits,
          uint32_t caps2, const Bytes& data) {
  Bytes b(128, 0);
  std::memcpy(b.data(), "DDS ", 4);
  PutLE32(b, 4, 124);
  PutLE32(b, 4 + 4, flags);
  PutLE32(b, 4 + 8, height);
  PutLE32(b, 4 + 12, width);
  PutLE32(b, 4 + 16, pitch);
  PutLE32(b, 4 + 76, formatFlags);
  PutLE32(b, 4 + 84, bits);
  PutLE32(b, 4 + 108, caps2);
  return Join(b, data);
}

// Six 2 x 2 faces of BGRA pixels, face f's pixel p holding (f, p, 10 + f, 200),
// each row followed by padding bytes of 0xEE.
Bytes Faces(int count, size_t padding) {
  Bytes out;
  for (int f = 0; f < count; ++f)
    for (int row = 0; row < 2; ++row) {
      for (int x = 0; x < 2; ++x) out.insert(out.end(), {uint8_t(f), uint8_t(row * 2 + x), uint8_t(10 + f), 200});
      out.insert(out.end(), padding, 0xEE);
    }
  return out;
}

// Face f as a bottom-up RGBA frame.
Bytes Face(int f) {
  Bytes out;
  for (int row = 1; row >= 0; --row)
    for (int x = 0; x < 2; ++x) out.insert(out.end(), {uint8_t(10 + f), uint8_t(row * 2 + x), uint8_t(f), 200});
  return out;
}

}  // namespace

TEST(GrpImageDdsTest, CubeMapGivesSixBottomUpRgbaFaces) {
  const Bytes files[] = {
      Dds(0, 2, 2, 0, kRgb, 32, kCube, Faces(6, 0)),
      Dds(0x8, 2, 2, 12, kRgb, 32, kCube, Faces(6, 4)),  // the pitch is the row length
  };
  for (const Bytes& file : files) {
    GRPIMAGEDDS image;
    ASSERT_TRUE(image.LoadDDS(file.data(), int64_t(file.size())));
    EXPECT_TRUE(image.IsCubeMap());
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetChannels(), 4);
    EXPECT_EQ(image.GetBitsPerPixel(), 32);
    EXPECT_EQ(image.GetFrameCount(), 1);
    ASSERT_EQ(image.GetBufferCount(), 6);
    for (int f = 0; f < 6; ++f) EXPECT_EQ(FrameBytes(image, f), Face(f)) << f;
  }
}

TEST(GrpImageDdsTest, FacesThatAreNotReadAndRefusedFiles) {
  // Compressed and 24-bit faces are passed over: success with no frames.
  for (const Bytes& file : {Dds(0, 4, 4, 0, kFourCC, 0, kCube, Bytes(16)), Dds(0, 2, 2, 0, kRgb, 24, kCube, Bytes())}) {
    GRPIMAGEDDS image;
    ASSERT_TRUE(image.LoadDDS(file.data(), int64_t(file.size())));
    EXPECT_TRUE(image.IsCubeMap());
    EXPECT_EQ(image.GetBufferCount(), 0);
    EXPECT_EQ(image.GetData(0), nullptr);
  }

  struct Case {
    const char* what;
    Bytes file;
  };
  const Bytes good = Dds(0, 2, 2, 0, kRgb, 32, kCube, Faces(6, 0));
  Bytes badMagic = good;
  badMagic[3] = 'X';
  const Case cases[] = {
      {"luminance faces", Dds(0, 2, 2, 0, 0x20000, 8, kCube, Faces(6, 0))},
      {"five faces of data", Dds(0, 2, 2, 0, kRgb, 32, kCube, Faces(5, 0))},
      {"last face one byte short", Bytes(good.begin(), good.end() - 1)},
      {"pitch below four bytes a pixel", Dds(0x8, 2, 2, 7, kRgb, 32, kCube, Faces(6, 0))},
      {"huge faces", Dds(0, 0x40000000, 0x40000000, 0, kRgb, 32, kCube, Faces(6, 0))},
      {"huge pitch", Dds(0x8, 2, 0x7FFFFFFF, 0xFFFFFFFF, kRgb, 32, kCube, Faces(6, 0))},
      {"bad magic", badMagic},
      {"header cut", Bytes(good.begin(), good.begin() + 100)},
      {"no cube bit, nothing stb_image reads", Dds(0, 2, 2, 0, kRgb, 32, 0, Faces(1, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GRPIMAGEDDS image;
    EXPECT_FALSE(image.LoadDDS(c.file.data(), int64_t(c.file.size())));
  }
}

// ---------------------------------------------------------------- mutated files

TEST(GrpImageFuzzTest, MutatedTargaAndDdsFilesFailCleanly) {
  Bytes grey(6 * 5);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i % 3);
  Bytes colour(6 * 5 * 4);
  for (size_t i = 0; i < colour.size(); ++i) colour[i] = uint8_t(i / 9);
  const std::vector<Bytes> seeds = {
      Join(TargaHeader(2, 6, 5, 32, 0x28), colour),
      Join(TargaHeader(10, 6, 5, 32, 0x08, 0, 3), RunLength(colour, 4)),
      Join(TargaHeader(11, 6, 5, 8, 0), RunLength(grey, 1)),
      Join(TargaHeader(3, 6, 5, 8, 0x20), grey),
      Dds(0, 2, 2, 0, kRgb, 32, kCube, Faces(6, 0)),
      Dds(0x8, 2, 2, 12, kRgb, 32, kCube, Faces(6, 4)),
  };
  // Header fields worth bending, by offset: Targa id length, map, type,
  // sizes, depth, descriptor; DDS flags, sizes, pitch, format, bits, caps2.
  const size_t targaFields[] = {0, 1, 2, 12, 13, 14, 15, 16, 17};
  const size_t ddsFields[] = {8, 12, 16, 20, 80, 88, 112};
  std::mt19937 random(20261214);
  int decoded = 0;
  for (int round = 0; round < 20000; ++round) {
    const size_t which = random() % seeds.size();
    const bool dds = which >= 4;
    Bytes file = seeds[which];
    const int mutations = 1 + int(random() % 3);
    for (int m = 0; m < mutations; ++m) {
      switch (random() % 4) {
        case 0:  // a header field set to an odd value
          if (dds) {
            const size_t at = ddsFields[random() % 7];
            const uint32_t value = random() % 3 ? uint32_t(random() % 64) : uint32_t(random());
            if (at + 4 <= file.size()) PutLE32(file, at, value);
          } else if (const size_t at = targaFields[random() % 9]; at < file.size()) {
            file[at] = uint8_t(random());
          }
          break;
        case 1:  // a packet header or pixel byte
          file[random() % file.size()] = uint8_t(random());
          break;
        case 2:  // cut short
          file.resize(random() % (file.size() + 1));
          break;
        default:  // trailing bytes
          file.insert(file.end(), random() % 64, uint8_t(random()));
      }
      if (file.empty()) break;
    }
    if (dds) {
      GRPIMAGEDDS image;
      decoded += image.LoadDDS(file.data(), int64_t(file.size()));
    } else {
      GRPIMAGETGA image;
      const bool ok = image.Decode(file.data(), int64_t(file.size()));
      decoded += ok;
      if (ok) {
        ASSERT_EQ(image.GetDataSize(), image.GetByteSize());
      }
    }
  }
  EXPECT_GT(decoded, 100);  // the loop reaches the pixel code, not only the refusals
}
