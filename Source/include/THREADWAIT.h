// How long a thread has waited, runnable, for a processor that the
// machine's other work held: the system scheduler's own figure. A thread's
// progress can then be judged apart from how busy the machine is (the
// game's end counts a load's time this way).
//
// Where the system keeps no such figure (off Linux, or a kernel built
// without scheduler statistics) every thread answers "unknown" and callers
// fall back on the time that passed.
#pragma once

#include <cstdint>

namespace QUORL {

namespace THREADWAIT {

// The calling thread, as Waited names it (the scheduler's id, not a
// ZTHREAD's); 0 where the system has none.
uint32_t CurrentThread();

// The nanoseconds the program's thread `thread` (from CurrentThread) has
// waited, runnable, since it began. False, nothing written, when the system
// keeps no figure for it: none kept, 0, or no such thread (an ended one).
bool Waited(uint32_t thread, uint64_t& nanoseconds);

}  // namespace THREADWAIT

}  // namespace QUORL
