// Program entry. The engine's application frame and main loop are not part of
// the build yet, so the program only reports that and ends with the status the
// engine's entry always returns.
#include "LOG.h"

int main() {
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "main", "%s",
                      "The engine's application frame is not built yet: nothing to run.");
  return 1;
}
