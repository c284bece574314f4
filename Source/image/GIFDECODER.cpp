#include "image/GIFDECODER.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "LOG.h"
#include "PAGEADVICE.h"
#include "STOPREQUEST.h"
#include "image/PICTURELIMIT.h"

namespace QUORL {
namespace GIF {

namespace {

const char* const SOURCE = "QUORL::GIF";

struct CURSOR {
  const uint8_t* data;
  size_t length;
  size_t at = 0;

  size_t Left() const { return length - at; }
  int Byte() { return at < length ? data[at++] : -1; }
  int Word() {
    if (Left() < 2) return at = length, -1;
    const int value = data[at] | data[at + 1] << 8;
    at += 2;
    return value;
  }
  // Past a run of sub-blocks and its empty terminator; false when the data
  // ends first.
  bool SkipSubBlocks() {
    while (at < length) {
      const size_t size = data[at++];
      if (size == 0) return true;
      if (Left() < size) break;
      at += size;
    }
    at = length;
    return false;
  }
};

struct COLOURS {
  const uint8_t* rgb = nullptr;  // entries x 3 bytes inside the file
  int entries = 0;
};

bool ReadTable(CURSOR& in, int flags, COLOURS& table) {
  if (!(flags & 0x80)) return true;
  const size_t entries = size_t(2) << (flags & 7);
  if (in.Left() < entries * 3) return false;
  table.rgb = in.data + in.at;
  table.entries = int(entries);
  in.at += entries * 3;
  return true;
}

struct HEADER {
  int width = 0;
  int height = 0;
  int background = 0;
  COLOURS global;
};

bool ReadHeader(CURSOR& in, HEADER& header) {
  if (in.length < 13 || (std::memcmp(in.data, "GIF87a", 6) != 0 && std::memcmp(in.data, "GIF89a", 6) != 0))
    return false;
  in.at = 6;
  header.width = in.Word();
  header.height = in.Word();
  const int flags = in.Byte();
  header.background = in.Byte();
  in.Byte();  // aspect ratio
  return header.width > 0 && header.height > 0 && ReadTable(in, flags, header.global);
}

struct CONTROL {
  bool present = false;
  int disposal = 0;
  int transparent = -1;
  int delay = 0;
};

struct FRAME {
  CONTROL control;
  int x = 0, y = 0, width = 0, height = 0;
  bool interlaced = false;
  COLOURS local;
  int minimumCodeSize = 0;
  size_t dataStart = 0;  // the first sub-block of its LZW data
};

enum class STEP { FRAME, END, DAMAGED };

// The LZW minimum code sizes read. Codes are at most 12 bits wide, and a
// frame's first codes are one bit wider than its minimum size: 11 (a clear
// code of 2048, codes of 12 bits from the start) is the largest that fits,
// and Pillow reads it. Sizes past it would need wider codes than the table
// holds.
constexpr int MAX_CODE_SIZE = 11;
bool CodeSizeRead(int size) { return size >= 1 && size <= MAX_CODE_SIZE; }

// The disposal method of a graphic control's flags. The methods 4 to 7 are
// reserved: they ask for nothing a reader knows, so the frame's region is
// left as it is (method 1). Both passes read the method here, so the scan
// and the decode agree on which frames restore their region.
int Disposal(uint8_t flags) {
  const int method = (flags >> 2) & 7;
  return method <= 3 ? method : 1;
}

// The next frame's control and descriptor, its data skipped. Extension
// blocks other than graphic control are passed over, and so, a byte at a
// time, is anything that is no block at all.
STEP NextFrame(CURSOR& in, FRAME& frame) {
  frame = FRAME();
  while (true) {
    const int introducer = in.Byte();
    if (introducer < 0 || introducer == 0x3B) return STEP::END;
    if (introducer == 0x21) {
      const int label = in.Byte();
      if (label == 0xF9 && in.Left() >= 5 && in.data[in.at] >= 4) {
        const uint8_t* block = in.data + in.at + 1;
        frame.control.present = true;
        frame.control.disposal = Disposal(block[0]);
        frame.control.transparent = block[0] & 1 ? block[3] : -1;
        frame.control.delay = (block[1] | block[2] << 8) * 10;
      }
      if (!in.SkipSubBlocks()) return STEP::END;
      continue;
    }
    if (introducer != 0x2C) continue;
    if (in.Left() < 9) return STEP::END;
    frame.x = in.Word();
    frame.y = in.Word();
    frame.width = in.Word();
    frame.height = in.Word();
    const int flags = in.Byte();
    frame.interlaced = flags & 0x40;
    if (!ReadTable(in, flags, frame.local)) return STEP::END;
    frame.minimumCodeSize = in.Byte();
    frame.dataStart = in.at;
    if (!CodeSizeRead(frame.minimumCodeSize)) return STEP::DAMAGED;
    return in.SkipSubBlocks() ? STEP::FRAME : STEP::DAMAGED;
  }
}

// Row r of the frame in stored order: interlaced frames store every 8th row
// from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(size_t(height));
  if (!interlaced) {
    for (int r = 0; r < height; ++r) rows.push_back(r);
    return rows;
  }
  const int starts[] = {0, 4, 2, 1};
  const int steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int r = starts[pass]; r < height; r += steps[pass]) rows.push_back(r);
  return rows;
}

struct RECT {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

RECT Clip(const FRAME& frame, const HEADER& header) {
  RECT rect;
  rect.x0 = std::min(frame.x, header.width);
  rect.y0 = std::min(frame.y, header.height);
  rect.x1 = std::min(frame.x + frame.width, header.width);
  rect.y1 = std::min(frame.y + frame.height, header.height);
  return rect;
}

void Colour(const COLOURS& table, int index, uint8_t alpha, uint8_t* pixel) {
  if (index >= 0 && index < table.entries) {
    std::memcpy(pixel, table.rgb + index * 3, 3);
  } else if (!table.rgb) {
    pixel[0] = pixel[1] = pixel[2] = uint8_t(index);  // no palette at all: grey levels
  } else {
    pixel[0] = pixel[1] = pixel[2] = 0;
  }
  pixel[3] = alpha;
}

// Where a frame's pixels land: the stored positions (row x frame width +
// column, rows in stored order) whose row and column lie on the canvas. Rows
// on the canvas are at most four runs of stored rows (one per interlace
// pass, each in ascending order), columns the first `columns` of each row.
class VISIBLE {
 public:
  VISIBLE(const FRAME& frame, const RECT& rect) : width(uint64_t(frame.width)) {
    columns = uint64_t(std::max(rect.x1 - frame.x, 0));
    const std::vector<int> order = RowOrder(frame.height, frame.interlaced);
    rowY.resize(order.size());
    for (size_t r = 0; r < order.size(); ++r) {
      const int y = frame.y + order[r];
      rowY[r] = y < rect.y1 ? y : -1;
      if (rowY[r] < 0 || columns == 0) continue;
      if (runCount > 0 && runs[runCount - 1].end == r) {
        ++runs[runCount - 1].end;
      } else if (runCount < 4) {
        runs[runCount++] = {r, r + 1};
      }
    }
  }

