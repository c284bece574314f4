// A small TIFF writer for decoder tests: either byte order, any tag of any
// type (valid or not), strips or tiles as given. Build lays out the header,
// the pieces, the out-of-line values and then the directory.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tifffixture {

using Bytes = std::vector<uint8_t>;

class TiffWriter {
 public:
  explicit TiffWriter(bool bigEndian = false) : bigEndian(bigEndian) {}

  TiffWriter& Version(uint16_t value);
  // BYTE, SHORT, LONG values.
  TiffWriter& Byte(uint16_t tag, std::vector<uint32_t> values);
  TiffWriter& Short(uint16_t tag, std::vector<uint32_t> values);
  TiffWriter& Long(uint16_t tag, std::vector<uint32_t> values);
  // RATIONAL numerator / denominator pairs.
  TiffWriter& Rational(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> values);
  // ASCII text; the terminating zero is written and counted.
  TiffWriter& Ascii(uint16_t tag, const std::string& text);
  // Any type and count with the value bytes as written (in place when they
  // take at most 4 bytes, else out of line).
  TiffWriter& Raw(uint16_t tag, uint16_t type, uint32_t count, Bytes value);
  // The pieces, appended after the header, with their offsets and byte
  // counts as LONG tables (273/279 for strips, 324/325 for tiles).
  TiffWriter& Strips(std::vector<Bytes> pieces);
  TiffWriter& Tiles(std::vector<Bytes> pieces);
  // The common tags of an uncompressed picture: width, height, bits per
  // sample (one per sample), samples per pixel, photometric.
  TiffWriter& Picture(uint32_t width, uint32_t height, std::vector<uint32_t> bits, uint32_t photometric);

  // The file; its last 4 bytes are the next-directory offset (0), which
  // tests may point at a directory of their own.
  Bytes Build() const;

  // Helpers for values in this writer's byte order.
  Bytes U16(uint32_t value) const;
  Bytes U32(uint32_t value) const;

 private:
  struct Field {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    Bytes value;
    int pieceTable = 0;  // 1 strip offsets, 2 tile offsets: filled by Build
  };
  TiffWriter& Add(uint16_t tag, uint16_t type, uint32_t count, Bytes value);
  TiffWriter& Pieces(std::vector<Bytes> pieces, uint16_t offsetsTag, uint16_t countsTag);

  bool bigEndian;
  uint16_t version = 42;
  std::vector<Field> fields;
  std::vector<Bytes> pieces;
  uint16_t offsetsTag = 0;
};

}  // namespace tifffixture
