// The application a program gets when no game supplies its own: the
// engine's plain application. A game's CreateApplication replaces this one
// at link time.
#include <new>

#include "APPLICATION.h"

__attribute__((weak)) QUORL::APPLICATION* CreateApplication() { return new (std::nothrow) QUORL::APPLICATION; }
