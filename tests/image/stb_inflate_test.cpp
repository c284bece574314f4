// The PNG reader's inflate: every stream zlib writes is taken by the
// engine's inflater; wherever it takes a stream, stb_image's own decoder
// gives the same bytes; and the streams the two decoders answer differently
// are left to stb_image, whose answer the reader then gives.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <map>
#include <string>

#include "PngWriter.h"
#include "STB.h"
#include "image/STBINFLATE.h"
#include "inflate_streams.h"

namespace {

using namespace inflate_test;
using namespace QUORL::STB;

struct ANSWER {
  bool inflated = false;
  BYTES bytes;
  std::string failure;  // stb_image's reason, when not inflated
  size_t room = 0;      // the block's usable size
};

bool operator==(const ANSWER& a, const ANSWER& b) {
  return a.inflated == b.inflated && a.bytes == b.bytes && a.failure == b.failure;
}

std::ostream& operator<<(std::ostream& out, const ANSWER& a) {
  if (!a.inflated) return out << "refused (" << a.failure << ")";
  return out << a.bytes.size() << " bytes";
}

ANSWER Collect(char* inflated, int length, const char* failure) {
  ANSWER answer;
  answer.inflated = inflated != nullptr;
  if (inflated) {
    answer.bytes.assign(inflated, inflated + length);
    answer.room = malloc_usable_size(inflated);
  }
  if (failure) answer.failure = failure;
  BoundedFree(inflated);
  return answer;
}

const char* Chars(const BYTES& input) { return reinterpret_cast<const char*>(input.data()); }

ANSWER Stb(const BYTES& input, int initialSize, int parseHeader = 1) {
  int length = 0;
  const char* failure = nullptr;
  char* inflated = StbImageInflate(Chars(input), int(input.size()), initialSize, &length, parseHeader, failure);
  return Collect(inflated, length, failure);
}

ANSWER Engine(const BYTES& input, int initialSize, int parseHeader = 1) {
  int length = 0;
  char* inflated = EngineInflate(Chars(input), int(input.size()), initialSize, &length, parseHeader);
  return Collect(inflated, length, nullptr);
}

ANSWER Reader(const BYTES& input, int initialSize, int parseHeader = 1) {
  int length = 0;
  const char* failure = nullptr;
  char* inflated = InflateForStbImage(Chars(input), int(input.size()), initialSize, &length, parseHeader, failure);
  return Collect(inflated, length, failure);
}

struct STREAM {
  BYTES stream;
  BYTES data;       // what it inflates to
  int parseHeader;  // 0 for raw Deflate
};

// zlib's strategies, levels and windows over text, image rows and noise,
// some in many blocks, raw Deflate among them.
std::vector<STREAM> Streams(int count, size_t largest, bool withRaw) {
  std::mt19937 random(129);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  std::vector<STREAM> streams;
  for (int i = 0; i < count; ++i) {
    const size_t size = random() % largest;
    const BYTES data = i % 3 == 0   ? Text(size, random)
                       : i % 3 == 1 ? ImageRows(size, random)
                                    : RandomBytes(size / 8, random);
    const int window = (9 + i % 7) * (withRaw && i % 4 == 3 ? -1 : 1);
    const size_t flushEvery = i % 5 == 1 ? 100 + random() % 5000 : 0;
    BYTES stream = Deflate(data, i % 10, strategies[i % 5], window, flushEvery);
    if (window < 0) stream.insert(stream.end(), {0xAD, 0x1E, 0x32, 0x00});  // a trailer's worth after the data
    streams.push_back({stream, data, window < 0 ? 0 : 1});
  }
  return streams;
}

TEST(StbInflate, EveryZlibStreamIsTakenWithStbImagesBytes) {
  for (const auto& [stream, data, parseHeader] : Streams(120, 70000, true)) {
    const int size = int(data.size());
    for (int initialSize : {size, size + 1000}) {
      const ANSWER engine = Engine(stream, initialSize, parseHeader);
      ASSERT_TRUE(engine.inflated) << stream.size() << " bytes";
      ASSERT_EQ(engine.bytes, data);
      ASSERT_EQ(engine, Stb(stream, initialSize, parseHeader));
    }
    // Output past the first guess: stb_image doubles its block, and so does
    // the engine's side once the block is large enough to be doubled once a
    // step.
    for (int initialSize : {size / 2, size - 1}) {
      if (initialSize <= 0) continue;
      const ANSWER engine = Engine(stream, initialSize, parseHeader);
      ASSERT_EQ(engine.inflated, initialSize >= 65535);
      if (engine.inflated) {
        ASSERT_EQ(engine, Stb(stream, initialSize, parseHeader));
      }
      ASSERT_EQ(Reader(stream, initialSize, parseHeader).bytes, data);
    }
  }
  std::mt19937 random(4);
  const BYTES rows = ImageRows(600000, random);
  const BYTES stream = Compress(rows, 6);
  for (int initialSize : {65535, 70000, 300000, 599999}) {
    const ANSWER engine = Engine(stream, initialSize);
    ASSERT_TRUE(engine.inflated) << initialSize;
    ASSERT_EQ(engine.bytes, rows);
    ASSERT_EQ(engine, Stb(stream, initialSize));
    // The block stb_image ends with: the first guess doubled until the
    // output fits (the heap may round it up by a page).
    size_t final = size_t(initialSize);
    while (final < rows.size()) final *= 2;
    EXPECT_GE(engine.room, final) << initialSize;
    EXPECT_LE(engine.room, final + 4096) << initialSize;
  }
}

// An interlaced picture's data pass stb_image's first guess, the size of the
// same picture not interlaced.
TEST(StbInflate, AnInterlacedPictureReadsAsTheSamePictureNotInterlaced) {
  pngfixture::Picture picture{200, 200, 4, {}};
  std::mt19937 random(5);
  picture.pixels = ImageRows(200 * 200 * 4, random);
  // Adam7's seven passes: first column and row, then the steps across and down.
  const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  BYTES raw;
  for (const auto& [x0, y0, dx, dy] : passes)
    for (uint32_t y = y0; y < picture.height; y += dy) {
      raw.push_back(0);
      for (uint32_t x = x0; x < picture.width; x += dx) {
        const uint8_t* pixel = &picture.pixels[(y * picture.width + x) * 4];
        raw.insert(raw.end(), pixel, pixel + 4);
      }
    }
  const BYTES deflated = Compress(raw, 6);
  const int guess = 200 * 200 * 4 + 200;
  ASSERT_GT(raw.size(), size_t(guess));
  ASSERT_EQ(Engine(deflated, guess), Stb(deflated, guess));
  ASSERT_TRUE(Engine(deflated, guess).inflated);

  BYTES header = pngfixture::IHDR(200, 200);
  header[8 + 12] = 1;  // interlace method, in the chunk's data after length and type
  header = pngfixture::Chunk("IHDR", BYTES(header.begin() + 8, header.end() - 4));
  BYTES interlaced = pngfixture::Signature();
  for (const BYTES& chunk : {header, pngfixture::IDAT(deflated), pngfixture::IEND()})
    interlaced.insert(interlaced.end(), chunk.begin(), chunk.end());
  int width = 0, height = 0, channels = 0;
  uint8_t* pixels =
      QUORL::STB::LoadFromMemory(interlaced.data(), int32_t(interlaced.size()), &width, &height, &channels, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(BYTES(pixels, pixels + picture.pixels.size()), picture.pixels);
  QUORL::STB::Free(pixels);
}

TEST(StbInflate, MangledStreamsAreTakenOnlyWhereStbImageGivesTheSameBytes) {
  const auto streams = Streams(60, 3000, false);
  std::mt19937 random(1290);
  std::map<bool, int> taken;
  for (int i = 0; i < 20000; ++i) {
    const auto& [base, data, parseHeader] = streams[random() % streams.size()];
    BYTES m = base;
    switch (random() % 4) {
      case 0:  // flip bits, mostly where the headers are
        for (uint32_t n = 1 + random() % 3; n > 0 && !m.empty(); --n) {
          const size_t byte = random() % 2 ? random() % std::min<size_t>(m.size(), 64) : random() % m.size();
          m[byte] ^= uint8_t(1 << (random() % 8));
        }
        break;
      case 1:  // cut short, often within the trailer
        m.resize(random() % 2 ? m.size() - std::min<size_t>(m.size(), random() % 7) : random() % (m.size() + 1));
        break;
      case 2:  // a byte of noise in place of one of the data
        if (m.size() > 2) m[2 + random() % (m.size() - 2)] = uint8_t(random());
        break;
      case 3:  // another stream's start on this one's end
      {
        const BYTES& other = streams[random() % streams.size()].stream;
        BYTES spliced(other.begin(), other.begin() + ptrdiff_t(random() % std::min<size_t>(other.size(), 80)));
        spliced.insert(spliced.end(), m.begin() + ptrdiff_t(random() % m.size()), m.end());
        m = spliced;
        break;
      }
    }
    const int initialSize = random() % 4 == 0 ? int(random() % 4000) : int(data.size());
    const ANSWER engine = Engine(m, initialSize);
    ++taken[engine.inflated];
    if (engine.inflated) {
      ASSERT_EQ(engine, Stb(m, initialSize)) << "mutation " << i;
    }
  }
  EXPECT_GT(taken[true], 2000);
  EXPECT_GT(taken[false], 2000);
}

// The streams on which the two decoders part: what the reader answers, and
// whether the engine's inflater takes the stream.
TEST(StbInflate, StreamsTheDecodersAnswerDifferentlyAreLeftToStbImage) {
  auto fixed = [](std::initializer_list<uint32_t> symbols) {
    BITWRITER w;
    w.Header(true, 1);
    for (uint32_t symbol : symbols) symbol >= 1000 ? w.FixedDistance(symbol - 1000) : w.Fixed(symbol);
    return w.bytes;
  };
  const BYTES ab = fixed({'a', 'b', 256});
  // Symbol 286 is no length: stb_image takes it as a match of none.
  const BYTES with286 = fixed({'a', 286, 1000, 256});
  // Literal/length codes 'a' (0) and end of block (10), distances 0 and 1;
  // the data use 11, which stands for no code.
  BITWRITER unused;
  DYNAMICWRITER d(unused);
  d.Header(257, 2);
  d.Symbol(18, 97 - 11).Symbol(1).Symbol(18, 127).Symbol(18, 147 - 11 - 127).Symbol(2).Symbol(1).Symbol(1);
  unused.Code(0, 1).Code(3, 2).Code(2, 2);
  BYTES withoutTrailer = ZlibWrap(ab, {'a', 'b'});
  withoutTrailer.resize(withoutTrailer.size() - 4);

  struct CASE {
    const char* name;
    BYTES stream;
    int initialSize;
    bool taken;
    ANSWER answer;
  };
  const CASE cases[] = {
      {"two literals with their trailer", ZlibWrap(ab, {'a', 'b'}), 2, true, {true, {'a', 'b'}, ""}},
      {"the same without their trailer: stb_image runs out of bits",
       withoutTrailer,
       2,
       false,
       {false, {}, "bad huffman code"}},
      {"symbol 286", ZlibWrap(with286, {'a'}), 1, false, {true, {'a'}, ""}},
      {"a pattern of no code", ZlibWrap(unused.bytes, {'a'}), 2, false, {false, {}, "bad huffman code"}},
      {"two literals in a block of one", ZlibWrap(ab, {'a', 'b'}), 1, false, {true, {'a', 'b'}, ""}},
      {"a preset dictionary", {0x78, 0xBB, 0, 0, 0, 1, 3, 0, 0, 0, 0, 1}, 2, false, {false, {}, "no preset dict"}},
  };
  for (const CASE& c : cases) {
    EXPECT_EQ(Engine(c.stream, c.initialSize).inflated, c.taken) << c.name;
    EXPECT_EQ(Stb(c.stream, c.initialSize), c.answer) << c.name;
    EXPECT_EQ(Reader(c.stream, c.initialSize), c.answer) << c.name;
  }
}

// Distance codes 30 and 31 stand for no distance: the reader refuses a
// stream that uses one, whether the engine's inflater meets it or stops
// before it (code sets with unused patterns). stb_image's own decoder reads
// one as distance 0, copying bytes of its block that it never wrote; its
// blocks are zeroed, so those bytes are 0 even straight after blocks that
// held a pattern were freed.
TEST(StbInflate, NoDistanceIsRefusedAndStbImagesDecoderNeverShowsTheHeap) {
  for (bool fixedCodes : {true, false}) {
    SCOPED_TRACE(fixedCodes ? "fixed codes" : "dynamic codes with unused patterns");
    const BYTES stream = NoDistanceRow(fixedCodes);
    EXPECT_FALSE(Engine(stream, 65).inflated);
    EXPECT_EQ(Reader(stream, 65), (ANSWER{false, {}, "bad distance code"}));
    for (int round = 0; round < 8; ++round) {
      void* block = std::malloc(65);
      std::memset(block, 0xA7, 65);
      std::free(block);
    }
    BYTES row(65, 0);
    row[1] = 'a';
    EXPECT_EQ(Stb(stream, 65), (ANSWER{true, row, ""}));
  }
}

}  // namespace
