// QUORL::STB: the stb libraries are compiled here and nowhere else in the
// engine. The image decoder, writer and resizer are kept static, so the rest
// of the program can reach them only through these wrappers (and tests may
// carry copies of their own); the TrueType rasteriser is exported for the
// font code.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "LOG.h"
#include "STB.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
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
#pragma GCC diagnostic pop

namespace QUORL {
namespace STB {

namespace {

// stb_image sizes its buffer for a PNG chunk from the chunk's length field
// before it looks for the bytes (up to 2 GB for a few damaged bytes). A PNG
// whose chunks up to IEND do not lie within the data is refused here
// instead; stb_image would refuse it too, after the allocation.
bool PNGChunksFit(const uint8_t* data, size_t length) {
  static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (length < 8 || std::memcmp(data, signature, 8) != 0) return true;  // not PNG: stb_image's own checks
  size_t at = 8;
  while (length - at >= 8) {
    const uint64_t chunk = (uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 | uint64_t(data[at + 2]) << 8 |
                            uint64_t(data[at + 3])) +
                           12;
    if (chunk > length - at) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += size_t(chunk);
  }
  return true;
}

}  // namespace

int InfoFromMemory(const uint8_t* data, int32_t length, int* width, int* height, int* channels) {
  if (!data || length <= 0) return 0;
  return stbi_info_from_memory(data, length, width, height, channels);
}

uint8_t* LoadFromMemory(const uint8_t* data, int32_t length, int* width, int* height, int* channels,
                        int requestedChannels) {
  if (!data || length <= 0 || !PNGChunksFit(data, size_t(length))) return nullptr;
  return stbi_load_from_memory(data, length, width, height, channels, requestedChannels);
}

int LoadHDRFromMemory(const uint8_t* data, int32_t length, FLOATIMAGE* image) {
  image->success = false;
  int width = 0;
  int height = 0;
  int channels = 0;
  if (!InfoFromMemory(data, length, &width, &height, &channels)) return 1;
  float* pixels = stbi_loadf_from_memory(data, length, &width, &height, &channels, 0);
  if (!pixels) return 1;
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
  if (!data || length <= 0) return nullptr;
  return stbi_load_gif_from_memory(data, length, delays, width, height, frameCount, channels, requestedChannels);
}

void Free(void* pixels) { stbi_image_free(pixels); }

uint8_t* Resize(const uint8_t* pixels, int width, int height, int newWidth, int newHeight, int channels) {
  if (newWidth <= 0 || newHeight <= 0 || channels <= 0) return nullptr;
  const size_t bytes = size_t(newWidth) * size_t(newHeight) * size_t(channels);
  uint8_t* resized = static_cast<uint8_t*>(std::malloc(bytes));
  if (!resized) return nullptr;
  // The result is ignored: on a refusal the buffer keeps whatever it held.
  stbir_resize_uint8(pixels, width, height, 0, resized, newWidth, newHeight, 0, channels);
  return resized;
}

int FlipVertical(void* pixels, int width, int height, int layers, int bytesPerPixel) {
  stbi__vertical_flip_slices(pixels, width, height, layers, bytesPerPixel);
  return 1;
}

int WritePNG(const char* path, int width, int height, int channels, const void* pixels, int rowStride) {
  return stbi_write_png(path, width, height, channels, pixels, rowStride) ? 1 : 0;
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
