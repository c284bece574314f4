// Decompressed TIFF pieces into picture bytes: the horizontal predictor
// undone on the samples as stored, then samples read as whole bytes or
// bit-packed and converted by photometric value.
//
//   PrepareTiffConversion, TiffPieceBytes
//   predictor (UndoRow; TiffPredictorReadable, UndoTiffPredictor)
//   sample reading (Sample, ReadPacked, Scale)
//   ConvertChunky   photometric 0, 1, 2 and 5
//   ConvertPalette  photometric 3
//   ConvertYCbCr    photometric 6
//   ConvertPlane    one plane of a planar strip
//   ConvertTiffPiece
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "TIFFCODECS.h"
#include "TIFFDECODER.h"

namespace {

// How a whole-byte channel is read.
enum SAMPLEKIND : int {
  KIND_UNSIGNED,     // its most significant byte
  KIND_FLOAT32,      // IEEE single, mapped onto 0..255
  KIND_FLOAT64,      // IEEE double, mapped
  KIND_FLOAT_OTHER,  // a float of another width reads as 0, mapped
  KIND_OTHER,        // another sample format: 255
  KIND_ABSENT,       // a channel beyond the samples of a pixel: 0
};

// PrepareTiffConversion returns TIFF_MALFORMED for a wider sample, and tests this before it
// narrows the width to int.
constexpr int64_t kMaxSampleBits = 65535;

// (v - min) x 255 / (max - min), clamped to a byte; NaN gives 0.
uint8_t MapFloat(double value, double minimum, double maximum) {
  // The result is truncated, not rounded: over the default range 0..512 a value of 256 gives 127.5
  // and so 127. Both range tests must come before the cast, because converting a double outside a
  // byte's range is undefined. The negated test is what catches NaN, including the 0 / 0 of an
  // empty range.
  const double mapped = (value - minimum) * 255.0 / (maximum - minimum);
  if (!(mapped > 0)) return 0;
  if (mapped >= 255) return 255;
  return uint8_t(mapped);
}

// Joins bytes in the file's order, most significant first: 12 34 (hex) becomes 0x1234 when
// bigEndian is set and 0x3412 otherwise. At most 8 bytes fit; with more, the first ones would be
// shifted out, so ConvertPalette passes only the low 8 of a wider index.
uint64_t Assemble(const uint8_t* p, size_t bytes, bool bigEndian) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value = value << 8 | p[bigEndian ? i : bytes - 1 - i];
  return value;
}

// Channel k of a whole-byte pixel, its sample starting at sample.
uint8_t Sample(const TiffConversion& c, int k, const uint8_t* sample) {
  switch (c.kind[k]) {
    // significant[k] is the place of the top byte within the sample, so the lower bytes are
    // dropped without rounding: a 16-bit 0x12FF reads as 0x12.
    case KIND_UNSIGNED: return sample[c.significant[k]];
    case KIND_FLOAT32: {
      const uint32_t raw = uint32_t(Assemble(sample, 4, c.bigEndian));
      float value;
      // The bits are copied into the float rather than read through a cast pointer, which the
      // language's aliasing rules forbid.
      std::memcpy(&value, &raw, 4);
      return MapFloat(value, c.minimum[k], c.maximum[k]);
    }
    case KIND_FLOAT64: {
      const uint64_t raw = Assemble(sample, 8, c.bigEndian);
      double value;
      std::memcpy(&value, &raw, 8);
      return MapFloat(value, c.minimum[k], c.maximum[k]);
    }
    // The range still counts here: with a minimum of -1 and a maximum of 1, the 0 lands on 127.
    case KIND_FLOAT_OTHER: return MapFloat(0, c.minimum[k], c.maximum[k]);
    case KIND_OTHER: return 255;
    default: return 0;
  }
}

// A bit-packed sample of bits bits; samples wider than 32 bits keep their
// top 32. -1 when the data end inside it.
int64_t ReadPacked(TiffBitReader& reader, int bits) {
  const int64_t value = reader.ReadBits(std::min(bits, 32));
  // The low bits are read only to move the cursor to the next sample: a 40-bit sample keeps its
  // first 32 bits and skips 8. Without this the following samples would be read from the wrong
  // bit.
  for (int rest = bits - 32; value >= 0 && rest > 0; rest -= 32)
    if (reader.ReadBits(std::min(rest, 32)) < 0) return -1;
  return value;
}

