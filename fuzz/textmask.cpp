// Text value masks: any text a model file may give as a "UserMask", with any
// number. The mask is used as a format only when it takes exactly one
// double; the text written stays within 100 bytes.
#include <cstdlib>

#include "FUZZ.h"
#include "GRPTEXTCONTAINER.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZINPUT input(data, size);
  const double number = input.Take<double>();
  const std::string mask = input.Rest();
  if (GRPTEXTCONTAINER::FormatValue(mask, number).size() > 100) std::abort();
  return 0;
}
