// Group 4 strips with empty runs and vertical codes that put a1 on a0, as fax
// encoders write them (libtiff's own encoder never does), each compared with
// libtiff's decode of the same strip.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "TIFFCODECS.h"
#include "TempDirectory.h"
#include "TiffWriter.h"
#include "tiff_fixtures.h"

namespace {

using tifffixture::Bytes;

const char* const kWhiteRuns[16] = {"00110101", "000111", "0111",  "1000",  "1011",   "1100",   "1110",   "1111",
                                    "10011",    "10100",  "00111", "01000", "001000", "000011", "110100", "110101"};
const char* const kBlackRuns[16] = {"0000110111", "010",     "11",      "10",      "011",      "0011",
                                    "0010",       "00011",   "000101",  "000100",  "0000100",  "0000101",
                                    "0000111",    "00000100", "00000111", "000011000"};
const char* const kWhiteMakeUp64 = "11011";
const char* const kBlackMakeUp64 = "0000001111";
const char* const kPass = "0001";
const char* const kHorizontal = "001";
// Vertical codes by offset -3 to 3.
const char* const kVertical[7] = {"0000010", "000010", "010", "1", "011", "000011", "0000011"};

// Writes a Group 4 strip code by code.
struct G4Writer {
  TestBitWriter bits;

