// The readers GRPMODEL::Load knows, by lower-case extension, in the order
// they are tested. A reader that is not part of this build yet has no maker:
// its files are refused with a log line.
#include "GRPMODEL.h"
#include "GRPMODELFBX.h"
#include "GRPMODELXML.h"

namespace {

struct BUILTIN {
  const char* extension;
  GRPMODEL* (*make)();
};

const BUILTIN builtIn[] = {
    {"fbx", []() -> GRPMODEL* { return new GRPMODELFBX(); }},
    {"xml", []() -> GRPMODEL* { return new GRPMODELXML(); }},
};

}  // namespace

GRPMODEL* GRPMODEL::MakeBuiltInReader(const std::string& extension, bool& known) {
  for (const BUILTIN& entry : builtIn)
    if (extension == entry.extension) {
      known = true;
      return entry.make ? entry.make() : nullptr;
    }
  known = false;
  return nullptr;
}
