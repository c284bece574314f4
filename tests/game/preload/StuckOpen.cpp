// Preloaded into the game program by its stop tests: opening a file whose
// name holds "stuck-forever" holds the calling thread for ten minutes first,
// in the system call wrapper, where no stop request is ever looked at. It
// stands for work that never gives up, so the tests can see the program end
// on time without it. The folder "stuck-reached" in the working folder says
// the hold has begun.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

void HoldIfStuck(const char* path) {
  if (!path || !std::strstr(path, "stuck-forever")) return;
  // Tells the test, in the program's working folder, that the load is held.
  mkdir("stuck-reached", 0755);
  timespec left{600, 0};
  // A signal handled on this thread cuts the sleep short; it sleeps on.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

template <class FUNCTION>
FUNCTION Next(const char* name) {
  return reinterpret_cast<FUNCTION>(dlsym(RTLD_NEXT, name));
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  HoldIfStuck(path);
  static const auto next = Next<int (*)(const char*, int, ...)>("open");
  return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  HoldIfStuck(path);
  static const auto next = Next<int (*)(const char*, int, ...)>("open64");
  return next(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  HoldIfStuck(path);
  static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
  return next(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  HoldIfStuck(path);
  static const auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
  return next(folder, path, flags, mode);
}

}  // extern "C"
