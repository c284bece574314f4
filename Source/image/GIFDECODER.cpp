#include "image/GIFDECODER.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LOG.h"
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
        frame.control.disposal = (block[0] >> 2) & 7;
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
    if (frame.minimumCodeSize < 1 || frame.minimumCodeSize > 8) return STEP::DAMAGED;
    return in.SkipSubBlocks() ? STEP::FRAME : STEP::DAMAGED;
  }
}

// The LZW data of one frame as colour indices, in stored order. An end code
// before the last pixel leaves the rest as filler; codes past the last
// pixel are not read. False when a code is one the table does not hold or
// the data ends before the end code or the last pixel.
bool DecodeIndices(const uint8_t* data, size_t length, const FRAME& frame, uint8_t filler,
                   std::vector<uint8_t>& indices) {
  const size_t wanted = size_t(frame.width) * size_t(frame.height);
  indices.clear();
  indices.reserve(wanted);
  const int clear = 1 << frame.minimumCodeSize;
  const int end = clear + 1;
  uint16_t prefix[4096];
  uint8_t suffix[4096];
  uint8_t first[4096];
  uint8_t string[4096];
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = uint8_t(i);

  int width = frame.minimumCodeSize + 1;
  int next = clear + 2;
  int previous = -1;
  uint32_t bits = 0;
  int count = 0;
  size_t at = frame.dataStart;
  size_t blockLeft = 0;
  while (indices.size() < wanted) {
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
      indices.push_back(suffix[code]);
      previous = code;
      continue;
    }
    if (code > next) return false;
    // The code's string, written backwards; the code about to be made is the
    // previous string followed by its own first index.
    const int known = code == next ? previous : code;
    int size = 0;
    if (code == next) string[size++] = first[previous];
    for (int walk = known;; walk = prefix[walk]) {
      string[size++] = suffix[walk];
      if (walk < clear) break;
    }
    for (int i = size - 1; i >= 0 && indices.size() < wanted; --i) indices.push_back(string[i]);
    if (next < 4096) {
      prefix[next] = uint16_t(previous);
      suffix[next] = first[known];
      first[next] = first[previous];
      ++next;
      if (next == (1 << width) && width < 12) ++width;
    }
    previous = code;
  }
  indices.resize(wanted, filler);
  return true;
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

// The composition of the frames onto one canvas.
class COMPOSER {
 public:
  explicit COMPOSER(const HEADER& header)
      : header(header), canvas(size_t(header.width) * size_t(header.height) * 4) {}

  void Draw(const FRAME& frame, const std::vector<uint8_t>& indices, bool firstFrame) {
    if (frame.control.present && frame.control.disposal != 0) disposal = frame.control.disposal;
    const COLOURS& table = frame.local.rgb ? frame.local : header.global;
    const int transparent = frame.control.transparent;
    if (firstFrame) {
      opaque = transparent < 0;
      uint8_t fill[4];
      Colour(table, opaque ? 0 : transparent, opaque ? 255 : 0, fill);
      for (size_t i = 0; i < canvas.size(); i += 4) std::memcpy(&canvas[i], fill, 4);
    } else {
      ApplyDisposal();
    }
    const RECT rect = Clip(frame, header);
    PrepareDisposal(frame, rect, table, firstFrame);

    // Only the part of the region on the canvas is visited: a region may
    // reach far past a small canvas.
    const std::vector<int> rows = RowOrder(frame.height, frame.interlaced);
    const size_t columns = size_t(std::max(rect.x1 - frame.x, 0));
    if (columns == 0) return;
    for (size_t row = 0; row < rows.size(); ++row) {
      const int y = frame.y + rows[row];
      if (y >= rect.y1) continue;
      const size_t start = row * size_t(frame.width);
      const size_t stop = std::min(start + columns, indices.size());
      uint8_t* pixel = &canvas[(size_t(y) * size_t(header.width) + size_t(frame.x)) * 4];
      for (size_t i = start; i < stop; ++i, pixel += 4) {
        if (indices[i] == transparent) {
          if (firstFrame) Colour(table, transparent, 0, pixel);
          continue;
        }
        Colour(table, indices[i], 255, pixel);
      }
    }
  }

  const std::vector<uint8_t>& Canvas() const { return canvas; }

 private:
  void PrepareDisposal(const FRAME& frame, const RECT& rect, const COLOURS& table, bool firstFrame) {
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
    for (int y = rect.y0; y < rect.y1; ++y) {
      const uint8_t* row = &canvas[(size_t(y) * size_t(header.width) + size_t(rect.x0)) * 4];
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
      uint8_t* row = &canvas[(size_t(y) * size_t(header.width) + size_t(pendingRect.x0)) * 4];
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
  std::vector<uint8_t> canvas;
  bool opaque = true;
  int disposal = 0;
  int pending = 0;
  RECT pendingRect;
  uint8_t pendingFill[4] = {0, 0, 0, 0};
  std::vector<uint8_t> saved;
};

}  // namespace

bool Scan(const uint8_t* data, size_t length, SUMMARY& summary, int maxFrames) {
  if (!data) return false;
  CURSOR in{data, length};
  HEADER header;
  if (!ReadHeader(in, header)) return false;
  summary.width = header.width;
  summary.height = header.height;
  summary.frames = 0;
  summary.regionPixels = 0;
  FRAME frame;
  while ((maxFrames <= 0 || summary.frames < maxFrames) && NextFrame(in, frame) == STEP::FRAME) {
    ++summary.frames;
    summary.regionPixels += uint64_t(frame.width) * uint64_t(frame.height);
  }
  return true;
}

uint8_t* Decode(const uint8_t* data, size_t length, int* width, int* height, int* frames, int** delays,
                int maxFrames) {
  if (delays) *delays = nullptr;
  SUMMARY summary;
  if (!Scan(data, length, summary, maxFrames)) return nullptr;
  const int wanted = summary.frames;
  if (wanted == 0) {
    DEBUG::Print(4, SOURCE, "No frame");
    return nullptr;
  }
  // The canvases handed out, and the colour indices decoded on the way (a
  // region may reach past the canvas).
  if (!PictureWithinLimit(uint64_t(wanted), uint64_t(summary.width), uint64_t(summary.height), 4, SOURCE) ||
      !PictureWithinLimit(1, summary.regionPixels, 1, 1, SOURCE))
    return nullptr;

  CURSOR in{data, length};
  HEADER header;
  ReadHeader(in, header);
  const size_t frameBytes = size_t(header.width) * size_t(header.height) * 4;
  COMPOSER composer(header);
  std::vector<uint8_t> indices;
  std::vector<int> delayList;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(frameBytes * size_t(wanted)));
  if (!block) return nullptr;
  int made = 0;
  FRAME frame;
  while (made < wanted && NextFrame(in, frame) == STEP::FRAME) {
    // Pixels the data leaves out are the transparent colour, else entry 0.
    const int transparent = frame.control.transparent;
    if (!DecodeIndices(data, length, frame, uint8_t(transparent >= 0 ? transparent : 0), indices)) {
      DEBUG::Print(3, SOURCE, "Frame %d damaged: the frames before it are kept", made);
      break;
    }
    composer.Draw(frame, indices, made == 0);
    std::memcpy(block + frameBytes * size_t(made++), composer.Canvas().data(), frameBytes);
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
