// GRPIMAGEDDS: uncompressed 32-bit cube maps read here, every other DDS file
// through stb_image. Face sizes are checked against the data before a byte
// of pixels is read.
#include <cstdlib>
#include <cstring>

#include "GRPIMAGE.h"
#include "LOADBUDGET.h"
#include "STB.h"
#include "image/PICTURELIMIT.h"

namespace {

const int HEADER_BYTES = 128;  // the magic and the 124-byte header
const uint32_t HEADER_PITCH = 0x8;
const uint32_t FORMAT_FOURCC = 0x4;
const uint32_t FORMAT_RGB = 0x40;
const uint32_t CAPS2_CUBEMAP = 0x200;
const int FACES = 6;

// Built byte by byte, so p needs no alignment and the host's byte order does not matter: 80 00 00
// 00 gives 128.
uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A field of the header by its offset within the 124 bytes after the magic.
uint32_t HeaderField(const uint8_t* data, int offset) { return ReadLE32(data + 4 + offset); }

}  // namespace

GRPIMAGEDDSLEVEL::~GRPIMAGEDDSLEVEL() { QUORL::STB::Free(pixels); }

// The old buffer goes first, so a refused size leaves the new width and height with no pixels. The
// charge is made before the allocation and then tied to the buffer.
bool GRPIMAGEDDSLEVEL::Init(int newWidth, int newHeight) {
  width = newWidth;
  height = newHeight;
  QUORL::STB::Free(pixels);
  pixels = nullptr;
  if (!QUORL::PictureWithinLimit(1, uint64_t(newWidth), uint64_t(newHeight), 4, "GRPIMAGEDDS")) return false;
  const size_t bytes = size_t(newWidth) * size_t(newHeight) * 4;
  QUORL::LOADBUDGET::PENDING charge;
  if (!charge.Charge(bytes, "A DDS level", "GRPIMAGEDDS")) return false;
  // At least one byte is asked for, so null can only mean that memory ran out.
  pixels = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
  charge.HeldBy(pixels);
  return pixels != nullptr;
}

// The caller owns the buffer from here; the destructor no longer frees it.
uint8_t* GRPIMAGEDDSLEVEL::Release() {
  uint8_t* released = pixels;
  pixels = nullptr;
  return released;
}

bool GRPIMAGEDDS::Load(const std::string& file) {
  const std::vector<uint8_t> bytes = ReadWholeFile(file);
  if (bytes.empty()) return false;
  return LoadDDS(bytes.data(), int64_t(bytes.size()));
}

bool GRPIMAGEDDS::LoadDDS(const uint8_t* data, int64_t size) {
  // The size test covers every header read: the furthest field, at offset 108, ends at byte 116.
  if (!data || size < HEADER_BYTES || std::memcmp(data, "DDS ", 4) != 0) return false;
  if (HeaderField(data, 108) & CAPS2_CUBEMAP) {
    cubeMap = true;
    return LoadCubeMap(data, size);
  }
  if (size > INT32_MAX) return false;
  int w = 0;
  int h = 0;
  int n = 0;
  if (!QUORL::STB::InfoFromMemory(data, int32_t(size), &w, &h, &n)) return false;
  // Four channels are asked for whatever the file stores, hence the fixed 4 below rather than n.
  uint8_t* pixels = QUORL::STB::LoadFromMemory(data, int32_t(size), &w, &h, &n, 4);
  if (!pixels) return false;
  // Until frames[0] takes the pixels they belong to this function, so a failure must free them.
  if (!AllocateFrames(1)) {
    QUORL::STB::Free(pixels);
    return false;
  }
  frames[0] = pixels;
  frameCount = 1;
  width = w;
  height = h;
  channels = 4;
  bitsPerPixel = 32;
  FlipVertical();
  cubeMap = false;
  return true;
}

bool GRPIMAGEDDS::LoadCubeMap(const uint8_t* data, int64_t size) {
  const uint32_t flags = HeaderField(data, 4);
  // In 64 bits a header value above INT32_MAX stays positive and is refused below.
  const int64_t faceHeight = HeaderField(data, 8);
  const int64_t faceWidth = HeaderField(data, 12);
  const int64_t pitch = HeaderField(data, 16);
  const uint32_t formatFlags = HeaderField(data, 76);
  const int64_t bitCount = HeaderField(data, 84);
  spareSecond = 0;
  if (faceWidth > INT32_MAX || faceHeight > INT32_MAX) return false;

  // Every face has the same layout, so the whole read can be checked first.
  const bool readFaces = (formatFlags & FORMAT_RGB) && bitCount == 32;
  // Without a stored pitch rows are packed: 256 pixels of 32 bits make 1024 bytes. A longer pitch
  // leaves padding that the cursor steps over.
  const int64_t rowLength = (flags & HEADER_PITCH) ? pitch : faceWidth * bitCount / 8;
  if (!(formatFlags & FORMAT_RGB) && !(formatFlags & FORMAT_FOURCC)) return false;
  if (readFaces) {
    if (faceWidth <= 0 || faceHeight <= 0 || rowLength < faceWidth * 4) return false;
    const int64_t perFace = (size - HEADER_BYTES) / FACES;
    // Dividing avoids overflow in rowLength * faceHeight. Faces of 64 x 64 need 256 * 64 = 16384
    // bytes each; with 16383, 16383 / 256 gives 63 rows and the file is refused.
    if (rowLength > perFace || faceHeight > perFace / rowLength) return false;
    // A cube map takes its six faces at once, without mipmaps.
    if (!QUORL::LOADBUDGET::Uploadable(FACES, uint64_t(faceWidth), uint64_t(faceHeight), false, false, "A DDS cube map",
                                       "GRPIMAGEDDS"))
      return false;
  }

  // The levels own their faces until all are read, so a failed Init frees the earlier ones on
  // return.
  std::vector<std::unique_ptr<GRPIMAGEDDSLEVEL>> levels;
  const uint8_t* cursor = data + HEADER_BYTES;
  for (int face = 0; face < FACES && readFaces; ++face) {
    auto level = std::make_unique<GRPIMAGEDDSLEVEL>();
    if (!level->Init(int(faceWidth), int(faceHeight))) return false;
    // Each row goes straight to its bottom-up place.
    for (int64_t row = 0; row < faceHeight; ++row, cursor += rowLength) {
      // Stored row 0 of a face 4 rows high lands in row 3, without the pitch padding.
      uint8_t* target = level->pixels + size_t(faceHeight - 1 - row) * size_t(faceWidth) * 4;
      for (int64_t x = 0; x < faceWidth; ++x, target += 4) {
        const uint8_t* source = cursor + x * 4;
        target[0] = source[2];
        target[1] = source[1];
        target[2] = source[0];
        target[3] = source[3];
      }
    }
    levels.push_back(std::move(level));
  }

  width = int(faceWidth);
  height = int(faceHeight);
  channels = 4;
  bitsPerPixel = 32;
  if (!AllocateFrames(int(levels.size()))) return false;
  // Without Release the levels would free these buffers when the function ends.
  for (size_t i = 0; i < levels.size(); ++i) frames[i] = levels[i]->Release();
  return true;
}
