// The older layer's text FBX reader: the bytes as a file under the graphics
// folder, read whole into an object of its own (dictionary, objects,
// connections, curves), both thrown away after every input.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FUZZ.h"
#include "GRPFILE3DFBX.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECT.h"
#include "RESOURCEFOLDERS.h"

namespace {

// A resource root of the process's own, made once.
const std::string& Root() {
  static const std::string root = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quorl-fuzz-fbxmodel-XXXXXX";
    const std::string made = mkdtemp(pattern.data()) ? pattern : std::string(".");
    std::filesystem::create_directories(made + "/graphics");
    return made;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RESOURCEFOLDERS::Instance()->SetBase(Root());
  std::ofstream(Root() + "/graphics/fuzz.fbx", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  {
    GRPOBJECT object;
    GRPFILE3DFBX reader;
    reader.SetObject(&object);
    reader.Load("fuzz.fbx");
  }
  GRPMATERIALLIBRARY::DestroyInstance();
  return 0;
}
