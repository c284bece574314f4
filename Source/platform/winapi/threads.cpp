// Threads and mutexes of the Win32-subset layer over pthreads.
//
// Sections: kernel objects; mutexes; threads; waiting; the scheduler's
// figures.
#include "threads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <limits.h>
#include <memory>
#include <mutex>
#include <string>

#include "text.h"

// ---- kernel objects ----------------------------------------------------------------
namespace {

// The recursive type lets the owner lock again, as Windows mutexes allow, and makes an unlock by
// another thread fail with an error, which ReleaseMutex depends on.
struct MUTEXOBJECT : winapi::KERNELOBJECT {
  MUTEXOBJECT() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  ~MUTEXOBJECT() override { pthread_mutex_destroy(&mutex); }
  pthread_mutex_t mutex;
};

// What the running thread and its handle share; it lives as long as either.
struct THREADSTATE {
  LPTHREAD_START_ROUTINE routine = nullptr;
  LPVOID parameter = nullptr;
  // Guards finished and exitCode. routine and parameter need no lock, as they are set before the
  // thread starts.
  std::mutex lock;
  std::condition_variable ended;
  bool finished = false;
  DWORD exitCode = STILL_ACTIVE;
};

struct THREADOBJECT : winapi::KERNELOBJECT {
  // Closing the last handle of a thread that nobody joined lets the system
  // reclaim it when it ends, without stopping it.
  ~THREADOBJECT() override {
    if (joinable) pthread_detach(thread);
  }
  // RunThread holds a second reference, so the state outlives this object when the handle is
  // closed first.
  std::shared_ptr<THREADSTATE> state;
  pthread_t thread{};
  // True while the pthread is neither joined nor detached. After either, the thread value must not
  // be used again, so the flag has to be cleared at the same time.
  bool joinable = true;
};

// Answers null for an object of another kind, which lets WaitForSingleObject try one type after
// the other. Any other handle must point to a live KERNELOBJECT, because dynamic_cast reads the
// object itself.
template <class OBJECT>
OBJECT* HandleAs(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return dynamic_cast<OBJECT*>(static_cast<winapi::KERNELOBJECT*>(handle));
}

// Set by RunThread and null on every other thread, which is how ExitThread recognises them. It
// owns nothing; the reference in RunThread keeps the state alive.
thread_local THREADSTATE* currentThread = nullptr;
// A running count of this layer's own, unrelated to the system ids that SchedulerThreadId answers.
std::atomic<DWORD> nextThreadId{1};

// pthread_mutex_timedlock takes an absolute time on the realtime clock, not a duration. At 10.5 s,
// 2750 ms first gives 12 s and 1,250,000,000 ns, which the carry turns into 13 s and 250,000,000
// ns.
timespec DeadlineAfter(DWORD milliseconds) {
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

}  // namespace

// ---- mutexes -----------------------------------------------------------------------
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR) {
  auto mutex = new MUTEXOBJECT;
  if (initialOwner) pthread_mutex_lock(&mutex->mutex);
  // Callers commonly test for ERROR_ALREADY_EXISTS after this call; clearing the code keeps an
  // older error from being taken for it.
  SetLastError(ERROR_SUCCESS);
  return mutex;
}

BOOL ReleaseMutex(HANDLE mutex) {
  MUTEXOBJECT* object = HandleAs<MUTEXOBJECT>(mutex);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Undoes one lock only: a thread that acquired the mutex twice must release it twice before
  // another can have it.
  if (pthread_mutex_unlock(&object->mutex) != 0) {
    SetLastError(ERROR_NOT_OWNER);  // a thread that does not hold it
    return FALSE;
  }
  return TRUE;
}

