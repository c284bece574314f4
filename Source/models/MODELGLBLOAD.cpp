// QUORL::MODEL::LoadGLB: a new object from a ".glb" file.
//
// The file's bytes are taken over from the file object and live until the
// binary parse is over; the reader only points into them.
#include <memory>

#include "FACTORY.h"
#include "GRPFILE.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MODEL.h"
#include "MODELGLB.h"
#include "OBJECT.h"
#include "TEXTURE.h"

namespace QUORL {

OBJECT* MODEL::LoadGLB(const char* path, int32_t clip) {
  const char* source = "QUORL::MODEL::LoadGLB";
  const std::string resolved = path ? path : "";
  GRPFILE* file = FACTORY::Instance()->CreateFile();
  if (!file || file->Open(resolved, GRPFILE::MODE_READ) != 0) {
    DEBUG::Print(4, source, "Unable to open file: %s", resolved.c_str());
    delete file;
    return nullptr;
  }
  MODELGLB reader;
  reader.SetFileName(file->GetFileName());
  MATERIAL::LIBRARY::Instance();  // sets the texture root
  const std::string& root = TEXTURE::GetRoot();
  if (!root.empty() && resolved.compare(0, root.size(), root) == 0) reader.SetModelPath(resolved.substr(root.size()));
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
