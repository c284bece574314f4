// The system service: sleeping, memory figures, network addresses, the
// working folder, disk space, starting another program and the file and
// folder dialogs. The platform factory makes one and caches it; GetSystem
// answers that one. Failures answer an empty text, "ERROR" or false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZSYSTEM {
 public:
  ZSYSTEM() = default;
  ZSYSTEM(const ZSYSTEM&) = delete;
  ZSYSTEM& operator=(const ZSYSTEM&) = delete;
  virtual ~ZSYSTEM() = default;

  // Starts the program with the one argument and does not wait for it: "OK",
  // or "ERROR" when it could not be started. No shell is involved.
  virtual std::string RunProgram(const std::string& path, const std::string& argument) = 0;
  virtual int Reserved2() = 0;  // unused slot; the platform answers 0
  // Gives up the calling thread for that time (0: the rest of the time
  // slice); answers 0.
  virtual int Sleep(uint32_t milliseconds) = 0;
  // Total and available physical memory in KiB; true.
  virtual bool GetMemoryStatus(uint64_t& total, uint64_t& available) = 0;
  // The process's private bytes, and 0; false when the query is refused.
  virtual bool GetProcessMemory(uint64_t& first, uint64_t& second) = 0;
  virtual bool Reserved6() = 0;  // unused slot; the platform answers true
  virtual int Reserved7() = 0;   // unused slot; the platform answers 0
  // The last adapter's hardware address, "%02X:..." six bytes; empty when none.
  virtual std::string GetMACAddress() = 0;
  // The IPv4 address / subnet mask of the named adapter, or without a name of
  // the adapter of the default route, as dotted text; empty on failure.
  virtual std::string GetIp(const char* adapter = nullptr) = 0;
  virtual std::string GetMask(const char* adapter = nullptr) = 0;
  // Address OR (NOT mask) of the same adapter, as dotted text.
  virtual std::string GetBroadcast(const char* adapter = nullptr);
  // The current folder as UTF-8 text, as the system spells it.
  virtual std::string GetWorkingDirectory() = 0;
  // The part after the last backslash, else after the last slash, when that
  // separator is not the first character; otherwise the whole path.
  virtual std::string GetFileName(const std::string& path) = 0;
  // Free and total bytes of the current folder's volume (both 0 first); true
  // on success.
  virtual bool GetDiskSpace(uint64_t& freeBytes, uint64_t& totalBytes) = 0;
  // Let the user pick a file / a folder; true with the path appended to the
  // list, false when cancelled.
  virtual bool OpenFileDialog(std::vector<std::string>& list) = 0;
  virtual bool ChooseFolder(std::vector<std::string>& list) = 0;
};

// The platform factory's cached system service, created on first use.
ZSYSTEM* GetSystem();
