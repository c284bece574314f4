// The table-driven inflater against a plain one kept here as the reference:
// it builds each code tree in a table of 2 x symbols entries and walks it one
// bit at a time, as simply as the rules can be written. Both must give the
// same code and the same bytes for every input, mangled or not.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "INFLATE.h"
#include "inflate_streams.h"

namespace {

using namespace inflate_test;

// Indexed by code - 257 together with LENGTH_EXTRA. Code 276 is index 19: base 59 and 3 extra
// bits, so lengths 59 to 66. Length 258 can be written two ways: code 285 with no extra bits, or
// code 284 as 227 + 31.
const uint32_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint32_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Only codes 0 to 29 have an entry; the largest reach is 24577 + 8191 = 32768. Codes 30 and 31 can
// still be decoded, so Huffman must turn them away before it indexes here.
const uint32_t DISTANCE_BASE[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint32_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Ends decoding when the output limit is hit. It is negative to stay apart from the error codes,
// and Reference turns it into 0 before a caller sees it.
constexpr int STOPPED = -1;
// Must stay above every real entry. The largest is 2 * symbols - 1, which is 575 for the
// 288-symbol tree.
constexpr uint32_t UNSET = 32767;

// An entry below symbols is a leaf holding that symbol; any other entry is symbols plus the index
// of the next node. The root is node 0, and Decode relies on the same encoding.
struct TREE {
  std::vector<uint32_t> table;  // 2 entries per node
  uint32_t symbols = 0;

  // Canonical codes, each followed from its most significant bit from the root.
  int Build(const std::vector<uint32_t>& lengths, uint32_t maxLength) {
    symbols = static_cast<uint32_t>(lengths.size());
    std::vector<uint32_t> count(maxLength + 1, 0), next(maxLength + 1, 0), codes(symbols, 0);
    for (uint32_t l : lengths) ++count[l];
    // Symbols of length 0 have no code. Counted here, they would shift the first code of every
    // length.
    count[0] = 0;
    // First code of each length. Lengths {1, 2, 2} give next[1] = 0 and next[2] = (0 + 1) << 1 =
    // 2, so the codes are 0, 10 and 11; equal lengths are numbered in symbol order.
    for (uint32_t bits = 1; bits <= maxLength; ++bits) next[bits] = (next[bits - 1] + count[bits - 1]) << 1;
    for (uint32_t s = 0; s < symbols; ++s)
      if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
    table.assign(2 * symbols, UNSET);
    uint32_t nodes = 0;
    for (uint32_t s = 0; s < symbols; ++s) {
      uint32_t node = 0;
      for (uint32_t i = 0; i < lengths[s]; ++i) {
        // A complete code over all n symbols needs exactly nodes 0 to n - 2, so a walk that gets
        // further has more codes than fit. The test also keeps the table index in range and
        // catches the wrapped node numbers from below.
        if (node > symbols - 2) return 55;
        const uint32_t bit = (codes[s] >> (lengths[s] - i - 1)) & 1;
        uint32_t& entry = table[2 * node + bit];
        // A free entry becomes a leaf on the code's last bit, or else a link to a new node. A
        // taken entry is followed; if it holds a symbol, the subtraction wraps to a huge node, and
        // the check above returns 55 if the code still has bits to place.
        if (entry == UNSET) {
          if (i + 1 == lengths[s])
            entry = s;
          else {
            ++nodes;
            entry = nodes + symbols;
            node = nodes;
          }
        } else
          node = entry - symbols;  // wraps through a symbol
      }
    }
    // Bit patterns that no code uses decode as symbol 0 instead of failing. A distance tree
    // without any codes therefore builds, and reads either bit as distance code 0.
    for (uint32_t& entry : table)
      if (entry == UNSET) entry = 0;
    return 0;
  }
};

// Reference fills this by position, so the order of the fields up to outputLimit matters. The
// block methods share bit and pos: each block starts where the last one stopped, and matches reach
// back into earlier blocks' output.
struct REFERENCE {
  const uint8_t* in;
  size_t inLength;
  // Data sets this from inLength; the value given at construction is not used.
  size_t limitBits;
  size_t bit = 0;
  std::vector<uint8_t> out;  // resized as the rules say; pos bytes are written
  size_t pos = 0;
  size_t outputLimit;

  // A check on the reference itself: callers must test limitBits before they read, and Reference
  // expects this to stay false.
  bool readPastEnd = false;

  uint32_t ReadBit() {
    if (bit >= limitBits) {
      readPastEnd = true;
      return 0;
    }
    // Bits are taken lowest first within a byte: bit 10 is bit 2 of byte 1.
    const uint32_t value = (in[bit >> 3] >> (bit & 7)) & 1;
    ++bit;
    return value;
  }
  uint32_t ReadBits(uint32_t n) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; ++i) value |= ReadBit() << i;
    return value;
  }
  // ReadBit stops at limitBits, so input that runs out in the middle of a code gives 11, not 10.
  int NoSymbol() const { return bit > limitBits ? 10 : 11; }

