// Mutated TIFF files (entry counts, offsets, types, tag values, bit flips,
// truncations) through both front ends of the decoder, from a fixed seed:
// whatever they answer, nothing may be read or written out of bounds (the
// sanitizers watch), a success hands out a whole picture, and the two front
// ends agree wherever their rules are the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "image/tiff/TIFFDECODER.h"
#include "tiff_decode.h"
#include "tiff_fixtures.h"

using namespace tifffixture;

namespace {

std::vector<Bytes> Seeds() {
  std::vector<Bytes> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORL_TEST_DATA_DIR "/tiff"))) {
    if (entry.path().extension() != ".tif") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::sort(seeds.begin(), seeds.end());
  // Layouts the fixtures do not have.
  TiffWriter ycbcr(true);
  seeds.push_back(
      ycbcr.Picture(4, 2, {8, 8, 8}, 6).Strips({{128, 128, 128, 128, 127, 127, 10, 20, 30, 40, 90, 200}}).Build());
  TiffWriter floats;
  seeds.push_back(floats.Picture(2, 1, {32}, 1)
                      .Short(339, {3})
                      .Short(340, {0})
                      .Short(341, {1})
                      .Strips({{0, 0, 0, 63, 0, 0, 128, 63}})
                      .Build());
  TiffWriter packed;
  seeds.push_back(packed.Picture(3, 2, {4, 12}, 1).Short(338, {1}).Short(317, {2}).Strips({Bytes(9, 0xA5)}).Build());
  TiffWriter planar;
  seeds.push_back(
      planar.Picture(2, 2, {8, 8, 8, 8, 8}, 5)
          .Short(284, {2})
          .Short(278, {1})
          .Short(338, {1})
          .Strips({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}, {17, 18}, {19, 20}})
          .Build());
  TiffWriter tiles;
  seeds.push_back(tiles.Picture(20, 9, {8}, 3)
                      .Short(320, std::vector<uint32_t>(768, 0x8080))
                      .Long(322, {16})
                      .Long(323, {16})
                      .Tiles({Bytes(256, 3), Bytes(256, 200)})
                      .Build());
  return seeds;
}

// Offsets of the first directory's entries, as far as the file holds them.
std::vector<size_t> Entries(const Bytes& file) {
  std::vector<size_t> at;
  if (file.size() < 8) return at;
  const bool big = file[0] == 'M';
  auto u16 = [&](size_t i) { return big ? size_t(file[i] << 8 | file[i + 1]) : size_t(file[i + 1] << 8 | file[i]); };
  const size_t directory = big ? size_t(file[4]) << 24 | size_t(file[5]) << 16 | u16(6) : u16(6) << 16 | u16(4);
  if (directory + 2 > file.size()) return at;
  const size_t count = u16(directory);
  for (size_t i = 0; i < count && directory + 2 + 12 * (i + 1) <= file.size(); ++i)
    at.push_back(directory + 2 + 12 * i);
  return at;
}

// Values that sit on the limits the decoder checks, or just past them.
uint32_t Interesting(std::mt19937& random) {
  static const uint32_t values[] = {0,          1,          2,          3,         4,       7,          8,
                                    15,         16,         17,         32,        33,      64,         255,
                                    256,        4096,       0x7FFF,     0xFFFF,    0x10000, 0x1FFFFFFF, 0x20000000,
                                    0x7FFFFFFF, 0x80000000, 0xFFFFFFF0, 0xFFFFFFFF};
  return values[random() % std::size(values)];
}

void Put(Bytes& file, size_t at, uint32_t value, int bytes) {
  const bool big = file[0] == 'M';
  for (int i = 0; i < bytes && at + size_t(i) < file.size(); ++i)
    file[at + size_t(i)] = uint8_t(value >> (8 * (big ? bytes - 1 - i : i)));
}

Bytes Mutate(const Bytes& seed, std::mt19937& random) {
  Bytes file = seed;
  const int edits = 1 + int(random() % 3);
  for (int e = 0; e < edits && !file.empty(); ++e) {
    const std::vector<size_t> entries = Entries(file);
    const size_t entry = entries.empty() ? 0 : entries[random() % entries.size()];
    switch (entries.empty() ? 0 : random() % 7) {
      case 0:  // a bit anywhere
        file[random() % file.size()] ^= uint8_t(1u << (random() % 8));
        break;
      case 1:  // an entry's count
        Put(file, entry + 4, Interesting(random), 4);
        break;
      case 2:  // an entry's value or offset
        Put(file, entry + 8, random() % 2 ? Interesting(random) : uint32_t(random() % (file.size() + 16)), 4);
        break;
      case 3:  // an entry's type
        Put(file, entry + 2, random() % 14, 2);
        break;
      case 4:  // a small tag value, as SHORT
        Put(file, entry + 8, random() % 70, 2);
        break;
      case 5:  // an entry's tag
        Put(file, entry, 254 + random() % 90, 2);
        break;
      default:  // cut short
        file.resize(random() % file.size());
        break;
    }
  }
  return file;
}

// Mutants that only ask for a large but well-formed picture or tile (above
// 256 K pixels) are drawn again: they cost time and memory, not robustness,
// and the size limits have tests of their own.
bool Large(const Bytes& file) {
  TiffMemorySource source(file.data(), file.size());
  int order = 0;
  uint32_t offset = 0;
  std::vector<TiffEntry> entries;
  TiffDirectory d;
  if (ReadTiffHeader(source, false, order, offset) != TIFF_OK ||
      ReadTiffEntries(source, order, offset, false, entries) != TIFF_OK ||
      ApplyTiffEntries(entries, order, d) != TIFF_OK)
    return false;
  const double limit = 1 << 18;
  return double(d.width) * double(d.height) > limit || double(d.tileWidth) * double(d.tileLength) > limit ||
         double(d.tileWidth) * double(d.height) > limit;
}

TEST(TiffFuzz, MutatedFilesStayInBoundsThroughBothFrontEnds) {
  const std::vector<Bytes> seeds = Seeds();
  ASSERT_GE(seeds.size(), 15u);
  std::mt19937 random(20261214);
  int decoded = 0;
  for (int i = 0; i < 20000; ++i) {
    Bytes file = Mutate(seeds[size_t(i) % seeds.size()], random);
    while (Large(file)) file = Mutate(seeds[size_t(i) % seeds.size()], random);
    const Decoded viaFile = ThroughFile(file);
    const Decoded viaMemory = ThroughMemory(file);
    // The version word is the only rule the two front ends do not share.
    const bool version42 =
        file.size() >= 4 && (file[0] == 'M' ? file[2] == 0 && file[3] == 42 : file[2] == 42 && file[3] == 0);
    if (version42) {
      ASSERT_EQ(viaFile.ok, viaMemory.ok) << "mutant " << i;
      if (viaFile.ok) {
        ASSERT_EQ(viaFile.pixels, viaMemory.pixels) << "mutant " << i;
      }
    }
    if (viaFile.ok) {
      ++decoded;
      ASSERT_EQ(viaFile.pixels.size(),
                size_t(viaFile.width) * size_t(viaFile.height) * size_t(TiffFormatBytes(viaFile.format)));
    }
  }
  // The mutations must leave many files decodable, or the loop tests only
  // the first checks.
  EXPECT_GT(decoded, 2000);
}

}  // namespace
