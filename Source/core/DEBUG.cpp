/*
 * Filters messages by level and sends those that pass to an optional listener and to the Windows
 * debug output. Print formats its arguments into a fixed buffer and hands the text to PrintLine,
 * which makes both deliveries. The minimum level and the listener are shared state, replaced
 * through SetLevel and SetPrinter.
 */
#include <cstdarg>
#include <cstdio>
#include <string>

#include "LOG.h"
#include "WIN32.h"

namespace QUORL::DEBUG {

namespace {
// Plain values without a lock, as callers expect: set once at start-up.
int minimumLevel = 0;
PRINTER* listener = nullptr;

const char* Prefix(int level) {
  switch (level) {
    case LEVEL_VERBOSE: return "[VERBOSE] ";
    case LEVEL_INFO: return "[INFO] ";
    case LEVEL_WARNING: return "[WARNING] ";
    case LEVEL_ERROR: return "[ERROR] ";
    default: return "";
  }
}
}  // namespace

void Print(int level, const char* source, const char* format, ...) {
  if (level < minimumLevel) return;
  // Longer text is cut to 499 characters, since vsnprintf keeps the last byte for the terminator.
  char text[500];
  va_list args;
  va_start(args, format);
  int written = vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // A negative result means the formatting failed, so the raw format goes out instead, followed by
  // a "?" line.
  if (written < 0) {
    PrintLine(level, source, format);
    PrintLine(level, source, "?");
    return;
  }
  PrintLine(level, source, text);
}

void PrintLine(int level, const char* source, const char* text) {
  if (level < minimumLevel) return;
  if (listener) listener->Print(level, source, text);
  std::string line = Prefix(level);
  line += source ? source : "";
  line += '\t';
  line += text ? text : "";
  line += '\n';
  OutputDebugStringA(line.c_str());
}

void SetLevel(int level) { minimumLevel = level; }
int GetLevel() { return minimumLevel; }
void SetPrinter(PRINTER* printer) { listener = printer; }
PRINTER* GetPrinter() { return listener; }
bool IsDebuggerAttached() { return IsDebuggerPresent() == 1; }

}  // namespace QUORL::DEBUG
