// The system service: programs, sleeping, memory, adapters, folders, disks
// and the dialogs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/winapi/system.h"
#include "platform/winapi/winapi_test.h"
#include "platform/windows/GRPWINDOWSSCREEN.h"
#include "platform/windows/ZWINDOWSSYSTEM.h"
#include "temp_folder.h"

// Exercises the system service and the network calls under it on the real host: it starts
// programs, reads kernel figures and walks the adapters. Where the host decides the numbers, the
// tests check relations such as available against total; for exact answers they use the loopback
// interface. A route table written to a temporary folder stands in for the host's own when routing
// matters. That table's path and MainWindowHandle are shared by the process, so the tests that
// change them set them back before ending.
TEST(System, RunProgramStartsWithoutAShell) {
  ZWINDOWSSYSTEM system;
  EXPECT_EQ(system.RunProgram("/no/such/program", "x"), "ERROR");
  EXPECT_EQ(system.RunProgram("/bin/true", "x"), "OK");

  // The argument reaches the program as one argument, never as a command:
  // a shell would make "one" here and "two" in the working folder.
  TempFolder folder;
  const std::string target = folder / "one;two";
  EXPECT_EQ(system.RunProgram("/bin/touch", target), "OK");
  // The program runs on its own; the minute only guards against one that never does.
  for (int i = 0; i < 6000 && access(target.c_str(), F_OK) != 0; ++i) usleep(10000);
  // "OK" above tells that the program started, not that it finished, hence the polling: 6000
  // rounds of 10 ms make the minute.
  EXPECT_EQ(access(target.c_str(), F_OK), 0);
  EXPECT_NE(access((folder / "one").c_str(), F_OK), 0);
}

TEST(System, FixedAnswersAndSleep) {
  ZWINDOWSSYSTEM system;
  EXPECT_EQ(system.Reserved2(), 0);
  EXPECT_TRUE(system.Reserved6());
  EXPECT_EQ(system.Reserved7(), 0);
  EXPECT_EQ(system.Sleep(0), 0);
  EXPECT_EQ(system.Sleep(1), 0);
}

TEST(System, MemoryFigures) {
  ZWINDOWSSYSTEM system;
  uint64_t total = 0, available = 0;
  EXPECT_TRUE(system.GetMemoryStatus(total, available));
  EXPECT_GT(total, 0u);
  EXPECT_LE(available, total);
  // Starts at 7, so the 0 expected below must have been written by the call.
  uint64_t privateBytes = 0, second = 7;
  EXPECT_TRUE(system.GetProcessMemory(privateBytes, second));
  EXPECT_GT(privateBytes, 0u);
  EXPECT_EQ(second, 0u);
}

TEST(System, LoopbackAddressesOnAnyHost) {
  ZWINDOWSSYSTEM system;
  EXPECT_EQ(system.GetIp("lo"), "127.0.0.1");
  EXPECT_EQ(system.GetMask("lo"), "255.0.0.0");
  EXPECT_EQ(system.GetBroadcast("lo"), "127.255.255.255");

  // The same without any route: the walk goes on by the adapter's name.
  TempFolder folder;
  // A header with no rows is a valid table without routes, so GetBestInterface has nothing to
  // choose and answers ERROR_NOT_FOUND.
  const std::string routes =
      folder.Write("route", "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n");
  winapi::test::SetRouteTablePath(routes.c_str());
  EXPECT_EQ(system.GetIp("lo"), "127.0.0.1");
  EXPECT_EQ(system.GetMask("lo"), "255.0.0.0");
  EXPECT_EQ(system.GetBroadcast("lo"), "127.255.255.255");
  DWORD index = 0;
  EXPECT_EQ(GetBestInterface(0, &index), ERROR_NOT_FOUND);
  // Set back before the folder's destructor removes the file the path names.
  winapi::test::SetRouteTablePath(nullptr);
}

