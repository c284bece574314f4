#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "TIFFCODECS.h"
#include "TiffWriter.h"
#include "tiff_decode.h"
#include "tiff_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- bit reader

TEST(TiffBitReader, ReadsBothOrdersAndStopsAtTheEnd) {
  const uint8_t data[2] = {0xB4, 0x01};  // 1011 0100, 0000 0001
  TiffBitReader msb(data, 2, TIFF_MSB_FIRST);
  EXPECT_EQ(msb.ReadBit(), 1);
  EXPECT_EQ(msb.ReadBit(), 0);
  EXPECT_EQ(msb.ReadBits(6), 0x34);  // 110100
  EXPECT_EQ(msb.ReadBits(9), -1);    // 8 bits left: nothing moves
  EXPECT_EQ(msb.ReadBits(8), 0x01);
  EXPECT_TRUE(msb.IsAtEnd());
  EXPECT_EQ(msb.ReadBit(), -1);

  TiffBitReader lsb(data, 2, TIFF_LSB_FIRST);
  EXPECT_EQ(lsb.ReadBit(), 0);
  EXPECT_EQ(lsb.ReadBit(), 0);
  // Bits 1,0,1,1,0,1 in reading order; the first read is the least significant.
  EXPECT_EQ(lsb.ReadBits(6), 0b101101);
  EXPECT_EQ(lsb.ReadBits(3), 0b001);
  EXPECT_EQ(lsb.GetBytePosition(), 1u);
}

TEST(TiffBitReader, WritesAlignsAndRefusesReadOnlyData) {
  uint8_t data[2] = {0xFF, 0x00};
  TiffBitReader writer(data, 2, TIFF_MSB_FIRST);
  EXPECT_EQ(writer.WriteBit(0), 0);
  writer.Align();
  writer.Align();  // already at a byte's start: stays
  EXPECT_EQ(writer.WriteBit(1), 0);
  EXPECT_EQ(data[0], 0x7F);
  EXPECT_EQ(data[1], 0x80);
  for (int i = 0; i < 7; i++) writer.WriteBit(1);
  EXPECT_EQ(writer.WriteBit(1), -1);

  TiffBitReader lsb(data, 2, TIFF_LSB_FIRST);
  lsb.WriteBit(0);
  EXPECT_EQ(data[0], 0x7E);

  const uint8_t fixed[1] = {0};
  TiffBitReader readOnly(fixed, 1, TIFF_MSB_FIRST);
  EXPECT_EQ(readOnly.WriteBit(1), -1);
}

// ------------------------------------------------------------------ PackBits

