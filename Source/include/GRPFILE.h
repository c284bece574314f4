// The abstract file and folder of the engine. The platform (or graphics)
// factory makes them; whoever asks owns the object and deletes it, which
// closes the file and frees its data buffer.
//
// The usual reading sequence: Open (path, 0); on a non-zero code log the path
// and GetErrorText and give up; ReadAll (QUORL::ReadAllWithin for a file from
// outside: its size is checked first, FILELIMITS.h); use GetData with GetSize
// (or take the buffer with ReleaseData); Close; delete the object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GRPFILE {
 public:
  enum MODE { MODE_READ = 0, MODE_READWRITE = 1, MODE_APPEND = 2 };
  enum ORIGIN { ORIGIN_START = 0, ORIGIN_CURRENT = 1, ORIGIN_END = 2 };

  GRPFILE() = default;
  GRPFILE(const GRPFILE&) = delete;
  GRPFILE& operator=(const GRPFILE&) = delete;
  virtual ~GRPFILE();

  // Creates the file, or empties an existing one, open for reading and
  // writing; 0 or the system error code. Path and size fields stay as they
  // were. Writes stay at the path's own file: a path with a ".." step is
  // refused (with a log line), so is a symbolic link at the path (dangling or
  // not) and anything but a regular file (a FIFO is refused at once); a file
  // that another hard link shares is not emptied: the name gets a new file
  // and the other name keeps its content.
  virtual uint32_t Create(const std::string& path) = 0;
  // Opens in mode 0 read (existing file), 1 read-write or 2 append (both
  // create a missing file); 0, or the system error code with the system's
  // message left in the error text. Modes 1 and 2 write, and refuse what
  // Create refuses; a file another hard link shares is refused too.
  virtual uint32_t Open(const std::string& path, int mode) = 0;
  // 0, or the system error code (the file then stays open). Closing a
  // closed file does nothing and answers 0.
  virtual uint32_t Close() = 0;
  virtual uint32_t Flush() = 0;  // answers 0; does nothing
  // True when a file or folder of that path exists; the object need not be open.
  virtual bool Exist(const std::string& path) = 0;
  // The size field when it is not 0, else the open file's size (stored); 0
  // when it cannot be read.
  virtual uint32_t GetFileSize() = 0;
  // The open file's whole size, all 64 bits (GetFileSize keeps the low 32),
  // asked of the system each time; 0 when it cannot be read. The base
  // answers GetFileSize. Readers measure a file with it before reading it
  // (FILELIMITS.h).
  virtual uint64_t GetFullSize();
  // Bytes read at the current position; 0 on failure or at the end.
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  // Reads the whole file into a new buffer of size + 1 bytes ending in a zero
  // byte; the bytes read. 0 for an empty file, keeping the earlier buffer.
  virtual uint32_t ReadAll();
  // Reads the rest of the file as zero-terminated text in chunks of 200
  // bytes (a zero byte ends what is taken of its chunk); the text's length.
  virtual uint32_t ReadText();
  // Writes at the current position; answers 0 whatever happened.
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  // Origin 0 start, 1 current position, any other value the end; the new
  // position, or 0 when the move fails.
  virtual uint32_t SetPosition(int32_t distance, int origin) = 0;
  virtual uint64_t GetPosition() = 0;
  virtual unsigned char* GetData();
  // The data buffer, which the caller now owns and frees with delete[].
  virtual unsigned char* ReleaseData();
  virtual uint32_t GetSize();
  virtual const std::string& GetPath();
  // The part after the last "/" (or, without any, the last backslash) when
  // that separator is not the first character; otherwise the whole path.
  virtual std::string GetFileName();
  // From the last "." on (".png") when that dot is neither the first nor the
  // last character; otherwise the whole path.
  virtual std::string GetExtension();
  virtual const std::string& GetErrorText();

  // Another name used for Open (path, mode); Create (path) makes or empties.
  uint32_t Create(const std::string& path, int mode) { return Open(path, mode); }
  bool IsOpen() const { return open; }

 protected:
  unsigned char* data = nullptr;
  uint32_t size = 0;
  bool open = false;
  std::string path;
  std::string errorText;
};

// A folder: whether a path is one, and the names in it.
class GRPDIR {
 public:
  enum FLAGS { FLAG_FILES = 1, FLAG_FOLDERS = 2 };

  GRPDIR() = default;
  GRPDIR(const GRPDIR&) = delete;
  GRPDIR& operator=(const GRPDIR&) = delete;
  virtual ~GRPDIR() = default;

  // True when the path exists and is a folder.
  virtual bool Exists(const std::string& path) = 0;
  // Appends the bare names (no path) of the folder's entries, sorted, never
  // "." or "..": files when flag 1 is set, folders when flag 2 is set.
  // Answers true, also for a folder that cannot be read.
  virtual bool List(const std::string& path, std::vector<std::string>& names, int flags) = 0;
};
