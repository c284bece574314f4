// System services of the Win32-subset layer over POSIX and procfs.
//
// Sections: memory; network adapters and routes; folders and volumes;
// starting programs; dialogs.
#include "system.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "text.h"

// posix_spawn takes the environment as an argument, so spawnl hands this one on and the child
// starts with the environment of this process.
extern char** environ;

// ---- memory ------------------------------------------------------------------------
namespace {

// A "Name: value kB" figure of the system's memory summary, in bytes; 0 when
// absent.
uint64_t MemoryInfoBytes(const char* name) {
  // The summary is opened and read anew on each call, so two calls can give different figures.
  std::ifstream info("/proc/meminfo");
  std::string key;
  uint64_t value = 0;
  std::string unit;
  // Extraction stops at blanks, so the key keeps its colon and the caller must pass it too, as in
  // "MemAvailable:". The loop also ends at the first line whose second field is no number.
  while (info >> key >> value) {
    // Drops the rest of the line, the unit included. Some lines carry no unit, and reading one
    // with >> would swallow the next line's name.
    std::getline(info, unit);
    if (key == name) return value * 1024;
  }
  return 0;
}

}  // namespace

// Combines the sysinfo call with the memory summary. dwLength is not consulted, so a whole
// MEMORYSTATUSEX must stand behind the pointer; on failure the structure is left untouched.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  if (!status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct sysinfo info {};
  if (sysinfo(&info) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  // sysinfo counts memory in blocks of mem_unit bytes, and a unit of 0 is taken as single bytes.
  // Being 64 bits wide, the unit also widens the products below.
  const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  status->ullTotalPhys = info.totalram * unit;
  uint64_t available = MemoryInfoBytes("MemAvailable:");
  // MemAvailable also counts cache the system can reclaim. Where it is absent or reads 0, free
  // plus buffer memory stands in, which is usually a lower figure.
  status->ullAvailPhys = available ? available : (info.freeram + info.bufferram) * unit;
  status->ullTotalPageFile = (info.totalram + info.totalswap) * unit;
  status->ullAvailPageFile = status->ullAvailPhys + info.freeswap * unit;
  // A fixed 2^47 - 1, not a measured limit; the available figure below repeats it, whatever the
  // process has mapped.
  status->ullTotalVirtual = 0x7FFFFFFFFFFFull;
  status->ullAvailVirtual = status->ullTotalVirtual;
  status->ullAvailExtendedVirtual = 0;
  // The share in use, in percent: with 16 GiB in all and 4 GiB available, 100 - 25 = 75. The
  // available share is rounded down, so the load is rounded up. The test keeps a total of 0 from
  // dividing.
  status->dwMemoryLoad =
      status->ullTotalPhys ? static_cast<DWORD>(100 - status->ullAvailPhys * 100 / status->ullTotalPhys) : 0;
  return TRUE;
}

// A marker to compare with, as GetProcessMemoryInfo does; there is no object behind it to
// dereference.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

