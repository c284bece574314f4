// Files and folders of the Win32-subset layer over POSIX.
//
// Sections: handles; path lookup with the case-insensitive fallback; files;
// names and attributes; folder searches; error texts.
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text.h"

// ---- handles -----------------------------------------------------------------------
namespace {

struct FILEOBJECT : winapi::KERNELOBJECT {
  explicit FILEOBJECT(int descriptor) : fd(descriptor) {}
  ~FILEOBJECT() override { close(fd); }
  int fd;
};

struct FOUNDENTRY {
  std::string name;
  DWORD attributes;
  uint64_t size;
  time_t created, accessed, written;
};

struct SEARCHOBJECT : winapi::KERNELOBJECT {
  std::vector<FOUNDENTRY> entries;
  size_t next = 0;
};

template <class OBJECT>
OBJECT* HandleAs(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return dynamic_cast<OBJECT*>(static_cast<winapi::KERNELOBJECT*>(handle));
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// ---- path lookup -------------------------------------------------------------------
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// Walks the path one component at a time (either separator), taking each
// component as spelled when it exists and otherwise the first entry of its
// folder, in byte order, that matches it ignoring ASCII case.
bool ResolveIgnoringCase(const std::string& path, std::string& resolved) {
  if (path.empty()) return false;
  std::string current = IsSeparator(path[0]) ? "/" : "";
  size_t start = 0;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::string exact = Join(current, component);
    struct stat info;
    if (lstat(exact.c_str(), &info) == 0) {
      current = exact;
      continue;
    }
    DIR* folder = opendir(current.empty() ? "." : current.c_str());
    if (!folder) return false;
    std::string best;
    while (dirent* entry = readdir(folder)) {
      std::string name = entry->d_name;
      if (SameIgnoringCase(name, component) && (best.empty() || name < best)) best = name;
    }
    closedir(folder);
    if (best.empty()) return false;
    current = Join(current, best);
  }
  resolved = current;
  return true;
}

// The path to read: as given when it exists, else its case-insensitive match
// (or as given, so the caller's own call reports the error).
std::string LookupExisting(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return path;
  if (errno != ENOENT && errno != ENOTDIR) return path;
  std::string resolved;
  if (ResolveIgnoringCase(path, resolved)) return resolved;
  return path;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ENOENT means a missing file when its folder exists and a missing path
// otherwise, as Windows tells the two apart.
DWORD ErrorForPath(int err, const std::string& path) {
  if (err == ENOENT) {
    struct stat info;
    std::string parent = ParentOf(path);
    if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
  }
  return Win32ErrorFromErrno(err);
}

// The folder a path's last step lies in, reached one step at a time without
// following a link on the way, and that last step's name ("." when the path
// ends in a separator). A path that resolves its folders as the kernel does
// could be led elsewhere by a link planted at any step; this walk cannot.
// Only '/' separates (a backslash is a byte of a name here, as for open).
struct FOLDERSTEP {
  int folder = -1;  // owned, closed with the walk
  std::string name;
  FOLDERSTEP() = default;
  FOLDERSTEP(const FOLDERSTEP&) = delete;
  FOLDERSTEP& operator=(const FOLDERSTEP&) = delete;
  ~FOLDERSTEP() {
    if (folder >= 0) close(folder);
  }
};

// ERROR_SUCCESS with `step` filled; else ERROR_ACCESS_DENIED for a link on
// the way and ERROR_PATH_NOT_FOUND for a missing step or one that is no folder.
DWORD WalkToLastStep(const std::string& path, FOLDERSTEP& step) {
  constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  step.folder = open(path[0] == '/' ? "/" : ".", FolderFlags);
  if (step.folder < 0) return Win32ErrorFromErrno(errno);
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    if (slash == std::string::npos) break;
    const std::string name = path.substr(start, slash - start);
    start = slash + 1;
    if (name.empty() || name == ".") continue;
    const int next = openat(step.folder, name.c_str(), FolderFlags);
    if (next < 0) {
      const int err = errno;
      struct stat info;
      if (fstatat(step.folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        return ERROR_ACCESS_DENIED;
      return err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(err);
    }
    close(step.folder);
    step.folder = next;
  }
  step.name = start < path.size() ? path.substr(start) : ".";
  return ERROR_SUCCESS;
}

DWORD AttributesOf(const struct stat& info) {
  DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

}  // namespace

// ---- files -------------------------------------------------------------------------
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE) {
  if (!fileName || !fileName[0]) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string path;
  if (!winapi::PathToBytes(fileName, path)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }

  const bool reads = desiredAccess & GENERIC_READ;
  const bool writes = desiredAccess & (GENERIC_WRITE | FILE_APPEND_DATA);
  int flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if ((desiredAccess & FILE_APPEND_DATA) && !(desiredAccess & GENERIC_WRITE)) flags |= O_APPEND;
  switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: path = LookupExisting(path); break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }

  // Only regular files hold data a caller can read to its end: a FIFO would
  // block the open (and every read) until some other process writes, and a
  // device never ends or acts on being opened. Both are refused before they
  // are opened; the open itself does not wait either, so one put in place
  // meanwhile is caught by the test on the open file.
  // A link at the path is refused both before the open and by it; a link
  // at a folder on the way, by the walk to the path's folder.
  const bool followLink = !(flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT);
  FOLDERSTEP step;
  if (!followLink) {
    if (const DWORD walked = WalkToLastStep(path, step); walked != ERROR_SUCCESS) {
      SetLastError(walked);
      return INVALID_HANDLE_VALUE;
    }
  }
  const int folder = followLink ? AT_FDCWD : step.folder;
  const char* name = followLink ? path.c_str() : step.name.c_str();
  struct stat before;
  const bool existed = fstatat(folder, name, &before, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
  if (existed && S_ISLNK(before.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (existed && !S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  // A confined write must not empty a file before it is known to be this
  // name's alone: the truncation waits for the link count below.
  const bool confinedWrite = !followLink && writes;
  const int truncation = flags & O_TRUNC;
  if (confinedWrite) flags &= ~O_TRUNC;
  const int openFlags = O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
  int fd = openat(folder, name, flags | openFlags, 0644);
  if (fd < 0) {
    SetLastError(errno == ENXIO ? ERROR_NOT_SUPPORTED : errno == ELOOP && !followLink ? ERROR_ACCESS_DENIED
                                                                                      : ErrorForPath(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool folder = S_ISDIR(info.st_mode);
    close(fd);
    SetLastError(folder ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  if (confinedWrite && info.st_nlink > 1) {
    // A hard link shares its file with another name, perhaps one outside
    // the folder: writing would change that file too. A file made anew
    // takes the name for itself; every other write is refused.
    close(fd);
    if (creationDisposition != CREATE_ALWAYS || unlinkat(folder, name, 0) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    fd = openat(folder, name, (flags & ~O_TRUNC) | O_CREAT | O_EXCL | openFlags, 0644);
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      if (fd >= 0) close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }
  if (confinedWrite && truncation && ftruncate(fd, 0) != 0) {
    const int err = errno;
    close(fd);
    SetLastError(Win32ErrorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const bool reportsExisting = creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
  SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return new FILEOBJECT(fd);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED) {
  if (bytesRead) *bytesRead = 0;
  FILEOBJECT* object = HandleAs<FILEOBJECT>(file);
  if (!object || (!buffer && bytesToRead)) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A file read delivers everything asked for up to the end, as on Windows.
  DWORD total = 0;
  while (total < bytesToRead) {
    ssize_t got = read(object->fd, static_cast<char*>(buffer) + total, bytesToRead - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (bytesRead) *bytesRead = total;
      SetLastError(Win32ErrorFromErrno(errno));
      return FALSE;
    }
    if (got == 0) break;
    total += static_cast<DWORD>(got);
  }
  if (bytesRead) *bytesRead = total;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED) {
  if (bytesWritten) *bytesWritten = 0;
  FILEOBJECT* object = HandleAs<FILEOBJECT>(file);
  if (!object || (!buffer && bytesToWrite)) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD total = 0;
  while (total < bytesToWrite) {
    ssize_t put = write(object->fd, static_cast<const char*>(buffer) + total, bytesToWrite - total);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (bytesWritten) *bytesWritten = total;
      SetLastError(put < 0 ? Win32ErrorFromErrno(errno) : ERROR_DISK_FULL);
      return FALSE;
    }
    total += static_cast<DWORD>(put);
  }
  if (bytesWritten) *bytesWritten = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  FILEOBJECT* object = HandleAs<FILEOBJECT>(file);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t offset = distance;
  if (distanceHigh) {
    offset = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                  static_cast<uint32_t>(distance));
  }
  int whence = moveMethod == FILE_BEGIN     ? SEEK_SET
               : moveMethod == FILE_CURRENT ? SEEK_CUR
               : moveMethod == FILE_END     ? SEEK_END
                                            : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  off_t position = lseek(object->fd, offset, whence);
  if (position < 0) {
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : Win32ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  FILEOBJECT* object = HandleAs<FILEOBJECT>(file);
  struct stat info;
  if (!object || !size) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (fstat(object->fd, &info) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  size->QuadPart = info.st_size;
  return TRUE;
}

// ---- names and attributes ----------------------------------------------------------
DWORD GetFileAttributesW(LPCWSTR fileName) {
  if (!fileName || !fileName[0]) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string bytes;
  if (!winapi::PathToBytes(fileName, bytes)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string path = LookupExisting(bytes);
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    SetLastError(ErrorForPath(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(info);
}

BOOL PathFileExistsW(LPCWSTR path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE; }

// ---- folder searches ---------------------------------------------------------------
namespace {

FILETIME FileTimeOf(time_t seconds) {
  // 100-nanosecond steps since 1601-01-01.
  uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void Fill(const FOUNDENTRY& entry, LPWIN32_FIND_DATAW data) {
  *data = WIN32_FIND_DATAW{};
  data->dwFileAttributes = entry.attributes;
  data->ftCreationTime = FileTimeOf(entry.created);
  data->ftLastAccessTime = FileTimeOf(entry.accessed);
  data->ftLastWriteTime = FileTimeOf(entry.written);
  data->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(entry.size);
  std::u16string name = winapi::PathToUTF16(entry.name);
  size_t length = std::min<size_t>(name.size(), MAX_PATH - 1);
  std::copy(name.begin(), name.begin() + length, data->cFileName);
  data->cFileName[length] = 0;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW findData) {
  if (!pattern || !pattern[0] || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string text;
  if (!winapi::PathToBytes(pattern, text)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  size_t cut = text.find_last_of("/\\");
  std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : text.substr(0, cut);
  std::string wildcard = cut == std::string::npos ? text : text.substr(cut + 1);
  folder = LookupExisting(folder);

  DIR* directory = opendir(folder.c_str());
  if (!directory) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto search = new SEARCHOBJECT;
  while (dirent* entry = readdir(directory)) {
    std::string name = entry->d_name;
    if (fnmatch(wildcard.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    struct stat info;
    if (stat(Join(folder, name).c_str(), &info) != 0) continue;  // a dangling link
    search->entries.push_back(
        {name, AttributesOf(info), static_cast<uint64_t>(info.st_size), info.st_ctime, info.st_atime, info.st_mtime});
  }
  closedir(directory);
  // readdir's order is arbitrary; callers rely on a stable one.
  std::sort(search->entries.begin(), search->entries.end(), [](const FOUNDENTRY& a, const FOUNDENTRY& b) {
    auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
    return a.name < b.name;
  });
  if (search->entries.empty()) {
    delete search;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  Fill(search->entries[0], findData);
  search->next = 1;
  return search;
}

BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW findData) {
  SEARCHOBJECT* object = HandleAs<SEARCHOBJECT>(search);
  if (!object || !findData) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (object->next >= object->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  Fill(object->entries[object->next++], findData);
  return TRUE;
}

BOOL FindClose(HANDLE search) {
  SEARCHOBJECT* object = HandleAs<SEARCHOBJECT>(search);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete object;
  return TRUE;
}

// ---- error texts -------------------------------------------------------------------
namespace {

// The POSIX error whose description stands for a Win32 code the layer
// reports; -1 for codes without a text.
int ErrnoForCode(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS: return 0;
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED: return ENOSYS;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
    case ERROR_GEN_FAILURE: return EIO;
    case ERROR_SHARING_VIOLATION: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK: return EINVAL;
    case ERROR_NOT_SUPPORTED: return EOPNOTSUPP;
    case ERROR_INVALID_NAME: return EILSEQ;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_INSUFFICIENT_BUFFER: return ENOBUFS;
    default: return -1;
  }
}

}  // namespace

DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, va_list*) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int err = ErrnoForCode(messageId);
  if (err < 0) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  char description[256];
  std::u16string text = winapi::ToUTF16(strerror_r(err, description, sizeof(description)));
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    auto copy = static_cast<WCHAR*>(malloc((text.size() + 1) * sizeof(WCHAR)));
    if (!copy) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = 0;
    *reinterpret_cast<LPWSTR*>(buffer) = copy;
    return static_cast<DWORD>(text.size());
  }
  if (size < text.size() + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

HLOCAL LocalFree(HLOCAL memory) {
  free(memory);
  return nullptr;
}
