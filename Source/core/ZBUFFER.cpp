/*
 * Holds an owned, growable byte array and reads or writes single bits in it, highest bit of a byte
 * first. Add and Set grow the storage through Resize, which also rewinds position. The bit cursor
 * borrows a buffer by pointer and keeps its own byte offset and a count of bits left, 1 to 8
 * between calls. It does not enlarge the buffer: past the end, reads give 0 and writes are
 * dropped, yet the cursor still moves.
 */
#include "ZBUFFER.h"

#include <bit>
#include <cstring>
#include <new>
#include <utility>

// ---------------------------------------------------------------------------
// ZBUFFER

ZBUFFER::ZBUFFER(uint32_t n) { Resize(n); }

ZBUFFER::~ZBUFFER() { Delete(); }

ZBUFFER::ZBUFFER(const ZBUFFER& other) { *this = other; }

ZBUFFER& ZBUFFER::operator=(const ZBUFFER& other) {
  if (this == &other) return *this;
  Delete();
  if (other.capacity > 0) {
    // Copies the whole capacity, not just size, because SetSize can later bring bytes beyond size
    // back into use.
    data = new uint8_t[other.capacity];
    std::memcpy(data, other.data, other.capacity);
    capacity = other.capacity;
  }
  size = other.size;
  position = other.position;
  return *this;
}

ZBUFFER::ZBUFFER(ZBUFFER&& other) noexcept { *this = std::move(other); }

ZBUFFER& ZBUFFER::operator=(ZBUFFER&& other) noexcept {
  if (this == &other) return *this;
  Delete();
  data = std::exchange(other.data, nullptr);
  size = std::exchange(other.size, 0);
  capacity = std::exchange(other.capacity, 0);
  position = std::exchange(other.position, 0);
  return *this;
}

bool ZBUFFER::Resize(uint32_t n) {
  if (n > capacity) {
    // A failed allocation returns before anything changes, so the old contents remain valid.
    uint8_t* fresh = new (std::nothrow) uint8_t[n];
    if (fresh == nullptr) return false;
    std::memset(fresh, 0, n);
    if (data != nullptr && size > 0) std::memcpy(fresh, data, size);
    delete[] data;
    data = fresh;
    capacity = n;
  } else if (data != nullptr) {
    // Shrinking keeps the allocation but clears the tail: Resize(4) with capacity 10 zeroes bytes
    // 4 to 9.
    std::memset(data + n, 0, capacity - n);
  }
  size = n;
  position = 0;
  return true;
}

bool ZBUFFER::Add(const void* bytes, uint32_t n) {
  if (size == 0 && n == 0) return false;
  if (n > 0 && bytes == nullptr) return false;
  // Written as a subtraction because size + n could wrap in 32 bits.
  if (n > UINT32_MAX - size) return false;
  const uint32_t oldSize = size;
  if (!Resize(oldSize + n)) return false;
  if (n > 0) std::memcpy(data + oldSize, bytes, n);
  return true;
}

bool ZBUFFER::Set(const void* bytes, uint32_t n) {
  if (n == 0 || bytes == nullptr) return false;
  // Grows but does not shrink: setting 3 bytes in a buffer of size 10 overwrites the first 3 and
  // leaves size at 10.
  if (size < n && !Resize(n)) return false;
  std::memmove(data, bytes, n);
  return true;
}

// Neither allocates nor clears; a request beyond capacity is cut to it and still returns true.
bool ZBUFFER::SetSize(uint32_t n) {
  size = n <= capacity ? n : capacity;
  return true;
}

bool ZBUFFER::Delete() {
  delete[] data;
  data = nullptr;
  size = 0;
  capacity = 0;
  position = 0;
  return true;
}

// ---------------------------------------------------------------------------
// ZBUFFERBITS

ZBUFFERBITS::ZBUFFERBITS(ZBUFFER* target) : buffer(target) {}

bool ZBUFFERBITS::IsEnd() const {
  if (buffer == nullptr || buffer->Get() == nullptr) return true;
  return byteOffset >= buffer->GetSize();
}

void ZBUFFERBITS::Seek(uint32_t offset, uint32_t bit) {
  byteOffset = offset;
  // Seek(2, 3) leaves 5 bits, so the next read takes the bit worth 16; a bit of 8 or more selects
  // the last one.
  bitsLeft = bit < 8 ? 8 - bit : 1;
}

