// The text FBX file as lines: views into the file's own bytes, converted to
// 16-bit text only where a value is read.
//
// The bytes are kept so that cutting them at ASCII characters and decoding
// each piece gives the same units as decoding the whole file and cutting the
// 16-bit text: a well-formed UTF-8 file is taken as it is; any other file is
// first decoded whole (GRPSTRING's conversion, with all its handling of stray
// and cut-off bytes) and written back as one well-formed sequence per unit.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "GRPFILE3DFBX.h"
#include "MODELBUDGET.h"

namespace {

inline bool IsFollowing(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the plain sequence a lead byte past ASCII opens (its
// following bytes included), or 0 when the bytes there are not one: plain
// sequences are 2 bytes from 0xC2, 3 bytes (not overlong) or 4 bytes (read
// as '?'), complete and never ASCII once decoded, so text made of them
// decodes piece by piece exactly as it decodes whole.
size_t PlainSequence(const uint8_t* bytes, size_t at, size_t size) {
  const uint8_t lead = bytes[at];
  size_t following;
  if (lead >= 0xC2 && lead <= 0xDF)
    following = 1;
  else if (lead >= 0xE0 && lead <= 0xEF)
    following = 2;
  else if (lead >= 0xF0 && lead <= 0xF7)
    following = 3;
  else
    return 0;
  if (at + following >= size) return 0;
  for (size_t k = 1; k <= following; ++k)
    if (!IsFollowing(bytes[at + k])) return 0;
  if (lead == 0xE0 && bytes[at + 1] < 0xA0) return 0;  // overlong
  return following + 1;
}

// One pass over the bytes: the lines between line feeds (empty ones
// dropped) and whether the text is plain UTF-8 (false stops early, the lines
// then unfinished) and all ASCII.
bool SplitPlain(const uint8_t* bytes, size_t size, std::vector<std::string_view>& lines, bool& ascii) {
  const char* text = reinterpret_cast<const char*>(bytes);
  ascii = true;
  size_t start = 0;
  auto endLine = [&](size_t feed) {
    if (feed > start) lines.emplace_back(text + start, feed - start);
    start = feed + 1;
  };
  size_t i = 0;
  while (i < size) {
#if defined(__SSE2__)
    // Sixteen bytes at a time while they are ASCII.
    if (i + 16 <= size) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(chunk));
      unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))));
      const unsigned ascii16 = high == 0 ? 16u : static_cast<unsigned>(__builtin_ctz(high));
      if (ascii16 < 16) feeds &= (1u << ascii16) - 1;
      for (; feeds != 0; feeds &= feeds - 1) endLine(i + static_cast<size_t>(__builtin_ctz(feeds)));
      i += ascii16;
      if (ascii16 == 16) continue;
    }
#endif
    const uint8_t byte = bytes[i];
    if (byte < 0x80) {
      if (byte == '\n') endLine(i);
      ++i;
      continue;
    }
    const size_t length = PlainSequence(bytes, i, size);
    if (length == 0) return false;
    ascii = false;
    i += length;
  }
  endLine(size);
  return true;
}

// The read fills the whole buffer in order: its pages are mapped in one call
// instead of one trap each, which is most of the read's cost for a large
// file in fresh memory.
void Prefault(void* memory, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const uintptr_t page = 4096;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(memory) + page - 1) & ~(page - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)memory;
  (void)bytes;
#endif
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
  if (file->Open(path.ConvertToStdString(), GRPFILE::MODE_READ) != 0) return false;
  if (QUORL::FileWithinLimit(*file, QUORL::FILE_MODEL, "FBXLINEREADER::Open")) return true;
  file->Close();
  return false;
}

bool FBXLINEREADER::ReadAll() {
  if (file == nullptr) return false;
  Clear();
  const uint32_t size = file->GetFileSize();
  if (size == 0) return true;
  // Read straight into a buffer of our own: the bytes are written once, by
  // the read, with a zero byte after what was read.
  auto* data = new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1];
  if (data == nullptr) return false;
  Prefault(data, size);
  const uint32_t read = file->Read(data, size);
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
  // Room for every line at once, counted first: a file of short lines makes
  // a record for every two bytes, which the model's budget must allow.
  const size_t feeds = static_cast<size_t>(std::count(data, data + size, uint8_t('\n')));
  if (!QUORL::MODELBUDGET::Charge((feeds + 1) * sizeof(std::string_view), "its lines", "FBXLINEREADER::ReadAll"))
    return false;
  lines.reserve(feeds + 1);
  if (SplitPlain(text, size, lines, ascii)) return true;

  lines.clear();
  GRPSTRING whole(nullptr);
  if (!whole.ConvertFromUTF8(text, static_cast<int>(size))) return false;
  uint32_t encodedSize = 0;
  uint8_t* encoded = EncodeUnits(whole.Get(), whole.GetSize(), encodedSize);
  if (encoded == nullptr) return false;
  delete[] text;
  text = encoded;
  textSize = encodedSize;
  const bool plain = SplitPlain(text, textSize, lines, ascii);
  ascii = false;
  return plain;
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

int FBXLINEREADER::FindLineFeed(const char* bytes, int length) {
  if (bytes == nullptr || length <= 0) return -1;
  const void* found = std::memchr(bytes, '\n', static_cast<size_t>(length));
  return found ? static_cast<int>(static_cast<const char*>(found) - bytes) : -1;
}
