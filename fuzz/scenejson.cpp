// Scene and material JSON: the first byte picks a ".quorlscene" file (read
// into a scene of its own, under a texture root of the process's own) or a
// material description (made into a material of the library); the library
// and the caches are emptied after every input.
#include <string>

#include "FUZZ.h"
#include "IMAGE.h"
#include "MATERIAL.h"
#include "MODEL.h"
#include "SCENE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZINPUT input(data, size);
  const bool scene = input.Take<uint8_t>() & 1;
  const std::string text = input.Rest();
  const std::string root = FuzzFolder("scenejson");
  QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(root);
  if (scene) {
    WriteFuzzFile(root + "/fuzz.quorlscene", reinterpret_cast<const uint8_t*>(text.data()), text.size());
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