TEST(TiffPackBits, PacketsAsTabled) {
  const struct {
    Bytes in;
    Bytes out;
  } cases[] = {
      {{0xFE, 0xAA}, {0xAA, 0xAA, 0xAA}},
      {{0x02, 0x01, 0x02, 0x03}, {0x01, 0x02, 0x03}},
      {{0x80}, {}},
      // Packets cut by the byte count keep what is present.
      {{0x03, 0x01, 0x02}, {0x01, 0x02}},
      {{0x00, 0x05, 0xFD}, {0x05}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    Bytes out{0x55};
    ASSERT_TRUE(DecodeTiffPackBits(c.in.data(), c.in.size(), out));
    EXPECT_EQ(out, c.out);
  }
  // -127 repeats 128 times; -128 between packets does nothing.
  const Bytes longest = {0x80, 0x00, 0x07, 0x81, 0x09};
  Bytes out;
  ASSERT_TRUE(DecodeTiffPackBits(longest.data(), longest.size(), out));
  Bytes expected(129, 0x09);
  expected[0] = 0x07;
  EXPECT_EQ(out, expected);
}

TEST(TiffPackBits, LibtiffStripsUnpackToTheRawRows) {
  TiffPicture picture{97, 40, 1, 8, {}};
  std::mt19937 random(7);
  for (uint32_t i = 0; i < picture.width * picture.height; i++) {
    picture.pixels.push_back(i % 13 < 6 ? uint8_t(i / 200) : uint8_t(random()));
  }
  const TiffStrips packed = CompressWithLibtiff(picture, COMPRESSION_PACKBITS, 16);
  Bytes joined;
  for (const Bytes& strip : packed.strips) {
    Bytes out;
    ASSERT_TRUE(DecodeTiffPackBits(strip.data(), strip.size(), out));
    joined.insert(joined.end(), out.begin(), out.end());
  }
  EXPECT_EQ(joined, picture.pixels);
}

// ----------------------------------------------------------------------- LZW

// A counting pass, then a filling pass of exactly the size counted, so that
// every byte of the output is the decoder's.
int Unpack(const Bytes& in, Bytes& out) {
  size_t length = 0;
  if (DecodeTiffLzw(in.data(), in.size(), nullptr, 0, length) != 0) return -1;
  out.assign(length, 0);
  size_t filled = 0;
  const int result = DecodeTiffLzw(in.data(), in.size(), out.data(), out.size(), filled);
  EXPECT_EQ(filled, length);
  return result;
}

// A plain LZW encoder (no clear codes after the first; fine while the table
// stays below 4096 entries) and a writer that widens the codes as a decoder
// of either bit order expects.
std::vector<int> LzwCodes(const Bytes& data) {
  std::map<std::pair<int, uint8_t>, int> table;
  std::vector<int> codes;
  int next = 258;
  int prefix = -1;
  for (uint8_t byte : data) {
    if (prefix < 0) {
      prefix = byte;
      continue;
    }
    auto found = table.find({prefix, byte});
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    codes.push_back(prefix);
    table[{prefix, byte}] = next++;
    prefix = byte;
  }
  if (prefix >= 0) codes.push_back(prefix);
  return codes;
}

Bytes WriteLzw(const std::vector<int>& codes, bool lsbFirst, bool withEnd = true) {
  TestBitWriter writer(lsbFirst);
  writer.Number(256, 9);
  int width = 9;
  int next = 258;
  for (size_t i = 0; i < codes.size(); i++) {
    writer.Number(codes[i], width);
    if (i == 0) continue;
    if (next + (lsbFirst ? 1 : 2) == (1 << width) && width < 12) width++;
    next++;
  }
  if (withEnd) writer.Number(257, width);
  return writer.bytes;
}

TEST(TiffLzw, LibtiffStripsUnpackToTheRawStrips) {
  // Gradients and noise: long enough that the table fills and clears.
  TiffPicture picture{256, 96, 3, 8, {}};
  std::mt19937 random(11);
  for (uint32_t y = 0; y < picture.height; y++) {
    for (uint32_t x = 0; x < picture.width; x++) {
      picture.pixels.push_back(uint8_t(x));
      picture.pixels.push_back(uint8_t(y * 2));
      picture.pixels.push_back(x > 128 ? uint8_t(random() & 0x3F) : 0);
    }
  }
  const TiffStrips packed = CompressWithLibtiff(picture, COMPRESSION_LZW, 48);
  ASSERT_EQ(packed.strips.size(), 2u);
  Bytes joined;
  for (const Bytes& strip : packed.strips) {
    Bytes out;
    ASSERT_EQ(Unpack(strip, out), 0);
    joined.insert(joined.end(), out.begin(), out.end());
  }
  EXPECT_EQ(joined, picture.pixels);
}

TEST(TiffLzw, AShortOutputKeepsTheFirstBytesAndNothingElse) {
  Bytes data;
  for (int i = 0; i < 3000; i++) data.push_back(uint8_t(i % 7 * 30 + i / 500));
  const Bytes packed = WriteLzw(LzwCodes(data), false);
  for (size_t capacity : {size_t{0}, size_t{1}, size_t{777}, data.size() - 1}) {
    Bytes out(capacity + 16, 0xEE);
    size_t length = 0;
    ASSERT_EQ(DecodeTiffLzw(packed.data(), packed.size(), out.data(), capacity, length), 0);
    EXPECT_EQ(length, data.size());
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + capacity, data.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + capacity, out.end(), [](uint8_t b) { return b == 0xEE; }));
  }
}

