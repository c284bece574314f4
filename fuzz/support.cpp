// Linked into every fuzz target and the seed replay: a quiet debug printer.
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

std::string FuzzFolder(const std::string& name) {
  static std::map<std::string, std::string> made;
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
