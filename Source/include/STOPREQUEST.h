// The program's stop request: set once when the user asks the program to end
// (Escape, the window's close, SIGINT), read by long work that must give up
// rather than hold the program open: the load between files, and every
// decoder that may run for long (sounds, pictures, TIFF strips, JSON, text
// layout). Work that sees it ends with a false or null result as for bad
// input; nothing it had built before is touched.
//
// One flag for the process, lock-free: safe to set from a signal handler and
// to read from any thread. Tests clear it with Clear.
#pragma once

namespace QUORL {

namespace STOPREQUEST {

// Asks every long task to stop. Async-signal-safe.
void Request();
// True once Request was called (until Clear).
bool Requested();
// Forgets the request; for tests and for a program that starts over.
void Clear();

}  // namespace STOPREQUEST

}  // namespace QUORL