// Builds the full structure locally, then copies as much as the caller's size allows, so callers
// with a shorter structure get its leading members.
BOOL GetProcessMemoryInfo(HANDLE process, PPROCESS_MEMORY_COUNTERS counters, DWORD size) {
  if (process != GetCurrentProcess() || !counters || size < sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // statm: total, resident and shared pages, then text, library, data.
  std::ifstream statm("/proc/self/statm");
  uint64_t total = 0, resident = 0, shared = 0;
  if (!(statm >> total >> resident >> shared)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // statm counts in pages. With pages of 4096 bytes, 5000 resident and 2000 shared give a working
  // set of 20,480,000 bytes and a private usage of 12,288,000.
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  PROCESS_MEMORY_COUNTERS_EX figures{};
  figures.cb = sizeof(figures);
  figures.WorkingSetSize = resident * page;
  // The three figures read from statm include no peak, so the peak members repeat the current
  // values and can fall again between calls.
  figures.PeakWorkingSetSize = figures.WorkingSetSize;
  // The comparison keeps the unsigned subtraction from wrapping to a huge figure should shared
  // exceed resident.
  figures.PrivateUsage = (resident > shared ? resident - shared : 0) * page;
  figures.PagefileUsage = figures.PrivateUsage;
  figures.PeakPagefileUsage = figures.PrivateUsage;
  // A size beyond the structure copies only the structure and leaves the bytes after it as they
  // were. cb holds the full size even when the copy is cut.
  std::memcpy(counters, &figures, std::min<size_t>(size, sizeof(figures)));
  return TRUE;
}

// ---- network adapters and routes ---------------------------------------------------
namespace {

// Null selects /proc/net/route. Only the pointer is kept, so the string given to SetRouteTablePath
// must live until the path is replaced.
const char* routeTablePath = nullptr;

struct ADAPTER {
  std::string name;
  unsigned index = 0;
  bool loopback = false;
  unsigned char hardware[MAX_ADAPTER_ADDRESS_LENGTH] = {};
  unsigned hardwareLength = 0;
  std::vector<std::pair<in_addr, in_addr>> addresses;  // address, mask
};

// getifaddrs lists one entry per address, so an interface turns up several times; the map merges
// its entries by name. A packet entry brings the hardware address, each IPv4 entry one more
// address and mask. A failed call gives an empty list, like a system without interfaces.
std::vector<ADAPTER> ListAdapters() {
  std::map<std::string, ADAPTER> byName;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // An interface without an address may be listed with a null ifa_addr, which must be skipped
    // before its family is read.
    if (!entry->ifa_name || !entry->ifa_addr) continue;
    int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_PACKET) continue;
    ADAPTER& adapter = byName[entry->ifa_name];
    adapter.name = entry->ifa_name;
    adapter.loopback = entry->ifa_flags & IFF_LOOPBACK;
    if (family == AF_PACKET) {
      auto link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      // The array holds MAX_ADAPTER_ADDRESS_LENGTH bytes, so a longer hardware address is cut to
      // its first 8.
      adapter.hardwareLength = std::min<unsigned>(link->sll_halen, MAX_ADAPTER_ADDRESS_LENGTH);
      std::memcpy(adapter.hardware, link->sll_addr, adapter.hardwareLength);
    } else {
      in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
      in_addr mask{};
      if (entry->ifa_netmask) mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr;
      adapter.addresses.emplace_back(address, mask);
    }
  }
  freeifaddrs(list);
  std::vector<ADAPTER> adapters;
  for (auto& [name, adapter] : byName) {
    // The index is 0 if the interface vanished after it was listed; such an adapter then sorts to
    // the front.
    adapter.index = if_nametoindex(name.c_str());
    adapters.push_back(adapter);
  }
  // The map yields names in alphabetical order, and the stable sort keeps that order among equal
  // indexes.
  std::stable_sort(adapters.begin(), adapters.end(),
                   [](const ADAPTER& a, const ADAPTER& b) { return a.index < b.index; });
  return adapters;
}

// Cuts the text to room - 1 bytes to leave a place for the terminator. The room must be at least
// 1, or the subtraction wraps.
void CopyText(char* target, size_t room, const std::string& text) {
  size_t length = std::min(room - 1, text.size());
  std::memcpy(target, text.data(), length);
  target[length] = 0;
}

void FillAddress(IP_ADDR_STRING& entry, in_addr address, in_addr mask) {
  inet_ntop(AF_INET, &address, entry.IpAddress.String, sizeof(entry.IpAddress.String));
  inet_ntop(AF_INET, &mask, entry.IpMask.String, sizeof(entry.IpMask.String));
}

}  // namespace

