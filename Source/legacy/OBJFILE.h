// Whole files for the OBJ reader, through the graphics factory's file
// objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"

namespace OBJFILE {

inline GRPFACTORY* Graphics() {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  return factory ? factory->GetGraphicsFactory() : nullptr;
}

// The file opened and read whole, `bytes` of it in its data (0 for an empty
// file or one too large for memory); null when there is no file object, the
// file does not open or is larger than a model file may be (logged).
inline std::unique_ptr<GRPFILE> Read(const std::string& path, uint32_t& bytes) {
  bytes = 0;
  GRPFACTORY* graphics = Graphics();
  std::unique_ptr<GRPFILE> file(graphics ? graphics->CreateFile() : nullptr);
  if (!file || file->Open(path, GRPFILE::MODE_READ) != 0) return nullptr;
  if (!QUORL::FileWithinLimit(*file, QUORL::FILE_MODEL, "OBJFILE::Read")) return nullptr;
  bytes = file->ReadAll();
  if (!file->GetData()) bytes = 0;
  return file;
}

}  // namespace OBJFILE
