// The Windows mutex, thread and timer, over the Win32 kernel calls.
#pragma once

#include "TIMER.h"
#include "WIN32.h"
#include "ZMUTEX.h"
#include "ZTHREAD.h"

// A Windows mutex: the thread that holds it may lock it again.
class ZWINDOWSMUTEX : public ZMUTEX {
 public:
  ZWINDOWSMUTEX();
  ~ZWINDOWSMUTEX() override;
  bool Lock() override;
  bool Unlock() override;

 private:
  HANDLE handle;
};

class ZWINDOWSTHREAD : public ZTHREAD {
 public:
  ZWINDOWSTHREAD(const std::string& name, ZTHREADFUNCTION function, void* argument);
  // Neither waits for the thread nor stops it; only the handle is released.
  ~ZWINDOWSTHREAD() override;
  bool Start() override;
  bool Wait(uint32_t milliseconds = 0) override;
  bool Kill() override;
  bool Exit() override;

 private:
  HANDLE handle = nullptr;
};

// Microseconds from the performance counter; starts at 0 elapsed.
class ZWINDOWSTIMER : public QUORL::TIMER {
 public:
  ZWINDOWSTIMER();
  uint64_t GetMicroseconds() override;
};
