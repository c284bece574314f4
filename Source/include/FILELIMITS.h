// The largest file of each kind the engine reads, and the size-checked
// whole-file read every reader's entry goes through. A file is measured
// (all 64 bits of its size) before a byte of it is read, so a huge or sparse
// file costs nothing: it is refused with one log line naming the file and
// the limit, and the reader answers as for a file it cannot use.
//
// The limits bound the file, not what it decodes to: a picture's decoded
// size has its own limit (PICTURELIMIT.h).
#pragma once

#include <cstdint>
#include <string>

class GRPFILE;

namespace QUORL {

enum FILEKIND {
  FILE_PICTURE,        // every picture format, either layer
  FILE_MODEL,          // model files, their buffer files, scene and material descriptions
  FILE_FONT,           // TrueType files
  FILE_SOUND,          // sound and music files, measured when opened
  FILE_PAGE,           // HTML pages of the widget layer
  FILE_CONFIGURATION,  // the configuration file ("quorl.ini")
  FILE_DATA,           // the game's data files and "seed.json"
  FILE_SHADER,         // GLSL sources read from files
  FILE_KINDS
};

// Bytes a file of each kind may hold, by FILEKIND.
//   picture 256 MiB: no picture within the decoded limit needs more (an
//     uncompressed one at that limit is that size);
//   model 256 MiB: a text FBX or glTF buffer of millions of vertices;
//   font 64 MiB: the largest CJK faces are a third of that;
//   sound 512 MiB: two hours of lossless stereo music;
//   page 4 MiB, configuration 2 MiB, data 1 MiB, shader 1 MiB: texts a
//     person writes, the shipped ones a few kilobytes.
inline constexpr uint64_t MAX_FILE_BYTES[FILE_KINDS] = {
    uint64_t(256) << 20, uint64_t(256) << 20, uint64_t(64) << 20, uint64_t(512) << 20,
    uint64_t(4) << 20,   uint64_t(2) << 20,   uint64_t(1) << 20,  uint64_t(1) << 20};

// "picture", "model", ... as the log lines name the kind.
const char* FileKindName(FILEKIND kind);

// True when the open file is within its kind's limit. Else false and, at
// level 4 under `source`, "<path> refused: <size> bytes, more than the
// <limit> a <kind> file may hold".
bool FileWithinLimit(GRPFILE& file, FILEKIND kind, const char* source);

// The same for a file measured by other means (a stream the reader opens
// itself): true when `size` is within the limit, else the line for `path`.
bool SizeWithinLimit(const std::string& path, uint64_t size, FILEKIND kind, const char* source);

// GRPFILE::ReadAll of an open file within its kind's limit; 0, reading
// nothing, for a larger one (logged as FileWithinLimit logs).
uint32_t ReadAllWithin(GRPFILE& file, FILEKIND kind, const char* source);

}  // namespace QUORL
