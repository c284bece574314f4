// The configuration file in both of its forms: the first byte chooses the
// INI reader or the JSON one; the rest is the file's text. The shared
// settings a line sets are put back after every input.
#include "FUZZ.h"
#include "GRPCONFIG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZINPUT input(data, size);
  const bool json = input.Take<uint8_t>() & 1;
  std::string text = input.Rest();
  GRPCONFIG config;
  if (json) {
    config.ReadJSON(text);
  } else {
    // As read from a file: the text ends at its first zero byte.
    text.resize(strnlen(text.c_str(), text.size()));
    config.ReadINI(text);
  }
  GRPCONFIG::ResetSettings();
  return 0;
}