// Meant to be called twice: first for the size, then with a buffer. The buffer holds the adapter
// array followed by a pool of address entries. Adapters are listed anew each time, so the second
// call can again ask for more room.
DWORD GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, PULONG size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  std::vector<ADAPTER> adapters = ListAdapters();
  if (adapters.empty()) return ERROR_NO_DATA;
  size_t extraAddresses = 0;
  for (const ADAPTER& adapter : adapters) {
    // The first address sits inside the adapter's own structure, so only the further ones take
    // pool entries. Adapters with 1, 3 and 0 addresses need 2 entries.
    if (adapter.addresses.size() > 1) extraAddresses += adapter.addresses.size() - 1;
  }
  const size_t needed = adapters.size() * sizeof(IP_ADAPTER_INFO) + extraAddresses * sizeof(IP_ADDR_STRING);
  if (!adapterInfo || *size < needed) {
    *size = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  // Clears what the loop does not set, such as DhcpEnabled and the lease times, and leaves the
  // last entry of every address chain with a null Next.
  std::memset(static_cast<void*>(adapterInfo), 0, needed);
  // The pool starts right after the last adapter. spare moves through it across all adapters and
  // is advanced exactly extraAddresses times, so it ends at the needed size.
  auto spare = reinterpret_cast<IP_ADDR_STRING*>(adapterInfo + adapters.size());
  for (size_t i = 0; i < adapters.size(); ++i) {
    const ADAPTER& adapter = adapters[i];
    IP_ADAPTER_INFO& info = adapterInfo[i];
    // The links point into the caller's buffer, so a bytewise copy of the block would still lead
    // back to the original.
    info.Next = i + 1 < adapters.size() ? &adapterInfo[i + 1] : nullptr;
    info.ComboIndex = adapter.index;
    info.Index = adapter.index;
    CopyText(info.AdapterName, sizeof(info.AdapterName), adapter.name);
    CopyText(info.Description, sizeof(info.Description), adapter.name);
    info.AddressLength = adapter.hardwareLength;
    std::memcpy(info.Address, adapter.hardware, adapter.hardwareLength);
    // Loopback is tested first because Linux reports a 6-byte hardware address for it as well,
    // which would make it look like Ethernet.
    info.Type = adapter.loopback              ? MIB_IF_TYPE_LOOPBACK
                : adapter.hardwareLength == 6 ? MIB_IF_TYPE_ETHERNET
                                              : MIB_IF_TYPE_OTHER;
    if (adapter.addresses.empty()) {
      FillAddress(info.IpAddressList, in_addr{}, in_addr{});
    } else {
      FillAddress(info.IpAddressList, adapter.addresses[0].first, adapter.addresses[0].second);
      IP_ADDR_STRING* last = &info.IpAddressList;
      for (size_t k = 1; k < adapter.addresses.size(); ++k) {
        FillAddress(*spare, adapter.addresses[k].first, adapter.addresses[k].second);
        last->Next = spare;
        last = spare++;
      }
    }
    FillAddress(info.GatewayList, in_addr{}, in_addr{});
    FillAddress(info.DhcpServer, in_addr{}, in_addr{});
    FillAddress(info.PrimaryWinsServer, in_addr{}, in_addr{});
    FillAddress(info.SecondaryWinsServer, in_addr{}, in_addr{});
  }
  return ERROR_SUCCESS;
}

// Scans the whole table and keeps the matching route with the longest prefix, and among equal
// prefixes the one with the lowest metric. bestIndex is written only on success.
DWORD GetBestInterface(IPAddr destination, PDWORD bestIndex) {
  if (!bestIndex) return ERROR_INVALID_PARAMETER;
  std::ifstream table(routeTablePath ? routeTablePath : "/proc/net/route");
  if (!table) return ERROR_NOT_FOUND;
  std::string line;
  std::getline(table, line);  // the column names
  std::string bestName;
  int bestPrefix = -1;
  unsigned long bestMetric = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string name;
    unsigned long target = 0, gateway = 0, flags = 0, references = 0, use = 0, metric = 0, mask = 0;
    // The base manipulators stay in force until changed: target, gateway and flags are
    // hexadecimal, the three counters decimal, the mask hexadecimal again. A short line fails the
    // stream and is skipped below.
    fields >> name >> std::hex >> target >> gateway >> flags >> std::dec >> references >> use >> metric >> std::hex >>
        mask;
    if (!fields || !(flags & 0x1)) continue;  // not up
    // Both columns hold addresses as stored in memory, like IPAddr.
    if ((destination & mask) != target) continue;
    int prefix = __builtin_popcountl(mask);
    if (prefix > bestPrefix || (prefix == bestPrefix && metric < bestMetric)) {
      bestName = name;
      bestPrefix = prefix;
      bestMetric = metric;
    }
  }
  if (bestPrefix < 0) return ERROR_NOT_FOUND;
  unsigned index = if_nametoindex(bestName.c_str());
  if (!index) return ERROR_NOT_FOUND;
  *bestIndex = index;
  return ERROR_SUCCESS;
}

