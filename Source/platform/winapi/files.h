// Files and folders of the Win32-subset layer: CreateFileW and the calls on
// its handle, attributes and existence tests, folder searches and the system
// text of an error code. Over POSIX: sharing modes are accepted and ignored
// (POSIX has no mandatory sharing), regular files carry the archive
// attribute, and folder searches answer their names sorted.
//
// Lookups that only read (OPEN_EXISTING, attributes, existence, searches)
// fall back to a case-insensitive match of each path component when the exact
// path does not exist, as paths behave on Windows; files are created with the
// exact spelling given.
#pragma once

#include <cstdarg>

#include "kernel.h"

// ---- types -------------------------------------------------------------------------
typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME;

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;  // never used: always null
typedef LONG* PLONG;
typedef LARGE_INTEGER* PLARGE_INTEGER;
typedef void* HLOCAL;

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

// ---- constants ---------------------------------------------------------------------
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_APPEND_DATA 0x00000004u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(primary, sub) ((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary))

#define ERROR_NEGATIVE_SEEK 131u
#define ERROR_MR_MID_NOT_FOUND 317u

// ---- files -------------------------------------------------------------------------
// Access: GENERIC_READ, GENERIC_WRITE or FILE_APPEND_DATA (every write goes to
// the end). A folder cannot be opened (ERROR_ACCESS_DENIED), nor anything else
// that is not a regular file, such as a FIFO or a device (ERROR_NOT_SUPPORTED,
// at once: the open never waits). A missing folder on the way answers
// ERROR_PATH_NOT_FOUND, a missing file ERROR_FILE_NOT_FOUND. With
// FILE_FLAG_OPEN_REPARSE_POINT no symbolic link on the path is followed, at
// its end or at any folder on the way (the path's folders are opened one step
// at a time): the call answers ERROR_ACCESS_DENIED (where Windows would open
// a link at the end itself and follow one on the way), so nothing is written
// through a link to a file or folder elsewhere. With
// that flag and write access, a file of more than one (hard) link is not
// written either: CREATE_ALWAYS replaces the name by a new file, leaving the
// other names' file as it was, and every other disposition answers
// ERROR_ACCESS_DENIED; the file is emptied only once it is the name's alone.
//
// Every call here reads its path as winapi::PathToBytes does (text.h): the
// file reached has exactly the bytes the engine's path had, and a path that
// cannot stand for bytes answers ERROR_INVALID_NAME. Found names come back
// through the same escape.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
// Without a high part the distance is a signed 32-bit value; answers the low
// 32 bits of the new position, or INVALID_SET_FILE_POINTER.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);

// ---- names -------------------------------------------------------------------------
DWORD GetFileAttributesW(LPCWSTR fileName);
BOOL PathFileExistsW(LPCWSTR path);

// The pattern is a folder followed by "/*" (or "\*", or another wildcard
// name); "." and ".." come first like on Windows, the other names sorted.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW findData);
BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW findData);
BOOL FindClose(HANDLE search);

// ---- error texts -------------------------------------------------------------------
// FORMAT_MESSAGE_FROM_SYSTEM with the codes the layer reports. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really an LPWSTR* that receives a
// text to free with LocalFree. Codes without a text answer 0 and set
// ERROR_MR_MID_NOT_FOUND.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     va_list* arguments);
// Frees memory the layer allocated for the caller (malloc'ed); answers null.
HLOCAL LocalFree(HLOCAL memory);
