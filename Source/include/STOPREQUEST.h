// The program's stop request: set once when the user asks the program to end
// (Escape, the window's close, SIGINT), read by long work that must give up
// rather than hold the program open: the load between files, and every
// decoder that may run for long (sounds, pictures, TIFF strips, JSON, text
// layout). Work that sees it ends with a false or null result as for bad
// input; nothing it had built before is touched.
//
// One flag for the process, lock-free: safe to set from a signal handler and
// to read from any thread. Tests clear it with Clear.
//
// The window's messages are read only between frames, so a key or close
// that arrives while the main thread is in a long step (a page's build, a
// decode, an upload) would wait for the step's end. The main object
// therefore sets a look: on the thread that set it, Requested also looks
// among the queued messages, without taking any, for one that asks for the
// end, and sets the flag when it finds one.
#pragma once

namespace QUORL {

namespace STOPREQUEST {

// Asks every long task to stop. Async-signal-safe.
void Request();
// True once Request was called (until Clear), or, on the look's thread,
// once the look finds a queued request (which it then records).
bool Requested();
// The flag alone, without the look: for code that must not read the
// window's queue (and for tests that watch the flag).
bool Flagged();
// As Requested, for loops of many steps mostly short, a few of which may be
// long (a scene's draws, the first of which make their programs' code): the
// flag every time, the look at most once every GlanceMilliseconds on the
// calling thread, so that the short steps do not each pay for reading the
// window's queue.
bool Glance();
constexpr int GlanceMilliseconds = 5;
// Forgets the request; for tests and for a program that starts over.
void Clear();

// True when a message that asks for the end waits in the calling thread's
// queue. Called from Requested on the thread that set it; never from
// within itself.
using LOOK = bool (*)();
// Sets the look and its thread (the calling one); null removes it.
void SetLook(LOOK look);

}  // namespace STOPREQUEST

}  // namespace QUORL
