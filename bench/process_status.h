// What the kernel says of the running process, for the one-load-per-process
// harnesses: its memory lines and its count of minor page faults (each the
// first touch of a fresh page).
#pragma once

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A line of /proc/self/status ("VmRSS:", "VmHWM:"), in bytes.
inline std::size_t Status(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10) * 1024;
  return 0;
}

inline long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}
