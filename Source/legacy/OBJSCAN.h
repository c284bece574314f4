// Reading OBJ and MTL text: lines of a byte buffer, and a cursor over one
// line that takes words and numbers the way the C scanner's "%s", "%f" and
// "%d" would (blanks skipped first, C locale), without ever reading past the
// line or copying more than a caller's bound. Also the one place where names
// of files written inside a model are turned into paths below "graphics".
#pragma once

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace OBJSCAN {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Every non-empty piece between line feeds, in order, with its line number
// (from 1, blank lines counted, or on from `number` lines already seen); a
// piece ends at its first zero byte, as a C string would. Answers the number
// of the last line.
template <class VISIT>
uint32_t ForEachLine(const char* data, size_t size, VISIT&& visit, uint32_t number = 0) {
  const char* at = data;
  const char* end = data + size;
  while (at < end) {
    number++;
    const char* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
    const char* lineEnd = feed ? feed : end;
    if (lineEnd > at) {
      const char* zero = static_cast<const char*>(std::memchr(at, '\0', static_cast<size_t>(lineEnd - at)));
      visit(std::string_view(at, static_cast<size_t>((zero ? zero : lineEnd) - at)), number);
    }
    at = lineEnd + 1;
  }
  return number;
}

// The same lines, with the same numbers, as ForEachLine over the whole of a
// stream that `read(into, room)` gives a piece at a time (the bytes put at
// `into`, at most `room`; 0 at the end). Only one buffer of `pieceBytes` is
// held, grown while a single line is longer: a large file costs no memory
// of its size. False, with the lines before visited, when memory runs out.
template <class READ, class VISIT>
bool ForEachLineRead(READ&& read, VISIT&& visit, size_t pieceBytes = size_t(256) << 10) {
  size_t room = pieceBytes > 0 ? pieceBytes : 1;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[room]);
  if (!buffer) return false;
  size_t held = 0;
  uint32_t number = 0;
  for (;;) {
    if (held == room) {
      // A line fills the whole buffer: twice the room, the line kept.
      std::unique_ptr<char[]> larger(room <= SIZE_MAX / 2 ? new (std::nothrow) char[room * 2] : nullptr);
      if (!larger) return false;
      std::memcpy(larger.get(), buffer.get(), held);
      buffer = std::move(larger);
      room *= 2;
    }
    const size_t got = read(buffer.get() + held, room - held);
    if (got == 0) break;
    held += got;
    // The lines up to the last line feed are whole; the rest waits for the
    // next piece.
    const size_t feed = std::string_view(buffer.get(), held).rfind('\n');
    if (feed == std::string_view::npos) continue;
    number = ForEachLine(buffer.get(), feed + 1, visit, number);
    held -= feed + 1;
    std::memmove(buffer.get(), buffer.get() + feed + 1, held);
  }
  ForEachLine(buffer.get(), held, visit, number);
  return true;
}

class CURSOR {
 public:
  explicit CURSOR(std::string_view line) : at(line.data()), end(line.data() + line.size()) {}

  // The next run of non-blank characters; empty at the end of the line.
  std::string_view Word() {
    SkipBlanks();
    const char* start = at;
    while (at < end && !IsBlank(*at)) at++;
    return std::string_view(start, static_cast<size_t>(at - start));
  }

  // A number as "%f" reads it (a too large one becomes +-infinity, a too
  // small one 0); false, with nothing taken, when none starts here.
  bool Float(float& value) {
    SkipBlanks();
    const char* start = at;
    if (start < end && *start == '+' && start + 1 < end && start[1] != '-' && start[1] != '+') start++;
    float parsed = 0.0f;
    std::from_chars_result result = std::from_chars(start, end, parsed);
    if (result.ec == std::errc::invalid_argument) return false;
    if (result.ec == std::errc::result_out_of_range) parsed = OutOfRange(start, result.ptr);
    value = parsed;
    at = result.ptr;
    return true;
  }

  // A whole number as "%d" reads it, held within +-2^62 so that sums of a
  // few of them never overflow; false when no digit starts here.
  bool Integer(int64_t& value) {
    SkipBlanks();
    const char* p = at;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p >= end || *p < '0' || *p > '9') return false;
    constexpr int64_t limit = int64_t(1) << 62;
    int64_t magnitude = 0;
    for (; p < end && *p >= '0' && *p <= '9'; p++)
      magnitude = magnitude >= limit / 10 ? limit : magnitude * 10 + (*p - '0');
    value = negative ? -magnitude : magnitude;
    at = p;
    return true;
  }

  // Takes the character when it comes next (no blanks skipped, as a literal
  // in a scanner format).
  bool Take(char c) {
    if (at >= end || *at != c) return false;
    at++;
    return true;
  }

 private:
  void SkipBlanks() {
    while (at < end && IsBlank(*at)) at++;
  }

  // The value of a number float cannot hold: by the sign of the whole and of
  // the exponent, infinity or zero.
  static float OutOfRange(const char* start, const char* stop) {
    const bool negative = start < stop && *start == '-';
    bool tiny = false;
    for (const char* p = start; p < stop; p++)
      if ((*p == 'e' || *p == 'E') && p + 1 < stop) tiny = p[1] == '-';
    if (tiny) return negative ? -0.0f : 0.0f;
    return negative ? -HUGE_VALF : HUGE_VALF;
  }

  const char* at;
  const char* end;
};

// At most `limit` characters of a word, as "%<limit>s" would take them.
inline std::string Bounded(std::string_view word, size_t limit) { return std::string(word.substr(0, limit)); }

// The folder part of a path below "graphics", with its final "/" ("" for a
// file at the top).
inline std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return std::string();
  std::string folder = path.substr(0, slash + 1);
  for (char& c : folder)
    if (c == '\\') c = '/';
  return folder;
}

// A file named inside a model (a material library, a texture), relative to
// the model's folder, as a path below "graphics": backslashes become
// slashes, "." and ".." steps are resolved. False for an empty name, an
// absolute path (a leading "/" or "\", a drive letter) or ".." steps that
// climb out of "graphics".
inline bool ResolveBelowGraphics(const std::string& folder, std::string_view name, std::string& resolved) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::string joined = folder;
  joined.append(name.data(), name.size());
  for (char& c : joined)
    if (c == '\\') c = '/';
  std::string out;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    const std::string_view step(joined.data() + start, slash - start);
    if (step == "..") {
      if (out.empty()) return false;
      const size_t previous = out.find_last_of('/', out.size() - 2);
      out.erase(previous == std::string::npos ? 0 : previous + 1);
    } else if (!step.empty() && step != ".") {
      out.append(step.data(), step.size());
      if (slash < joined.size()) out += '/';
    }
    start = slash + 1;
  }
  if (out.empty() || out.back() == '/') return false;
  resolved = out;
  return true;
}

}  // namespace OBJSCAN
