// The decompressors the TIFF decoder hands its strips and tiles to, and the
// bit cursor they and the decoder's bit-packed samples read through.
//
//   TiffBitReader           reads, writes and aligns single bits or n-bit fields
//   DecodeTiffPackBits      byte-oriented run lengths (Compression 32773)
//   DecodeTiffLzw           9- to 12-bit LZW codes (Compression 5)
//   DecodeTiffCcittRuns     modified Huffman (Compression 2) and Group 3
//                           one-dimensional with end-of-line codes (Compression 3)
//   DecodeTiffCcittGroup4   two-dimensional Group 4 (Compression 4)
//
// Every decoder reads only the byte count it is given and writes only inside
// its output. CCITT output is one bit per pixel, most significant bit first,
// white 0 and black 1, each row padded with 0 bits to a whole byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bit orders, as the TIFF FillOrder tag names them.
enum TIFFBITORDER : int {
  TIFF_MSB_FIRST = 1,
  TIFF_LSB_FIRST = 2,
};

class TiffBitReader {
 public:
  // A read-only cursor; WriteBit answers -1 on it.
  TiffBitReader(const uint8_t* data, size_t length, int order);
  // A cursor that may also write.
  TiffBitReader(uint8_t* data, size_t length, int order);

  // The next bit, 0 or 1; -1 past the end, and the cursor stays.
  int ReadBit();
  // The next count bits (1 to 32), the first bit read most significant in
  // order 1 and least significant in order 2. A read that would run past the
  // end answers -1 and moves nothing.
  int64_t ReadBits(int count);
  // Sets or clears the bit under the cursor and moves on; -1 past the end.
  int WriteBit(int bit);
  // Moves to the start of the next byte unless already at a byte's start.
  void Align();

  size_t GetBytePosition() const { return position; }
  bool IsAtEnd() const { return position >= length; }
  int GetOrder() const { return order; }

 private:
  uint8_t Mask() const { return order == TIFF_LSB_FIRST ? uint8_t(1u << bit) : uint8_t(0x80u >> bit); }
  void Advance();

  const uint8_t* data = nullptr;
  uint8_t* writable = nullptr;
  size_t length = 0;
  size_t position = 0;  // byte under the cursor
  int bit = 0;          // bits of that byte already passed, 0 to 7
  int order = TIFF_MSB_FIRST;
};

// PackBits: a counting pass, one allocation of exactly the unpacked size, and
// a filling pass. A packet cut short by the byte count keeps what is present.
// False when memory runs out or the piece unpacks to more than maximum bytes.
bool DecodeTiffPackBits(const uint8_t* input, size_t count, std::vector<uint8_t>& output,
                        size_t maximum = SIZE_MAX);

// LZW. With no output it only counts the bytes the data unpack to; with one
// it fills at most capacity bytes (room past the unpacked size may be
// scribbled on). length receives the unpacked size. Answers 0, or -1 when
// the first code is not a clear code in either bit order, a code refers past
// the table, the data end before the end-of-information code, or they unpack
// to 4 GiB or more.
int DecodeTiffLzw(const uint8_t* input, size_t count, uint8_t* output, size_t capacity, size_t& length);

// The output of LZW pieces, kept from piece to piece: malloc'd and never
// cleared, as the decoder writes every byte it reports.
class TiffLzwBuffer {
 public:
  TiffLzwBuffer() = default;
  TiffLzwBuffer(const TiffLzwBuffer&) = delete;
  TiffLzwBuffer& operator=(const TiffLzwBuffer&) = delete;
  ~TiffLzwBuffer();

  // At least capacity bytes; false when memory runs out.
  bool Reserve(size_t capacity);
  const uint8_t* Data() const { return data; }
  uint8_t* Data() { return data; }
  size_t Capacity() const { return capacity; }

 private:
  uint8_t* data = nullptr;
  size_t capacity = 0;
};

enum TIFFLZWPIECE : int {
  TIFF_LZW_OK = 0,
  TIFF_LZW_MALFORMED = -1,
  TIFF_LZW_NO_MEMORY = -2,
};

// One LZW piece of expected unpacked bytes, decoded in a single pass into
// output, which grows to at most the smaller of expected and the most the
// count bytes can unpack to (no code is shorter than 8 bits nor unpacks to
// more than 4096 bytes): a short strip never takes the room a large piece
// would, and a piece takes no more than it claims. Bytes past that room are
// decoded and dropped. length receives the bytes held, at most the room.
TIFFLZWPIECE DecodeTiffLzwPiece(const uint8_t* input, size_t count, uint64_t expected, TiffLzwBuffer& output,
                                size_t& length);

// Modified Huffman (endOfLine false) and Group 3 one-dimensional (true; one
// code before the first row and after every row is taken as the end of line).
// Output is rows x ceil(width / 8) bytes. False when a run code is missing or
// invalid, or memory runs out.
bool DecodeTiffCcittRuns(const uint8_t* input, size_t count, uint32_t width, uint32_t rows, bool endOfLine,
                         int bitOrder, std::vector<uint8_t>& output);

// Group 4. Output is rows x ceil(width / 8) bytes. Rows are decoded as
// libtiff decodes them: empty runs (a run of 0 in a horizontal code, a
// vertical code that puts a1 on a0) are kept as changes of the reference row,
// and a run past the end of the row is taken back and the row finished white.
// A fault in the codes ends decoding with the rows decoded so far and the rest
// 0 bits; the end of the data is such a fault, so the work is bounded by the
// data, not the page (a row takes at least one bit). rowsWithData, when
// given, receives the number of rows any code reached (the rows after them
// are all 0 bits). False only when memory runs out.
bool DecodeTiffCcittGroup4(const uint8_t* input, size_t count, uint32_t width, uint32_t rows, int bitOrder,
                           std::vector<uint8_t>& output, uint32_t* rowsWithData = nullptr);
