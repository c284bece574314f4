// The kernel part of the Win32-subset layer.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "WIN32.h"
#include "platform/winapi/winapi_test.h"

// Calls the layer's kernel functions under their Win32 names and checks answers, last errors and
// side effects: error codes, handles, the clock, debug output and debugger detection. The last
// error belongs to a thread, so checks of it read it on the thread that made the call. The debug
// sink and the forced debugger answer belong to the process, and the tests that set them undo that
// at the end.
TEST(WinapiKernel, LastErrorIsPerThread) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  DWORD other = 0;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(other, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(WinapiKernel, ErrnoMapsToWin32Codes) {
  struct Case {
    int err;
    DWORD code;
  };
  // Several errno values may share a code: EACCES, EPERM and EISDIR all become 5.
  for (Case c : {Case{ENOENT, 2}, Case{ENOTDIR, 3}, Case{EACCES, 5}, Case{EPERM, 5}, Case{EISDIR, 5}, Case{EEXIST, 80},
                 Case{ENOSPC, 112}, Case{EIO, 31}}) {
    EXPECT_EQ(Win32ErrorFromErrno(c.err), c.code) << "errno " << c.err;
  }
}

TEST(WinapiKernel, CloseHandleRefusesInvalidHandles) {
  // Cleared first, so the code read below must come from CloseHandle.
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));

  // Handles of this kind are pointers to a KERNELOBJECT. Closing one deletes it through the
  // virtual destructor, and the flag, kept outside the object, records that.
  struct Probe : winapi::KERNELOBJECT {
    bool* closed;
    explicit Probe(bool* c) : closed(c) {}
    ~Probe() override { *closed = true; }
  };
  bool closed = false;
  EXPECT_TRUE(CloseHandle(new Probe(&closed)));
  EXPECT_TRUE(closed);
}

TEST(WinapiKernel, PerformanceCounterIsMonotonicNanoseconds) {
  LARGE_INTEGER frequency{}, before{}, after{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 1000000000LL);
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  Sleep(2);
  ASSERT_TRUE(QueryPerformanceCounter(&after));
  // At 1000000000 ticks a second a tick is one nanosecond, so sleeping 2 ms must add at least
  // 2000000.
  EXPECT_GE(after.QuadPart - before.QuadPart, 2000000LL);
  Sleep(0);  // yields, returns at once
}

TEST(WinapiKernel, DebugOutputReachesTheSinkInUTF8) {
  std::string captured;
  winapi::test::SetDebugOutputSink([&](const std::string& text) { captured += text; });
  OutputDebugStringA("narrow ");
  // The emoji is two UTF-16 units but must come out as one four-byte UTF-8 sequence, not as two
  // converted halves.
  OutputDebugStringW(u"Botón \U0001F600");
  // The sink refers to a local string, so it is removed before that string goes.
  winapi::test::SetDebugOutputSink(nullptr);
  EXPECT_EQ(captured, "narrow Botón \xF0\x9F\x98\x80");
}

TEST(WinapiKernel, DebuggerPresenceCanBeForced) {
  winapi::test::SetDebuggerPresent(1);
  EXPECT_TRUE(IsDebuggerPresent());
  winapi::test::SetDebuggerPresent(0);
  EXPECT_FALSE(IsDebuggerPresent());
  winapi::test::SetDebuggerPresent(-1);
}
