// ZBUFFER (growable bytes) and ZBUFFERBITS (bit fields and Exp-Golomb codes).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZBUFFER.h"

namespace {

// Copies the half-open range from..to through Get() and doesn't check it against GetSize(). Tests
// use this to look at bytes beyond the current size, so the range must stay inside the block, that
// is, within GetCapacity().
std::vector<uint8_t> Bytes(const ZBUFFER& buffer, uint32_t from, uint32_t to) {
  return std::vector<uint8_t>(buffer.Get() + from, buffer.Get() + to);
}

// A buffer holding the bits of a text such as "1010 0110" (blanks ignored),
// padded with zero bits to a whole byte.
ZBUFFER FromBits(const std::string& bits) {
  std::vector<uint8_t> bytes;
  int used = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    // A new zero byte starts at every eighth bit, so a text whose length is not a multiple of 8
    // ends in zero bits.
    if (used % 8 == 0) bytes.push_back(0);
    // The first character lands in the top bit: at used = 2 the mask is 0x80 >> 2 = 0x20. "1010
    // 0110" becomes 0xA6.
    if (c == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> (used % 8));
    ++used;
  }
  ZBUFFER buffer;
  // For a text without any bits the size is 0; Add then refuses, its result is ignored and the
  // returned buffer stays empty.
  buffer.Add(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return buffer;
}

// The first n bits of a buffer as text.
std::string BitsOf(const ZBUFFER& buffer, uint32_t n) {
  std::string out;
  // Bit 0 is the top bit of byte 0, the same order as FromBits. For i = 9 this reads byte 1
  // shifted right by 6. There is no size check, so n must fit the block.
  for (uint32_t i = 0; i < n; ++i) out += ((buffer.Get()[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return out;
}

// ---------------------------------------------------------------------------
// ZBUFFER

TEST(ZBUFFER, SizedConstructorGivesZeroBytes) {
  ZBUFFER buffer(10);
  EXPECT_EQ(buffer.GetSize(), 10u);
  EXPECT_EQ(buffer.GetCapacity(), 10u);
  EXPECT_EQ(Bytes(buffer, 0, 10), std::vector<uint8_t>(10, 0));

  ZBUFFER empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.Get(), nullptr);
}

TEST(ZBUFFER, AddAppendsAfterTheEnd) {
  ZBUFFER buffer(10);
  const uint8_t three[] = {1, 2, 3};
  EXPECT_TRUE(buffer.Add(three, 3));
  EXPECT_EQ(buffer.GetSize(), 13u);
  // Growth is exact, 10 + 3 = 13, with no spare room. ReadsPastAnExactBlockGiveZeroBits builds on
  // this to have the block end right after its data.
  EXPECT_EQ(buffer.GetCapacity(), 13u);
  EXPECT_EQ(Bytes(buffer, 10, 13), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Bytes(buffer, 0, 10), std::vector<uint8_t>(10, 0));
}

TEST(ZBUFFER, AddRefusals) {
  ZBUFFER empty;
  const uint8_t one = 1;
  EXPECT_FALSE(empty.Add(&one, 0));  // old size and n both 0
  EXPECT_FALSE(empty.Add(nullptr, 4));
  EXPECT_EQ(empty.GetSize(), 0u);

  ZBUFFER filled(2);
  EXPECT_TRUE(filled.Add(&one, 0));  // nothing to add, still a success
  EXPECT_EQ(filled.GetSize(), 2u);
}

TEST(ZBUFFER, ShrinkZeroesTheCutBytesAndKeepsTheBlock) {
  ZBUFFER buffer(10);
  std::vector<uint8_t> ones(10, 0xFF);
  buffer.Set(ones.data(), 10);
  EXPECT_TRUE(buffer.Resize(4));
  EXPECT_EQ(buffer.GetSize(), 4u);
  EXPECT_EQ(buffer.GetCapacity(), 10u);
  // These six bytes lie beyond the size of 4 but still inside the block of 10, so reading them is
  // valid.
  EXPECT_EQ(Bytes(buffer, 4, 10), std::vector<uint8_t>(6, 0));
  // Growing back within the block must not bring the old 0xFF bytes back: the first four survive,
  // the six that were cut read as zero.
  EXPECT_TRUE(buffer.Resize(10));
  EXPECT_EQ(buffer.GetSize(), 10u);
  EXPECT_EQ(Bytes(buffer, 0, 4), std::vector<uint8_t>(4, 0xFF));
  EXPECT_EQ(Bytes(buffer, 4, 10), std::vector<uint8_t>(6, 0));

  // The pointer is kept to show that Resize(0) keeps the same block, unlike Delete, after which
  // Get() is null.
  const uint8_t* block = buffer.Get();
  EXPECT_TRUE(buffer.Resize(0));
  EXPECT_EQ(buffer.Get(), block);
  EXPECT_EQ(Bytes(buffer, 0, 10), std::vector<uint8_t>(10, 0));
}

TEST(ZBUFFER, SetCopiesToTheStart) {
  ZBUFFER buffer(5);
  const uint8_t two[] = {7, 8};
  EXPECT_TRUE(buffer.Set(two, 2));
  // Set overwrites from the start and never shrinks: two bytes into a buffer of five leave the
  // size at 5 and the tail untouched.
  EXPECT_EQ(buffer.GetSize(), 5u);
  EXPECT_EQ(Bytes(buffer, 0, 5), (std::vector<uint8_t>{7, 8, 0, 0, 0}));

  ZBUFFER small(1);
  const uint8_t four[] = {1, 2, 3, 4};
  EXPECT_TRUE(small.Set(four, 4));  // grows to fit
  EXPECT_EQ(Bytes(small, 0, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  // A count of 0 is refused even though the buffer holds data, whereas Add with 0 succeeds on a
  // filled buffer.
  EXPECT_FALSE(small.Set(four, 0));
  EXPECT_FALSE(small.Set(nullptr, 2));
}

TEST(ZBUFFER, SetSizeStaysWithinTheBlockAndDeleteEmpties) {
  ZBUFFER buffer(8);
  EXPECT_TRUE(buffer.SetSize(3));
  EXPECT_EQ(buffer.GetSize(), 3u);
  // The size is now 3, yet the request for 100 ends at 8, so the limit is the capacity and not the
  // current size.
  EXPECT_TRUE(buffer.SetSize(100));
  EXPECT_EQ(buffer.GetSize(), 8u);
  EXPECT_TRUE(buffer.Delete());
  EXPECT_EQ(buffer.Get(), nullptr);
  EXPECT_EQ(buffer.GetSize(), 0u);
  EXPECT_EQ(buffer.GetCapacity(), 0u);
}

TEST(ZBUFFER, CopiesOwnTheirBytes) {
  ZBUFFER a(2);
  ZBUFFER b = a;
  const uint8_t x = 9;
  b.Set(&x, 1);
  EXPECT_EQ(a.Get()[0], 0);
  EXPECT_EQ(b.Get()[0], 9);
  ZBUFFER c = std::move(b);
  EXPECT_EQ(c.Get()[0], 9);
  // A moved-from buffer must give up its block, or two objects would own the same memory.
  EXPECT_EQ(b.Get(), nullptr);
}

// ---------------------------------------------------------------------------
// ZBUFFERBITS reading

TEST(ZBUFFERBITS, ReadsFieldsMostSignificantFirst) {
  ZBUFFER buffer;
  const uint8_t bytes[] = {0xA5, 0x0F};
  buffer.Add(bytes, 2);
  ZBUFFERBITS bits(&buffer);
  EXPECT_TRUE(bits.IsByteAligned());
  EXPECT_EQ(bits.GetBits(4), 0xAu);
  EXPECT_EQ(bits.GetBitPosition(), 4u);
  // The bits are 1010 0101 0000 1111. After the first four, the next eight span both bytes: 0101
  // 0000 = 0x50. Peeking leaves the position alone, so the following GetBits returns the same
  // value.
  EXPECT_EQ(bits.PeekBits(8), 0x50u);
  EXPECT_EQ(bits.GetBits(8), 0x50u);
  EXPECT_EQ(bits.PeekBit(), 1u);
  EXPECT_EQ(bits.GetBits(4), 0xFu);
  EXPECT_TRUE(bits.IsByteAligned());
  EXPECT_TRUE(bits.IsEnd());
  // The position is byte 2, bit 0: at the end, but on a byte boundary. IsEndInsideByte also needs
  // a bit offset other than 0, as SeekAndSkip shows.
  EXPECT_FALSE(bits.IsEndInsideByte());
  EXPECT_EQ(bits.GetBytePosition(), 2u);
}

TEST(ZBUFFERBITS, SeekAndSkip) {
  ZBUFFER buffer;
  const uint8_t bytes[] = {0x00, 0b00010000, 0xFF};
  buffer.Add(bytes, 3);
  ZBUFFERBITS bits(&buffer);
  bits.Seek(1, 3);
  EXPECT_EQ(bits.GetBitPosition(), 3u);
  EXPECT_EQ(bits.GetBit(), 1u);
  bits.Seek(0, 9);  // any bit past 7 leaves one bit in the byte
  EXPECT_EQ(bits.GetBitPosition(), 7u);
  bits.SkipBit();
  EXPECT_EQ(bits.GetBytePosition(), 1u);
  // From byte 1, bit 0, eleven bits lead to byte 2, bit 3, which leaves the low five ones of 0xFF
  // to read.
  bits.SkipBits(11);
  EXPECT_EQ(bits.GetBytePosition(), 2u);
  EXPECT_EQ(bits.GetBitPosition(), 3u);
  EXPECT_EQ(bits.GetBits(5), 0x1Fu);
  bits.SkipBits(3);
  EXPECT_TRUE(bits.IsEndInsideByte());
}

TEST(ZBUFFERBITS, ExpGolombCodesReadAsSpecified) {
  // Each code is a run of n zeros, a one and n more bits, worth 2^n - 1 plus those bits. 00100 has
  // n = 2 and gives 3 + 0 = 3.
  ZBUFFER buffer = FromBits("1 010 011 00100 1");
  ZBUFFERBITS bits(&buffer);
  for (uint32_t expected : {0u, 1u, 2u, 3u, 0u}) EXPECT_EQ(bits.GetUE(), expected);

  // Each ZBUFFERBITS keeps its own position, so this one starts again at bit 0. Signed codes map k
  // = 1, 2, 3 to 1, -1, 2: odd k is positive, even k is zero or negative.
  ZBUFFERBITS signedBits(&buffer);
  for (int32_t expected : {0, 1, -1, 2, 0}) EXPECT_EQ(signedBits.GetSE(), expected);
}

TEST(ZBUFFERBITS, EmptyBufferReadsZero) {
  ZBUFFER empty;
  ZBUFFERBITS bits(&empty);
  EXPECT_TRUE(bits.IsEnd());
  EXPECT_EQ(bits.GetBits(8), 0u);
  EXPECT_EQ(bits.PeekBit(), 0u);
  EXPECT_EQ(bits.GetUE(), 0u);  // a code starting at the end
  EXPECT_EQ(bits.GetSE(), 0);

  ZBUFFERBITS none(nullptr);
  EXPECT_TRUE(none.IsEnd());
  EXPECT_EQ(none.GetBits(32), 0u);
  // Nothing to compare here: the write must simply return without touching the null buffer.
  none.PutBits(8, 0xFF);
}

TEST(ZBUFFERBITS, ReadsStopAtTheSizeNotTheBlock) {
  ZBUFFER buffer(4);
  const uint8_t ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
  buffer.Set(ones, 4);
  // SetSize lowers the size without zeroing the cut bytes, unlike Resize.
  buffer.SetSize(1);  // bytes 1-3 still hold ones inside the block
  ZBUFFERBITS bits(&buffer);
  // The one real byte fills the top of the result and the 24 missing bits come in as zeros below
  // it.
  EXPECT_EQ(bits.GetBits(32), 0xFF000000u);
  EXPECT_EQ(bits.GetBits(40), 0u);  // more than 32 reads as 32
  // Two reads of 32 bits make 64 bits, so the position moves on to byte 8 although the size is 1.
  EXPECT_EQ(bits.GetBytePosition(), 8u);
}

TEST(ZBUFFERBITS, ReadsPastAnExactBlockGiveZeroBits) {
  ZBUFFER buffer;
  const uint8_t one = 0x81;
  buffer.Add(&one, 1);
  ZBUFFERBITS bits(&buffer);
  bits.SkipBits(7);
  // Bit 7 of 0x81 is a one, followed by eight zeros from past the end: 1 0000 0000 = 0x100.
  EXPECT_EQ(bits.GetBits(9), 0x100u);  // AddressSanitizer watches the byte after
  for (int i = 0; i < 100; ++i) EXPECT_EQ(bits.GetBit(), 0u);
}

TEST(ZBUFFERBITS, UnsignedCodeCutByTheEnd) {
  ZBUFFER buffer = FromBits("0000 0000");  // eight zeros, then no more data
  ZBUFFERBITS bits(&buffer);
  EXPECT_EQ(bits.GetUE(), 255u);  // 2^8 - 1 + eight zero bits past the end
}

TEST(ZBUFFERBITS, ThirtyTwoZeroBitsGiveTheLargestValue) {
  ZBUFFER buffer(9);
  // The first one bit stands after 64 zeros. The prefix count has to stop at 32 for the position
  // to end at byte 8, just before this bit.
  buffer.Get()[8] = 0x80;
  ZBUFFERBITS bits(&buffer);
  EXPECT_EQ(bits.GetUE(), 0xFFFFFFFFu);
  EXPECT_EQ(bits.GetBytePosition(), 8u);  // the 32 bits after the prefix were passed over

  ZBUFFER zeros(8);
  ZBUFFERBITS signedBits(&zeros);
  // Odd k maps to (k + 1) / 2, here 2^31, one more than INT32_MAX.
  EXPECT_EQ(signedBits.GetSE(), INT32_MAX);  // 0xFFFFFFFF is odd: saturated
}

// ---------------------------------------------------------------------------
// ZBUFFERBITS writing

TEST(ZBUFFERBITS, WritesExpGolombCodes) {
  struct Case {
    bool isSigned;
    // 64 bits hold both the uint32_t and the int32_t range; the value is cast back before each Put
    // call.
    int64_t value;
    std::string bits;
  };
  // For 255 the code carries 256, nine bits long, behind eight zeros: 17 bits in all.
  const std::vector<Case> cases = {
      {false, 0, "1"},
      {false, 1, "010"},
      {false, 2, "011"},
      {false, 3, "00100"},
      {false, 4, "00101"},
      {false, 255,
       "000000001"
       "00000000"},
      {true, 0, "1"},
      {true, 1, "010"},
      {true, -1, "011"},
      {true, 2, "00100"},
      {true, -2, "00101"},
  };
  for (const Case& c : cases) {
    ZBUFFER buffer(8);
    ZBUFFERBITS writer(&buffer);
    if (c.isSigned)
      writer.PutSE(static_cast<int32_t>(c.value));
    else
      writer.PutUE(static_cast<uint32_t>(c.value));
    const uint32_t n = static_cast<uint32_t>(c.bits.size());
    EXPECT_EQ(BitsOf(buffer, n), c.bits) << c.value;
    // The writer must have moved by exactly the code length, for example byte 2, bit 1 after 17
    // bits.
    EXPECT_EQ(writer.GetBytePosition() * 8 + writer.GetBitPosition(), n) << c.value;

    ZBUFFERBITS reader(&buffer);
    if (c.isSigned)
      EXPECT_EQ(reader.GetSE(), c.value);
    else
      EXPECT_EQ(reader.GetUE(), static_cast<uint32_t>(c.value));
  }
}

TEST(ZBUFFERBITS, WrittenCodesReadBack) {
  // 0xFFFFFFFE is the largest value whose v + 1 still fits 32 bits; its code takes 31 + 32 = 63
  // bits.
  const std::vector<uint32_t> unsignedValues = {0, 1, 7, 8, 1000, 65535, 0x7FFFFFFF, 0xFFFFFFFE};
  // -INT32_MAX maps to k = 0xFFFFFFFE, the same upper limit. INT32_MIN would need k = 2^32.
  const std::vector<int32_t> signedValues = {0, 5, -5, 1 << 20, -(1 << 20), INT32_MAX, -INT32_MAX};
  // Writes past the size are dropped, so the buffer must hold everything: the values below take
  // 426 bits, under 54 bytes. Longer lists may need more room.
  ZBUFFER buffer(64);
  ZBUFFERBITS writer(&buffer);
  for (uint32_t v : unsignedValues) writer.PutUE(v);
  for (int32_t v : signedValues) writer.PutSE(v);
  // Three plain bits close the stream; they read back correctly only if every code before them was
  // consumed to its exact length.
  writer.PutBits(3, 0b101);

  ZBUFFERBITS reader(&buffer);
  for (uint32_t v : unsignedValues) EXPECT_EQ(reader.GetUE(), v);
  for (int32_t v : signedValues) EXPECT_EQ(reader.GetSE(), v);
  EXPECT_EQ(reader.GetBits(3), 0b101u);
}

TEST(ZBUFFERBITS, PutBitsChangeOnlyTheirBits) {
  ZBUFFER buffer;
  const uint8_t bytes[] = {0xFF, 0x00};
  buffer.Add(bytes, 2);
  ZBUFFERBITS bits(&buffer);
  bits.SkipBits(2);
  bits.PutBits(4, 0b0010);
  // This field crosses the byte boundary: 11 goes into the last two bits of byte 0 and 01 into the
  // top of byte 1. The zeros of both fields must also clear ones that were there.
  bits.PutBits(4, 0b1101);
  EXPECT_EQ(BitsOf(buffer, 16), "1100101101000000");
  bits.PutBits(32, 0xFFFFFFFF);  // runs off the end: only byte 1 changes
  EXPECT_EQ(BitsOf(buffer, 16), "1100101101111111");
}

TEST(ZBUFFERBITS, WritesPastTheSizeDoNotTouchTheBlock) {
  ZBUFFER buffer(4);
  buffer.SetSize(1);
  ZBUFFERBITS bits(&buffer);
  bits.PutBits(32, 0xFFFFFFFF);
  EXPECT_EQ(buffer.Get()[0], 0xFF);
  // Bytes 1 to 3 are beyond the size but inside the block, so they can be checked for stray
  // writes.
  EXPECT_EQ(buffer.Get()[1], 0);
  EXPECT_EQ(buffer.Get()[2], 0);
  EXPECT_EQ(buffer.Get()[3], 0);
  EXPECT_EQ(bits.GetBytePosition(), 4u);  // the position still moves
}

}  // namespace
