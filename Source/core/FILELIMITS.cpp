// The per-kind file limits (see FILELIMITS.h).
#include "FILELIMITS.h"

#include "GRPFILE.h"
#include "LOG.h"

namespace QUORL {

// A kind outside the table gives an empty string, so the result can go straight into a "%s".
const char* FileKindName(FILEKIND kind) {
  static const char* const names[FILE_KINDS] = {"picture", "model", "font", "sound", "page", "configuration", "data",
                                                   "shader"};
  return kind >= 0 && kind < FILE_KINDS ? names[kind] : "";
}

// A size equal to the limit passes. The kind indexes the limit table unchecked, so it must be one
// of the FILE_KINDS values.
bool SizeWithinLimit(const std::string& path, uint64_t size, FILEKIND kind, const char* source) {
  if (size <= MAX_FILE_BYTES[kind]) return true;
  DEBUG::Print(DEBUG::LEVEL_ERROR, source, "%s refused: %llu bytes, more than the %llu a %s file may hold",
               path.c_str(), static_cast<unsigned long long>(size),
               static_cast<unsigned long long>(MAX_FILE_BYTES[kind]), FileKindName(kind));
  return false;
}

bool FileWithinLimit(GRPFILE& file, FILEKIND kind, const char* source) {
  return SizeWithinLimit(file.GetPath(), file.GetFullSize(), kind, source);
}

// The limit is tested before ReadAll allocates its buffer. A result of 0 can mean a refused file
// as well as an empty one or a failed allocation.
uint32_t ReadAllWithin(GRPFILE& file, FILEKIND kind, const char* source) {
  return FileWithinLimit(file, kind, source) ? file.ReadAll() : 0;
}

}  // namespace QUORL
