// The seed replay: runs one fuzz target's entry on every file named, or on
// every file of the folders named (sorted, so a run repeats), the way
// libFuzzer runs a file: the bytes in a block of exactly their size, so that
// a read past the end is caught. A crash or a sanitizer report fails it.
//
//   fuzz_replay NAME PATH...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "REPLAY.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

const FUZZENTRY* FindEntry(const char* name) {
  for (const FUZZENTRY* entry = fuzzEntries; entry->name; ++entry)
    if (std::strcmp(entry->name, name) == 0) return entry;
  return nullptr;
}

std::vector<std::filesystem::path> ListInputs(int count, char** paths) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 0; i < count; ++i) {
    const std::filesystem::path path(paths[i]);
    if (!std::filesystem::is_directory(path)) {
      inputs.push_back(path);
      continue;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(path))
      if (item.is_regular_file()) files.push_back(item.path());
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
  }
  return inputs;
}

bool Replay(const FUZZENTRY& target, const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // A block of its own, exactly the input's size (of none for an empty one).
  std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), data.get());
  target.entry(data.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s NAME PATH...\n", argv[0]);
    return 2;
  }
  const FUZZENTRY* target = FindEntry(argv[1]);
  if (!target) {
    std::fprintf(stderr, "fuzz_replay: no target '%s'\n", argv[1]);
    return 2;
  }
  const std::vector<std::filesystem::path> inputs = ListInputs(argc - 2, argv + 2);
  if (inputs.empty()) {
    std::fprintf(stderr, "fuzz_replay: no inputs for '%s'\n", argv[1]);
    return 1;
  }
  LLVMFuzzerInitialize(&argc, &argv);
  for (const std::filesystem::path& input : inputs) {
    if (!Replay(*target, input)) {
      std::fprintf(stderr, "fuzz_replay: cannot read %s\n", input.c_str());
      return 1;
    }
  }
  std::printf("fuzz_replay %s: %zu inputs replayed\n", target->name, inputs.size());
  return 0;
}