TEST(System, DefaultRouteChoosesTheAdapter) {
  TempFolder folder;
  // A default route through the loopback interface, as the route table
  // spells it (addresses in memory order, in hexadecimal).
  const std::string routes =
      folder.Write("route",
                   "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                   "lo\t00000000\t0100007F\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                   "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n");
  winapi::test::SetRouteTablePath(routes.c_str());
  DWORD index = 0;
  EXPECT_EQ(GetBestInterface(0, &index), ERROR_SUCCESS);
  ZWINDOWSSYSTEM system;
  // Without a name the adapter comes from the default route, here "lo"; the earlier test named it
  // instead.
  EXPECT_EQ(system.GetIp(), "127.0.0.1");
  EXPECT_EQ(system.GetMask(), "255.0.0.0");
  winapi::test::SetRouteTablePath(nullptr);
}

TEST(System, MacAddressHasSixUpperCaseBytes) {
  ZWINDOWSSYSTEM system;
  std::string mac = system.GetMACAddress();
  // regex_match must cover the whole string: five pairs with a colon, then one without. Lower-case
  // digits or a trailing separator fail.
  EXPECT_TRUE(std::regex_match(mac, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}"))) << mac;
}

TEST(System, AdapterListAsksForMoreRoom) {
  // Less than one record, so the first call fails and writes the size it needs. The second call
  // gets a buffer of that size.
  ULONG size = 16;
  IP_ADAPTER_INFO small[1];
  EXPECT_EQ(GetAdaptersInfo(small, &size), ERROR_BUFFER_OVERFLOW);
  EXPECT_GE(size, sizeof(IP_ADAPTER_INFO));
  // The list is walked inside this buffer, so it must outlive the loop.
  std::vector<unsigned char> room(size);
  auto list = reinterpret_cast<PIP_ADAPTER_INFO>(room.data());
  ASSERT_EQ(GetAdaptersInfo(list, &size), ERROR_SUCCESS);
  bool loopback = false;
  for (auto adapter = list; adapter; adapter = adapter->Next) {
    if (std::string(adapter->AdapterName) == "lo") loopback = adapter->Type == MIB_IF_TYPE_LOOPBACK;
  }
  EXPECT_TRUE(loopback);
}

TEST(System, FileNameTakesTheLastBackslashFirst) {
  ZWINDOWSSYSTEM system;
  struct Case {
    const char* path;
    const char* name;
  };
  // In "a\b/c" the backslash decides, giving "b/c"; a slash counts when there is no backslash. A
  // separator at the very start does not split, so "\x" and "/x" come back whole.
  for (Case c : {Case{"C:\\a\\b.txt", "b.txt"}, Case{"dir/sub/x.png", "x.png"}, Case{"\\x", "\\x"}, Case{"/x", "/x"},
                 Case{"a\\b/c", "b/c"}, Case{"plain", "plain"}}) {
    EXPECT_EQ(system.GetFileName(c.path), c.name) << c.path;
  }
}

TEST(System, WorkingFolderAndDiskSpace) {
  ZWINDOWSSYSTEM system;
  char folder[4096];
  ASSERT_NE(getcwd(folder, sizeof(folder)), nullptr);
  EXPECT_EQ(system.GetWorkingDirectory(), folder);
  uint64_t freeBytes = 1, totalBytes = 1;
  EXPECT_TRUE(system.GetDiskSpace(freeBytes, totalBytes));
  EXPECT_GT(totalBytes, 0u);
  EXPECT_LE(freeBytes, totalBytes);
}

TEST(System, DialogsAnswerCancelled) {
  ZWINDOWSSYSTEM system;
  std::vector<std::string> list;
  EXPECT_FALSE(system.OpenFileDialog(list));
  EXPECT_FALSE(system.ChooseFolder(list));
  EXPECT_TRUE(list.empty());

  // With a main window, the file dialog first asks it to repaint.
  winapi::test::ResetInput();
  // An invented handle. The test looks for it in the queued message and needs no window behind it.
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x51));
  HWND* previous = MainWindowHandle;
  MainWindowHandle = &window;
  EXPECT_FALSE(system.OpenFileDialog(list));
  // The pointer refers to a local variable, so it is put back before the test returns.
  MainWindowHandle = previous;
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, window);
  EXPECT_EQ(message.message, WM_PAINT);
  // A second look finds the queue empty, so exactly one repaint was asked for.
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(list.empty());
}
