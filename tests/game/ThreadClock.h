// The processor time a thread has used: its own clock, which a machine busy
// with other work does not move (a thread waiting for a processor uses
// none), so a stop test can bound the work done after the request whatever
// the machine's load.
//
// THREADCLOCK follows a thread of this process: made on the thread (the
// game's main thread is the test's own), read from any thread; a thread
// that has ended reads as its clock stood at its end. For the program run as
// a process of its own, RanNanoseconds reads the kernel's figure of one of
// its threads (the main thread's id is the process's); it still answers for
// a process that has ended and is not yet reaped (waitid with WNOWAIT).
//
// AFTERREQUEST takes a thread's time from the request to the end, and
// HeldAtMost gives the verdict as a value, so a test can also assert that a
// run held on purpose fails it. HoldThread spins the calling thread for its
// own processor time: a hold a test places (from its log printer, or its
// frame script) to prove that the bound catches it. BUSYCORES keeps some of
// the processors busy for its scope, as other work on the machine would.
#pragma once

#include <pthread.h>
#include <sched.h>
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace threadclock {

// ============================================================ a thread's own clock

// Nanoseconds the thread of process `pid` with kernel id `tid` has run;
// 0 when the kernel does not tell (the thread is gone).
inline uint64_t RanNanoseconds(pid_t pid, pid_t tid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
  uint64_t ran = 0;
  return stat >> ran ? ran : 0;
}

class THREADCLOCK {
 public:
  // The calling thread's clock.
  static std::shared_ptr<THREADCLOCK> OfThisThread() {
    auto clock = std::shared_ptr<THREADCLOCK>(new THREADCLOCK);
    if (pthread_getcpuclockid(pthread_self(), &clock->id) != 0) clock->ended = true;
    // Read once more as the thread ends: its clock goes with it.
    thread_local std::vector<std::shared_ptr<THREADCLOCK>> atExit;
    thread_local struct AtEnd {
      ~AtEnd() {
        for (const std::shared_ptr<THREADCLOCK>& followed : atExit) followed->Finish();
      }
    } atEnd;
    (void)atEnd;
    atExit.push_back(clock);
    return clock;
  }

  // The thread's processor time so far, or at its end.
  uint64_t Nanoseconds() const {
    if (!ended.load(std::memory_order_acquire)) {
      timespec now{};
      if (clock_gettime(id, &now) == 0) return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
    }
    // Ended, or ending: the value at the end is stored before the clock goes.
    return final.load(std::memory_order_acquire);
  }
  double Seconds() const { return double(Nanoseconds()) / 1e9; }

 private:
  THREADCLOCK() = default;
  void Finish() {
    final.store(Nanoseconds(), std::memory_order_release);
    ended.store(true, std::memory_order_release);
  }

  clockid_t id{};
  std::atomic<bool> ended{false};
  std::atomic<uint64_t> final{0};
};

// ============================================================ the time after the request

// Processor time from the request to the end of one thread, from readings
// of its clock (nanoseconds) at both.
struct AFTERREQUEST {
  uint64_t atRequest = 0;
  uint64_t atEnd = 0;
  bool requested = false;
  bool ended = false;

  void Request(uint64_t now) { atRequest = now, requested = true; }
  void End(uint64_t now) { atEnd = now, ended = true; }
  double Seconds() const { return requested && ended && atEnd > atRequest ? double(atEnd - atRequest) / 1e9 : 0.0; }
};

// What a thread may use after the request: the rest of the piece of work
// in which it came (the longest, a texture's storage at the upload line, a
// third of a second and more on the software renderer; the first frames'
// pieces, a picture's read, a program's code for its first draw, about a
// tenth of a second in the sanitizer build), the frame that reads it and
// the teardown stay under the bound; a thread held half a second anywhere
// after the request fails it, whatever else it did.
constexpr double HeldBound = 0.45;
constexpr double HoldSeconds = 0.5;

// The verdict on a thread's time after the request; `what` names the
// thread in the failure's message.
inline ::testing::AssertionResult HeldAtMost(const AFTERREQUEST& span, const std::string& what,
                                            double bound = HeldBound) {
  if (!span.requested || !span.ended)
    return ::testing::AssertionFailure() << what << ": the clock was not read at the request and at the end";
  if (span.Seconds() > bound)
    return ::testing::AssertionFailure() << what << " ran " << span.Seconds()
                                         << " s of its own processor time after the request, more than " << bound;
  return ::testing::AssertionSuccess() << what << " ran " << span.Seconds() << " s after the request";
}

// ============================================================ holds and busy cores

// Spins the calling thread until it has run `seconds` of its own processor
// time: the work of a step that would not look at the request.
inline void HoldThread(double seconds = HoldSeconds) {
  const auto ran = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
  };
  const uint64_t until = ran() + uint64_t(seconds * 1e9);
  volatile uint64_t spin = 1;
  while (ran() < until)
    for (int i = 0; i < 10000; ++i) spin = spin * 6364136223846793005u + 1;
}

// Threads that keep half the processors this process may run on busy for
// the object's life, as other work on the machine would.
class BUSYCORES {
 public:
  BUSYCORES() {
    cpu_set_t set;
    const int processors = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 2;
    for (int i = 0; i < std::max(1, processors / 2); ++i)
      threads.emplace_back([this] {
        uint64_t spin = 0;
        while (!stop.load(std::memory_order_relaxed)) spin = spin * 6364136223846793005u + 1;
        sink.fetch_add(spin, std::memory_order_relaxed);
      });
  }
  ~BUSYCORES() {
    stop = true;
    for (std::thread& thread : threads) thread.join();
  }
  BUSYCORES(const BUSYCORES&) = delete;
  BUSYCORES& operator=(const BUSYCORES&) = delete;

 private:
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> sink{0};
  std::vector<std::thread> threads;
};

}  // namespace threadclock
