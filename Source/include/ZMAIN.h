// ZMAIN: the main object, owner of the process's outer life. Each cycle it
// takes the application (QUORL::APPLICATION::Instance), initialises it, runs
// the main loop until the application has an exit reason, shuts everything
// down in a fixed order and logs why the program ended. The entry repeats
// the cycle while the exit reason asks for a restart (6), so a restart
// rebuilds the application and every singleton.
//
// ZMAIN is platform-neutral; the platform's main object (ZWINDOWSMAIN)
// pumps the window messages, reads the command line and dropped files and
// answers the operating-system shutdown request. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class GRPAPPLICATION;

class ZMAIN {
 public:
  ZMAIN() = default;
  virtual ~ZMAIN() = default;
  ZMAIN(const ZMAIN&) = delete;
  ZMAIN& operator=(const ZMAIN&) = delete;

  // Clears the exit reason, parses the command line, takes the application
  // and initialises it; "Engine Version ..." on success.
  virtual bool Init();
  // Steps until a step answers false. True.
  virtual bool Run();
  // One pass of the main loop: the application's Update.
  virtual bool Step();
  // Ends the application, destroys it with the input manager, logs the exit
  // reason, destroys the log, the platform factory and the resource
  // folders, and forgets the stop request (STOPREQUEST.h); for reason 4
  // answers Shutdown, else true. When the application
  // left a thread running on what it built (ThreadsStillRunning), nothing
  // is destroyed: the exit reason's line is logged and the process ends
  // there with the entry's answer.
  virtual bool End();
  // Fills the argument map; answers the number of arguments (0 here).
  virtual int ParseCommandLine() { return 0; }
  // Shuts the operating system down by mode (1 reboot, 2 log off, 3 power
  // off); false when it does not.
  virtual bool Shutdown(int32_t mode) = 0;
  // Hands dropped files to the application; answers their number (0 here).
  virtual int OnDropFiles(void* drop) {
    (void)drop;
    return 0;
  }
  // Sets exit reason 6 on the application (the first reason still wins). True.
  virtual bool RequestRestart();
  virtual int32_t GetExitReason() { return exitReason; }
  virtual GRPAPPLICATION* GetApplication() { return application; }
  // Whether the command line held exactly this argument.
  virtual bool HasArgument(const std::string& argument);

  int32_t GetShutdownMode() const { return shutdownMode; }
  const std::map<std::string, std::string>& GetArguments() const { return arguments; }

  // The closing line ZMAIN::End logs for an exit reason; null above 6.
  static const char* ExitReasonText(int32_t reason);
  // What the entry answers, and so the process's exit status: always 1.
  static constexpr int EntryAnswer = 1;

 protected:
  GRPAPPLICATION* application = nullptr;  // not owned
  int32_t exitReason = 0;
  int32_t shutdownMode = 0;
  // Every argument is a key whose value is the same text: duplicates
  // collapse and the set stays sorted.
  std::map<std::string, std::string> arguments;
};
