#include "image/TARGA.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LOG.h"
#include "PAGEADVICE.h"

namespace QUORL {
namespace TARGA {

namespace {

const char* const SOURCE = "QUORL::TARGA";

// How the file stores a pixel: a grey byte, grey and alpha, 5-5-5 colour in
// a little-endian word, blue-green-red(-alpha), or an index of 8 or 16
// bits into the palette.
enum STORED { GREY, GREY_ALPHA, FIVE_BIT, BGR, BGRA, INDEX8, INDEX16 };

constexpr size_t StoredBytes(STORED stored) {
  switch (stored) {
    case GREY:
    case INDEX8: return 1;
    case GREY_ALPHA:
    case FIVE_BIT:
    case INDEX16: return 2;
    case BGR: return 3;
    case BGRA: return 4;
  }
  return 1;
}

// The channels stb_image gives a pixel stored as a colour (an indexed
// picture takes its palette entries').
constexpr int StoredChannels(STORED stored) {
  switch (stored) {
    case GREY: return 1;
    case GREY_ALPHA: return 2;
    case FIVE_BIT:
    case BGR: return 3;
    default: return 4;
  }
}

// A pixel in the requested channels.
struct PIXEL {
  uint8_t bytes[4] = {0, 0, 0, 0};
};

// c x 255 / 31 for each 5-bit value.
constexpr struct WIDEN {
  uint8_t of[32] = {};
  constexpr WIDEN() {
    for (int c = 0; c < 32; ++c) of[c] = uint8_t(c * 255 / 31);
  }
} Widen;

uint8_t Grey(const uint8_t* rgb) { return uint8_t((rgb[0] * 77 + rgb[1] * 150 + 29 * rgb[2]) >> 8); }

// One stored pixel (not an index) as red-green-blue in its own channels.
template <STORED S>
void Unpack(const uint8_t* in, uint8_t* rgb) {
  if constexpr (S == GREY) {
    rgb[0] = in[0];
  } else if constexpr (S == GREY_ALPHA) {
    rgb[0] = in[0], rgb[1] = in[1];
  } else if constexpr (S == FIVE_BIT) {
    const int value = in[0] | in[1] << 8;
    rgb[0] = Widen.of[(value >> 10) & 31], rgb[1] = Widen.of[(value >> 5) & 31], rgb[2] = Widen.of[value & 31];
  } else {
    rgb[0] = in[2], rgb[1] = in[1], rgb[2] = in[0];
    if constexpr (S == BGRA) rgb[3] = in[3];
  }
}

// A pixel of From channels in To channels, as stb_image converts: grey is
// its weighted mean of red, green and blue, an added alpha is 255.
template <int From, int To>
void Reshape(const uint8_t* in, uint8_t* out) {
  if constexpr (From == To) {
    for (int j = 0; j < To; ++j) out[j] = in[j];
  } else {
    constexpr bool colour = From >= 3;
    const uint8_t alpha = (From == 2 || From == 4) ? in[From - 1] : 255;
    if constexpr (To <= 2) {
      out[0] = colour ? Grey(in) : in[0];
      if constexpr (To == 2) out[1] = alpha;
    } else {
      out[0] = in[0];
      out[1] = in[colour ? 1 : 0];
      out[2] = in[colour ? 2 : 0];
      if constexpr (To == 4) out[3] = alpha;
    }
  }
}

uint32_t Load32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}
void Store32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }

// count pixels as the file stores them, from in, written in To channels to
// out; palette: 2^bits entries for an index of bits (those past the file's
// palette are its entry 0). The common kinds have loops of their own, which
// the compiler turns into vector code; the rest go pixel by pixel.
template <STORED S, int To>
void Convert(const uint8_t* in, size_t count, uint8_t* out, const PIXEL* palette) {
  constexpr size_t bytes = StoredBytes(S);
  constexpr bool little = std::endian::native == std::endian::little;
  if constexpr (S == INDEX8 || S == INDEX16) {
    for (size_t i = 0; i < count; ++i, in += bytes, out += To) {
      const size_t index = S == INDEX8 ? in[0] : size_t(in[0] | in[1] << 8);
      std::memcpy(out, palette[index].bytes, To);
    }
  } else if constexpr ((S == GREY && To == 1) || (S == GREY_ALPHA && To == 2)) {
    std::memcpy(out, in, count * bytes);
  } else if constexpr (S == BGRA && To == 4 && little) {
    for (size_t i = 0; i < count; ++i) {
      const uint32_t v = Load32(in + 4 * i);
      Store32(out + 4 * i, (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16));
    }
  } else if constexpr (S == GREY && To == 4 && little) {
    for (size_t i = 0; i < count; ++i) Store32(out + 4 * i, uint32_t(in[i]) * 0x010101u | 0xFF000000u);
  } else if constexpr (S == BGR && To == 3) {
    for (size_t i = 0; i < count; ++i, in += 3, out += 3) {
      const uint8_t b = in[0], g = in[1], r = in[2];
      out[0] = r, out[1] = g, out[2] = b;
    }
  } else {
    for (size_t i = 0; i < count; ++i, in += bytes, out += To) {
      uint8_t rgb[4];
      Unpack<S>(in, rgb);
      Reshape<StoredChannels(S), To>(rgb, out);
    }
  }
}

typedef void (*CONVERT)(const uint8_t* in, size_t count, uint8_t* out, const PIXEL* palette);

// The run-length packets from data[at] that end inside a row of room
// pixels at out, whole and with all their bytes in the data: at moves past
// them; the pixels written. A packet that crosses the row's end or is cut
// short by the data's end is left to the caller. Small pictures stored as
// repeats of one pixel (grey above all) are a packet per pixel, so each
// costs a few instructions here: no call, no pixel copied through memory.
template <STORED S, int To>
size_t Packets(const uint8_t* data, size_t length, size_t& at, uint8_t* out, size_t room, const PIXEL* palette) {
  constexpr size_t bytes = StoredBytes(S);
  size_t done = 0;
  size_t i = at;
  while (done < room && i < length) {
    const unsigned header = data[i];
    const size_t count = 1 + (header & 127);
    if (count > room - done) break;
    uint8_t* o = out + done * To;
    if (header & 128) {
      if (length - i - 1 < bytes) break;
      if constexpr ((S == GREY || S == INDEX8) && To == 1) {
        const uint8_t value = S == GREY ? data[i + 1] : palette[data[i + 1]].bytes[0];
        if (count == 1)
          *o = value;
        else
          std::memset(o, value, count);
      } else {
        uint8_t pixel[4];
        Convert<S, To>(data + i + 1, 1, pixel, palette);
        for (size_t k = 0; k < count; ++k) std::memcpy(o + k * To, pixel, To);
      }
      i += 1 + bytes;
    } else {
      if ((length - i - 1) / bytes < count) break;
      Convert<S, To>(data + i + 1, count, o, palette);
      i += 1 + count * bytes;
    }
    done += count;
  }
  at = i;
  return done;
}

typedef size_t (*PACKETS)(const uint8_t* data, size_t length, size_t& at, uint8_t* out, size_t room,
                          const PIXEL* palette);

template <STORED S>
CONVERT ConvertTo(int channels) {
  switch (channels) {
    case 1: return Convert<S, 1>;
    case 2: return Convert<S, 2>;
    case 3: return Convert<S, 3>;
    default: return Convert<S, 4>;
  }
}

template <STORED S>
PACKETS PacketsTo(int channels) {
  switch (channels) {
    case 1: return Packets<S, 1>;
    case 2: return Packets<S, 2>;
    case 3: return Packets<S, 3>;
    default: return Packets<S, 4>;
  }
}

PACKETS PacketsFrom(STORED stored, int channels) {
  switch (stored) {
    case GREY: return PacketsTo<GREY>(channels);
    case GREY_ALPHA: return PacketsTo<GREY_ALPHA>(channels);
    case FIVE_BIT: return PacketsTo<FIVE_BIT>(channels);
    case BGR: return PacketsTo<BGR>(channels);
    case BGRA: return PacketsTo<BGRA>(channels);
    case INDEX8: return PacketsTo<INDEX8>(channels);
    case INDEX16: return PacketsTo<INDEX16>(channels);
  }
  return nullptr;
}

CONVERT ConvertFrom(STORED stored, int channels) {
  switch (stored) {
    case GREY: return ConvertTo<GREY>(channels);
    case GREY_ALPHA: return ConvertTo<GREY_ALPHA>(channels);
    case FIVE_BIT: return ConvertTo<FIVE_BIT>(channels);
    case BGR: return ConvertTo<BGR>(channels);
    case BGRA: return ConvertTo<BGRA>(channels);
    case INDEX8: return ConvertTo<INDEX8>(channels);
    case INDEX16: return ConvertTo<INDEX16>(channels);
  }
  return nullptr;
}

// How stb_image reads a pixel of `bits`: false for a size it does not read.
bool StoredOf(int bits, bool grey, STORED& stored) {
  switch (bits) {
    case 8: stored = GREY; return true;
    case 15: stored = FIVE_BIT; return true;
    case 16: stored = grey ? GREY_ALPHA : FIVE_BIT; return true;
    case 24: stored = BGR; return true;
    case 32: stored = BGRA; return true;
    default: return false;
  }
}

// The file's bytes as stb_image's context reads them: past the end every
// byte is 0, and a skip may carry the position to the end.
struct CURSOR {
  const uint8_t* data;
  size_t length;
  size_t at = 0;

