// Linked into every fuzz target and the seed replay: a quiet debug printer,
// and the scratch folders the targets write their files in (removed, with
// those files, as the process ends).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "FUZZ.h"
#include "LOG.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every refused input logs a line; printing them would slow the run
  // without telling anything.
  QUORL::DEBUG::SetLevel(QUORL::DEBUG::LEVEL_ERROR + 1);
  return 0;
}

namespace {

// The folders FuzzFolder made, removed with their files as the process ends.
std::map<std::string, std::string>& MadeFolders() {
  static std::map<std::string, std::string> made;
  return made;
}

void RemoveMadeFolders() {
  std::error_code ignored;
  for (const auto& [name, folder] : MadeFolders())
    if (folder != ".") std::filesystem::remove_all(folder, ignored);
}

}  // namespace

std::string FuzzFolder(const std::string& name) {
  std::map<std::string, std::string>& made = MadeFolders();
  if (made.empty()) std::atexit(RemoveMadeFolders);  // after the map is made: runs before it goes
  std::string& folder = made[name];
  if (folder.empty()) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quorl-fuzz-" + name + "-XXXXXX";
    folder = mkdtemp(pattern.data()) ? pattern : std::string(".");
  }
  return folder;
}

void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
