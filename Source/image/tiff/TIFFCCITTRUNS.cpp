// Modified Huffman and Group 3 one-dimensional: every row is a sequence of
// alternating white and black run lengths, starting white. Modified Huffman
// rows begin on byte boundaries; Group 3 rows follow bit by bit.
#include <algorithm>

#include "TIFFCCITT.h"
#include "TIFFCODECS.h"

using namespace TIFFCCITT;

bool DecodeTiffCcittRuns(const uint8_t* input, size_t count, uint32_t width, uint32_t rows, bool endOfLine,
                         int bitOrder, std::vector<uint8_t>& output) {
  if (!AllocateRows(output, width, rows)) return false;
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  BitSource source(input, count, bitOrder == TIFF_LSB_FIRST);
  const CodeTree& whiteRuns = WhiteRuns();
  const CodeTree& blackRuns = BlackRuns();

  // The end-of-line code is looked up and its value ignored, so data with
  // fill bits before it do not decode.
  if (endOfLine) whiteRuns.Lookup(source);
  for (uint32_t r = 0; r < rows; r++) {
    uint8_t* row = output.data() + r * rowBytes;
    size_t column = 0;
    bool white = true;
    while (column < width) {
      const CodeTree& tree = white ? whiteRuns : blackRuns;
      int code = tree.Lookup(source);
      if (white && code == kEndOfLine) break;  // the rest of the row is white
      if (code < 0) return false;
      size_t run = static_cast<size_t>(code);
      // Make-up codes are continued until a terminating code is added.
      while (code > 63) {
        code = tree.Lookup(source);
        if (code < 0) return false;
        run += static_cast<size_t>(code);
        if (column + run > width) return false;
      }
      // A run reaching past the row ends it there.
      const size_t end = std::min(column + run, static_cast<size_t>(width));
      if (!white) PaintBlack(row, column, end);
      column = end;
      white = !white;
    }
    if (endOfLine)
      whiteRuns.Lookup(source);
    else
      source.AlignToByte();
  }
  return true;
}
