// The file and folder of the Windows platform, over the Win32 file calls.
//
// Every mode that writes (Create, Open in read-write and append mode) keeps
// to the path's own file:
// - a path with a ".." step (either separator) is refused before anything is
//   made, with one line "Refused <path>: a \"..\" step in the path";
// - a symbolic link at the path or at any folder on its way, dangling or not,
//   is refused (FILE_FLAG_OPEN_REPARSE_POINT: the Win32-subset layer opens
//   the folders one step at a time without following links);
// - a file that another hard link shares is not written through: Create
//   gives the name a new file of its own and leaves the other name's
//   content, the other writing modes are refused.
// Reading follows links.
#pragma once

#include "GRPFILE.h"
#include "WIN32.h"

class GRPWINDOWSFILE : public GRPFILE {
 public:
  GRPWINDOWSFILE() = default;
  ~GRPWINDOWSFILE() override;  // closes the file first

  using GRPFILE::Create;
  uint32_t Create(const std::string& path) override;
  uint32_t Open(const std::string& path, int mode) override;
  uint32_t Close() override;
  uint32_t Flush() override;
  bool Exist(const std::string& path) override;
  uint32_t GetFileSize() override;
  uint64_t GetFullSize() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint32_t SetPosition(int32_t distance, int origin) override;
  uint64_t GetPosition() override;

 private:
  HANDLE handle = INVALID_HANDLE_VALUE;
};

class GRPWINDOWSDIR : public GRPDIR {
 public:
  bool Exists(const std::string& path) override;
  bool List(const std::string& path, std::vector<std::string>& names, int flags) override;
};
