// Hand-made Deflate streams, one per result code, and the decoding rules
// that valid encoders never exercise: short-distance repeats and code sets
// that leave bit patterns unused.
#include <gtest/gtest.h>

#include <functional>

#include "INFLATE.h"
#include "inflate_streams.h"

namespace {

using namespace inflate_test;

// Takes only the bytes up to length, so the comparison covers what the inflater reports as written
// and nothing beyond it.
BYTES Output(const InflateBuffer& buffer) { return BYTES(buffer.data, buffer.data + buffer.length); }

// One stream and its outcome. The expected output is checked for failing streams as well: bytes
// decoded before an error stay in the buffer.
struct CASE {
  const char* name;
  std::function<void(BITWRITER&)> write;
  int expected;
  BYTES output;  // the bytes written before the result
};

void Check(const std::vector<CASE>& cases) {
  for (const CASE& c : cases) {
    // Every case starts with an empty writer and buffer. The alignment helper counts bits from the
    // start of the stream, so leftovers from an earlier case would shift every edge.
    BITWRITER w;
    c.write(w);
    InflateBuffer output;
    EXPECT_EQ(InflateDeflateData(w.bytes.data(), w.bytes.size(), output), c.expected) << c.name;
    EXPECT_EQ(Output(output), c.output) << c.name;
  }
}

// Literals of 9 bits until a code of codeBits bits would end on a byte edge.
void AlignEndOfNextCode(BITWRITER& w, size_t codeBits) {
  while ((w.BitCount() + codeBits) % 8 != 0) w.Fixed(144);
}

// What n literals 144 after the given bytes inflate to.
BYTES Nines(size_t n, BYTES before = {}) {
  before.insert(before.end(), n, 144);
  return before;
}

TEST(InflateCodes, MatchesRepeatDistancesShorterThanTheirLength) {
  // Source and target overlap in the first two cases, so a match has to be copied byte by byte
  // from output it has just produced. Symbol 264 is length 10 and distance symbol 2 is distance 3:
  // after "abc" the copy runs through it three times and ends with one more 'a', 13 bytes in all.
  std::vector<CASE> cases = {
      {"one literal, then 258 at distance 1",
       [](BITWRITER& w) { w.Header(true, 1).Fixed('x').Fixed(285).FixedDistance(0).Fixed(256); }, INFLATE::OK,
       BYTES(259, 'x')},
      {"10 at distance 3",
       [](BITWRITER& w) { w.Header(true, 1).Fixed('a').Fixed('b').Fixed('c').Fixed(264).FixedDistance(2).Fixed(256); },
       INFLATE::OK, BYTES{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a'}},
      {"a match across blocks",
       [](BITWRITER& w) {
         // The match in the second block reaches back to bytes of the first, so the history must
         // survive a block change. 0xFFFC is the complement of the length 3.
         w.Header(false, 0).Stored({'a', 'b', 'c'}, 0xFFFC);
         w.Header(true, 1).Fixed(257).FixedDistance(2).Fixed(256);
       },
       INFLATE::OK, BYTES{'a', 'b', 'c', 'a', 'b', 'c'}},
  };
  Check(cases);
}

// Incomplete code sets are legal to decode: unused patterns give symbol 0.
TEST(InflateCodes, UnusedPatternsOfIncompleteCodesDecodeAsSymbolZero) {
  Check({{"literal/length code of 'a' (0) and end of block (10); 11 belongs to nothing",
          [](BITWRITER& w) {
            DYNAMICWRITER d(w);
            d.Header(257, 1);
            // Lengths for 258 symbols: 97 zeros, 1 bit for 'a', 138 + 20 zeros, 2 bits for end of
            // block, then one distance code of 1 bit. Symbol 18 stands for 11 zeros plus its extra
            // value, hence the subtractions: 147 - 11 - 127 is 9, which means 20 zeros.
            d.Symbol(18, 97 - 11).Symbol(1).Symbol(18, 127).Symbol(18, 147 - 11 - 127).Symbol(2).Symbol(1);
            w.Code(0, 1).Code(3, 2).Code(2, 2);  // 'a', the unused pattern, end of block
          },
          INFLATE::OK, BYTES{'a', 0}},
         {"the same code set in a stream that ends inside the unused pattern",
          [](BITWRITER& w) {
            DYNAMICWRITER d(w);
            d.Header(257, 1);
            d.Symbol(18, 97 - 11).Symbol(1).Symbol(18, 127).Symbol(18, 147 - 11 - 127).Symbol(2).Symbol(1);
            while (w.BitCount() % 8 != 7) w.Code(0, 1);  // 'a' five times (the header takes 122 bits)
            // The header and five literals take 127 bits, so this one fills the last byte. A
            // single 1 is only half a pattern; it must be reported as missing input and not be
            // taken for symbol 0.
            w.Code(1, 1);                                // the first bit of 11 ends the input
          },
          INFLATE::NO_SYMBOL, BYTES(5, 'a')}});
}

// Asked to refuse them, the inflater stops at the header of the first block
// with an incomplete set, a stored block before it kept.
TEST(InflateCodes, IncompleteCodesRefusedWhenAsked) {
  BITWRITER w;
  // A valid stored block comes first, so the refusal below can be seen to keep the output of
  // earlier blocks.
  w.Header(false, 0).Stored({'z'}, 0xFFFE);
  DYNAMICWRITER d(w);
  d.Header(257, 1);
  d.Symbol(18, 97 - 11).Symbol(1).Symbol(18, 127).Symbol(18, 147 - 11 - 127).Symbol(2).Symbol(1);
  w.Code(0, 1).Code(2, 2);  // 'a', end of block
  InflateBuffer output;
  InflateReport report;
  // The last argument asks for the refusal. The check is made on the code lengths, before any
  // symbol is decoded, so the 'a' is not written.
  EXPECT_EQ(InflateDeflateData(w.bytes.data(), w.bytes.size(), output, INFLATE::NO_LIMIT, report, true),
            INFLATE::INCOMPLETE_CODE);
  EXPECT_EQ(Output(output), BYTES{'z'});
  // The same bits pass when the refusal is off. The buffer is used again and ends as "za", not
  // "zza", so the inflater starts it over on each call.
  EXPECT_EQ(InflateDeflateData(w.bytes.data(), w.bytes.size(), output, INFLATE::NO_LIMIT, report, false), INFLATE::OK);
  EXPECT_EQ(Output(output), (BYTES{'z', 'a'}));
}

TEST(InflateCodes, BlockAndStoredErrors) {
  Check({
      {"block type 3", [](BITWRITER& w) { w.Header(true, 3); }, INFLATE::BAD_BLOCK_TYPE, {}},
      {"no input at all", [](BITWRITER&) {}, INFLATE::OUT_OF_RANGE, {}},
      {"a block header in the last 2 bits",
       [](BITWRITER& w) {
         w.Header(false, 1).Fixed('a').Fixed(256);                   // 18 bits
         // No block is marked final, so after the third one the inflater looks for another header.
         // Only 2 bits are left and a header needs 3.
         w.Header(false, 1).Fixed(256).Header(false, 1).Fixed(256);  // 38 bits of 40
       },
       INFLATE::OUT_OF_RANGE,
       {'a'}},
      {"a final empty stored block ending the input (raw Deflate of nothing at level 0)",
       [](BITWRITER& w) { w.Header(true, 0).Stored({}, 0xFFFF); },
       INFLATE::OK,
       {}},
      {"a stored block cut inside NLEN",
       [](BITWRITER& w) { w.Header(true, 0).Byte(0).Byte(0).Byte(0xFF); },
       INFLATE::OUT_OF_RANGE,
       {}},
      {"the same with one byte after it",
       [](BITWRITER& w) { w.Header(true, 0).Stored({}, 0xFFFF).Byte(0); },
       INFLATE::OK,
       {}},
      {"stored LEN and NLEN not complements",
       [](BITWRITER& w) {
         // The complement of 3 is 0xFFFC, and one bit of it is flipped. The pair is compared
         // before anything is copied, so the three bytes do not appear in the output.
         w.Header(true, 0).Stored({1, 2, 3}, 0xFFFC ^ 0x0100);
       },
       INFLATE::STORED_LENGTH_MISMATCH,
       {}},
      {"stored block reaching past the input",
       [](BITWRITER& w) {
         w.Header(false, 0).Stored({9}, 0xFFFE);
         // LEN is 10 and NLEN is 0xFFF5, low byte first, so the pair itself is valid. Only 3 bytes
         // follow, and none of them is copied: the whole length is checked against the input
         // first.
         w.Header(true, 0).Byte(10).Byte(0).Byte(0xF5).Byte(0xFF).Byte(1).Byte(2).Byte(3);
       },
       INFLATE::STORED_BEYOND_INPUT,
       {9}},
      {"stored block ending on the last byte",
       [](BITWRITER& w) {
         // The boundary of the case above: a block may use up the input to the last byte.
         w.Header(true, 0).Stored({1, 2, 3}, 0xFFFC);
       },
       INFLATE::OK,
       {1, 2, 3}},
  });
}

TEST(InflateCodes, HuffmanBlockErrors) {
  // Each stream runs once at the end of the input and once with 16 zero bytes after it. The same
  // code in both passes shows that the bad symbol causes the error and not a lack of input.
  for (bool padded : {false, true}) {
    auto pad = [padded](BITWRITER& w) {
      if (padded)
        for (int i = 0; i < 16; ++i) w.Byte(0);
    };
    SCOPED_TRACE(padded ? "followed by more input" : "at the end of the input");
    Check({
        {"distance before the first byte",
         [&](BITWRITER& w) {
           // Distance symbol 1 is distance 2, but only one byte has been written. The result is
           // the code that a cut block header gives too, so the code alone does not tell the two
           // apart.
           w.Header(true, 1).Fixed('a').Fixed(257).FixedDistance(1);
           pad(w);
         },
         INFLATE::OUT_OF_RANGE,
         {'a'}},
        {"distance symbol 30",
         [&](BITWRITER& w) {
           // The fixed distance code has 5-bit patterns for 30 and 31, but Deflate gives them no
           // distance. They can be read from the stream and have to be refused afterwards.
           w.Header(true, 1).Fixed('a').Fixed(257).FixedDistance(30);
           pad(w);
         },
         INFLATE::BAD_DISTANCE_SYMBOL,
         {'a'}},
        {"distance symbol 31",
         [&](BITWRITER& w) {
           w.Header(true, 1).Fixed('a').Fixed(257).FixedDistance(31);
           pad(w);
         },
         INFLATE::BAD_DISTANCE_SYMBOL,
         {'a'}},
        {"literal/length symbol 286",
         [&](BITWRITER& w) {
           // 286 and 287 have patterns in the fixed code but stand for no length. They share their
           // result with a pattern that is cut off.
           w.Header(true, 1).Fixed('a').Fixed(286);
           pad(w);
         },
         INFLATE::NO_SYMBOL,
         {'a'}},
        {"literal/length symbol 287",
         [&](BITWRITER& w) {
           w.Header(true, 1).Fixed(287);
           pad(w);
         },
         INFLATE::NO_SYMBOL,
         {}},
    });
  }
}

// Where the input runs out decides the code: inside a symbol 11, before or
// inside the extra bits of a length or distance 51.
TEST(InflateCodes, InputEndingInsideASymbolOrItsExtraBits) {
  Check({
      {"after a complete literal, before the end of block",
       [](BITWRITER& w) {
         w.Header(true, 1).Fixed('a');
         // After 3 + 8 bits, five 9-bit literals bring the end of 'b' to bit 64. The input stops
         // exactly after a complete code, and the missing end of block is still an error.
         AlignEndOfNextCode(w, 8);
         w.Fixed('b');
       },
       INFLATE::NO_SYMBOL, BYTES{'a', 144, 144, 144, 144, 144, 'b'}},
      {"after a literal, with bits of the next code left",
       [](BITWRITER& w) { w.Header(true, 1).Fixed('a').Fixed('b'); }, INFLATE::NO_SYMBOL, BYTES{'a', 'b'}},
      {"before the extra bit of length 11",
       [](BITWRITER& w) {
         w.Header(true, 1);
         // The filler literal 144 has 9 bits, so each one moves the position by one bit within the
         // byte; an 8-bit literal would never change it. Here 3 + 6 * 9 + 7 = 64, which gives the
         // six literals expected.
         AlignEndOfNextCode(w, 7);
         w.Fixed(265);
       },
       INFLATE::LENGTH_BITS_CUT, Nines(6)},
      {"after length 3, which has no extra bits",
       [](BITWRITER& w) {
         w.Header(true, 1);
         AlignEndOfNextCode(w, 7);
         // A length without extra bits gives the same result, because a distance has to follow and
         // no bits are left for it.
         w.Fixed(257);
       },
       INFLATE::LENGTH_BITS_CUT, Nines(6)},
      {"inside the 4 extra bits of length 115",
       [](BITWRITER& w) {
         w.Header(true, 1);
         // The 10 bits are the 8 of symbol 280 and 2 of its 4 extra bits: 3 + 3 * 9 + 10 = 40.
         AlignEndOfNextCode(w, 10);
         w.Fixed(280).Bits(0, 2);
       },
       INFLATE::LENGTH_BITS_CUT, Nines(3)},
      {"after distance 1, which has no extra bits",
       [](BITWRITER& w) {
         w.Header(true, 1).Fixed('a');
         // 12 bits are the 7 of the length and the 5 of the distance. The match is complete, yet
         // it is not copied once the input ends here: the output stops at the literals.
         AlignEndOfNextCode(w, 12);
         w.Fixed(257).FixedDistance(0);
       },
       INFLATE::LENGTH_BITS_CUT, Nines(1, {'a'})},
      {"inside the extra bits of distance 4097",
       [](BITWRITER& w) {
         w.Header(true, 1).Fixed('a');
         // Distance symbol 24 takes 11 extra bits and only 5 are written. With 7 + 5 + 5 bits for
         // the match, 3 + 8 + 4 * 9 + 17 = 64.
         AlignEndOfNextCode(w, 7 + 5 + 5);
         w.Fixed(257).FixedDistance(24).Bits(0, 5);
       },
       INFLATE::LENGTH_BITS_CUT, Nines(4, {'a'})},
  });
}

TEST(InflateCodes, DynamicHeaderErrors) {
  Check({
      {"header in the last 2 bytes",
       [](BITWRITER& w) { w.Header(true, 2).Bits(0, 13); },
       INFLATE::DYNAMIC_HEADER_CUT,
       {}},
      {"code-length code lengths cut off",
       [](BITWRITER& w) { w.Header(true, 2).Bits(0, 5).Bits(0, 5).Bits(15, 4).Bits(0, 9); },
       INFLATE::DYNAMIC_HEADER_CUT,
       {}},
      {"16 before any length",
       [](BITWRITER& w) {
         DYNAMICWRITER d(w);
         d.Header(257, 1);
         // Symbol 16 repeats the length before it, and there is none yet. The zeros after it keep
         // the input from running out, which would give a different code.
         d.Symbol(16, 0).Repeat(0, 40);
       },
       INFLATE::REPEAT_WITHOUT_PREVIOUS,
       {}},
      {"16 past HLIT + HDIST",
       [](BITWRITER& w) {
         DYNAMICWRITER d(w);
         d.Header(257, 1);
         // 257 + 1 lengths are announced and 256 are set, so 2 places are left. The shortest
         // repeat of a 16 is 3, one too many; the same holds for the 17 below.
         d.Repeat(8, 256).Symbol(16, 0).Repeat(0, 10);
       },
       INFLATE::REPEAT_PREVIOUS_OVERRUN,
       {}},
      {"17 past HLIT + HDIST",
       [](BITWRITER& w) {
         DYNAMICWRITER d(w);
         d.Header(257, 1);
         d.Repeat(8, 256).Symbol(17, 0).Repeat(0, 10);
       },
       INFLATE::REPEAT_ZERO_OVERRUN,
       {}},
      {"18 past HLIT + HDIST",
       [](BITWRITER& w) {
         DYNAMICWRITER d(w);
         d.Header(258, 2);
         // Here 258 + 2 - 250 leaves 10 places, and an 18 writes at least 11 zeros.
         d.Repeat(8, 250).Symbol(18, 0).Repeat(0, 10);
       },
       INFLATE::REPEAT_LONG_ZERO_OVERRUN,
       {}},
      {"16 exactly filling HLIT + HDIST is fine",
       [](BITWRITER& w) {
         DYNAMICWRITER d(w);
         d.Header(257, 2);
         // The 16 writes three lengths, one for symbol 256 and two for the distances. A repeat may
         // cross from the literal lengths into the distance lengths, since both form one list of
         // 259.
         d.Repeat(8, 255).Symbol(9).Symbol(16, 0);  // 255 and 256 of 9 bits, both distances too
         // The 255 codes of 8 bits use 0 to 254, so the 9-bit codes begin at 2 * 255 = 510. Symbol
         // 255 gets 510 and end of block gets 511.
         w.Code(511, 9);                            // end of block
       },
       INFLATE::OK,
       {}},
      {"input ending right after a 16",
       [](BITWRITER& w) {
         DYNAMICWRITER d(w);
         d.Header(257, 1);
         while ((w.BitCount() + 5) % 8 != 0) d.Symbol(13);
         // Only the code is written, without the 2 extra bits that belong to it. The 13s before it
         // are filler lengths that bring its end to a byte edge.
         d.Code(16);
       },
       INFLATE::REPEAT_BITS_CUT,
       {}},
      {"input ending inside the 7 bits of an 18",
       [](BITWRITER& w) {
         DYNAMICWRITER d(w);
         d.Header(257, 1);
         while ((w.BitCount() + 5 + 3) % 8 != 0) d.Symbol(13);
         d.Code(18);
         // Three of the seven extra bits fill the last byte, so the repeat count cannot be
         // completed.
         w.Bits(0, 3);
       },
       INFLATE::REPEAT_BITS_CUT,
       {}},
      {"input ending inside a code-length code",
       [](BITWRITER& w) {
         DYNAMICWRITER d(w);
         d.Header(257, 1);
         while ((w.BitCount() + 2) % 8 != 0) d.Symbol(13);
         w.Bits(0, 2);
       },
       INFLATE::NO_SYMBOL,
       {}},
      {"end-of-block length 0",
       [](BITWRITER& w) {
         DYNAMICWRITER d(w);
         d.Header(257, 1);
         // The 256 literals of 8 bits form a complete code by themselves. The header is refused
         // all the same, because a block without an end-of-block code could not finish.
         d.Repeat(8, 256).Symbol(0).Symbol(1).Repeat(0, 10);
       },
       INFLATE::NO_END_OF_BLOCK_CODE,
       {}},
      {"code-length code lengths 1, 1, 2 (a code runs through a symbol)",
       [](BITWRITER& w) {
         DYNAMICWRITER d(w);
         d.lengths = std::vector<int>(19, 0);
         // Two codes of 1 bit already use every pattern, so the 2-bit code has no room left. The
         // lengths are set before Header is called, which writes them out.
         d.lengths[0] = d.lengths[1] = 1;
         d.lengths[2] = 2;
         d.Header(257, 1);
         w.Bits(0, 30);
       },
       INFLATE::NOT_A_TREE,
       {}},
      {"literal/length code over-subscribed (symbol 0 of 1 bit, 256 more of 8 bits)",
       [](BITWRITER& w) {
         DYNAMICWRITER d(w);
         d.Header(257, 1);
         // Symbol 0 takes half of the patterns, and 256 codes of 8 bits would need all of them,
         // one and a half times what exists.
         d.Symbol(1).Repeat(8, 256).Symbol(1).Repeat(0, 10);
       },
       INFLATE::NOT_A_TREE,
       {}},
      {"distance code over-subscribed (three codes of 1 bit pass: the third finds its place taken)",
       [](BITWRITER& w) {
         DYNAMICWRITER d(w);
         d.Header(257, 3);
         // The literal code is complete, 255 / 256 + 2 / 512 = 1, so only the distance set is
         // over-subscribed. The block contains no match, so no distance is ever decoded.
         d.Repeat(8, 255).Symbol(9).Symbol(9).Repeat(1, 3);
         w.Code('z', 8).Code(511, 9);  // 'z' (8-bit codes are the symbols), end of block
       },
       INFLATE::OK,
       {'z'}},
  });
}

TEST(InflateCodes, ZlibLayerPassesDataErrorsOnUnchanged) {
  BITWRITER w;
  w.Header(true, 1).Fixed('q').Fixed(257).FixedDistance(30);
  const BYTES stream = ZlibWrap(w.bytes, {});
  InflateBuffer output;
  // The zlib layer returns the inflater's own code, so callers need to handle only one set of data
  // errors. The 'q' decoded before the bad distance stays in the buffer here too.
  EXPECT_EQ(InflateZlib(stream.data(), stream.size(), output), INFLATE::BAD_DISTANCE_SYMBOL);
  EXPECT_EQ(Output(output), BYTES{'q'});
}

}  // namespace
