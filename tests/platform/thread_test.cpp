// Mutexes, scoped locks, threads and timers.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "TIMER.h"
#include "ZMUTEX.h"
#include "ZTHREAD.h"
#include "platform/windows/ZWINDOWSTHREAD.h"
#include "platform/winapi/winapi_test.h"

namespace {

// A timer whose clock the test sets.
class MANUALTIMER : public QUORL::TIMER {
 public:
  // Tests assign this directly, so time moves by exact amounts and no test has to wait.
  uint64_t now = 0;
  uint64_t GetMicroseconds() override { return now; }
};

// Counts the calls a scoped lock makes.
class COUNTINGMUTEX : public ZMUTEX {
 public:
  int locks = 0, unlocks = 0;
  // The comma operator counts the call, then sets the inherited flag; the value of that
  // assignment, true, is the answer.
  bool Lock() override { return ++locks, locked = true; }
  bool Unlock() override {
    ++unlocks;
    locked = false;
    return true;
  }
};

}  // namespace

TEST(Timer, ArithmeticTruncates) {
  MANUALTIMER timer;
  timer.now = 1000;
  // Reset takes the current reading as the new start and returns it. Elapsed values below are
  // counted from 1000.
  EXPECT_EQ(timer.Reset(), 1000u);
  timer.now = 1000 + 1999999;
  // 1999999 microseconds are one short of two seconds and give 1; likewise 999 microseconds give 0
  // milliseconds.
  EXPECT_EQ(timer.GetElapsedSeconds(), 1u);
  EXPECT_EQ(timer.GetMilliseconds(), 1u) << "another name for the whole seconds";
  timer.now = 1000 + 999;
  EXPECT_EQ(timer.GetElapsedMilliseconds(), 0u);
  EXPECT_EQ(timer.GetElapsedMicroseconds(), 999u);

  timer.now = 5000;
  timer.Reset();
  // Five seconds is far more than the clock's reading of 5000, so the start would lie before zero.
  // The elapsed time must still come out as 5 seconds.
  timer.Subtract(5000000);
  EXPECT_EQ(timer.GetElapsedSeconds(), 5u);
}

TEST(Timer, WindowsTimerStartsAtZeroOnTheMonotonicClock) {
  ZWINDOWSTIMER timer;
  // No Reset is called: construction alone must set the start.
  EXPECT_LT(timer.GetElapsedMicroseconds(), 1000000u);
  timespec now{};
  // Read before the timer, so the timer's reading cannot be smaller. The one-second margin allows
  // for a slow machine.
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t expected = static_cast<uint64_t>(now.tv_sec) * 1000000u + now.tv_nsec / 1000;
  const uint64_t reading = timer.GetMicroseconds();
  EXPECT_GE(reading, expected);
  EXPECT_LT(reading - expected, 1000000u);
}

TEST(Mutex, ScopedLockWithNullLocksNothing) {
  { ZMUTEXLOCK lock(nullptr); }
  COUNTINGMUTEX mutex;
  {
    ZMUTEXLOCK lock(&mutex);
    EXPECT_TRUE(mutex.IsLocked());
  }
  // One lock and one unlock in total also show that the scoped lock did not repeat either call.
  EXPECT_EQ(mutex.locks, 1);
  EXPECT_EQ(mutex.unlocks, 1);
  EXPECT_FALSE(mutex.IsLocked());
}

TEST(Mutex, ReentrantForItsThreadOnly) {
  ZWINDOWSMUTEX mutex;
  ASSERT_TRUE(mutex.Lock());
  ASSERT_TRUE(mutex.Lock()) << "the holder may lock again";
  EXPECT_TRUE(mutex.IsLocked());

  std::atomic<bool> acquired{false};
  // Starts while the mutex is held twice, so its Lock blocks until the second Unlock below.
  std::thread contender([&] {
    mutex.Lock();
    acquired = true;
    mutex.Unlock();
  });
  EXPECT_TRUE(mutex.Unlock());
  // The flag and the hold count differ here: after two locks and one unlock the flag is clear, yet
  // the mutex is still held once.
  EXPECT_FALSE(mutex.IsLocked()) << "every Unlock clears the flag";
  // Gives the contender time to get in if the mutex were free too early. A slow start of that
  // thread cannot fail the test.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(acquired) << "still held once";
  EXPECT_TRUE(mutex.Unlock());
  contender.join();
  EXPECT_TRUE(acquired);
}