// The TIFF decoder's way: each piece decoded once, into room no larger than
// the piece's size nor than its bytes can unpack to, kept from piece to piece.
TEST(TiffLzw, APieceIsDecodedOnceIntoBoundedRoom) {
  Bytes data;
  for (int i = 0; i < 3000; i++) data.push_back(uint8_t(i % 11 * 20 + i / 300));
  const Bytes packed = WriteLzw(LzwCodes(data), false);
  const struct {
    uint64_t expected;
    size_t held;
  } cases[] = {{data.size(), data.size()}, {data.size() + 500, data.size()}, {777, 777}, {0, 0}};
  for (const auto& c : cases) {
    TiffLzwBuffer buffer;
    size_t length = 99;
    ASSERT_EQ(DecodeTiffLzwPiece(packed.data(), packed.size(), c.expected, buffer, length), TIFF_LZW_OK);
    EXPECT_EQ(buffer.Capacity(), c.expected) << c.expected;
    ASSERT_EQ(length, c.held) << c.expected;
    EXPECT_TRUE(std::equal(buffer.Data(), buffer.Data() + length, data.begin())) << c.expected;
  }

  // A piece that claims more than its bytes could ever unpack to gets room
  // for what they could, and the room is kept for the next, smaller piece.
  TiffLzwBuffer kept;
  size_t length = 0;
  ASSERT_EQ(DecodeTiffLzwPiece(packed.data(), packed.size(), uint64_t(1) << 40, kept, length), TIFF_LZW_OK);
  EXPECT_EQ(kept.Capacity(), packed.size() * 4096);
  EXPECT_EQ(length, data.size());
  const uint8_t* room = kept.Data();
  ASSERT_EQ(DecodeTiffLzwPiece(packed.data(), packed.size(), data.size(), kept, length), TIFF_LZW_OK);
  EXPECT_EQ(kept.Data(), room);
  EXPECT_TRUE(std::equal(kept.Data(), kept.Data() + length, data.begin()));

  const Bytes broken = WriteLzw(LzwCodes(data), false, false);  // no end-of-information code
  EXPECT_EQ(DecodeTiffLzwPiece(broken.data(), broken.size(), data.size(), kept, length), TIFF_LZW_MALFORMED);
  EXPECT_EQ(length, 0u);
}

TEST(TiffLzw, LeastSignificantFirstDataWidenOneEntryLater) {
  Bytes data;
  std::mt19937 random(3);
  for (int i = 0; i < 6000; i++) data.push_back(uint8_t('a' + random() % 5));
  const std::vector<int> codes = LzwCodes(data);
  ASSERT_GT(codes.size(), 1100u);  // past the 10- and 11-bit switches
  ASSERT_LT(codes.size(), 3800u);

  Bytes out;
  EXPECT_EQ(Unpack(WriteLzw(codes, true), out), 0);
  EXPECT_EQ(out, data);
  EXPECT_EQ(Unpack(WriteLzw(codes, false), out), 0);
  EXPECT_EQ(out, data);
}

TEST(TiffLzw, ARunOfOneByteUsesCodesNotYetInTheTable) {
  const Bytes run(10000, 0x5A);
  Bytes out;
  EXPECT_EQ(Unpack(WriteLzw(LzwCodes(run), false), out), 0);
  EXPECT_EQ(out, run);

  TiffPicture picture{10000, 1, 1, 8, run};
  const TiffStrips packed = CompressWithLibtiff(picture, COMPRESSION_LZW, 1);
  EXPECT_EQ(Unpack(packed.strips[0], out), 0);
  EXPECT_EQ(out, run);
}

