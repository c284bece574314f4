// Linked into every fuzz target and the seed replay: a quiet debug printer.
#include "FUZZ.h"
#include "LOG.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every refused input logs a line; printing them would slow the run
  // without telling anything.
  QUORL::DEBUG::SetLevel(QUORL::DEBUG::LEVEL_ERROR + 1);
  return 0;
}