  // Calls segment(from, to) for every stretch of visible positions within
  // [begin, end), last stretch first, each inside one row.
  template <typename SEGMENT>
  void Backwards(uint64_t begin, uint64_t end, SEGMENT&& segment) const {
    if (begin >= end || width == 0) return;
    const uint64_t firstRow = begin / width;
    const uint64_t lastRow = (end - 1) / width;
    for (int k = runCount - 1; k >= 0; --k) {
      const uint64_t top = std::max<uint64_t>(runs[k].begin, firstRow);
      const uint64_t bottom = std::min<uint64_t>(runs[k].end, lastRow + 1);
      for (uint64_t row = bottom; row-- > top;) {
        const uint64_t from = std::max(begin, row * width);
        const uint64_t to = std::min(end, row * width + columns);
        if (from < to) segment(from, to);
      }
    }
  }

  // The canvas row of stored row r.
  int CanvasRow(uint64_t r) const { return rowY[size_t(r)]; }
  uint64_t Width() const { return width; }

 private:
  struct RUN {
    size_t begin, end;
  };
  uint64_t width;
  uint64_t columns = 0;
  std::vector<int> rowY;
  RUN runs[4] = {};
  int runCount = 0;
};

// The LZW code table with its strings' lengths and, per code, the codes
// 1, 2, 4 ... 2048 steps up its prefix chain: any index of a string is
// reached in at most 12 steps, so the stretches of a string that fall off
// the canvas are passed over without being walked.
class CODETABLE {
 public:
  static constexpr int SIZE = 4096;
  static constexpr int LEVELS = 12;

