// The OBJ and MTL text readers' scanning (OBJSCAN.h): any bytes split into
// lines and read as words, numbers and literals the way the reader reads
// them, and every word resolved as a file named inside a model. A resolved
// name must stay below "graphics": relative, no "." or ".." step, no empty
// step, no backslash. The text read a few bytes at a time must give the same
// lines, with the same numbers, as the text split whole.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FUZZ.h"
#include "legacy/OBJSCAN.h"

namespace {

void CheckResolved(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') std::abort();
  if (path.find('\\') != std::string::npos || path.find("//") != std::string::npos) std::abort();
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string_view step(path.data() + start, slash - start);
    if (step == "." || step == "..") std::abort();
    start = slash + 1;
  }
}

using LINES = std::vector<std::pair<uint32_t, std::string>>;

void CheckPieces(const std::string& text) {
  LINES whole, pieces;
  OBJSCAN::ForEachLine(text.data(), text.size(),
                       [&whole](std::string_view line, uint32_t number) { whole.emplace_back(number, line); });
  size_t at = 0;
  const auto read = [&text, &at](char* into, size_t room) {
    const size_t count = std::min(room, text.size() - at);
    std::memcpy(into, text.data() + at, count);
    at += count;
    return count;
  };
  const size_t piece = 1 + text.size() % 13;
  if (!OBJSCAN::ForEachLineRead(
          read, [&pieces](std::string_view line, uint32_t number) { pieces.emplace_back(number, line); }, piece))
    std::abort();
  if (pieces != whole) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZINPUT input(data, size);
  const std::string folder = OBJSCAN::FolderOf(input.TakeText(64));
  const std::string text = input.Rest();
  CheckPieces(text);
  OBJSCAN::ForEachLine(text.data(), text.size(), [&folder](std::string_view line, uint32_t) {
    OBJSCAN::CURSOR words(line);
    for (std::string_view word = words.Word(); !word.empty(); word = words.Word()) {
      if (word.data() < line.data() || word.data() + word.size() > line.data() + line.size()) std::abort();
      std::string resolved;
      if (OBJSCAN::ResolveBelowGraphics(folder, word, resolved)) CheckResolved(resolved);
    }
    // A face's pattern, then numbers until none is left.
    OBJSCAN::CURSOR face(line);
    face.Word();
    int64_t n = 0;
    for (int corner = 0; corner < 3; corner++)
      if (!(face.Integer(n) && face.Take('/') && face.Integer(n) && face.Take('/') && face.Integer(n))) break;
    OBJSCAN::CURSOR numbers(line);
    numbers.Word();
    float value = 0.0f;
    while (numbers.Float(value) || numbers.Integer(n)) {
    }
  });
  return 0;
}
