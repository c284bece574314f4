#include "image/TARGA.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "LOG.h"
#include "PAGEADVICE.h"

namespace QUORL {
namespace TARGA {

namespace {

const char* const SOURCE = "QUORL::TARGA";

// Reads as stb_image's context does: past the end every byte is 0, and a
// skip may carry the position past the end.
struct CURSOR {
  const uint8_t* data;
  size_t length;
  size_t at = 0;

  bool Ended() const { return at >= length; }
  int Byte() { return at < length ? data[at++] : 0; }
  int Word() {
    const int low = Byte();
    return low | Byte() << 8;
  }
  void Skip(size_t count) { at = count > length - std::min(at, length) ? length : at + count; }
  // count bytes, or false (nothing read) when they do not all lie inside.
  bool Bytes(uint8_t* out, size_t count) {
    if (at > length || count > length - at) return false;
    std::memcpy(out, data + at, count);
    at += count;
    return true;
  }
};

// stb_image's channels of a pixel of `bits`; 0 for a size it does not read.
int ChannelsOf(int bits, bool grey, bool& fiveBit) {
  fiveBit = false;
  switch (bits) {
    case 8: return 1;
    case 16:
      if (grey) return 2;
      [[fallthrough]];
    case 15: fiveBit = true; return 3;
    case 24:
    case 32: return bits / 8;
    default: return 0;
  }
}

// A pixel as the file's channels in red-green-blue order, then in the
// requested count.
struct PIXEL {
  uint8_t bytes[4] = {0, 0, 0, 0};
};

uint8_t Grey(const uint8_t* rgb) { return uint8_t((rgb[0] * 77 + rgb[1] * 150 + 29 * rgb[2]) >> 8); }

PIXEL Convert(const uint8_t* in, int from, int to) {
  PIXEL out;
  uint8_t* o = out.bytes;
  if (from == to) {
    std::memcpy(o, in, size_t(to));
    return out;
  }
  const bool colour = from >= 3;
  const bool alpha = from == 2 || from == 4;
  const uint8_t a = alpha ? in[from - 1] : 255;
  switch (to) {
    case 1: o[0] = colour ? Grey(in) : in[0]; break;
    case 2:
      o[0] = colour ? Grey(in) : in[0];
      o[1] = a;
      break;
    default:
      if (colour) {
        o[0] = in[0], o[1] = in[1], o[2] = in[2];
      } else {
        o[0] = o[1] = o[2] = in[0];
      }
      if (to == 4) o[3] = a;
      break;
  }
  return out;
}

struct FORMAT {
  int channels = 0;  // the file's
  bool fiveBit = false;
  bool swapped = false;  // stored blue-green-red
};

// One stored pixel (not an index) as red-green-blue in the file's channels.
void ReadPixel(CURSOR& in, const FORMAT& format, uint8_t* out) {
  if (format.fiveBit) {
    const int value = in.Word();
    out[0] = uint8_t(((value >> 10) & 31) * 255 / 31);
    out[1] = uint8_t(((value >> 5) & 31) * 255 / 31);
    out[2] = uint8_t((value & 31) * 255 / 31);
    return;
  }
  for (int j = 0; j < format.channels; ++j) out[j] = uint8_t(in.Byte());
  if (format.swapped) std::swap(out[0], out[2]);
}

// Writes pixels in file order into the picture, rows bottom-up or top-down.
class WRITER {
 public:
  WRITER(uint8_t* picture, int width, int height, int bytes, bool bottomUp)
      : picture(picture), width(size_t(width)), height(size_t(height)), bytes(size_t(bytes)), bottomUp(bottomUp) {
    row = RowStart(0);
  }

  size_t Left() const { return (height - rowIndex) * width - column; }

  // count copies of one pixel (count at most Left()): the rest of the row,
  // then one whole row made and copied to the rows after it, then the rest.
  void Fill(const PIXEL& pixel, size_t count) {
    const size_t here = std::min(count, width - column);
    Span(row + column * bytes, pixel, here);
    Advance(here);
    count -= here;
    if (count >= width) {
      const uint8_t* first = row;
      Span(row, pixel, width);
      Advance(width);
      for (count -= width; count >= width; count -= width) {
        std::memcpy(row, first, width * bytes);
        Advance(width);
      }
    }
    if (count == 0) return;
    Span(row, pixel, count);
    Advance(count);
  }

  void Put(const PIXEL& pixel) {
    std::memcpy(row + column * bytes, pixel.bytes, bytes);
    Advance(1);
  }

