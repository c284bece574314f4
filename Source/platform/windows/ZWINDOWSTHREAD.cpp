#include "platform/windows/ZWINDOWSTHREAD.h"

// ---- ZWINDOWSMUTEX -----------------------------------------------------------------
ZWINDOWSMUTEX::ZWINDOWSMUTEX() : handle(CreateMutexW(nullptr, FALSE, nullptr)) {}

ZWINDOWSMUTEX::~ZWINDOWSMUTEX() {
  if (handle) CloseHandle(handle);
}

bool ZWINDOWSMUTEX::Lock() {
  if (WaitForSingleObject(handle, INFINITE) != WAIT_OBJECT_0) return false;
  locked = true;
  return true;
}

bool ZWINDOWSMUTEX::Unlock() {
  ReleaseMutex(handle);
  locked = false;
  return true;
}

// ---- ZWINDOWSTHREAD ----------------------------------------------------------------
ZWINDOWSTHREAD::ZWINDOWSTHREAD(const std::string& name, ZTHREADFUNCTION function, void* argument)
    : ZTHREAD(name, function, argument) {}

ZWINDOWSTHREAD::~ZWINDOWSTHREAD() {
  // Releasing the handle lets the system reclaim the thread when it ends; a
  // running thread goes on.
  if (handle) CloseHandle(handle);
}

bool ZWINDOWSTHREAD::Start() {
  // Starting again would lose the earlier handle; releasing it leaves that
  // thread running.
  if (handle) CloseHandle(handle);
  handle = ::CreateThread(nullptr, 0, function, argument, 0, nullptr);
  if (handle) {
    std::u16string wide;
    for (unsigned char byte : name) wide += static_cast<char16_t>(byte);  // widened byte by byte
    SetThreadDescription(handle, wide.c_str());
  }
  return true;
}

bool ZWINDOWSTHREAD::Wait(uint32_t milliseconds) {
  if (handle) WaitForSingleObject(handle, milliseconds == 0 ? INFINITE : milliseconds);
  return true;
}

bool ZWINDOWSTHREAD::Kill() {
  if (handle) {
    TerminateThread(handle, 0);
    CloseHandle(handle);
    handle = nullptr;
  }
  return true;
}

bool ZWINDOWSTHREAD::Exit() {
  ExitThread(0);
  return true;  // reached only off a thread of this layer
}

// ---- ZWINDOWSTIMER -----------------------------------------------------------------
ZWINDOWSTIMER::ZWINDOWSTIMER() { start = GetMicroseconds(); }

uint64_t ZWINDOWSTIMER::GetMicroseconds() {
  LARGE_INTEGER frequency{}, counter{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<uint64_t>(static_cast<double>(counter.QuadPart) / (frequency.QuadPart / 1000000.0));
}
