// Inputs for the inflater's tests: a Deflate bit writer for hand-made streams,
// zlib-made streams, and sample data of the kinds TIFF strips hold.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace inflate_test {

using BYTES = std::vector<uint8_t>;

// Writes Deflate's bit layout: fields first bit lowest, Huffman codes from
// their most significant bit.
class BITWRITER {
 public:
  BITWRITER& Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    return *this;
  }
  BITWRITER& Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
    return *this;
  }
  BITWRITER& Align() {
    used = 0;
    return *this;
  }
  BITWRITER& Byte(uint8_t value) {
    Align();
    bytes.push_back(value);
    return *this;
  }
  // A block header: final flag, then the type.
  BITWRITER& Header(bool final, uint32_t type) { return Bits(final ? 1 : 0, 1).Bits(type, 2); }
  // A literal/length symbol of the fixed code.
  BITWRITER& Fixed(uint32_t symbol) {
    if (symbol < 144) return Code(0x30 + symbol, 8);
    if (symbol < 256) return Code(0x190 + symbol - 144, 9);
    if (symbol < 280) return Code(symbol - 256, 7);
    return Code(0xC0 + symbol - 280, 8);
  }
  // A distance symbol of the fixed code.
  BITWRITER& FixedDistance(uint32_t symbol) { return Code(symbol, 5); }
  // A stored block's LEN and NLEN (after aligning) and its bytes.
  BITWRITER& Stored(const BYTES& data, uint16_t complement) {
    Align();
    const uint16_t length = static_cast<uint16_t>(data.size());
    for (uint8_t b : {length & 0xFF, length >> 8, complement & 0xFF, complement >> 8})
      bytes.push_back(static_cast<uint8_t>(b));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }

  // Codes from code lengths, canonically (for dynamic headers in tests).
  static std::vector<uint32_t> Canonical(const std::vector<int>& lengths) {
    int count[16] = {};
    for (int l : lengths)
      if (l) ++count[l];
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int bits = 1; bits < 16; ++bits) {
      code = (code + count[bits - 1]) << 1;
      next[bits] = code;
    }
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
  }

  // Bits written so far.
  size_t BitCount() const { return bytes.size() * 8 - (used ? 8 - used : 0); }

  BYTES bytes;

 private:
  int used = 0;  // bits used in the last byte; 0 means a new byte is needed
  void Bit(uint32_t bit) {
    if (used == 0) bytes.push_back(0);
    bytes.back() |= static_cast<uint8_t>(bit << used);
    used = (used + 1) % 8;
  }
};

inline const int CODE_LENGTH_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A dynamic block header with all 19 code-length code lengths given by symbol
// (by default a complete code: 0 to 12 of 4 bits, 13 to 18 of 5), then the
// code-length symbols with their extra bits.
struct DYNAMICWRITER {
  explicit DYNAMICWRITER(BITWRITER& writer) : w(writer) {}

  BITWRITER& w;
  std::vector<int> lengths = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5};
  std::vector<uint32_t> codes;

  void Header(int literalLengths, int distances) {
    w.Header(true, 2).Bits(literalLengths - 257, 5).Bits(distances - 1, 5).Bits(15, 4);
    for (int symbol : CODE_LENGTH_ORDER) w.Bits(lengths[symbol], 3);
    codes = BITWRITER::Canonical(lengths);
  }
  // A code-length symbol alone, without its extra bits.
  DYNAMICWRITER& Code(int symbol) {
    w.Code(codes[symbol], lengths[symbol]);
    return *this;
  }
  DYNAMICWRITER& Symbol(int symbol, uint32_t extra = 0) {
    Code(symbol);
    if (symbol == 16) w.Bits(extra, 2);
    if (symbol == 17) w.Bits(extra, 3);
    if (symbol == 18) w.Bits(extra, 7);
    return *this;
  }
  DYNAMICWRITER& Repeat(int symbol, int times) {
    for (int i = 0; i < times; ++i) Symbol(symbol);
    return *this;
  }
};

// Wraps raw Deflate data in a zlib header (78 9C) and the Adler-32 trailer
// of the given output.
inline BYTES ZlibWrap(const BYTES& deflate, const BYTES& output) {
  BYTES stream(2 + deflate.size());
  stream[0] = 0x78, stream[1] = 0x9C;
  std::copy(deflate.begin(), deflate.end(), stream.begin() + 2);
  const uint32_t adler = static_cast<uint32_t>(adler32(1, output.data(), static_cast<uInt>(output.size())));
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<uint8_t>(adler >> shift));
  return stream;
}

inline BYTES Compress(const BYTES& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  BYTES out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
  out.resize(size);
  return out;
}

