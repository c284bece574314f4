// VIDEOCODEC and VIDEOCODECH264: 16-bit paths and opening a file through the
// frame reader.
#include "VIDEOCODEC.h"

#include <string>

#include "GRPSTRING.h"
#include "LOG.h"
#include "MEDIAFRAMEREADER.h"
#include "UTF8.h"

bool VIDEOCODEC::SetFileW(const GRPSTRING& path) { return SetFileW(path.Get()); }

bool VIDEOCODEC::SetFileW(const char16_t* path) {
  size_t length = 0;
  while (path && path[length]) ++length;
  // A null path becomes an empty string, so SetFile gets a valid pointer from here either way.
  const std::string text = path ? UTF16ToUTF8(path, length) : std::string();
  return SetFile(text.c_str());
}

bool VIDEOCODECH264::SetFile(const char* path) {
  if (!reader) return false;
  reader->SetVideo(true);
  reader->SetAudio(true);
  if (!reader->OpenFile(path)) {
    QUORL::DEBUG::Print(4, "VIDEOCODECH264::SetFile", "Can't Open File %s", path ? path : "");
    // One failed open ends this reader: a later SetFile returns false at once, and Ini in the
    // FFmpeg codec reports that no reader is there.
    delete reader;
    reader = nullptr;
    return false;
  }
  return true;
}
