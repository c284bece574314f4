// stb_image's own zlib decoder, compiled alone: the reference whose answers
// InflateForStbImage gives (STBINFLATE.h), and the decoder of every stream
// the engine's inflater leaves to it.
#include "image/STBBUILD.h"
#include "image/STBINFLATE.h"

// Its blocks are zeroed: a stream it is handed may read back from bytes it
// never wrote (the engine's inflater refuses those it finds), which are
// then 0.
#undef STBI_MALLOC
#undef STBI_REALLOC
#define STBI_MALLOC(bytes) QUORL::STB::ZeroedMalloc(bytes)
#define STBI_REALLOC(block, bytes) QUORL::STB::ZeroedRealloc(block, bytes)

QUORL_STB_SOURCES_BEGIN
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_JPEG
#define STBI_NO_PNG
#define STBI_NO_BMP
#define STBI_NO_PSD
#define STBI_NO_TGA
#define STBI_NO_GIF
#define STBI_NO_PIC
#define STBI_NO_PNM
#define STBI_SUPPORT_ZLIB
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
QUORL_STB_SOURCES_END

namespace QUORL {
namespace STB {

char* StbImageInflate(const char* buffer, int length, int initialSize, int* outLength, int parseHeader,
                      const char*& failure) {
  stbi__g_failure_reason = nullptr;
  char* inflated = stbi_zlib_decode_malloc_guesssize_headerflag(buffer, length, initialSize, outLength, parseHeader);
  failure = inflated == nullptr ? stbi__g_failure_reason : nullptr;
  return inflated;
}

}  // namespace STB
}  // namespace QUORL
