// The readers GRPFILE3D::Load knows, by lower-case extension, in the order
// they are tested. A reader that is not part of this build yet has no maker:
// its files are refused with a log line.
#include "GRPFILE3D.h"
#include "GRPFILE3DFBX.h"
#include "GRPFILE3DOBJ.h"
#include "GRPFILE3DXML.h"

namespace {

GRPFILE3D* MakeFBX() { return new GRPFILE3DFBX; }

struct BUILTIN {
  const char* extension;
  GRPFILE3D* (*make)();
};

const BUILTIN builtIn[] = {
    {"obj", []() -> GRPFILE3D* { return new GRPFILE3DOBJ(); }},
    {"fbx", MakeFBX},
    {"xml", []() -> GRPFILE3D* { return new GRPFILE3DXML(); }},
};

}  // namespace

GRPFILE3D* GRPFILE3D::MakeBuiltInReader(const std::string& extension, bool& known) {
  for (const BUILTIN& entry : builtIn)
    if (extension == entry.extension) {
      known = true;
      return entry.make ? entry.make() : nullptr;
    }
  known = false;
  return nullptr;
}
