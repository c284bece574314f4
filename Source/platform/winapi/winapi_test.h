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
