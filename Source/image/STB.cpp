// QUORL::STB: the stb libraries are compiled here and nowhere else in the
// engine, but for stb_image's zlib decoder (STBZLIB.cpp). The image decoder,
// writer and resizer are kept static, so the rest of the program can reach
// them only through these wrappers (and tests may carry copies of their
// own); the TrueType rasteriser is exported for the font code.
//
// stb_image is built without its GIF and Radiance readers: GIF and Radiance
// data go to the engine's own decoders (GIFDECODER.h, RADIANCE.h), so no
// bytes reach readers that crash or never finish on damaged files. What
// stb_image would read as a Targa file goes to the engine's reader of
// it (TARGA.h), which gives the same pixels many times faster. Nor is
// its PNM reader built (no format of the engine's): it overruns its buffer
// on 16-bit files read in another channel count. A PNG's image data are
// inflated by the engine's faster inflater, which gives stb_image's own
// answers and leaves the streams it would answer differently to stb_image's
// zlib decoder, but for data that copy from no distance, which are refused
// (STBINFLATE.h); what stb_image's other readers may leave unwritten of a
// damaged file is 0 (WORKING::zeroed). Every
// picture's decoded size is checked against PICTURE_MAX_DECODED_BYTES from
// its header before it is decoded, and while stb_image decodes, all it holds
// at once (its working buffers with the picture, and what the caller will
// add, as the floats of an HDR load) must stay within that limit too: a
// PNG's compressed data can inflate past what its header announces, and its
// decode holds the inflated rows beside the picture. Each picture is charged
// to the program's budget (LOADBUDGET.h), held by its buffer until Free.
#if defined(_WIN32)
#include <malloc.h>
#define QUORL_USABLE_SIZE _msize
#else
#include <malloc.h>
#define QUORL_USABLE_SIZE malloc_usable_size
#endif

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "LOADBUDGET.h"
#include "LOG.h"
#include "STB.h"
#include "STOPREQUEST.h"
#include "image/GIFDECODER.h"
#include "image/PICTUREFILE.h"
#include "image/PICTURELIMIT.h"
#include "image/PICTUREREFUSAL.h"
#include "image/PNGCHUNKS.h"
#include "image/RADIANCE.h"
#include "image/STBBUILD.h"
#include "image/STBINFLATE.h"
#include "image/TARGA.h"

namespace {

constexpr size_t STB_MAX_ALLOCATION = size_t(2 * QUORL::PICTURE_MAX_DECODED_BYTES);

// What a decode of stb_image on this thread holds: counted while a
// WORKINGSCOPE is open, by the blocks' usable sizes.
struct WORKING {
  bool open = false;
  bool refused = false;
  size_t held = 0;
  size_t allowed = 0;
  // Its blocks are zeroed (ZeroedMalloc): a decoder that may leave bytes of
  // its output unwritten.
  bool zeroed = false;
};
thread_local WORKING working;

// Opens the count for one decode, allowed bytes at once.
class WORKINGSCOPE {
 public:
  WORKINGSCOPE(size_t allowed, bool zeroed) { working = {true, false, 0, allowed, zeroed}; }
  ~WORKINGSCOPE() { working = WORKING(); }
  WORKINGSCOPE(const WORKINGSCOPE&) = delete;
  WORKINGSCOPE& operator=(const WORKINGSCOPE&) = delete;
  bool Refused() const { return working.refused; }
};

bool Fits(size_t bytes, size_t given) {
  if (!working.open) return bytes <= STB_MAX_ALLOCATION;
  const size_t held = working.held - std::min(working.held, given);
  if (bytes <= working.allowed && held <= working.allowed - bytes) return true;
  working.refused = true;
  return false;
}

}  // namespace