  // false when the limit is reached before a symbol
  bool Decode(const TREE& tree, uint32_t& symbol) {
    uint32_t node = 0;
    // The limit is tested before each bit, so a symbol whose last bit is the last bit of input is
    // still returned.
    while (bit < limitBits) {
      const uint32_t entry = tree.table[2 * node + ReadBit()];
      if (entry < tree.symbols) {
        symbol = entry;
        return true;
      }
      node = entry - tree.symbols;
      if (node >= tree.symbols) return false;
    }
    return false;
  }

  bool Write(uint8_t value) {
    // Tested before storing, so exactly outputLimit bytes are kept and a limit of 0 keeps none.
    if (pos == outputLimit) return false;
    // The size of out is only room, growing 0, 2, 6 and so on; pos is what counts as written.
    if (pos >= out.size()) out.resize(pos * 2 + 2);
    out[pos++] = value;
    return true;
  }

  int Stored() {
    while (bit % 8 != 0) ++bit;
    size_t p = bit / 8;
    // Both 16-bit fields must be there before either is read.
    if (p + 4 > inLength) return 52;
    const uint32_t length = in[p] + 256u * in[p + 1];
    const uint32_t complement = in[p + 2] + 256u * in[p + 3];
    p += 4;
    // Two 16-bit values add up to 65535 only when each is the bitwise complement of the other, as
    // 5 and 65530 are.
    if (length + complement != 65535) return 21;
    if (pos + length >= out.size()) out.resize(pos + length);
    // The room is already grown here, but pos has not moved, so a block cut short adds no bytes to
    // the result. An empty block that ends exactly at the end of the input passes.
    if (p + length > inLength) return 23;
    for (uint32_t n = 0; n < length; ++n)
      if (!Write(in[p++])) return STOPPED;
    bit = p * 8;
    return 0;
  }

