/*
 * Asks the system for the message and converts it to UTF-8, then frees the buffer the system
 * allocated.
 */
#include "platform/windows/WINDOWSERRORTEXT.h"

#include "UTF8.h"

std::string WindowsErrorText(DWORD code) {
  LPWSTR text = nullptr;
  // With ALLOCATE_BUFFER the system stores the address of its own buffer in `text`, hence the
  // cast.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string result;
  if (length && text) result = UTF16ToUTF8(text, length);
  LocalFree(text);
  return result;
}