namespace {
uint32_t CountTo1000(void* argument) {
  auto* counter = static_cast<std::atomic<int>*>(argument);
  for (int i = 0; i < 1000; ++i) ++*counter;
  return 0;
}

struct WAITING {
  // Atomic because the test and the thread use both flags at the same time. The name is a plain
  // array, so it is read after the thread has ended.
  std::atomic<bool> release{false};
  std::atomic<bool> done{false};
  // Linux thread names take at most 15 characters and a terminating zero.
  char name[16] = {};
};

uint32_t WaitForRelease(void* argument) {
  auto* waiting = static_cast<WAITING*>(argument);
  while (!waiting->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Read after the release: the starter names the thread once it runs.
  pthread_getname_np(pthread_self(), waiting->name, sizeof(waiting->name));
  // Last use of the object: once the starter sees this flag it may free it.
  waiting->done = true;
  return 0;
}

struct EXITING {
  // Must be set before Start, because the new thread calls through it at once.
  ZTHREAD* self = nullptr;
  std::atomic<bool> afterExit{false};
};

uint32_t ExitEarly(void* argument) {
  auto* exiting = static_cast<EXITING*>(argument);
  exiting->self->Exit();
  exiting->afterExit = true;  // never reached
  return 0;
}
}  // namespace

TEST(Thread, StartWaitAndKill) {
  // The thread holds this address, so the counter must live until Wait has returned.
  std::atomic<int> counter{0};
  ZWINDOWSTHREAD thread("load", CountTo1000, &counter);
  EXPECT_EQ(thread.GetName(), "load");
  EXPECT_EQ(thread.GetArgument(), &counter);
  EXPECT_TRUE(thread.GetText().empty());
  EXPECT_TRUE(thread.Prepare());
  EXPECT_TRUE(thread.Start());
  EXPECT_TRUE(thread.Wait(0));
  EXPECT_EQ(counter, 1000) << "Wait (0) returns only when the thread has ended";
  EXPECT_TRUE(thread.Wait(0)) << "and at once on a finished thread";
  EXPECT_TRUE(thread.Kill());
  EXPECT_TRUE(thread.Kill()) << "a second kill does nothing";
}

TEST(Thread, LongNamesAreCutNotRefused) {
  WAITING waiting;
  // Sixteen characters, one more than fits, so the last letter is dropped and "loaderpassthrea"
  // remains.
  ZWINDOWSTHREAD thread("loaderpassthread", WaitForRelease, &waiting);
  thread.Start();
  // The thread cannot end before release is set, so this wait has to run out.
  EXPECT_TRUE(thread.Wait(20)) << "a timed wait answers true though the thread runs on";
  waiting.release = true;
  thread.Wait(0);
  EXPECT_STREQ(waiting.name, "loaderpassthrea");
  thread.Kill();
}

TEST(Thread, KillNeverCutsARunningThreadShort) {
  std::string output;
  winapi::test::SetDebugOutputSink([&](const std::string& text) { output += text; });
  // Lives outside the inner scope because the thread still uses it after its ZWINDOWSTHREAD object
  // is gone.
  auto waiting = std::make_unique<WAITING>();
  {
    ZWINDOWSTHREAD thread("load", WaitForRelease, waiting.get());
    thread.Start();
    // Answers true although the thread is still looping. The warning in the debug output is the
    // sign that it was asked to stop while running.
    EXPECT_TRUE(thread.Kill());
  }
  winapi::test::SetDebugOutputSink(nullptr);
  EXPECT_NE(output.find("[WARNING] TerminateThread"), std::string::npos);
  // Set after Kill and after the object's end: reaching done now proves that the thread survived
  // both.
  waiting->release = true;
  while (!waiting->done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  SUCCEED() << "the thread ran to its end";
}

TEST(Thread, ExitEndsTheCallingThread) {
  EXITING exiting;
  ZWINDOWSTHREAD thread("loaderpassthread", ExitEarly, &exiting);
  exiting.self = &thread;
  thread.Start();
  thread.Wait(0);
  EXPECT_FALSE(exiting.afterExit);
  thread.Kill();
}

TEST(Thread, DeletingTheObjectLeavesTheThreadRunning) {
  auto waiting = std::make_unique<WAITING>();
  {
    ZWINDOWSTHREAD thread("load", WaitForRelease, waiting.get());
    thread.Start();
  }
  // No object is left to wait on, so the done flag is the one sign of the thread's end.
  waiting->release = true;
  while (!waiting->done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
