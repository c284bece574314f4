// Process part of the Win32-subset layer: the program's entry, its command
// line, 16-bit to multibyte conversion, and the process token with the
// shutdown privilege.
//
// The command line is the one `main` stores with winapi::SetCommandLine
// (UTF-8 arguments, the program path first); without it the system's record
// of this process's arguments is used. GetCommandLineW quotes the arguments
// so that CommandLineToArgvW splits them back exactly.
//
// This layer never reboots, logs off or powers off the host: no process
// token can be opened, so the shutdown privilege can never be enabled, and
// ExitWindowsEx always refuses.
#pragma once

#include "kernel.h"
#include "window.h"

// ---- entry -------------------------------------------------------------------------------------
// The program's entry, supplied by the engine; `main` calls it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

namespace winapi {
// Keeps the program's arguments (UTF-8, the program path first) as the
// process's command line. Called by `main` before the entry.
void SetCommandLine(int count, const char* const* arguments);
}  // namespace winapi

// ---- command line ------------------------------------------------------------------------------
// The process's command line; the text lives as long as the process (until
// the next SetCommandLine).
LPWSTR GetCommandLineW();
// Splits a command line by the Windows rules: blanks and tabs separate; the
// program path (first) ends at the next blank unless quoted and takes
// backslashes literally; in later arguments 2n backslashes before a quote
// give n and the quote toggles quoting, 2n + 1 give n and a literal quote,
// and "" inside quotes is a literal quote. One block to free with
// LocalFree; an empty text gives the program's path. Null with
// ERROR_INVALID_PARAMETER for a null count.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count);

// ---- text conversion ---------------------------------------------------------------------------
#define CP_ACP 0u
#define CP_UTF8 65001u

// UTF-16 to UTF-8 (code page 65001; CP_ACP is UTF-8 here too). A length of
// -1 reads up to and including the terminator, which then counts in the
// answer. Without an output buffer (size 0) answers the bytes needed; else
// the bytes written, or 0 with ERROR_INSUFFICIENT_BUFFER when they do not
// fit. Unpaired surrogates become U+FFFD. Other code pages answer 0 with
// ERROR_INVALID_PARAMETER.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte, int multiByteSize,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);

// ---- process token and shutdown ----------------------------------------------------------------
#define TOKEN_QUERY 0x0008u
#define TOKEN_ADJUST_PRIVILEGES 0x0020u
#define SE_PRIVILEGE_ENABLED 0x00000002u
#define SE_SHUTDOWN_NAME u"SeShutdownPrivilege"

#define EWX_LOGOFF 0x00000000u
#define EWX_SHUTDOWN 0x00000001u
#define EWX_REBOOT 0x00000002u
#define EWX_FORCE 0x00000004u
#define EWX_POWEROFF 0x00000008u

#define SHTDN_REASON_MAJOR_OPERATINGSYSTEM 0x00020000u
#define SHTDN_REASON_MINOR_UPGRADE 0x00000003u
#define SHTDN_REASON_FLAG_PLANNED 0x80000000u

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};

struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};

struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
};
typedef TOKEN_PRIVILEGES* PTOKEN_PRIVILEGES;

// Always FALSE with ERROR_ACCESS_DENIED; the token stays null.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);
// Knows "SeShutdownPrivilege" only (local system, null system name); other
// names answer FALSE with ERROR_NO_SUCH_PRIVILEGE.
#define ERROR_NO_SUCH_PRIVILEGE 1313u
BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, LUID* luid);
// No token can exist: FALSE with ERROR_INVALID_HANDLE.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD bufferLength,
                           PTOKEN_PRIVILEGES previousState, DWORD* returnLength);
// Never acts: FALSE with ERROR_PRIVILEGE_NOT_HELD.
BOOL ExitWindowsEx(UINT flags, DWORD reason);

// ---- console control ---------------------------------------------------------------------------
// An interrupt (SIGINT, as Ctrl+C in a console) reaches the routines added
// here, the last added first, until one answers TRUE; when none does, the
// process ends as an interrupted one. Unlike Windows, which runs them on a
// thread of its own, the routines run inside the signal handler: they may do
// only what a signal handler may (set a lock-free flag, post to a
// semaphore). Up to eight routines; a null routine is refused with
// ERROR_INVALID_PARAMETER (the "ignore Ctrl+C" form is not supported).
#define CTRL_C_EVENT 0u
typedef BOOL(WINAPI* PHANDLER_ROUTINE)(DWORD controlType);
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE routine, BOOL add);
