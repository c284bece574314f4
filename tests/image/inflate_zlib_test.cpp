// The inflater against zlib's own streams, the zlib layer's checks, the
// output limit and the checksum.
#include <gtest/gtest.h>

#include <random>

#include "INFLATE.h"
#include "inflate_streams.h"

namespace {

using namespace inflate_test;

BYTES Output(const InflateBuffer& buffer) { return BYTES(buffer.data, buffer.data + buffer.length); }

// 200 buffers of the three kinds at every level; most are small so that block
// edges, tiny streams and stored blocks come often, one in 25 is 1-4 MB.
TEST(InflateZlib, InflatesZlibStreamsOfEveryLevelByteForByte) {
  std::mt19937 random(83);
  InflateBuffer output;  // reused, as a decoder reuses it strip after strip
  for (int i = 0; i < 200; ++i) {
    const int kind = i % 3;
    const int level = (i / 3) % 10;
    const size_t size = i % 25 == 24 ? (1 << 20) + random() % (3 << 20) : random() % (i % 2 ? 70000 : 3000);
    const BYTES data = kind == 0 ? RandomBytes(size, random) : kind == 1 ? Text(size, random) : ImageRows(size, random);
    const BYTES stream = Compress(data, level);
    ASSERT_EQ(InflateZlib(stream.data(), stream.size(), output), INFLATE::OK)
        << "buffer " << i << " kind " << kind << " level " << level << " size " << size;
    ASSERT_EQ(output.length, data.size()) << "buffer " << i;
    ASSERT_TRUE(std::equal(data.begin(), data.end(), output.data)) << "buffer " << i;
  }
}

// Streams of many blocks (sync flushes put empty stored blocks between them)
// with zlib's other strategies, through both entry points.
TEST(InflateZlib, InflatesEveryStrategyAndManyBlocks) {
  std::mt19937 random(1950);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (int strategy : strategies)
    for (size_t flushEvery : {size_t{0}, size_t{1}, size_t{700}, size_t{40000}}) {
      const BYTES data = strategy % 2 ? Text(120000, random) : ImageRows(120000, random);
      const size_t size = flushEvery == 1 ? 3000 : data.size();
      const BYTES part(data.begin(), data.begin() + static_cast<ptrdiff_t>(size));
      InflateBuffer zlibOutput, rawOutput;
      const BYTES zlibStream = Deflate(part, 6, strategy, 15, flushEvery);
      const BYTES rawStream = Deflate(part, 6, strategy, -15, flushEvery);
      EXPECT_EQ(InflateZlib(zlibStream.data(), zlibStream.size(), zlibOutput), INFLATE::OK);
      EXPECT_EQ(InflateDeflateData(rawStream.data(), rawStream.size(), rawOutput), INFLATE::OK);
      EXPECT_EQ(Output(zlibOutput), part) << "strategy " << strategy << " flush " << flushEvery;
      EXPECT_EQ(Output(rawOutput), part) << "strategy " << strategy << " flush " << flushEvery;
    }
}

// zlib's every level, strategy, window and memory level, raw and wrapped,
// on inputs from empty to a few blocks long: raw Deflate of nothing at level
// 0 is a lone empty stored block that ends the input.
TEST(InflateZlib, EveryLevelStrategyAndWindowOfZlib) {
  std::mt19937 random(1951);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  const size_t sizes[] = {0, 1, 258, 259, 70000};
  InflateBuffer output;
  int made = 0;
  for (int level = 0; level <= 9; level++)
    for (int strategy : strategies)
      for (int window : {9, 12, 15})
        for (size_t size : sizes) {
          const int kind = made++ % 3;
          const BYTES data = kind == 0 ? RandomBytes(size, random) : kind == 1 ? Text(size, random) : ImageRows(size, random);
          for (int sign : {1, -1}) {
            const int memLevel = made % 2 ? 9 : 1;
            const BYTES stream = Deflate(data, level, strategy, sign * window, 0, memLevel);
            const int result = sign > 0 ? InflateZlib(stream.data(), stream.size(), output)
                                        : InflateDeflateData(stream.data(), stream.size(), output);
            ASSERT_EQ(result, INFLATE::OK)
                << "level " << level << " strategy " << strategy << " window " << sign * window << " size " << size;
            ASSERT_EQ(Output(output), data) << "level " << level << " strategy " << strategy << " window "
                                            << sign * window << " size " << size;
          }
        }
}

TEST(InflateZlib, HeaderChecksComeInOrder) {
  const BYTES body = {0x03, 0x00, 0x00, 0x00, 0x00, 0x01};  // an empty fixed block, Adler-32 of nothing
  struct CASE {
    BYTES header;
    int expected;
  };
  const CASE cases[] = {
      {{0x78, 0x9C}, INFLATE::OK},
      {{0x78, 0x01}, INFLATE::OK},
      {{0x08, 0x1D}, INFLATE::OK},                 // window 0
      {{0x78, 0x9D}, INFLATE::ZLIB_HEADER_CHECK},  // check not a multiple of 31
      {{0x79, 0x9C}, INFLATE::ZLIB_HEADER_CHECK},  // ... even when the method is wrong too
      {{0x77, 0x85}, INFLATE::ZLIB_METHOD},        // method 7
      {{0x88, 0x98}, INFLATE::ZLIB_METHOD},        // window field 8
      {{0x78, 0xBB}, INFLATE::ZLIB_DICTIONARY},
  };
  for (const CASE& c : cases) {
    BYTES stream = c.header;
    stream.insert(stream.end(), body.begin(), body.end());
    InflateBuffer output;
    EXPECT_EQ(InflateZlib(stream.data(), stream.size(), output), c.expected)
        << std::hex << int{c.header[0]} << " " << int{c.header[1]};
  }
  InflateBuffer output;
  const uint8_t one = 0x78;
  EXPECT_EQ(InflateZlib(&one, 1, output), INFLATE::ZLIB_TOO_SHORT);
  EXPECT_EQ(InflateZlib(nullptr, 0, output), INFLATE::ZLIB_TOO_SHORT);
}

TEST(InflateZlib, TrailerIsTheLastFourBytesOfThePiece) {
  std::mt19937 random(58);
  const BYTES data = Text(5000, random);
  const BYTES stream = Compress(data, 6);
  for (size_t bit = 0; bit < 32; bit += 7) {
    BYTES flipped = stream;
    flipped[flipped.size() - 1 - bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    InflateBuffer output;
    EXPECT_EQ(InflateZlib(flipped.data(), flipped.size(), output), INFLATE::ADLER_MISMATCH) << bit;
    EXPECT_EQ(Output(output), data) << "the bytes stay in the output";
  }
  // Bytes between the end of the Deflate data and the trailer are passed
  // over: the trailer is read from the end of the piece.
  BYTES padded(stream.begin(), stream.end() - 4);
  padded.insert(padded.end(), {0xAA, 0xBB, 0xCC});
  padded.insert(padded.end(), stream.end() - 4, stream.end());
  InflateBuffer output;
  EXPECT_EQ(InflateZlib(padded.data(), padded.size(), output), INFLATE::OK);
  EXPECT_EQ(Output(output), data);
}

// 64 MB of zeros compress to about 64 KB: a strip that claims 4 KB stops
// there, keeps them and answers success without growing further.
TEST(InflateZlib, OutputLimitStopsAZipBomb) {
  const BYTES zeros(64 << 10, 0);
  z_stream z{};
  deflateInit(&z, 9);
  BYTES stream(256 << 10);
  z.next_out = stream.data();
  z.avail_out = static_cast<uInt>(stream.size());
  for (int i = 0; i < 1024; ++i) {
    z.next_in = const_cast<uint8_t*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    deflate(&z, i == 1023 ? Z_FINISH : Z_NO_FLUSH);
  }
  ASSERT_EQ(z.total_in, uLong{64} << 20);
  stream.resize(z.total_out);
  deflateEnd(&z);
  ASSERT_LT(stream.size(), size_t{128 << 10});
  InflateBuffer output;
  EXPECT_EQ(InflateZlib(stream.data(), stream.size(), output, 4096), INFLATE::OK);
  EXPECT_EQ(output.length, 4096u);
  EXPECT_EQ(Output(output), BYTES(4096, 0));
  EXPECT_LE(output.capacity, size_t{1 << 20});
}

// A limit at or above what the stream holds changes nothing, trailer check
// included; a smaller one cuts matches, literals and stored blocks alike.
TEST(InflateZlib, OutputLimitCutsAnywhereAndChecksStreamsThatFit) {
  std::mt19937 random(4096);
  const BYTES text = Text(20000, random);
  for (int level : {0, 1, 9}) {
    const BYTES stream = Compress(text, level);
    for (size_t limit : {size_t{0}, size_t{1}, size_t{257}, size_t{258}, size_t{4099}, size_t{19999}}) {
      InflateBuffer output;
      EXPECT_EQ(InflateZlib(stream.data(), stream.size(), output, limit), INFLATE::OK);
      EXPECT_EQ(Output(output), BYTES(text.begin(), text.begin() + static_cast<ptrdiff_t>(limit)))
          << "level " << level << " limit " << limit;
    }
    BYTES broken = stream;
    broken.back() ^= 1;
    for (size_t limit : {text.size(), text.size() + 1}) {
      InflateBuffer output;
      EXPECT_EQ(InflateZlib(broken.data(), broken.size(), output, limit), INFLATE::ADLER_MISMATCH);
    }
  }
}

TEST(InflateZlib, Adler32MatchesZlibAcrossRunAndBlockEdges) {
  std::mt19937 random(65521);
  const BYTES noise = RandomBytes(300000, random);
  const BYTES ones(1 << 20, 0xFF);  // the largest sums
  for (size_t length : {0, 1, 31, 32, 33, 5535, 5536, 5537, 11072, 11105, 300000}) {
    EXPECT_EQ(Adler32(noise.data(), length), adler32(1, noise.data(), static_cast<uInt>(length))) << length;
    EXPECT_EQ(Adler32(ones.data(), length), adler32(1, ones.data(), static_cast<uInt>(length))) << length;
  }
  EXPECT_EQ(Adler32(ones.data(), ones.size()), adler32(1, ones.data(), static_cast<uInt>(ones.size())));
}

TEST(InflateZlib, BufferHandsItsBytesOverAndIsReused) {
  const BYTES stream = Compress(BYTES(1000, 7), 6);
  InflateBuffer output;
  ASSERT_EQ(InflateZlib(stream.data(), stream.size(), output), INFLATE::OK);
  uint8_t* const first = output.data;
  ASSERT_EQ(InflateZlib(stream.data(), stream.size(), output), INFLATE::OK);
  EXPECT_EQ(output.data, first) << "room already held is reused";
  EXPECT_EQ(output.length, 1000u);
  InflateBuffer moved = std::move(output);
  EXPECT_EQ(output.data, nullptr);
  uint8_t* bytes = moved.Release();
  EXPECT_EQ(bytes, first);
  EXPECT_EQ(moved.data, nullptr);
  EXPECT_EQ(moved.length, 0u);
  free(bytes);
}

}  // namespace
