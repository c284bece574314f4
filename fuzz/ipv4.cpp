// IPv4 text: any text read as an address (an accepted one must write back
// to text that reads as the same address) and as an address and mask pair.
#include <cstdlib>

#include "BASE64.h"
#include "FUZZ.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZINPUT input(data, size);
  const std::string address = input.TakeText(64);
  const std::string mask = input.Rest();

  uint32_t value = 0;
  if (TextToIPv4(address, value)) {
    uint32_t again = 0;
    if (!TextToIPv4(IPv4ToText(value), again) || again != value) std::abort();
  } else if (value != 0) {
    std::abort();  // a refused text answers 0
  }
  GetBroadcastAddress(address, mask);
  return 0;
}
