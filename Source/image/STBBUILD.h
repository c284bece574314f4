// How stb_image is compiled in the two units that hold it (STB.cpp, and
// STBZLIB.cpp for its zlib decoder alone): its functions static, its
// allocations counted by the bounded functions of STBINFLATE.h, and the
// warnings of stb's sources silenced between QUORL_STB_SOURCES_BEGIN and
// QUORL_STB_SOURCES_END.
#pragma once

#include "image/STBINFLATE.h"

#define STB_IMAGE_STATIC
#define STBI_MALLOC(bytes) QUORL::STB::BoundedMalloc(bytes)
#define STBI_REALLOC(block, bytes) QUORL::STB::BoundedRealloc(block, bytes)
#define STBI_FREE(block) QUORL::STB::BoundedFree(block)

// clang-format off
#define QUORL_STB_SOURCES_BEGIN                                   \
  _Pragma("GCC diagnostic push")                                  \
  _Pragma("GCC diagnostic ignored \"-Wunused-function\"")         \
  _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"") \
  _Pragma("GCC diagnostic ignored \"-Wsign-compare\"")            \
  _Pragma("GCC diagnostic ignored \"-Wunused-but-set-variable\"")
#define QUORL_STB_SOURCES_END _Pragma("GCC diagnostic pop")
// clang-format on
