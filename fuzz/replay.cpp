// The seed replay: runs one fuzz target's entry on every file named, or on
// every file of the folders named (sorted, so a run repeats), the way
// libFuzzer runs a file: the bytes in a block of exactly their size, so that
// a read past the end is caught. A crash or a sanitizer report fails it, and
// so does a seed that takes longer than QUORL_REPLAY_SECONDS (1 s in an
// optimised build, 10 s under the sanitizers or unoptimised) for each time
// the target reads it whole (a GIF is read three times) of processor
// time (the program's own, so a machine busy with other work does not fail
// it; every decoder works on the thread that calls it) or, in an
// optimised build without sanitizers, a replay whose peak memory grows
// more than QUORL_REPLAY_MEGABYTES (300 MB) past the program's own before
// the first seed: every input answers quickly and small, whatever it holds.
//
//   fuzz_replay NAME PATH...
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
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

// The processor time the process has used so far, user and system.
double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process's peak resident memory so far, in MB.
long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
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
  const long baseline = PeakMegabytes();
  int slow = 0;
  for (const std::filesystem::path& input : inputs) {
    const auto start = std::chrono::steady_clock::now();
    const double startProcessor = ProcessorSeconds();
    if (!Replay(*target, input)) {
      std::fprintf(stderr, "fuzz_replay: cannot read %s\n", input.c_str());
      return 1;
    }
    const double seconds = ProcessorSeconds() - startProcessor;
    const int bound = QUORL_REPLAY_SECONDS * target->reads;
    if (seconds > bound) {
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(stderr, "fuzz_replay: %s took %.2f s of processor time (%.2f s in all), more than %d s (%d reads)\n",
                   input.c_str(), seconds, wall, bound, target->reads);
      ++slow;
    }
    if (QUORL_REPLAY_MEGABYTES > 0 && PeakMegabytes() - baseline > QUORL_REPLAY_MEGABYTES) {
      std::fprintf(stderr, "fuzz_replay: the peak memory grew past %d MB with %s\n", QUORL_REPLAY_MEGABYTES,
                   input.c_str());
      return 1;
    }
  }
  if (slow) return 1;
  std::printf("fuzz_replay %s: %zu inputs replayed\n", target->name, inputs.size());
  return 0;
}