  bool Ended() const { return at >= length; }
  size_t Left() const { return length - at; }
  int Byte() { return at < length ? data[at++] : 0; }
  int Word() {
    const int low = Byte();
    return low | Byte() << 8;
  }
  void Skip(size_t count) { at += std::min(count, Left()); }
  // One pixel of `bytes`, those past the end 0, in the channels convert
  // makes.
  PIXEL Pixel(size_t bytes, CONVERT convert, const PIXEL* palette) {
    PIXEL pixel;
    if (Left() >= bytes) {
      convert(data + at, 1, pixel.bytes, palette);
      at += bytes;
      return pixel;
    }
    uint8_t stored[4] = {0, 0, 0, 0};
    const size_t have = Left();
    std::memcpy(stored, data + at, have);
    at += have;
    convert(stored, 1, pixel.bytes, palette);
    return pixel;
  }
};

// Writes pixels in file order into the picture, rows bottom-up or top-down.
// A large picture's pages are mapped a stretch at a time just ahead of the
// rows written (PAGEADVICE.h): one call for many pages, and the pages
// the system clears are still in the cache when the rows are written there.
class WRITER {
 public:
  WRITER(uint8_t* picture, int width, int height, int bytes, bool bottomUp)
      : picture(picture),
        width(size_t(width)),
        height(size_t(height)),
        bytes(size_t(bytes)),
        bottomUp(bottomUp),
        total(this->width * this->height * this->bytes),
        large(total >= LARGE_BLOCK_BYTES) {
    if (large) KeepSmallPages(picture, total);
    prepared = bottomUp ? total : 0;
    row = RowStart(0);
  }

