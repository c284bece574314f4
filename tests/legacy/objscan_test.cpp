// OBJ text read a piece at a time (OBJSCAN::ForEachLineRead) gives the lines
// of the text split whole, with the same numbers, whatever the size of the
// pieces and wherever they cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "legacy/OBJSCAN.h"

namespace {

using LINES = std::vector<std::pair<uint32_t, std::string>>;

LINES Whole(const std::string& text) {
  LINES lines;
  OBJSCAN::ForEachLine(text.data(), text.size(),
                       [&lines](std::string_view line, uint32_t number) { lines.emplace_back(number, line); });
  return lines;
}

// The text handed over at most `most` bytes a call (fewer than asked, as a
// file may give), into a buffer of `piece` bytes.
LINES Read(const std::string& text, size_t piece, size_t most, bool* finished = nullptr) {
  LINES lines;
  size_t at = 0;
  const auto read = [&](char* into, size_t room) {
    const size_t count = std::min({room, most, text.size() - at});
    std::memcpy(into, text.data() + at, count);
    at += count;
    return count;
  };
  const bool done = OBJSCAN::ForEachLineRead(
      read, [&lines](std::string_view line, uint32_t number) { lines.emplace_back(number, line); }, piece);
  if (finished) *finished = done;
  return lines;
}

}  // namespace

TEST(ObjScan, PiecesGiveTheLinesOfTheWholeText) {
  const std::string longLine = "# " + std::string(100, 'x');
  const std::string texts[] = {
      "",
      "\n",
      "\n\n\n",
      "v 1 2 3",
      "v 1 2 3\n",
      "v 1 2 3\n\nvn 0 0 1\n\n",
      "f 1/1/1 2/2/2 3/3/3\r\nf 3/3/3 2/2/2 1/1/1\r\n",
      std::string("v 1\0 ignored\nv 2\n\0\nv 3", 22),  // a line ends at its zero byte
      longLine + "\nv 1 2 3\n" + longLine,             // longer than the pieces: the buffer grows
      "\n" + longLine + "\n\n" + longLine + "\n",
  };
  for (const std::string& text : texts) {
    const LINES whole = Whole(text);
    for (const size_t piece : {size_t(1), size_t(2), size_t(3), size_t(8), size_t(64), size_t(1) << 18})
      for (const size_t most : {size_t(1), size_t(5), text.size() + 1}) {
        bool finished = false;
        EXPECT_EQ(Read(text, piece, most, &finished), whole)
            << "piece " << piece << ", " << most << " bytes a read, text \"" << text << "\"";
        EXPECT_TRUE(finished);
      }
  }
}
