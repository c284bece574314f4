// The text FBX file as lines: views into the file's own bytes, converted to
// 16-bit text only where a value is read.
//
// The bytes are kept so that cutting them at ASCII characters and decoding
// each piece gives the same units as decoding the whole file and cutting the
// 16-bit text: a well-formed UTF-8 file is taken as it is; any other file is
// first decoded whole (GRPSTRING's conversion, with all its handling of stray
// and cut-off bytes) and written back as one well-formed sequence per unit.
#include <cstring>

#include "FACTORY.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "GRPFILE3DFBX.h"

namespace {

inline bool IsFollowing(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// True when every byte past ASCII belongs to a complete sequence whose unit
// is not ASCII: 2 bytes from 0xC2, 3 bytes (not overlong), or 4 bytes (read
// as '?'). Such text decodes piece by piece exactly as it decodes whole.
bool IsPlainUTF8(const uint8_t* bytes, size_t size, bool& ascii) {
  ascii = true;
  size_t i = 0;
  while (i < size) {
    // Eight ASCII bytes at a time.
    if (i + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    ascii = false;
    size_t following;
    if (lead >= 0xC2 && lead <= 0xDF)
      following = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
      following = 2;
    else if (lead >= 0xF0 && lead <= 0xF7)
      following = 3;
    else
      return false;
    if (i + following >= size) return false;
    for (size_t k = 1; k <= following; ++k)
      if (!IsFollowing(bytes[i + k])) return false;
    if (lead == 0xE0 && bytes[i + 1] < 0xA0) return false;  // overlong
    i += following + 1;
  }
  return true;
}

// The units written back as UTF-8, one sequence each (surrogates included),
// followed by a zero byte; null when memory runs out.
uint8_t* EncodeUnits(const char16_t* units, int length, uint32_t& size) {
  auto* out = new (std::nothrow) uint8_t[static_cast<size_t>(length) * 3 + 1];
  if (out == nullptr) return nullptr;
  size_t n = 0;
  for (int i = 0; i < length; ++i) {
    const uint32_t unit = units[i];
    if (unit < 0x80) {
      out[n++] = static_cast<uint8_t>(unit);
    } else if (unit < 0x800) {
      out[n++] = static_cast<uint8_t>(0xC0 | (unit >> 6));
      out[n++] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
    } else {
      out[n++] = static_cast<uint8_t>(0xE0 | (unit >> 12));
      out[n++] = static_cast<uint8_t>(0x80 | ((unit >> 6) & 0x3F));
      out[n++] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
    }
  }
  out[n] = 0;
  size = static_cast<uint32_t>(n);
  return out;
}

}  // namespace

FBXLINEREADER::~FBXLINEREADER() {
  Clear();
  delete file;
}

bool FBXLINEREADER::Open(const GRPSTRING& path) {
  if (file == nullptr) {
    GRPFACTORY* graphics = QUORL::FACTORY::Instance()->GetGraphicsFactory();
    file = graphics ? graphics->CreateFile() : nullptr;
    if (file == nullptr) return false;
  }
  return file->Open(path.ConvertToStdString(), GRPFILE::MODE_READ) == 0;
}

bool FBXLINEREADER::ReadAll() {
  if (file == nullptr) return false;
  Clear();
  if (file->GetFileSize() == 0) return true;
  const uint32_t read = file->ReadAll();
  // The file's buffer ends in a zero byte after what was read.
  unsigned char* data = file->ReleaseData();
  if (data == nullptr) return false;
  data[read] = 0;
  return TakeBytes(data, read);
}

bool FBXLINEREADER::SetText(const uint8_t* bytes, uint32_t size) {
  Clear();
  if (size == 0) return true;
  auto* copy = new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1];
  if (copy == nullptr) return false;
  std::memcpy(copy, bytes, size);
  copy[size] = 0;
  return TakeBytes(copy, size);
}

bool FBXLINEREADER::TakeBytes(uint8_t* data, uint32_t size) {
  text = data;
  textSize = size;
  if (size == 0) return true;
  if (!IsPlainUTF8(text, size, ascii)) {
    GRPSTRING whole(nullptr);
    if (!whole.ConvertFromUTF8(text, static_cast<int>(size))) return false;
    uint32_t encodedSize = 0;
    uint8_t* encoded = EncodeUnits(whole.Get(), whole.GetSize(), encodedSize);
    if (encoded == nullptr) return false;
    delete[] text;
    text = encoded;
    textSize = encodedSize;
    ascii = false;
  }

  // Room for every line at once, then the lines between the line feeds.
  const char* begin = reinterpret_cast<const char*>(text);
  const char* end = begin + textSize;
  size_t pieces = 1;
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))); ++p)
    ++pieces;
  lines.reserve(pieces);
  const char* start = begin;
  while (start < end) {
    const char* feed = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(end - start)));
    const char* stop = feed ? feed : end;
    if (stop > start) lines.emplace_back(start, static_cast<size_t>(stop - start));
    start = stop + 1;
  }
  return true;
}

bool FBXLINEREADER::GetLineText(int index, GRPSTRING& out) const {
  const std::string_view line = GetLine(index);
  if (!out.ConvertFromUTF8(line.data(), static_cast<int>(line.size()))) out.Empty();
  return true;
}

int FBXLINEREADER::GetLineUnits(int index) const {
  const std::string_view line = GetLine(index);
  if (ascii) return static_cast<int>(line.size());
  int units = 0;
  for (const char c : line)
    if (!IsFollowing(static_cast<uint8_t>(c))) ++units;
  return units;
}

void FBXLINEREADER::Close() {
  if (file) file->Close();
}

void FBXLINEREADER::Clear() {
  lines.clear();
  delete[] text;
  text = nullptr;
  textSize = 0;
  ascii = true;
}