 private:
  uint8_t* RowStart(size_t index) const {
    const size_t target = bottomUp ? height - 1 - index : index;
    return picture + target * width * bytes;
  }
  // count copies of one pixel from at, within a row: the pixel once, then
  // what is written so far copied after itself.
  void Span(uint8_t* at, const PIXEL& pixel, size_t count) const {
    if (count == 0) return;
    const uint8_t* b = pixel.bytes;
    if (std::all_of(b + 1, b + bytes, [b](uint8_t value) { return value == b[0]; })) {
      std::memset(at, b[0], count * bytes);
      return;
    }
    std::memcpy(at, b, bytes);
    for (size_t done = 1; done < count;) {
      const size_t more = std::min(done, count - done);
      std::memcpy(at + done * bytes, at, more * bytes);
      done += more;
    }
  }
  void Advance(size_t count) {
    column += count;
    if (column < width) return;
    column = 0;
    if (++rowIndex < height) row = RowStart(rowIndex);
  }

  uint8_t* picture;
  const size_t width, height, bytes;
  const bool bottomUp;
  uint8_t* row = nullptr;
  size_t rowIndex = 0;
  size_t column = 0;
};

}  // namespace

uint8_t* Decode(const uint8_t* data, size_t length, int* width, int* height, int* channels, int requestedChannels) {
  if (!data || requestedChannels < 0 || requestedChannels > 4) return nullptr;
  CURSOR in{data, length};
  const int idLength = in.Byte();
  const bool indexed = in.Byte() != 0;
  int type = in.Byte();
  const int paletteStart = in.Word();
  const int paletteLength = in.Word();
  const int paletteBits = in.Byte();
  in.Word();  // the origin, not read
  in.Word();
  const int w = in.Word();
  const int h = in.Word();
  const int bits = in.Byte();
  const int descriptor = in.Byte();
  const bool runLength = type >= 8;
  if (runLength) type -= 8;

  FORMAT format;
  format.channels = ChannelsOf(indexed ? paletteBits : bits, !indexed && type == 3, format.fiveBit);
  format.swapped = format.channels >= 3 && !format.fiveBit;
  if (format.channels == 0 || w < 1 || h < 1 || (indexed && bits != 8 && bits != 16)) {
    DEBUG::Print(4, SOURCE, "Not a Targa picture the reader takes");
    return nullptr;
  }
  const int out = requestedChannels ? requestedChannels : format.channels;
  const size_t bytes = size_t(w) * size_t(h) * size_t(out);
  uint8_t* picture = static_cast<uint8_t*>(std::malloc(bytes));
  if (!picture) return nullptr;
  if (bytes >= LARGE_BLOCK_BYTES) PrepareFilledBlock(picture, bytes);

  in.Skip(size_t(idLength));
  // Palette entries in the requested channels.
  PIXEL* palette = nullptr;
  if (indexed) {
    if (paletteLength == 0) {
      DEBUG::Print(4, SOURCE, "Targa picture refused: its palette has no entries");
      std::free(picture);
      return nullptr;
    }
    in.Skip(size_t(paletteStart));
    palette = new PIXEL[size_t(paletteLength)];
    const size_t entryBytes = size_t(format.channels);
    if (!format.fiveBit && (in.at > length || size_t(paletteLength) * entryBytes > length - in.at)) {
      DEBUG::Print(4, SOURCE, "Targa picture refused: its palette runs past the end of the file");
      delete[] palette;
      std::free(picture);
      return nullptr;
    }
    for (int i = 0; i < paletteLength; ++i) {
      uint8_t entry[4] = {0, 0, 0, 0};
      ReadPixel(in, format, entry);
      palette[i] = Convert(entry, format.channels, out);
    }
  }

  // One pixel from the file (an index or a stored pixel), in the requested
  // channels.
  const auto next = [&]() {
    if (indexed) {
      int index = bits == 8 ? in.Byte() : in.Word();
      if (index >= paletteLength) index = 0;
      return palette[index];
    }
    uint8_t stored[4] = {0, 0, 0, 0};
    ReadPixel(in, format, stored);
    return Convert(stored, format.channels, out);
  };

  const bool bottomUp = !(descriptor & 0x20);
  WRITER writer(picture, w, h, out, bottomUp);
  // Once the data has ended every pixel still to come reads as zero bytes:
  // it is the same pixel to the end.
  while (writer.Left() > 0) {
    if (in.Ended()) {
      writer.Fill(next(), writer.Left());
      break;
    }
    if (!runLength) {
      writer.Put(next());
      continue;
    }
    const int header = in.Byte();
    const size_t count = std::min<size_t>(size_t(1 + (header & 127)), writer.Left());
    if (header & 128) {
      writer.Fill(next(), count);
      continue;
    }
    for (size_t i = 0; i < count; ++i) writer.Put(next());
  }
  delete[] palette;
  *width = w;
  *height = h;
  *channels = format.channels;
  return picture;
}

}  // namespace TARGA
}  // namespace QUORL