// v x 255 / (2^b - 1), the divisor in 64 bits.
uint8_t Scale(int64_t value, int bits) {
  // Capping the width at 32 matches ReadPacked, which hands over no more than the top 32 bits, and
  // keeps value * 255 within 64 bits. A 4-bit 10 gives 10 * 255 / 15 = 170.
  const uint64_t top = (uint64_t(1) << std::min(bits, 32)) - 1;
  return uint8_t(uint64_t(value) * 255 / top);
}

// Scale for samples of up to 8 bits, worked out once per piece: a packed
// picture may have many millions of them.
struct SCALETABLE {
  // Only the first 2^bits entries are filled, so bits must be 1 to 8 and the index must be a
  // sample of that same width.
  uint8_t bytes[256];
  // complemented: 255 - the scaled value (white is zero).
  SCALETABLE(int bits, bool complemented) {
    // Two bits give 0, 85, 170, 255, or 255, 170, 85, 0 when complemented.
    for (int v = 0; v < (1 << bits); ++v) bytes[v] = uint8_t(complemented ? 255 - Scale(v, bits) : Scale(v, bits));
  }
};

// Whether a packed row goes through the table, which can then complement
// white-is-zero samples as it scales them.
bool ByTable(const TiffConversion& c) { return c.samples == 1 && c.bits[0] >= 1 && c.bits[0] <= 8; }

// Rounds up without adding 7 first, which could wrap for a bit count near the top of the range: 10
// bits take 2 bytes.
uint64_t CeilBytes(uint64_t bits) { return bits / 8 + (bits % 8 != 0); }

// Packed rows begin on a byte boundary, so the padding bits at the end of a row count towards its
// size: 10 pixels of 1 bit take 2 bytes.
uint64_t RowBytes(const TiffConversion& c, int64_t pieceWidth) {
  return c.wholeBytes ? uint64_t(pieceWidth) * c.pixelBytes : CeilBytes(uint64_t(pieceWidth) * c.pixelBits);
}