  // The codes below clear stand for one index each. Pixels are 8-bit
  // indices: with a minimum code size above 8, an index past 255 keeps its
  // low byte, as Pillow reads it.
  explicit CODETABLE(int clear) {
    for (int i = 0; i < clear; ++i) {
      suffix[i] = first[i] = uint8_t(i);
      length[i] = 1;
      for (int j = 0; j < LEVELS; ++j) up[j][i] = uint16_t(i);
    }
  }
  void Add(int code, int prefix, uint8_t last) {
    suffix[code] = last;
    first[code] = first[prefix];
    length[code] = uint16_t(length[prefix] + 1);
    up[0][code] = uint16_t(prefix);
    for (int j = 1; j < LEVELS; ++j) up[j][code] = up[j - 1][up[j - 1][code]];
  }
  // The code whose string is code's without its last `steps` indices.
  int Up(int code, uint64_t steps) const {
    for (int j = 0; steps; ++j, steps >>= 1)
      if (steps & 1) code = up[j][code];
    return code;
  }
  int Prefix(int code) const { return up[0][code]; }

  uint8_t suffix[SIZE];
  uint8_t first[SIZE];
  uint16_t length[SIZE];

 private:
  uint16_t up[LEVELS][SIZE];
};

// One frame's pixels, drawn onto the canvas as the codes are read.
class PAINTER {
 public:
  PAINTER(uint8_t* canvas, const HEADER& header, const FRAME& frame, const COLOURS& table, bool firstFrame,
          const VISIBLE& visible)
      : canvas(canvas),
        header(header),
        frame(frame),
        table(table),
        transparent(frame.control.transparent),
        firstFrame(firstFrame),
        visible(visible) {}

  // Indices at stored positions [from, to), one row, given by read(position).
  template <typename READ>
  void Row(uint64_t from, uint64_t to, READ&& read) {
    const uint64_t row = from / visible.Width();
    const uint64_t column = from % visible.Width();
    uint8_t* pixel =
        canvas + (size_t(visible.CanvasRow(row)) * size_t(header.width) + size_t(frame.x) + size_t(column)) * 4;
    for (uint64_t at = from; at < to; ++at, pixel += 4) Put(read(at), pixel);
  }

 private:
  void Put(int index, uint8_t* pixel) const {
    if (index == transparent) {
      if (firstFrame) Colour(table, transparent, 0, pixel);
      return;
    }
    Colour(table, index, 255, pixel);
  }

