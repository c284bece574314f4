// Group 4: each row is coded against the row above it (the reference row),
// through the positions where the colour changes.
#include <algorithm>

#include "TIFFCCITT.h"
#include "TIFFCODECS.h"

using namespace TIFFCCITT;

namespace {

// The rows are kept as their changing positions: a position where the colour
// differs from the pixel to its left, and position 0 when it is black. The
// colours at the changes alternate black, white, black...
using Changes = std::vector<int64_t>;

inline bool IsBlackChange(size_t index) { return index % 2 == 0; }

// One run of a horizontal code: codes of one colour, continued while they
// are make-up codes. -1 when a code is missing.
int64_t ReadRun(BitSource& source, const CodeTree& tree) {
  int64_t run = 0;
  for (;;) {
    const int code = tree.Lookup(source);
    if (code < 0) return -1;
    run += code;
    if (code <= 63) return run;
  }
}

// Paints [start, end) of the current row in one colour and notes a change.
struct RowWriter {
  uint8_t* row;
  int64_t width;
  Changes* changes;
  bool lastBlack = false;

  void Paint(int64_t start, int64_t end, bool black) {
    end = std::min(end, width);
    if (start >= end) return;
    if (start == 0 ? black : black != lastBlack) changes->push_back(start);
    if (black) PaintBlack(row, static_cast<size_t>(start), static_cast<size_t>(end));
    lastBlack = black;
  }
};

// Decodes one row; false when the data end or break the coding.
bool DecodeRow(BitSource& source, const Changes& reference, RowWriter& writer) {
  const CodeTree& modes = Modes();
  const CodeTree& whiteRuns = WhiteRuns();
  const CodeTree& blackRuns = BlackRuns();
  const int64_t width = writer.width;
  bool black = false;
  int64_t a0 = -1;
  size_t next = 0;  // first change of the reference row right of a0

  while (a0 < width) {
    while (next < reference.size() && reference[next] <= a0) next++;
    // b1: the first change right of a0 to the colour opposite the current one.
    size_t b1Index = next;
    if (b1Index < reference.size() && IsBlackChange(b1Index) == black) b1Index++;
    const int64_t b1 = b1Index < reference.size() ? reference[b1Index] : width;
    const int64_t b2 = b1Index + 1 < reference.size() ? reference[b1Index + 1] : width;
    if (a0 < 0) a0 = 0;

    const int mode = modes.Lookup(source);
    int64_t a1;
    if (mode == kPass) {
      a1 = b2;
    } else if (mode == kHorizontal) {
      const int64_t first = ReadRun(source, black ? blackRuns : whiteRuns);
      if (first < 0) return false;
      const int64_t second = ReadRun(source, black ? whiteRuns : blackRuns);
      if (second < 0) return false;
      a1 = a0 + first;
      if (a1 > width) return false;
      if (a0 != 0 && a1 <= a0) return false;
      writer.Paint(a0, a1, black);
      const int64_t a2 = a1 + second;
      writer.Paint(a1, a2, !black);
      a0 = a2;
      continue;
    } else if (mode >= kVertical0 && mode <= kVertical0 + 3) {
      a1 = b1 + (mode - kVertical0);
    } else if (mode >= kVerticalL1 && mode <= kVerticalL1 + 2) {
      a1 = b1 - (mode - kVerticalL1 + 1);
    } else {
      return false;  // end of line, an extension, no code or the end of the data
    }
    if ((a0 != 0 && a1 <= a0) || a1 < 0) return false;
    writer.Paint(a0, a1, black);
    if (mode != kPass) black = !black;
    a0 = a1;
  }
  return true;
}

}  // namespace

bool DecodeTiffCcittGroup4(const uint8_t* input, size_t count, uint32_t width, uint32_t rows, int bitOrder,
                           std::vector<uint8_t>& output) {
  if (!AllocateRows(output, width, rows)) return false;
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  BitSource source(input, count, bitOrder == TIFF_LSB_FIRST);
  Changes reference;  // all white before the first row
  Changes current;
  for (uint32_t r = 0; r < rows; r++) {
    current.clear();
    RowWriter writer{output.data() + r * rowBytes, width, &current};
    // A fault in the data ends the picture here, as decoded so far.
    if (!DecodeRow(source, reference, writer)) break;
    std::swap(reference, current);
  }
  return true;
}