// A zlib stream (windowBits 9 to 15) or raw Deflate (-9 to -15) with a chosen
// strategy, flushed every flushEvery bytes (0: never) so that it holds many
// blocks, empty stored blocks among them.
inline BYTES Deflate(const BYTES& data, int level, int strategy, int windowBits, size_t flushEvery,
                     int memLevel = 8) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, windowBits, memLevel, strategy);
  const size_t flushes = flushEvery ? data.size() / flushEvery + 1 : 1;
  BYTES out(deflateBound(&z, static_cast<uLong>(data.size())) + 16 * flushes + 64);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  size_t done = 0;
  while (done < data.size()) {
    const size_t piece = flushEvery ? std::min(flushEvery, data.size() - done) : data.size() - done;
    z.next_in = const_cast<uint8_t*>(data.data() + done);
    z.avail_in = static_cast<uInt>(piece);
    done += piece;
    deflate(&z, done < data.size() ? Z_SYNC_FLUSH : Z_FINISH);
  }
  if (data.empty()) deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline BYTES RandomBytes(size_t size, std::mt19937& random) {
  BYTES data(size);
  for (size_t i = 0; i < size; i += 4) {
    const uint32_t word = static_cast<uint32_t>(random());
    for (size_t k = 0; k < 4 && i + k < size; ++k) data[i + k] = static_cast<uint8_t>(word >> (8 * k));
  }
  return data;
}

// Spanish prose from a small vocabulary: long repeats and short ones.
inline BYTES Text(size_t size, std::mt19937& random) {
  static const char* const words[] = {"la",   "carta", "del",    "mazo",   "roba", "turno", "enemigo", "jugador",
                                      "oro",  "poder", "escudo", "ataque", "de",   "y",     "con",     "mana",
                                      "fase", "final", "robar",  "mesa",   "el",   "una",   "veneno",  "fuego"};
  BYTES data;
  data.reserve(size + 16);
  while (data.size() < size) {
    const char* word = words[random() % (sizeof(words) / sizeof(words[0]))];
    data.insert(data.end(), word, word + std::char_traits<char>::length(word));
    data.push_back(random() % 9 == 0 ? '.' : ' ');
    if (random() % 40 == 0) data.push_back('\n');
  }
  data.resize(size);
  return data;
}

// Rows of RGB pixels: smooth gradients with a little noise and flat patches,
// as scanned or rendered pictures give.
inline BYTES ImageRows(size_t size, std::mt19937& random) {
  const size_t width = 256 + random() % 512;
  BYTES data(size);
  const uint32_t noise = 1 + static_cast<uint32_t>(random() % 6);
  uint32_t state = static_cast<uint32_t>(random()) | 1;  // a cheap generator for the per-byte noise
  for (size_t i = 0; i < size; ++i) {
    const size_t pixel = i / 3, x = pixel % width, y = pixel / width;
    const int channel = static_cast<int>(i % 3);
    int value = static_cast<int>((x * (channel + 1) + y * 2) / 3 % 256);
    if ((x / 64 + y / 64) % 3 == 0)
      value = 40 * channel + 20;  // flat patch
    else {
      state = state * 1664525u + 1013904223u;
      value += static_cast<int>((state >> 24) % noise);
    }
    data[i] = static_cast<uint8_t>(value);
  }
  return data;
}

// The zlib stream of a 65-byte picture row (a 64 x 1 grey PNG's, or a
// 16 x 1 RGBA one's): filter 0, the byte 'a', then 63 bytes of a match at
// distance code 30, which stands for no distance (zlib refuses it; read as
// distance 0 it copies bytes nothing wrote). fixedCodes: in a block of the
// fixed codes; else in a dynamic block whose code sets leave patterns
// unused (literals 0 and 'a', end of block and length symbol 276; one
// distance code, 30). No extra bits follow the distance code: stb_image's
// decoder reads none for it.
inline BYTES NoDistanceRow(bool fixedCodes) {
  BITWRITER w;
  if (fixedCodes) {
    w.Header(true, 1).Fixed(0).Fixed('a').Fixed(276).Bits(63 - 59, 3).FixedDistance(30).Fixed(256);
  } else {
    DYNAMICWRITER d(w);
    d.Header(277, 31);
    // Lengths: 0, 'a' and 256 of 2 bits, 276 of 3; distance 30 of 1.
    d.Symbol(2).Symbol(18, 96 - 11).Symbol(2).Symbol(18, 138 - 11).Symbol(18, 20 - 11).Symbol(2);
    d.Symbol(18, 19 - 11).Symbol(3).Symbol(18, 30 - 11).Symbol(1);
    w.Code(0, 2).Code(1, 2).Code(6, 3).Bits(63 - 59, 3).Code(0, 1).Code(2, 2);
  }
  return ZlibWrap(w.bytes, BYTES(65, 0));
}

}  // namespace inflate_test