  int Dynamic(TREE& literalLength, TREE& distance) {
    // Signed, so that an input of one byte gives -1 and fails here; unsigned, the subtraction
    // would wrap and let it through.
    if (static_cast<ptrdiff_t>(bit / 8) >= static_cast<ptrdiff_t>(inLength) - 2) return 49;
    if (bit + 14 > limitBits) return 49;
    // Each declarator is complete before the next starts, so the fields are read in this order.
    // The ranges are 257 to 288, 1 to 32 and 4 to 19, which the vectors below are sized to hold.
    const uint32_t hlit = ReadBits(5) + 257, hdist = ReadBits(5) + 1, hclen = ReadBits(4) + 4;
    if (bit + 3 * hclen > limitBits) return 49;
    std::vector<uint32_t> codeLengthLengths(19, 0);
    // Lengths that are not sent stay 0: with hclen 4 only symbols 16, 17, 18 and 0 can have a
    // code.
    for (uint32_t i = 0; i < hclen; ++i) codeLengthLengths[CODE_LENGTH_ORDER[i]] = ReadBits(3);
    TREE codeLength;
    if (int error = codeLength.Build(codeLengthLengths, 7)) return error;
    // Always the full alphabets, whatever hlit and hdist say, because Build's limit on nodes
    // depends on the number of symbols.
    std::vector<uint32_t> ll(288, 0), d(32, 0);
    uint32_t i = 0;
    // Both sets of lengths form one sequence, so a repeat may start in ll and run on into d.
    while (i < hlit + hdist) {
      uint32_t code;
      if (!Decode(codeLength, code)) return NoSymbol();
      auto set = [&](uint32_t value) {
        if (i < hlit)
          ll[i] = value;
        else
          d[i - hlit] = value;
        ++i;
      };
      if (code <= 15)
        set(code);
      else if (code == 16) {
        if (i == 0) return 54;
        if (bit >= limitBits || bit + 2 > limitBits) return 50;
        const uint32_t repeat = 3 + ReadBits(2);
        // At i == hlit the previous length is still the last one in ll, so the first distance
        // length can repeat it. The value is fixed before set moves i.
        const uint32_t value = i <= hlit ? ll[i - 1] : d[i - hlit - 1];
        for (uint32_t n = 0; n < repeat; ++n) {
          // Fails only on the first length too many. With 258 in all, a repeat of 3 from i = 256
          // sets two and then returns 13.
          if (i >= hlit + hdist) return 13;
          set(value);
        }
      } else if (code == 17 || code == 18) {
        // Code 17 stands for 3 to 10 zeros, code 18 for 11 to 138.
        const uint32_t extra = code == 17 ? 3 : 7;
        if (bit >= limitBits || bit + extra > limitBits) return 50;
        const uint32_t repeat = (code == 17 ? 3 : 11) + ReadBits(extra);
        for (uint32_t n = 0; n < repeat; ++n) {
          if (i >= hlit + hdist) return code == 17 ? 14 : 15;
          set(0);
        }
      } else
        return 16;
    }
    // Without a code for 256 the block could not end. This comes before the trees are built, so 64
    // wins over 55 when both apply.
    if (ll[256] == 0) return 64;
    if (int error = literalLength.Build(ll, 15)) return error;
    return distance.Build(d, 15);
  }

  int Huffman(uint32_t type) {
    TREE literalLength, distance;
    if (type == 1) {
      // The fixed code: 8 bits, but 9 for symbols 144 to 255 and 7 for 256 to 279. It and the 32
      // distance codes of 5 bits are complete sets, so Build cannot fail on them.
      std::vector<uint32_t> ll(288, 8);
      std::fill(ll.begin() + 144, ll.begin() + 256, 9);
      std::fill(ll.begin() + 256, ll.begin() + 280, 7);
      literalLength.Build(ll, 15);
      distance.Build(std::vector<uint32_t>(32, 5), 15);
    } else if (int error = Dynamic(literalLength, distance))
      return error;
    for (;;) {
      uint32_t code;
      if (!Decode(literalLength, code)) return NoSymbol();
      if (code < 256) {
        if (!Write(static_cast<uint8_t>(code))) return STOPPED;
      } else if (code == 256)
        return 0;
      else if (code <= 285) {
        // The first test matters when there are no extra bits: a length code that ends exactly
        // with the input returns 51 here, before any distance is tried.
        if (bit >= limitBits || bit + LENGTH_EXTRA[code - 257] > limitBits) return 51;
        const size_t length = LENGTH_BASE[code - 257] + ReadBits(LENGTH_EXTRA[code - 257]);
        uint32_t distanceCode;
        if (!Decode(distance, distanceCode)) return NoSymbol();
        if (distanceCode > 29) return 18;
        if (bit >= limitBits || bit + DISTANCE_EXTRA[distanceCode] > limitBits) return 51;
        const size_t back = DISTANCE_BASE[distanceCode] + ReadBits(DISTANCE_EXTRA[distanceCode]);
        const size_t start = pos;
        // A match may not reach back before the first output byte.
        if (back > start) return 52;
        size_t from = start - back;
        if (pos + length >= out.size()) out.resize((pos + length) * 2);
        for (size_t n = 0; n < length; ++n) {
          if (!Write(out[from++])) return STOPPED;
          // A match longer than its distance repeats the bytes before start: after "ab", distance
          // 2 and length 5 read offsets 0, 1, 0, 1, 0 and append "ababa". Reads stay below start,
          // so they only touch written bytes.
          if (from >= start) from = start - back;
        }
      } else
        return NoSymbol();
    }
  }

