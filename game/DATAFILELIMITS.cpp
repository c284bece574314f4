// The bounds of the game's data files (see DATAFILELIMITS.h).
#include "DATAFILELIMITS.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "JSON.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "STOPREQUEST.h"

namespace DATAFILES {

namespace {

namespace fs = std::filesystem;

std::string At(const std::string& what, std::size_t position) { return what + " at byte " + std::to_string(position); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Moves past a comment starting at `i` (a "/"); false when the comment is
// not closed or the slash starts none.
bool SkipComment(std::string_view text, std::size_t& i) {
  // Every false return leaves `i` on the slash, so ShapeFault reports the byte where the comment
  // began.
  if (i + 1 >= text.size()) return false;
  if (text[i + 1] == '/') {
    // A line comment may also end with the text itself, in which case `i` lands on the text's size
    // and the caller's loop stops.
    const std::size_t end = text.find('\n', i);
    i = end == std::string_view::npos ? text.size() : end + 1;
    return true;
  }
  if (text[i + 1] != '*') return false;
  const std::size_t end = text.find("*/", i + 2);
  if (end == std::string_view::npos) return false;
  i = end + 2;
  return true;
}

void Refuse(const std::string& path, const std::string& fault) {
  QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, "DATAFILES::ReadDataFile", "%s refused: %s", path.c_str(),
                      fault.c_str());
}

}  // namespace

std::string ShapeFault(std::string_view text) {
  std::vector<char> open;  // the closers expected, innermost last
  bool started = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\0') return At("a zero byte", i);
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (c == '/') {
      if (!SkipComment(text, i)) return At("a stray or unclosed comment", i);
      continue;
    }
    if (started && open.empty()) return At("more text after the document's end", i);
    if (!started && c != '{') return At("no object at the start", i);
    started = true;
    if (c == '"') {
      // A backslash takes the next character with it, so an escaped quote does not end the text. A
      // backslash as the last byte carries `end` one past the size, which is why the check below
      // is `>=`.
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      if (end >= text.size()) return At("cut short inside a text that starts", i);
      i = end + 1;
      continue;
    }
    if (c == '{' || c == '[') {
      // Checked before the push: with kMaxDepth at 32, the 32nd bracket opens and the 33rd is
      // refused.
      if (open.size() >= kMaxDepth) return At("nested deeper than " + std::to_string(kMaxDepth) + " levels", i);
      open.push_back(c == '{' ? '}' : ']');
    } else if (c == '}' || c == ']') {
      // `open` cannot be empty here: the first character must be "{", and anything after the last
      // closer has already been refused. For "{[}" the innermost closer expected is "]", so the
      // "}" at byte 2 is the fault.
      if (open.back() != c) return At(c == '}' ? "an unmatched \"}\"" : "an unmatched \"]\"", i);
      open.pop_back();
    }
    // Commas, colons, digits and words pass unchecked; only brackets, texts and comments are
    // followed here.
    ++i;
  }
  if (!started) return "empty";
  if (!open.empty()) return "cut short: " + std::to_string(open.size()) + " brackets left open at its end";
  return {};
}

bool ReadDataFile(const std::string& path, const char* listKey, std::json::node& root) {
  // Cleared first, so every early return leaves the caller an empty root.
  root = std::json::node();
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) {
    Refuse(path, "it cannot be read (" + error.message() + ")");
    return false;
  }
  // Compared before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxFileBytes) {
    Refuse(path, std::to_string(size) + " bytes, more than the " + std::to_string(kMaxFileBytes) + " a data file may hold");
    return false;
  }
  // Binary mode keeps line ends untranslated, so the bytes read match the size measured above.
  std::ifstream stream(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!stream.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    Refuse(path, "it cannot be read");
    return false;
  }
  if (const std::string fault = ShapeFault(text); !fault.empty()) {
    Refuse(path, fault);
    return false;
  }
  std::json::node parsed = std::json::parse(text);
  // A parse given up because the program is ending (the parser said so) is
  // no fault of the file's.
  if (QUORL::STOPREQUEST::Requested()) return false;
  // `find` rather than `[]`, which could add the key it looks for.
  const auto list = parsed.children.find(listKey);
  if (list == parsed.children.end() || list->second.value != "array") {
    Refuse(path, std::string("no \"") + listKey + "\" list");
    return false;
  }
  root = std::move(parsed);
  return true;
}

std::string NameFault(const std::string& folder, const std::string& name) {
  if (name.size() > kMaxNameBytes) return "a name longer than " + std::to_string(kMaxNameBytes) + " bytes";
  // The leading `::` picks the engine's function; without it this one would call itself without
  // end.
  return ::NameFault(folder, name);
}

}  // namespace DATAFILES
