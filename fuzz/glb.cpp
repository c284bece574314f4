// The reader of binary glTF containers: the bytes as a file of the process's own
// folder, loaded whole (parse, then every build step) into a new object; the
// object and the cache's prototype go after every input.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FUZZ.h"
#include "MODEL.h"
#include "OBJECT.h"

namespace {

// The file every input is written to, in a folder made once.
const std::string& Path() {
  static const std::string path = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quorl-fuzz-glb-XXXXXX";
    return (mkdtemp(pattern.data()) ? pattern : std::string(".")) + "/fuzz.glb";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(Path(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  delete QUORL::MODEL::LoadGLB(Path().c_str(), 0);
  QUORL::MODEL::ClearCache();
  return 0;
}
