/*
 * Formats a picture reader's reason into a stack buffer, then logs it as one line.
 */
#include "image/PICTUREREFUSAL.h"

#include <cstdarg>
#include <cstdio>

#include "LOADBUDGET.h"
#include "LOG.h"

namespace QUORL {

bool PictureRefused(const char* source, const char* kind, const char* format, ...) {
  char reason[200];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(reason, sizeof(reason), format, arguments);
  va_end(arguments);
  // The finished reason goes in as an argument, so any % in it stays literal.
  DEBUG::Print(4, source, "%s%s refused: %s", LOADBUDGET::ReadingPrefix().c_str(), kind, reason);
  return false;
}

}  // namespace QUORL