TEST(TiffLzw, BrokenCodeStreamsFail) {
  size_t length = 99;
  const std::vector<int> valid = {65, 66, 258};
  Bytes out;
  ASSERT_EQ(Unpack(WriteLzw(valid, false), out), 0);
  EXPECT_EQ(out, (Bytes{'A', 'B', 'A', 'B'}));

  const struct {
    const char* what;
    Bytes data;
  } cases[] = {
      {"no end-of-information code", WriteLzw(valid, false, false)},
      {"a code past the next free one", WriteLzw({65, 66, 300}, false)},
      {"a table code right after a clear", WriteLzw({258, 66}, false)},
      {"no clear code first", Bytes{0x10, 0x20, 0x30}},
      {"fewer than nine bits", Bytes{0x80}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeTiffLzw(c.data.data(), c.data.size(), nullptr, 0, length), -1) << c.what;
  }
}

TEST(TiffLzw, ClearCodesInARowAreSkippedAndAnEndRightAfterAClearEnds) {
  TestBitWriter writer;
  for (int code : {256, 256, 65, 66, 256, 256, 67, 256, 257}) writer.Number(code, 9);
  Bytes out;
  ASSERT_EQ(Unpack(writer.bytes, out), 0);
  EXPECT_EQ(out, (Bytes{'A', 'B', 'C'}));
}

// --------------------------------------------------------------------- CCITT

TiffPicture Bilevel(uint32_t width, uint32_t height) {
  TiffPicture picture{width, height, 1, 1, {}};
  picture.pixels.assign(picture.RowBytes() * height, 0);
  return picture;
}

void PaintRun(TiffPicture& picture, uint32_t row, uint32_t from, uint32_t to) {
  for (uint32_t x = from; x < to && x < picture.width; x++) {
    picture.pixels[row * picture.RowBytes() + x / 8] |= uint8_t(0x80u >> (x % 8));
  }
}

// Rows of alternating runs of every length up to 2600, both colours, and a
// few text-like rows: every run code of both colours occurs.
TiffPicture RunsOfEveryLength() {
  TiffPicture picture = Bilevel(2700, 60);
  std::mt19937 random(5);
  for (uint32_t row = 0; row < picture.height; row++) {
    uint32_t x = 0;
    bool black = row % 2 == 1;
    while (x < picture.width) {
      uint32_t run = row < 40 ? (row * 97 + x * 7) % 64 + (row % 4 == 0 ? 64 * (random() % 41) : 0) : random() % 12 + 1;
      if (run == 0) run = 64;
      if (black) PaintRun(picture, row, x, x + run);
      x += run;
      black = !black;
    }
  }
  return picture;
}

Bytes Joined(const TiffStrips& packed, const std::function<bool(const Bytes&, uint32_t, Bytes&)>& decode,
             const TiffPicture& picture) {
  Bytes joined;
  uint32_t row = 0;
  for (const Bytes& strip : packed.strips) {
    const uint32_t rows = std::min(packed.rowsPerStrip, picture.height - row);
    Bytes out;
    EXPECT_TRUE(decode(strip, rows, out));
    EXPECT_EQ(out.size(), rows * picture.RowBytes());
    joined.insert(joined.end(), out.begin(), out.end());
    row += rows;
  }
  return joined;
}

// Group 3 and Group 4 strips from libtiff, in both fill orders, decode to
// the picture: every run code of both colours is read at least once.
TEST(TiffCcitt, LibtiffStripsOfBothFillOrdersDecode) {
  const TiffPicture picture = RunsOfEveryLength();
  for (uint16_t compression : {COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4}) {
    for (uint16_t fillOrder : {FILLORDER_MSB2LSB, FILLORDER_LSB2MSB}) {
      const int order = fillOrder == FILLORDER_MSB2LSB ? TIFF_MSB_FIRST : TIFF_LSB_FIRST;
      const TiffStrips packed = CompressWithLibtiff(picture, compression, 25, fillOrder);
      const Bytes joined = Joined(
          packed,
          [&](const Bytes& strip, uint32_t rows, Bytes& out) {
            return compression == COMPRESSION_CCITTFAX3
                       ? DecodeTiffCcittRuns(strip.data(), strip.size(), picture.width, rows, true, order, out)
                       : DecodeTiffCcittGroup4(strip.data(), strip.size(), picture.width, rows, order, out);
          },
          picture);
      EXPECT_EQ(joined, picture.pixels) << "compression " << compression << ", fill order " << fillOrder;
    }
  }
}