// stb_image's allocation functions (STBINFLATE.h): every block it takes is
// counted against the decode's allowance.
namespace QUORL {
namespace STB {

void* BoundedMalloc(size_t bytes) {
  if (!Fits(bytes, 0)) return nullptr;
  void* block = std::malloc(bytes);
  if (block && working.open) working.held += QUORL_USABLE_SIZE(block);
  return block;
}

void* BoundedRealloc(void* block, size_t bytes) {
  const size_t before = block && working.open ? QUORL_USABLE_SIZE(block) : 0;
  if (!Fits(bytes, before)) return nullptr;
  void* moved = std::realloc(block, bytes);
  if (moved && working.open) working.held = working.held - std::min(working.held, before) + QUORL_USABLE_SIZE(moved);
  return moved;
}

void BoundedFree(void* block) {
  if (block && working.open) working.held -= std::min(working.held, QUORL_USABLE_SIZE(block));
  std::free(block);
}

void* ZeroedMalloc(size_t bytes) {
  void* block = BoundedMalloc(bytes);
  if (block) std::memset(block, 0, QUORL_USABLE_SIZE(block));
  return block;
}

void* ZeroedRealloc(void* block, size_t bytes) {
  // The whole of every zeroed block is zeroed, so the bytes past its old
  // usable size are all it gains.
  if (!block) return ZeroedMalloc(bytes);
  const size_t before = QUORL_USABLE_SIZE(block);
  void* moved = BoundedRealloc(block, bytes);
  const size_t after = moved ? QUORL_USABLE_SIZE(moved) : 0;
  if (after > before) std::memset(static_cast<uint8_t*>(moved) + before, 0, after - before);
  return moved;
}

}  // namespace STB
}  // namespace QUORL

// A decode of another format than PNG takes zeroed blocks
// (WORKING::zeroed): stb_image's JPEG reader, for one, hands out a component that
// no scan of the file fills as whatever its block held.
#undef STBI_MALLOC
#undef STBI_REALLOC
#define STBI_MALLOC(bytes) (working.zeroed ? QUORL::STB::ZeroedMalloc(bytes) : QUORL::STB::BoundedMalloc(bytes))
#define STBI_REALLOC(block, bytes) \
  (working.zeroed ? QUORL::STB::ZeroedRealloc(block, bytes) : QUORL::STB::BoundedRealloc(block, bytes))

QUORL_STB_SOURCES_BEGIN
#define STBI_NO_GIF
#define STBI_NO_HDR
#define STBI_NO_PNM
// The PNG reader inflates through InflateForStbImage (defined below).
#define STBI_NO_ZLIB
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include "stb_image_resize.h"
#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype.h"
QUORL_STB_SOURCES_END

// What stb_image's PNG reader calls to inflate a picture's image data: the
// engine's inflater, giving stb_image's own answers (STBINFLATE.h).
static char* stbi_zlib_decode_malloc_guesssize_headerflag(const char* buffer, int len, int initialSize, int* outlen,
                                                          int parseHeader) {
  const char* failure = nullptr;
  char* inflated = QUORL::STB::InflateForStbImage(buffer, len, initialSize, outlen, parseHeader, failure);
  if (inflated == nullptr && failure != nullptr) stbi__err(failure, failure);
  return inflated;
}