  uint8_t* canvas;
  const HEADER& header;
  const FRAME& frame;
  const COLOURS& table;
  const int transparent;
  const bool firstFrame;
  const VISIBLE& visible;
};

// Reads one frame's LZW data and draws the part of it on the canvas. Every
// code is read, so damage anywhere in the data is found as before, but a
// string off the canvas costs one step, not its length. An end code before
// the last pixel leaves the rest as filler; codes past the last pixel are
// not read. False when a code is one the table does not hold, the data ends
// before the end code or the last pixel, or the program is asked to stop.
bool DecodeFrame(const uint8_t* data, size_t length, const FRAME& frame, uint8_t filler, const VISIBLE& visible,
                 PAINTER& painter) {
  const uint64_t wanted = uint64_t(frame.width) * uint64_t(frame.height);
  const int clear = 1 << frame.minimumCodeSize;
  const int end = clear + 1;
  std::unique_ptr<CODETABLE> table(new CODETABLE(clear));

  // Draws the string of code (its first `count` indices) from position at.
  const auto emit = [&](int code, uint64_t at, uint64_t count) {
    int node = code;
    uint64_t nodeEnd = at + table->length[code];  // one past node's last index
    visible.Backwards(at, at + count, [&](uint64_t from, uint64_t to) {
      node = table->Up(node, nodeEnd - to);
      uint8_t indices[CODETABLE::SIZE];
      for (uint64_t i = to; i-- > from;) {
        indices[i - from] = table->suffix[node];
        node = table->Prefix(node);
      }
      nodeEnd = from;
      painter.Row(from, to, [&](uint64_t position) { return indices[position - from]; });
    });
  };

  int width = frame.minimumCodeSize + 1;
  int next = clear + 2;
  int previous = -1;
  uint32_t bits = 0;
  int count = 0;
  size_t at = frame.dataStart;
  size_t blockLeft = 0;
  uint64_t position = 0;
  uint32_t codesRead = 0;
  while (position < wanted) {
    if ((++codesRead & 0xFFFF) == 0 && STOPREQUEST::Requested()) return false;
    while (count < width) {
      if (blockLeft == 0) {
        if (at >= length || data[at] == 0) return false;
        blockLeft = data[at++];
        if (length - at < blockLeft) return false;
      }
      bits |= uint32_t(data[at++]) << count;
      --blockLeft;
      count += 8;
    }
    const int code = int(bits & ((1u << width) - 1));
    bits >>= width;
    count -= width;
    if (code == clear) {
      width = frame.minimumCodeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) break;
    if (previous < 0) {
      // The first code after a clear stands for one index.
      if (code > clear) return false;
      emit(code, position++, 1);
      previous = code;
      continue;
    }
    if (code > next) return false;
    // The code about to be made is the previous string followed by the first
    // index of this code's string; a code that names it is that string.
    const bool made = next < CODETABLE::SIZE;
    if (code == next) table->Add(next, previous, table->first[previous]);
    const uint64_t size = std::min<uint64_t>(table->length[code], wanted - position);
    emit(code, position, size);
    position += size;
    if (made) {
      if (code != next) table->Add(next, previous, table->first[code]);
      ++next;
      if (next == (1 << width) && width < 12) ++width;
    }
    previous = code;
  }
  // Pixels the data leaves out are the filler.
  visible.Backwards(position, wanted, [&](uint64_t from, uint64_t to) {
    painter.Row(from, to, [filler](uint64_t) { return filler; });
  });
  return true;
}

// bytes of canvas (a whole number of pixels) filled with one pixel: the
// pixel doubled up to a stretch that stays in the cache, and the stretch
// copied on, so a large canvas fills at the speed of memory.
void Fill(uint8_t* canvas, size_t bytes, const uint8_t pixel[4]) {
  if (bytes == 0) return;
  const size_t stretch = std::min<size_t>(bytes, 4 * 16384);
  std::memcpy(canvas, pixel, 4);
  for (size_t made = 4; made < stretch;) {
    const size_t more = std::min(made, stretch - made);
    std::memcpy(canvas + made, canvas, more);
    made += more;
  }
  for (size_t at = stretch; at < bytes; at += stretch) std::memcpy(canvas + at, canvas, std::min(stretch, bytes - at));
}

// The composition of the frames: each frame drawn onto a copy of the
// canvas the frame before left, its own slot of the output.
class COMPOSER {
 public:
  explicit COMPOSER(const HEADER& header) : header(header) {}

  // Readies canvas (the previous canvas already copied in, unless the frame
  // is the first) for the frame: the first frame's fill, or the disposal of
  // the frame before. keepsRegion: whether a later frame may need the
  // region put back.
  void Begin(uint8_t* canvas, const FRAME& frame, const COLOURS& table, bool firstFrame, bool keepsRegion) {
    this->canvas = canvas;
    if (frame.control.present && frame.control.disposal != 0) disposal = frame.control.disposal;
    const int transparent = frame.control.transparent;
    if (firstFrame) {
      opaque = transparent < 0;
      uint8_t fill[4];
      Colour(table, opaque ? 0 : transparent, opaque ? 255 : 0, fill);
      Fill(canvas, size_t(header.width) * size_t(header.height) * 4, fill);
    } else {
      ApplyDisposal();
    }
    PrepareDisposal(frame, Clip(frame, header), table, firstFrame, keepsRegion);
  }

