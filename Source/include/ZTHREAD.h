// A named system thread that runs one function with one argument. The
// platform factory makes it; it runs only after Start. Deleting the object
// does not stop the thread: the owner waits for it and then kills it.
#pragma once

#include <cstdint>
#include <string>

// The thread's entry point: the argument given at construction in, a 32-bit
// exit code out.
typedef uint32_t (*ZTHREADFUNCTION)(void* argument);

class ZTHREAD {
 public:
  ZTHREAD(const std::string& name, ZTHREADFUNCTION function, void* argument);
  ZTHREAD(const ZTHREAD&) = delete;
  ZTHREAD& operator=(const ZTHREAD&) = delete;
  virtual ~ZTHREAD() = default;

  // Creates the system thread, names it and answers true (a thread that
  // cannot be created is not reported; Wait then returns at once).
  virtual bool Start() = 0;
  // Waits until the thread has ended or the time is over; 0 waits without
  // limit. True in both cases.
  virtual bool Wait(uint32_t milliseconds = 0) = 0;
  // Disposes of the thread and releases its handle; true. A finished thread
  // is joined; a running one is never cut short (it is left to finish).
  virtual bool Kill() = 0;
  // Ends the calling thread; called by the thread function on its own
  // thread object as its last step.
  virtual bool Exit() = 0;
  // Answer true and do nothing; no platform thread overrides them.
  virtual bool Prepare();
  virtual bool Confirm();

  const std::string& GetText() const { return text; }
  void* GetArgument() const { return argument; }
  const std::string& GetName() const { return name; }
  ZTHREADFUNCTION GetFunction() const { return function; }

 protected:
  std::string text;  // empty; nothing sets it
  ZTHREADFUNCTION function;
  void* argument;
  std::string name;
};