// A product that would wrap becomes UINT64_MAX, so that an enormous piece fails a comparison with
// a limit instead of passing as a small one.
uint64_t TimesOrMax(uint64_t a, uint64_t b) { return b && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// column and row count from the piece's own corner. Nothing is checked here: ConvertTiffPiece
// clips the columns to the picture, and the caller has to pass no more rows than the picture has
// left. With a picture 100 pixels wide, 4 output bytes and a piece at x = 64, column 2 of row 1
// starts at byte (100 + 66) * 4 = 664.
uint8_t* PixelAt(const TiffPlacement& place, int64_t column, int64_t row, int outputBytes) {
  return place.picture +
         (uint64_t(place.y + row) * uint64_t(place.pictureWidth) + uint64_t(place.x + column)) * uint64_t(outputBytes);
}

// Converts one row of whole-byte pixels; the number of pixels written.
int64_t ChunkyRowWhole(const TiffConversion& c, const uint8_t* row, uint64_t available, int64_t columns, uint8_t* out) {
  // A row cut short by the end of the data yields only its complete pixels; the rest of the
  // picture row is left as it was.
  const int64_t count = std::min<int64_t>(columns, int64_t(available / c.pixelBytes));
  const int channels = c.pieceBytes;
  // The kinds are the same for every pixel, so they are tested once per row, and the common
  // unsigned case then copies bytes without a switch per sample. A channel the pixel has no sample
  // for is KIND_ABSENT, which sends the row down the slower path, where it reads as 0.
  bool plain = true;
  for (int k = 0; k < channels; ++k) plain = plain && c.kind[k] == KIND_UNSIGNED;
  if (plain) {
    // Five is enough: pieceBytes is at most 4 colour bytes and an alpha byte.
    size_t at[5];
    for (int k = 0; k < channels; ++k) at[k] = c.channelOffset[k] + c.significant[k];
    for (int64_t x = 0; x < count; ++x, row += c.pixelBytes, out += c.outputBytes)
      for (int k = 0; k < channels; ++k) out[k] = row[at[k]];
    return count;
  }
  for (int64_t x = 0; x < count; ++x, row += c.pixelBytes, out += c.outputBytes)
    for (int k = 0; k < channels; ++k) out[k] = Sample(c, k, row + c.channelOffset[k]);
  return count;
}

// Converts one row of bit-packed pixels; the number of pixels written.
int64_t ChunkyRowPacked(const TiffConversion& c, const uint8_t* row, uint64_t available, int64_t columns,
                        uint8_t* out, bool complemented) {
  TiffBitReader reader(row, size_t(available), TIFF_MSB_FIRST);
  if (ByTable(c)) {
    // One sample of a few bits a pixel (bilevel and fax pages): a table.
    const int bits = c.bits[0];
    const SCALETABLE scale(bits, complemented);
    // Counting the complete samples beforehand means ReadBits cannot run out below, where its -1
    // would index outside the table.
    const int64_t count = std::min<int64_t>(columns, int64_t(available * 8 / uint64_t(bits)));
    if (8 % bits == 0) {
      // Whole samples in every byte: no bit cursor at all.
      const unsigned mask = (1u << bits) - 1;
      const int stride = c.outputBytes;
      // The count is tested inside the byte as well, since the last byte may end in padding: 10
      // pixels of 1 bit use all of the first byte and the top 2 bits of the second.
      for (int64_t x = 0; x < count; ++row) {
        const unsigned byte = *row;
        for (int shift = 8 - bits; shift >= 0 && x < count; shift -= bits, ++x, out += stride)
          out[0] = scale.bytes[(byte >> shift) & mask];
      }
      return count;
    }
    // Widths of 3, 5, 6 and 7 bits straddle bytes, so these go through the bit reader.
    for (int64_t x = 0; x < count; ++x, out += c.outputBytes) out[0] = scale.bytes[reader.ReadBits(bits)];
    return count;
  }
  for (int64_t x = 0; x < columns; ++x, out += c.outputBytes) {
    // Starts at 0 so that an output channel beyond the samples of the pixel is written as 0.
    uint8_t samples[16] = {};
    // Every sample is read, even those with no output byte, because the next pixel starts after
    // the last of them.
    for (int i = 0; i < c.samples; ++i) {
      const int64_t value = ReadPacked(reader, c.bits[i]);
      // The pixel the data end in is dropped whole: nothing of it has been written yet, and it is
      // not counted.
      if (value < 0) return x;
      samples[i] = Scale(value, c.bits[i]);
    }
    for (int k = 0; k < c.pieceBytes; ++k) out[k] = samples[k];
  }
  return columns;
}

int ConvertChunky(const TiffConversion& c, const uint8_t* data, size_t length, int64_t pieceWidth, int64_t rows,
                  int64_t columns, const TiffPlacement& place) {
  if (c.photometric == 5 && !c.wholeBytes) return TIFF_MALFORMED;
  const uint64_t rowBytes = RowBytes(c, pieceWidth);
  // A row of no bytes holds nothing to convert, and start would stay 0 for every row.
  if (rowBytes == 0) return TIFF_OK;
  // White is zero: a packed row's table complements as it scales.
  const bool complement = c.photometric == 0;
  // Exactly one place complements: the table while scaling, or the loop after the row. Doing both
  // would turn the values back.
  const bool complementedByTable = complement && !c.wholeBytes && ByTable(c);
  for (int64_t r = 0; r < rows; ++r) {
    const uint64_t start = uint64_t(r) * rowBytes;
    // Short data are not an error. Rows they do not reach keep the bytes already in the picture.
    if (start >= length) break;
    const uint64_t available = std::min<uint64_t>(rowBytes, length - start);
    uint8_t* out = PixelAt(place, 0, r, c.outputBytes);
    const int64_t count = c.wholeBytes ? ChunkyRowWhole(c, data + start, available, columns, out)
                                       : ChunkyRowPacked(c, data + start, available, columns, out, complementedByTable);
    // Only the count pixels just written are complemented, and only their first byte. Going on to
    // the end of the row would turn untouched 0 bytes into 255, and the alpha byte has to keep its
    // value.
    if (complement && !complementedByTable)
      for (int64_t x = 0; x < count; ++x) out[x * c.outputBytes] = uint8_t(255 - out[x * c.outputBytes]);
  }
  return TIFF_OK;
}

int ConvertPalette(const TiffConversion& c, const uint8_t* data, size_t length, int64_t pieceWidth, int64_t rows,
                   int64_t columns, const TiffPlacement& place) {
  const TiffDirectory& d = *c.directory;
  const uint64_t rowBytes = RowBytes(c, pieceWidth);
  if (rowBytes == 0) return TIFF_OK;
  const size_t indexBytes = c.channelBytes[0];
  for (int64_t r = 0; r < rows; ++r) {
    const uint64_t start = uint64_t(r) * rowBytes;
    if (start >= length) break;
    const uint64_t available = std::min<uint64_t>(rowBytes, length - start);
    const uint8_t* row = data + start;
    uint8_t* out = PixelAt(place, 0, r, c.outputBytes);
    // A fresh reader for each row skips the padding bits that end the row before.
    TiffBitReader reader(row, size_t(available), TIFF_MSB_FIRST);
    for (int64_t x = 0; x < columns; ++x, out += c.outputBytes) {
      uint64_t index = 0;
      if (c.wholeBytes) {
        // A pixel is read only if all its bytes are there; the first incomplete one ends the row.
        if (uint64_t(x + 1) * c.pixelBytes > available) break;
        const uint8_t* sample = row + uint64_t(x) * c.pixelBytes + c.channelOffset[0];
        // Samples that are not unsigned integers are not looked at, and their pixels take palette
        // entry 0.
        if (d.sampleFormat[0] == 1) {
          // Indices wider than 8 bytes are outside any palette unless their
          // upper bytes are 0.
          const size_t low = std::min<size_t>(indexBytes, 8);
          // For a 10-byte big-endian index the low part is bytes 2 to 9 and the high part bytes 0
          // and 1; little-endian, they are bytes 0 to 7 and 8 to 9.
          const uint8_t* lowStart = c.bigEndian ? sample + indexBytes - low : sample;
          const uint8_t* highStart = c.bigEndian ? sample : sample + low;
          index = Assemble(lowStart, low, c.bigEndian);
          // Any set upper byte turns the index into UINT64_MAX, so it fails the palette test below
          // instead of being cut down to a valid entry.
          for (size_t i = 0; i < indexBytes - low; ++i)
            if (highStart[i]) index = UINT64_MAX;
        }
      } else {
        int64_t first = -1;
        // Only the first sample is the index, but the others must be read to reach the next pixel.
        // If the data end in a later sample, the index already read is still used.
        for (int i = 0; i < c.samples; ++i) {
          const int64_t value = ReadPacked(reader, c.bits[i]);
          if (value < 0) break;
          if (i == 0) first = value;
        }
        if (first < 0) break;
        index = uint64_t(first);
      }
      if (index < uint64_t(d.paletteEntries)) {
        const uint8_t* colour = d.palette.data() + 3 * index;
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out[3] = 255;
      } else {
        // An index outside the palette gives transparent black, so the alpha byte is cleared too.
        std::memset(out, 0, 4);
      }
    }
  }
  return TIFF_OK;
}

int ConvertYCbCr(const TiffConversion& c, const uint8_t* data, size_t length, int64_t pieceWidth, int64_t rows,
                 int64_t columns, const TiffPlacement& place) {
  const TiffDirectory& d = *c.directory;
  const int64_t h = d.subsamplingHorizontal;
  const int64_t v = d.subsamplingVertical;
  // The factors divide and size the blocks below, so they are checked first. The chroma is read
  // from samples 1 and 2, hence at least three samples.
  if (h < 1 || h > 16 || v < 1 || v > 16 || !c.wholeBytes || c.samples < 3) return TIFF_MALFORMED;
  const size_t lumaBytes = c.channelBytes[0];
  // A block holds h x v luma samples, then one Cb, one Cr and any further samples. With 2 x 2
  // subsampling and 8-bit samples Cb is at byte 4, Cr at byte 5, and the block is 6 bytes long.
  const size_t chromaAt = size_t(h * v) * lumaBytes;
  size_t blockBytes = chromaAt;
  for (int i = 1; i < c.samples; ++i) blockBytes += c.channelBytes[i];
  int64_t bx = 0;
  int64_t by = 0;
  // at <= length is tested before the subtraction, which would otherwise wrap. Only complete
  // blocks are converted; a cut one at the end is left out.
  for (uint64_t at = 0; by < rows && at <= length && blockBytes <= length - at; at += blockBytes) {
    const uint8_t* block = data + at;
    const int cb = Sample(c, 1, block + chromaAt);
    const int cr = Sample(c, 2, block + chromaAt + c.channelBytes[1]);
    for (int64_t i = 0; i < h * v; ++i) {
      const int64_t px = bx + i % h;
      const int64_t py = by + i / h;
      // Blocks at the right and bottom edges reach past the piece or the picture. Their surplus
      // samples are in the data but must not be written.
      if (px >= pieceWidth || px >= columns || py >= rows) continue;
      const double y = Sample(c, 0, block + size_t(i) * lumaBytes);
      const int red = int((cr - 127) * (2 - 2 * d.lumaRed) + y);
      const int blue = int((cb - 127) * (2 - 2 * d.lumaBlue) + y);
      // Green is what is left of the luma once the weighted red and blue are taken out, so it
      // comes after them and uses their values before clamping.
      const int green = int((y - blue * d.lumaBlue - red * d.lumaRed) / d.lumaGreen);
      uint8_t* out = PixelAt(place, px, py, c.outputBytes);
      out[0] = uint8_t(std::clamp(red, 0, 255));
      out[1] = uint8_t(std::clamp(green, 0, 255));
      out[2] = uint8_t(std::clamp(blue, 0, 255));
      out[3] = 255;
    }
    bx += h;
    // The block row ends once the piece's width is covered, not the visible columns, because
    // clipped blocks are stored too. A width of 5 with h = 2 takes blocks at 0, 2 and 4.
    if (bx >= pieceWidth) {
      bx = 0;
      by += v;
    }
  }
  return TIFF_OK;
}

int ConvertPlane(const TiffConversion& c, const uint8_t* data, size_t length, int64_t pieceWidth, int64_t rows,
                 int64_t columns, int plane, const TiffPlacement& place) {
  // plane indexes the channel tables directly, so it must be below the samples per pixel;
  // DecodePlanes tests that before it reads the piece.
  const int bits = c.bits[plane];
  const uint64_t rowBytes =
      c.wholeBytes ? uint64_t(pieceWidth) * c.channelBytes[plane] : CeilBytes(uint64_t(pieceWidth) * uint64_t(bits));
  if (rowBytes == 0) return TIFF_OK;
  for (int64_t r = 0; r < rows; ++r) {
    const uint64_t start = uint64_t(r) * rowBytes;
    if (start >= length) break;
    const uint64_t available = std::min<uint64_t>(rowBytes, length - start);
    const uint8_t* row = data + start;
    // Starting plane bytes into the pixel and stepping by outputBytes touches one channel alone:
    // plane 1 of a 4-byte picture writes bytes 1, 5, 9 and so on, leaving the other planes' bytes
    // in place.
    uint8_t* out = PixelAt(place, 0, r, c.outputBytes) + plane;
    int64_t count = 0;
    if (c.wholeBytes) {
      const size_t stride = c.channelBytes[plane];
      count = std::min<int64_t>(columns, int64_t(available / stride));
      for (int64_t x = 0; x < count; ++x) out[x * c.outputBytes] = Sample(c, plane, row + uint64_t(x) * stride);
    } else {
      TiffBitReader reader(row, size_t(available), TIFF_MSB_FIRST);
      if (bits >= 1 && bits <= 8) {
        const SCALETABLE scale(bits, false);
        count = std::min<int64_t>(columns, int64_t(available * 8 / uint64_t(bits)));
        for (int64_t x = 0; x < count; ++x) out[x * c.outputBytes] = scale.bytes[reader.ReadBits(bits)];
      } else {
        for (; count < columns; ++count) {
          const int64_t value = ReadPacked(reader, bits);
          if (value < 0) break;
          out[count * c.outputBytes] = Scale(value, bits);
        }
      }
    }
  }
  return TIFF_OK;
}

// ---------------------------------------------------------------- predictor

inline uint8_t ByteSwap(uint8_t v) { return v; }
inline uint16_t ByteSwap(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t ByteSwap(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t ByteSwap(uint64_t v) { return __builtin_bswap64(v); }

// One row's running sums: each sample from the stride-th on adds the sample
// stride before it, modulo its width, read and written in the file's byte
// order.
template <typename T>
void UndoRow(uint8_t* row, size_t samples, size_t stride, bool swap) {
  const auto load = [swap](const uint8_t* p) {
    T value;
    // Copied rather than dereferenced, since a sample may lie at an address not aligned for T.
    std::memcpy(&value, p, sizeof(T));
    return swap ? ByteSwap(value) : value;
  };
  // Must run left to right, because each sum needs the sample before it already restored: 10, 5, 5
  // with a stride of 1 becomes 10, 15, 20. The first stride samples are stored as they are and
  // stay.
  for (size_t i = stride; i < samples; ++i) {
    uint8_t* at = row + i * sizeof(T);
    // Narrow types are added as int, and the cast brings the sum back to the sample's width: in 8
    // bits 250 + 10 gives 4.
    const T sum = T(load(at) + load(at - stride * sizeof(T)));
    const T stored = swap ? ByteSwap(sum) : sum;
    std::memcpy(at, &stored, sizeof(T));
  }
}

}  // namespace

// Works out once what the converters need for each pixel: the width, place and kind of every
// channel. c keeps a pointer to d, so the directory must outlive the conversion.
int PrepareTiffConversion(const TiffDirectory& d, int outputBytes, TiffConversion& c) {
  c = TiffConversion();
  c.directory = &d;
  c.photometric = d.photometric;
  c.outputBytes = outputBytes;
  c.bigEndian = d.byteOrder == 1;
  c.samples = int(d.samplesPerPixel);
  // Only the samples a pixel has: a missing alpha sample leaves the
  // picture's preset 255.
  const bool alpha = d.extraSamples == 1;
  const int64_t ph = d.photometric;
  // The colour bytes of a pixel: 1 for grey, 3 for RGB, 4 for the rest.
  const int base = ph == 0 || ph == 1 ? 1 : ph == 2 ? 3 : 4;
  const bool hasAlpha = alpha && c.samples > base && (ph == 0 || ph == 1 || ph == 2 || ph == 5);
  c.pieceBytes = base + (hasAlpha ? 1 : 0);
  c.predictor = d.predictor == 2 && (d.photometric == 0 || d.photometric == 1 || d.photometric == 2 ||
                                     d.photometric == 5 || d.planarConfiguration == 2);
  size_t offset = 0;
  for (int i = 0; i < 16; ++i) {
    // The range matters to float samples alone; a channel without its own values gets 0 to 512.
    c.minimum[i] = i < int(d.minSampleValues.size()) ? d.minSampleValues[size_t(i)] : 0.0;
    c.maximum[i] = i < int(d.maxSampleValues.size()) ? d.maxSampleValues[size_t(i)] : 512.0;
    if (i >= c.samples) {
      c.kind[i] = KIND_ABSENT;
      continue;
    }
    if (d.bitsPerSample[i] > kMaxSampleBits) return TIFF_MALFORMED;
    c.bits[i] = int(d.bitsPerSample[i]);
    // One sample that is not a multiple of 8 bits makes the whole pixel packed: widths of 8, 8 and
    // 4 are all read through the bit reader.
    c.wholeBytes = c.wholeBytes && c.bits[i] % 8 == 0;
    c.pixelBits += uint64_t(c.bits[i]);
    c.channelBytes[i] = size_t(c.bits[i] / 8);
    // channelBytes and channelOffset place samples only when wholeBytes holds; packed widths are
    // rounded down here, and pixelBits gives the row size instead.
    c.channelOffset[i] = offset;
    offset += c.channelBytes[i];
    c.significant[i] = c.bigEndian || c.channelBytes[i] == 0 ? 0 : c.channelBytes[i] - 1;
    const int64_t format = d.sampleFormat[i];
    const size_t bytes = c.channelBytes[i];
    if (format == 1)
      c.kind[i] = KIND_UNSIGNED;
    else if (format == 3)
      c.kind[i] = bytes == 4 ? KIND_FLOAT32 : bytes == 8 ? KIND_FLOAT64 : KIND_FLOAT_OTHER;
    else
      c.kind[i] = KIND_OTHER;
  }
  c.pixelBytes = offset;
  return TIFF_OK;
}

// The full decompressed size of a piece. PieceReader holds it against its limit and passes it to
// the LZW and Deflate decoders, so it has to agree with the row and block sizes the converters
// step by. A negative plane means chunky data.
uint64_t TiffPieceBytes(const TiffConversion& c, int64_t pieceWidth, int64_t rows, int plane) {
  if (plane >= 0) {
    const uint64_t rowBytes = c.wholeBytes ? uint64_t(pieceWidth) * c.channelBytes[plane]
                                           : CeilBytes(uint64_t(pieceWidth) * uint64_t(c.bits[plane]));
    return TimesOrMax(uint64_t(rows), rowBytes);
  }
  const TiffDirectory& d = *c.directory;
  if (c.photometric == 6 && d.subsamplingHorizontal >= 1 && d.subsamplingHorizontal <= 16 &&
      d.subsamplingVertical >= 1 && d.subsamplingVertical <= 16) {
    const int64_t h = d.subsamplingHorizontal;
    const int64_t v = d.subsamplingVertical;
    uint64_t blockBytes = uint64_t(h * v) * c.channelBytes[0];
    for (int i = 1; i < c.samples; ++i) blockBytes += c.channelBytes[i];
    // Blocks are rounded up in both directions, since partial ones are stored whole: 5 x 3 pixels
    // with 2 x 2 subsampling take 3 x 2 = 6 blocks, or 36 bytes with three 8-bit samples.
    const uint64_t blocks = TimesOrMax(uint64_t((pieceWidth + h - 1) / h), uint64_t((rows + v - 1) / v));
    return TimesOrMax(blocks, blockBytes);
  }
  return TimesOrMax(uint64_t(rows), RowBytes(c, pieceWidth));
}

int ConvertTiffPiece(const TiffConversion& c, const uint8_t* data, size_t length, int64_t pieceWidth, int64_t rows,
                     int plane, const TiffPlacement& place) {
  // A tile may stick out on the right: 256 wide at x = 768 in a picture of 1000, it shows 232
  // columns. pieceWidth is still passed on, as the rows in the data keep their full length.
  const int64_t columns = std::min(pieceWidth, place.pictureWidth - place.x);
  if (columns <= 0 || rows <= 0 || !data) return TIFF_OK;
  if (plane >= 0) return ConvertPlane(c, data, length, pieceWidth, rows, columns, plane, place);
  switch (c.photometric) {
    case 0:
    case 1:
    case 2:
    case 5: return ConvertChunky(c, data, length, pieceWidth, rows, columns, place);
    case 3: return ConvertPalette(c, data, length, pieceWidth, rows, columns, place);
    case 6: return ConvertYCbCr(c, data, length, pieceWidth, rows, columns, place);
    default: return TIFF_OK;  // other photometric values convert nothing
  }
}

// bits receives the common width, or 0 when the widths differ; 8, 8, 16 gives 0. DecodeTiffPicture
// picks its refusal message by that. A single unreadable width such as 12 is returned as it is.
bool TiffPredictorReadable(const TiffConversion& c, int& bits) {
  bits = c.bits[0];
  for (int i = 1; i < c.samples; ++i)
    if (c.bits[i] != bits) bits = 0;
  return bits == 8 || bits == 16 || bits == 32 || bits == 64;
}

// Works in place, so data must be a buffer that may be written, which PieceReader::Writable
// provides. TiffPredictorReadable must have accepted the conversion first, because the width of
// sample 0 is taken for all. It has to run before ConvertTiffPiece, which reduces samples to
// bytes.
void UndoTiffPredictor(const TiffConversion& c, uint8_t* data, size_t length, int64_t pieceWidth, int64_t rows,
                       int plane) {
  const size_t sampleBytes = c.channelBytes[plane >= 0 ? plane : 0];
  // In chunky data the same channel of the previous pixel is c.samples back: 8-bit RGB 10 20 30, 1
  // 2 3 becomes 10 20 30, 11 22 33. A plane holds one channel, so there it is the sample just
  // before.
  const size_t stride = plane >= 0 ? 1 : size_t(c.samples);
  const uint64_t rowSamples = uint64_t(pieceWidth) * stride;
  const uint64_t rowBytes = rowSamples * sampleBytes;
  if (rowBytes == 0) return;
  // The file's byte order against the processor's.
  static_assert(std::endian::native == std::endian::little);
  const bool swap = c.bigEndian;
  // The sums start afresh on each row, so a row is never added to the one above.
  for (int64_t r = 0; r < rows; ++r) {
    const uint64_t start = uint64_t(r) * rowBytes;
    if (start >= length) break;
    uint8_t* row = data + start;
    // A sample cut off by the end of the data is not counted and stays unchanged.
    const size_t samples = size_t(std::min<uint64_t>(rowBytes, length - start) / sampleBytes);
    switch (sampleBytes) {
      case 1: UndoRow<uint8_t>(row, samples, stride, false); break;
      case 2: UndoRow<uint16_t>(row, samples, stride, swap); break;
      case 4: UndoRow<uint32_t>(row, samples, stride, swap); break;
      case 8: UndoRow<uint64_t>(row, samples, stride, swap); break;
      default: return;
    }
  }
}
