// A process-wide container with the lock that guards it, made on first use
// (thread-safe static initialisation: the load thread may come first) and
// kept for the life of the process, so teardown order never matters.
#pragma once

#include "FACTORY.h"
#include "ZMUTEX.h"

namespace QUORL {

template <class CONTAINER>
class PROCESSLIST {
 public:
  static PROCESSLIST& Instance() {
    static PROCESSLIST* list = new PROCESSLIST;
    return *list;
  }

  CONTAINER items;
  ZMUTEX* mutex = nullptr;

 private:
  PROCESSLIST() {
    if (FACTORY* factory = FACTORY::Instance()) mutex = factory->CreateMutex();
  }
};

}  // namespace QUORL
