// Targa pictures through QUORL::STB, read by the engine's own Targa reader:
// byte for byte what stb_image's reader gives (its copy here) over a
// fixed-seed table of files of every kind it takes, whole and cut short, in
// every channel count; and what stb_image leaves to chance, the rest of an
// uncompressed picture cut short, is 0.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "STB.h"
#include "StbImage.h"

namespace {

typedef std::vector<uint8_t> Bytes;

struct TARGA {
  int idLength = 0;
  int mapType = 0;
  int type = 2;
  int paletteStart = 0;
  int paletteLength = 0;
  int paletteBits = 0;
  int width = 1;
  int height = 1;
  int bits = 24;
  int descriptor = 0;
};

Bytes Header(const TARGA& t) {
  auto word = [](int value) { return std::vector<uint8_t>{uint8_t(value), uint8_t(value >> 8)}; };
  Bytes out = {uint8_t(t.idLength), uint8_t(t.mapType), uint8_t(t.type)};
  for (const int value : {t.paletteStart, t.paletteLength}) {
    const Bytes w = word(value);
    out.insert(out.end(), w.begin(), w.end());
  }
  out.push_back(uint8_t(t.paletteBits));
  for (const int value : {0, 0, t.width, t.height}) {
    const Bytes w = word(value);
    out.insert(out.end(), w.begin(), w.end());
  }
  out.push_back(uint8_t(t.bits));
  out.push_back(uint8_t(t.descriptor));
  return out;
}

struct DECODED {
  bool ok = false;
  int width = 0, height = 0, channels = 0;
  Bytes pixels;
};

DECODED Engine(const Bytes& file, int requested) {
  DECODED d;
  uint8_t* pixels =
      QUORL::STB::LoadFromMemory(file.data(), int32_t(file.size()), &d.width, &d.height, &d.channels, requested);
  if (!pixels) return d;
  d.ok = true;
  d.pixels.assign(pixels, pixels + size_t(d.width) * size_t(d.height) * size_t(requested ? requested : d.channels));
  QUORL::STB::Free(pixels);
  return d;
}

DECODED Reference(const Bytes& file, int requested) {
  DECODED d;
  uint8_t* pixels = stbi_load_from_memory(file.data(), int(file.size()), &d.width, &d.height, &d.channels, requested);
  if (!pixels) return d;
  d.ok = true;
  d.pixels.assign(pixels, pixels + size_t(d.width) * size_t(d.height) * size_t(requested ? requested : d.channels));
  stbi_image_free(pixels);
  return d;
}

// A file of random kind, sides and bytes. Its data is cut short at random,
// except where stb_image would leave bytes unset (an uncompressed picture
// of stored pixels).
Bytes RandomTarga(std::mt19937& random, std::string& kind) {
  auto pick = [&random](std::initializer_list<int> values) { return *(values.begin() + random() % values.size()); };
  TARGA t;
  t.mapType = int(random() % 2);
  t.type = t.mapType ? pick({1, 9}) : pick({2, 3, 10, 11});
  if (t.mapType) {
    t.paletteBits = pick({8, 15, 16, 24, 32});
    t.paletteLength = 1 + int(random() % 300);
    t.paletteStart = int(random() % 3);
    t.bits = pick({8, 16});
  } else {
    t.bits = pick({8, 15, 16, 24, 32});
  }
  t.idLength = int(random() % 4);
  t.width = 1 + int(random() % 37);
  t.height = 1 + int(random() % 29);
  t.descriptor = int(random() % 256);
  kind = "type " + std::to_string(t.type) + " bits " + std::to_string(t.bits) + " palette " +
         std::to_string(t.paletteBits) + "x" + std::to_string(t.paletteLength) + " " + std::to_string(t.width) + "x" +
         std::to_string(t.height) + " descriptor " + std::to_string(t.descriptor);

  Bytes file = Header(t);
  for (int i = 0; i < t.idLength + t.paletteStart; ++i) file.push_back(uint8_t(random()));
  if (t.mapType) {
    const int entryBytes = (t.paletteBits + 7) / 8;
    for (int i = 0; i < t.paletteLength * entryBytes; ++i) file.push_back(uint8_t(random()));
  }
  const bool runLength = t.type >= 9;
  const int pixelBytes = (t.bits + 7) / 8;
  const size_t pixels = size_t(t.width) * size_t(t.height);
  size_t written = 0;
  while (written < pixels) {
    const int count = 1 + int(random() % (runLength ? 128 : 1));
    const bool repeat = runLength && random() % 2;
    if (runLength) file.push_back(uint8_t((repeat ? 0x80 : 0) | (count - 1)));
    const int stored = repeat ? 1 : count;
    for (int i = 0; i < stored * pixelBytes; ++i) file.push_back(uint8_t(random() % 4 == 0 ? 0 : random()));
    written += size_t(count);
  }
  const bool storedPixels = !t.mapType && !runLength && t.bits != 15 && !(t.bits == 16 && t.type != 3);
  if (!storedPixels && random() % 3 == 0) {
    file.resize(18 + size_t(random() % (file.size() - 17)));
    kind += " cut to " + std::to_string(file.size());
  }
  return file;
}

TEST(TargaReader, GivesWhatStbImageGivesForEveryKindOfFile) {
  std::mt19937 random(20261216);
  int decoded = 0;
  for (int round = 0; round < 600; ++round) {
    std::string kind;
    const Bytes file = RandomTarga(random, kind);
    for (int requested = 0; requested <= 4; ++requested) {
      SCOPED_TRACE(kind + " in " + std::to_string(requested) + " channels");
      const DECODED reference = Reference(file, requested);
      const DECODED engine = Engine(file, requested);
      ASSERT_EQ(engine.ok, reference.ok);
      if (!reference.ok) continue;
      ++decoded;
      EXPECT_EQ(engine.width, reference.width);
      EXPECT_EQ(engine.height, reference.height);
      EXPECT_EQ(engine.channels, reference.channels);
      ASSERT_EQ(engine.pixels, reference.pixels);
    }
  }
  EXPECT_GT(decoded, 2000);  // palettes that run past a cut file are refused
}

// A few bytes that stand for a large picture: what the file leaves out is
// the pixel of zero bytes (entry 0 of a palette) to the end, in rows from the
// bottom up.
TEST(TargaReader, PicturesLargerThanTheirDataFillUpLikeStbImage) {
  TARGA runs;
  runs.type = 10;
  runs.width = 1500;
  runs.height = 900;
  runs.bits = 32;
  Bytes file = Header(runs);
  for (const uint8_t byte : {0xFF, 10, 20, 30, 40, 0x00, 1, 2, 3, 4}) file.push_back(byte);
  TARGA indexed;
  indexed.mapType = 1;
  indexed.type = 9;
  indexed.paletteLength = 2;
  indexed.paletteBits = 24;
  indexed.width = 1200;
  indexed.height = 1100;
  indexed.bits = 8;
  indexed.descriptor = 0x20;
  Bytes mapped = Header(indexed);
  for (const uint8_t byte : {7, 8, 9, 50, 60, 70, 0x83, 1}) mapped.push_back(byte);
  for (const Bytes& picture : {file, mapped})
    for (const int requested : {0, 3}) {
      SCOPED_TRACE(requested);
      const DECODED engine = Engine(picture, requested);
      ASSERT_TRUE(engine.ok);
      EXPECT_EQ(engine.pixels, Reference(picture, requested).pixels);
    }
  // The last row holds the first pixels: 128 of the run, then the raw one.
  const DECODED engine = Engine(file, 4);
  const uint8_t* last = engine.pixels.data() + size_t(899) * 1500 * 4;
  EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{30, 20, 10, 40}));
  EXPECT_EQ(std::vector<uint8_t>(last + 127 * 4, last + 130 * 4),
            (std::vector<uint8_t>{30, 20, 10, 40, 3, 2, 1, 4, 0, 0, 0, 0}));
  // Top-down, indexed: four pixels of entry 1, then entry 0 to the end.
  const DECODED top = Engine(mapped, 0);
  EXPECT_EQ(std::vector<uint8_t>(top.pixels.begin(), top.pixels.begin() + 15),
            (std::vector<uint8_t>{70, 60, 50, 70, 60, 50, 70, 60, 50, 70, 60, 50, 9, 8, 7}));
  EXPECT_EQ(std::vector<uint8_t>(top.pixels.end() - 3, top.pixels.end()), (std::vector<uint8_t>{9, 8, 7}));
}