  G4Writer& Vertical(int offset) {
    bits.Code(kVertical[offset + 3]);
    return *this;
  }
  G4Writer& Pass() {
    bits.Code(kPass);
    return *this;
  }
  // Runs up to 15, or 64 plus up to 15.
  G4Writer& Run(bool black, int run) {
    if (run >= 64) {
      bits.Code(black ? kBlackMakeUp64 : kWhiteMakeUp64);
      run -= 64;
    }
    bits.Code(black ? kBlackRuns[run] : kWhiteRuns[run]);
    return *this;
  }
  G4Writer& Horizontal(bool black, int first, int second) {
    bits.Code(kHorizontal);
    return Run(black, first).Run(!black, second);
  }
  Bytes End() {
    bits.Code("000000000001000000000001");  // end of facsimile block
    return bits.bytes;
  }
};

struct Libtiff {
  bool badCode = false;  // libtiff met a code it could not take, or the data ended
  Bytes rows;
};

std::string* warnings = nullptr;

void CollectWarning(const char*, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  if (warnings) *warnings += std::string(text) + "\n";
}

// libtiff's decode of one strip, bits as stored (1 is black).
Libtiff DecodeWithLibtiff(const Bytes& strip, uint32_t width, uint32_t rows, bool lsbFirst) {
  tifffixture::TiffWriter writer;
  writer.Picture(width, rows, {1}, 0).Short(259, {4}).Short(266, {lsbFirst ? 2u : 1u}).Short(278, {rows});
  const Bytes file = writer.Strips({strip}).Build();
  std::string pattern = TempDirectory() + "/quorl-g4-XXXXXX";
  char* path = pattern.data();
  const int fd = mkstemp(path);
  EXPECT_EQ(write(fd, file.data(), file.size()), ssize_t(file.size()));
  close(fd);

  std::string said;
  warnings = &said;
  const TIFFErrorHandler oldWarning = TIFFSetWarningHandler(CollectWarning);
  const TIFFErrorHandler oldError = TIFFSetErrorHandler(CollectWarning);
  Libtiff result;
  result.rows.assign(size_t(rows) * ((width + 7) / 8), 0);
  TIFF* tif = TIFFOpen(path, "r");
  if (!tif || TIFFReadEncodedStrip(tif, 0, result.rows.data(), tmsize_t(result.rows.size())) < 0) result.badCode = true;
  if (tif) TIFFClose(tif);
  TIFFSetWarningHandler(oldWarning);
  TIFFSetErrorHandler(oldError);
  warnings = nullptr;
  std::remove(path);
  // A run past the row's end is only a line length warning; anything else
  // means libtiff went on from a fault where the decoder stops.
  for (const char* fault : {"Bad code word", "Premature EOF", "Premature EOL", "Uncompressed data", "overflow"})
    if (said.find(fault) != std::string::npos) result.badCode = true;
  return result;
}

Bytes Decode(const Bytes& strip, uint32_t width, uint32_t rows, bool lsbFirst) {
  Bytes out;
  EXPECT_TRUE(DecodeTiffCcittGroup4(strip.data(), strip.size(), width, rows, lsbFirst ? TIFF_LSB_FIRST : TIFF_MSB_FIRST,
                                    out));
  return out;
}

Bytes Rows(uint32_t width, std::initializer_list<std::initializer_list<std::pair<int, int>>> blackRuns) {
  const size_t rowBytes = (width + 7) / 8;
  Bytes pixels;
  for (const auto& row : blackRuns) {
    Bytes bytes(rowBytes, 0);
    for (const auto& [from, to] : row)
      for (int x = from; x < to; x++) bytes[size_t(x) / 8] |= uint8_t(0x80u >> (x % 8));
    pixels.insert(pixels.end(), bytes.begin(), bytes.end());
  }
  return pixels;
}

// Row 1 ends a horizontal code with a black run of 0 at 6; row 2 finds b1 on
// that empty run and paints black from there; row 3 puts a1 on a0 with a
// left vertical code, an empty black run, and goes on.
TEST(TiffGroup4, EmptyRunsCountInTheReferenceRowAndA1MayMeetA0) {
  G4Writer w;
  w.Horizontal(false, 2, 2).Horizontal(false, 2, 0).Vertical(0);
  w.Vertical(0).Vertical(0).Vertical(0).Vertical(0);
  w.Vertical(0).Vertical(-2).Vertical(0).Vertical(0);
  const Bytes strip = w.End();
  const Bytes expected = Rows(16, {{{2, 4}}, {{2, 4}, {6, 16}}, {{6, 16}}});
  EXPECT_EQ(Decode(strip, 16, 3, false), expected);
  const Libtiff libtiff = DecodeWithLibtiff(strip, 16, 3, false);
  EXPECT_FALSE(libtiff.badCode);
  EXPECT_EQ(libtiff.rows, expected);
}

// A run past the end of the row is taken back and the row finished white
// (with an empty black run where the black one was), and decoding goes on
// with the next row, as libtiff does.
TEST(TiffGroup4, RunsPastTheRowEndAreTakenBack) {
  G4Writer w;
  w.Horizontal(false, 3, 15);             // black 3 to 18 on a row of 10
  w.Vertical(0).Vertical(0);              // b1 on that empty black run, then to the end
  w.Horizontal(false, 4, 2).Vertical(3);  // white to 6, then a white run to 13
  const Bytes strip = w.End();
  const Bytes expected = Rows(10, {{}, {{3, 10}}, {{4, 6}}});
  EXPECT_EQ(Decode(strip, 10, 3, false), expected);
  EXPECT_EQ(DecodeWithLibtiff(strip, 10, 3, false).rows, expected);
}

// Random strips of every code, with empty runs and a1 on a0 made often, in
// both bit orders: the decoder gives libtiff's rows wherever libtiff meets
// no fault.
TEST(TiffGroup4, RandomStripsDecodeAsLibtiffDoes) {
  std::mt19937 random(4);
  int compared = 0, emptyRuns = 0, a1OnA0 = 0, passes = 0;
  for (int strip = 0; strip < 400; strip++) {
    const uint32_t width = 1 + random() % (strip % 4 == 0 ? 300 : 40);
    const uint32_t rows = 1 + random() % 24;
    G4Writer w;
    // The writer follows b1 through the reference row as a decoder does, so
    // that it knows where each code lands. Rows are change positions, empty
    // runs kept; past its last change the reference row is at its end.
    std::vector<int64_t> reference, current;
    const auto at = [&](ptrdiff_t k) {
      return k < 0 ? 0 : size_t(k) < reference.size() ? std::min<int64_t>(reference[size_t(k)], width) : int64_t(width);
    };
    for (uint32_t row = 0; row < rows; row++) {
      current.clear();
      int64_t a0 = 0, runStart = 0;
      ptrdiff_t k = 0;
      const auto endRun = [&](int64_t end) { current.push_back(runStart = a0 = end); };
      while (a0 < int64_t(width)) {
        const bool black = current.size() % 2 == 1;
        if (!current.empty())
          while (at(k) <= a0 && at(k) < int64_t(width)) k += 2;
        const int64_t b1 = at(k);
        const uint32_t choice = random() % 10;
        if (choice < 2) {
          // Only onto a change of the row: libtiff reads past the row's
          // changes into run memory left from earlier rows.
          if (size_t(k + 1) > reference.size()) continue;
          w.Pass();
          a0 = at(k + 1);
          k += 2;
          passes++;
        } else if (choice < 6 && b1 - a0 <= 3 && b1 > a0) {
          // Onto a0 when b1 is near: an empty run of the current colour.
          w.Vertical(int(a0 - b1));
          endRun(a0);
          k -= 1;
          a1OnA0++;
        } else if (choice < 8) {
          const int offset = int(random() % 7) - 3;
          if (b1 + offset < a0 || b1 + offset > int64_t(width) + (random() % 8 == 0 ? 3 : 0)) continue;
          w.Vertical(offset);
          endRun(b1 + offset);
          k += offset < 0 ? -1 : 1;
        } else {
          const auto run = [&] {
            const uint32_t r = random() % 8;
            return r == 0 ? 0 : r < 6 ? int(random() % 16) : 64 + int(random() % 16);
          };
          const int first = run(), second = run();
          if (a0 + first + second > int64_t(width) && random() % 8 != 0) continue;
          w.Horizontal(black, first, second);
          emptyRuns += (first == 0) + (second == 0);
          endRun(a0 + first);
          endRun(a0 + second);
        }
      }
      if (runStart < a0) endRun(a0);
      // Runs past the end are taken back and the row finished white.
      if (a0 > int64_t(width)) {
        while (!current.empty() && current.back() > int64_t(width)) current.pop_back();
        a0 = current.empty() ? 0 : current.back();
        if (a0 < int64_t(width)) {
          if (current.size() % 2 == 1) current.push_back(a0);
          current.push_back(width);
        }
      }
      std::swap(reference, current);
    }
    const Bytes data = w.End();
    for (bool lsbFirst : {false, true}) {
      Bytes stored = data;
      if (lsbFirst)
        for (uint8_t& b : stored) b = uint8_t((b * 0x0202020202ULL & 0x010884422010ULL) % 1023);
      const Libtiff libtiff = DecodeWithLibtiff(stored, width, rows, lsbFirst);
      if (libtiff.badCode) continue;
      compared++;
      ASSERT_EQ(Decode(stored, width, rows, lsbFirst), libtiff.rows)
          << "strip " << strip << ", width " << width << ", rows " << rows << (lsbFirst ? ", LSB first" : "");
    }
  }
  EXPECT_GT(compared, 760);
  EXPECT_GT(emptyRuns, 500);
  EXPECT_GT(a1OnA0, 5000);
  EXPECT_GT(passes, 2000);
}

}  // namespace
