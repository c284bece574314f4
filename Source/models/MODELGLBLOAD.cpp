// QUORL::MODEL::LoadGLB: a new object from a ".glb" file.
//
// The file's bytes are taken over from the file object and live until the
// binary parse is over; the reader only points into them.
#include <memory>

#include "GRPFILE.h"
#include "LOG.h"
#include "MODEL.h"
#include "MODELGLB.h"
#include "OBJECT.h"

namespace QUORL {

OBJECT* MODEL::LoadGLB(const char* path, int32_t clip) {
  const char* source = "QUORL::MODEL::LoadGLB";
  const std::string resolved = path ? path : "";
  MODELGLB reader;
  GRPFILE* file = reader.OpenModelFile(resolved, source);
  if (!file) return nullptr;
  const uint32_t size = file->ReadAll();
  std::unique_ptr<unsigned char[]> bytes(size ? file->ReleaseData() : nullptr);
  delete file;

  std::string error;
  if (!reader.CheckFormat(reinterpret_cast<const char*>(bytes.get()), bytes ? size : 0, error)) {
    DEBUG::Print(4, source, "%s", error.c_str());
    return nullptr;
  }
  reader.CreateObject(clip);
  reader.ParseBinary(bytes.get(), size);
  bytes.reset();
  OBJECT* object = reader.TakeObject();
  if (object) object->GetPlayer().SwitchTo(0);
  return object;
}

}  // namespace QUORL
