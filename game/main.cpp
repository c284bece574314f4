// The program's entry: the engine's entry runs the application, restarting
// it when asked. The application is the card game, made here, outside the
// game's library, so that tests may supply an application of their own. The
// answer is always 1: a run is judged by its log, not by its exit status.
//
// The log shows information, warnings and errors; "--verbose" adds the
// verbose lines (every object the teardown frees, each step of the start).
#include <new>
#include <string_view>

#include "GLOAMWICK.h"
#include "LOG.h"
#include "WIN32.h"

QUORL::APPLICATION* CreateApplication() { return new (std::nothrow) GLOAMWICK; }

int main(int argc, char** argv) {
  bool verbose = false;
  for (int i = 1; i < argc; ++i) verbose = verbose || std::string_view(argv[i]) == "--verbose";
  QUORL::DEBUG::SetLevel(verbose ? QUORL::DEBUG::LEVEL_VERBOSE : QUORL::DEBUG::LEVEL_INFO);
#ifndef _WIN32
  winapi::SetCommandLine(argc, argv);
#endif
  return WinMain(nullptr, nullptr, nullptr, 1);
}