uint32_t ZBUFFERBITS::GetBit() {
  --bitsLeft;
  uint32_t bit = 0;
  if (!IsEnd()) bit = (buffer->Get()[byteOffset] >> bitsLeft) & 1u;
  if (bitsLeft == 0) {
    ++byteOffset;
    bitsLeft = 8;
  }
  return bit;
}

uint32_t ZBUFFERBITS::PeekBit() const {
  if (IsEnd()) return 0;
  return (buffer->Get()[byteOffset] >> (bitsLeft - 1)) & 1u;
}

uint32_t ZBUFFERBITS::GetBits(uint32_t n) {
  if (n > 32) n = 32;
  uint32_t value = 0;
  for (uint32_t i = 0; i < n; ++i) value = (value << 1) | GetBit();
  return value;
}

uint32_t ZBUFFERBITS::PeekBits(uint32_t n) {
  const uint64_t savedOffset = byteOffset;
  const uint32_t savedBitsLeft = bitsLeft;
  const uint32_t value = GetBits(n);
  byteOffset = savedOffset;
  bitsLeft = savedBitsLeft;
  return value;
}

void ZBUFFERBITS::SkipBits(uint32_t n) {
  // Offset 1 with 3 bits left, skipping 6, gives 8 + 5 + 6 = 19, hence byte 2 with 5 left.
  const uint64_t bitIndex = byteOffset * 8 + (8 - bitsLeft) + n;
  byteOffset = bitIndex / 8;
  bitsLeft = 8 - static_cast<uint32_t>(bitIndex % 8);
}

uint32_t ZBUFFERBITS::GetUE() {
  uint32_t zeros = 0;
  while (zeros < 32 && !IsEnd()) {
    if (GetBit() != 0) break;
    ++zeros;
  }
  if (zeros == 32) {
    // 2^32 - 1 + 32 more bits does not fit: answer the largest value.
    SkipBits(32);
    return 0xFFFFFFFFu;
  }
  // For bits 00101, two zeros were counted and the 1 consumed; the next two bits give 1, plus 3
  // makes 4.
  return GetBits(zeros) + ((1u << zeros) - 1u);
}

int32_t ZBUFFERBITS::GetSE() {
  const uint64_t k = GetUE();
  // Odd codes are positive, even ones zero or negative: 3 gives 2 and 4 gives -2.
  if (k & 1u) {
    const uint64_t magnitude = (k + 1) / 2;  // up to 2^31: saturate
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
  }
  return -static_cast<int32_t>(k / 2);
}

void ZBUFFERBITS::PutBit(uint32_t b) {
  --bitsLeft;
  if (!IsEnd()) {
    uint8_t& byte = buffer->Get()[byteOffset];
    const uint8_t mask = static_cast<uint8_t>(1u << bitsLeft);
    byte = static_cast<uint8_t>((b & 1u) ? (byte | mask) : (byte & ~mask));
  }
  if (bitsLeft == 0) {
    ++byteOffset;
    bitsLeft = 8;
  }
}

void ZBUFFERBITS::PutBits(uint32_t n, uint32_t value) {
  if (n > 32) n = 32;
  for (uint32_t i = n; i > 0; --i) PutBit(value >> (i - 1));
}

// Writes code number c as ue(v): b - 1 zero bits, then the b significant bits
// of c + 1. Taken as 64-bit so 0xFFFFFFFF (c + 1 = 2^32, 33 bits) still fits.
void ZBUFFERBITS::PutCode(uint64_t codeNumber) {
  // For code number 4, a is 5 (binary 101) and b is 3, so 00101 is written.
  const uint64_t a = codeNumber + 1;
  const uint32_t b = static_cast<uint32_t>(std::bit_width(a));
  for (uint32_t i = 1; i < b; ++i) PutBit(0);
  for (uint32_t i = b; i > 0; --i) PutBit(static_cast<uint32_t>(a >> (i - 1)));
}

void ZBUFFERBITS::PutUE(uint32_t v) { PutCode(v); }

void ZBUFFERBITS::PutSE(int32_t v) {
  // Widened first, since doubling a large 32-bit value would overflow.
  const int64_t wide = v;
  PutCode(wide > 0 ? static_cast<uint64_t>(2 * wide - 1) : static_cast<uint64_t>(-2 * wide));
}
