// The Windows file and folder. Paths are UTF-8 texts turned into 16-bit
// text for the system; codes are 0 for success or the system's error code.
#include "platform/windows/GRPWINDOWSFILE.h"
#include "platform/windows/WINDOWSERRORTEXT.h"

#include "GRPSTRING.h"
#include "UTF8.h"

// ---- GRPWINDOWSFILE ----------------------------------------------------------------
GRPWINDOWSFILE::~GRPWINDOWSFILE() { Close(); }

uint32_t GRPWINDOWSFILE::Create(const std::string& path) {
  // A handle still open would be lost otherwise.
  if (handle != INVALID_HANDLE_VALUE) Close();
  GRPSTRING wide(path);
  handle = CreateFileW(wide.Get(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  open = true;
  return 0;
}

uint32_t GRPWINDOWSFILE::Open(const std::string& path, int mode) {
  // A handle still open would be lost otherwise.
  if (handle != INVALID_HANDLE_VALUE) Close();
  size = 0;
  handle = INVALID_HANDLE_VALUE;

  GRPSTRING wide(path);
  switch (mode) {
    case MODE_READ:
      handle = CreateFileW(wide.Get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
      break;
    case MODE_READWRITE:
      handle = CreateFileW(wide.Get(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case MODE_APPEND:
      handle = CreateFileW(wide.Get(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    default:
      // Without this an unknown mode would answer whatever error came last,
      // possibly 0, and pass for an open file.
      SetLastError(ERROR_INVALID_PARAMETER);
      break;
  }

  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    std::string text = WindowsErrorText(code);
    if (!text.empty()) errorText = text;
    open = false;
    return code;
  }
  open = true;
  this->path = path;
  GetFileSize();
  SetPosition(0, mode == MODE_APPEND ? ORIGIN_END : ORIGIN_START);
  return 0;
}

uint32_t GRPWINDOWSFILE::Close() {
  if (handle == INVALID_HANDLE_VALUE) {
    open = false;
    return 0;
  }
  if (!CloseHandle(handle)) return GetLastError();
  handle = INVALID_HANDLE_VALUE;
  open = false;
  return 0;
}

uint32_t GRPWINDOWSFILE::Flush() { return 0; }

bool GRPWINDOWSFILE::Exist(const std::string& path) {
  GRPSTRING wide(path);
  return PathFileExistsW(wide.Get()) != FALSE;
}

uint32_t GRPWINDOWSFILE::GetFileSize() {
  if (size != 0) return size;
  if (handle == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(handle, &bytes)) return 0;
  size = static_cast<uint32_t>(bytes.QuadPart);  // the low 32 bits
  return size;
}

uint32_t GRPWINDOWSFILE::Read(void* buffer, uint32_t count) {
  DWORD read = 0;
  if (!ReadFile(handle, buffer, count, &read, nullptr)) return 0;
  return read;
}

uint32_t GRPWINDOWSFILE::Write(const void* buffer, uint32_t count) {
  DWORD written = 0;
  WriteFile(handle, buffer, count, &written, nullptr);
  return 0;
}

uint32_t GRPWINDOWSFILE::SetPosition(int32_t distance, int origin) {
  DWORD method = origin == ORIGIN_START ? FILE_BEGIN : origin == ORIGIN_CURRENT ? FILE_CURRENT : FILE_END;
  DWORD position = SetFilePointer(handle, distance, nullptr, method);
  return position == INVALID_SET_FILE_POINTER ? 0 : position;
}

uint64_t GRPWINDOWSFILE::GetPosition() {
  LONG high = 0;
  DWORD low = SetFilePointer(handle, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return 0;
  return (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low;
}

// ---- GRPWINDOWSDIR -----------------------------------------------------------------
bool GRPWINDOWSDIR::Exists(const std::string& path) {
  GRPSTRING wide(path);
  DWORD attributes = GetFileAttributesW(wide.Get());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool GRPWINDOWSDIR::List(const std::string& path, std::vector<std::string>& names, int flags) {
  GRPSTRING pattern(path + "/*");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.Get(), &found);
  if (search == INVALID_HANDLE_VALUE) return true;
  do {
    const bool folder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const bool archive = found.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE;
    if ((!folder || (flags & FLAG_FOLDERS)) && (!archive || (flags & FLAG_FILES))) {
      std::string name = UTF16ToUTF8(std::u16string(found.cFileName));
      if (name != "." && name != "..") names.push_back(name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}
