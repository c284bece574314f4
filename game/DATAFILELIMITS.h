// What the game's data files ("cards.json", "library.json", "fx.json") may
// ask of the load, and the checks that hold them to it before and while their
// records are read. A file or record outside these bounds is refused with one
// log line naming the file and the fault; the load goes on without it.
//
// The shipped files are a few kilobytes, their longest text a few hundred
// bytes; the limits leave them two orders of magnitude of room while keeping
// the load thread's work to a fraction of a second whatever a file holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "FILELIMITS.h"

namespace std::json {
struct node;
}

namespace DATAFILES {

// A larger file is refused unread: the engine's limit for data files
// ("seed.json" is held to it too).
inline constexpr std::size_t kMaxFileBytes = std::size_t(QUORL::MAX_FILE_BYTES[QUORL::FILE_DATA]);
// Entries read from a file's list; the ones after are refused.
inline constexpr std::size_t kMaxEntries = 1000;
// A card's title or description, a book's shown name: each is laid out on a
// card or a plank, so a longer one refuses its record.
inline constexpr std::size_t kMaxTextBytes = 2000;
// Effects of a card or an action, actions and stats of a book.
inline constexpr std::size_t kMaxEffects = 32;
// A file or sound name a record refers to.
inline constexpr std::size_t kMaxNameBytes = 255;
// Brackets open at once.
inline constexpr std::size_t kMaxDepth = 32;

// Empty when the text is one whole JSON object (comments allowed, as the
// reader allows them); else what is wrong with it, with the byte it was seen
// at: cut short, unbalanced, empty, binary, nested too deep, or followed by
// more text.
std::string ShapeFault(std::string_view text);

// Reads the file at `path` into `root`. False, with one log line naming the
// file and the fault, when the file is missing or unreadable, larger than
// kMaxFileBytes, of the wrong shape (ShapeFault) or without an array under
// `listKey`; `root` is then left empty.
bool ReadDataFile(const std::string& path, const char* listKey, std::json::node& root);

// Empty when `name`, read from a data file, names a place inside `folder`
// (the resource sub-folder it is looked up in): at most kMaxNameBytes, and
// passing the engine's rule for names read from files (::NameFault in
// RESOURCEFOLDERS.h: relative, no ".." step, no backslash or zero byte, not
// leading out of the folder through a link). Else the fault.
std::string NameFault(const std::string& folder, const std::string& name);

}  // namespace DATAFILES
