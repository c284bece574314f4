// Adler-32 of the inflater's output, 32 bytes at a time with SSE2 (part of
// every x86-64 processor).
#include "INFLATE.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t MODULUS = 65521;
// The longest run whose sums cannot pass 32 bits before they are reduced:
// 255 n (n + 1) / 2 + (n + 1) (MODULUS - 1) < 2^32; a multiple of 32.
constexpr size_t RUN = 5536;

void AddScalar(uint32_t& s1, uint32_t& s2, const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    s1 += bytes[i];
    s2 += s1;
  }
}

#if defined(__SSE2__)

inline uint32_t SumLanes(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

// length is a multiple of 32 and at most RUN. Over a block of 32 bytes s2
// grows by 32 x s1 before the block plus 32 x byte 0 + 31 x byte 1 + ...
void AddBlocks(uint32_t& s1, uint32_t& s2, const uint8_t* bytes, size_t length) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsHigh = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
  const __m128i weightsMid1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i weightsMid2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightsLow = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  const size_t blocks = length / 32;
  __m128i sumsBefore = _mm_cvtsi32_si128(static_cast<int>(s1 * blocks));  // s1 at each block start
  __m128i byteSums = zero;
  __m128i weighted = _mm_cvtsi32_si128(static_cast<int>(s2));
  for (size_t i = 0; i < blocks; ++i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32 * i + 16));
    sumsBefore = _mm_add_epi32(sumsBefore, byteSums);
    byteSums = _mm_add_epi32(byteSums, _mm_add_epi32(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)));
    __m128i w = _mm_madd_epi16(_mm_unpacklo_epi8(a, zero), weightsHigh);
    w = _mm_add_epi32(w, _mm_madd_epi16(_mm_unpackhi_epi8(a, zero), weightsMid1));
    w = _mm_add_epi32(w, _mm_madd_epi16(_mm_unpacklo_epi8(b, zero), weightsMid2));
    w = _mm_add_epi32(w, _mm_madd_epi16(_mm_unpackhi_epi8(b, zero), weightsLow));
    weighted = _mm_add_epi32(weighted, w);
  }
  weighted = _mm_add_epi32(weighted, _mm_slli_epi32(sumsBefore, 5));
  s1 += SumLanes(byteSums);
  s2 = SumLanes(weighted);
}

#endif

}  // namespace

uint32_t Adler32(const uint8_t* bytes, size_t length) {
  uint32_t s1 = 1;
  uint32_t s2 = 0;
  while (length > 0) {
    const size_t run = length < RUN ? length : RUN;
#if defined(__SSE2__)
    const size_t whole = run & ~size_t{31};
    AddBlocks(s1, s2, bytes, whole);
    AddScalar(s1, s2, bytes + whole, run - whole);
#else
    AddScalar(s1, s2, bytes, run);
#endif
    s1 %= MODULUS;
    s2 %= MODULUS;
    bytes += run;
    length -= run;
  }
  return s2 << 16 | s1;
}