// ---- threads -----------------------------------------------------------------------
namespace {

// Takes over the heap-allocated reference that CreateThread made and frees it, keeping its own for
// as long as the thread runs.
void* RunThread(void* raw) {
  auto* handOver = static_cast<std::shared_ptr<THREADSTATE>*>(raw);
  std::shared_ptr<THREADSTATE> state = std::move(*handOver);
  delete handOver;
  // Runs when the routine returns and also when ExitThread unwinds the stack.
  struct FINISH {
    THREADSTATE* state;
    // finish is declared after state, so it is destroyed first and the state is still there.
    // Setting the flag under the lock means a waiter cannot miss the wake-up between its test and
    // its sleep.
    ~FINISH() {
      std::lock_guard<std::mutex> guard(state->lock);
      state->finished = true;
      state->ended.notify_all();
    }
  } finish{state.get()};
  currentThread = state.get();
  DWORD code = state->routine(state->parameter);
  // Declared after finish, this guard is released before ~FINISH runs; otherwise the thread would
  // block on a lock it already holds.
  std::lock_guard<std::mutex> guard(state->lock);
  state->exitCode = code;
  return nullptr;
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
                    DWORD, LPDWORD threadId) {
  if (!startAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = new THREADOBJECT;
  object->state = std::make_shared<THREADSTATE>();
  object->state->routine = startAddress;
  object->state->parameter = parameter;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // pthreads refuses stacks below PTHREAD_STACK_MIN, so smaller requests are raised to it; 0 keeps
  // the system's default.
  if (stackSize > 0) pthread_attr_setstacksize(&attributes, std::max<SIZE_T>(stackSize, PTHREAD_STACK_MIN));
  // The new thread needs a reference of its own, since the caller may close the handle before
  // RunThread has begun. It belongs to RunThread once the thread starts, and to this function if
  // that fails.
  auto handOver = new std::shared_ptr<THREADSTATE>(object->state);
  int failed = pthread_create(&object->thread, &attributes, RunThread, handOver);
  pthread_attr_destroy(&attributes);
  if (failed) {
    delete handOver;
    // No thread exists, so the destructor must not try to detach one.
    object->joinable = false;
    delete object;
    SetLastError(failed == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(failed));
    return nullptr;
  }
  // The thread may already be running here, so its routine must not count on finding the id
  // stored.
  if (threadId) *threadId = nextThreadId++;
  return object;
}

HRESULT SetThreadDescription(HANDLE thread, LPCWSTR description) {
  THREADOBJECT* object = HandleAs<THREADOBJECT>(thread);
  if (!object) return static_cast<HRESULT>(0x80070006);  // the handle is invalid
  // A null description gives an empty name.
  std::string name = winapi::ToUTF8(description);
  // The system keeps 15 bytes; cut before a continuation byte never.
  if (name.size() > 15) {
    // name[15] is the first byte to go. With 14 letters followed by a two-byte character it is a
    // continuation byte, so the cut moves back to 14 and the character is dropped whole.
    size_t cut = 15;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  // Holding the state's lock keeps a thread that is just ending alive until
  // the name is set, so the name never reaches another thread.
  std::lock_guard<std::mutex> guard(object->state->lock);
  if (!object->state->finished && object->joinable) pthread_setname_np(object->thread, name.c_str());
  return S_OK;
}

BOOL TerminateThread(HANDLE thread, DWORD exitCode) {
  THREADOBJECT* object = HandleAs<THREADOBJECT>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // An earlier call has already joined or detached the thread, so there is nothing left to do.
  if (!object->joinable) return TRUE;
  bool finished;
  {
    std::lock_guard<std::mutex> guard(object->state->lock);
    finished = object->state->finished;
    if (!finished) object->state->exitCode = exitCode;
  }
  if (finished) {
    // The flag is set shortly before the thread really ends; the join waits out that rest and
    // frees its resources.
    pthread_join(object->thread, nullptr);
  } else {
    OutputDebugStringA("[WARNING] TerminateThread\tthe thread is still running; it is left to finish on its own\n");
    pthread_detach(object->thread);
  }
  object->joinable = false;
  return TRUE;
}

void ExitThread(DWORD exitCode) {
  if (!currentThread) {
    OutputDebugStringA("[WARNING] ExitThread\tnot a thread of CreateThread; it goes on\n");
    return;
  }
  {
    // The block releases the lock before pthread_exit, whose unwinding runs ~FINISH in RunThread,
    // and that takes the same lock.
    std::lock_guard<std::mutex> guard(currentThread->lock);
    currentThread->exitCode = exitCode;
  }
  // The rest of RunThread is skipped, so the code stored above is the one that stays.
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  THREADOBJECT* object = HandleAs<THREADOBJECT>(thread);
  if (!object || !exitCode) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(object->state->lock);
  *exitCode = object->state->finished ? object->state->exitCode : STILL_ACTIVE;
  return TRUE;
}

// ---- waiting -----------------------------------------------------------------------
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (MUTEXOBJECT* mutex = HandleAs<MUTEXOBJECT>(handle)) {
    int result;
    if (milliseconds == INFINITE) {
      result = pthread_mutex_lock(&mutex->mutex);
    } else if (milliseconds == 0) {
      // A zero wait only tries and reports EBUSY, while the timed lock reports ETIMEDOUT; both
      // become WAIT_TIMEOUT. A thread that already owns the mutex succeeds at once and owes one
      // more release.
      result = pthread_mutex_trylock(&mutex->mutex);
    } else {
      timespec deadline = DeadlineAfter(milliseconds);
      result = pthread_mutex_timedlock(&mutex->mutex, &deadline);
    }
    if (result == 0) return WAIT_OBJECT_0;
    if (result == EBUSY || result == ETIMEDOUT) return WAIT_TIMEOUT;
    SetLastError(Win32ErrorFromErrno(result));
    return WAIT_FAILED;
  }
  if (THREADOBJECT* thread = HandleAs<THREADOBJECT>(handle)) {
    THREADSTATE& state = *thread->state;
    std::unique_lock<std::mutex> guard(state.lock);
    if (milliseconds == INFINITE) {
      // The predicate covers spurious wake-ups and a thread that finished before the wait.
      // finished is never reset and nothing is joined here, so several threads can wait, and wait
      // again later.
      state.ended.wait(guard, [&] { return state.finished; });
    } else {
      state.ended.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return state.finished; });
    }
    return state.finished ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

// ---- the scheduler's figures -------------------------------------------------------
namespace winapi {

// Names the calling thread only, so a thread to be measured must fetch its own id and pass it on.
// 0 means no id, and GetThreadProcessorWait refuses it.
DWORD SchedulerThreadId() {
  const long id = syscall(SYS_gettid);
  return id > 0 ? static_cast<DWORD>(id) : 0;
}

// The figure grows over the thread's life, so the wait within an interval is the difference of two
// readings. On FALSE the output stays untouched.
BOOL GetThreadProcessorWait(DWORD schedulerThread, ULONGLONG* nanoseconds) {
  if (schedulerThread == 0 || nanoseconds == nullptr) return FALSE;
  // Per thread: the nanoseconds it ran, those it waited runnable, and its
  // time slices. A kernel without scheduler statistics has no such file.
  std::ifstream figures("/proc/self/task/" + std::to_string(schedulerThread) + "/schedstat");
  ULONGLONG ran = 0, waited = 0;
  if (!(figures >> ran >> waited)) return FALSE;
  *nanoseconds = waited;
  return TRUE;
}

}  // namespace winapi
