// Files for the OBJ reader, through the graphics factory's file objects:
// read whole (a material library) or a piece at a time (a model).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "MODELBUDGET.h"
#include "OBJSCAN.h"

namespace OBJFILE {

inline GRPFACTORY* Graphics() {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  return factory ? factory->GetGraphicsFactory() : nullptr;
}

// The file opened; null when there is no file object, the file does not
// open or it is larger than a model file may be (logged).
inline std::unique_ptr<GRPFILE> Open(const std::string& path) {
  GRPFACTORY* graphics = Graphics();
  std::unique_ptr<GRPFILE> file(graphics ? graphics->CreateFile() : nullptr);
  if (!file || file->Open(path, GRPFILE::MODE_READ) != 0) return nullptr;
  if (!QUORL::FileWithinLimit(*file, QUORL::FILE_MODEL, "OBJFILE::Open")) return nullptr;
  return file;
}

// The file opened and read whole, `bytes` of it in its data (0 for an empty
// file or one too large for memory); null as for Open.
inline std::unique_ptr<GRPFILE> Read(const std::string& path, uint32_t& bytes) {
  bytes = 0;
  std::unique_ptr<GRPFILE> file = Open(path);
  if (!file) return nullptr;
  bytes = file->ReadAll();
  if (!file->GetData()) bytes = 0;
  return file;
}

// Every line of an open file from its start, as OBJSCAN::ForEachLine gives
// the lines of the file read whole, read a piece at a time into one small
// buffer: a model of many megabytes is not held whole, and its text costs no
// fresh memory of its size. False when the file cannot be read from its start
// or memory runs out. Once the model's budget refused the load
// (MODELBUDGET.h), the rest of the file is not read.
template <class VISIT>
bool ForEachLine(GRPFILE& file, VISIT&& visit) {
  file.SetPosition(0, GRPFILE::ORIGIN_START);
  if (file.GetPosition() != 0) return false;
  const auto read = [&file](char* into, size_t room) -> size_t {
    if (QUORL::MODELBUDGET::Refused()) return 0;
    return file.Read(into, static_cast<uint32_t>(room < UINT32_MAX ? room : UINT32_MAX));
  };
  return OBJSCAN::ForEachLineRead(read, visit);
}

}  // namespace OBJFILE
