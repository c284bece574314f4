// What one model may decode to. The file limit (FILELIMITS.h) bounds a
// model's file, not what it becomes: a JSON text makes up to 16 bytes of
// tree a byte, an FBX or OBJ face list a vertex record per corner, and a
// glTF accessor may be read by any number of meshes. A model's load opens a
// MODELBUDGET::SCOPE, and its readers charge what they are about to make
// (the JSON tree with its cleaned text, records, buffers, vertices); a
// charge past MODEL_DECODED_BYTES is refused with one log line naming the
// file, every later charge of that load fails too, and the load answers
// as for a file it cannot use.
//
// Scopes nest: a model that loads another (a ".quorl" description naming
// its model, an animation file merged in) charges the outermost budget, so
// the whole chain holds to it. The budget is the thread's own; charges are
// never given back. Without a scope open nothing is counted.
#pragma once

#include <cstdint>
#include <string>

#include "JSON.h"

namespace QUORL {

namespace MODELBUDGET {

// 512 MiB: with the file's own bytes (256 MiB at most) a model's load stays
// under about 1 GB. The shipped models decode to a few megabytes.
inline constexpr uint64_t MODEL_DECODED_BYTES = uint64_t(512) << 20;

// Opens a budget of `bytes` for the file at `path` unless one is open
// (then only names the file in refusals until it ends).
class SCOPE {
 public:
  explicit SCOPE(const std::string& path, uint64_t bytes = MODEL_DECODED_BYTES);
  ~SCOPE();
  SCOPE(const SCOPE&) = delete;
  SCOPE& operator=(const SCOPE&) = delete;

 private:
  const std::string path;
  const std::string* named;  // the file named before this scope
  bool outermost;
};

// Counts bytes about to be made for `what` ("its JSON tree", "a buffer of
// 1024 bytes"). True when no budget is open or they fit; false once they
// would pass it, with (the first time) a level-4 line under `source`:
// "<path> refused: <what> would take it past the <B> bytes a model may
// decode to (<U> used)", naming the innermost file.
bool Charge(uint64_t bytes, const char* what, const char* source);
// True once a charge of the open budget was refused.
bool Refused();
// What is left of the open budget; the whole budget when none is open.
uint64_t Left();

// The JSON text of the model file at `path`, parsed within what is left of
// the budget and charged to it; without a budget open, within a budget of
// its own that names `path`. "invalid json" when refused, whether by the
// budget or by the reader's own limits: either way the budget counts as
// refused, with one line naming the file (none when the program is ending).
std::json::node ParseJSON(const char* text, std::size_t length, const std::string& path, const char* source);

}  // namespace MODELBUDGET

}  // namespace QUORL
