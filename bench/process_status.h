// What the kernel says of the running process, for the one-load-per-process
// harnesses: its memory lines and its count of minor page faults (each the
// first touch of a fresh page); and the thread's CPU time, for paired lines.
#pragma once

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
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

// This thread's CPU time, in milliseconds: for sides timed in turn inside one
// process, where the shared machine's load spreads wall times far more.
inline double ThreadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

inline long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}
