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
