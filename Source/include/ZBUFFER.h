// Byte buffer and bit reader.
//
//   ZBUFFER       a growable block of bytes with a separate size and capacity;
//                 bytes between the size and the capacity are always zero.
//   ZBUFFERBITS   reads and writes bit fields inside a ZBUFFER, most
//                 significant bit first, with the Exp-Golomb codes ue(v) and
//                 se(v) of H.264 parameter sets.
#pragma once

#include <cstddef>
#include <cstdint>

class ZBUFFER {
 public:
  ZBUFFER() = default;
  explicit ZBUFFER(uint32_t size);
  virtual ~ZBUFFER();

  ZBUFFER(const ZBUFFER& other);
  ZBUFFER& operator=(const ZBUFFER& other);
  ZBUFFER(ZBUFFER&& other) noexcept;
  ZBUFFER& operator=(ZBUFFER&& other) noexcept;

  // Sets the size to n. Growing past the capacity allocates exactly n bytes
  // (old bytes kept, the rest zero); shrinking keeps the block and zeroes the
  // cut-off bytes. The position returns to 0. False only when memory runs
  // out, with the buffer unchanged.
  bool Resize(uint32_t n);

  // Appends n bytes after the current end; false when the buffer cannot grow,
  // when the bytes are missing, or when both the old size and n are 0.
  bool Add(const void* bytes, uint32_t n);

  // Copies n bytes to the start, growing to n when the size is smaller; a
  // larger size is kept with its bytes after n unchanged. False when n is 0,
  // the bytes are missing or the buffer cannot grow.
  bool Set(const void* bytes, uint32_t n);

  uint8_t* Get() { return data; }
  const uint8_t* Get() const { return data; }
  uint32_t GetSize() const { return size; }
  uint32_t GetCapacity() const { return capacity; }
  uint32_t GetPosition() const { return position; }

  // Sets the size field alone (no allocation, no clearing). A size past the
  // capacity is clamped to it so readers never run outside the block.
  bool SetSize(uint32_t n);

  bool IsEmpty() const { return size == 0; }

  // Frees the block; data, size, capacity and position become null and 0.
  bool Delete();

 private:
  uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t capacity = 0;
  uint32_t position = 0;
  // Three flag bytes kept by the buffer's layout; nothing reads them yet.
  [[maybe_unused]] uint8_t flags[3] = {0, 0, 0};
};

class ZBUFFERBITS {
 public:
  // Starts at the buffer's first byte with 8 bits left. The buffer is not
  // owned and may grow while the reader is in use.
  explicit ZBUFFERBITS(ZBUFFER* buffer);
  virtual ~ZBUFFERBITS() = default;

  bool IsByteAligned() const { return bitsLeft == 8; }
  // True when the current byte lies at or past the end of the data.
  bool IsEnd() const;
  // True when at or past the end with part of a byte taken.
  bool IsEndInsideByte() const { return IsEnd() && bitsLeft < 8; }
  // Bits already taken from the current byte.
  uint32_t GetBitPosition() const { return 8u - bitsLeft; }
  // Bytes already passed: the offset of the current byte from the start.
  uint32_t GetBytePosition() const { return static_cast<uint32_t>(byteOffset); }

  // The current byte becomes the one at the offset; bits left = 8 - bit for
  // a bit below 8, and 1 for any larger bit.
  void Seek(uint32_t byteOffset, uint32_t bit);

  uint32_t GetBit();
  uint32_t PeekBit() const;
  // n bits (at most 32; more are read as 32), the first bit read the most
  // significant of the result.
  uint32_t GetBits(uint32_t n);
  uint32_t PeekBits(uint32_t n);
  void SkipBit() { SkipBits(1); }
  void SkipBits(uint32_t n);

  // Unsigned Exp-Golomb code. A prefix of 32 zero bits is not a valid code:
  // the 32 bits after it are passed over and 0xFFFFFFFF is answered.
  uint32_t GetUE();
  // Signed Exp-Golomb code: 0, 1, 2, 3, 4 map to 0, 1, -1, 2, -2.
  int32_t GetSE();

  // Writes the lowest bit of b and moves on; past the end nothing is written
  // but the position still moves.
  void PutBit(uint32_t b);
  // Writes the low n bits of value (n at most 32), most significant first.
  void PutBits(uint32_t n, uint32_t value);
  void PutUE(uint32_t v);
  void PutSE(int32_t v);

 private:
  void PutCode(uint64_t codeNumber);

  ZBUFFER* buffer = nullptr;
  // The current byte as an offset rather than a pointer: a reader that runs
  // past the end never forms a pointer outside the block.
  uint64_t byteOffset = 0;
  uint32_t bitsLeft = 8;
};
