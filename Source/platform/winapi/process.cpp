// Process part of the Win32-subset layer: command line, text conversion and
// the (always refused) shutdown path.
//
// Sections: command line store; quoting and splitting; conversion; token
// and shutdown; console control.
#include "process.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text.h"

// ---- command line store ------------------------------------------------------------------------

namespace winapi {
namespace {

std::vector<std::string> storedArguments;
bool argumentsStored = false;
std::u16string commandLine;

// This process's arguments as the system recorded them: zero-separated.
std::vector<std::string> SystemArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    arguments.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::string ProgramPath() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return std::string();
  return std::string(path, static_cast<size_t>(length));
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The program path: quoted when it holds a blank (it cannot hold a quote
// on Windows; one here is dropped rather than breaking the split).
void AppendProgram(std::u16string& out, const std::u16string& path) {
  std::u16string clean;
  for (char16_t c : path)
    if (c != u'"') clean += c;
  bool quote = clean.empty() || clean.find_first_of(u" \t") != std::u16string::npos;
  if (quote) out += u'"';
  out += clean;
  if (quote) out += u'"';
}

// A later argument, quoted so that the splitting rules give it back as it is.
void AppendArgument(std::u16string& out, const std::u16string& argument) {
  if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string::npos) {
    out += argument;
    return;
  }
  out += u'"';
  size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      out.append(backslashes * 2 + 1, u'\\');
    } else {
      out.append(backslashes, u'\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, u'\\');
  out += u'"';
}

std::u16string BuildCommandLine(const std::vector<std::string>& arguments) {
  std::u16string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += u' ';
    if (i == 0)
      AppendProgram(line, ToUTF16(arguments[i]));
    else
      AppendArgument(line, ToUTF16(arguments[i]));
  }
  return line;
}

}  // namespace

void SetCommandLine(int count, const char* const* arguments) {
  storedArguments.clear();
  for (int i = 0; arguments && i < count; ++i) storedArguments.emplace_back(arguments[i] ? arguments[i] : "");
  argumentsStored = true;
}

}  // namespace winapi

LPWSTR GetCommandLineW() {
  winapi::commandLine =
      winapi::BuildCommandLine(winapi::argumentsStored ? winapi::storedArguments : winapi::SystemArguments());
  return winapi::commandLine.data();
}

// ---- quoting and splitting ---------------------------------------------------------------------