  int Data() {
    limitBits = inLength * 8;
    for (uint32_t final = 0; !final;) {
      // A block header takes three bits, so bit + 2 must still lie inside the input; empty input
      // fails here too.
      if (bit + 2 >= limitBits) return 52;
      final = ReadBit();
      const uint32_t type = ReadBit() | ReadBit() << 1;
      int result = type == 3 ? 20 : type == 0 ? Stored() : Huffman(type);
      // STOPPED leaves this way as well, skipping the blocks that follow and the trim below, so
      // Reference cuts the output by pos.
      if (result != 0) return result;
    }
    out.resize(pos);
    return 0;
  }
};

// Code and bytes written of the reference, raw Deflate or zlib stream.
std::pair<int, BYTES> Reference(const BYTES& input, bool zlib, size_t outputLimit) {
  REFERENCE r{input.data(), input.size(), 0, 0, {}, 0, outputLimit};
  int result;
  if (!zlib)
    result = r.Data();
  else if (input.size() < 2)
    result = 53;
  else if ((input[0] * 256 + input[1]) % 31 != 0)
    result = 24;
  else if ((input[0] & 15) != 8 || (input[0] >> 4) > 7)
    result = 25;
  else if (input[1] & 0x20)
    result = 26;
  else {
    r.in = input.data() + 2;
    // The four trailer bytes stay in the Deflate input, so a damaged stream can decode into them
    // before it runs out.
    r.inLength = input.size() - 2;
    result = r.Data();
    // A stop at the limit skips the checksum, since the output is not whole. After success n is at
    // least 4: the shortest block, an empty fixed one, takes 10 bits, so two bytes follow the
    // header.
    if (result == 0) {
      const size_t n = input.size();
      const uint32_t trailer = uint32_t{input[n - 4]} << 24 | input[n - 3] << 16 | input[n - 2] << 8 | input[n - 1];
      if (adler32(1, r.out.data(), static_cast<uInt>(r.pos)) != trailer) result = 58;
    }
  }
  if (result == STOPPED) result = 0;
  EXPECT_FALSE(r.readPastEnd);
  return {result, BYTES(r.out.begin(), r.out.begin() + static_cast<ptrdiff_t>(std::min(r.pos, r.out.size())))};
}

// Valid streams to mangle: zlib's strategies and levels, raw and wrapped,
// single and many blocks, over text, image rows and noise of up to 2 KB, so
// that headers and block edges take a large share of the bits.
std::vector<std::pair<BYTES, bool>> Corpus() {
  // A fixed seed, so both tests work on the same streams.
  std::mt19937 random(7);
  std::vector<std::pair<BYTES, bool>> corpus;
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (int i = 0; i < 60; ++i) {
    const size_t size = random() % 2000;
    const BYTES data = i % 3 == 0   ? Text(size, random)
                       : i % 3 == 1 ? ImageRows(size, random)
                                    : RandomBytes(size / 8, random);
    const bool zlib = i % 2 == 0;
    // Only odd i get flushes, so the streams flushed into many blocks are all raw ones.
    const size_t flushEvery = i % 4 == 1 ? 100 + random() % 900 : 0;
    corpus.push_back({Deflate(data, i % 10, strategies[i % 5], zlib ? 15 : -15, flushEvery), zlib});
  }
  return corpus;
}