namespace winapi::test {
void SetRouteTablePath(const char* path) { routeTablePath = path; }
}  // namespace winapi::test

// ---- folders and volumes -----------------------------------------------------------
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
  std::vector<char> bytes(256);
  // getcwd reports ERANGE while the buffer is too small, so it grows from 256 to 512 and on; any
  // other error ends the call.
  while (!getcwd(bytes.data(), bytes.size())) {
    if (errno != ERANGE) {
      SetLastError(Win32ErrorFromErrno(errno));
      return 0;
    }
    bytes.resize(bytes.size() * 2);
  }
  // The path conversion, unlike ToUTF16, keeps bytes that are not UTF-8, so PathToBytes can lead
  // back to the same folder.
  std::u16string folder = winapi::PathToUTF16(bytes.data());
  // For "/tmp" a buffer of 5 is filled and the answer is 4; a buffer of 4 stays untouched and the
  // answer is 5.
  if (!buffer || bufferLength < folder.size() + 1) return static_cast<DWORD>(folder.size() + 1);
  std::copy(folder.begin(), folder.end(), buffer);
  buffer[folder.size()] = 0;
  return static_cast<DWORD>(folder.size());
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeBytesAvailable, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes) {
  std::string folder = ".";
  // PathToBytes replaces the "." and fails on a lone surrogate that is no escaped byte.
  if (directory && !winapi::PathToBytes(directory, folder)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  struct statvfs volume {};
  if (statvfs(folder.c_str(), &volume) != 0) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
    return FALSE;
  }
  // The block counts are in units of f_frsize; f_bsize serves only where that is 0.
  const uint64_t unit = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
  // f_bavail leaves out the blocks reserved for the superuser and f_bfree includes them, so this
  // figure can be lower than totalFreeBytes. Each of the three pointers may be null.
  if (freeBytesAvailable) freeBytesAvailable->QuadPart = volume.f_bavail * unit;
  if (totalBytes) totalBytes->QuadPart = volume.f_blocks * unit;
  if (totalFreeBytes) totalFreeBytes->QuadPart = volume.f_bfree * unit;
  return TRUE;
}

// ---- starting programs -------------------------------------------------------------
intptr_t spawnl(int mode, const char* path, const char* argument0, ...) {
  if (!path || (mode != P_WAIT && mode != P_NOWAIT)) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> arguments;
  // With a null argument0 the path takes its place and the variable arguments are not read at all.
  // Otherwise the list must end with a null pointer.
  arguments.push_back(const_cast<char*>(argument0 ? argument0 : path));
  if (argument0) {
    va_list list;
    va_start(list, argument0);
    while (const char* argument = va_arg(list, const char*)) arguments.push_back(const_cast<char*>(argument));
    va_end(list);
  }
  arguments.push_back(nullptr);

  pid_t child = 0;
  // posix_spawn returns the error number instead of setting errno, hence the assignment below. The
  // path is used as given, without a search through PATH.
  int failed = posix_spawn(&child, path, nullptr, nullptr, arguments.data(), environ);
  if (failed) {
    errno = failed;
    return -1;
  }
  if (mode == P_WAIT) {
    int status = 0;
    // A signal can interrupt the wait, which is then simply resumed.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that ends with exit(3) gives 3. One killed by a signal gives -1, the same answer as
    // a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Windows leaves nothing behind when a started program ends; here the
  // parent must collect it, which a small detached thread does.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  // The thread above collects this child, so the caller must not wait for it itself; once it is
  // collected, the system may reuse the id.
  return child;
}

// ---- dialogs -----------------------------------------------------------------------
BOOL GetOpenFileNameA(LPOPENFILENAMEA) { return FALSE; }
DWORD CommDlgExtendedError() { return 0; }
PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA) { return nullptr; }
// Empties the path, so a caller that overlooks the FALSE does not read stale text.
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE, LPSTR path) {
  if (path) path[0] = 0;
  return FALSE;
}