// A picture of 8 MB or more has its pages mapped a stretch at a time ahead
// of the rows written: every row still lands in its place, from the bottom
// up and from the top down, copied as stored and converted.
TEST(TargaReader, LargePicturesKeepEveryRowInItsPlace) {
  TARGA grey;
  grey.type = 3;
  grey.width = 4096;
  grey.height = 2300;
  grey.bits = 8;
  const size_t width = size_t(grey.width);
  Bytes file = Header(grey);
  const size_t data = file.size();
  file.resize(data + width * size_t(grey.height));
  // Each stored row a run of blocks of 64 bytes of its own values.
  const auto stored = [&](size_t row, size_t column) { return uint8_t(row * 7 + column / 64); };
  for (size_t row = 0; row < size_t(grey.height); ++row)
    for (size_t column = 0; column < width; column += 64)
      std::memset(&file[data + row * width + column], stored(row, column), 64);
  for (const int descriptor : {0, 0x20}) {
    file[17] = uint8_t(descriptor);
    for (const int requested : {1, 3}) {
      SCOPED_TRACE(std::to_string(descriptor) + " in " + std::to_string(requested) + " channels");
      const DECODED engine = Engine(file, requested);
      ASSERT_TRUE(engine.ok);
      size_t misplaced = 0;
      for (size_t y = 0; y < size_t(grey.height); ++y) {
        const size_t row = descriptor ? y : size_t(grey.height) - 1 - y;
        const uint8_t* at = engine.pixels.data() + y * width * size_t(requested);
        for (size_t column = 0; column < width; column += 32)
          misplaced += at[column * size_t(requested) + size_t(requested) - 1] != stored(row, column);
      }
      EXPECT_EQ(misplaced, 0u);
    }
  }
}

// stb_image leaves the rows of an uncompressed picture that its data does
// not reach as its memory held them; here they are 0.
TEST(TargaReader, UncompressedPictureCutShortEndsInZeros) {
  TARGA plain;
  plain.type = 2;
  plain.width = 4;
  plain.height = 3;
  plain.bits = 24;
  plain.descriptor = 0x20;
  Bytes file = Header(plain);
  for (int i = 0; i < 4 * 3 + 2; ++i) file.push_back(uint8_t(100 + i));  // one row and two bytes more
  const DECODED engine = Engine(file, 0);
  ASSERT_TRUE(engine.ok);
  ASSERT_EQ(engine.pixels.size(), 36u);
  EXPECT_EQ(std::vector<uint8_t>(engine.pixels.begin(), engine.pixels.begin() + 3), (std::vector<uint8_t>{102, 101, 100}));
  EXPECT_EQ(std::vector<uint8_t>(engine.pixels.begin() + 12, engine.pixels.begin() + 15),
            (std::vector<uint8_t>{0, 113, 112}));
  for (size_t i = 15; i < engine.pixels.size(); ++i) EXPECT_EQ(engine.pixels[i], 0) << i;
}

}  // namespace
