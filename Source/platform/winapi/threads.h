// Threads and mutexes of the Win32-subset layer, over pthreads.
//
// A mutex is recursive for the thread that holds it, like a Windows mutex.
// A thread can never be cut short here: TerminateThread joins a thread that
// has finished and leaves a running one to finish on its own (with a
// warning on the debugger output), since stopping a thread at an arbitrary
// point could leave the heap or a lock held.
#pragma once

#include "files.h"
#include "kernel.h"

typedef size_t SIZE_T;
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u
#define ERROR_NOT_OWNER 288u

// ---- mutexes -----------------------------------------------------------------------
// Named mutexes are not shared between processes here; the name is ignored.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// ---- waiting -----------------------------------------------------------------------
// On a mutex: takes it (WAIT_OBJECT_0) or times out. On a thread: returns
// when it has ended or the time is over.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// ---- threads -----------------------------------------------------------------------
// Runs the routine at once (CREATE_SUSPENDED is not offered). The stack size
// 0 takes the system's default.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// The system keeps at most 15 bytes of a thread name: a longer one is cut
// (at a character boundary), never refused.
HRESULT SetThreadDescription(HANDLE thread, LPCWSTR description);
// Never cancels: a finished thread is joined (TRUE); a running one is left
// to finish on its own, with a warning, and TRUE is answered too.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
// Ends the calling thread with that exit code. Only threads made by
// CreateThread end this way; on any other thread it warns and returns.
void ExitThread(DWORD exitCode);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// ---- the scheduler's figures (the layer's own; Windows keeps none) ----------------
namespace winapi {
// The calling thread's id in the system's scheduler (not the id CreateThread
// hands out); 0 where the system has none.
DWORD SchedulerThreadId();
// The nanoseconds the program's thread of that scheduler id has waited,
// runnable, for a processor since it began. FALSE, nothing written, when
// the system keeps no such figure for it: none kept, or no such thread of
// this program (an ended one).
BOOL GetThreadProcessorWait(DWORD schedulerThread, ULONGLONG* nanoseconds);
}  // namespace winapi