BYTES Mutate(const std::vector<std::pair<BYTES, bool>>& corpus, const BYTES& base, std::mt19937& random) {
  BYTES m = base;
  switch (random() % 4) {
    case 0:  // flip bits, mostly near the start where the headers are
    case 1:
      // Two flips can hit the same bit and cancel out, so the result may equal the base.
      for (uint32_t n = 1 + random() % 3; n > 0 && !m.empty(); --n) {
        const size_t byte = random() % 2 ? random() % std::min<size_t>(m.size(), 64) : random() % m.size();
        m[byte] ^= static_cast<uint8_t>(1 << (random() % 8));
      }
      break;
    case 2:  // cut short
      m.resize(m.empty() ? 0 : random() % m.size());
      break;
    case 3:  // the start of one stream spliced onto the rest of another
    {
      // The other stream may be wrapped differently from the base, while the test goes on treating
      // the result as the base's kind.
      const BYTES& other = corpus[random() % corpus.size()].first;
      const size_t head = other.empty() ? 0 : random() % std::min<size_t>(other.size(), 80);
      const size_t tail = m.empty() ? 0 : random() % m.size();
      BYTES spliced(other.begin(), other.begin() + static_cast<ptrdiff_t>(head));
      spliced.insert(spliced.end(), m.begin() + static_cast<ptrdiff_t>(tail), m.end());
      m = spliced;
      break;
    }
  }
  return m;
}

TEST(InflateReference, TwentyThousandMangledStreamsGiveTheReferenceCodeAndBytes) {
  const auto corpus = Corpus();
  std::mt19937 random(20000);
  std::map<int, int> seen;
  // Shared by all runs, so bytes left by a longer earlier output would show up as a mismatch.
  InflateBuffer output;
  for (int i = 0; i < 20000; ++i) {
    const auto& [base, zlib] = corpus[random() % corpus.size()];
    const BYTES input = Mutate(corpus, base, random);
    const size_t limit = random() % 8 == 0 ? random() % 4000 : INFLATE::NO_LIMIT;
    const auto [expectedCode, expectedBytes] = Reference(input, zlib, limit);
    const int code = zlib ? InflateZlib(input.data(), input.size(), output, limit)
                          : InflateDeflateData(input.data(), input.size(), output, limit);
    ++seen[code];
    ASSERT_EQ(code, expectedCode) << "mutation " << i;
    // Compared after errors too: what was written before the failure must agree.
    ASSERT_EQ(BYTES(output.data, output.data + output.length), expectedBytes) << "mutation " << i;
  }
  // The mutations must reach the error paths, not only the checksum.
  std::string histogram;
  for (const auto& [code, times] : seen) histogram += std::to_string(code) + ":" + std::to_string(times) + " ";
  // Which codes turn up depends on the seeds, Corpus and Mutate; a change to any of them can lose
  // a rare one. The histogram is built first because seen[code] adds an entry for a missing code.
  for (int code : {0, 11, 13, 14, 15, 18, 20, 21, 23, 24, 25, 49, 50, 51, 52, 53, 54, 55, 58, 64})
    EXPECT_GT(seen[code], 0) << "code " << code << " never came; codes seen: " << histogram;
}

// The valid streams themselves, and every cut of a few of them, bit for bit
// at the end of the input.
TEST(InflateReference, EveryCutOfAStreamGivesTheReferenceCode) {
  const auto corpus = Corpus();
  InflateBuffer output;
  for (size_t c = 0; c < corpus.size(); ++c) {
    const auto& [base, zlib] = corpus[c];
    const auto [expectedCode, expectedBytes] = Reference(base, zlib, INFLATE::NO_LIMIT);
    // Tests the reference itself on intact streams, for wrapped ones including their checksum.
    ASSERT_EQ(expectedCode, 0) << "stream " << c;
    if (c % 6 != 0) continue;
    for (size_t cut = 0; cut < base.size(); ++cut) {
      // A copy of exactly cut bytes, so a read past the end leaves the vector's contents instead
      // of finding the rest of the stream.
      const BYTES input(base.begin(), base.begin() + static_cast<ptrdiff_t>(cut));
      const auto [code, bytes] = Reference(input, zlib, INFLATE::NO_LIMIT);
      const int actual = zlib ? InflateZlib(input.data(), input.size(), output)
                              : InflateDeflateData(input.data(), input.size(), output);
      ASSERT_EQ(actual, code) << "stream " << c << " cut at " << cut;
      ASSERT_EQ(BYTES(output.data, output.data + output.length), bytes) << "stream " << c << " cut at " << cut;
    }
  }
}

}  // namespace
