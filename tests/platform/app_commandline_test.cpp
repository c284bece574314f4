// The process part of the Win32-subset layer: the command line and its
// splitting rules, 16-bit to UTF-8 conversion, the shutdown path that
// always refuses, and the console control routines an interrupt reaches.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "WIN32.h"

namespace {

std::string UTF8(LPCWSTR text) {
  int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  out.pop_back();
  return out;
}

// Copies each argument out before LocalFree, because that one call releases the whole list and the
// strings with it. A refused line gives an empty vector, which matches none of the expected lists
// here. The count excludes the closing null entry, hence the check of list[count].
std::vector<std::string> Split(LPCWSTR line) {
  int count = -1;
  LPWSTR* list = CommandLineToArgvW(line, &count);
  std::vector<std::string> out;
  if (!list) return out;
  for (int i = 0; i < count; ++i) out.push_back(UTF8(list[i]));
  EXPECT_EQ(list[count], nullptr);
  LocalFree(list);
  return out;
}

}  // namespace

TEST(ProcessCommandLine, StoredArgumentsComeBackExactlyThroughTheSplit) {
  const std::vector<std::vector<std::string>> cases = {
      {"/usr/bin/prog"},
      {"/path with blank/prog", "a", "b"},
      {"prog", "", "two words", "tab\there"},
      {"prog", "say \"hi\"", "back\\slash", "trailing\\", "both\\\"", "\\\\\"x"},
      {"prog", "\xC3\xBC\xF0\x9F\x98\x80", "-x", "-x"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    // Holds only borrowed pointers into the strings of cases, so those strings must stay unchanged
    // until SetCommandLine has read them.
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    winapi::SetCommandLine(static_cast<int>(pointers.size()), pointers.data());
    // The stored line is one string, so blanks, quotes and backslashes survive only if the joining
    // side quotes them in the way the splitter undoes. The row with the empty argument fails if
    // nothing marks its place in the line.
    EXPECT_EQ(Split(GetCommandLineW()), arguments) << arguments.size();
  }
}

TEST(ProcessCommandLine, WindowsSplittingRules) {
  struct Case {
    LPCWSTR line;
    std::vector<std::string> arguments;
  };
  // A run of blanks and tabs separates once, and a quote only switches the keeping of blanks on or
  // off, so "a b"c stays one argument, a bc. Blanks at the end add nothing, while an empty pair of
  // quotes adds an empty argument.
  const std::vector<Case> cases = {
      {u"prog a  b\t c", {"prog", "a", "b", "c"}},
      {u"\"C:\\Program Files\\q.exe\" x", {"C:\\Program Files\\q.exe", "x"}},
      {u"C:\\dir\\q.exe \"a b\"c", {"C:\\dir\\q.exe", "a bc"}},
      {u"prog a\\\\\\\"b", {"prog", "a\\\"b"}},     // 3 backslashes + quote: 1 backslash and a quote
      {u"prog \"a\\\\\" b", {"prog", "a\\", "b"}},  // 2 backslashes + quote: 1 backslash, quote closes
      {u"prog a\\b\\", {"prog", "a\\b\\"}},         // backslashes without a quote stay
      {u"prog \"a\"\"b\"", {"prog", "a\"b"}},       // "" inside quotes
      {u"prog \"\"", {"prog", ""}},
      {u"prog   ", {"prog"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.arguments) << UTF8(c.line);
}

TEST(ProcessCommandLine, EmptyTextGivesTheProgramAndANullCountIsRefused) {
  // An empty line is no empty list: it yields one argument naming the running program. Its text
  // depends on where the test binary lies, so only its being filled is checked.
  std::vector<std::string> program = Split(u"");
  ASSERT_EQ(program.size(), 1u);
  EXPECT_FALSE(program[0].empty());
  EXPECT_EQ(CommandLineToArgvW(u"prog", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ProcessConversion, WideCharToMultiByteCountsAndChecksTheBuffer) {
  const char16_t text[] = u"a\u00FCb";
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), 5);  // terminator counted
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, 3, nullptr, 0, nullptr, nullptr), 4);
  // Three bytes cannot hold the five needed, and the answer is 0, not a shortened text.
  char small[3];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, small, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // A high surrogate with no low one after it becomes U+FFFD, three bytes in UTF-8; with the x and
  // the terminator that makes 5.
  const char16_t lone[] = {0xD800, u'x', 0};
  char out[8] = {};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, out, 8, nullptr, nullptr), 5);
  EXPECT_EQ(std::string(out), "\xEF\xBF\xBDx");

  EXPECT_EQ(WideCharToMultiByte(1252, 0, text, -1, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ProcessShutdown, EveryStepThatCouldShutTheHostDownRefuses) {
  // Starts as a non-null value so that the null check below proves the failing call itself cleared
  // the handle.
  HANDLE token = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  EXPECT_EQ(token, nullptr);

  TOKEN_PRIVILEGES privileges{};
  // The shutdown privilege can be looked up, so a caller gets past this step and meets the refusal
  // in the adjusting call; another privilege name already fails here.
  EXPECT_TRUE(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
  EXPECT_FALSE(LookupPrivilegeValueW(nullptr, u"SeDebugPrivilege", &privileges.Privileges[0].Luid));
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0x80020003u));
}

namespace {
// Shared by both routines and the test; the order of the letters is the order in which the
// routines were asked.
std::vector<char> routinesRun;
// TRUE means handled and ends the search, whereas the FALSE of PassesIt hands the event on to the
// routine added before it. An event other than Ctrl+C would show up as a question mark.
BOOL WINAPI TakesIt(DWORD type) {
  routinesRun.push_back(type == CTRL_C_EVENT ? 'a' : '?');
  return TRUE;
}
BOOL WINAPI PassesIt(DWORD type) {
  routinesRun.push_back(type == CTRL_C_EVENT ? 'b' : '?');
  return FALSE;
}
}  // namespace

TEST(ProcessConsoleControl, AnInterruptAsksTheLastAddedRoutineFirstUntilOneTakesIt) {
  ASSERT_TRUE(SetConsoleCtrlHandler(&TakesIt, TRUE));
  ASSERT_TRUE(SetConsoleCtrlHandler(&PassesIt, TRUE));
  // raise returns only after the signal handler has run, so the letters can be compared on the
  // next line without waiting.
  raise(SIGINT);
  EXPECT_EQ(routinesRun, (std::vector<char>{'b', 'a'}));

  // Removed, a routine is asked no more; removing it twice, or adding none, fails.
  EXPECT_TRUE(SetConsoleCtrlHandler(&PassesIt, FALSE));
  EXPECT_FALSE(SetConsoleCtrlHandler(&PassesIt, FALSE));
  EXPECT_FALSE(SetConsoleCtrlHandler(nullptr, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  routinesRun.clear();
  raise(SIGINT);
  EXPECT_EQ(routinesRun, std::vector<char>{'a'});
  // Leaves the list empty again, which the exit check below depends on: a routine answering TRUE
  // would keep the child process alive.
  EXPECT_TRUE(SetConsoleCtrlHandler(&TakesIt, FALSE));

  // With no routine left to take it, an interrupt ends the process as one.
  EXPECT_EXIT(raise(SIGINT), ::testing::KilledBySignal(SIGINT), "");
}
