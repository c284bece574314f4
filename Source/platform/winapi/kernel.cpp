/*
 * Backs the layer's basic calls with POSIX ones: the last error, errno translation, closing
 * handles, sleeping, a monotonic counter and debug text. Both OutputDebugString calls end in
 * WriteDebugOutput, which hands the text to a sink if one is set and otherwise writes it to
 * stderr. The test functions at the end set that sink and override the debugger answer.
 */
#include "kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sched.h>
#include <string>

#include "text.h"
#include "winapi_test.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;

std::mutex debugOutputMutex;
std::function<void(const std::string&)> debugOutputSink;
// Negative means look in /proc; 0 or more forces the answer.
int debuggerOverride = -1;

// The sink runs with the mutex held, so it must not write debug output itself.
void WriteDebugOutput(const std::string& text) {
  std::lock_guard<std::mutex> lock(debugOutputMutex);
  if (debugOutputSink) {
    debugOutputSink(text);
    return;
  }
  fwrite(text.data(), 1, text.size(), stderr);
}
}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

DWORD Win32ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_GEN_FAILURE;
  }
}

BOOL CloseHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The virtual destructor runs the derived object's cleanup. The handle dangles afterwards, so
  // close it once.
  delete static_cast<winapi::KERNELOBJECT*>(handle);
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // 1500 ms becomes 1 s and 500000000 ns.
  timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal leaves the remaining time in wait, so only the rest is slept.
  while (nanosleep(&wait, &wait) == -1 && errno == EINTR) {
  }
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  // Must match the nanosecond ticks of QueryPerformanceCounter.
  frequency->QuadPart = 1000000000LL;
  return TRUE;
}

void OutputDebugStringA(LPCSTR text) {
  if (text) WriteDebugOutput(text);
}

void OutputDebugStringW(LPCWSTR text) {
  if (text) WriteDebugOutput(winapi::ToUTF8(text));
}

BOOL IsDebuggerPresent() {
  if (debuggerOverride >= 0) return debuggerOverride ? TRUE : FALSE;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The prefix is 10 characters; a tracer id of 0 means none.
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0 ? TRUE : FALSE;
  }
  return FALSE;
}

HRESULT CoInitialize(LPVOID) { return S_OK; }
void CoUninitialize() {}

namespace winapi::test {
void SetDebugOutputSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(debugOutputMutex);
  debugOutputSink = std::move(sink);
}

void SetDebuggerPresent(int present) { debuggerOverride = present; }
}  // namespace winapi::test