TEST(TiffCcitt, ModifiedHuffmanRowsStartOnByteBoundaries) {
  // Row 1: white 1728 = make-up 1728 + terminating 0 (17 bits, then 7 fill
  // bits). Row 2: white 10, black 5, white 1713 = 1664 + 49.
  auto strip = [](bool fill) {
    TestBitWriter writer(true);
    for (const char* code : {"010011011", "00110101"}) writer.Code(code);
    if (fill) writer.Code("0000000");
    for (const char* code : {"00111", "0011", "011000", "01010010"}) writer.Code(code);
    return writer.bytes;
  };
  TiffPicture expected = Bilevel(1728, 2);
  PaintRun(expected, 1, 10, 15);
  Bytes out;
  const Bytes aligned = strip(true);
  ASSERT_TRUE(DecodeTiffCcittRuns(aligned.data(), aligned.size(), 1728, 2, false, TIFF_LSB_FIRST, out));
  EXPECT_EQ(out, expected.pixels);
  // Rows packed bit by bit lose the second row's first bits to the alignment.
  const Bytes packed = strip(false);
  if (DecodeTiffCcittRuns(packed.data(), packed.size(), 1728, 2, false, TIFF_LSB_FIRST, out)) {
    EXPECT_NE(out, expected.pixels);
  }
}

TEST(TiffCcitt, Group3EndOfLineCodes) {
  // Width 20: white 3, black 17; end of line before every row.
  const char* eol = "000000000001";
  auto strip = [&](bool trailing, bool fill) {
    TestBitWriter writer;
    for (int row = 0; row < 2; row++) {
      if (fill) writer.Code("0000");
      writer.Code(eol);
      writer.Code("1000");        // white 3
      writer.Code("0000011000");  // black 17
    }
    if (trailing) writer.Code(eol);
    return writer.bytes;
  };
  TiffPicture expected = Bilevel(20, 2);
  PaintRun(expected, 0, 3, 20);
  PaintRun(expected, 1, 3, 20);
  for (bool trailing : {true, false}) {
    const Bytes data = strip(trailing, false);
    Bytes out;
    ASSERT_TRUE(DecodeTiffCcittRuns(data.data(), data.size(), 20, 2, true, TIFF_MSB_FIRST, out));
    EXPECT_EQ(out, expected.pixels);
  }
  // Fill bits before an end of line are not skipped, so such data do not
  // give the picture back.
  const Bytes filled = strip(true, true);
  Bytes out;
  const bool decoded = DecodeTiffCcittRuns(filled.data(), filled.size(), 20, 2, true, TIFF_MSB_FIRST, out);
  EXPECT_TRUE(!decoded || out != expected.pixels);
}