namespace QUORL {
namespace STB {

namespace {

const char* const SOURCE = "QUORL::STB";

// stb_image sizes its buffer for a PNG chunk from the chunk's length field
// before it looks for the bytes (up to 2 GB for a few damaged bytes). A PNG
// whose chunks up to IEND do not lie within the data is refused here
// instead; stb_image would refuse it too, after the allocation.
bool PNGChunksFit(const uint8_t* data, size_t length) {
  return WalkPNGChunks(data, length, [](const char* type, uint64_t) { return std::memcmp(type, "IEND", 4) != 0; });
}

// A grey or RGB PNG with a tRNS chunk before its image data.
bool PNGHasTransparentKey(const uint8_t* data, size_t length) {
  if (!HasPNGSignature(data, length) || length < 33 || (data[25] != 0 && data[25] != 2)) return false;
  bool key = false;
  WalkPNGChunks(data, length, [&key](const char* type, uint64_t) {
    key = std::memcmp(type, "tRNS", 4) == 0;
    return !key && std::memcmp(type, "IDAT", 4) != 0;
  });
  return key;
}

void PutBE32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24), p[1] = uint8_t(value >> 16), p[2] = uint8_t(value >> 8), p[3] = uint8_t(value);
}

// The CRC of a PNG chunk (over its type and data).
uint32_t ChunkCRC(const uint8_t* bytes, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

// Where a palette PNG's PLTE chunk lies (its offset and the length of its
// colours), when it has fewer than 256 entries and so needs filling up (see
// ForStbImage); 0 when it does not: not a palette picture, a full or
// malformed palette, or a tRNS longer than the palette, which stb_image
// refuses as it is.
size_t ShortPalette(const uint8_t* data, size_t length, uint64_t& colourBytes) {
  if (!HasPNGSignature(data, length) || length < 33 || data[25] != 3) return 0;
  size_t palette = 0;  // the PLTE chunk's offset
  uint64_t alphas = 0;
  size_t offset = 8;  // the visited chunk's
  WalkPNGChunks(data, length, [&](const char* type, uint64_t size) {
    if (std::memcmp(type, "PLTE", 4) == 0 && !palette) {
      palette = offset;
      colourBytes = size - 12;
    } else if (std::memcmp(type, "tRNS", 4) == 0 && palette) {
      alphas = size - 12;
    }
    offset += size_t(size);
    return std::memcmp(type, "IDAT", 4) != 0;
  });
  if (!palette || colourBytes == 0 || colourBytes % 3 != 0 || colourBytes / 3 >= 256 || alphas > colourBytes / 3)
    return 0;
  return palette;
}

bool IsEmptyIDAT(const char* type, uint64_t size) { return size == 12 && std::memcmp(type, "IDAT", 4) == 0; }

// The copy of a PNG that stb_image is given in place of the file; empty
// when the file needs none. It differs from the file in two ways:
// - stb_image reads the colours of a palette picture from a 256-entry table
//   that only the file's PLTE entries fill: a pixel whose index lies past
//   them would take whatever the table held. Such pixels are opaque black,
//   as the PNG readers of reference give them: a PLTE of fewer than 256
//   entries is filled up with black entries (stb_image makes them opaque).
// - stb_image appends each IDAT's bytes to the image data it has gathered,
//   and for a first IDAT of no bytes it copies nothing into a buffer it
//   has not made yet (undefined behaviour). An empty IDAT adds nothing to
//   the image data: such chunks are left out.
std::vector<uint8_t> ForStbImage(const uint8_t* data, size_t length) {
  if (!HasPNGSignature(data, length)) return {};
  uint64_t colourBytes = 0;
  const size_t palette = ShortPalette(data, length, colourBytes);
  bool emptyData = false;
  WalkPNGChunks(data, length, [&emptyData](const char* type, uint64_t size) {
    emptyData = emptyData || IsEmptyIDAT(type, size);
    return std::memcmp(type, "IEND", 4) != 0;
  });
  if (!palette && !emptyData) return {};

  std::vector<uint8_t> copy;
  copy.reserve(length + (palette ? 768 : 0));
  copy.insert(copy.end(), data, data + 8);
  size_t offset = 8;  // the visited chunk's
  WalkPNGChunks(data, length, [&](const char* type, uint64_t size) {
    const uint8_t* chunk = data + offset;
    const bool isPalette = palette && offset == palette;
    offset += size_t(size);
    if (IsEmptyIDAT(type, size)) return true;
    if (!isPalette) {
      copy.insert(copy.end(), chunk, chunk + size);
      return std::memcmp(type, "IEND", 4) != 0;
    }
    const size_t start = copy.size();
    copy.resize(start + 8 + 768 + 4, 0);
    PutBE32(&copy[start], 768);
    std::memcpy(&copy[start + 4], "PLTE", 4);
    std::memcpy(&copy[start + 8], chunk + 8, size_t(colourBytes));
    PutBE32(&copy[start + 8 + 768], ChunkCRC(&copy[start + 4], 4 + 768));
    return true;
  });
  // Whatever follows the chunks walked (past IEND, or a chunk cut short)
  // goes as it is.
  copy.insert(copy.end(), data + std::min(offset, length), data + length);
  return copy;
}

bool IsGIF(const uint8_t* data, size_t length) {
  return length >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

// RGBA pixels turned, in place, into 1 to 4 channels as stb_image turns
// them: grey is its weighted mean of red, green and blue.
void ReduceRGBA(uint8_t* pixels, size_t count, int channels) {
  // One loop per count, so each is a plain pass over the pixels.
  const auto grey = [](const uint8_t* in) { return uint8_t((in[0] * 77 + in[1] * 150 + 29 * in[2]) >> 8); };
  uint8_t* out = pixels;
  const uint8_t* in = pixels;
  switch (channels) {
    case 1:
      for (size_t i = 0; i < count; ++i, in += 4) out[i] = grey(in);
      break;
    case 2:
      for (size_t i = 0; i < count; ++i, in += 4, out += 2) {
        const uint8_t g = grey(in);
        const uint8_t a = in[3];
        out[0] = g, out[1] = a;
      }
      break;
    case 3:
      for (size_t i = 0; i < count; ++i, in += 4, out += 3) {
        const uint8_t r = in[0], g = in[1], b = in[2];
        out[0] = r, out[1] = g, out[2] = b;
      }
      break;
    default: break;
  }
}

uint8_t* LoadBytes(const uint8_t* data, int32_t length, int* width, int* height, int* channels, int requestedChannels,
                   size_t reserved);

// 8-bit pictures as floats, as stb_image makes them: colour back to linear
// light (the byte / 255 raised to 2.2), alpha only scaled. width and height
// hold the picture's sides from its header on entry. The floats are made
// while the bytes are held: the bytes' decode leaves room for them.
float* LoadLinearFloats(const uint8_t* data, int32_t length, int* width, int* height, int channels) {
  int fileChannels = 0;
  const size_t floatBytes = size_t(*width) * size_t(*height) * size_t(channels) * sizeof(float);
  uint8_t* bytes = LoadBytes(data, length, width, height, &fileChannels, channels, floatBytes);
  if (!bytes) return nullptr;
  const size_t count = size_t(*width) * size_t(*height) * size_t(channels);
  float* floats = static_cast<float*>(std::malloc(count * sizeof(float)));
  const size_t colours = channels & 1 ? size_t(channels) : size_t(channels) - 1;
  for (size_t i = 0; floats && i < count; ++i) {
    const float value = float(bytes[i]) / 255.0f;
    floats[i] = i % size_t(channels) < colours ? float(std::pow(double(value), double(2.2f))) : value;
  }
  Free(bytes);  // gives back the bytes' charge
  return floats;
}

// "A W x H picture": what a budget's refusal names.
struct PICTURENAME {
  char text[64];
  PICTURENAME(int width, int height) { std::snprintf(text, sizeof(text), "A %d x %d picture", width, height); }
};

// A picture of layers frames about to be decoded into bytes: refused when
// a texture it is bound for could never be uploaded, else charged.
bool ChargeLoad(LOADBUDGET::PENDING& charge, uint64_t bytes, uint64_t layers, int width, int height, bool floats) {
  const PICTURENAME name(width, height);
  return LOADBUDGET::Uploadable(layers, uint64_t(width), uint64_t(height), floats, true, name.text, SOURCE) &&
         charge.Charge(bytes, name.text, SOURCE);
}

// A decode asked for once the program is ending is not begun: pages and
// stages decode on the main thread, which must get to its next frame.
bool Ending() {
  if (!STOPREQUEST::Requested()) return false;
  DEBUG::Print(3, SOURCE, "Picture not decoded: the program is ending");
  return true;
}

// Whether stb_image takes the bytes for a Targa file: it tries that format
// last, after every other it reads.
bool ReadAsTarga(const uint8_t* data, int32_t length) {
  stbi__context context;
  stbi__start_mem(&context, data, length);
  if (stbi__png_test(&context) || stbi__bmp_test(&context) || stbi__psd_test(&context) ||
      stbi__pic_test(&context) || stbi__jpeg_test(&context))
    return false;
  return stbi__tga_test(&context) != 0;
}

// The first frame of a GIF, as stb_image's GIF reader handed it out.
uint8_t* GIFFirstFrame(const uint8_t* data, size_t length, int* width, int* height, int channels) {
  int frames = 0;
  uint8_t* pixels = GIF::Decode(data, length, width, height, &frames, nullptr, 1);
  if (pixels) ReduceRGBA(pixels, size_t(*width) * size_t(*height), channels);
  return pixels;
}

}  // namespace

int InfoFromMemory(const uint8_t* data, int32_t length, int* width, int* height, int* channels) {
  if (!data || length <= 0) return 0;
  const size_t size = size_t(length);
  if (RADIANCE::IsRadiance(data, size)) {
    RADIANCE::HEADER header;
    if (!RADIANCE::ReadHeader(data, size, header)) return 0;
    *width = header.width;
    *height = header.height;
    *channels = 3;
    return 1;
  }
  GIF::SUMMARY gif;
  if (GIF::Scan(data, size, gif)) {
    *width = gif.width;
    *height = gif.height;
    *channels = 4;
    return 1;
  }
  if (!stbi_info_from_memory(data, length, width, height, channels)) return 0;
  // The count of the pixels stb_image loads: a grey or RGB PNG with a
  // transparent key (tRNS) loads with an alpha channel its header does not
  // show.
  if ((*channels == 1 || *channels == 3) && PNGHasTransparentKey(data, size)) ++*channels;
  return 1;
}

namespace {

// A still picture in the channel count asked for; reserved: bytes the
// caller will hold beside it, which the decode leaves room for.
uint8_t* LoadBytes(const uint8_t* data, int32_t length, int* width, int* height, int* channels, int requestedChannels,
                   size_t reserved) {
  if (!data || length <= 0 || requestedChannels < 0 || requestedChannels > 4) return nullptr;
  const size_t size = size_t(length);
  int w = 0;
  int h = 0;
  int n = 0;
  if (!InfoFromMemory(data, length, &w, &h, &n)) return nullptr;
  const int loaded = requestedChannels ? requestedChannels : n;
  LOADBUDGET::PENDING charge;
  if (!PictureWithinLimit(1, uint64_t(w), uint64_t(h), uint64_t(loaded), SOURCE) ||
      !ChargeLoad(charge, uint64_t(w) * uint64_t(h) * uint64_t(loaded), 1, w, h, false))
    return nullptr;
  uint8_t* pixels = nullptr;
  if (RADIANCE::IsRadiance(data, size)) {
    pixels = RADIANCE::LoadBytes(data, size, width, height, loaded);
  } else if (IsGIF(data, size)) {
    pixels = GIFFirstFrame(data, size, width, height, loaded);
  } else if (ReadAsTarga(data, length)) {
    if (Ending()) return nullptr;
    pixels = TARGA::Decode(data, size, width, height, channels, requestedChannels);
  } else {
    // stb_image never looks at the stop request: its decode is not begun.
    if (Ending() || !PNGChunksFit(data, size)) return nullptr;
    const size_t allowed = size_t(PICTURE_MAX_DECODED_BYTES) - std::min(reserved, size_t(PICTURE_MAX_DECODED_BYTES));
    const std::vector<uint8_t> copy = ForStbImage(data, size);
    // stb_image's PNG reader writes every byte of what it hands out (it
    // refuses image data too short for the picture, and the inflater writes
    // every byte it counts): only its other readers' blocks are zeroed.
    WORKINGSCOPE scope(allowed, !HasPNGSignature(data, size));
    if (!copy.empty() && copy.size() <= size_t(INT32_MAX))
      pixels = stbi_load_from_memory(copy.data(), int32_t(copy.size()), width, height, channels, requestedChannels);
    else
      pixels = stbi_load_from_memory(data, length, width, height, channels, requestedChannels);
    if (!pixels && scope.Refused())
      PictureRefused(SOURCE, "Picture", "decoding %d x %d pixels needs more than %llu bytes at once", w, h,
                     (unsigned long long)allowed);
  }
  if (pixels) *channels = n;
  charge.HeldBy(pixels);
  return pixels;
}

}  // namespace

uint8_t* LoadFromMemory(const uint8_t* data, int32_t length, int* width, int* height, int* channels,
                        int requestedChannels) {
  return LoadBytes(data, length, width, height, channels, requestedChannels, 0);
}

int LoadHDRFromMemory(const uint8_t* data, int32_t length, FLOATIMAGE* image) {
  image->success = false;
  int width = 0;
  int height = 0;
  int channels = 0;
  if (!InfoFromMemory(data, length, &width, &height, &channels)) return 1;
  // Besides the floats, a picture of another format is held as bytes while
  // they are made (a GIF's first frame as RGBA).
  const bool radiance = RADIANCE::IsRadiance(data, size_t(length));
  const uint64_t bytesPerPixel = uint64_t(channels) * sizeof(float) +
                                 (radiance ? 0 : IsGIF(data, size_t(length)) ? 4 : uint64_t(channels));
  LOADBUDGET::PENDING charge;
  if (!PictureWithinLimit(1, uint64_t(width), uint64_t(height), bytesPerPixel, SOURCE) ||
      !ChargeLoad(charge, uint64_t(width) * uint64_t(height) * uint64_t(channels) * sizeof(float), 1, width, height,
                  true))
    return 1;
  float* pixels = radiance
                      ? RADIANCE::LoadFloats(data, size_t(length), &width, &height, 0)
                      : LoadLinearFloats(data, length, &width, &height, channels);
  if (!pixels) return 1;
  charge.HeldBy(pixels);
  image->width = width;
  image->height = height;
  image->channels = channels;
  image->bitsPerPixel = channels * 16;
  image->pixels = pixels;
  image->success = true;
  return 1;
}

uint8_t* LoadGIFFrames(const uint8_t* data, int32_t length, int** delays, int* width, int* height, int* frameCount,
                       int* channels, int requestedChannels) {
  if (delays) *delays = nullptr;
  if (!data || length <= 0) return nullptr;
  int w = 0;
  int h = 0;
  int count = 0;
  GIF::SUMMARY summary;
  if (!GIF::Scan(data, size_t(length), summary)) return nullptr;
  LOADBUDGET::PENDING charge;
  if (!ChargeLoad(charge, uint64_t(summary.frames) * uint64_t(summary.width) * uint64_t(summary.height) * 4,
                  uint64_t(summary.frames), summary.width, summary.height, false))
    return nullptr;
  uint8_t* rgba = GIF::Decode(data, size_t(length), &w, &h, &count, delays);
  if (!rgba) return nullptr;
  charge.HeldBy(rgba);
  // Frames from a damaged one on are not decoded: their charge goes back.
  LOADBUDGET::Keep(rgba, uint64_t(count) * uint64_t(w) * uint64_t(h) * 4);
  *width = w;
  *height = h;
  *frameCount = count;
  *channels = 4;
  if (requestedChannels != 3) return rgba;
  // Three channels asked for: the alpha of every pixel is dropped in place.
  ReduceRGBA(rgba, size_t(w) * size_t(h) * size_t(count), 3);
  return rgba;
}

void Free(void* pixels) {
  LOADBUDGET::Release(pixels);
  stbi_image_free(pixels);
}

// stb_image_resize normalises its filter tables in time that grows with
// each old side times the new one: a 6 x 55512 picture halved spends
// seconds there, whatever its few bytes. Past this many steps (about half a
// second) a resize is refused; the texture detail scales by area instead
// (PICTURESCALE.h), in time linear in the bytes.
constexpr uint64_t RESIZE_MAX_TABLE_STEPS = uint64_t(1) << 28;

uint8_t* Resize(const uint8_t* pixels, int width, int height, int newWidth, int newHeight, int channels) {
  if (newWidth <= 0 || newHeight <= 0 || channels <= 0 || width <= 0 || height <= 0) return nullptr;
  if (uint64_t(width) * uint64_t(newWidth) + uint64_t(height) * uint64_t(newHeight) > RESIZE_MAX_TABLE_STEPS) {
    DEBUG::Print(4, SOURCE, "A %d x %d picture not resized to %d x %d: its filter tables would take too long", width,
                 height, newWidth, newHeight);
    return nullptr;
  }
  const size_t bytes = size_t(newWidth) * size_t(newHeight) * size_t(channels);
  uint8_t* resized = static_cast<uint8_t*>(std::malloc(bytes));
  if (!resized) return nullptr;
  // The result is ignored: on a refusal the buffer keeps whatever it held.
  stbir_resize_uint8(pixels, width, height, 0, resized, newWidth, newHeight, 0, channels);
  return resized;
}

int FlipVertical(void* pixels, int width, int height, int layers, int bytesPerPixel) {
  // stb_image's slice flip is part of its GIF reader, which is not built.
  const size_t layerBytes = size_t(width) * size_t(height) * size_t(bytesPerPixel);
  for (int layer = 0; layer < layers; ++layer)
    stbi__vertical_flip(static_cast<uint8_t*>(pixels) + size_t(layer) * layerBytes, width, height, bytesPerPixel);
  return 1;
}

int WritePNG(const char* path, int width, int height, int channels, const void* pixels, int rowStride) {
  if (!path || !pixels) return 0;
  int length = 0;
  unsigned char* png =
      stbi_write_png_to_mem(static_cast<const unsigned char*>(pixels), rowStride, width, height, channels, &length);
  if (!png) return 0;
  const bool written = WritePictureFile(path, png, size_t(length), "QUORL::STB::WritePNG");
  STBIW_FREE(png);
  return written ? 1 : 0;
}

uint8_t* WritePNGToMemory(int width, int height, int channels, const void* pixels, int* length) {
  return stbi_write_png_to_mem(static_cast<const unsigned char*>(pixels), width * channels, width, height, channels,
                               length);
}

int ReadU16BE(const uint8_t* p) { return p[0] * 256 + p[1]; }

// stb_truetype's own lookup is internal to it: the table directory follows
// the 12-byte offset table, 16 bytes per entry (tag, checksum, offset, length).
uint32_t FindFontTable(const uint8_t* font, uint32_t fontStart, const char* tag) {
  const int count = ReadU16BE(font + fontStart + 4);
  const uint8_t* directory = font + fontStart + 12;
  for (int i = 0; i < count; ++i) {
    const uint8_t* entry = directory + 16 * i;
    if (std::memcmp(entry, tag, 4) == 0)
      return (uint32_t(entry[8]) << 24) | (uint32_t(entry[9]) << 16) | (uint32_t(entry[10]) << 8) | entry[11];
  }
  return 0;
}

bool IsPNG(const uint8_t* bytes) { return bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G'; }

namespace TTF {

int CheckFontKerning(const stbtt_fontinfo* font) {
  const uint32_t kern = FindFontTable(font->data, uint32_t(font->fontstart), "kern");
  if (kern) {
    const uint8_t* table = font->data + kern;
    QUORL::DEBUG::Print(1, "QUORL::STB::TTF::CheckFontKerning", "kern ntables=%d coverage=0x%x npairs=%d",
                        ReadU16BE(table + 2), ReadU16BE(table + 8), ReadU16BE(table + 10));
  }
  return 0;
}

}  // namespace TTF

}  // namespace STB
}  // namespace QUORL
