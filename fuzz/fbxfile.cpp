// The retained layer's text FBX file reader (GRPFILE3DFBX): the bytes as a
// file under the graphics folder, read whole into an object of its own
// (dictionary, objects, connections, curves), both thrown away after every
// input.
#include <filesystem>
#include <string>

#include "FUZZ.h"
#include "GRPFILE3DFBX.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECT.h"
#include "RESOURCEFOLDERS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = FuzzFolder("fbxfile");
  std::filesystem::create_directories(root + "/graphics");
  RESOURCEFOLDERS::Instance()->SetBase(root);
  WriteFuzzFile(root + "/graphics/fuzz.fbx", data, size);
  {
    GRPOBJECT object;
    GRPFILE3DFBX reader;
    reader.SetObject(&object);
    reader.Load("fuzz.fbx");
  }
  GRPMATERIALLIBRARY::DestroyInstance();
  return 0;
}
