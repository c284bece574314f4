// The Windows main object: the message pump of the main loop, the command
// line, dropped files, COM for the process's life and the operating-system
// shutdown request (which this program never carries out).
#pragma once

#include "FRAMEPACER.h"
#include "ZMAIN.h"

class ZWINDOWSMAIN : public ZMAIN {
 public:
  // Initialises COM.
  ZWINDOWSMAIN();
  // Releases COM and empties the argument map.
  ~ZWINDOWSMAIN() override;

  // Drains every waiting window message (typed characters, dropped files,
  // quit, paint and close get their action first), then, while the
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
