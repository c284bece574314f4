// The program's entry: the engine's entry runs the application, restarting
// it when asked. A game links its own CreateApplication; without one the
// engine's plain application runs. The answer is always 1: a run is judged
// by its log, not by its exit status.
#include "WIN32.h"

int main(int argc, char** argv) {
#ifndef _WIN32
  winapi::SetCommandLine(argc, argv);
#else
  (void)argc;
  (void)argv;
#endif
  return WinMain(nullptr, nullptr, nullptr, 1);
}
