// The Windows main object and the program's entry.
//
// Sections: entry; construction; message pump; command line; dropped files;
// shutdown.
#include "platform/windows/ZWINDOWSMAIN.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "GRPAPPLICATION.h"
#include "GRPCONFIG.h"
#include "GRPSTRING.h"
#include "LOG.h"
#include "STOPREQUEST.h"
#include "WIN32.h"
#include "ZSYSTEM.h"
#include "platform/windows/GRPWINDOWSSCREEN.h"
#include "platform/windows/INPWINDOWSDEVICEKEYBOARD.h"

// ---- entry -------------------------------------------------------------------------------------

// Runs the main object's cycle, again after each restart request; the
// parameters are not used and the answer is always 1.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ZWINDOWSMAIN mainObject;
  do {
    if (mainObject.Init()) mainObject.Run();
    mainObject.End();
  } while (mainObject.GetExitReason() == ZEXITREASON::RESTART);
  return ZMAIN::EntryAnswer;
}

// ---- interrupt ---------------------------------------------------------------------------------

namespace {

// Set by the interrupt, taken by the next step of the main loop.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Runs inside the signal handler: lock-free stores only. The stop request
// reaches long work on every thread at once; the main loop turns the flag
// into a quit at its next step.
BOOL WINAPI OnInterrupt(DWORD) {
  QUORL::STOPREQUEST::Request();
  interrupted.store(true, std::memory_order_relaxed);
  return TRUE;
}

// ---- the end asked for ---------------------------------------------------------------------------

// The main object whose application names the stop key.
ZWINDOWSMAIN* current = nullptr;

// A raw keyboard record of the application's stop key going down.
bool IsStopKeyDown(const MSG& message) {
  if (message.message != WM_INPUT || !current || !current->GetApplication()) return false;
  const int32_t stopKey = current->GetApplication()->GetStopKey();
  if (stopKey < 0) return false;
  RAWINPUT record{};
  UINT size = sizeof(record);
  const UINT read =
      GetRawInputData(reinterpret_cast<HRAWINPUT>(message.lParam), RID_INPUT, &record, &size, sizeof(RAWINPUTHEADER));
  if (read == static_cast<UINT>(-1) || read < offsetof(RAWINPUT, data) + sizeof(RAWKEYBOARD)) return false;
  return record.header.dwType == RIM_TYPEKEYBOARD && (record.data.keyboard.Flags & RI_KEY_BREAK) == 0 &&
         INPWINDOWSDEVICEKEYBOARD::InputCodeOf(record.data.keyboard.VKey) == stopKey;
}

bool AsksForTheEnd(const MSG& message) { return message.message == WM_CLOSE || IsStopKeyDown(message); }

// The stop request's look, on the main thread: a close or the stop key
// waiting behind the step in progress.
bool EndWaits() {
  if (!winapi::AnyQueued(&AsksForTheEnd)) return false;
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "ZWINDOWSMAIN", "%s",
                      "The end is asked for in the window's queue: the work in progress stops");
  return true;
}

}  // namespace

// ---- construction ------------------------------------------------------------------------------

ZWINDOWSMAIN::ZWINDOWSMAIN() {
  CoInitialize(nullptr);
  interrupted.store(false);
  SetConsoleCtrlHandler(&OnInterrupt, TRUE);
  current = this;
  QUORL::STOPREQUEST::SetLook(&EndWaits);
}

ZWINDOWSMAIN::~ZWINDOWSMAIN() {
  SetConsoleCtrlHandler(&OnInterrupt, FALSE);
  if (current == this) {
    QUORL::STOPREQUEST::SetLook(nullptr);
    current = nullptr;
  }
  CoUninitialize();
  arguments.clear();
}

// ---- message pump ------------------------------------------------------------------------------

