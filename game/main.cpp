// The program's entry: the engine's entry runs the application, restarting
// it when asked. The application is the card game, made here, outside the
// game's library, so that tests may supply an application of their own. The
// answer is always 1: a run is judged by its log, not by its exit status.
#include <new>

#include "GLOAMWICK.h"
#include "WIN32.h"

QUORL::APPLICATION* CreateApplication() { return new (std::nothrow) GLOAMWICK; }

int main(int argc, char** argv) {
#ifndef _WIN32
  winapi::SetCommandLine(argc, argv);
#else
  (void)argc;
  (void)argv;
#endif
  return WinMain(nullptr, nullptr, nullptr, 1);
}
