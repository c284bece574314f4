// Files built into the engine: the GLSL sources and program lists below
// Source/gl/shaders, named by their path there ("legacy/Basic.vert",
// "entity/common/camera.glsl", "entity/programs.txt").
#pragma once

#include <cstddef>

namespace QUORL::EMBEDDED {

struct FILE {
  const char* path;
  const char* text;
  size_t size;
};

const FILE* Files();
size_t FileCount();
// The file of that path, or null.
const FILE* Find(const char* path);

}  // namespace QUORL::EMBEDDED