 private:
  void PrepareDisposal(const FRAME& frame, const RECT& rect, const COLOURS& table, bool firstFrame,
                       bool keepsRegion) {
    pending = 0;
    if (disposal < 2) return;
    // Before the first frame there is no picture to go back to: only a
    // transparent colour gives one (its own).
    if (disposal == 3 && firstFrame && frame.control.transparent < 0) return;
    pendingRect = rect;
    pending = disposal == 2 ? 2 : 3;
    if (pending == 2) {
      const int transparent = frame.control.transparent;
      Colour(table, transparent >= 0 ? transparent : header.background, transparent >= 0 ? 0 : 255, pendingFill);
      return;
    }
    saved.clear();
    // No later frame will be drawn over it (or none was counted as
    // restoring): nothing to put back.
    if (!keepsRegion) {
      pending = 0;
      return;
    }
    for (int y = rect.y0; y < rect.y1; ++y) {
      const uint8_t* row = canvas + (size_t(y) * size_t(header.width) + size_t(rect.x0)) * 4;
      saved.insert(saved.end(), row, row + size_t(rect.x1 - rect.x0) * 4);
    }
  }

  void ApplyDisposal() {
    // A region wholly off the canvas leaves nothing to dispose of.
    if (pending == 0 || pendingRect.x0 >= pendingRect.x1 || pendingRect.y0 >= pendingRect.y1) {
      pending = 0;
      return;
    }
    const size_t rowBytes = size_t(pendingRect.x1 - pendingRect.x0) * 4;
    for (int y = pendingRect.y0; y < pendingRect.y1; ++y) {
      uint8_t* row = canvas + (size_t(y) * size_t(header.width) + size_t(pendingRect.x0)) * 4;
      if (pending == 3) {
        std::memcpy(row, &saved[size_t(y - pendingRect.y0) * rowBytes], rowBytes);
        continue;
      }
      for (size_t x = 0; x < rowBytes; x += 4) {
        std::memcpy(row + x, pendingFill, 3);
        if (!opaque) row[x + 3] = pendingFill[3];
      }
    }
    pending = 0;
  }

