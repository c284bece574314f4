// The reader of binary glTF containers: the bytes as a file of a folder of the
// process's own, loaded whole (parse, then every build step) into a new object;
// the object and the cache's prototype go after every input.
#include <string>

#include "FUZZ.h"
#include "MODEL.h"
#include "OBJECT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder("glb") + "/fuzz.glb";
  WriteFuzzFile(path, data, size);
  delete QUORL::MODEL::LoadGLB(path.c_str(), 0);
  QUORL::MODEL::ClearCache();
  return 0;
}
