// Kernel part of the Win32-subset layer: base types, the thread's last error,
// handles, sleeping, the performance counter and the debugger output.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- base types --------------------------------------------------------------
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORDLONG;
typedef uintptr_t DWORD_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef int32_t HRESULT;
typedef char CHAR;
typedef char16_t WCHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef DWORD* LPDWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef WINAPI
#define WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK
#endif

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define INFINITE 0xFFFFFFFFu
#define S_OK 0
#define S_FALSE 1

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

// ---- error codes (winerror) -------------------------------------------------------
#define ERROR_SUCCESS 0u
#define ERROR_INVALID_FUNCTION 1u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_TOO_MANY_OPEN_FILES 4u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_GEN_FAILURE 31u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_DISK_FULL 112u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_NO_MORE_FILES 18u
#define ERROR_NOT_ALL_ASSIGNED 1300u
#define ERROR_DEVICE_NOT_CONNECTED 1167u
#define ERROR_CALL_NOT_IMPLEMENTED 120u
#define ERROR_PRIVILEGE_NOT_HELD 1314u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_INVALID_NAME 123u

// ---- last error, handles, time --------------------------------------------------
DWORD GetLastError();
void SetLastError(DWORD code);
// Maps a POSIX errno value to the nearest Win32 error code.
DWORD Win32ErrorFromErrno(int err);

BOOL CloseHandle(HANDLE handle);

void Sleep(DWORD milliseconds);

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// ---- debugger -------------------------------------------------------------------------
void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);
BOOL IsDebuggerPresent();

// ---- COM --------------------------------------------------------------------------------
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();

// ---- kernel objects ---------------------------------------------------------------
// Every handle the layer gives out points at a KERNELOBJECT; CloseHandle asks
// the object to release its system resource and deletes it.
namespace winapi {
struct KERNELOBJECT {
  virtual ~KERNELOBJECT() = default;
};
}  // namespace winapi
