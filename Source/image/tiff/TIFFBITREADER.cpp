/*
 * Reads and writes bits one at a time, or reads fields of 1 to 32, through a single cursor that
 * reads, writes and Align share: a byte position and a bit offset from 0 to 7. A read or write
 * that does not fit returns -1 and leaves the cursor where it was.
 */
#include "TIFFCODECS.h"

#include <algorithm>

TiffBitReader::TiffBitReader(const uint8_t* data, size_t length, int order)
    : data(data), length(data ? length : 0), order(order == TIFF_LSB_FIRST ? TIFF_LSB_FIRST : TIFF_MSB_FIRST) {}

TiffBitReader::TiffBitReader(uint8_t* data, size_t length, int order)
    : TiffBitReader(static_cast<const uint8_t*>(data), length, order) {
  writable = data;
}

void TiffBitReader::Advance() {
  if (++bit == 8) {
    bit = 0;
    position++;
  }
}

int TiffBitReader::ReadBit() {
  if (position >= length) return -1;
  const int value = (data[position] & Mask()) ? 1 : 0;
  Advance();
  return value;
}

int64_t TiffBitReader::ReadBits(int count) {
  if (count < 1 || count > 32 || position >= length) return -1;
  const uint64_t left = static_cast<uint64_t>(length - position) * 8 - bit;
  if (static_cast<uint64_t>(count) > left) return -1;

  // A byte's bits at a time: samples of a bit or a few are read per pixel
  // of pictures of many millions of them.
  uint64_t value = 0;
  for (int got = 0; got < count;) {
    const int take = std::min(8 - bit, count - got);
    const unsigned mask = 0xFFu >> (8 - take);
    // The first bits read end up lowest here and highest in the other branch: 12 bits from the
    // start of bytes 0xAB 0xCD give 0xDAB least significant bit first, 0xABC otherwise.
    if (order == TIFF_LSB_FIRST) {
      value |= uint64_t((data[position] >> bit) & mask) << got;
    } else {
      value = value << take | ((data[position] >> (8 - bit - take)) & mask);
    }
    got += take;
    bit += take;
    if (bit == 8) {
      bit = 0;
      position++;
    }
  }
  return int64_t(value);
}

int TiffBitReader::WriteBit(int value) {
  if (!writable || position >= length) return -1;
  if (value) {
    writable[position] |= Mask();
  } else {
    writable[position] &= static_cast<uint8_t>(~Mask());
  }
  Advance();
  return 0;
}

void TiffBitReader::Align() {
  if (bit != 0) {
    bit = 0;
    position++;
  }
}