TEST(TiffCcitt, BrokenRunsFailAndLongRunsAreClipped) {
  Bytes out;
  // A black end of line, and a white code that is no code.
  TestBitWriter blackEol;
  blackEol.Code("1000");
  blackEol.Code("000000000001");
  EXPECT_FALSE(DecodeTiffCcittRuns(blackEol.bytes.data(), blackEol.bytes.size(), 20, 1, false, TIFF_MSB_FIRST, out));
  const uint8_t noCode[2] = {0x00, 0x00};
  EXPECT_FALSE(DecodeTiffCcittRuns(noCode, 2, 20, 1, false, TIFF_MSB_FIRST, out));

  // White 3, black 64 + 0 at width 20: the first code is written up to the
  // row's end, the row ends, and the next row starts at column 0.
  TestBitWriter longRun;
  for (const char* code : {"1000", "0000001111", "0000110111", "0111", "0000110111"}) longRun.Code(code);
  longRun.Code("1000");
  longRun.Code("0000011000");
  TiffPicture expected = Bilevel(20, 2);
  PaintRun(expected, 0, 3, 20);
  PaintRun(expected, 1, 3, 20);
  // The make-up continuation of row 1 passes the end: that fails.
  EXPECT_FALSE(DecodeTiffCcittRuns(longRun.bytes.data(), longRun.bytes.size(), 20, 2, false, TIFF_MSB_FIRST, out));
  TestBitWriter clipped;
  for (const char* code : {"1000", "000011000", "1000", "0000011000"}) clipped.Code(code);  // black 15 past 17 columns
  TiffPicture width10 = Bilevel(10, 2);
  PaintRun(width10, 0, 3, 10);
  ASSERT_TRUE(DecodeTiffCcittRuns(clipped.bytes.data(), clipped.bytes.size(), 10, 1, false, TIFF_MSB_FIRST, out));
  EXPECT_EQ(out, Bytes(width10.pixels.begin(), width10.pixels.begin() + 2));
}

TEST(TiffCcitt, Group4AllWhiteRowAndDataCutShort) {
  const uint8_t allWhite[1] = {0x80};  // vertical 0 against the white reference
  Bytes out;
  ASSERT_TRUE(DecodeTiffCcittGroup4(allWhite, 1, 30, 1, TIFF_MSB_FIRST, out));
  EXPECT_EQ(out, Bytes(4, 0));

  TiffPicture picture = Bilevel(64, 20);
  for (uint32_t row = 0; row < 20; row++) PaintRun(picture, row, row, row + 20);
  const TiffStrips packed = CompressWithLibtiff(picture, COMPRESSION_CCITTFAX4, 20);
  const Bytes& strip = packed.strips[0];
  ASSERT_TRUE(DecodeTiffCcittGroup4(strip.data(), strip.size(), 64, 20, TIFF_MSB_FIRST, out));
  ASSERT_EQ(out, picture.pixels);

  // Cut after 10 rows: find the shortest prefix that still gives them.
  const size_t half = 10 * picture.RowBytes();
  for (size_t cut = 1; cut <= strip.size(); cut++) {
    ASSERT_TRUE(DecodeTiffCcittGroup4(strip.data(), cut, 64, 20, TIFF_MSB_FIRST, out));
    ASSERT_EQ(out.size(), picture.pixels.size());
    if (std::equal(out.begin(), out.begin() + half, picture.pixels.begin())) {
      // The rows after the cut stay 0 bits, bar the one being decoded.
      const size_t next = half + picture.RowBytes();
      EXPECT_TRUE(std::all_of(out.begin() + next, out.end(), [](uint8_t b) { return b == 0; }));
      break;
    }
  }
}

