#include "image/PICTUREFILE.h"

#include <cstdint>
#include <memory>

#include "FACTORY.h"
#include "GRPFILE.h"
#include "LOG.h"

namespace QUORL {

bool WritePictureFile(const std::string& path, const void* bytes, size_t length, const char* source) {
  FACTORY* factory = FACTORY::Instance();
  std::unique_ptr<GRPFILE> file(factory ? factory->CreateFile() : nullptr);
  if (!file || length > UINT32_MAX || file->Create(path) != 0) {
    DEBUG::Print(4, source, "Unable to create %s", path.c_str());
    return false;
  }
  // The file layer's Write answers nothing: where the file ends tells
  // whether every byte went in.
  if (length) file->Write(bytes, uint32_t(length));
  const bool whole = file->GetPosition() == length;
  if (file->Close() != 0 || !whole) {
    DEBUG::Print(4, source, "Unable to write %s", path.c_str());
    return false;
  }
  return true;
}

}  // namespace QUORL
