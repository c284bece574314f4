#include "STOPREQUEST.h"

#include <atomic>

namespace QUORL {

namespace {
// Lock-free on every platform the engine builds for, so a signal handler may
// store it.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

void STOPREQUEST::Request() { stopRequested.store(true, std::memory_order_relaxed); }

bool STOPREQUEST::Requested() { return stopRequested.load(std::memory_order_relaxed); }

void STOPREQUEST::Clear() { stopRequested.store(false, std::memory_order_relaxed); }

}  // namespace QUORL
