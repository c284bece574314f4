// The debug printer (QUORL::DEBUG) and the log file (QUORL::LOG).
//
// Every line names its source, a literal of the class and method that writes
// it ("GRPSCENE::Add"), and a level: 0 verbose, 1 info, 2 plain, 3 warning,
// 4 error. Texts from outside are always printed through "%s" (or PrintLine),
// never used as a format.
#pragma once

namespace QUORL {
namespace DEBUG {

enum LEVEL { LEVEL_VERBOSE = 0, LEVEL_INFO = 1, LEVEL_PLAIN = 2, LEVEL_WARNING = 3, LEVEL_ERROR = 4 };

// A listener that receives every line that passes the minimum level (the
// on-screen console). It must accept calls from any thread.
class PRINTER {
 public:
  virtual ~PRINTER() = default;
  virtual void Print(int level, const char* source, const char* text) = 0;
  virtual void PrintW(int level, const char* source, const char16_t* text) = 0;
};

// Formats into 500 bytes; a longer text is cut to its first 499 bytes. A
// format that fails prints the raw format, then "?".
void Print(int level, const char* source, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Formats 16-bit text into 500 units; a longer result prints "?".
void PrintW(int level, const char* source, const char16_t* format, ...);

// Unformatted cores: listener first, then the debugger output.
void PrintLine(int level, const char* source, const char* text);
void PrintLineW(int level, const char* source, const char16_t* text);

void SetLevel(int level);
int GetLevel();
void SetPrinter(PRINTER* printer);
PRINTER* GetPrinter();
bool IsDebuggerAttached();

}  // namespace DEBUG
}  // namespace QUORL

// ---- the log file ------------------------------------------------------------------
#include <atomic>
#include <cstdint>
#include <string>

class ZMUTEX;
class GRPFILE;

namespace QUORL {

// The log file "log.log" in the resource root. Every line goes to the debug
// printer first and then, while the log is enabled, is appended to the file
// as "YYYY-MM-DD hh:mm:ss::mmm" + 22 blanks + the source right-aligned in 20
// characters + a blank + the text + CR LF. The file is opened, written and
// closed for every line under the log's mutex, so threads may log at once.
class LOG {
 public:
  // The singleton, built once on first use whatever the threads do;
  // DestroyInstance deletes it and the next use builds a new one.
  static LOG* GetInstance();
  static void DestroyInstance();

  // Note the order: source before level, unlike QUORL::DEBUG::Print. The text
  // is cut to 1999 bytes (PrintW: 1999 units).
  void Print(const char* source, int level, const char* format, ...) __attribute__((format(printf, 4, 5)));
  void PrintW(const char* source, int level, const char16_t* format, ...);
  // Unformatted: the text is written as it stands.
  void Write(int level, const char* text, const char* source);
  void WriteW(int level, const char16_t* text, const char* source);

  // Fixes the file: <resource root>/<name in lower case>.log, under the
  // log's lock. The first line written while enabled does it with the name
  // "log".
  void Init(const std::string& name);
  // Off: lines reach only the debug printer; the file is not touched.
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled; }
  bool IsInitialised() const { return initialised; }
  std::string GetPath() const;  // a copy: another thread may Init meanwhile

  // The wall clock the time stamps are taken from, in milliseconds since
  // 1970 (shown in local time). Tests set a fixed one; null restores the
  // system clock.
  typedef int64_t (*CLOCK)();
  static void SetClock(CLOCK clock);

 private:
  LOG();
  ~LOG();
  LOG(const LOG&) = delete;
  LOG& operator=(const LOG&) = delete;

  ZMUTEX* mutex = nullptr;
  GRPFILE* file = nullptr;
  std::string path;
  // Read by every thread that logs; the game switches the file off on the
  // main thread while its load thread may be logging.
  std::atomic<bool> initialised{false};
  std::atomic<bool> enabled{true};
};

}  // namespace QUORL
