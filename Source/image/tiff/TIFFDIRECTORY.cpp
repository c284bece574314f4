// The TIFF header and first image file directory: entries as read, the tags
// applied to a TiffDirectory, and the layout check with the limits.
//
//   TiffEntry::GetValue, TiffFormatBytes
//   ReadTiffHeader
//   ReadTiffEntries (one entry: ReadEntry, its text: ReadText)
//   ApplyTiffEntries
//   CheckTiffLayout
#include <algorithm>
#include <cmath>
#include <cstring>

#include "TIFFDECODER.h"

namespace {

// Kept as a double because both sides of a picture or tile are multiplied as doubles before the
// compare. A product equal to the limit still passes.
constexpr double kMaxPixels = 536870911.0;
// Exclusive, unlike the pixel limit: a table with exactly this many pieces is refused.
constexpr int64_t kMaxPieces = 2147483647;
constexpr uint32_t kMaxColorMapValues = 715827882;
constexpr int64_t kMaxPaletteEntries = 536870912;

uint16_t Read16(const uint8_t* p, int byteOrder) {
  // Only 1 selects big-endian; every other value of byteOrder reads as little-endian.
  return byteOrder == 1 ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t Read32(const uint8_t* p, int byteOrder) {
  // Each byte is widened to uint32_t before its shift, since a byte of 0x80 or more shifted by 24
  // would not fit a signed int.
  return byteOrder == 1 ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                        : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Bytes of one stored value. BYTE and ASCII share the final 1, and so would an unknown type, so
// ReadEntry turns those away before it asks.
size_t TypeSize(uint16_t type) {
  if (type == TIFF_TYPE_SHORT) return 2;
  if (type == TIFF_TYPE_LONG) return 4;
  if (type == TIFF_TYPE_RATIONAL) return 8;
  return 1;
}

// A directory value as an integer field: truncated, NaN as 0, and clamped
// far inside int64 so that products of two fields cannot overflow.
int64_t Integer(double value) {
  // NaN has to be caught first: it fails both range tests below, and converting it to an integer
  // is undefined.
  if (std::isnan(value)) return 0;
  if (value > 4e18) return int64_t(4e18);
  if (value < -4e18) return int64_t(-4e18);
  // Truncates toward zero, so 2.9 becomes 2. The -1 that GetValue gives for a missing value passes
  // through as -1.
  return int64_t(value);
}

// A value as an unsigned 32-bit table element; negative values become 0.
uint32_t Unsigned(double value) {
  // Written as a negated test so that NaN becomes 0 as well.
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return 4294967295u;
  return uint32_t(value);
}

// The number of values an entry actually holds (ASCII holds none).
uint32_t StoredValues(const TiffEntry& entry) {
  // The count stays set on entries marked with an error and on text, so it can't be used alone as
  // the number of readable values.
  if (entry.error || entry.type == TIFF_TYPE_ASCII) return 0;
  return entry.count;
}

// Text from position up to and including the first zero, in chunks that
// never pass the end of the data. False (and no text) when no zero comes.
bool ReadText(TiffSource& source, uint64_t position, std::string& text) {
  text.clear();
  // Chunks grow by half, 64, 96, 144 and so on, so short text costs one small read and long text
  // does not need many.
  size_t chunk = 64;
  while (position < source.Size()) {
    const size_t length = size_t(std::min<uint64_t>(chunk, source.Size() - position));
    const uint8_t* bytes = source.Fetch(position, length);
    if (!bytes) break;
    const void* zero = std::memchr(bytes, 0, length);
    const size_t taken = zero ? size_t(static_cast<const uint8_t*>(zero) - bytes) + 1 : length;
    // Copied out before the loop goes round, because the next Fetch may overwrite these bytes.
    text.append(reinterpret_cast<const char*>(bytes), taken);
    if (zero) return true;
    position += length;
    chunk += chunk / 2;
  }
  // Drops the chunks gathered so far, whether the data ended or a read failed.
  text.clear();
  return false;
}

// One 12-byte entry (raw) that starts at entryOffset in the file.
int ReadEntry(TiffSource& source, int byteOrder, const uint8_t* raw, uint64_t entryOffset, TiffEntry& entry) {
  entry.tag = Read16(raw, byteOrder);
  entry.type = Read16(raw + 2, byteOrder);
  entry.count = Read32(raw + 4, byteOrder);
  // An unknown type spoils only its own entry: it is marked, and TIFF_OK lets the rest of the
  // directory be read. ApplyTiffEntries later skips it.
  if (entry.type < TIFF_TYPE_BYTE || entry.type > TIFF_TYPE_RATIONAL) {
    entry.error = -1;
    return TIFF_OK;
  }
  // An entry without values is kept, and GetValue answers -1 for it.
  if (entry.count == 0) return TIFF_OK;

  const uint64_t bytes = uint64_t(TypeSize(entry.type)) * entry.count;
  // Values of up to four bytes sit in the entry itself, larger ones at the offset stored there.
  // Two SHORTs (4 bytes) are in place; three (6 bytes) are elsewhere.
  const bool inPlace = bytes <= 4;
  const uint64_t valueOffset = inPlace ? entryOffset + 8 : Read32(raw + 8, byteOrder);

  if (entry.type == TIFF_TYPE_ASCII) {
    // Text runs to its first zero, whatever the count says.
    const bool found = ReadText(source, valueOffset, entry.text);
    // A single character without a closing zero is let through with empty text; longer text
    // without one fails the directory.
    return found || entry.count == 1 ? TIFF_OK : TIFF_MALFORMED;
  }

  // Values are kept as 32-bit integers or doubles, whatever their size in the file.
  const uint64_t kept = uint64_t(entry.count) * (entry.type == TIFF_TYPE_RATIONAL ? 8 : 4);
  // The kept size matters because small types grow: 1000 BYTE values take 1000 bytes in the file
  // but 4000 in memory. Checking here comes before both the fetch and the resize.
  if (entry.count > 1 && (bytes > TIFF_MAX_BUFFER_BYTES || kept > TIFF_MAX_BUFFER_BYTES)) return TIFF_NO_MEMORY;
  // Fetched bytes last only until the next Fetch, so everything below copies from them without
  // touching the source again.
  const uint8_t* values = inPlace ? raw + 8 : source.Fetch(valueOffset, size_t(bytes));
  if (!values) return TIFF_MALFORMED;

  auto rational = [&](const uint8_t* p) {
    const uint32_t denominator = Read32(p + 4, byteOrder);
    // A zero denominator gives 0 rather than an infinity or NaN.
    return denominator ? double(Read32(p, byteOrder)) / denominator : 0.0;
  };
  auto integer = [&](uint32_t i) -> uint32_t {
    if (entry.type == TIFF_TYPE_BYTE) return values[i];
    if (entry.type == TIFF_TYPE_SHORT) return Read16(values + 2 * size_t(i), byteOrder);
    return Read32(values + 4 * size_t(i), byteOrder);
  };

  // A lone value goes into value and leaves both vectors empty; GetValue relies on the same split.
  if (entry.count == 1) {
    entry.value = entry.type == TIFF_TYPE_RATIONAL ? rational(values) : double(integer(0));
  } else if (entry.type == TIFF_TYPE_RATIONAL) {
    entry.rationals.resize(entry.count);
    for (uint32_t i = 0; i < entry.count; ++i) entry.rationals[i] = rational(values + 8 * size_t(i));
  } else {
    entry.integers.resize(entry.count);
    for (uint32_t i = 0; i < entry.count; ++i) entry.integers[i] = integer(i);
  }
  return TIFF_OK;
}

// A table tag: one unsigned element per stored value.
void TakeTable(const TiffEntry& entry, std::vector<uint32_t>& table) {
  const uint32_t count = StoredValues(entry);
  // Resizing to the stored count means a repeated tag replaces the earlier table, and an entry of
  // text leaves it empty.
  table.resize(count);
  for (uint32_t i = 0; i < count; ++i) table[i] = Unsigned(entry.GetValue(i));
}

}  // namespace

double TiffEntry::GetValue(uint32_t n) const {
  // -1 can stand for "no value" because the values ReadEntry stores come from unsigned numbers and
  // are never negative.
  if (error || n >= count || type == TIFF_TYPE_ASCII) return -1;
  if (count == 1) return value;
  // The vector's own size is tested too, so an entry whose count exceeds what it holds still
  // answers -1.
  if (type == TIFF_TYPE_RATIONAL) return n < rationals.size() ? rationals[n] : -1;
  return n < integers.size() ? double(integers[n]) : -1;
}

int TiffFormatBytes(int format) {
  switch (format) {
    case TIFF_FORMAT_RGBA:
    case TIFF_FORMAT_CMYK: return 4;
    case TIFF_FORMAT_CMYKA: return 5;
    case TIFF_FORMAT_GREY_ALPHA: return 2;
    case TIFF_FORMAT_RGB: return 3;
    case TIFF_FORMAT_GREY: return 1;
    default: return 0;
  }
}

int ReadTiffHeader(TiffSource& source, bool strictVersion, int& byteOrder, uint32_t& directoryOffset) {
  const uint8_t* header = source.Fetch(0, 8);
  if (!header) return TIFF_MALFORMED;
  // Both marks repeat one byte, so they can be compared before the byte order is known. For
  // example 49 49 2A 00 08 00 00 00 gives byteOrder 2, version 42 and a directory at offset 8.
  if (header[0] == 0x49 && header[1] == 0x49)
    byteOrder = 2;
  else if (header[0] == 0x4D && header[1] == 0x4D)
    byteOrder = 1;
  else
    return TIFF_MALFORMED;
  const uint16_t version = Read16(header + 2, byteOrder);
  if (strictVersion ? version != 42 : version == 0) return TIFF_MALFORMED;
  directoryOffset = Read32(header + 4, byteOrder);
  return TIFF_OK;
}

int ReadTiffEntries(TiffSource& source, int byteOrder, uint32_t offset, bool emptyFails,
                    std::vector<TiffEntry>& entries) {
  entries.clear();
  const uint8_t* head = source.Fetch(offset, 2);
  if (!head) return TIFF_MALFORMED;
  const uint16_t count = Read16(head, byteOrder);
  if (count == 0) return emptyFails ? TIFF_MALFORMED : TIFF_OK;
  // Widened to 64 bits so that a directory offset near the top of 32 bits does not wrap.
  const uint64_t first = uint64_t(offset) + 2;
  // The count is 16 bits, so the table is at most 65535 x 12 = 786420 bytes.
  const uint8_t* table = source.Fetch(first, size_t(count) * 12);
  if (!table) return TIFF_MALFORMED;
  // Reading values moves the source, so the entries are kept apart first.
  const std::vector<uint8_t> raw(table, table + size_t(count) * 12);
  entries.resize(count);
  for (size_t i = 0; i < count; ++i) {
    // The next entry always starts 12 bytes on, whatever this one holds.
    const int result = ReadEntry(source, byteOrder, raw.data() + 12 * i, first + 12 * i, entries[i]);
    if (result != TIFF_OK) {
      // A failure part way leaves no partial list for the caller.
      entries.clear();
      return result;
    }
  }
  return TIFF_OK;
}

int ApplyTiffEntries(const std::vector<TiffEntry>& entries, int byteOrder, TiffDirectory& directory) {
  // Starts from defaults so that nothing stays from an earlier use of the directory; a tag that is
  // absent or marked with an error keeps its default.
  directory = TiffDirectory();
  directory.byteOrder = byteOrder;
  for (const TiffEntry& entry : entries) {
    if (entry.error) continue;
    // Text or an entry without values gives -1 here, which replaces the default. A height given as
    // text thus becomes -1 and CheckTiffLayout refuses it.
    const int64_t single = Integer(entry.GetValue(0));
    switch (entry.tag) {
      case 256: directory.width = single; break;
      case 257: directory.height = single; break;
      case 258:
        // Must precede the loop, which would otherwise write past the 16 places. With fewer values
        // than samples, the remaining places keep their defaults.
        if (entry.count > 16) return TIFF_MALFORMED;
        for (uint32_t i = 0; i < entry.count; ++i) directory.bitsPerSample[i] = Integer(entry.GetValue(i));
        break;
      case 259: directory.compression = single; break;
      case 262: directory.photometric = single; break;
      case 266: directory.fillOrder = single; break;
      case 273: TakeTable(entry, directory.stripOffsets); break;
      case 277: directory.samplesPerPixel = single; break;
      case 278: directory.rowsPerStrip = single; break;
      case 279: TakeTable(entry, directory.stripByteCounts); break;
      case 284: directory.planarConfiguration = single; break;
      // A missing value, -1, becomes 0 here.
      case 292: directory.t4Options = Unsigned(entry.GetValue(0)); break;
      case 317: directory.predictor = single; break;
      case 320: {
        if (entry.count > kMaxColorMapValues) return TIFF_MALFORMED;
        // Each colour takes three values; one or two left over are ignored.
        const uint32_t entriesCount = StoredValues(entry) / 3;
        directory.paletteEntries = entriesCount;
        directory.palette.assign(size_t(entriesCount) * 3, 0);
        // The file holds all reds, then all greens, then all blues, while palette keeps the three
        // together. With 4 colours, colour 1 comes from values 1, 5 and 9 and lands in bytes 3, 4
        // and 5. Dividing by 256 keeps the high byte of a 16-bit value: 65535 becomes 255.
        for (uint32_t i = 0; i < entriesCount; ++i)
          for (uint32_t c = 0; c < 3; ++c)
            directory.palette[3 * size_t(i) + c] = uint8_t(Unsigned(entry.GetValue(c * entriesCount + i)) / 256);
        break;
      }
      case 322: directory.tileWidth = single; break;
      case 323: directory.tileLength = single; break;
      case 324: TakeTable(entry, directory.tileOffsets); break;
      case 325: TakeTable(entry, directory.tileByteCounts); break;
      case 338: directory.extraSamples = single; break;
      case 339:
        // Compares with the samples per pixel applied so far, so tag 277 must come earlier in the
        // list. The limit of 16 is tested separately because samplesPerPixel is not range-checked
        // until CheckTiffLayout.
        if (int64_t(entry.count) != directory.samplesPerPixel || entry.count > 16) return TIFF_MALFORMED;
        for (uint32_t i = 0; i < entry.count; ++i) directory.sampleFormat[i] = Integer(entry.GetValue(i));
        break;
      case 340: TakeTable(entry, directory.minSampleValues); break;
      case 341: TakeTable(entry, directory.maxSampleValues); break;
      case 529:
        // Values past the third are ignored. Text passes this count test but yields -1, which the
        // layout check refuses as not positive.
        if (entry.count < 3) return TIFF_MALFORMED;
        directory.lumaRed = entry.GetValue(0);
        directory.lumaGreen = entry.GetValue(1);
        directory.lumaBlue = entry.GetValue(2);
        break;
      case 530:
        if (entry.count < 2) return TIFF_MALFORMED;
        directory.subsamplingHorizontal = Integer(entry.GetValue(0));
        directory.subsamplingVertical = Integer(entry.GetValue(1));
        break;
      case 531: directory.positioning = single; break;
      default: break;
    }
  }
  return TIFF_OK;
}

int CheckTiffLayout(TiffDirectory& directory, const TiffSource& source, const char** problem) {
  const auto malformed = [problem](const char* what) {
    if (problem) *problem = what;
    return TIFF_MALFORMED;
  };
  TiffDirectory& d = directory;
  // These pointers name the table in use and the one that must be empty; strips are assumed until
  // UsesTiles says otherwise.
  std::vector<uint32_t>* offsets = &d.stripOffsets;
  std::vector<uint32_t>* counts = &d.stripByteCounts;
  std::vector<uint32_t>* otherOffsets = &d.tileOffsets;
  std::vector<uint32_t>* otherCounts = &d.tileByteCounts;
  if (d.UsesTiles()) {
    if (d.tileWidth < 1 || d.tileLength < 1) return malformed("its tiles have no width or no length");
    // Swapping rather than copying also empties the strip table, so the later test for both strips
    // and tiles does not trip on it.
    if (d.tileOffsets.empty()) d.tileOffsets.swap(d.stripOffsets);
    if (d.tileByteCounts.empty()) d.tileByteCounts.swap(d.stripByteCounts);
    // Only the pointers change places here, after the tables themselves are settled.
    std::swap(offsets, otherOffsets);
    std::swap(counts, otherCounts);
  }
  if (offsets->empty()) return malformed("it gives no offsets of its pixel data");
  // Equal lengths let the last loop index both tables with one counter.
  if (offsets->size() != counts->size()) return malformed("its pieces' offsets and byte counts differ in number");
  if (int64_t(offsets->size()) >= kMaxPieces) return malformed("it has more pieces than are read");
  if (!otherOffsets->empty() || !otherCounts->empty()) return malformed("it gives both strips and tiles");

  if (d.width < 1 || d.height < 1) return malformed("its width or height is 0 or missing");
  // Doubles hold the product of two sides even at the clamp of Integer.
  if (double(d.width) * double(d.height) > kMaxPixels) return malformed("it has more pixels than are read");
  // Has to come before the loop below, which uses the sample number as an index into
  // bitsPerSample.
  if (d.samplesPerPixel < 1 || d.samplesPerPixel > 16) return malformed("its samples a pixel are not 1 to 16");
  for (int64_t i = 0; i < d.samplesPerPixel; ++i) {
    const int64_t bits = d.bitsPerSample[i];
    // Up to 32 bits any size passes, 12 for example; above that only whole bytes do, so 33 is
    // refused and 40 is not.
    if (bits < 1 || (bits > 32 && bits % 8 != 0)) return malformed("a sample's bits are not a size that is read");
  }
  if (d.paletteEntries >= kMaxPaletteEntries) return malformed("its colour map has more entries than are read");
  if (d.planarConfiguration != 1 && d.planarConfiguration != 2)
    return malformed("its planar configuration is not 1 or 2");
  // The negated compare refuses NaN along with zero and negative values.
  if (!(d.lumaRed > 0) || !(d.lumaGreen > 0) || !(d.lumaBlue > 0))
    return malformed("its YCbCr coefficients are not positive");
  // The signs are tested first because two negative sides would multiply to a positive area.
  // Pictures in strips go through this test too.
  if (d.tileWidth < 0 || d.tileLength < 0 || double(d.tileWidth) * double(d.tileLength) > kMaxPixels)
    return malformed("its tiles' sides are negative or too large");

  // Every piece lies inside the data before any of them is read.
  for (size_t i = 0; i < offsets->size(); ++i)
    if (!source.Holds((*offsets)[i], (*counts)[i]))
      return malformed("a piece of its pixel data lies past the end of the file");
  return TIFF_OK;
}
