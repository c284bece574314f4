// The OBJ reader and the MTL library reader it calls, over any bytes: the
// input is split at its first NUL into a model and the material library it
// names ("mtllib fuzz.mtl" reads it), both written below a "graphics" folder
// of the target's own and loaded as the game loads them. Whatever the
// bytes, the load ends, reads nothing outside its files and leaves an
// object whose elements all have meshes within their own vertices.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FUZZ.h"
#include "GRPELEMENT.h"
#include "GRPFILE3DOBJ.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPOBJECT.h"
#include "RESOURCEFOLDERS.h"

namespace {

// The folder the files go to, made once and removed at exit (the path is
// kept where no static destructor reaches it before the removal).
const std::string& Root() {
  static const std::string* root = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorlfuzzobjXXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::filesystem::create_directories(pattern + "/graphics");
    auto* made = new std::string(pattern);
    std::atexit([] { std::filesystem::remove_all(Root()); });
    return made;
  }();
  return *root;
}

void WriteFile(const std::string& path, const char* bytes, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes, static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const char* split = static_cast<const char*>(std::memchr(text, 0, size));
  const size_t modelSize = split ? static_cast<size_t>(split - text) : size;
  const size_t librarySize = split ? size - modelSize - 1 : 0;
  WriteFile(Root() + "/graphics/fuzz.obj", text, modelSize);
  WriteFile(Root() + "/graphics/fuzz.mtl", split ? split + 1 : "", librarySize);
  RESOURCEFOLDERS::Instance()->SetBase(Root());

  GRPFILE3DOBJ reader;
  std::unique_ptr<GRPOBJECT> object(reader.Load("fuzz.obj"));
  if (object) {
    ZVECTOR<GRPELEMENT*>& elements = object->GetElements();
    for (uint32_t i = 0; i < elements.GetSize(); i++) {
      GRPMESH* mesh = elements.FastGet(i) ? elements.FastGet(i)->GetMesh() : nullptr;
      if (!mesh) continue;
      const uint32_t* indices = mesh->GetIndices();
      for (int32_t k = 0; indices && k < mesh->GetIndexCount(); k++)
        if (indices[k] >= static_cast<uint32_t>(mesh->GetVertexCount())) std::abort();
    }
  }
  object.reset();
  GRPMATERIALLIBRARY::DestroyInstance();
  return 0;
}