bool ZWINDOWSMAIN::Step() {
  // As the window's close does: a quit by user request.
  if (interrupted.exchange(false, std::memory_order_relaxed)) PostQuitMessage(ZEXITREASON::USER_REQUEST);
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    switch (message.message) {
      case WM_CHAR:
        if (application) application->OnChar(static_cast<uint8_t>(message.wParam & 0xFF));
        break;
      case WM_DROPFILES: OnDropFiles(reinterpret_cast<void*>(message.wParam)); break;
      case WM_QUIT: {
        int32_t reason = static_cast<int32_t>(message.wParam & 15);
        exitReason = reason;
        shutdownMode = static_cast<int32_t>((message.wParam >> 16) & 0xFFFF);
        if (application) application->SetExitReason(reason);
        break;
      }
      case WM_PAINT:
        if (application) {
          if (auto* screen = dynamic_cast<GRPWINDOWSSCREEN*>(application->GetScreen()))
            ::SwapBuffers(screen->GetDeviceContext());
        }
        break;
      case WM_CLOSE:
        // Long work everywhere gives up at once; the quit ends the loop.
        QUORL::STOPREQUEST::Request();
        PostQuitMessage(ZEXITREASON::USER_REQUEST);
        break;
      case WM_INPUT:
        // The application ends on the key in its own update; the work this
        // frame would put off, and the load's, gives up at once.
        if (IsStopKeyDown(message) && !QUORL::STOPREQUEST::Flagged()) {
          QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, "ZWINDOWSMAIN::Step", "%s",
                              "The stop key is pressed: the program is ending");
          QUORL::STOPREQUEST::Request();
        }
        break;
      default: break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  if (!application || application->GetExitReason() != ZEXITREASON::NONE) return false;
  if (!application->Update()) return false;
  // An idle screen would otherwise draw as often as it can, taking a whole
  // core for frames nobody sees.
  if (GRPCONFIG::GetFrameRate() != pacedRate) {
    pacedRate = GRPCONFIG::GetFrameRate();
    pacer.SetRate(pacedRate);
  }
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const int64_t wait = pacer.Wait(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
  if (ZSYSTEM* system = GetSystem()) system->Sleep(static_cast<uint32_t>(wait / 1000));
  return true;
}

// ---- command line ------------------------------------------------------------------------------

int ZWINDOWSMAIN::ParseCommandLine() {
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!list) return count;

  arguments.clear();
  for (int i = 0; i < count; ++i) {
    int length = WideCharToMultiByte(CP_UTF8, 0, list[i], -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) continue;
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, list[i], -1, text.data(), length, nullptr, nullptr);
    text.resize(static_cast<size_t>(length) - 1);  // the terminator is not kept
    arguments[text] = text;
  }
  LocalFree(list);
  return count;
}

// ---- dropped files -----------------------------------------------------------------------------

int ZWINDOWSMAIN::OnDropFiles(void* handle) {
  HDROP drop = static_cast<HDROP>(handle);
  UINT count = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
  std::vector<std::string> files;
  for (UINT i = 0; i < count; ++i) {
    UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::vector<WCHAR> buffer(length + 2, 0);
    DragQueryFileW(drop, i, buffer.data(), length + 1);
    files.push_back(GRPSTRING(buffer.data()).ConvertToStdString());
  }
  // The layer releases the drop list after the message is dispatched.
  if (application) application->OnDropFiles(files);
  return static_cast<int>(count);
}

// ---- shutdown ----------------------------------------------------------------------------------

bool ZWINDOWSMAIN::Shutdown(int32_t mode) {
  // A quit message from any process can ask for this, so the request is
  // only recorded: the privilege sequence below is refused at the process
  // token and the host keeps running.
  QUORL::DEBUG::Print(3, "ZWINDOWSMAIN::Shutdown", "Operating-system shutdown requested (mode %d); not carried out",
                      mode);
  if (mode == 0) return false;

  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;

  TOKEN_PRIVILEGES privileges{};
  LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  if (GetLastError() != ERROR_SUCCESS) return false;

  UINT flags = 0;
  switch (mode) {
    case 1: flags = EWX_REBOOT | EWX_FORCE; break;
    case 2: flags = EWX_LOGOFF | EWX_FORCE; break;
    case 3: flags = EWX_POWEROFF | EWX_FORCE; break;
    default: return true;
  }
  return ExitWindowsEx(flags, SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_OPERATINGSYSTEM |
                                  SHTDN_REASON_MINOR_UPGRADE) != FALSE;
}
