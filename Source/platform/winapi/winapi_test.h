// Test-only controls of the Win32-subset layer: what a user or the system
// would send (window messages, raw input, dropped files, gamepad words,
// refusals) is injected here and reaches the engine through the same paths
// as real events. Never included by engine code.
#pragma once

#include <functional>
#include <string>

namespace winapi::test {

// Debugger output: every OutputDebugString text goes to the sink instead of
// standard error while one is set (null restores standard error).
void SetDebugOutputSink(std::function<void(const std::string&)> sink);

// Debugger presence: 1 or 0 forces the answer of IsDebuggerPresent, -1 asks
// the system again.
void SetDebuggerPresent(int present);

}  // namespace winapi::test

namespace winapi::test {
// Whether wglChoosePixelFormatARB grants full acceleration: 1 yes, 0 no (the
// first attribute list is refused), -1 decide from the renderer (software
// renderers have none).
void SetAccelerationAvailable(int available);
}  // namespace winapi::test

#include <vector>

#include "messages.h"

namespace winapi::test {
// Input and window events, pushed into SDL's event queue so that they reach
// the program through PeekMessageW exactly as real ones do. Coordinates are
// client pixels, y down, as SDL reports them. From the first injected
// pointer event until ResetInput, the real pointer's events are ignored.
void InjectKey(HWND window, WORD virtualKey, bool down);
void InjectText(HWND window, const char* utf8);
void InjectMouseButton(HWND window, int button, bool down, int x, int y);  // 1 left, 2 middle, 3 right
void InjectMouseMotion(HWND window, int x, int y);
void InjectWheel(HWND window, int notches);
void InjectDrop(HWND window, const std::vector<std::string>& paths);
void InjectClose(HWND window);
// A quit message whose parameter carries an exit reason and a shutdown mode,
// as another process could post it.
void PostQuit(WPARAM parameter);
// A fake gamepad's button word for pad 0-3 (-1: back to the real pads).
void SetGamepadButtons(int pad, int buttons);
// Forgets queued messages, raw records, button latches and fake pads.
void ResetInput();
}  // namespace winapi::test
