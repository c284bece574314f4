// The TIFF picture from its pieces: the output format, each strip or tile
// decompressed and converted into place.
//
//   PieceReader       decompresses one piece by the Compression value, into
//                     buffers kept from piece to piece
//   DecodeStrips, DecodeTiles, DecodePlanes
//   DecodeTiffPicture
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LOADBUDGET.h"
#include "LOG.h"
#include "PAGEADVICE.h"
#include "STOPREQUEST.h"
#include "TIFFCODECS.h"
#include "TIFFDECODER.h"
#include "INFLATE.h"
#include "image/PICTUREREFUSAL.h"

namespace {

const char* const SOURCE = TIFF_SOURCE;

// Decompresses pieces; the buffers are kept from piece to piece.
struct PieceReader {
  TiffSource* source = nullptr;
  const TiffDirectory* directory = nullptr;
  const TiffConversion* conversion = nullptr;
  // What a piece may take beside the picture.
  uint64_t pieceLimit = 0;
  std::vector<uint8_t> bytes;
  InflateBuffer inflated;
  TiffLzwBuffer unpacked;
  // What was wrong with the piece that failed, for the refusal's line.
  const char* problem = "a piece of its data is damaged";
  // The rows of the piece read last that its data reached: a Group 4 piece
  // whose data end early is all 0 bits below them.
  int64_t rowsWithData = 0;

  PieceReader() = default;
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // The decompressed bytes of the piece at offset (count bytes), of
  // pieceWidth x rows pixels; data and length receive them.
  int Read(uint32_t offset, uint32_t count, int64_t pieceWidth, int64_t rows, int plane, const uint8_t*& data,
           size_t& length) {
    const uint64_t expected = TiffPieceBytes(*conversion, pieceWidth, rows, plane);
    if (expected > pieceLimit) return Refuse(expected);
    rowsWithData = rows;
    const uint8_t* input = count ? source->Fetch(offset, count) : nullptr;
    if (count && !input) return Damaged("a piece of its data cannot be read");
    const int64_t compression = directory->compression;
    const int bitOrder = directory->fillOrder == 2 ? TIFF_LSB_FIRST : TIFF_MSB_FIRST;
    switch (compression) {
      case 1:
        data = input;
        length = count;
        return TIFF_OK;
      case 2:
      case 3:
      case 4: {
        if (compression == 3 && (directory->t4Options & 0x4))
          return Damaged("its Group 3 pieces are stored uncompressed, which is not read");
        const uint64_t runBytes = TimesOrMax(uint64_t(rows), uint64_t(pieceWidth + 7) / 8);
        if (runBytes > pieceLimit) return Refuse(runBytes);
        uint32_t reached = uint32_t(rows);
        const bool decoded = compression == 4 ? DecodeTiffCcittGroup4(input, count, uint32_t(pieceWidth),
                                                                      uint32_t(rows), bitOrder, bytes, &reached)
                                              : DecodeTiffCcittRuns(input, count, uint32_t(pieceWidth), uint32_t(rows),
                                                                    compression == 3, bitOrder, bytes);
        if (!decoded) return Damaged("a fax-coded piece of its data is damaged");
        // Rows of 0 bits convert alike where the samples are the runs' bits.
        const bool rowsAsCoded = conversion->photometric != 6 &&
                                 TiffPieceBytes(*conversion, pieceWidth, 1, plane) == uint64_t(pieceWidth + 7) / 8;
        if (rowsAsCoded) rowsWithData = reached;
        // The runs' colours are the bit values themselves (a black run is
        // 1s), read as samples by the photometric value like any other data:
        // white-is-zero fax pages show black where the runs are black.
        break;
      }
      case 5:
        switch (DecodeTiffLzwPiece(input, count, expected, unpacked, length)) {
          case TIFF_LZW_OK: data = unpacked.Data(); return TIFF_OK;
          case TIFF_LZW_NO_MEMORY: return TIFF_NO_MEMORY;
          default: return Damaged("an LZW-coded piece of its data is damaged");
        }
      case 8:
      case 32946:
        if (InflateZlib(input, count, inflated, size_t(expected)) != INFLATE::OK)
          return Damaged("a Deflate-coded piece of its data is damaged");
        data = inflated.data;
        length = inflated.length;
        return TIFF_OK;
      case 32773:
        if (!DecodeTiffPackBits(input, count, bytes, size_t(pieceLimit))) {
          QUORL::PictureRefused(SOURCE, "Picture", "a PackBits piece unpacks past what the limit leaves it");
          return TIFF_NO_MEMORY;
        }
        break;
      default: return Damaged("its compression scheme is not one that is read");
    }
    data = bytes.data();
    length = bytes.size();
    return TIFF_OK;
  }