// A Group 4 page whose data end early: the decoder reaches no more rows than
// the data have bits (a row takes one at least), and the rows below come
// out as rows of 0 bits would (the decoder converts one and copies it): the
// same picture as a page that decodes whole, in both photometric readings.
TEST(TiffCcitt, Group4PageCutShortWorksOnlyWhatItsDataHold) {
  const uint8_t none[8] = {};
  Bytes out;
  uint32_t reached = 0;
  ASSERT_TRUE(DecodeTiffCcittGroup4(none, sizeof(none), 4096, 16384, TIFF_MSB_FIRST, out, &reached));
  EXPECT_EQ(reached, 1u);

  TiffPicture head = Bilevel(64, 6);
  for (uint32_t row = 0; row < 6; row++) PaintRun(head, row, 3 * row, 3 * row + 9);
  const Bytes strip = CompressWithLibtiff(head, COMPRESSION_CCITTFAX4, 6).strips[0];
  const uint32_t rows = 3000;
  ASSERT_TRUE(DecodeTiffCcittGroup4(strip.data(), strip.size(), 64, rows, TIFF_MSB_FIRST, out, &reached));
  EXPECT_LE(reached, 7u);
  TiffPicture page = Bilevel(64, rows);
  std::copy(head.pixels.begin(), head.pixels.end(), page.pixels.begin());
  EXPECT_EQ(out, page.pixels);

  for (uint32_t photometric : {0u, 1u}) {
    SCOPED_TRACE(photometric);
    tifffixture::TiffWriter writer;
    const tifffixture::Decoded decoded =
        tifffixture::Decode(writer.Picture(64, rows, {1}, photometric).Short(259, {4}).Strips({strip}).Build());
    ASSERT_TRUE(decoded.ok);
    size_t differences = 0;
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < 64; ++x) {
        const bool bit = page.pixels[y * page.RowBytes() + x / 8] & (0x80 >> (x % 8));
        const uint8_t grey = uint8_t(bit ? 255 : 0);
        differences += decoded.pixels[(size_t(y) * 64 + x) * 2] != (photometric == 0 ? 255 - grey : grey);
        differences += decoded.pixels[(size_t(y) * 64 + x) * 2 + 1] != 255;
      }
    EXPECT_EQ(differences, 0u);
  }
}

// --------------------------------------------------------------------- fuzz
// --------------------------------------------------------------------- fuzz

TEST(TiffCodecsFuzz, MutatedStripsStayInsideTheirOutput) {
  TiffPicture bilevel = Bilevel(120, 12);
  std::mt19937 random(1234);
  for (uint32_t row = 0; row < 12; row++) {
    for (int run = 0; run < 5; run++) {
      const uint32_t from = random() % 120;
      PaintRun(bilevel, row, from, from + random() % 30);
    }
  }
  TiffPicture grey{64, 8, 1, 8, {}};
  for (int i = 0; i < 64 * 8; i++) grey.pixels.push_back(uint8_t(i % 37 < 20 ? i / 40 : random()));
  const Bytes g3 = CompressWithLibtiff(bilevel, COMPRESSION_CCITTFAX3, 12).strips[0];
  const Bytes g4 = CompressWithLibtiff(bilevel, COMPRESSION_CCITTFAX4, 12).strips[0];
  const Bytes lzw = CompressWithLibtiff(grey, COMPRESSION_LZW, 8).strips[0];
  const Bytes packbits = CompressWithLibtiff(grey, COMPRESSION_PACKBITS, 8).strips[0];

  auto mutate = [&](const Bytes& source) {
    Bytes data = source;
    switch (random() % 3) {
      case 0:
        for (int flips = 1 + random() % 4; flips > 0; flips--)
          data[random() % data.size()] ^= uint8_t(1u << random() % 8);
        break;
      case 1: data.resize(random() % data.size()); break;
      default: data[random() % data.size()] = uint8_t(random()); break;
    }
    return data;
  };
  const size_t asked = bilevel.RowBytes() * 12;
  for (int i = 0; i < 20000; i++) {
    Bytes out;
    Bytes data = mutate(g3);
    if (DecodeTiffCcittRuns(data.data(), data.size(), 120, 12, true, TIFF_MSB_FIRST, out)) {
      ASSERT_EQ(out.size(), asked);
    }
    data = mutate(g4);
    ASSERT_TRUE(DecodeTiffCcittGroup4(data.data(), data.size(), 120, 12, TIFF_MSB_FIRST, out));
    ASSERT_EQ(out.size(), asked);
    data = mutate(lzw);
    size_t length = 0;
    if (DecodeTiffLzw(data.data(), data.size(), nullptr, 0, length) == 0) {
      out.assign(length, 0);
      size_t filled = 0;
      ASSERT_EQ(DecodeTiffLzw(data.data(), data.size(), out.data(), out.size(), filled), 0);
      ASSERT_EQ(filled, length);
    }
    data = mutate(packbits);
    ASSERT_TRUE(DecodeTiffPackBits(data.data(), data.size(), out));
  }
}

}  // namespace
