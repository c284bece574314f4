// Group 4: each row is coded against the row above it (the reference row),
// through the positions where the colour changes.
//
// Rows are kept as the ends of their runs, white run first, so the colour
// after change k is black for even k and white for odd k. A run may be empty:
// a horizontal code may give a run of 0, and a vertical code may put a1 on a0.
// Fax encoders do both, and the empty run still counts in the reference row:
// the next row's b1 and b2 step over it as over any other change. Dropping
// empty runs (reading the reference as one colour per pixel) shifts b1 by a
// run and scrambles every row below.
//
// b1 is followed through the reference row as it moves along, as libtiff
// does, rather than searched afresh: after a vertical code it steps to the
// next change (or back one, for a left offset), after a pass code two on, and
// before a code it steps on in pairs past a0 once the row has a run.
#include <algorithm>

#include "TIFFCCITT.h"
#include "TIFFCODECS.h"

using namespace TIFFCCITT;

namespace {

using Changes = std::vector<int64_t>;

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

class RowDecoder {
 public:
  RowDecoder(const Changes& reference, Changes& current, int64_t width)
      : reference(reference), current(current), width(width), longest(2 * ((width + 31) / 32 * 32) + 2) {}

  // Decodes one row into current; false when the data end or break the
  // coding, with current holding the runs decided so far and PendingEnd()
  // the end of the run under way.
  bool Decode(BitSource& source) {
    const CodeTree& modes = Modes();
    while (a0 < width) {
      if (current.size() > longest) return false;  // only empty runs can pile up so
      const int mode = modes.Lookup(source);
      if (mode == kHorizontal) {
        const bool black = Black();
        const int64_t first = ReadRun(source, black ? BlackRuns() : WhiteRuns());
        if (first < 0) return false;
        const int64_t second = ReadRun(source, black ? WhiteRuns() : BlackRuns());
        if (second < 0) return false;
        EndRun(a0 + first);
        EndRun(a0 + second);
        continue;
      }
      StepB1PastA0();
      const int64_t b1 = Reference(b1Index);
      if (mode == kPass) {
        a0 = Reference(b1Index + 1);  // b2; the run goes on in the same colour
        b1Index += 2;
      } else if (mode >= kVertical0 && mode <= kVertical0 + 3) {
        EndRun(b1 + (mode - kVertical0));
        b1Index += 1;
      } else if (mode >= kVerticalL1 && mode <= kVerticalL1 + 2) {
        const int64_t a1 = b1 - (mode - kVerticalL1 + 1);
        if (a1 < a0) return false;
        EndRun(a1);
        b1Index -= 1;
      } else {
        return false;  // end of line, an extension, no code or the end of the data
      }
    }
    if (runStart < a0) EndRun(a0);  // a pass reached the end of the row
    if (a0 > width) DropRunsPastTheEnd();
    return true;
  }

  int64_t PendingEnd() const { return a0; }

 private:
  bool Black() const { return current.size() % 2 == 1; }

  // The reference row's change k, at most the width; past its last change
  // the row ends, and before its first it starts.
  int64_t Reference(ptrdiff_t k) const {
    if (k < 0) return 0;
    if (static_cast<size_t>(k) >= reference.size()) return width;
    return std::min(reference[static_cast<size_t>(k)], width);
  }

  // At the start of a row b1 may lie on a0; once the row has a run it lies
  // right of a0, stepping two changes at a time to keep its colour.
  void StepB1PastA0() {
    if (current.empty()) return;
    while (Reference(b1Index) <= a0 && Reference(b1Index) < width) b1Index += 2;
  }

  void EndRun(int64_t end) {
    current.push_back(end);
    runStart = a0 = end;
  }

  // A run that ends past the row is taken back whole, with any run after it,
  // and the row is finished white from where the runs left it.
  void DropRunsPastTheEnd() {
    while (!current.empty() && current.back() > width) current.pop_back();
    a0 = current.empty() ? 0 : current.back();
    if (a0 < width) {
      if (Black()) current.push_back(a0);
      current.push_back(width);
    }
  }

  const Changes& reference;
  Changes& current;
  const int64_t width;
  const size_t longest;
  int64_t a0 = 0;
  int64_t runStart = 0;  // where the run of the current colour began
  ptrdiff_t b1Index = 0;
};

// Sets the black runs of a row: from each even change to the next, and from a
// last even change to end.
void Fill(uint8_t* row, const Changes& changes, int64_t end, int64_t width) {
  for (size_t k = 0; k < changes.size(); k += 2) {
    const int64_t start = std::min(changes[k], width);
    const int64_t stop = std::min(k + 1 < changes.size() ? changes[k + 1] : end, width);
    if (start < stop) PaintBlack(row, static_cast<size_t>(start), static_cast<size_t>(stop));
  }
}

}  // namespace

bool DecodeTiffCcittGroup4(const uint8_t* input, size_t count, uint32_t width, uint32_t rows, int bitOrder,
                           std::vector<uint8_t>& output, uint32_t* rowsWithData) {
  if (rowsWithData) *rowsWithData = 0;
  if (!AllocateRows(output, width, rows)) return false;
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  BitSource source(input, count, bitOrder == TIFF_LSB_FIRST);
  Changes reference;  // all white before the first row
  Changes current;
  uint32_t reached = 0;
  for (uint32_t r = 0; r < rows; r++) {
    current.clear();
    RowDecoder decoder(reference, current, width);
    const bool whole = decoder.Decode(source);
    Fill(output.data() + r * rowBytes, current, decoder.PendingEnd(), width);
    reached = r + 1;
    // A fault in the data ends the picture here, as decoded so far.
    if (!whole) break;
    std::swap(reference, current);
  }
  if (rowsWithData) *rowsWithData = reached;
  return true;
}
