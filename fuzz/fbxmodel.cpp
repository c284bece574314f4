// The retained layer's text-FBX model reader (GRPMODELFBX): the bytes as a
// file under the graphics folder, loaded whole as the loader GRPMODEL loads
// one (the document, the object index, every record, the links and the
// finished object), then the object, its pictures and the material library
// thrown away after every input.
#include <filesystem>
#include <memory>
#include <string>

#include "FUZZ.h"
#include "GRPIMAGE.h"
#include "GRPMATERIAL.h"
#include "GRPMODELFBX.h"
#include "GRPOBJECT.h"
#include "RESOURCEFOLDERS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = FuzzFolder("fbxmodel");
  std::filesystem::create_directories(root + "/graphics");
  RESOURCEFOLDERS::Instance()->SetBase(root);
  WriteFuzzFile(root + "/graphics/fuzz.fbx", data, size);
  {
    GRPMODELFBX reader;
    std::unique_ptr<GRPOBJECT> object(reader.Load("fuzz.fbx", -1));
  }
  // The library only lists the pictures the materials named; the reader
  // made them.
  if (GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::FindInstance()) {
    for (auto& [name, image] : library->GetImages()) delete image;
    library->GetImages().clear();
  }
  GRPMATERIALLIBRARY::DestroyInstance();
  return 0;
}
