// Linked into every fuzz target: a quiet debug printer, and a platform
// without services (the readers under test get their bytes from memory, so
// nothing asks the platform factory for files).
#include "FACTORY.h"
#include "FUZZ.h"
#include "LOG.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every refused input logs a line; printing them would slow the run
  // without telling anything.
  QUORL::DEBUG::SetLevel(QUORL::DEBUG::LEVEL_ERROR + 1);
  return 0;
}

namespace QUORL {
FACTORY* CreatePlatformFactory() { return nullptr; }
}  // namespace QUORL
