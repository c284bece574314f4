// The 16-bit entries of the debug printer.
#include <cstdarg>

#include "GRPSTRING.h"
#include "LOG.h"
#include "WIN32.h"

namespace QUORL::DEBUG {

void PrintW(int level, const char* source, const char16_t* format, ...) {
  if (level < GetLevel()) return;
  // The classic wide formatter: a result longer than the 500-unit buffer
  // fails and shows as "?"; one of exactly 500 loses its last unit to the
  // terminator.
  char16_t text[500];
  va_list args;
  va_start(args, format);
  int needed = format ? FormatUTF16(text, 500, format, args) : -1;
  va_end(args);
  if (needed < 0 || needed > 500) {
    PrintLineW(level, source, u"?");
    return;
  }
  PrintLineW(level, source, text);
}

void PrintLineW(int level, const char* source, const char16_t* text) {
  if (level < GetLevel()) return;
  if (PRINTER* listener = GetPrinter()) listener->PrintW(level, source, text);
  OutputDebugStringA(source ? source : "");
  OutputDebugStringW(u"\t");
  OutputDebugStringW(text ? text : u"");
  OutputDebugStringW(u"\n");
}

}  // namespace QUORL::DEBUG