namespace winapi {
namespace {

std::vector<std::u16string> Split(const char16_t* text) {
  std::vector<std::u16string> arguments;
  const char16_t* p = text;

  // The program path: up to the closing quote, or to the first blank.
  std::u16string program;
  if (*p == u'"') {
    ++p;
    while (*p && *p != u'"') program += *p++;
    if (*p == u'"') ++p;
  } else {
    while (*p && !IsBlank(*p)) program += *p++;
  }
  arguments.push_back(program);

  for (;;) {
    while (IsBlank(*p)) ++p;
    if (!*p) break;
    std::u16string argument;
    bool quoted = false;
    while (*p && (quoted || !IsBlank(*p))) {
      if (*p == u'\\') {
        size_t backslashes = 0;
        while (*p == u'\\') {
          ++backslashes;
          ++p;
        }
        if (*p == u'"') {
          argument.append(backslashes / 2, u'\\');
          if (backslashes % 2 == 1) {
            argument += u'"';
            ++p;
          }
        } else {
          argument.append(backslashes, u'\\');
        }
        continue;
      }
      if (*p == u'"') {
        if (quoted && p[1] == u'"') {
          argument += u'"';
          p += 2;
          continue;
        }
        quoted = !quoted;
        ++p;
        continue;
      }
      argument += *p++;
    }
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace
}  // namespace winapi

LPWSTR* CommandLineToArgvW(LPCWSTR text, int* count) {
  if (!count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> arguments;
  if (!text || !*text)
    arguments.push_back(winapi::ToUTF16(winapi::ProgramPath()));
  else
    arguments = winapi::Split(text);

  // One block, as Windows gives it: the pointers, a null, then the texts.
  size_t pointerBytes = (arguments.size() + 1) * sizeof(LPWSTR);
  size_t textUnits = 0;
  for (const std::u16string& argument : arguments) textUnits += argument.size() + 1;
  void* block = std::malloc(pointerBytes + textUnits * sizeof(WCHAR));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    *count = 0;
    return nullptr;
  }
  LPWSTR* list = static_cast<LPWSTR*>(block);
  WCHAR* texts = reinterpret_cast<WCHAR*>(static_cast<char*>(block) + pointerBytes);
  for (size_t i = 0; i < arguments.size(); ++i) {
    list[i] = texts;
    std::memcpy(texts, arguments[i].data(), arguments[i].size() * sizeof(WCHAR));
    texts += arguments[i].size();
    *texts++ = 0;
  }
  list[arguments.size()] = nullptr;
  *count = static_cast<int>(arguments.size());
  return list;
}

// ---- conversion --------------------------------------------------------------------------------

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideLength, LPSTR multiByte, int multiByteSize, LPCSTR,
                        BOOL* usedDefaultChar) {
  if ((codePage != CP_UTF8 && codePage != CP_ACP) || !wide || wideLength == 0 || wideLength < -1 || multiByteSize < 0 ||
      (multiByteSize > 0 && !multiByte)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = 0;
  if (wideLength == -1) {
    while (wide[length]) ++length;
    ++length;  // the terminator is converted and counted too
  } else {
    length = static_cast<size_t>(wideLength);
  }
  std::string bytes = winapi::ToUTF8(wide, length);
  if (usedDefaultChar) *usedDefaultChar = FALSE;
  if (multiByteSize == 0) return static_cast<int>(bytes.size());
  if (bytes.size() > static_cast<size_t>(multiByteSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(multiByte, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

// ---- token and shutdown ------------------------------------------------------------------------

BOOL OpenProcessToken(HANDLE, DWORD, HANDLE* token) {
  if (token) *token = nullptr;
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, LUID* luid) {
  if (!name || !luid || (systemName && *systemName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (std::u16string(name) != SE_SHUTDOWN_NAME) {
    SetLastError(ERROR_NO_SUCH_PRIVILEGE);
    return FALSE;
  }
  luid->LowPart = 19;  // the shutdown privilege's well-known value
  luid->HighPart = 0;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, DWORD* returnLength) {
  if (returnLength) *returnLength = 0;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

BOOL ExitWindowsEx(UINT, DWORD) {
  SetLastError(ERROR_PRIVILEGE_NOT_HELD);
  return FALSE;
}

// ---- console control ---------------------------------------------------------------------------

namespace {

// The routines, in the order they were added; the handler reads them while
// the main thread may add or remove one, so each slot is a lock-free atomic.
constexpr int MaxControlRoutines = 8;
std::atomic<PHANDLER_ROUTINE> controlRoutines[MaxControlRoutines];
static_assert(std::atomic<PHANDLER_ROUTINE>::is_always_lock_free);
std::atomic<bool> interruptHandlerInstalled{false};

void OnInterrupt(int signalNumber) {
  const int savedErrno = errno;
  for (int i = MaxControlRoutines; i-- > 0;) {
    PHANDLER_ROUTINE routine = controlRoutines[i].load(std::memory_order_acquire);
    if (routine && routine(CTRL_C_EVENT)) {
      errno = savedErrno;
      return;
    }
  }
  // Nobody took it: the default action, as an unhandled Ctrl+C ends a
  // console process.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
  errno = savedErrno;
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE routine, BOOL add) {
  if (!routine) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!add) {
    for (int i = MaxControlRoutines; i-- > 0;) {
      PHANDLER_ROUTINE expected = routine;
      if (controlRoutines[i].compare_exchange_strong(expected, nullptr)) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
      }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Above the last routine added, so it is asked first.
  int slot = 0;
  for (int i = 0; i < MaxControlRoutines; ++i) {
    if (controlRoutines[i].load()) slot = i + 1;
  }
  if (slot >= MaxControlRoutines) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  controlRoutines[slot].store(routine, std::memory_order_release);
  if (!interruptHandlerInstalled.exchange(true)) {
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Blocking calls interrupted by it go on.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