  size_t Left() const { return (height - rowIndex) * width - column; }
  // Where the next pixel goes, and how many pixels are left in its row.
  uint8_t* Here() const { return row + column * bytes; }
  size_t RowLeft() const { return width - column; }
  // count pixels (at most RowLeft()) were written from Here().
  void Advance(size_t count) {
    column += count;
    if (column < width) return;
    column = 0;
    if (++rowIndex < height) row = RowStart(rowIndex);
  }

  // count pixels (at most Left()) made by make (destination, n) a piece of
  // a row at a time.
  template <typename MAKE>
  void Write(size_t count, MAKE&& make) {
    while (count > 0) {
      const size_t here = std::min(count, width - column);
      make(row + column * bytes, here);
      Advance(here);
      count -= here;
    }
  }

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

 private:
  uint8_t* RowStart(size_t index) {
    const size_t target = bottomUp ? height - 1 - index : index;
    const size_t start = target * width * bytes;
    if (large) Prepare(start, start + width * bytes);
    return picture + start;
  }
  // Maps the pages of the row from start to end, with those of the stretch
  // that follows it in the order of writing, unless mapped already.
  void Prepare(size_t start, size_t end) {
    const size_t stretch = PREFAULT_STRETCH_BYTES;
    if (!bottomUp && end > prepared) {
      const size_t next = std::min(total, end + stretch);
      Prefault(picture + prepared, next - prepared);
      prepared = next;
    } else if (bottomUp && start < prepared) {
      const size_t next = start - std::min(start, stretch);
      Prefault(picture + next, prepared - next);
      prepared = next;
    }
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

  uint8_t* picture;
  const size_t width, height, bytes;
  const bool bottomUp;
  const size_t total;
  const bool large;
  size_t prepared;  // the pages before it (bottom-up: from it on) are mapped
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

  // What the pixels hold: stored colours, or the palette's entries.
  STORED colours = GREY;
  const bool known = StoredOf(indexed ? paletteBits : bits, !indexed && type == 3, colours);
  if (!known || w < 1 || h < 1 || (indexed && bits != 8 && bits != 16)) {
    DEBUG::Print(4, SOURCE, "Not a Targa picture the reader takes");
    return nullptr;
  }
  const int fileChannels = StoredChannels(colours);
  const int out = requestedChannels ? requestedChannels : fileChannels;
  const size_t bytes = size_t(w) * size_t(h) * size_t(out);
  uint8_t* picture = static_cast<uint8_t*>(std::malloc(bytes));
  if (!picture) return nullptr;

  in.Skip(size_t(idLength));
  const CONVERT convertColours = ConvertFrom(colours, out);
  // Palette entries in the requested channels, one for every index the
  // pixels' bits can hold (those past the file's palette are its entry 0).
  std::vector<PIXEL> palette;
  if (indexed) {
    if (paletteLength == 0) {
      DEBUG::Print(4, SOURCE, "Targa picture refused: its palette has no entries");
      std::free(picture);
      return nullptr;
    }
    in.Skip(size_t(paletteStart));
    const size_t entryBytes = StoredBytes(colours);
    if (colours != FIVE_BIT && size_t(paletteLength) * entryBytes > in.Left()) {
      DEBUG::Print(4, SOURCE, "Targa picture refused: its palette runs past the end of the file");
      std::free(picture);
      return nullptr;
    }
    palette.reserve(size_t(1) << bits);
    for (int i = 0; i < paletteLength; ++i) palette.push_back(in.Pixel(entryBytes, convertColours, nullptr));
    const PIXEL first = palette[0];
    palette.resize(std::max(palette.size(), size_t(1) << bits), first);
  }
  const STORED stored = !indexed ? colours : bits == 8 ? INDEX8 : INDEX16;
  const size_t storedBytes = StoredBytes(stored);
  const CONVERT convert = indexed ? ConvertFrom(stored, out) : convertColours;
  const PIXEL* entries = palette.data();
  const PACKETS packets = PacketsFrom(stored, out);

  WRITER writer(picture, w, h, out, !(descriptor & 0x20));
  // count pixels as the file stores them, converted a piece of a row at a
  // time; where the data ends inside them, the pixel it cuts short is made
  // with the bytes missing as 0.
  const auto raw = [&](size_t count) {
    const size_t whole = std::min(count, in.Left() / storedBytes);
    writer.Write(whole, [&](uint8_t* at, size_t n) {
      convert(in.data + in.at, n, at, entries);
      in.at += n * storedBytes;
    });
    if (whole < count) writer.Fill(in.Pixel(storedBytes, convert, entries), 1);
  };
  // Once the data has ended every pixel still to come reads as zero bytes:
  // it is the same pixel to the end.
  while (writer.Left() > 0) {
    if (in.Ended()) {
      writer.Fill(in.Pixel(storedBytes, convert, entries), writer.Left());
      break;
    }
    if (!runLength) {
      raw(writer.Left());
      continue;
    }
    // Packets within the row go through the fast loop; the one that
    // crosses its end, or that the data cut short, goes below.
    if (const size_t made = packets(in.data, in.length, in.at, writer.Here(), writer.RowLeft(), entries)) {
      writer.Advance(made);
      continue;
    }
    const int header = in.Byte();
    const size_t count = std::min<size_t>(size_t(1 + (header & 127)), writer.Left());
    if (header & 128)
      writer.Fill(in.Pixel(storedBytes, convert, entries), count);
    else
      raw(count);
  }
  *width = w;
  *height = h;
  *channels = fileChannels;
  return picture;
}

}  // namespace TARGA
}  // namespace QUORL