  // The piece's bytes where they may be changed: the buffers the reader
  // decompressed them into are its own; stored bytes are copied.
  uint8_t* Writable(const uint8_t* data, size_t length) {
    if (data == bytes.data()) return bytes.data();
    if (data == inflated.data) return inflated.data;
    if (data == unpacked.Data()) return unpacked.Data();
    bytes.assign(data, data + length);
    return bytes.data();
  }

  int Damaged(const char* what) {
    problem = what;
    return TIFF_MALFORMED;
  }

  static uint64_t TimesOrMax(uint64_t a, uint64_t b) { return b && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

  int Refuse(uint64_t pieceBytes) const {
    QUORL::PictureRefused(SOURCE, "Picture", "a piece of %llu bytes beside the picture passes the limit of %llu",
                          (unsigned long long)pieceBytes, (unsigned long long)TIFF_MAX_BUFFER_BYTES);
    return TIFF_NO_MEMORY;
  }
};

// Whether a picture row of columns pixels holds what FillEmpty put there.
bool AsFilled(const uint8_t* row, int64_t columns, int pixelBytes) {
  for (int64_t x = 0; x < columns; ++x, row += pixelBytes) {
    for (int b = 0; b + 1 < pixelBytes; ++b)
      if (row[b] != 0) return false;
    if (row[pixelBytes - 1] != 255) return false;
  }
  return true;
}

// The piece's rows from `from` on are copies of row from - 1 (rows the data
// never reached, converted alike): copied, not converted again.
void RepeatLastRow(const TiffConversion& c, int64_t pieceWidth, int64_t from, int64_t rows,
                   const TiffPlacement& place) {
  const int64_t columns = std::min(pieceWidth, place.pictureWidth - place.x);
  if (columns <= 0 || from < 1 || from >= rows) return;
  const size_t rowBytes = size_t(columns) * size_t(c.outputBytes);
  const auto rowAt = [&](int64_t r) {
    return place.picture +
           (uint64_t(place.y + r) * uint64_t(place.pictureWidth) + uint64_t(place.x)) * uint64_t(c.outputBytes);
  };
  const uint8_t* last = rowAt(from - 1);
  if (AsFilled(last, columns, c.outputBytes)) return;
  for (int64_t r = from; r < rows; ++r) std::memcpy(rowAt(r), last, rowBytes);
}

int ReadAndConvert(PieceReader& reader, uint32_t offset, uint32_t count, int64_t pieceWidth, int64_t rows, int plane,
                   const TiffPlacement& placement) {
  if (QUORL::STOPREQUEST::Requested()) {
    QUORL::DEBUG::Print(3, SOURCE, "Decode given up: the program is ending");
    return TIFF_NO_MEMORY;
  }
  const uint8_t* data = nullptr;
  size_t length = 0;
  const int read = reader.Read(offset, count, pieceWidth, rows, plane, data, length);
  if (read != TIFF_OK) return read;
  if (reader.conversion->predictor && data) {
    uint8_t* samples = reader.Writable(data, length);
    UndoTiffPredictor(*reader.conversion, samples, length, pieceWidth, rows, plane);
    data = samples;
  }
  // Rows past those the data reached are alike: one is converted (it may
  // not convert to the picture's fill, white-is-zero pages), the rest copied.
  const int64_t converted = std::min(rows, reader.rowsWithData + 1);
  const int result = ConvertTiffPiece(*reader.conversion, data, length, pieceWidth, converted, plane, placement);
  if (result == TIFF_OK && converted < rows) RepeatLastRow(*reader.conversion, pieceWidth, converted, rows, placement);
  return result;
}

// Strips one below the other; the last one takes the rows that are left.
int DecodeStrips(PieceReader& reader, const TiffDirectory& d, TiffPlacement placement) {
  const size_t count = d.stripOffsets.size();
  const int64_t perStrip = std::max<int64_t>(d.rowsPerStrip, 0);
  int64_t cursor = 0;
  for (size_t k = 0; k < count && cursor < d.height; ++k) {
    // Every earlier strip had perStrip rows, so the cursor is k x perStrip.
    const int64_t rows = k + 1 == count ? d.height - cursor : perStrip;
    const int64_t visible = std::min(rows, d.height - cursor);
    if (visible > 0) {
      placement.y = cursor;
      const int result =
          ReadAndConvert(reader, d.stripOffsets[k], d.stripByteCounts[k], d.width, visible, -1, placement);
      if (result != TIFF_OK) return result;
    }
    cursor += std::max<int64_t>(rows, 0);
  }
  return TIFF_OK;
}

// Tiles row by row, ceil(width / tile width) across, clipped at the edges.
int DecodeTiles(PieceReader& reader, const TiffDirectory& d, TiffPlacement placement) {
  const int64_t across = (d.width + d.tileWidth - 1) / d.tileWidth;
  for (size_t k = 0; k < d.tileOffsets.size(); ++k) {
    placement.x = int64_t(k % uint64_t(across)) * d.tileWidth;
    placement.y = int64_t(k / uint64_t(across)) * d.tileLength;
    if (placement.y >= d.height) break;
    const int64_t rows = std::min(d.tileLength, d.height - placement.y);
    const int result = ReadAndConvert(reader, d.tileOffsets[k], d.tileByteCounts[k], d.tileWidth, rows, -1, placement);
    if (result != TIFF_OK) return result;
  }
  return TIFF_OK;
}

// Planar strips, plane by plane: each plane's samples go to their byte of
// every picture pixel. Planes the photometric has no byte for are passed over.
int DecodePlanes(PieceReader& reader, const TiffDirectory& d, TiffPlacement placement) {
  if (d.rowsPerStrip < 1) return TIFF_MALFORMED;
  const int64_t perPlane = (d.height + d.rowsPerStrip - 1) / d.rowsPerStrip;
  const int64_t planesRead = (d.photometric == 2 ? 3 : 4) + (d.extraSamples == 1 ? 1 : 0);
  for (size_t k = 0; k < d.stripOffsets.size(); ++k) {
    const int64_t plane = int64_t(k) / perPlane;
    if (plane >= d.samplesPerPixel) return TIFF_MALFORMED;
    if (plane >= planesRead) continue;
    const int64_t index = int64_t(k) % perPlane;
    placement.y = index * d.rowsPerStrip;
    const int64_t rows = std::min(d.rowsPerStrip, d.height - placement.y);
    const int result =
        ReadAndConvert(reader, d.stripOffsets[k], d.stripByteCounts[k], d.width, rows, int(plane), placement);
    if (result != TIFF_OK) return result;
  }
  return TIFF_OK;
}

// Colour bytes no piece covers stay 0; the last byte of every pixel starts
// at 255. One pixel is written, doubled up to a stretch that stays in the
// cache, and the stretch copied on: a large picture is filled at the speed
// of memory.
void FillEmpty(uint8_t* picture, size_t bytes, size_t pixelBytes) {
  if (bytes == 0) return;
  if (bytes >= QUORL::LARGE_BLOCK_BYTES) QUORL::PrepareFilledBlock(picture, bytes);
  const size_t stretch = std::min(bytes, pixelBytes * 16384);
  std::memset(picture, 0, pixelBytes - 1);
  picture[pixelBytes - 1] = 255;
  for (size_t made = pixelBytes; made < stretch;) {
    const size_t more = std::min(made, stretch - made);
    std::memcpy(picture + made, picture, more);
    made += more;
  }
  for (size_t at = stretch; at < bytes; at += stretch) std::memcpy(picture + at, picture, std::min(stretch, bytes - at));
}

int FormatOf(const TiffDirectory& d) {
  if (d.photometric == 0 || d.photometric == 1) return TIFF_FORMAT_GREY_ALPHA;
  if (d.photometric == 5) return d.extraSamples == 1 ? TIFF_FORMAT_CMYKA : TIFF_FORMAT_CMYK;
  return TIFF_FORMAT_RGBA;
}

}  // namespace

uint8_t* DecodeTiffPicture(TiffSource& source, const TiffDirectory& d, int& format) {
  format = TIFF_FORMAT_NONE;
  const int code = FormatOf(d);
  const int pixelBytes = TiffFormatBytes(code);
  if (d.planarConfiguration == 2 && d.photometric != 2 && d.photometric != 5) {
    QUORL::PictureRefused(SOURCE, TIFF_PICTURE,
                          "its samples are stored in separate planes, read only for RGB and CMYK (photometric %lld)",
                          (long long)d.photometric);
    return nullptr;
  }
  const uint64_t pixels = uint64_t(d.width) * uint64_t(d.height);
  const uint64_t bytes = pixels * uint64_t(pixelBytes);
  if (!QUORL::PictureWithinLimit(1, uint64_t(d.width), uint64_t(d.height), uint64_t(pixelBytes), SOURCE))
    return nullptr;
  char name[64];
  std::snprintf(name, sizeof(name), "A %lld x %lld picture", (long long)d.width, (long long)d.height);
  QUORL::LOADBUDGET::PENDING charge;
  if (!QUORL::LOADBUDGET::Uploadable(1, uint64_t(d.width), uint64_t(d.height), false, true, name, SOURCE) ||
      !charge.Charge(bytes, name, SOURCE))
    return nullptr;

  TiffConversion conversion;
  if (PrepareTiffConversion(d, pixelBytes, conversion) != TIFF_OK) {
    QUORL::PictureRefused(SOURCE, TIFF_PICTURE, "a sample of its pixels has more bits than are read");
    return nullptr;
  }
  int predictorBits = 0;
  if (conversion.predictor && !TiffPredictorReadable(conversion, predictorBits)) {
    if (predictorBits)
      QUORL::PictureRefused(SOURCE, TIFF_PICTURE,
                            "its horizontal predictor is read on samples of 8, 16, 32 or 64 bits, not %d",
                            predictorBits);
    else
      QUORL::PictureRefused(SOURCE, TIFF_PICTURE,
                            "its horizontal predictor is read on samples of one width, not of several");
    return nullptr;
  }
  PieceReader reader;
  reader.source = &source;
  reader.directory = &d;
  reader.conversion = &conversion;
  reader.pieceLimit = TIFF_MAX_BUFFER_BYTES - bytes;
  // The largest chunky piece is known from the tables: a picture that could
  // not hold it beside itself is refused before it is made. (Strips: the
  // last one takes the rows that are left.)
  if (d.planarConfiguration != 2) {
    int64_t pieceWidth = d.tileWidth;
    int64_t pieceRows = d.tileLength;
    if (!d.UsesTiles()) {
      const int64_t perStrip = std::max<int64_t>(d.rowsPerStrip, 0);
      const int64_t before = int64_t(d.stripOffsets.size()) - 1;
      const int64_t last = before > 0 && perStrip > d.height / before ? 0 : d.height - before * perStrip;
      pieceWidth = d.width;
      pieceRows = std::min<int64_t>(d.height, std::max<int64_t>(before > 0 ? perStrip : 0, last));
    }
    const uint64_t largest = TiffPieceBytes(conversion, pieceWidth, pieceRows, -1);
    if (largest > reader.pieceLimit) {
      reader.Refuse(largest);
      return nullptr;
    }
  }

  uint8_t* picture = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
  if (!picture) {
    QUORL::PictureRefused(SOURCE, TIFF_PICTURE, "no memory for its %llu bytes", (unsigned long long)bytes);
    return nullptr;
  }
  FillEmpty(picture, size_t(bytes), size_t(pixelBytes));

  TiffPlacement placement;
  placement.picture = picture;
  placement.pictureWidth = d.width;
  int result = TIFF_OK;
  if (d.planarConfiguration == 2) {
    // Tiles are never read planar: such a file gives no pixels from its data.
    if (!d.UsesTiles()) result = DecodePlanes(reader, d, placement);
  } else if (d.UsesTiles()) {
    result = DecodeTiles(reader, d, placement);
  } else {
    result = DecodeStrips(reader, d, placement);
  }
  if (result != TIFF_OK) {
    // Refusals for size and the stop have their lines already.
    if (result == TIFF_MALFORMED)
      QUORL::PictureRefused(SOURCE, TIFF_PICTURE, "%s (compression %lld)", reader.problem, (long long)d.compression);
    std::free(picture);
    return nullptr;
  }
  format = code;
  charge.HeldBy(picture);  // given back as the picture goes through QUORL::STB::Free
  return picture;
}

uint8_t* DecodeTiffFile(TiffSource& source, int& width, int& height, int& format) {
  format = TIFF_FORMAT_NONE;
  int byteOrder = 0;
  uint32_t directoryOffset = 0;
  if (ReadTiffHeader(source, true, byteOrder, directoryOffset) != TIFF_OK) {
    QUORL::PictureRefused(SOURCE, TIFF_PICTURE, "it does not begin with a TIFF header (II or MM, then 42)");
    return nullptr;
  }
  std::vector<TiffEntry> entries;
  if (ReadTiffEntries(source, byteOrder, directoryOffset, false, entries) != TIFF_OK) {
    QUORL::PictureRefused(SOURCE, TIFF_PICTURE,
                          "its image directory at %u, or a value it points to, lies past the end of the file "
                          "or passes the limit",
                          directoryOffset);
    return nullptr;
  }
  TiffDirectory directory;
  if (ApplyTiffEntries(entries, byteOrder, directory) != TIFF_OK) {
    QUORL::PictureRefused(SOURCE, TIFF_PICTURE, "a tag of its image directory holds a value it cannot have");
    return nullptr;
  }
  entries.clear();
  const char* problem = nullptr;
  if (CheckTiffLayout(directory, source, &problem) != TIFF_OK) {
    QUORL::PictureRefused(SOURCE, TIFF_PICTURE, "%s", problem ? problem : "its layout is malformed");
    return nullptr;
  }
  width = int(directory.width);
  height = int(directory.height);
  return DecodeTiffPicture(source, directory, format);
}
