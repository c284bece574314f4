// The seed replay's table of fuzz targets (made at build time, see
// CMakeLists.txt): each target's name, its entry and how many times the
// entry reads an input whole.
#pragma once

#include <cstddef>
#include <cstdint>

struct FUZZENTRY {
  const char* name;
  int (*entry)(const uint8_t* data, size_t size);
  int reads;
};

// Ends with a null name.
extern const FUZZENTRY fuzzEntries[];
