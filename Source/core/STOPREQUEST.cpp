#include "STOPREQUEST.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace QUORL {

namespace {
// Lock-free on every platform the engine builds for, so a signal handler may
// store it.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

std::atomic<STOPREQUEST::LOOK> look{nullptr};
std::atomic<std::thread::id> lookThread{};
// The look pumps the window's events; anything it calls that reads the
// request again gets the flag alone.
thread_local bool looking = false;
// When Glance last looked on this thread.
thread_local std::chrono::steady_clock::time_point lastGlance{};
}  // namespace

void STOPREQUEST::Request() { stopRequested.store(true, std::memory_order_relaxed); }

bool STOPREQUEST::Requested() {
  if (stopRequested.load(std::memory_order_relaxed)) return true;
  const LOOK current = look.load(std::memory_order_acquire);
  if (!current || looking || lookThread.load(std::memory_order_relaxed) != std::this_thread::get_id()) return false;
  looking = true;
  const bool found = current();
  looking = false;
  if (found) Request();
  return found;
}

bool STOPREQUEST::Flagged() { return stopRequested.load(std::memory_order_relaxed); }

bool STOPREQUEST::Glance() {
  if (stopRequested.load(std::memory_order_relaxed)) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastGlance < std::chrono::milliseconds(GlanceMilliseconds)) return false;
  lastGlance = now;
  return Requested();
}

void STOPREQUEST::Clear() { stopRequested.store(false, std::memory_order_relaxed); }

void STOPREQUEST::SetLook(LOOK value) {
  lookThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  look.store(value, std::memory_order_release);
}

}  // namespace QUORL
