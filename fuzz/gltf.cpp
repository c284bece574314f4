// The reader of glTF 2.0 models in their JSON form: the bytes as a file of a
// folder of the process's own, loaded whole (parse, then every build step) into
// a new object; the object and the cache's prototype go after every input.
#include <string>

#include "FUZZ.h"
#include "MODEL.h"
#include "OBJECT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder("gltf") + "/fuzz.gltf";
  WriteFuzzFile(path, data, size);
  delete QUORL::MODEL::LoadGLTF(path.c_str(), 0);
  QUORL::MODEL::ClearCache();
  return 0;
}
