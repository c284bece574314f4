// The seed replay's table of fuzz targets (made at build time, see
// CMakeLists.txt): each target's name and its entry.
#pragma once

#include <cstddef>
#include <cstdint>

struct FUZZENTRY {
  const char* name;
  int (*entry)(const uint8_t* data, size_t size);
};

// Ends with a null name.
extern const FUZZENTRY fuzzEntries[];
