// The Windows file and folder. Paths are UTF-8 texts turned into 16-bit
// text for the system byte for byte (WINDOWSPATH.h); codes are 0 for success
// or the system's error code.
#include "platform/windows/GRPWINDOWSFILE.h"
#include "platform/windows/WINDOWSERRORTEXT.h"
#include "platform/windows/WINDOWSPATH.h"

#include "LOG.h"

// ---- GRPWINDOWSFILE ----------------------------------------------------------------
namespace {

// The modes that write go to the path's own file only: never through a
// link planted there or at a folder on the way (a dangling one included,
// which would make its target), nor into a file that another hard link shares.
constexpr DWORD WriteFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

// The system's handle for Open's mode; INVALID_HANDLE_VALUE and the thread's
// last error when there is none.
HANDLE OpenHandle(const char16_t* path, int mode) {
  switch (mode) {
    case GRPFILE::MODE_READ:
      return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    case GRPFILE::MODE_READWRITE:
      return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         WriteFlags, nullptr);
    case GRPFILE::MODE_APPEND:
      return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, WriteFlags,
                         nullptr);
    default:
      // Without this an unknown mode would answer whatever error came last,
      // possibly 0, and pass for an open file.
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
}

// True when a step of the path, between separators of either kind, is "..".
bool HasParentStep(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

GRPWINDOWSFILE::~GRPWINDOWSFILE() { Close(); }

uint32_t GRPWINDOWSFILE::Create(const std::string& path) {
  // A handle still open would be lost otherwise.
  if (handle != INVALID_HANDLE_VALUE) Close();
  // A name built from a folder and a piece from elsewhere must not climb out
  // of that folder: a file is made where its path says, without ".." steps.
  if (HasParentStep(path)) {
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPWINDOWSFILE::Create", "Refused %s: a \"..\" step in the path",
                        path.c_str());
    return ERROR_INVALID_NAME;
  }
  std::u16string wide;
  if (!WindowsPath(path, wide, "GRPWINDOWSFILE::Create")) return ERROR_INVALID_NAME;
  // What a file made here holds goes to the path's own file, never through
  // a link planted there to one elsewhere.
  handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       CREATE_ALWAYS, WriteFlags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  open = true;
  return 0;
}

uint32_t GRPWINDOWSFILE::Open(const std::string& path, int mode) {
  // A handle still open would be lost otherwise.
  if (handle != INVALID_HANDLE_VALUE) Close();
  size = 0;
  handle = INVALID_HANDLE_VALUE;

  std::u16string wide;
  if (mode != MODE_READ && HasParentStep(path)) {
    // As for Create: what is written lands where the path says.
    QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "GRPWINDOWSFILE::Open", "Refused %s: a \"..\" step in the path",
                        path.c_str());
    SetLastError(ERROR_INVALID_NAME);
  } else if (WindowsPath(path, wide, "GRPWINDOWSFILE::Open")) {
    handle = OpenHandle(wide.c_str(), mode);
  } else {
    SetLastError(ERROR_INVALID_NAME);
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
  std::u16string wide;
  if (!WindowsPath(path, wide, "GRPWINDOWSFILE::Exist")) return false;
  return PathFileExistsW(wide.c_str()) != FALSE;
}

uint32_t GRPWINDOWSFILE::GetFileSize() {
  if (size != 0) return size;
  if (handle == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(handle, &bytes)) return 0;
  size = static_cast<uint32_t>(bytes.QuadPart);  // the low 32 bits
  return size;
}

uint64_t GRPWINDOWSFILE::GetFullSize() {
  if (handle == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(handle, &bytes) || bytes.QuadPart < 0) return 0;
  return static_cast<uint64_t>(bytes.QuadPart);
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
  std::u16string wide;
  if (!WindowsPath(path, wide, "GRPWINDOWSDIR::Exists")) return false;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool GRPWINDOWSDIR::List(const std::string& path, std::vector<std::string>& names, int flags) {
  std::u16string pattern;
  if (!WindowsPath(path + "/*", pattern, "GRPWINDOWSDIR::List")) return true;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return true;
  do {
    const bool folder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const bool archive = found.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE;
    if ((!folder || (flags & FLAG_FOLDERS)) && (!archive || (flags & FLAG_FILES))) {
      std::string name = PathFromWindows(found.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}
