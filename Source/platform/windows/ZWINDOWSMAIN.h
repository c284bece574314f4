// The Windows main object: the message pump of the main loop, the command
// line, dropped files, COM for the process's life, the interrupt (Ctrl+C,
// SIGINT) and the operating-system shutdown request (which this program
// never carries out).
//
// The window's close and an interrupt both end the program by user request
// (exit reason 3) and set the process's stop request (STOPREQUEST.h) at
// once, so long work on any thread gives up instead of holding the end.
#pragma once

#include "FRAMEPACER.h"
#include "ZMAIN.h"

class ZWINDOWSMAIN : public ZMAIN {
 public:
  // Initialises COM and takes the interrupt.
  ZWINDOWSMAIN();
  // Gives the interrupt back, releases COM and empties the argument map.
  ~ZWINDOWSMAIN() override;

  // Turns an interrupt seen since the last step into a quit by user
  // request, drains every waiting window message (typed characters, dropped
  // files, quit, paint and close get their action first), then, while the
  // application has no exit reason, its Update and a sleep: the rest of the
  // frame's share at the configured frame rate ("framerate"), else a
  // zero-length one.
  bool Step() override;
  // The command line split into arguments, each stored as UTF-8.
  int ParseCommandLine() override;
  // Logs the request and answers false: the host is never shut down, so the
  // process token the sequence starts with is never granted.
  bool Shutdown(int32_t mode) override;
  // Hands the dropped files' UTF-8 paths, in drop order, to the application.
  int OnDropFiles(void* drop) override;

 private:
  FRAMEPACER pacer;
  int pacedRate = 0;
};
