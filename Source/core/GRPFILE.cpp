// What every platform file shares: the whole-file and whole-text reads, the
// data buffer and the parts of the path.
#include "GRPFILE.h"

#include <cstring>
#include <new>

#include "PAGEADVICE.h"

GRPFILE::~GRPFILE() { delete[] data; }

uint32_t GRPFILE::ReadAll() {
  const uint32_t bytes = GetFileSize();
  if (bytes == 0) return 0;
  // The earlier buffer goes only once the new one exists, so a file too large
  // for memory leaves the object as it was.
  auto buffer = new (std::nothrow) unsigned char[static_cast<size_t>(bytes) + 1];
  if (!buffer) return 0;
  // The read writes the buffer whole, once: a large file's fresh pages are
  // mapped at once, and only
  // what a short read leaves is cleared.
  QUORL::PrepareFilledBlock(buffer, static_cast<size_t>(bytes) + 1);
  delete[] data;
  data = buffer;
  const uint32_t read = Read(data, bytes);
  const uint32_t filled = read < bytes ? read : bytes;
  std::memset(data + filled, 0, static_cast<size_t>(bytes - filled) + 1);
  return read;
}

uint64_t GRPFILE::GetFullSize() { return GetFileSize(); }

uint32_t GRPFILE::ReadText() {
  std::string text;
  char chunk[201];
  uint32_t read;
  do {
    std::memset(chunk, 0, sizeof(chunk));
    read = Read(chunk, 200);
    text += chunk;  // a zero byte ends what is taken of the chunk
  } while (read == 200);

  delete[] data;
  data = new unsigned char[text.size() + 1];
  std::memcpy(data, text.c_str(), text.size() + 1);
  return static_cast<uint32_t>(text.size());
}

unsigned char* GRPFILE::GetData() { return data; }

unsigned char* GRPFILE::ReleaseData() {
  unsigned char* released = data;
  data = nullptr;
  return released;
}

uint32_t GRPFILE::GetSize() { return size; }

const std::string& GRPFILE::GetPath() { return path; }

std::string GRPFILE::GetFileName() {
  size_t separator = path.rfind('/');
  if (separator == std::string::npos) separator = path.rfind('\\');
  if (separator != std::string::npos && separator > 0) return path.substr(separator + 1);
  return path;
}

std::string GRPFILE::GetExtension() {
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot > 0 && dot + 1 < path.size()) return path.substr(dot);
  return path;
}

const std::string& GRPFILE::GetErrorText() { return errorText; }
