// The Windows system service.
//
// Sections: programs and sleeping; memory; network adapters; folders and
// volumes; dialogs.
#include "platform/windows/ZWINDOWSSYSTEM.h"
#include "platform/windows/GRPWINDOWSSCREEN.h"
#include "platform/windows/WINDOWSERRORTEXT.h"
#include "platform/windows/WINDOWSPATH.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "LOG.h"
#include "UTF8.h"
#include "WIN32.h"

// ---- programs and sleeping ---------------------------------------------------------
std::string ZWINDOWSSYSTEM::RunProgram(const std::string& path, const std::string& argument) {
  // The program gets its path and the one argument, nothing else: no shell
  // ever reads them, so neither can smuggle in a command.
  intptr_t started = spawnl(P_NOWAIT, path.c_str(), path.c_str(), argument.c_str(), nullptr);
  return started == -1 ? "ERROR" : "OK";
}

int ZWINDOWSSYSTEM::Reserved2() { return 0; }

int ZWINDOWSSYSTEM::Sleep(uint32_t milliseconds) {
  ::Sleep(milliseconds);
  return 0;
}

bool ZWINDOWSSYSTEM::Reserved6() { return true; }

int ZWINDOWSSYSTEM::Reserved7() { return 0; }

// ---- memory ------------------------------------------------------------------------
bool ZWINDOWSSYSTEM::GetMemoryStatus(uint64_t& total, uint64_t& available) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatusEx(&status);
  total = status.ullTotalPhys / 1024;
  available = status.ullAvailPhys / 1024;
  return true;
}

bool ZWINDOWSSYSTEM::GetProcessMemory(uint64_t& first, uint64_t& second) {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PPROCESS_MEMORY_COUNTERS>(&counters),
                            sizeof(counters))) {
    return false;
  }
  first = counters.PrivateUsage;
  second = 0;
  return true;
}

// ---- network adapters --------------------------------------------------------------
namespace {

struct FREE {
  void operator()(void* memory) const { free(memory); }
};
using ADAPTERLIST = std::unique_ptr<IP_ADAPTER_INFO, FREE>;

// The system's adapter list, asked first with room for one adapter record
// and again with the room it reports; null when it cannot be had.
ADAPTERLIST ListAdapters() {
  ULONG size = 648;
  ADAPTERLIST list(static_cast<IP_ADAPTER_INFO*>(malloc(size)));
  if (!list) return nullptr;
  DWORD result = GetAdaptersInfo(list.get(), &size);
  if (result == ERROR_BUFFER_OVERFLOW) {
    list.reset(static_cast<IP_ADAPTER_INFO*>(malloc(size)));
    if (!list) return nullptr;
    result = GetAdaptersInfo(list.get(), &size);
  }
  if (result != ERROR_SUCCESS) return nullptr;
  return list;
}

}  // namespace

std::string ZWINDOWSSYSTEM::GetMACAddress() {
  ADAPTERLIST list = ListAdapters();
  std::string address;
  for (const IP_ADAPTER_INFO* adapter = list.get(); adapter; adapter = adapter->Next) {
    char text[18];
    snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", adapter->Address[0], adapter->Address[1],
             adapter->Address[2], adapter->Address[3], adapter->Address[4], adapter->Address[5]);
    address = text;  // the last adapter's address is the answer
  }
  return address;
}

std::string ZWINDOWSSYSTEM::AdapterAddress(const char* name, bool mask, const char* source) {
  ADAPTERLIST list = ListAdapters();
  if (!list) return "";

  DWORD best = 0;
  DWORD result = GetBestInterface(0, &best);  // the route to 0.0.0.0: the default route
  const bool haveBest = result == ERROR_SUCCESS;
  if (!haveBest) {
    // A failure the system can name ends the query; one it cannot (no
    // default route at all) leaves the walk to the adapter name.
    std::string text = WindowsErrorText(result);
    if (!text.empty()) {
      QUORL::LOG::GetInstance()->Print(source, 0, "Error accediendo a la IP local: %s", text.c_str());
      return "";
    }
  }

  std::string candidate;
  for (const IP_ADAPTER_INFO* adapter = list.get(); adapter; adapter = adapter->Next) {
    candidate = mask ? adapter->IpAddressList.IpMask.String : adapter->IpAddressList.IpAddress.String;
    if (name && std::strcmp(adapter->AdapterName, name) == 0) break;
    if (haveBest && adapter->Index == best) break;
  }
  return candidate;
}

std::string ZWINDOWSSYSTEM::GetIp(const char* adapter) {
  return AdapterAddress(adapter, false, "ZWINDOWSSYSTEM::GetIp");
}

std::string ZWINDOWSSYSTEM::GetMask(const char* adapter) {
  return AdapterAddress(adapter, true, "ZWINDOWSSYSTEM::GetMask");
}

// ---- folders and volumes -----------------------------------------------------------
std::string ZWINDOWSSYSTEM::GetWorkingDirectory() {
  std::u16string folder(MAX_PATH, u'\0');
  DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
  if (length >= folder.size()) {
    // Folders here may be longer than the classic limit: take the room asked.
    folder.assign(length, u'\0');
    length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length >= folder.size()) return "";
  }
  folder.resize(length);
  return PathFromWindows(folder.c_str());
}

std::string ZWINDOWSSYSTEM::GetFileName(const std::string& path) {
  size_t backslash = path.rfind('\\');
  if (backslash != std::string::npos && backslash > 0) return path.substr(backslash + 1);
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) return path.substr(slash + 1);
  return path;
}

bool ZWINDOWSSYSTEM::GetDiskSpace(uint64_t& freeBytes, uint64_t& totalBytes) {
  freeBytes = 0;
  totalBytes = 0;
  ULARGE_INTEGER available{}, total{}, totalFree{};
  if (!GetDiskFreeSpaceExW(nullptr, &available, &total, &totalFree)) return false;
  freeBytes = totalFree.QuadPart;
  totalBytes = total.QuadPart;
  return true;
}

// ---- dialogs -----------------------------------------------------------------------
bool ZWINDOWSSYSTEM::OpenFileDialog(std::vector<std::string>& list) {
  static const char filters[] =
      "Model\0*.quorl\0"
      "Material\0*.quorlmaterial\0"
      "Sound\0*.ogg\0"
      "Environment\0*.hdr\0"
      "Scene\0*.quorlscene\0"
      "FBX Object\0*.FBX\0"
      "Wavefront Object\0*.obj\0"
      "GLB Object\0*.glb\0"
      "GLTF Object\0*.gltf\0";
  // The main window, when there is one, repaints behind the dialog and owns it.
  HWND owner = MainWindowHandle ? *MainWindowHandle : nullptr;
  if (owner) RedrawWindow(owner, nullptr, nullptr, RDW_INTERNALPAINT);
  char file[MAX_PATH] = {};
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filters;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof(file);
  dialog.Flags = OFN_EXPLORER | OFN_NONETWORKBUTTON | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameA(&dialog)) return false;
  list.push_back(file);
  return true;
}

bool ZWINDOWSSYSTEM::ChooseFolder(std::vector<std::string>& list) {
  char displayName[MAX_PATH] = {};
  BROWSEINFOA browse{};
  browse.hwndOwner = GetDesktopWindow();
  browse.pidlRoot = nullptr;
  browse.pszDisplayName = displayName;
  browse.lpszTitle = "Choose folder";
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&browse);
  if (!chosen) return false;
  char path[MAX_PATH] = {};
  if (!SHGetPathFromIDListA(chosen, path)) return false;
  list.push_back(path);
  return true;
}
