// The Windows system service, over the Win32 system calls.
#pragma once

#include "ZSYSTEM.h"

class ZWINDOWSSYSTEM : public ZSYSTEM {
 public:
  std::string RunProgram(const std::string& path, const std::string& argument) override;
  int Reserved2() override;
  int Sleep(uint32_t milliseconds) override;
  bool GetMemoryStatus(uint64_t& total, uint64_t& available) override;
  bool GetProcessMemory(uint64_t& first, uint64_t& second) override;
  bool Reserved6() override;
  int Reserved7() override;
  std::string GetMACAddress() override;
  std::string GetIp(const char* adapter = nullptr) override;
  std::string GetMask(const char* adapter = nullptr) override;
  std::string GetWorkingDirectory() override;
  std::string GetFileName(const std::string& path) override;
  bool GetDiskSpace(uint64_t& freeBytes, uint64_t& totalBytes) override;
  bool OpenFileDialog(std::vector<std::string>& list) override;
  bool ChooseFolder(std::vector<std::string>& list) override;

 private:
  // The address (or, with mask set, the subnet mask) of the named adapter or
  // of the default route's adapter.
  std::string AdapterAddress(const char* adapter, bool mask, const char* source);
};
