// How stb_image's PNG reader inflates a picture's image data. STB.cpp builds
// stb_image without its zlib decoder and hands the reader InflateForStbImage,
// which answers as stb_image's own decoder would on every input, faster.
//
//   BoundedMalloc ...      the allocation functions stb_image is given (STB.cpp)
//   ZeroedMalloc ...       the same, zeroing what they hand out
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

// The same with every byte a block gains zeroed: what a decoder's output
// block holds where the decoder never wrote is then 0, never what the heap
// held before. stb_image's zlib decoder allocates through these, and so do
// its other decoders where they may leave bytes unwritten (STB.cpp).
void* ZeroedMalloc(size_t bytes);
void* ZeroedRealloc(void* block, size_t bytes);

// Inflates length bytes of zlib data (raw Deflate data when parseHeader is 0)
// into a BoundedMalloc block of initialSize bytes grown as needed; outLength
// gets the bytes written. On failure the answer is null, and failure is
// stb_image's reason (null when it gave none: an allocation refused).
char* StbImageInflate(const char* buffer, int length, int initialSize, int* outLength, int parseHeader,
                      const char*& failure);

// What StbImageInflate answers, when the engine's inflater decodes the
// stream whole on terms on which stb_image's decoder gives the same bytes, in
// the block stb_image would end with, grown by the same steps; null when the
// stream is left to stb_image, having kept nothing allocated. result, when
// given, receives the inflater's code (INFLATE.h).
char* EngineInflate(const char* buffer, int length, int initialSize, int* outLength, int parseHeader,
                    int* result = nullptr);

// Same contract as StbImageInflate: EngineInflate's answer, else
// StbImageInflate's, but for one kind of stream. Deflate's distance codes 30
// and 31 stand for no distance; stb_image's decoder reads them as distance 0
// and copies bytes of its block that nothing wrote. A stream in which the
// engine's inflater meets one is refused with a log line, never handed to
// stb_image's decoder (failure: "bad distance code").
char* InflateForStbImage(const char* buffer, int length, int initialSize, int* outLength, int parseHeader,
                         const char*& failure);

}  // namespace STB
}  // namespace QUORL
