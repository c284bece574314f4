// The engine's Deflate decompressor (RFC 1950 and 1951): the image data of
// every PNG (through stb_image's reader, image/STBINFLATE.h) and the Deflate
// strips and tiles of TIFF files (Compression 8 and 32946).
//
//   INFLATE              the inflater's result codes (0 is success)
//   InflateBuffer        the growable output of an inflate
//   InflateZlib          zlib layer: header checks, Deflate data, Adler-32 trailer
//   InflateDeflateData   the Deflate data alone (with a report of how it went)
//   Adler32              the zlib checksum
//
// The inflater is table-driven, but every input, valid or not, gives the
// bytes and the code of a decoder that walks the canonical code tree one bit at
// a time: code sets that are incomplete decode the unused patterns as symbol 0,
// over-subscribed ones fail with NOT_A_TREE where a code runs into another
// (a caller may ask for incomplete sets to be refused instead, see below).
// Nothing is logged: its callers say what a non-zero code means to them (the
// TIFF decoder fails the piece, the PNG reader refuses the picture or leaves
// the stream to stb_image). No bit beyond the input is ever read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace INFLATE {

inline constexpr int OK = 0;
// No literal/length, distance or code-length symbol could be decoded (the
// input ended inside it), or literal/length symbol 286 or 287 was met; 10 with
// the bit position past the end of the input, 11 otherwise. The inflater never
// moves past the end, so it answers 11.
inline constexpr int NO_SYMBOL_PAST_END = 10;
inline constexpr int NO_SYMBOL = 11;
// A repeat code 16, 17 or 18 that would run past HLIT + HDIST code lengths.
inline constexpr int REPEAT_PREVIOUS_OVERRUN = 13;
inline constexpr int REPEAT_ZERO_OVERRUN = 14;
inline constexpr int REPEAT_LONG_ZERO_OVERRUN = 15;
// A code-length symbol outside 0 to 18 (the 19-symbol tree cannot yield one).
inline constexpr int BAD_CODE_LENGTH_SYMBOL = 16;
inline constexpr int BAD_DISTANCE_SYMBOL = 18;  // distance symbol 30 or 31
inline constexpr int BAD_BLOCK_TYPE = 20;       // block type 3
inline constexpr int STORED_LENGTH_MISMATCH = 21;
inline constexpr int STORED_BEYOND_INPUT = 23;
inline constexpr int ZLIB_HEADER_CHECK = 24;  // header not a multiple of 31
inline constexpr int ZLIB_METHOD = 25;        // method not 8, or window above 7
inline constexpr int ZLIB_DICTIONARY = 26;    // preset dictionary requested
inline constexpr int DYNAMIC_HEADER_CUT = 49;
inline constexpr int REPEAT_BITS_CUT = 50;  // input ends before a repeat code's extra bits
inline constexpr int LENGTH_BITS_CUT = 51;  // ... before a length's or a distance's
// A block header beyond the input, a stored block whose LEN and NLEN do not
// fit in the input, or a distance larger than the bytes written.
inline constexpr int OUT_OF_RANGE = 52;
inline constexpr int ZLIB_TOO_SHORT = 53;
inline constexpr int REPEAT_WITHOUT_PREVIOUS = 54;  // repeat code 16 before any length
inline constexpr int NOT_A_TREE = 55;
inline constexpr int ADLER_MISMATCH = 58;
inline constexpr int NO_END_OF_BLOCK_CODE = 64;
// A code set that leaves bit patterns unused, when such sets are refused.
inline constexpr int INCOMPLETE_CODE = 70;
inline constexpr int OUT_OF_MEMORY = 83;

// No output limit: the output grows as far as the data go.
inline constexpr size_t NO_LIMIT = SIZE_MAX;

}  // namespace INFLATE

// The output of an inflate: bytes from malloc, the number written and the
// room allocated. A buffer may be reused: each inflate starts it at length 0
// and keeps the room it already has.
struct InflateBuffer {
  uint8_t* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;

  InflateBuffer() = default;
  ~InflateBuffer();
  InflateBuffer(const InflateBuffer&) = delete;
  InflateBuffer& operator=(const InflateBuffer&) = delete;
  InflateBuffer(InflateBuffer&& other) noexcept;
  InflateBuffer& operator=(InflateBuffer&& other) noexcept;

  // Hands the bytes to the caller, who frees them with free(); the buffer is
  // left empty. Null when nothing was ever allocated.
  uint8_t* Release();
};

// Inflates a zlib stream (RFC 1950 around RFC 1951 data). In order: fewer than
// 2 bytes is ZLIB_TOO_SHORT; a bad header check, method or window, or a preset
// dictionary give their codes; the Deflate data from the third byte (the
// trailer included in what they may read) give their code unchanged; then the
// last 4 bytes of the input, big-endian, must be the Adler-32 of the output.
//
// outputLimit bounds the output (a TIFF piece passes rows x row bytes): when
// one more byte would pass it, inflating stops with the first outputLimit
// bytes, the trailer is not checked and the result is OK. A stream that fits
// gives exactly what it gives without a limit.
//
// Whatever the result, output holds the bytes written before it.
int InflateZlib(const uint8_t* input, size_t inputLength, InflateBuffer& output,
                size_t outputLimit = INFLATE::NO_LIMIT);

// Inflates raw Deflate data until the block with the final flag; bytes after
// it are ignored. Same output and limit rules as InflateZlib. No byte is
// written past outputLimit, so a buffer given with at least that capacity is
// never moved.
int InflateDeflateData(const uint8_t* input, size_t inputLength, InflateBuffer& output,
                       size_t outputLimit = INFLATE::NO_LIMIT);

// How an inflate of Deflate data went, beside its result code.
struct InflateReport {
  bool stopped = false;  // the output limit ended it (the result is then OK)
  size_t bitsUsed = 0;   // bits read, up to the end of the last block decoded
};

// The same, reporting how it went. With refuseIncompleteCodes, a dynamic
// block whose code sets leave bit patterns unused ends the inflate at its
// header with INCOMPLETE_CODE, where it would decode them as symbol 0.
int InflateDeflateData(const uint8_t* input, size_t inputLength, InflateBuffer& output, size_t outputLimit,
                       InflateReport& report, bool refuseIncompleteCodes);

// Adler-32 (RFC 1950) of length bytes, starting from 1.
uint32_t Adler32(const uint8_t* bytes, size_t length);
