// How stb_image's PNG reader inflates a picture's image data. STB.cpp builds
// stb_image without its zlib decoder and hands the reader InflateForStbImage,
// which answers as stb_image's own decoder would on every input, faster.
//
//   BoundedMalloc ...      the allocation functions stb_image is given (STB.cpp)
//   StbImageInflate        stb_image's own zlib decoder, built alone (STBZLIB.cpp)
//   EngineInflate          the engine's inflater, where stb_image's agrees
//   InflateForStbImage     the one, else the other (STBINFLATE.cpp)
#pragma once

#include <cstddef>

namespace QUORL {
namespace STB {

// stb_image's allocations, counted against the decode's allowance.
void* BoundedMalloc(size_t bytes);
void* BoundedRealloc(void* block, size_t bytes);
void BoundedFree(void* block);

// Inflates length bytes of zlib data (raw Deflate data when parseHeader is 0)
// into a BoundedMalloc block of initialSize bytes grown as needed; outLength
// gets the bytes written. On failure the answer is null, and failure is
// stb_image's reason (null when it gave none: an allocation refused).
char* StbImageInflate(const char* buffer, int length, int initialSize, int* outLength, int parseHeader,
                      const char*& failure);

// What StbImageInflate answers, when the engine's inflater decodes the
// stream whole on terms on which stb_image's decoder gives the same bytes, in
// the block stb_image would end with, grown by the same steps; null when the
// stream is left to stb_image, having kept nothing allocated.
char* EngineInflate(const char* buffer, int length, int initialSize, int* outLength, int parseHeader);

// Same contract as StbImageInflate and the same answer on every input:
// EngineInflate's, else StbImageInflate's.
char* InflateForStbImage(const char* buffer, int length, int initialSize, int* outLength, int parseHeader,
                         const char*& failure);

}  // namespace STB
}  // namespace QUORL
