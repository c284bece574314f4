/*
 * Collects directory fields and image pieces through chained calls, then serialises them into a
 * TIFF file in memory. The typed adders encode their values in the writer's byte order at once and
 * store them through Add. Strips and Tiles also keep the pieces and reserve an offset table, which
 * Build fills because positions are known only then. Build changes no member, so it can be called
 * again after more fields are added. Directory entries come out in the order they were added;
 * nothing sorts them by tag.
 */
#include "TiffWriter.h"

#include <algorithm>

namespace tifffixture {

// Only the low 16 bits are kept: 0x12345 is written as 0x2345.
Bytes TiffWriter::U16(uint32_t value) const {
  return bigEndian ? Bytes{uint8_t(value >> 8), uint8_t(value)} : Bytes{uint8_t(value), uint8_t(value >> 8)};
}

Bytes TiffWriter::U32(uint32_t value) const {
  Bytes out(4);
  // Step i takes the i-th least significant byte. 0x01020304 becomes 04 03 02 01 in little-endian
  // order and 01 02 03 04 in big-endian order.
  for (int i = 0; i < 4; ++i) out[size_t(bigEndian ? 3 - i : i)] = uint8_t(value >> (8 * i));
  return out;
}

TiffWriter& TiffWriter::Version(uint16_t value) {
  version = value;
  return *this;
}

// The count is stored as given and not checked against the value's size, which lets Raw describe
// fields that contradict themselves.
TiffWriter& TiffWriter::Add(uint16_t tag, uint16_t type, uint32_t count, Bytes value) {
  fields.push_back(Field{tag, type, count, std::move(value)});
  return *this;
}

TiffWriter& TiffWriter::Raw(uint16_t tag, uint16_t type, uint32_t count, Bytes value) {
  return Add(tag, type, count, std::move(value));
}

TiffWriter& TiffWriter::Byte(uint16_t tag, std::vector<uint32_t> values) {
  Bytes bytes;
  for (uint32_t v : values) bytes.push_back(uint8_t(v));
  return Add(tag, 1, uint32_t(values.size()), bytes);
}

TiffWriter& TiffWriter::Short(uint16_t tag, std::vector<uint32_t> values) {
  Bytes bytes;
  for (uint32_t v : values) {
    const Bytes b = U16(v);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return Add(tag, 3, uint32_t(values.size()), bytes);
}

TiffWriter& TiffWriter::Long(uint16_t tag, std::vector<uint32_t> values) {
  Bytes bytes;
  for (uint32_t v : values) {
    const Bytes b = U32(v);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return Add(tag, 4, uint32_t(values.size()), bytes);
}

TiffWriter& TiffWriter::Rational(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> values) {
  Bytes bytes;
  for (const auto& [n, d] : values) {
    const Bytes a = U32(n);
    const Bytes b = U32(d);
    bytes.insert(bytes.end(), a.begin(), a.end());
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  // The count is in pairs, not numbers: one pair is count 1 and 8 bytes.
  return Add(tag, 5, uint32_t(values.size()), bytes);
}

TiffWriter& TiffWriter::Ascii(uint16_t tag, const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return Add(tag, 2, uint32_t(bytes.size()), bytes);
}

// The zeros give the offset table its right count and size until Build swaps in real offsets. A
// further call replaces the stored pieces but adds another two fields.
TiffWriter& TiffWriter::Pieces(std::vector<Bytes> given, uint16_t offsets, uint16_t counts) {
  pieces = std::move(given);
  offsetsTag = offsets;
  std::vector<uint32_t> sizes;
  for (const Bytes& piece : pieces) sizes.push_back(uint32_t(piece.size()));
  // Offsets are known only once the header is laid out.
  Long(offsets, std::vector<uint32_t>(pieces.size(), 0));
  // This has to come straight after the offsets are added, while that field is still the last;
  // after the counts it would mark the wrong table.
  fields.back().pieceTable = 1;
  return Long(counts, sizes);
}

TiffWriter& TiffWriter::Strips(std::vector<Bytes> given) { return Pieces(std::move(given), 273, 279); }
TiffWriter& TiffWriter::Tiles(std::vector<Bytes> given) { return Pieces(std::move(given), 324, 325); }

TiffWriter& TiffWriter::Picture(uint32_t width, uint32_t height, std::vector<uint32_t> bits, uint32_t photometric) {
  // Counted first because bits is moved from below.
  const uint32_t samples = uint32_t(bits.size());
  Long(256, {width});
  Long(257, {height});
  Short(258, std::move(bits));
  Short(262, {photometric});
  return Short(277, {samples});
}

Bytes TiffWriter::Build() const {
  Bytes file = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
  const Bytes v = U16(version);
  file.insert(file.end(), v.begin(), v.end());
  // Bytes 4 to 7 hold the directory's offset, patched below once everything before the directory
  // has been written.
  const Bytes placeholder = U32(0);
  file.insert(file.end(), placeholder.begin(), placeholder.end());

  std::vector<uint32_t> pieceOffsets;
  for (const Bytes& piece : pieces) {
    // Offsets count from the start of the file, so the first piece is at 8; if it is 10 bytes
    // long, the second is at 18.
    pieceOffsets.push_back(uint32_t(file.size()));
    file.insert(file.end(), piece.begin(), piece.end());
  }

  std::vector<Bytes> values;
  std::vector<uint32_t> valueOffsets;
  for (const Field& field : fields) {
    Bytes value = field.value;
    if (field.pieceTable) {
      value.clear();
      for (uint32_t offset : pieceOffsets) {
        const Bytes b = U32(offset);
        value.insert(value.end(), b.begin(), b.end());
      }
    }
    // Recorded for every field to keep the indices in step with fields, but used only when the
    // value is longer than 4 bytes.
    valueOffsets.push_back(uint32_t(file.size()));
    if (value.size() > 4) file.insert(file.end(), value.begin(), value.end());
    values.push_back(std::move(value));
  }

  const Bytes directory = U32(uint32_t(file.size()));
  std::copy(directory.begin(), directory.end(), file.begin() + 4);
  const Bytes count = U16(uint32_t(fields.size()));
  file.insert(file.end(), count.begin(), count.end());
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    for (const Bytes& part : {U16(field.tag), U16(field.type), U32(field.count)})
      file.insert(file.end(), part.begin(), part.end());
    // Values of up to 4 bytes sit in the entry itself, packed to the left in either byte order. A
    // single SHORT of 8 fills the slot as 08 00 00 00 in little-endian and 00 08 00 00 in
    // big-endian order.
    Bytes slot = values[i].size() > 4 ? U32(valueOffsets[i]) : values[i];
    slot.resize(4, 0);
    file.insert(file.end(), slot.begin(), slot.end());
  }
  const Bytes next = U32(0);
  file.insert(file.end(), next.begin(), next.end());
  return file;
}

}  // namespace tifffixture
