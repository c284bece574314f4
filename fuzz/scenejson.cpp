// Scene and material JSON: the first byte picks a ".quorlscene" file (read
// into a scene of its own, under a texture root of the process's own) or a
// material description (made into a material of the library); the library
// and the caches are emptied after every input.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FUZZ.h"
#include "IMAGE.h"
#include "MATERIAL.h"
#include "MODEL.h"
#include "SCENE.h"

namespace {

// A texture root of the process's own, made once.
const std::string& Root() {
  static const std::string root = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quorl-fuzz-scenejson-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string(".");
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZINPUT input(data, size);
  const bool scene = input.Take<uint8_t>() & 1;
  const std::string text = input.Rest();
  QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(Root());
  if (scene) {
    std::ofstream(Root() + "/fuzz.quorlscene", std::ios::binary | std::ios::trunc) << text;
    QUORL::SCENE target;
    target.Load("fuzz.quorlscene");
    QUORL::SCENE::SetProcessActiveCamera(nullptr);
  } else {
    QUORL::MATERIAL::LIBRARY::Instance()->CreateFromJSON(text);
  }
  QUORL::MODEL::ClearCache();
  QUORL::MATERIAL::LIBRARY::Destroy();
  QUORL::IMAGECACHE::DestroyInstance();
  return 0;
}