  const HEADER& header;
  uint8_t* canvas = nullptr;
  bool opaque = true;
  int disposal = 0;
  int pending = 0;
  RECT pendingRect;
  uint8_t pendingFill[4] = {0, 0, 0, 0};
  std::vector<uint8_t> saved;
};

// How many of the first `wanted` frames decode, their codes read through
// and nothing drawn (no part of a frame is visible on an empty rectangle);
// -1 when the program is asked to stop. The first frame that does not
// decode is logged: it ends the frames handed out.
int FramesThatDecode(const uint8_t* data, size_t length, int wanted) {
  CURSOR in{data, length};
  HEADER header;
  ReadHeader(in, header);
  const RECT nothing;
  FRAME frame;
  int good = 0;
  while (good < wanted && NextFrame(in, frame) == STEP::FRAME) {
    const VISIBLE visible(frame, nothing);
    PAINTER painter(nullptr, header, frame, header.global, good == 0, visible);
    if (!DecodeFrame(data, length, frame, 0, visible, painter)) {
      if (STOPREQUEST::Requested()) return -1;
      DEBUG::Print(3, SOURCE, "Frame %d damaged: the frames before it are kept", good);
      break;
    }
    ++good;
  }
  return good;
}

}  // namespace

bool Scan(const uint8_t* data, size_t length, SUMMARY& summary, int maxFrames) {
  if (!data) return false;
  CURSOR in{data, length};
  HEADER header;
  if (!ReadHeader(in, header)) return false;
  summary.width = header.width;
  summary.height = header.height;
  summary.frames = 0;
  summary.restores = false;
  summary.unreadCodeSize = -1;
  FRAME frame;
  while (maxFrames <= 0 || summary.frames < maxFrames) {
    const STEP step = NextFrame(in, frame);
    if (step == STEP::DAMAGED && frame.minimumCodeSize >= 0 && !CodeSizeRead(frame.minimumCodeSize))
      summary.unreadCodeSize = frame.minimumCodeSize;
    if (step != STEP::FRAME) break;
    ++summary.frames;
    summary.restores = summary.restores || (frame.control.present && frame.control.disposal == 3);
  }
  return true;
}

uint8_t* Decode(const uint8_t* data, size_t length, int* width, int* height, int* frames, int** delays,
                int maxFrames) {
  if (delays) *delays = nullptr;
  SUMMARY summary;
  if (!Scan(data, length, summary, maxFrames)) return nullptr;
  int wanted = summary.frames;
  if (summary.unreadCodeSize >= 0)
    DEBUG::Print(3, SOURCE,
                 "Frame %d not read: its LZW minimum code size is %d, outside the 1 to %d whose codes fit in 12 bits",
                 wanted, summary.unreadCodeSize, MAX_CODE_SIZE);
  if (wanted == 0) {
    DEBUG::Print(4, SOURCE, "No frame");
    return nullptr;
  }
  // Every frame handed out is a whole canvas, made before its codes are
  // read: the frames' data are read through first, so that a damaged file
  // costs what its data hold, not the canvases it names (a few hundred
  // bytes naming a large screen once filled it before finding its first
  // frame broken).
  wanted = FramesThatDecode(data, length, wanted);
  if (wanted < 0) {
    DEBUG::Print(3, SOURCE, "Decode given up: the program is ending");
    return nullptr;
  }
  if (wanted == 0) return nullptr;
  // The canvases handed out are all the decode holds, besides one copy of a
  // region that a later frame may put back.
  const bool keepsRegions = summary.restores && wanted > 1;
  if (!PictureWithinLimit(uint64_t(wanted) + (keepsRegions ? 1 : 0), uint64_t(summary.width),
                          uint64_t(summary.height), 4, SOURCE))
    return nullptr;

  CURSOR in{data, length};
  HEADER header;
  ReadHeader(in, header);
  const size_t frameBytes = size_t(header.width) * size_t(header.height) * 4;
  COMPOSER composer(header);
  std::vector<int> delayList;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(frameBytes * size_t(wanted)));
  if (!block) return nullptr;
  // Every frame is written whole: its pages are mapped frame by frame, in
  // one call each, rather than a trap per page.
  if (frameBytes * size_t(wanted) >= LARGE_BLOCK_BYTES) KeepSmallPages(block, frameBytes * size_t(wanted));
  int made = 0;
  FRAME frame;
  while (made < wanted && NextFrame(in, frame) == STEP::FRAME) {
    if (STOPREQUEST::Requested()) {
      DEBUG::Print(3, SOURCE, "Decode given up at frame %d: the program is ending", made);
      made = 0;
      break;
    }
    uint8_t* canvas = block + frameBytes * size_t(made);
    if (frameBytes >= LARGE_BLOCK_BYTES) Prefault(canvas, frameBytes);
    if (made > 0) std::memcpy(canvas, canvas - frameBytes, frameBytes);
    const COLOURS& table = frame.local.rgb ? frame.local : header.global;
    composer.Begin(canvas, frame, table, made == 0, keepsRegions && made + 1 < wanted);
    const VISIBLE visible(frame, Clip(frame, header));
    PAINTER painter(canvas, header, frame, table, made == 0, visible);
    // Pixels the data leaves out are the transparent colour, else entry 0.
    const int transparent = frame.control.transparent;
    if (!DecodeFrame(data, length, frame, uint8_t(transparent >= 0 ? transparent : 0), visible, painter)) {
      if (STOPREQUEST::Requested()) {
        DEBUG::Print(3, SOURCE, "Decode given up at frame %d: the program is ending", made);
        made = 0;
        break;
      }
      DEBUG::Print(3, SOURCE, "Frame %d damaged: the frames before it are kept", made);
      break;
    }
    ++made;
    delayList.push_back(frame.control.delay);
  }
  if (made == 0) {
    std::free(block);
    return nullptr;
  }
  if (delays) {
    *delays = static_cast<int*>(std::malloc(sizeof(int) * size_t(made)));
    if (*delays) std::memcpy(*delays, delayList.data(), sizeof(int) * size_t(made));
  }
  *width = header.width;
  *height = header.height;
  *frames = made;
  return block;
}

}  // namespace GIF
}  // namespace QUORL
